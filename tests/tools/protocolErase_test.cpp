// The protocol file: the erase at start, and what the first entry makes of what the erase left.
#include "tests/tools/protocolTestSupport.h"

#include <gtest/gtest.h>

// Two sessions of one profile: the second start erases the file the first is writing. The first
// session's later entries make the file again and are kept, with no error, and the second
// session's first entry leaves them there.
TEST_F(ProtocolTest, ASecondStartErasesTheFileAndTheRunningSessionsLaterEntriesAreKept)
{
    Protokoll erste;
    erste.loeschen();
    std::vector<std::string> shown;
    const auto melde = [&](const std::string& t) { shown.push_back(t); };
    const std::vector<std::string> texte = markerTexte({23});
    ASSERT_TRUE(schreibeProtoGemeldet(erste, "before", texte, melde));

    Protokoll zweite;
    zweite.loeschen();
    EXPECT_FALSE(fFileExists(Protokoll::pfad()));
    for (const char* entry : {"one", "two", "three"})
        EXPECT_TRUE(schreibeProtoGemeldet(erste, entry, texte, melde)) << entry << ": " << erste.fehler();
    EXPECT_TRUE(shown.empty()) << shown.front();
    EXPECT_EQ(readFile(Protokoll::pfad()), "one\r\ntwo\r\nthree\r\n");

    ASSERT_TRUE(schreibeProtoGemeldet(zweite, "second session", texte, melde));
    ASSERT_TRUE(schreibeProtoGemeldet(erste, "four", texte, melde));
    EXPECT_EQ(readFile(Protokoll::pfad()), "one\r\ntwo\r\nthree\r\nsecond session\r\nfour\r\n");
    EXPECT_TRUE(shown.empty());

    // A file deleted during the run and a protocol folder changed during it: the entry makes the
    // file where the folder now is.
    ::unlink(Protokoll::pfad().c_str());
    EXPECT_TRUE(erste.schreibe("five"));
    TempDir other;
    state.gcPfadProto = other.path();
    EXPECT_TRUE(erste.schreibe("six"));
    EXPECT_EQ(readFile(Protokoll::pfad()), "six\r\n");
    EXPECT_EQ(readFile(dir / "protocol_mvk.log"), "five\r\n");

    // The protocol folder removed and made anew at its path during the run: the entry makes the
    // file in the new one.
    std::filesystem::remove_all(other.path());
    ASSERT_TRUE(std::filesystem::create_directory(other.path()));
    EXPECT_TRUE(erste.schreibe("seven")) << erste.fehler();
    EXPECT_EQ(readFile(Protokoll::pfad()), "seven\r\n");
}

