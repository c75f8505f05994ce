// The way to the protocol folder: the folders and links on it, a folder renamed or swapped or on a
// disk of its own, and who may change them.
#include "tests/tools/protocolTestSupport.h"

#include <gtest/gtest.h>

// The protocol folder renamed during the run by the user, and a new one made at its path (in a
// parent anyone may write, sticky or not): the next entries go into a file made in the new folder,
// which Show names; the renamed folder's file gets no further entry.
TEST_F(ProtocolTest, EntriesFollowThePathIntoAFolderMadeWhereTheOldOneWasRenamedAway)
{
    for (const mode_t modus : {mode_t{0777}, mode_t{01777}}) {
        SCOPED_TRACE(modus == 0777 ? "parent 0777" : "parent 1777");
        TempDir eltern;
        ASSERT_EQ(::chmod(eltern.path().c_str(), modus), 0);
        const std::string ordner = eltern / "protocol";
        ASSERT_EQ(::mkdir(ordner.c_str(), 0755), 0);
        state.gcPfadProto = ordner + "/";
        Protokoll p;
        p.loeschen();
        ASSERT_TRUE(p.schreibe("one")) << p.fehler();
        ASSERT_EQ(::rename(ordner.c_str(), (eltern / "renamed").c_str()), 0);
        ASSERT_EQ(::mkdir(ordner.c_str(), 0755), 0);
        EXPECT_TRUE(p.schreibe("two")) << p.fehler();
        EXPECT_TRUE(p.schreibe("three")) << p.fehler();
        EXPECT_EQ(readFile(Protokoll::pfad()), "two\r\nthree\r\n");
        EXPECT_EQ(readFile(eltern / "renamed/protocol_mvk.log"), "one\r\n");
        EXPECT_EQ(gezeigt(), Protokoll::pfad());
    }
}

// Another user who may rename the protocol folder (it lies in a folder of root's anyone may write,
// not sticky, or in a sticky folder of that user's) puts a folder of their own at its path between
// two entries, with a protocol file of their own in it: the entries are refused with the reason, in
// one box, and none goes into the renamed folder either; Show names the file at the path.
TEST_F(ProtocolTest, AnotherUsersFolderPutAtThePathTakesNoEntryAndTheRenamedOneNone)
{
    const struct passwd* nobody = ::getpwnam("nobody");
    MVK_REQUIRE(::getuid() == 0 && nobody != nullptr, "root and an ordinary user (\"nobody\") who swaps the folder");
    for (const bool seiner : {false, true}) {
        SCOPED_TRACE(seiner ? "a sticky folder of the other user's (1777)" : "a folder of root's anyone may write (0777)");
        TempDir eltern;
        if (seiner) {
            ASSERT_EQ(::chown(eltern.path().c_str(), nobody->pw_uid, nobody->pw_gid), 0);
        }
        ASSERT_EQ(::chmod(eltern.path().c_str(), seiner ? 01777 : 0777), 0);
        const std::string ordner = eltern / "protocol";
        ASSERT_EQ(::mkdir(ordner.c_str(), 0755), 0);
        state.gcPfadProto = ordner + "/";
        const std::string name = Protokoll::pfad();
        Protokoll p;
        p.loeschen();
        std::vector<std::string> shown;
        const auto eintrag = [&](const char* text) {
            return schreibeProtoGemeldet(p, text, markerTexte({23}), [&](const std::string& t) { shown.push_back(t); });
        };
        ASSERT_TRUE(eintrag("one")) << p.fehler();
        ASSERT_EQ(runAsUser(nobody->pw_uid, nobody->pw_gid, {}, [&] {
            return ::rename(ordner.c_str(), (eltern / "renamed").c_str()) == 0 && ::mkdir(ordner.c_str(), 0755) == 0 &&
                           macheDatei(name, "theirs") == 0
                       ? 0
                       : 1;
        }),
                  0);
        EXPECT_FALSE(eintrag("secret two"));
        EXPECT_FALSE(eintrag("secret three"));
        EXPECT_EQ(p.fehler(), fremdeDatei(false, "nobody"));
        EXPECT_EQ(shown, std::vector<std::string>{"T23 " + name + " #:\r\n" + fremdeDatei(false, "nobody")});
        EXPECT_EQ(readFile(name), "theirs");
        EXPECT_EQ(readFile(eltern / "renamed/protocol_mvk.log"), "one\r\n");
        EXPECT_EQ(gezeigt(), name);
    }
}

