// The protocol file's entries: their bytes, what stands at the name, failures and their texts.
#include "tests/tools/protocolTestSupport.h"

#include <gtest/gtest.h>

TEST_F(ProtocolTest, EntriesAppendWithCrLfAndFirstEntryEmptiesAFileTheEraseLeft)
{
    writeFile(Protokoll::pfad(), "left over from the last run");
    Protokoll p;
    p.loeschen();
    EXPECT_FALSE(fFileExists(Protokoll::pfad()));
    ASSERT_TRUE(p.schreibe("T7 /a/b.gsb\r\n\r\n"));
    ASSERT_TRUE(p.schreibe(""));
    ASSERT_TRUE(p.schreibe("Result\r\nline 2\r\n"));
    EXPECT_EQ(readFile(Protokoll::pfad()), "T7 /a/b.gsb\r\n\r\n\r\n\r\nResult\r\nline 2\r\n\r\n");

    // Where the erase at start did not clear the file (here: it did not run), the first entry of
    // the run empties it; later ones append.
    writeFile(Protokoll::pfad(), "an earlier run");
    Protokoll q;
    ASSERT_TRUE(q.schreibe("first"));
    ASSERT_TRUE(q.schreibe("second"));
    EXPECT_EQ(readFile(Protokoll::pfad()), "first\r\nsecond\r\n");
}