// Two users who share a protocol folder: where the other may make files there (by the folder's other
// bits, a group they share, an ACL entry, or as the folder's owner; sticky or not), the erase at start
// leaves the other user's file and link, and no entry writes to that file or empties it. Where the
// folder is sticky and root's, the user's own file and link there are erased; any other such folder
// is refused whole (nothing erased, no entry, the folder named). In a folder only the user may write, whatever stands at the
// name is erased, as before. The user here is root, whom the kernel lets remove and write anything
// (but for the link, which no entry follows): only the program's own rule keeps the other's file.
TEST_F(ProtocolTest, TheEraseAtStartLeavesAnotherUsersFileWhereOthersMayMakeFiles)
{
    const struct passwd* nobody = ::getpwnam("nobody");
    MVK_REQUIRE(::getuid() == 0 && nobody != nullptr, "root and an ordinary user (\"nobody\") who shares the folder");
    const uid_t andererUid = nobody->pw_uid;
    const gid_t andererGid = nobody->pw_gid;
    const gid_t gruppe = 23456; // a group the two share, in no list: no one's own private group
    const auto alsAnderer = [&](const std::function<int()>& body) {
        return runAsUser(andererUid, andererGid, {gruppe}, body);
    };

    TempDir offen, gruppenOrdner, seinGruppenOrdner, aclOrdner, sticky, seinSticky, seinOrdner;
    ASSERT_EQ(::chmod(offen.path().c_str(), 0777), 0);
    ASSERT_EQ(::chown(gruppenOrdner.path().c_str(), 0, gruppe), 0);
    ASSERT_EQ(::chmod(gruppenOrdner.path().c_str(), 02775), 0);
    ASSERT_EQ(::chown(seinGruppenOrdner.path().c_str(), andererUid, gruppe), 0);
    ASSERT_EQ(::chmod(seinGruppenOrdner.path().c_str(), 02775), 0);
    ASSERT_EQ(::chmod(sticky.path().c_str(), 01777), 0);
    ASSERT_EQ(::chown(seinSticky.path().c_str(), andererUid, andererGid), 0);
    ASSERT_EQ(::chmod(seinSticky.path().c_str(), 01777), 0);
    ASSERT_EQ(::chown(seinOrdner.path().c_str(), andererUid, andererGid), 0);
    ASSERT_EQ(::chmod(seinOrdner.path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(aclOrdner.path().c_str(), 0755), 0);
    const bool mitAcl = setAttribute(aclOrdner.path(), kAccessAcl,
                                     aclOf({{kOwner, 7, kNoId},
                                            {kNamedUser, 7, andererUid},
                                            {kOwningGroup, 5, kNoId},
                                            {kMask, 7, kNoId},
                                            {kOthers, 5, kNoId}}));
    if (!mitAcl)
        std::cout << "NOTE: no ACL on " << aclOrdner.path() << " (" << std::strerror(errno)
                  << "): the row of a folder whose ACL lets the other user write does not run\n";
    const std::string mine = dir / "mine.txt";

    const struct {
        const char* was;
        std::string ordner;
        bool geteilt;        // someone else may make files there: the other user's things stay
        bool abgelehnt = false; // the folder itself is refused (nothing erased, no entry): why
        std::string wer = {};
        std::string gruppe = {};
    } faelle[] = {
        {"a folder of root's anyone may write, not sticky (0777)", offen.path(), true, true},
        {"a group folder of root's (2775) the other user is in", gruppenOrdner.path(), true, true, "", "23456"},
        {"a group folder of the other user's (2775), the folder owner's things", seinGruppenOrdner.path(), true, true,
         "nobody"},
        {"a folder of root's (0755) whose ACL lets the other user write", aclOrdner.path(), true, true},
        {"a sticky folder of root's (1777)", sticky.path(), true},
        {"a sticky folder of the other user's (1777), the folder owner's things", seinSticky.path(), true, true,
         "nobody"},
        {"a folder of the other user's that only that user may write (0755)", seinOrdner.path(), true, true, "nobody"},
        {"the user's own folder (0700), the other user's things put there by root", dir.path(), false},
    };
    for (const auto& f : faelle) {
        if (f.ordner == aclOrdner.path() && !mitAcl)
            continue;
        SCOPED_TRACE(f.was);
        state.gcPfadProto = f.ordner;
        const std::string name = Protokoll::pfad();
        writeFile(mine, "my file");
        for (const bool verknuepfung : {false, true}) {
            SCOPED_TRACE(verknuepfung ? "the other user's link to my file" : "the other user's file");
            const auto pflanze = [&] {
                return verknuepfung ? (::symlink(mine.c_str(), name.c_str()) == 0 ? 0 : 1) : macheDatei(name, "planted");
            };
            if (f.geteilt) {
                ASSERT_EQ(alsAnderer(pflanze), 0);
            } else {
                ASSERT_EQ(pflanze(), 0);
                ASSERT_EQ(::lchown(name.c_str(), andererUid, andererGid), 0);
            }
            Protokoll p;
            p.loeschen();
            struct stat st {};
            if (!f.geteilt) {
                EXPECT_NE(::lstat(name.c_str(), &st), 0) << "not erased";
                std::filesystem::remove(name);
                continue;
            }
            if (::lstat(name.c_str(), &st) != 0) {
                ADD_FAILURE() << "the other user's thing was erased";
                continue;
            }
            EXPECT_EQ(st.st_uid, andererUid);
            // Neither written nor emptied, at the run's first entry or later, in either language.
            for (const char* sprache : {"eng", "ger"}) {
                state.gcSprache = sprache;
                EXPECT_FALSE(p.schreibe("secret entry"));
                EXPECT_EQ(p.fehler(), f.abgelehnt ? ordnerAbgelehnt(state.gcSprache == "ger", f.ordner, f.wer, f.gruppe,
                                                                    Lage::Protokollordner)
                                      : verknuepfung ? (state.gcSprache == "ger"
                                                          ? "Unter dem Namen der Protokolldatei steht eine symbolische "
                                                            "Verknüpfung; ihr wird nicht gefolgt."
                                                          : "A symbolic link stands at the name of the protocol file; "
                                                            "it is not followed.")
                                                     : fremdeDatei(state.gcSprache == "ger", "nobody"));
            }
            state.gcSprache = "eng";
            if (!verknuepfung) {
                EXPECT_EQ(readFile(name), "planted");
            }
            EXPECT_EQ(readFile(mine), "my file");
            ASSERT_EQ(::unlink(name.c_str()), 0);
        }

        // The user's own file and link, left from an earlier run, are erased; the run's entries go
        // into a file of their own, but for the other user's folder, where none is made.
        for (const bool verknuepfung : {false, true}) {
            SCOPED_TRACE(verknuepfung ? "my own link" : "my own file");
            ASSERT_EQ(verknuepfung ? ::symlink(mine.c_str(), name.c_str()) : macheDatei(name, "an earlier run"), 0);
            Protokoll p;
            p.loeschen();
            struct stat st {};
            EXPECT_EQ(::lstat(name.c_str(), &st) == 0, f.abgelehnt);
            if (f.abgelehnt) {
                EXPECT_FALSE(p.schreibe("entry"));
                EXPECT_EQ(p.fehler(), ordnerAbgelehnt(false, f.ordner, f.wer, f.gruppe, Lage::Protokollordner));
            } else {
                EXPECT_TRUE(p.schreibe("entry")) << p.fehler();
                EXPECT_EQ(readFile(name), "entry\r\n");
            }
            EXPECT_EQ(readFile(mine), "my file");
            std::filesystem::remove(name);
        }
    }
}

// Another user's file stands at the name in a folder anyone may write; the erase at start rightly
// keeps it, and after the erase that user swaps it for a name of one of the user's own files: a
// hard link to the user's 0600 file elsewhere, which the kernel lets them make where
// fs.protected_hardlinks is 0 (here root makes it in their place, whatever the setting), or, where
// the folder is not sticky, the user's own file beside it renamed to the name. Or that user swaps
// the protocol the run's first entry made for such a hard link. No entry empties or writes that
// file, in either language: the user's file keeps its every byte (in the folder that is not sticky
// the folder itself is refused from the start). fs.protected_hardlinks is read as 0; where it reads 1
// a later entry goes into the file of two names. The user is root, whom the kernel lets write
// anything: only the program's own checks keep the file.
TEST_F(ProtocolTest, ANameOfTheUsersFileSwappedInAfterTheEraseIsNeitherEmptiedNorWritten)
{
    const struct passwd* nobody = ::getpwnam("nobody");
    MVK_REQUIRE(::getuid() == 0 && nobody != nullptr, "root and an ordinary user (\"nobody\") who swaps the file");
    const auto alsAnderer = [&](const std::function<int()>& body) {
        return runAsUser(nobody->pw_uid, nobody->pw_gid, {}, body);
    };
    TempDir offen, sticky, einstellung;
    ASSERT_EQ(::chmod(offen.path().c_str(), 0777), 0);
    ASSERT_EQ(::chmod(sticky.path().c_str(), 01777), 0);
    const std::string aus = einstellung / "off", an = einstellung / "on";
    writeFile(aus, "0\n");
    writeFile(an, "1\n");
    targetfiles::setHardLinkSettingForTests(aus.c_str());
    struct Zurueck {
        ~Zurueck() { targetfiles::setHardLinkSettingForTests(nullptr); }
    } zurueck;
    const std::string thesis = dir / "thesis.txt";
    std::string inhalt = "chapter 1\r\n";
    for (int i = 0; i < 300; ++i)
        inhalt += static_cast<char>(i % 256);

    enum Tausch { HarteVerknuepfung, Umbenannt, HarteVerknuepfungSpaeter };
    const struct {
        const char* was;
        std::string ordner;
        Tausch tausch;
    } faelle[] = {
        {"a hard link to my 0600 file, in a folder of root's anyone may write (0777)", offen.path(), HarteVerknuepfung},
        {"a hard link to my 0600 file, in a sticky folder of root's (1777)", sticky.path(), HarteVerknuepfung},
        {"my own file beside it renamed to the name, in a folder of root's anyone may write (0777)", offen.path(),
         Umbenannt},
        {"the run's protocol swapped for a hard link to my 0600 file, 1777", sticky.path(), HarteVerknuepfungSpaeter},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.was);
        // A folder others may change without the sticky bit is refused whole (nothing erased there).
        const bool abgelehnt = f.ordner == offen.path();
        state.gcPfadProto = f.ordner;
        const std::string name = Protokoll::pfad();
        const std::string datei = f.tausch == Umbenannt ? f.ordner + "notes.txt" : thesis;
        writeFile(datei, inhalt);
        ASSERT_EQ(::chmod(datei.c_str(), 0600), 0);
        Protokoll p;
        if (f.tausch == HarteVerknuepfungSpaeter) {
            p.loeschen();
            ASSERT_TRUE(p.schreibe("first entry")) << p.fehler();
        } else {
            ASSERT_EQ(alsAnderer([&] { return macheDatei(name, "planted"); }), 0);
            p.loeschen();
            ASSERT_EQ(readFile(name), "planted") << "the other user's file was erased";
        }
        if (f.tausch != Umbenannt) {
            ASSERT_EQ(::unlink(name.c_str()), 0);
            ASSERT_EQ(::link(thesis.c_str(), name.c_str()), 0) << std::strerror(errno);
        } else {
            ASSERT_EQ(alsAnderer([&] { return ::rename(datei.c_str(), name.c_str()) == 0 ? 0 : 1; }), 0);
        }
        for (const char* sprache : {"eng", "ger", "eng"}) {
            state.gcSprache = sprache;
            EXPECT_FALSE(p.schreibe("secret entry"));
            const bool deutsch = state.gcSprache == "ger";
            EXPECT_EQ(p.fehler(), abgelehnt              ? ordnerAbgelehnt(deutsch, f.ordner, "", "", Lage::Protokollordner)
                                  : f.tausch == Umbenannt ? nichtGesehen(deutsch)
                                                          : weitereNamen(deutsch));
        }
        state.gcSprache = "eng";
        EXPECT_EQ(readFile(f.tausch == Umbenannt ? name : thesis), inhalt);
        if (f.tausch == HarteVerknuepfungSpaeter) {
            // Where the setting reads 1, no one but the user (or root, or whoever may write the file
            // anyway) can have made the further name: the later entry goes into the file.
            targetfiles::setHardLinkSettingForTests(an.c_str());
            EXPECT_TRUE(p.schreibe("later entry")) << p.fehler();
            EXPECT_EQ(readFile(thesis), inhalt + "later entry\r\n");
            targetfiles::setHardLinkSettingForTests(aus.c_str());
        }
        ASSERT_EQ(::unlink(name.c_str()), 0);
        std::filesystem::remove(datei);
    }
}