// The protocol on a file system of its own: it can be unmounted between two entries (no descriptor of
// the program's keeps it busy), and the next entry goes into the folder now at the path, the one the
// file system was mounted on, which Show names.
TEST_F(ProtocolStickTest, TheProtocolsFileSystemCanBeUnmountedBetweenEntries)
{
    Datentraeger traeger(stick);
    ASSERT_TRUE(traeger.mount()) << std::strerror(errno);
    state.gcPfadProto = stick + "/";
    Protokoll p;
    p.loeschen();
    ASSERT_TRUE(p.schreibe("on the stick")) << p.fehler();
    ASSERT_EQ(readFile(Protokoll::pfad()), "on the stick\r\n");
    const int fehler = traeger.umount();
    ASSERT_EQ(fehler, 0) << std::strerror(fehler);
    EXPECT_TRUE(p.schreibe("after")) << p.fehler();
    EXPECT_EQ(readFile(Protokoll::pfad()), "after\r\n");
    EXPECT_EQ(gezeigt(), Protokoll::pfad());
}

// Another user who may change the folder that holds the protocol folder (a folder of root's anyone
// may write, not sticky; a sticky folder of that user's, 1777) puts a symbolic link of their own at
// the protocol folder's path, leading to another folder of the user's that holds a protocol file of
// the user's: the erase at start leaves that file, no entry goes into it (one box with the reason,
// in the session's language), and Show names the reason. Or that user renames the protocol folder
// away between two entries and puts an empty folder of their own (0777) at its path: no file is
// made in it, the refusal says why, and the renamed folder gets no entry either. The user's own link
// at the path leads the erase and the entries into that folder, as before. The user is root (whom
// the kernel lets follow and write anything) and an ordinary one; the other user is "nobody". The
// kernel's own rule for links in sticky folders (fs.protected_symlinks) follows the folder owner's
// link there: only the program's own rule keeps it out.
TEST_F(ProtocolTest, AnotherUsersLinkOnTheWayOrFolderAtThePathTakesNoEraseAndNoEntry)
{
    const struct passwd* nobody = ::getpwnam("nobody");
    MVK_REQUIRE(::getuid() == 0 && nobody != nullptr, "root and an ordinary user (\"nobody\") who changes the path");
    const uid_t andererUid = nobody->pw_uid;
    const gid_t andererGid = nobody->pw_gid;
    const auto alsAnderer = [&](const std::function<int()>& body) {
        return runAsUser(andererUid, andererGid, {}, body);
    };
    constexpr uid_t kGewoehnlich = 4261; // the ordinary user: in no list of users
    enum Zug { FremderLink, FremderOrdner, EigenerLink };
    for (const bool alsRoot : {true, false}) {
        const uid_t ich = alsRoot ? 0 : kGewoehnlich;
        for (const bool seiner : {false, true}) {
            for (const Zug zug : {FremderLink, FremderOrdner, EigenerLink}) {
                SCOPED_TRACE(std::string(alsRoot ? "as root" : "as an ordinary user") +
                             (seiner ? ", in a sticky folder of the other user's (1777)"
                                     : ", in a folder of root's anyone may write (0777)") +
                             (zug == FremderLink      ? ": the other user's link to my folder"
                              : zug == FremderOrdner ? ": the other user's empty folder swapped in"
                                                      : ": my own link to my folder"));
                TempDir eltern, ziel;
                if (seiner) {
                    ASSERT_EQ(::chown(eltern.path().c_str(), andererUid, andererGid), 0);
                }
                ASSERT_EQ(::chmod(eltern.path().c_str(), seiner ? 01777 : 0777), 0);
                ASSERT_EQ(::chmod(ziel.path().c_str(), 0755), 0);
                ASSERT_EQ(::chown(ziel.path().c_str(), ich, ich), 0);
                const std::string meins = ziel / "protocol_mvk.log";
                ASSERT_EQ(macheDatei(meins, "my protocol\r\n"), 0);
                ASSERT_EQ(::chown(meins.c_str(), ich, ich), 0);
                const std::string ordner = eltern / "protocol";
                state.gcPfadProto = ordner + "/";
                const std::string name = Protokoll::pfad();
                if (zug == FremderLink) {
                    const auto verknuepfe = [&] { return ::symlink(ziel.path().c_str(), ordner.c_str()) == 0 ? 0 : 1; };
                    ASSERT_EQ(alsAnderer(verknuepfe), 0);
                }
                // The other user swaps the folder: as asked by the user's part, which waits for it
                // (where that part runs in a child of the ordinary user's, it asks the test's process
                // through a pipe and waits for the answer on another; the test's thread that waits
                // for the child tells its end on the first pipe as well).
                const auto tausch = [&] {
                    return alsAnderer([&] {
                        return ::mkdir((eltern / "empty").c_str(), 0777) == 0 &&
                                       ::chmod((eltern / "empty").c_str(), 0777) == 0 &&
                                       ::rename(ordner.c_str(), (eltern / "renamed").c_str()) == 0 &&
                                       ::rename((eltern / "empty").c_str(), ordner.c_str()) == 0
                                   ? 0
                                   : 1;
                    });
                };
                int frage[2], antwort[2];
                ASSERT_EQ(::pipe2(frage, O_CLOEXEC), 0);
                ASSERT_EQ(::pipe2(antwort, O_CLOEXEC), 0);
                const auto tauschen = [&]() -> int {
                    if (alsRoot)
                        return tausch();
                    char c = 's';
                    return ::write(frage[1], &c, 1) == 1 && ::read(antwort[0], &c, 1) == 1 && c == '0' ? 0 : 1;
                };
                // The user's part, in a child of the user's where the user is the ordinary one; each
                // fault its own number, told on the error stream.
                const auto sitzung = [&]() -> int {
                    const auto fehlt = [](int nummer, const std::string& was) {
                        std::fprintf(stderr, "fault %d: %s\n", nummer, was.c_str());
                        return nummer;
                    };
                    if (zug == EigenerLink && ::symlink(ziel.path().c_str(), ordner.c_str()) != 0)
                        return fehlt(1, std::strerror(errno));
                    if (zug == FremderOrdner && ::mkdir(ordner.c_str(), 0755) != 0)
                        return fehlt(2, std::strerror(errno));
                    Protokoll p;
                    p.loeschen();
                    if (zug == FremderLink && readFile(meins) != "my protocol\r\n")
                        return fehlt(3, "the erase at start went through the other user's link");
                    if (zug == EigenerLink && fFileExists(meins))
                        return fehlt(4, "the erase at start did not go through my own link");
                    std::vector<std::string> shown;
                    const auto eintrag = [&](const char* text) {
                        return schreibeProtoGemeldet(p, text, markerTexte({23}),
                                                     [&](const std::string& t) { shown.push_back(t); });
                    };
                    if (zug == FremderOrdner) {
                        if (!eintrag("one"))
                            return fehlt(5, p.fehler());
                        if (tauschen() != 0)
                            return fehlt(6, "the other user could not swap the folder");
                    }
                    const bool erstes = eintrag("secret two");
                    const bool zweites = eintrag("secret three");
                    if (zug == EigenerLink) {
                        if (!erstes || !zweites)
                            return fehlt(7, p.fehler());
                        if (readFile(meins) != "secret two\r\nsecret three\r\n")
                            return fehlt(8, "my protocol holds: " + readFile(meins));
                        return gezeigt() == name ? 0 : fehlt(9, "Show did not show it");
                    }
                    if (erstes || zweites)
                        return fehlt(10, "an entry was written");
                    const std::string erwartet =
                        zug == FremderLink ? fremderLink(false, "nobody") : fremderOrdner(false, "nobody");
                    if (shown != std::vector<std::string>{"T23 " + name + " #:\r\n" + erwartet})
                        return fehlt(11, shown.empty() ? std::string("no box") : shown.front());
                    state.gcSprache = "ger";
                    const bool deutsch = p.schreibe("geheim");
                    state.gcSprache = "eng";
                    const std::string erwartetDe =
                        zug == FremderLink ? fremderLink(true, "nobody") : fremderOrdner(true, "nobody");
                    if (deutsch || p.fehler() != erwartetDe)
                        return fehlt(12, p.fehler());
                    if (zug == FremderLink) {
                        if (readFile(meins) != "my protocol\r\n")
                            return fehlt(13, "my protocol holds: " + readFile(meins));
                        std::string grund;
                        ProtokollAnzeige a;
                        a.oeffne = [](const std::string&) { return true; };
                        if (zeigeProtokoll(a, &grund) || grund != erwartet)
                            return fehlt(14, "Show: " + grund);
                    } else {
                        if (fFileExists(name))
                            return fehlt(15, "a file was made in the other user's folder");
                        if (readFile(eltern / "renamed/protocol_mvk.log") != "one\r\n")
                            return fehlt(16, "the renamed folder's file holds: " +
                                                 readFile(eltern / "renamed/protocol_mvk.log"));
                    }
                    return 0;
                };
                if (alsRoot) {
                    EXPECT_EQ(sitzung(), 0);
                } else {
                    int ergebnis = -1;
                    std::thread kind([&] {
                        ergebnis = runAsUser(kGewoehnlich, kGewoehnlich, {}, sitzung);
                        const char ende = 'e';
                        EXPECT_EQ(::write(frage[1], &ende, 1), 1);
                    });
                    char c = 0;
                    while (::read(frage[0], &c, 1) == 1 && c == 's') {
                        const char ok = tausch() == 0 ? '0' : '1';
                        EXPECT_EQ(::write(antwort[1], &ok, 1), 1);
                    }
                    kind.join();
                    EXPECT_EQ(ergebnis, 0);
                }
                for (const int fd : {frage[0], frage[1], antwort[0], antwort[1]})
                    ::close(fd);
            }
        }
    }
}