// A file the entry makes gets the access a new file of its folder gets: the umask's.
TEST_F(ProtocolTest, AMadeFileHasTheModeTheUmaskGives)
{
    for (const mode_t mask : {mode_t{022}, mode_t{002}, mode_t{077}}) {
        const mode_t before = ::umask(mask);
        Protokoll p;
        p.loeschen();
        const bool written = p.schreibe("x");
        ::umask(before);
        ASSERT_TRUE(written) << p.fehler();
        struct stat st {};
        ASSERT_EQ(::stat(Protokoll::pfad().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0666 & ~mask) << "umask " << std::oct << mask;
    }
}

// A write that cannot be made (a folder the user may not write; the test drops root's rights) is
// reported once, not at every entry: again only once an entry was written in between, or where the
// reason is another (here the user's own file made write-protected).
TEST_F(ProtocolTest, AnEntryThatCannotBeWrittenIsReportedOnceUntilTheReasonChanges)
{
    OrdinaryUser user;
    MVK_REQUIRE(user.ready(), "an ordinary user (\"nobody\") to drop root's rights to");
    state.gcPfadProto = user / "closed/";
    const std::string name = Protokoll::pfad();
    const std::string vorne = "T23 " + name + " #:\r\n";
    const std::string zu = vorne + "You may not make files in the protocol folder.";
    const std::string geschuetzt = vorne + "The protocol file is write-protected.";
    const std::string ordner = user / "closed";
    EXPECT_EQ(user.run([&] {
        if (::mkdir(ordner.c_str(), 0555) != 0)
            return 3;
        Protokoll p;
        p.loeschen();
        std::vector<std::string> shown;
        std::string geschrieben;
        const auto eintrag = [&](const char* text) {
            if (schreibeProtoGemeldet(p, text, markerTexte({23}), [&](const std::string& t) { shown.push_back(t); }))
                geschrieben += text;
        };
        eintrag("a");
        eintrag("b");
        eintrag("c");
        if (::chmod(ordner.c_str(), 0755) != 0)
            return 4;
        eintrag("written");
        if (::chmod(ordner.c_str(), 0555) != 0 || ::chmod(name.c_str(), 0444) != 0)
            return 5;
        eintrag("d");
        eintrag("e");
        if (::chmod(name.c_str(), 0644) != 0)
            return 6;
        eintrag("written again");
        if (::chmod(name.c_str(), 0444) != 0)
            return 7;
        eintrag("f");
        eintrag("g");
        if (geschrieben != "writtenwritten again")
            return 1;
        if (shown != std::vector<std::string>{zu, geschuetzt, geschuetzt}) {
            for (const std::string& t : shown)
                std::fprintf(stderr, "shown: %s\n", t.c_str());
            return 2;
        }
        return 0;
    }),
              0);
    ::chmod(ordner.c_str(), 0755);
    EXPECT_EQ(readFile(name), "written\r\nwritten again\r\n");
}

// No link at the name is followed, in any folder: the erase at start removes one the user left, and
// one made later stops the entries rather than lead them elsewhere. In a folder where anyone may
// make files (writable by all, sticky or not), what another user put at the name is not written to
// either: a link (to a file of the user's), that user's own file, a pipe (with or without a
// reader). Each entry reports it; the link's file and the planted file keep their content and the
// pipe's reader gets nothing. The kernel's own protections of sticky folders (fs.protected_symlinks,
// _fifos, _regular, where the system sets them) do not stand in for these checks: the link and the
// pipe are the other user's in that user's own sticky folder, where the kernel follows and opens
// them, and the other user's file stands in folders of root's (a folder that is not sticky the
// kernel does not protect at all).
TEST_F(ProtocolTest, ALinkAPipeOrAnotherUsersFileInASharedFolderIsNotWrittenTo)
{
    OrdinaryUser other;
    MVK_REQUIRE(other.ready() && ::getuid() == 0, "root and an ordinary user (\"nobody\") who plants files");
    TempDir sticky;
    ASSERT_EQ(::chmod(sticky.path().c_str(), 01777), 0);
    TempDir offen;
    ASSERT_EQ(::chmod(offen.path().c_str(), 0777), 0);
    const std::string othersSticky = other / "shared/";
    ASSERT_EQ(other.run([&] {
        return ::mkdir(othersSticky.c_str(), 0700) == 0 && ::chmod(othersSticky.c_str(), 01777) == 0 ? 0 : 1;
    }),
              0);
    const std::string mine = dir / "mine.txt";

    enum Ding { Verknuepfung, Datei, Pipe, PipeMitLeser };
    const std::string seinerAbgelehnt = ordnerAbgelehnt(false, other.folder(), "nobody"); // the folder it lies in
    const std::string offenAbgelehnt = ordnerAbgelehnt(false, offen.path(), "", "", Lage::Protokollordner);
    const std::string verknuepfung = "A symbolic link stands at the name of the protocol file; it is not followed.";
    const std::string fremd = "The file belongs to the user nobody and lies in a folder where other users may make "
                              "files; it is not written to.";
    const std::string keineDatei =
        "What stands at the name of the protocol file is no ordinary file (a device, a pipe or a socket).";
    const struct {
        const char* was;
        std::string ordner;
        Ding ding;
        std::string meldung;
        bool vomAnderen = true; // put there by the other user, else by the user
    } faelle[] = {
        {"my own link to my file, in my own folder", dir.path(), Verknuepfung, verknuepfung, false},
        {"the other user's link to my file, in that user's sticky folder", othersSticky, Verknuepfung, seinerAbgelehnt},
        {"the other user's pipe with a reader, in that user's sticky folder", othersSticky, PipeMitLeser,
         seinerAbgelehnt},
        {"the other user's pipe without a reader, in that user's sticky folder", othersSticky, Pipe, seinerAbgelehnt},
        {"the other user's link to my file, in a sticky folder of root's", sticky.path(), Verknuepfung, verknuepfung},
        {"the other user's pipe with a reader, in a sticky folder of root's", sticky.path(), PipeMitLeser, keineDatei},
        {"the other user's file in a sticky folder of root's", sticky.path(), Datei, fremd},
        {"the other user's file in a folder of root's that anyone may write, not sticky", offen.path(), Datei,
         offenAbgelehnt},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.was);
        state.gcPfadProto = f.ordner;
        const std::string name = Protokoll::pfad();
        writeFile(mine, "my file");
        const auto pflanze = [&] {
            if (f.ding == Verknuepfung)
                return ::symlink(mine.c_str(), name.c_str()) == 0 ? 0 : 1;
            if (f.ding != Datei)
                return ::mkfifo(name.c_str(), 0666) == 0 ? 0 : 1;
            writeFile(name, "planted");
            return fFileExists(name) ? 0 : 1;
        };
        ASSERT_EQ(f.vomAnderen ? other.run(pflanze) : pflanze(), 0);
        const int leser = f.ding == PipeMitLeser ? ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
        ASSERT_EQ(leser >= 0, f.ding == PipeMitLeser) << std::strerror(errno);
        Protokoll p; // put there after the erase at start
        for (int i = 0; i < 2; ++i) {
            EXPECT_FALSE(p.schreibe("secret entry"));
            EXPECT_EQ(p.fehler(), f.meldung);
        }
        EXPECT_EQ(readFile(mine), "my file");
        if (f.ding == Datei) {
            EXPECT_EQ(readFile(name), "planted");
        }
        if (leser >= 0) {
            char c = 0;
            EXPECT_LE(::read(leser, &c, 1), 0) << "the pipe's reader got an entry";
            ::close(leser);
        }
        std::filesystem::remove(name);
    }

    // The user's own link, dangling, left from an earlier run: the erase removes it and the entry
    // makes the file.
    state.gcPfadProto = sticky.path();
    const std::string name = Protokoll::pfad();
    ASSERT_EQ(::symlink((dir / "gone").c_str(), name.c_str()), 0);
    Protokoll p;
    p.loeschen();
    ASSERT_TRUE(p.schreibe("entry")) << p.fehler();
    EXPECT_EQ(readFile(name), "entry\r\n");
    EXPECT_FALSE(fFileExists(dir / "gone"));
}