// The erase at start cannot remove the user's own file of the last run (a folder of the user's own
// the user may not write, 0555; one the user may not write but others may, sticky, 01577): the first entry
// empties it (it is the file the erase saw), and the later ones append. The user is an ordinary one:
// root may remove anything.
TEST_F(ProtocolTest, TheFirstEntryEmptiesTheFileTheEraseCouldNotRemove)
{
    OrdinaryUser user;
    MVK_REQUIRE(user.ready(), "an ordinary user (\"nobody\") to drop root's rights to");
    for (const mode_t modus : {mode_t{0555}, mode_t{01577}}) {
        SCOPED_TRACE(modus == 0555 ? "0555" : "01577: others may make files there");
        const std::string ordner = user / (modus == 0555 ? "closed/" : "othersWrite/");
        state.gcPfadProto = ordner;
        EXPECT_EQ(user.run([&] {
            if (::mkdir(ordner.c_str(), 0755) != 0 || macheDatei(Protokoll::pfad(), "an earlier run\r\n") != 0 ||
                ::chmod(ordner.c_str(), modus) != 0)
                return 3;
            Protokoll p;
            p.loeschen();
            if (!fFileExists(Protokoll::pfad()))
                return 4; // erased after all: the case does not arise
            if (!p.schreibe("first") || !p.schreibe("second")) {
                std::fprintf(stderr, "said: %s\n", p.fehler().c_str());
                return 1;
            }
            const std::string jetzt = readFile(Protokoll::pfad());
            if (jetzt != "first\r\nsecond\r\n") {
                std::fprintf(stderr, "the file holds: %s\n", jetzt.c_str());
                return 2;
            }
            return 0;
        }),
                  0);
        ::chmod(ordner.c_str(), 0755); // for the folder's removal
    }
}

