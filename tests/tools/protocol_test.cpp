// The protocol file: erase at start, exact bytes of the entries, failures reported.
#include "foundation/fileFunc.h"
#include "foundation/iniFunc.h"
#include "foundation/programState.h"
#include "foundation/settings.h"
#include "tools/protocol.h"
#include "tests/common/ordinaryUser.h"
#include "tests/common/require.h"
#include "tests/foundation/posixAcl.h"
#include "toolsTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class ProtocolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetProgramState();
        state.gcPfadProto = dir.path();
        state.gcUserPfad = dir.path();
    }
    void TearDown() override { resetProgramState(); }
    TempDir dir;
};

} // namespace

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
// reported once for each entry, with why.
TEST_F(ProtocolTest, EveryEntryThatCannotBeWrittenIsReportedOnce)
{
    OrdinaryUser user;
    MVK_REQUIRE(user.ready(), "an ordinary user (\"nobody\") to drop root's rights to");
    state.gcPfadProto = user / "closed/";
    const std::string expected = "T23 " + Protokoll::pfad() + " #:\r\nYou may not make files in the protocol folder.";
    EXPECT_EQ(user.run([&] {
        if (::mkdir((user / "closed").c_str(), 0555) != 0)
            return 3;
        Protokoll p;
        p.loeschen();
        std::vector<std::string> shown;
        for (int i = 0; i < 3; ++i)
            if (schreibeProtoGemeldet(p, "entry", markerTexte({23}), [&](const std::string& t) { shown.push_back(t); }))
                return 1;
        if (shown.size() != 3)
            return 10 + static_cast<int>(shown.size());
        for (const std::string& t : shown)
            if (t != expected)
                return 2;
        return 0;
    }),
              0);
    EXPECT_FALSE(fFileExists(Protokoll::pfad()));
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
    const std::string verknuepfung = "A symbolic link stands at the name of the protocol file; it is not followed.";
    const std::string fremd = "The file belongs to the user nobody and lies in a folder where other users may make "
                              "files; it is not written to.";
    const std::string keineDatei =
        "What stands at the name of the protocol file is no ordinary file (a device, a pipe or a socket).";
    const struct {
        const char* was;
        std::string ordner;
        Ding ding;
        const std::string& meldung;
        bool vomAnderen = true; // put there by the other user, else by the user
    } faelle[] = {
        {"my own link to my file, in my own folder", dir.path(), Verknuepfung, verknuepfung, false},
        {"the other user's link to my file, in that user's sticky folder", othersSticky, Verknuepfung, verknuepfung},
        {"the other user's pipe with a reader, in that user's sticky folder", othersSticky, PipeMitLeser, keineDatei},
        {"the other user's pipe without a reader, in that user's sticky folder", othersSticky, Pipe, keineDatei},
        {"the other user's file in a sticky folder of root's", sticky.path(), Datei, fremd},
        {"the other user's file in a folder of root's that anyone may write, not sticky", offen.path(), Datei, fremd},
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

namespace {

// The entry's refusal of another user's file, in the session's language.
std::string fremdeDatei(bool deutsch, const std::string& wer)
{
    return deutsch ? "Die Datei gehört dem Benutzer " + wer +
                         " und liegt in einem Ordner, in dem andere Benutzer Dateien anlegen dürfen; sie wird nicht "
                         "beschrieben."
                   : "The file belongs to the user " + wer +
                         " and lies in a folder where other users may make files; it is not written to.";
}

// Makes a file with that content (0644 under the test's umask); 0 where it was made.
int macheDatei(const std::string& path, const std::string& content)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return 1;
    const bool ok = ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
    return ::close(fd) == 0 && ok ? 0 : 1;
}

} // namespace

// Two users who share a protocol folder: where the other may make files there (by the folder's other
// bits, a group they share, an ACL entry, or as the folder's owner; sticky or not), the erase at start
// leaves the other user's file and link, and no entry writes to that file or empties it. The user's
// own file and link there are erased. In a folder only the user may write, whatever stands at the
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
        bool geteilt; // someone else may make files there: the other user's things stay
    } faelle[] = {
        {"a folder of root's anyone may write, not sticky (0777)", offen.path(), true},
        {"a group folder of root's (2775) the other user is in", gruppenOrdner.path(), true},
        {"a group folder of the other user's (2775), the folder owner's things", seinGruppenOrdner.path(), true},
        {"a folder of root's (0755) whose ACL lets the other user write", aclOrdner.path(), true},
        {"a sticky folder of root's (1777)", sticky.path(), true},
        {"a sticky folder of the other user's (1777), the folder owner's things", seinSticky.path(), true},
        {"a folder of the other user's that only that user may write (0755)", seinOrdner.path(), true},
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
                EXPECT_EQ(p.fehler(), verknuepfung ? (state.gcSprache == "ger"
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
        // into a file of their own.
        for (const bool verknuepfung : {false, true}) {
            SCOPED_TRACE(verknuepfung ? "my own link" : "my own file");
            ASSERT_EQ(verknuepfung ? ::symlink(mine.c_str(), name.c_str()) : macheDatei(name, "an earlier run"), 0);
            Protokoll p;
            p.loeschen();
            EXPECT_FALSE(fFileExists(name));
            EXPECT_TRUE(p.schreibe("entry")) << p.fehler();
            EXPECT_EQ(readFile(name), "entry\r\n");
            EXPECT_EQ(readFile(mine), "my file");
            std::filesystem::remove(name);
        }
    }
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

TEST_F(ProtocolTest, ViewerChain)
{
    std::vector<std::string> started;
    ProtokollAnzeige a;
    bool startOk = false;
    bool openOk = true;
    a.starte = [&](const std::string& program, const std::vector<std::string>& args) {
        std::string line = program;
        for (const auto& s : args)
            line += "|" + s;
        started.push_back(line);
        return startOk;
    };
    a.oeffne = [&](const std::string& file) {
        started.push_back("open|" + file);
        return openOk;
    };
    // No file yet: nothing is tried.
    EXPECT_FALSE(zeigeProtokoll(a));
    EXPECT_TRUE(started.empty());

    Protokoll p;
    ASSERT_TRUE(p.schreibe("x"));
    // No viewer setting and no window of the program: the desktop's default application.
    EXPECT_TRUE(zeigeProtokoll(a));
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0], "open|" + Protokoll::pfad());

    // A viewer with arguments: program, its arguments and the file as separate arguments; when it
    // cannot be started the desktop is tried next.
    started.clear();
    ASSERT_TRUE(writeIniString("Config", "TextEditor", "\"my viewer\" -n --x; rm", userIniFile()));
    openOk = false;
    EXPECT_FALSE(zeigeProtokoll(a));
    ASSERT_EQ(started.size(), 2u);
    EXPECT_EQ(started[0], "my viewer|-n|--x;|rm|" + Protokoll::pfad());
    startOk = true;
    started.clear();
    EXPECT_TRUE(zeigeProtokoll(a));
    EXPECT_EQ(started.size(), 1u);

    // A viewer chosen in the settings dialog whose path holds blanks is started as one program.
    const std::string folder = state.gcUserPfad + "My Tools";
    std::filesystem::create_directories(folder);
    const std::string program = folder + "/view er";
    std::ofstream(program) << "#!/bin/sh\n";
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    ASSERT_TRUE(writeIniString("Config", "TextEditor", program, userIniFile()));
    started.clear();
    EXPECT_TRUE(zeigeProtokoll(a));
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0], program + "|" + Protokoll::pfad());
}