// Whether others may make files in a group folder depends on the group: the user's own private group
// counts as the user. In a folder of the user's whose group (the user's) alone may write (0770), the
// erase at start removes what stands at the name (here another user's file, put there by root), and
// the first entry of the run empties the file of an earlier run that it finds in a protocol folder
// chosen during the run. The same folder, where the lists show a second member of its group, is a
// shared one: the other user's file is kept, and the user's file the erase did not see is refused.
// The lists of users and groups are the test's own, the process's user in them.
TEST_F(ProtocolTest, AFolderOfTheUsersOwnPrivateGroupIsNoSharedOne)
{
    TempDir listen;
    targetfiles::setListFilesForTests((listen / "passwd").c_str(), (listen / "group").c_str(),
                                      (listen / "nsswitch.conf").c_str());
    struct Zurueck {
        ~Zurueck() { targetfiles::setListFilesForTests(nullptr, nullptr, nullptr); }
    } zurueck;
    const auto ersetze = [&](const std::string& name, const std::string& inhalt) {
        writeFile(listen / (name + ".new"), inhalt);
        ASSERT_EQ(::rename((listen / (name + ".new")).c_str(), (listen / name).c_str()), 0);
    };
    // The user's primary group: as root one of its own in the test's lists, since root's group 0
    // counts as root's wherever it is (no other user can pass a folder through it).
    const gid_t gruppenId = ::geteuid() == 0 ? 4263 : ::getegid();
    const std::string gid = std::to_string(gruppenId);
    ersetze("nsswitch.conf", "passwd: files\ngroup: files\n");
    ersetze("passwd", "mvkme:x:" + std::to_string(::geteuid()) + ":" + gid + "::/nonexistent:/usr/sbin/nologin\n"
                          "mvkother:x:4262:4262::/nonexistent:/usr/sbin/nologin\n");
    TempDir ordner;
    ASSERT_EQ(::chown(ordner.path().c_str(), ::geteuid(), gruppenId), 0);
    // Sticky: a folder a shared group may write is a protocol folder only so.
    ASSERT_EQ(::chmod(ordner.path().c_str(), 01770), 0);
    const struct passwd* nobody = ::getpwnam("nobody");
    const bool alsRoot = ::getuid() == 0 && nobody != nullptr;

    for (const bool privat : {true, false}) {
        SCOPED_TRACE(privat ? "the group is the user's alone" : "the group has another member");
        ersetze("group", "mvkme:x:" + gid + ":" + (privat ? "" : "mvkother") + "\nmvkother:x:4262:\n");
        state.gcPfadProto = ordner.path();
        const std::string name = Protokoll::pfad();
        if (alsRoot) {
            ASSERT_EQ(macheDatei(name, "planted"), 0);
            ASSERT_EQ(::chown(name.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
            Protokoll p;
            p.loeschen();
            if (privat) {
                EXPECT_FALSE(fFileExists(name)) << "another user's file in the user's own folder kept";
                EXPECT_TRUE(p.schreibe("entry")) << p.fehler();
                EXPECT_EQ(readFile(name), "entry\r\n");
            } else {
                EXPECT_FALSE(p.schreibe("entry"));
                EXPECT_EQ(p.fehler(), fremdeDatei(false, "nobody"));
                EXPECT_EQ(readFile(name), "planted");
            }
            std::filesystem::remove(name);
        }

        // The erase at start in another folder; the protocol folder set to this one during the run.
        ASSERT_EQ(macheDatei(name, "an earlier run\r\n"), 0);
        state.gcPfadProto = dir.path();
        Protokoll p;
        p.loeschen();
        state.gcPfadProto = ordner.path();
        EXPECT_EQ(p.schreibe("entry"), privat) << p.fehler();
        if (privat) {
            EXPECT_EQ(readFile(name), "entry\r\n");
        } else {
            EXPECT_EQ(p.fehler(), nichtGesehen(false));
            EXPECT_EQ(readFile(name), "an earlier run\r\n");
            // Without the sticky bit the group's other member may rename the user's names there:
            // the folder is refused.
            ASSERT_EQ(::chmod(ordner.path().c_str(), 0770), 0);
            const struct group* gruppe = ::getgrgid(gruppenId);
            EXPECT_FALSE(p.schreibe("entry"));
            EXPECT_EQ(p.fehler(), ordnerAbgelehnt(false, ordner.path(), "", gruppe != nullptr ? gruppe->gr_name : gid,
                                                  Lage::Protokollordner));
            EXPECT_EQ(readFile(name), "an earlier run\r\n");
            ASSERT_EQ(::chmod(ordner.path().c_str(), 01770), 0);
        }
        std::filesystem::remove(name);
    }
}

// What is no file at the name: the user's own pipe (with a reader and without) stays at the erase at
// start, is never opened to wait for a reader, and no entry goes to it; a folder at the name is told
// as such. Both in the user's own folder, in the session's language.
TEST_F(ProtocolTest, APipeOrAFolderAtTheNameStaysAndIsRefused)
{
    const std::string name = Protokoll::pfad();
    enum Ding { Pipe, PipeMitLeser, Ordner };
    for (const Ding ding : {Pipe, PipeMitLeser, Ordner}) {
        SCOPED_TRACE(ding == Pipe           ? "my pipe without a reader"
                     : ding == PipeMitLeser ? "my pipe with a reader"
                                            : "a folder");
        ASSERT_EQ(ding == Ordner ? ::mkdir(name.c_str(), 0755) : ::mkfifo(name.c_str(), 0600), 0);
        const int leser = ding == PipeMitLeser ? ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
        Protokoll p;
        p.loeschen();
        struct stat st {};
        ASSERT_EQ(::lstat(name.c_str(), &st), 0) << "erased at start";
        EXPECT_TRUE(ding == Ordner ? S_ISDIR(st.st_mode) : S_ISFIFO(st.st_mode));
        for (const char* sprache : {"eng", "ger"}) {
            state.gcSprache = sprache;
            const bool deutsch = state.gcSprache == "ger";
            EXPECT_FALSE(p.schreibe("entry"));
            if (ding == Ordner)
                EXPECT_EQ(p.fehler(), deutsch ? "Unter dem Namen der Protokolldatei steht ein Ordner; in ihn wird "
                                                "nicht geschrieben."
                                              : "A folder stands at the name of the protocol file; it is not "
                                                "written to.");
            else
                EXPECT_EQ(p.fehler(), deutsch ? "Unter dem Namen der Protokolldatei steht keine gewöhnliche Datei (ein "
                                                "Gerät, eine Pipe oder ein Socket)."
                                              : "What stands at the name of the protocol file is no ordinary file (a "
                                                "device, a pipe or a socket).");
        }
        state.gcSprache = "eng";
        if (leser >= 0) {
            char c = 0;
            EXPECT_LE(::read(leser, &c, 1), 0) << "the pipe's reader got an entry";
            ::close(leser);
        }
        std::filesystem::remove(name);
    }
}

// An error of a network file system (a stale file handle, no locks to be had) and one the program has
// no text of its own for are told in the session's language, never as the system's English inside a
// German sentence.
TEST_F(ProtocolTest, AnErrorWithoutATextOfItsOwnIsToldInTheSessionsLanguage)
{
    const struct {
        int fehler;
        const char* deutsch;
        const char* englisch;
    } faelle[] = {
        {ESTALE, "Veralteter Verweis auf eine Datei im Netz", "Stale file handle"},
        {ENOLCK, "Keine Sperren verfügbar", "No locks available"},
        {EHWPOISON, "Systemfehler 133", "System error 133"},
        {ENOSPC, "Kein Platz mehr auf dem Datenträger", "No space left on device"},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.englisch);
        Protokoll::setOeffnenForTests([&](int, const char*, int, mode_t) {
            errno = f.fehler;
            return -1;
        });
        for (const char* sprache : {"eng", "ger"}) {
            state.gcSprache = sprache;
            Protokoll p;
            EXPECT_FALSE(p.schreibe("entry"));
            EXPECT_EQ(p.fehler(), state.gcSprache == "ger" ? f.deutsch : f.englisch);
        }
        Protokoll::setOeffnenForTests({});
    }
    EXPECT_FALSE(fFileExists(Protokoll::pfad()));
}

// Why an entry cannot be written, in the session's language, as a whole sentence of the program's
// own: a folder the user may not make files in, the user's own write-protected file, another user's
// file the user may not write (here root's, in the user's own folder). The user is an ordinary one:
// root may write everything.
TEST_F(ProtocolTest, ARefusedFileIsExplainedInTheSessionsLanguage)
{
    OrdinaryUser user;
    MVK_REQUIRE(user.ready(), "an ordinary user (\"nobody\") to drop root's rights to");
    ASSERT_EQ(user.run([&] {
        return ::mkdir((user / "closed").c_str(), 0555) == 0 && ::mkdir((user / "mine").c_str(), 0755) == 0 &&
                       macheDatei(user / "mine/protocol_mvk.log", "protected") == 0 &&
                       ::chmod((user / "mine/protocol_mvk.log").c_str(), 0444) == 0 &&
                       ::mkdir((user / "shared").c_str(), 0755) == 0
                   ? 0
                   : 1;
    }),
              0);
    const bool alsRoot = ::getuid() == 0;
    if (alsRoot) {
        // Root's file in the user's folder, readable by all.
        ASSERT_EQ(macheDatei(user / "shared/protocol_mvk.log", "root's"), 0);
    }
    const struct {
        const char* ordner;
        const char* deutsch;
        const char* englisch;
        bool nurAlsRoot = false;
    } faelle[] = {
        {"closed/", "Im Protokollordner dürfen Sie keine Dateien anlegen.", "You may not make files in the protocol folder."},
        {"mine/", "Die Protokolldatei ist schreibgeschützt.", "The protocol file is write-protected."},
        {"shared/", "Die Protokolldatei gehört dem Benutzer root, und Sie dürfen sie nicht beschreiben.",
         "The protocol file belongs to the user root, and you may not write it.", true},
    };
    for (const auto& f : faelle) {
        if (f.nurAlsRoot && !alsRoot)
            continue;
        SCOPED_TRACE(f.ordner);
        for (const char* sprache : {"eng", "ger"}) {
            state.gcSprache = sprache;
            state.gcPfadProto = user / f.ordner;
            const std::string erwartet = state.gcSprache == "ger" ? f.deutsch : f.englisch;
            EXPECT_EQ(user.run([&] {
                Protokoll p;
                if (p.schreibe("entry"))
                    return 1;
                if (p.fehler() == erwartet)
                    return 0;
                std::fprintf(stderr, "said: %s\n", p.fehler().c_str());
                return 2;
            }),
                      0)
                << sprache;
        }
    }
    EXPECT_EQ(readFile(user / "mine/protocol_mvk.log"), "protected");
    if (alsRoot) {
        EXPECT_EQ(readFile(user / "shared/protocol_mvk.log"), "root's");
    }
}

// The moment between "the file is missing" and making it: something that appears at the name then is
// not written over, and is opened as it is on the next round; something that keeps appearing and
// going ends the entry after a few rounds with the program's own sentence. The open calls are the
// test's, which put things at the name or take them away right before the entry's next open.
TEST_F(ProtocolTest, AFileThatAppearsWhileTheEntryMakesItIsOpenedAsItIs)
{
    const struct passwd* nobody = ::getpwnam("nobody");
    const bool alsRoot = ::getuid() == 0 && nobody != nullptr;
    TempDir sticky;
    ASSERT_EQ(::chmod(sticky.path().c_str(), 01777), 0);
    enum Auftritt { EigeneDateiEinmal, FremdeDateiEinmal, ImmerWieder };
    const struct {
        const char* was;
        Auftritt auftritt;
        bool geschrieben;
        std::string inhalt; // the file's content afterwards
    } faelle[] = {
        {"the user's own file (another session's) appears once: the entry goes on in it", EigeneDateiEinmal, true,
         "other session\r\nentry\r\n"},
        {"another user's file appears once in a sticky folder of root's", FremdeDateiEinmal, false, "planted"},
        {"a file keeps appearing and going", ImmerWieder, false, ""},
    };
    // One generous guard: a loop that does not end on its own ends here, the file left in place.
    constexpr int kWache = 100;
    for (const auto& f : faelle) {
        if (f.auftritt == FremdeDateiEinmal && !alsRoot)
            continue; // another user's file can only be put there by root
        SCOPED_TRACE(f.was);
        state.gcPfadProto = f.auftritt == FremdeDateiEinmal ? sticky.path() : dir.path();
        const std::string name = Protokoll::pfad();
        for (const char* sprache : {"eng", "ger"}) {
            state.gcSprache = sprache;
            const bool deutsch = state.gcSprache == "ger";
            Protokoll p;
            p.loeschen();
            int aufrufe = 0;
            int gemacht = 0;
            Protokoll::setOeffnenForTests([&](int folder, const char* datei, int flags, mode_t mode) {
                ++aufrufe;
                struct stat st {};
                const bool da = ::fstatat(folder, datei, &st, AT_SYMLINK_NOFOLLOW) == 0;
                if ((flags & O_CREAT) != 0) {
                    if (!da && (f.auftritt == ImmerWieder ? gemacht < kWache : gemacht == 0)) {
                        ++gemacht;
                        const int fd = ::openat(folder, datei, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
                        const std::string inhalt = f.auftritt == EigeneDateiEinmal ? "other session\r\n" : "planted";
                        EXPECT_EQ(::write(fd, inhalt.data(), inhalt.size()), static_cast<ssize_t>(inhalt.size()));
                        if (f.auftritt == FremdeDateiEinmal) {
                            EXPECT_EQ(::fchown(fd, nobody->pw_uid, nobody->pw_gid), 0);
                        }
                        ::close(fd);
                    }
                    // The kernel's protection of files in sticky folders others may write
                    // (fs.protected_regular) where the system sets it, here for every system: a file
                    // that is neither the opener's nor the folder owner's is not opened to be made.
                    struct stat ordner {};
                    if ((flags & O_EXCL) == 0 && ::fstatat(folder, datei, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                        ::fstat(folder, &ordner) == 0 && (ordner.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH) &&
                        st.st_uid != ::geteuid() && st.st_uid != ordner.st_uid) {
                        errno = EACCES;
                        return -1;
                    }
                } else if (f.auftritt == ImmerWieder && da && gemacht < kWache) {
                    ::unlinkat(folder, datei, 0);
                }
                return ::openat(folder, datei, flags, mode);
            });
            const bool geschrieben = p.schreibe("entry");
            Protokoll::setOeffnenForTests({});
            EXPECT_EQ(geschrieben, f.geschrieben) << sprache << ": " << p.fehler();
            if (f.auftritt == FremdeDateiEinmal) {
                EXPECT_EQ(p.fehler(), fremdeDatei(deutsch, "nobody"));
            }
            if (f.auftritt == ImmerWieder) {
                EXPECT_LE(aufrufe, 6) << "rounds without end";
                EXPECT_EQ(p.fehler(), deutsch ? "Ein anderes Programm legte unter dem Namen der Protokolldatei immer "
                                                "wieder eine Datei an und entfernte sie, während sie geöffnet wurde; "
                                                "der Eintrag wird nicht geschrieben."
                                              : "Another program kept making and removing a file at the name of the "
                                                "protocol file while it was being opened; the entry is not written.");
            } else {
                EXPECT_EQ(readFile(name), f.inhalt);
            }
            std::filesystem::remove(name);
        }
    }
}

TEST_F(ProtocolTest, FirstEntryInUnwritableFolderFailsAndNextTriesToCreateAgain)
{
    state.gcPfadProto = dir / "missing/";
    Protokoll p;
    EXPECT_FALSE(p.schreibe("lost"));
    EXPECT_FALSE(p.erzeugt());
    ::mkdir((dir / "missing").c_str(), 0755);
    EXPECT_TRUE(p.schreibe("kept"));
    EXPECT_EQ(readFile(Protokoll::pfad()), "kept\r\n");
    EXPECT_EQ(Protokoll::fehlerText("Cannot write # now", "/p/protocol_mvk.log", "No space"),
              "Cannot write /p/protocol_mvk.log now:\r\nNo space");
}

TEST_F(ProtocolTest, FailedEntryIsShownWithWindowText23)
{
    state.gcPfadProto = dir / "missing/";
    Protokoll p;
    std::vector<std::string> texte(100, "-");
    texte[22] = "Protocol # not written";
    std::vector<std::string> shown;
    EXPECT_FALSE(schreibeProtoGemeldet(p, "x", texte, [&](const std::string& t) { shown.push_back(t); }));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "Protocol " + Protokoll::pfad() + " not written:\r\nNo such file or directory");
    state.gcPfadProto = dir.path();
    EXPECT_TRUE(schreibeProtoGemeldet(p, "y", texte, [&](const std::string& t) { shown.push_back(t); }));
    EXPECT_EQ(shown.size(), 1u);
}
