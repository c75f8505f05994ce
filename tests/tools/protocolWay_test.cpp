// The way to the protocol folder: the folders and links on it, a folder renamed or swapped or on a
// disk of its own, and who may change them.
#include "tests/tools/protocolTestSupport.h"

#include <gtest/gtest.h>

// The protocol folder renamed during the run by the user, and a new one made at its path (in a
// parent of the user's own, or a sticky one of root's anyone may write): the next entries go into a
// file made in the new folder, which Show names; the renamed folder's file gets no further entry.
TEST_F(ProtocolTest, EntriesFollowThePathIntoAFolderMadeWhereTheOldOneWasRenamedAway)
{
    for (const mode_t modus : {mode_t{0755}, mode_t{01777}}) {
        SCOPED_TRACE(modus == 0755 ? "parent 0755" : "parent 1777");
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
// two entries, with a protocol file of their own in it: the folder that holds the protocol folder
// is refused from the first entry on, with the reason, in one box; no entry goes into the renamed
// folder nor into the other user's file, and Show refuses as well.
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
        EXPECT_FALSE(eintrag("one"));
        ASSERT_EQ(runAsUser(nobody->pw_uid, nobody->pw_gid, {}, [&] {
            return ::rename(ordner.c_str(), (eltern / "renamed").c_str()) == 0 && ::mkdir(ordner.c_str(), 0755) == 0 &&
                           macheDatei(name, "theirs") == 0
                       ? 0
                       : 1;
        }),
                  0);
        EXPECT_FALSE(eintrag("secret two"));
        EXPECT_FALSE(eintrag("secret three"));
        const std::string erwartet = ordnerAbgelehnt(false, eltern.path(), seiner ? "nobody" : "");
        EXPECT_EQ(p.fehler(), erwartet);
        EXPECT_EQ(shown, std::vector<std::string>{"T23 " + name + " #:\r\n" + erwartet});
        EXPECT_EQ(readFile(name), "theirs");
        EXPECT_FALSE(fFileExists(eltern / "renamed/protocol_mvk.log"));
        EXPECT_EQ(gezeigt(), "");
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
// away and puts an empty folder of their own (0777) at its path: no file is made in it, and the
// renamed folder gets no entry either. In those two folders the user's own link at the path is
// refused as well (another user may have put it there): the folder itself is named as the reason,
// from the first entry on. In a sticky folder of root's (1777) the other user's link is refused as
// that user's, and the user's own link leads the erase and the entries into that folder. The user is root (whom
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
    enum Art { Offen, Seiner, Rootsticky };
    for (const bool alsRoot : {true, false}) {
        const uid_t ich = alsRoot ? 0 : kGewoehnlich;
        for (const Art art : {Offen, Seiner, Rootsticky}) {
            const bool seiner = art == Seiner;
            const bool abgelehnt = art != Rootsticky;
            for (const Zug zug : {FremderLink, FremderOrdner, EigenerLink}) {
                if (zug == FremderOrdner && !abgelehnt)
                    continue; // the other user may not rename the user's folder there
                SCOPED_TRACE(std::string(alsRoot ? "as root" : "as an ordinary user") +
                             (seiner             ? ", in a sticky folder of the other user's (1777)"
                              : art == Rootsticky ? ", in a sticky folder of root's (1777)"
                                                  : ", in a folder of root's anyone may write (0777)") +
                             (zug == FremderLink      ? ": the other user's link to my folder"
                              : zug == FremderOrdner ? ": the other user's empty folder swapped in"
                                                      : ": my own link to my folder"));
                TempDir eltern, ziel;
                if (seiner) {
                    ASSERT_EQ(::chown(eltern.path().c_str(), andererUid, andererGid), 0);
                }
                ASSERT_EQ(::chmod(eltern.path().c_str(), art == Offen ? 0777 : 01777), 0);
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
                    if (zug == EigenerLink && fFileExists(meins) != abgelehnt)
                        return fehlt(4, abgelehnt ? "the erase at start went through my own link"
                                                  : "the erase at start did not go through my own link");
                    std::vector<std::string> shown;
                    const auto eintrag = [&](const char* text) {
                        return schreibeProtoGemeldet(p, text, markerTexte({23}),
                                                     [&](const std::string& t) { shown.push_back(t); });
                    };
                    if (zug == FremderOrdner) {
                        if (eintrag("one"))
                            return fehlt(5, "the first entry was written");
                        if (tauschen() != 0)
                            return fehlt(6, "the other user could not swap the folder");
                    }
                    const bool erstes = eintrag("secret two");
                    const bool zweites = eintrag("secret three");
                    if (zug == EigenerLink && !abgelehnt) {
                        if (!erstes || !zweites)
                            return fehlt(7, p.fehler());
                        if (readFile(meins) != "secret two\r\nsecret three\r\n")
                            return fehlt(8, "my protocol holds: " + readFile(meins));
                        return gezeigt() == name ? 0 : fehlt(9, "Show did not show it");
                    }
                    if (erstes || zweites)
                        return fehlt(10, "an entry was written");
                    const std::string erwartet =
                        abgelehnt ? ordnerAbgelehnt(false, eltern.path(), seiner ? "nobody" : "")
                        : zug == FremderLink ? fremderLink(false, "nobody")
                                             : fremderOrdner(false, "nobody");
                    if (shown != std::vector<std::string>{"T23 " + name + " #:\r\n" + erwartet})
                        return fehlt(11, shown.empty() ? std::string("no box") : shown.front());
                    state.gcSprache = "ger";
                    const bool deutsch = p.schreibe("geheim");
                    state.gcSprache = "eng";
                    const std::string erwartetDe =
                        abgelehnt ? ordnerAbgelehnt(true, eltern.path(), seiner ? "nobody" : "")
                        : zug == FremderLink ? fremderLink(true, "nobody")
                                             : fremderOrdner(true, "nobody");
                    if (deutsch || p.fehler() != erwartetDe)
                        return fehlt(12, p.fehler());
                    if (zug != FremderOrdner) {
                        if (readFile(meins) != "my protocol\r\n")
                            return fehlt(13, "my protocol holds: " + readFile(meins));
                        std::string grund;
                        ProtokollAnzeige a;
                        a.oeffne = [](const std::string&) { return true; };
                        const std::string zeigenAbgelehnt =
                            abgelehnt ? ordnerAbgelehnt(false, eltern.path(), seiner ? "nobody" : "", "",
                                                        Lage::AufDemWeg, true)
                                      : erwartet;
                        if (zeigeProtokoll(a, &grund) || grund != zeigenAbgelehnt)
                            return fehlt(14, "Show: " + grund);
                    } else {
                        if (fFileExists(name))
                            return fehlt(15, "a file was made in the other user's folder");
                        if (fFileExists(eltern / "renamed/protocol_mvk.log"))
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

namespace {

// Runs a part of a test as the user (root: in this process; else in a child of that user's); 0 where
// it went as it should, else the number of the fault, told on the error stream.
int alsBenutzer(uid_t ich, const std::function<int()>& teil, const std::vector<gid_t>& gruppen = {})
{
    return ich == ::geteuid() ? teil() : runAsUser(ich, ich, gruppen, teil);
}

int fehlt(int nummer, const std::string& was)
{
    std::fprintf(stderr, "fault %d: %s\n", nummer, was.c_str());
    return nummer;
}

} // namespace

// The user's protocol folder "proto" lies in a folder someone else may change: one of root's anyone
// may write (0777), one of root's a group may write that is not the user's own private group (2775),
// a sticky one of another user's (1777). That user ("nobody", in the group) renames "proto" away and
// puts at its name the user's own link to another folder of the user's, or the user's other folder,
// each holding a protocol of the user's: the names' owner (the user) does not tell who put them
// there. The erase at start leaves that protocol, no entry goes into it, the box names the folder
// and why (in the session's language), and Show refuses as well; also where the path reaches the
// folder through the user's own link (the walk name by name). As root and as an ordinary user.
TEST_F(ProtocolTest, AFolderOthersMayChangeOnTheWayTakesNoEraseAndNoEntry)
{
    const struct passwd* nobody = ::getpwnam("nobody");
    MVK_REQUIRE(::getuid() == 0 && nobody != nullptr, "root and an ordinary user (\"nobody\") who changes the folder");
    const uid_t andererUid = nobody->pw_uid;
    const gid_t andererGid = nobody->pw_gid;
    constexpr gid_t kGruppe = 23456; // a group in no list: no one's own private group
    constexpr uid_t kGewoehnlich = 4261; // the ordinary user: in no list of users
    enum Eltern { Offen, Gruppe, Fremd };
    enum Tausch { MeinLink, MeinOrdner };
    for (const bool alsRoot : {true, false})
        for (const Eltern eltern : {Offen, Gruppe, Fremd})
            for (const Tausch tausch : {MeinLink, MeinOrdner})
                for (const bool durchLink : {false, true}) {
                    SCOPED_TRACE(std::string(alsRoot ? "as root" : "as an ordinary user") +
                                 (eltern == Offen    ? ", in a folder of root's anyone may write (0777)"
                                  : eltern == Gruppe ? ", in a folder of root's a group may write (2775)"
                                                     : ", in a sticky folder of the other user's (1777)") +
                                 (tausch == MeinLink ? ": my own link to my other folder" : ": my other folder") +
                                 (durchLink ? ", reached through my own link" : ""));
                    const uid_t ich = alsRoot ? 0 : kGewoehnlich;
                    TempDir basis, mein;
                    ASSERT_EQ(::chmod(basis.path().c_str(), 0755), 0);
                    ASSERT_EQ(::chown(mein.path().c_str(), ich, ich), 0);
                    ASSERT_EQ(::chmod(mein.path().c_str(), 0755), 0);
                    const std::string geteilt = basis / "shared";
                    ASSERT_EQ(::mkdir(geteilt.c_str(), 0700), 0);
                    ASSERT_EQ(::chown(geteilt.c_str(), eltern == Fremd ? andererUid : 0,
                                      eltern == Gruppe ? kGruppe : eltern == Fremd ? andererGid : 0),
                              0);
                    ASSERT_EQ(::chmod(geteilt.c_str(), eltern == Offen ? 0777 : eltern == Gruppe ? 02775 : 01777), 0);
                    const std::string anderer = tausch == MeinLink ? mein / "other" : geteilt + "/other";
                    std::string meins = anderer + "/protocol_mvk.log";
                    // The user's folders and link (the user is in the group).
                    ASSERT_EQ(alsBenutzer(ich,
                                          [&] {
                                              if (::mkdir((geteilt + "/proto").c_str(), 0755) != 0 ||
                                                  ::mkdir(anderer.c_str(), 0755) != 0 ||
                                                  macheDatei(meins, "my protocol\r\n") != 0)
                                                  return fehlt(1, std::strerror(errno));
                                              if (tausch == MeinLink &&
                                                  ::symlink(anderer.c_str(), (geteilt + "/mylink").c_str()) != 0)
                                                  return fehlt(2, std::strerror(errno));
                                              if (durchLink && ::symlink(geteilt.c_str(), (mein / "way").c_str()) != 0)
                                                  return fehlt(3, std::strerror(errno));
                                              return 0;
                                          },
                                          {kGruppe}),
                              0);
                    // The other user's renames.
                    ASSERT_EQ(runAsUser(andererUid, andererGid, {kGruppe},
                                        [&] {
                                            const std::string von = geteilt + (tausch == MeinLink ? "/mylink" : "/other");
                                            return ::rename((geteilt + "/proto").c_str(), (geteilt + "/away").c_str()) == 0 &&
                                                           ::rename(von.c_str(), (geteilt + "/proto").c_str()) == 0
                                                       ? 0
                                                       : fehlt(4, std::strerror(errno));
                                        }),
                              0);
                    if (tausch == MeinOrdner)
                        meins = geteilt + "/proto/protocol_mvk.log";
                    state.gcPfadProto = (durchLink ? mein / "way" : geteilt) + "/proto/";
                    const std::string name = Protokoll::pfad();
                    const std::string gezeigtAls = geteilt + "/";
                    const std::string wer = eltern == Fremd ? "nobody" : "";
                    const std::string gruppe = eltern == Gruppe ? std::to_string(kGruppe) : "";
                    const std::string erwartet = ordnerAbgelehnt(false, gezeigtAls, wer, gruppe);
                    const std::string erwartetDe = ordnerAbgelehnt(true, gezeigtAls, wer, gruppe);
                    EXPECT_EQ(alsBenutzer(ich,
                                          [&] {
                                              Protokoll p;
                                              p.loeschen();
                                              if (readFile(meins) != "my protocol\r\n")
                                                  return fehlt(5, "the erase at start reached my other protocol");
                                              std::vector<std::string> shown;
                                              for (const char* text : {"secret one", "secret two"})
                                                  if (schreibeProtoGemeldet(p, text, markerTexte({23}),
                                                                            [&](const std::string& t) { shown.push_back(t); }))
                                                      return fehlt(6, "an entry was written");
                                              if (shown != std::vector<std::string>{"T23 " + name + " #:\r\n" + erwartet})
                                                  return fehlt(7, shown.empty() ? std::string("no box") : shown.front());
                                              state.gcSprache = "ger";
                                              const bool deutsch = p.schreibe("geheim");
                                              if (deutsch || p.fehler() != erwartetDe)
                                                  return fehlt(8, p.fehler());
                                              state.gcSprache = "eng";
                                              std::string grund;
                                              ProtokollAnzeige a;
                                              a.oeffne = [](const std::string&) { return true; };
                                              if (zeigeProtokoll(a, &grund) ||
                                                  grund != ordnerAbgelehnt(false, gezeigtAls, wer, gruppe,
                                                                           Lage::AufDemWeg, true))
                                                  return fehlt(9, "Show: " + grund);
                                              if (readFile(meins) != "my protocol\r\n")
                                                  return fehlt(10, "my other protocol holds: " + readFile(meins));
                                              return 0;
                                          }),
                              0);
                    state.gcSprache = "eng";
                }
}

// A further name (hard link) of the user's own symbolic link to another folder of the user's, put at
// the protocol folder's path in a sticky folder of root's (1777) before the folder is made: a name
// another user may make where the kernel lets them (fs.protected_hardlinks 0). Where the setting
// reads 0 or cannot be read, the erase at start and the entries do not go through it (the other
// folder's protocol keeps its content, the entry says why); where it reads 1 only the user or root
// can have made it, and it is followed as the user's own link. The name is made by the process (the
// kernel lets root, and a link's owner, make it whatever the setting). As root and as an ordinary
// user (one in no list where the test runs as root).
TEST_F(ProtocolTest, AFurtherNameOfTheUsersLinkAtThePathIsFollowedOnlyWhereHardLinksAreProtected)
{
    const bool root = ::geteuid() == 0;
    const uid_t kGewoehnlich = root ? 4261 : ::geteuid();
    TempDir einstellung;
    ASSERT_EQ(::chmod(einstellung.path().c_str(), 0755), 0);
    writeFile(einstellung / "off", "0\n");
    writeFile(einstellung / "on", "1\n");
    struct Zurueck { // the setting's file is the test's own: read the system's again at the end
        ~Zurueck() { targetfiles::setHardLinkSettingForTests(nullptr); }
    } zurueck;
    for (const bool alsRoot : {true, false})
        for (const char* wert : {"off", "missing", "on"}) {
            if (alsRoot && !root)
                continue;
            SCOPED_TRACE(std::string(alsRoot ? "as root" : "as an ordinary user") + ", protected_hardlinks " + wert);
            const std::string datei = einstellung / wert;
            targetfiles::setHardLinkSettingForTests(datei.c_str());
            const bool folgt = std::string(wert) == "on";
            const uid_t ich = alsRoot ? 0 : kGewoehnlich;
            TempDir sticky, mein;
            ASSERT_EQ(::chmod(sticky.path().c_str(), 01777), 0);
            if (root) {
                ASSERT_EQ(::chown(mein.path().c_str(), ich, ich), 0);
            }
            ASSERT_EQ(::chmod(mein.path().c_str(), 0755), 0);
            const std::string meins = mein / "other/protocol_mvk.log";
            ASSERT_EQ(alsBenutzer(ich,
                                  [&] {
                                      return ::mkdir((mein / "other").c_str(), 0755) == 0 &&
                                                     macheDatei(meins, "my protocol\r\n") == 0 &&
                                                     ::symlink((mein / "other").c_str(), (mein / "link").c_str()) == 0
                                                 ? 0
                                                 : fehlt(1, std::strerror(errno));
                                  }),
                      0);
            ASSERT_EQ(::linkat(AT_FDCWD, (mein / "link").c_str(), AT_FDCWD, (sticky / "proto").c_str(), 0), 0)
                << std::strerror(errno);
            state.gcPfadProto = sticky / "proto/";
            const std::string wer = targetfiles::userName(ich);
            EXPECT_EQ(alsBenutzer(ich,
                                  [&] {
                                      Protokoll p;
                                      p.loeschen();
                                      if (fFileExists(meins) == folgt)
                                          return fehlt(2, folgt ? "the erase did not go through my link"
                                                                : "the erase went through the further name");
                                      const bool geschrieben = p.schreibe("entry");
                                      if (folgt)
                                          return geschrieben && readFile(meins) == "entry\r\n" ? 0 : fehlt(3, p.fehler());
                                      if (geschrieben || p.fehler() != weitereNamenLink(false, wer))
                                          return fehlt(4, p.fehler());
                                      state.gcSprache = "ger";
                                      const bool deutsch = p.schreibe("geheim");
                                      state.gcSprache = "eng";
                                      if (deutsch || p.fehler() != weitereNamenLink(true, wer))
                                          return fehlt(5, p.fehler());
                                      return readFile(meins) == "my protocol\r\n" ? 0
                                                                                  : fehlt(6, "my protocol holds: " + readFile(meins));
                                  }),
                      0);
        }
}

// A folder no one but the user and root may pass is no shared folder, nor is any below it, as far as
// the way stays below it: the user's disk as the desktop mounts it (a file system of the user's whose
// every folder is 0777, here a tmpfs, at /media/USER/DISK, where /media/USER is root's 0750 with an
// ACL entry for that user alone), the disk itself, a folder on it, or reached through the user's own
// link from a home only the user may pass (0700); the user's own 0777 folder in that home; the
// default folder where the user's umask is 002 (0775, of a group the lists cannot show as the
// user's own: they name a source besides the files). Each takes the erase at start, the entries and
// Show, and a file of another user's at the name is no planted one there. The controls stay
// refused, with the reason and the folder: the same disk where others may pass /media/USER (0755), a
// 0777 folder in a home others may pass (0755), a setgid team folder (2775) of a group that is not
// the user's own; and the way leaving the home to such a folder by ".." or by a link of the user's
// to an absolute path. As root and as an ordinary user.
TEST_F(ProtocolStickTest, BelowAFolderNoOtherUserMayPassNoFolderIsShared)
{
    TempDir listen;
    ASSERT_EQ(::chmod(listen.path().c_str(), 0755), 0);
    writeFile(listen / "nsswitch.conf", "passwd: files sss\ngroup: files sss\n");
    writeFile(listen / "passwd", "root:x:0:0::/root:/bin/sh\n");
    writeFile(listen / "group", "root:x:0:\n");
    targetfiles::setListFilesForTests((listen / "passwd").c_str(), (listen / "group").c_str(),
                                      (listen / "nsswitch.conf").c_str());
    struct Zurueck {
        ~Zurueck() { targetfiles::setListFilesForTests(nullptr, nullptr, nullptr); }
    } zurueck;
    constexpr gid_t kGruppe = 23456;     // a team's group: no one's own private group
    constexpr uid_t kGewoehnlich = 4261; // the ordinary user: in no list of users
    for (const bool alsRoot : {true, false}) {
        SCOPED_TRACE(alsRoot ? "as root" : "as an ordinary user");
        const uid_t ich = alsRoot ? 0 : kGewoehnlich;
        TempDir basis;
        ASSERT_EQ(::chmod(basis.path().c_str(), 0755), 0);
        const std::string medien = basis / "media", benutzer = basis / "media/me", platte = basis / "media/me/DISK";
        const std::string heime = basis / "home", heim = basis / "home/me", team = basis / "team";
        for (const std::string& ordner : {medien, benutzer, platte, heime, heim, team})
            ASSERT_EQ(::mkdir(ordner.c_str(), 0755), 0) << ordner;
        ASSERT_EQ(::chmod(benutzer.c_str(), 0750), 0);
        const std::string acl = aclOf({{kOwner, 7, kNoId},
                                       {kNamedUser, 5, ich},
                                       {kOwningGroup, 5, kNoId},
                                       {kMask, 5, kNoId},
                                       {kOthers, 0, kNoId}});
        ASSERT_TRUE(setAttribute(benutzer, kAccessAcl, acl)) << std::strerror(errno);
        const std::string optionen = "size=1m,mode=0777,uid=" + std::to_string(ich) + ",gid=" + std::to_string(ich);
        ASSERT_EQ(::mount("tmpfs", platte.c_str(), "tmpfs", 0, optionen.c_str()), 0) << std::strerror(errno);
        struct Aushaengen {
            std::string ordner;
            ~Aushaengen() { ::umount2(ordner.c_str(), MNT_DETACH); }
        } aushaengen{platte};
        ASSERT_EQ(::chown(heim.c_str(), ich, ich), 0);
        ASSERT_EQ(::chmod(heim.c_str(), 0700), 0);
        ASSERT_EQ(::chown(team.c_str(), 0, kGruppe), 0);
        ASSERT_EQ(::chmod(team.c_str(), 02775), 0);
        ASSERT_EQ(alsBenutzer(ich, [&] {
                      ::umask(0);
                      if (::mkdir((platte + "/folder").c_str(), 0777) != 0 || ::mkdir((heim + "/open").c_str(), 0777) != 0 ||
                          ::mkdir((heim + "/proto").c_str(), 0775) != 0 ||
                          ::symlink((platte + "/folder").c_str(), (heim + "/disk").c_str()) != 0 ||
                          ::symlink(team.c_str(), (heim + "/team").c_str()) != 0)
                          return fehlt(1, std::strerror(errno));
                      return 0;
                  }, {kGruppe}),
                  0);
        const std::string ueberPunkte = heim + "/open/../../../team/";
        struct Fall {
            const char* was;
            std::string ordner;    // the protocol folder
            std::string abgelehnt; // the refusal's folder, as shown; "" where it is taken
            std::string gruppe = {};
            Lage lage = Lage::Protokollordner;
            std::function<void()> vorher = {};
        };
        const Fall faelle[] = {
            {"the disk itself", platte + "/", ""},
            {"a folder on the disk", platte + "/folder/", ""},
            {"the user's own link from the home to a folder on the disk", heim + "/disk/", ""},
            {"the user's own 0777 folder in a 0700 home", heim + "/open/", ""},
            {"the default folder under umask 002 (0775), the group not shown private", heim + "/proto/", ""},
            {"control: a team folder (2775) of a group not the user's", team + "/", team + "/",
             std::to_string(kGruppe)},
            {"control: the home left by \"..\" to the team folder", ueberPunkte, ueberPunkte, std::to_string(kGruppe)},
            {"control: the home left by the user's own link to the team folder", heim + "/team/", team + "/",
             std::to_string(kGruppe)},
            {"control: the disk where others may pass /media/USER (0755)", platte + "/", platte + "/", "",
             Lage::Protokollordner, [&] { ASSERT_EQ(::chmod(benutzer.c_str(), 0755), 0); }},
            {"control: a 0777 folder in a home others may pass (0755)", heim + "/open/", heim + "/open/", "",
             Lage::Protokollordner, [&] { ASSERT_EQ(::chmod(heim.c_str(), 0755), 0); }},
        };
        for (const Fall& f : faelle) {
            SCOPED_TRACE(f.was);
            if (f.vorher)
                f.vorher();
            state.gcPfadProto = f.ordner;
            const std::string name = Protokoll::pfad();
            ASSERT_EQ(alsBenutzer(ich, [&] { return macheDatei(name, "an earlier run\r\n") != 0 ? fehlt(2, name) : 0; },
                                  {kGruppe}),
                      0);
            const std::string erwartet = f.abgelehnt.empty() ? std::string()
                                                             : ordnerAbgelehnt(false, f.abgelehnt, "", f.gruppe, f.lage);
            const std::string erwartetZeigen =
                f.abgelehnt.empty() ? std::string() : ordnerAbgelehnt(false, f.abgelehnt, "", f.gruppe, f.lage, true);
            EXPECT_EQ(alsBenutzer(ich,
                                  [&] {
                                      Protokoll p;
                                      p.loeschen();
                                      const std::string danach = fFileExists(name) ? readFile(name) : "(erased)";
                                      if (danach != (erwartet.empty() ? "(erased)" : "an earlier run\r\n"))
                                          return fehlt(3, "after the erase at start: " + danach);
                                      const bool geschrieben = p.schreibe("one") && p.schreibe("two");
                                      if (geschrieben != erwartet.empty() || p.fehler() != erwartet)
                                          return fehlt(4, "entry: " + p.fehler());
                                      std::string grund;
                                      ProtokollAnzeige a;
                                      std::string zeigt;
                                      a.oeffne = [&](const std::string& datei) {
                                          zeigt = datei;
                                          return true;
                                      };
                                      if (zeigeProtokoll(a, &grund) != erwartet.empty() || grund != erwartetZeigen)
                                          return fehlt(5, "Show: " + grund);
                                      if (erwartet.empty() && (zeigt != name || readFile(name) != "one\r\ntwo\r\n"))
                                          return fehlt(6, "shown: " + zeigt + ", holding: " + readFile(name));
                                      return 0;
                                  },
                                  {kGruppe}),
                      0);
            if (f.abgelehnt.empty()) {
                // A file of another user's at the name (only root can have put it there) is no planted
                // file where no other user can reach the folder: the run's first entry empties it and
                // writes, and the erase at start removes it, as in a folder no one else may write.
                const auto fremd = [&] {
                    ASSERT_EQ(::chown(name.c_str(), kGewoehnlich + 1, kGewoehnlich + 1), 0);
                    ASSERT_EQ(::chmod(name.c_str(), 0666), 0);
                };
                fremd();
                EXPECT_EQ(alsBenutzer(ich,
                                      [&] {
                                          Protokoll p; // put there after the erase at start
                                          if (!p.schreibe("three") || readFile(name) != "three\r\n")
                                              return fehlt(7, "another user's file: " + p.fehler());
                                          return 0;
                                      },
                                      {kGruppe}),
                          0);
                fremd();
                EXPECT_EQ(alsBenutzer(ich,
                                      [&] {
                                          Protokoll p;
                                          p.loeschen();
                                          return fFileExists(name) ? fehlt(8, "another user's file not erased") : 0;
                                      },
                                      {kGruppe}),
                          0);
            }
            ::unlink(name.c_str());
        }
    }
}