// Viewer, the program's window, desktop: each way that is missing or fails hands on to the next,
// and the first that succeeds ends the chain.
TEST_F(ProtocolTest, EachWayThatFailsHandsOnToTheNext)
{
    enum Weg { Fehlt, Scheitert, Gelingt };
    struct Fall {
        Weg viewer, desktop, fenster;
        std::vector<std::string> versucht;
        bool ergebnis;
    };
    const Fall faelle[] = {
        {Gelingt, Gelingt, Gelingt, {"viewer"}, true},
        {Scheitert, Gelingt, Gelingt, {"viewer", "window"}, true},
        {Scheitert, Gelingt, Scheitert, {"viewer", "window", "desktop"}, true},
        {Scheitert, Scheitert, Scheitert, {"viewer", "window", "desktop"}, false},
        {Fehlt, Scheitert, Gelingt, {"window"}, true},
        {Fehlt, Gelingt, Fehlt, {"desktop"}, true},
        {Scheitert, Fehlt, Fehlt, {"viewer"}, false},
    };
    Protokoll p;
    ASSERT_TRUE(p.schreibe("x"));
    for (const Fall& f : faelle) {
        SCOPED_TRACE(testing::PrintToString(f.versucht));
        ASSERT_TRUE(writeIniString("Config", "TextEditor", f.viewer == Fehlt ? "" : "viewer -r", userIniFile()));
        std::vector<std::string> versucht;
        ProtokollAnzeige a;
        a.starte = [&](const std::string& program, const std::vector<std::string>& args) {
            EXPECT_EQ(program, "viewer");
            EXPECT_EQ(args, (std::vector<std::string>{"-r", Protokoll::pfad()}));
            versucht.push_back("viewer");
            return f.viewer == Gelingt;
        };
        const auto weg = [&](Weg w, const char* name) -> std::function<bool(const std::string&)> {
            if (w == Fehlt)
                return {};
            return [&versucht, w, name](const std::string& file) {
                EXPECT_EQ(file, Protokoll::pfad());
                versucht.push_back(name);
                return w == Gelingt;
            };
        };
        a.oeffne = weg(f.desktop, "desktop");
        a.zeige = weg(f.fenster, "window");
        EXPECT_EQ(zeigeProtokoll(a), f.ergebnis);
        EXPECT_EQ(versucht, f.versucht);
    }
}

TEST_F(ProtocolTest, StandardStartReportsAProgramThatCannotRun)
{
    ProtokollAnzeige a = ProtokollAnzeige::standard();
    EXPECT_FALSE(a.starte("mvk-no-such-viewer-program", {"x"}));
    EXPECT_TRUE(a.starte("true", {"x"}));
}