// The erase at start clears the name; before the first entry the protocol folder is renamed away and
// another made at its path, a file of the user's at the name in it (an earlier protocol, moved there).
// The name cleared by the erase counts in the folder it cleared it in only: where only the user may
// make files in the new folder, the first entry empties the file as any earlier run's; where others
// may (1777), it refuses it, a file the erase did not see, and keeps its every byte.
TEST_F(ProtocolTest, TheNameTheEraseClearedCountsInTheFolderItClearedItInOnly)
{
    for (const mode_t modus : {mode_t{0755}, mode_t{01777}}) {
        SCOPED_TRACE(modus == 0755 ? "the new folder 0755" : "the new folder 1777");
        const std::string ordner = dir / "protocol";
        ASSERT_EQ(::mkdir(ordner.c_str(), 0755), 0);
        state.gcPfadProto = ordner + "/";
        const std::string name = Protokoll::pfad();
        Protokoll p;
        p.loeschen();
        ASSERT_EQ(::rename(ordner.c_str(), (dir / "renamed").c_str()), 0);
        ASSERT_EQ(::mkdir(ordner.c_str(), 0755), 0);
        ASSERT_EQ(::chmod(ordner.c_str(), modus), 0);
        ASSERT_EQ(macheDatei(dir / "earlier.log", "kept from before\r\n"), 0);
        ASSERT_EQ(::rename((dir / "earlier.log").c_str(), name.c_str()), 0);
        if (modus == 0755) {
            EXPECT_TRUE(p.schreibe("entry")) << p.fehler();
            EXPECT_EQ(readFile(name), "entry\r\n");
        } else {
            EXPECT_FALSE(p.schreibe("entry"));
            EXPECT_EQ(p.fehler(), nichtGesehen(false));
            EXPECT_EQ(readFile(name), "kept from before\r\n");
        }
        std::filesystem::remove_all(ordner);
        std::filesystem::remove_all(dir / "renamed");
    }
}