// The protocol folder reached through a link of the user's (walked a name at a time): a link at the
// file's name there is still not followed. The erase at start removes it (the user's own, in the
// user's folder), and one put there again stops the entries and Show rather than lead them to the
// file it names.
TEST_F(ProtocolTest, ALinkAtTheNameIsNotFollowedWhereTheFolderIsReachedThroughALink)
{
    const std::string echt = dir / "real";
    ASSERT_EQ(::mkdir(echt.c_str(), 0755), 0);
    ASSERT_EQ(::symlink(echt.c_str(), (dir / "via").c_str()), 0);
    state.gcPfadProto = dir / "via/";
    const std::string mine = dir / "mine.txt";
    writeFile(mine, "my file");
    const std::string name = echt + "/protocol_mvk.log";
    ASSERT_EQ(::symlink(mine.c_str(), name.c_str()), 0);
    Protokoll p;
    p.loeschen();
    struct stat st {};
    EXPECT_NE(::lstat(name.c_str(), &st), 0) << "my link at the name was not erased";
    ASSERT_EQ(::symlink(mine.c_str(), name.c_str()), 0);
    EXPECT_FALSE(p.schreibe("entry"));
    EXPECT_EQ(p.fehler(), "A symbolic link stands at the name of the protocol file; it is not followed.");
    std::string grund;
    ProtokollAnzeige a;
    a.oeffne = [](const std::string&) { return true; };
    EXPECT_FALSE(zeigeProtokoll(a, &grund));
    EXPECT_EQ(grund, "A symbolic link stands at the name of the protocol file; it is not followed.");
    EXPECT_EQ(readFile(mine), "my file");
    EXPECT_FALSE(fFileExists(dir / "protocol_mvk.log"));
}