// The user's file the erase at start saw and could not remove (here: its file system is read-only) is
// told by its device and its inode. Another file system mounted over the protocol folder's path, its
// file at the name of the same inode number, holds no file the erase saw: where others may make files
// in the folder (1777), the first entry refuses it and keeps its every byte.
TEST_F(ProtocolStickTest, AFileOfTheSameInodeOnAnotherFileSystemIsNotTheOneTheEraseSaw)
{
    state.gcPfadProto = stick + "/";
    const std::string name = Protokoll::pfad();
    Datentraeger traeger(stick);
    // Each file system, fresh, gets the same content in the same order: the file at the name the
    // same inode number.
    const auto bestueckt = [&](const std::string& inhalt, struct stat& st) {
        return traeger.mount() && ::chmod(stick.c_str(), 01777) == 0 && macheDatei(name, inhalt) == 0 &&
               ::stat(name.c_str(), &st) == 0;
    };
    struct stat gesehen {};
    ASSERT_TRUE(bestueckt("an earlier run\r\n", gesehen)) << std::strerror(errno);
    ASSERT_EQ(::mount(nullptr, stick.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0) << std::strerror(errno);
    Protokoll p;
    p.loeschen();
    ASSERT_EQ(readFile(name), "an earlier run\r\n") << "erased after all";
    struct stat anderer {};
    ASSERT_TRUE(bestueckt("another disk's file\r\n", anderer)) << std::strerror(errno);
    MVK_REQUIRE(anderer.st_ino == gesehen.st_ino && anderer.st_dev != gesehen.st_dev,
                "two fresh tmpfs that give their first file one inode number");
    for (const char* sprache : {"eng", "ger"}) {
        state.gcSprache = sprache;
        EXPECT_FALSE(p.schreibe("entry"));
        EXPECT_EQ(p.fehler(), nichtGesehen(state.gcSprache == "ger"));
    }
    EXPECT_EQ(readFile(name), "another disk's file\r\n");
}

// The erase at start cleared the name in the protocol folder on one file system; before the first
// entry another, fresh one is mounted over it at the path, its folder of the same inode number (the
// root of each fresh tmpfs has one fixed number), a file of the user's at the name (an earlier
// protocol moved there). That folder is not the one the erase cleared the name in (its device differs): where only
// the user may make files in it, the first entry empties the file as any earlier run's; where others
// may (1777), it refuses it, a file the erase did not see, and keeps its every byte.
TEST_F(ProtocolStickTest, TheFolderTheEraseClearedTheNameInIsToldByItsDeviceToo)
{
    state.gcPfadProto = stick + "/";
    const std::string name = Protokoll::pfad();
    for (const mode_t modus : {mode_t{0755}, mode_t{01777}}) {
        SCOPED_TRACE(modus == 0755 ? "the new file system's folder 0755" : "the new file system's folder 1777");
        Datentraeger traeger(stick);
        struct stat geleert {};
        ASSERT_TRUE(traeger.mount() && ::chmod(stick.c_str(), modus) == 0 && ::stat(stick.c_str(), &geleert) == 0)
            << std::strerror(errno);
        Protokoll p;
        p.loeschen();
        // Mounted over the first (which stays mounted, so that the new one gets a device of its own).
        struct stat jetzt {};
        ASSERT_TRUE(traeger.mount() && ::chmod(stick.c_str(), modus) == 0 && ::stat(stick.c_str(), &jetzt) == 0 &&
                    macheDatei(name, "kept from before\r\n") == 0)
            << std::strerror(errno);
        MVK_REQUIRE(jetzt.st_ino == geleert.st_ino && jetzt.st_dev != geleert.st_dev,
                    "two fresh tmpfs whose folders have one inode number");
        if (modus == 0755) {
            EXPECT_TRUE(p.schreibe("entry")) << p.fehler();
            EXPECT_EQ(readFile(name), "entry\r\n");
        } else {
            EXPECT_FALSE(p.schreibe("entry"));
            EXPECT_EQ(p.fehler(), nichtGesehen(false));
            EXPECT_EQ(readFile(name), "kept from before\r\n");
        }
    }
}
