// The protocol file: erase at start, exact bytes of the entries, failures reported.
#include "foundation/fileFunc.h"
#include "foundation/iniFunc.h"
#include "foundation/programState.h"
#include "foundation/settings.h"
#include "platform/targetfiles/accessRules.h"
#include "tools/protocol.h"
#include "tests/common/eventWait.h"
#include "tests/common/mountNamespace.h"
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
#include <future>
#include <iostream>
#include <fcntl.h>
#include <pwd.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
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

    // The protocol folder removed and made anew at its path during the run: the entry makes the
    // file in the new one.
    std::filesystem::remove_all(other.path());
    ASSERT_TRUE(std::filesystem::create_directory(other.path()));
    EXPECT_TRUE(erste.schreibe("seven")) << erste.fehler();
    EXPECT_EQ(readFile(Protokoll::pfad()), "seven\r\n");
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

// The entry's refusal to make a file in another user's folder, in the session's language.
std::string fremderOrdner(bool deutsch, const std::string& wer)
{
    return deutsch ? "Der Protokollordner gehört dem Benutzer " + wer +
                         "; in einem Ordner eines anderen Benutzers wird keine neue Protokolldatei angelegt."
                   : "The protocol folder belongs to the user " + wer +
                         "; no new protocol file is made in another user's folder.";
}

// The refusal of another user's link on the way to the protocol folder, in the session's language.
std::string fremderLink(bool deutsch, const std::string& wer)
{
    return deutsch ? "Auf dem Weg zum Protokollordner steht eine symbolische Verknüpfung des Benutzers " + wer +
                         " in einem Ordner, den andere Benutzer ändern dürfen; ihr wird nicht gefolgt."
                   : "A symbolic link of the user " + wer +
                         " stands on the way to the protocol folder, in a folder other users may change; it is not "
                         "followed.";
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
        bool geteilt;       // someone else may make files there: the other user's things stay
        bool seiner = false; // the other user's folder: no new file is made there
    } faelle[] = {
        {"a folder of root's anyone may write, not sticky (0777)", offen.path(), true},
        {"a group folder of root's (2775) the other user is in", gruppenOrdner.path(), true},
        {"a group folder of the other user's (2775), the folder owner's things", seinGruppenOrdner.path(), true, true},
        {"a folder of root's (0755) whose ACL lets the other user write", aclOrdner.path(), true},
        {"a sticky folder of root's (1777)", sticky.path(), true},
        {"a sticky folder of the other user's (1777), the folder owner's things", seinSticky.path(), true, true},
        {"a folder of the other user's that only that user may write (0755)", seinOrdner.path(), true, true},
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
        // into a file of their own, but for the other user's folder, where none is made.
        for (const bool verknuepfung : {false, true}) {
            SCOPED_TRACE(verknuepfung ? "my own link" : "my own file");
            ASSERT_EQ(verknuepfung ? ::symlink(mine.c_str(), name.c_str()) : macheDatei(name, "an earlier run"), 0);
            Protokoll p;
            p.loeschen();
            EXPECT_FALSE(fFileExists(name));
            if (f.seiner) {
                EXPECT_FALSE(p.schreibe("entry"));
                EXPECT_EQ(p.fehler(), fremderOrdner(false, "nobody"));
                EXPECT_FALSE(fFileExists(name));
            } else {
                EXPECT_TRUE(p.schreibe("entry")) << p.fehler();
                EXPECT_EQ(readFile(name), "entry\r\n");
            }
            EXPECT_EQ(readFile(mine), "my file");
            std::filesystem::remove(name);
        }
    }
}

namespace {

// The entry's refusal of a file of more names than one in a shared folder, in the session's language.
std::string weitereNamen(bool deutsch)
{
    return deutsch ? "Die Protokolldatei hat weitere Namen (harte Verknüpfungen) und liegt in einem Ordner, in dem "
                     "andere Benutzer Dateien anlegen dürfen; sie wird nicht beschrieben."
                   : "The protocol file has further names (hard links) and lies in a folder where other users may "
                     "make files; it is not written to.";
}

// The first entry's refusal of a file of the user's the erase did not see, in the session's language.
std::string nichtGesehen(bool deutsch)
{
    return deutsch ? "Die Datei unter dem Namen der Protokolldatei ist nicht die, die das Programm bei seinem Start "
                     "dort vorfand, und liegt in einem Ordner, in dem andere Benutzer Dateien anlegen dürfen; sie "
                     "wird weder geleert noch beschrieben."
                   : "The file at the name of the protocol file is not the one the program found there at its start, "
                     "and it lies in a folder where other users may make files; it is neither emptied nor written "
                     "to.";
}

} // namespace

// Another user's file stands at the name in a folder anyone may write; the erase at start rightly
// keeps it, and after the erase that user swaps it for a name of one of the user's own files: a
// hard link to the user's 0600 file elsewhere, which the kernel lets them make where
// fs.protected_hardlinks is 0 (here root makes it in their place, whatever the setting), or, where
// the folder is not sticky, the user's own file beside it renamed to the name. Or that user swaps
// the protocol the run's first entry made for such a hard link. No entry empties or writes that
// file, in either language: the user's file keeps its every byte. The user is root, whom the
// kernel lets write anything: only the program's own checks keep the file.
TEST_F(ProtocolTest, ANameOfTheUsersFileSwappedInAfterTheEraseIsNeitherEmptiedNorWritten)
{
    const struct passwd* nobody = ::getpwnam("nobody");
    MVK_REQUIRE(::getuid() == 0 && nobody != nullptr, "root and an ordinary user (\"nobody\") who swaps the file");
    const auto alsAnderer = [&](const std::function<int()>& body) {
        return runAsUser(nobody->pw_uid, nobody->pw_gid, {}, body);
    };
    TempDir offen, sticky;
    ASSERT_EQ(::chmod(offen.path().c_str(), 0777), 0);
    ASSERT_EQ(::chmod(sticky.path().c_str(), 01777), 0);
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
        {"the run's protocol swapped for a hard link to my 0600 file, 0777", offen.path(), HarteVerknuepfungSpaeter},
        {"the run's protocol swapped for a hard link to my 0600 file, 1777", sticky.path(), HarteVerknuepfungSpaeter},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.was);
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
            EXPECT_EQ(p.fehler(), f.tausch == Umbenannt ? nichtGesehen(deutsch) : weitereNamen(deutsch));
        }
        state.gcSprache = "eng";
        EXPECT_EQ(readFile(f.tausch == Umbenannt ? name : thesis), inhalt);
        ASSERT_EQ(::unlink(name.c_str()), 0);
        std::filesystem::remove(datei);
    }
}

// The erase at start cannot remove the user's own file of the last run (a folder of the user's own
// the user may not write, 0555; one the user may not write but others may, 0577): the first entry
// empties it (it is the file the erase saw), and the later ones append. The user is an ordinary one:
// root may remove anything.
TEST_F(ProtocolTest, TheFirstEntryEmptiesTheFileTheEraseCouldNotRemove)
{
    OrdinaryUser user;
    MVK_REQUIRE(user.ready(), "an ordinary user (\"nobody\") to drop root's rights to");
    for (const mode_t modus : {mode_t{0555}, mode_t{0577}}) {
        SCOPED_TRACE(modus == 0555 ? "0555" : "0577: others may make files there");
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
    const std::string gid = std::to_string(::getegid());
    ersetze("nsswitch.conf", "passwd: files\ngroup: files\n");
    ersetze("passwd", "mvkme:x:" + std::to_string(::geteuid()) + ":" + gid + "::/nonexistent:/usr/sbin/nologin\n"
                          "mvkother:x:4262:4262::/nonexistent:/usr/sbin/nologin\n");
    TempDir ordner;
    ASSERT_EQ(::chown(ordner.path().c_str(), ::geteuid(), ::getegid()), 0);
    ASSERT_EQ(::chmod(ordner.path().c_str(), 0770), 0);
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
        }
        std::filesystem::remove(name);
    }
}

namespace {

// The file "Show protocol file" hands the desktop's program; empty where it shows none.
std::string gezeigt()
{
    std::string datei;
    ProtokollAnzeige a;
    a.oeffne = [&](const std::string& file) {
        datei = file;
        return true;
    };
    return zeigeProtokoll(a) ? datei : std::string();
}

// A file system of the test's own (a tmpfs, as a USB stick would be) mounted at that folder, in the
// test process's own mount namespace, and each mount of it taken off again at the end; mounts made
// over it count too.
class Datentraeger {
public:
    explicit Datentraeger(const std::string& ordner) : _ordner(ordner) {}
    ~Datentraeger()
    {
        for (; _mounts > 0; --_mounts)
            ::umount2(_ordner.c_str(), MNT_DETACH);
    }
    Datentraeger(const Datentraeger&) = delete;
    Datentraeger& operator=(const Datentraeger&) = delete;
    bool mount()
    {
        if (::mount("tmpfs", _ordner.c_str(), "tmpfs", 0, "size=1m") != 0)
            return false;
        ++_mounts;
        return true;
    }
    // 0, or the error number of the unmount.
    int umount()
    {
        if (::umount2(_ordner.c_str(), 0) != 0)
            return errno;
        --_mounts;
        return 0;
    }

private:
    std::string _ordner;
    int _mounts = 0;
};

// The tests of a protocol on a file system of its own (Datentraeger): root, in a mount namespace of
// the test's own (or where "/" is a mount point); the empty folder `stick` to mount it on.
class ProtocolStickTest : public ProtocolTest {
protected:
    void SetUp() override
    {
        ProtocolTest::SetUp();
        MVK_REQUIRE(::geteuid() == 0, "root's right to mount a file system");
        std::string warum;
        if (!filesystems::ownMountNamespace(warum) && !filesystems::rootIsAMountPoint())
            GTEST_SKIP() << warum;
        MVK_REQUIRE(warum.empty(), warum);
        stick = dir / "stick";
        ASSERT_EQ(::mkdir(stick.c_str(), 0755), 0);
    }
    std::string stick;
};

} // namespace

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

// The erase at start clears the name; before the first entry the protocol folder is renamed away and
// another made at its path, a file of the user's at the name in it (an earlier protocol, moved there).
// The name cleared by the erase counts in the folder it cleared it in only: where only the user may
// make files in the new folder, the first entry empties the file as any earlier run's; where others
// may (0777), it refuses it, a file the erase did not see, and keeps its every byte.
TEST_F(ProtocolTest, TheNameTheEraseClearedCountsInTheFolderItClearedItInOnly)
{
    for (const mode_t modus : {mode_t{0755}, mode_t{0777}}) {
        SCOPED_TRACE(modus == 0755 ? "the new folder 0755" : "the new folder 0777");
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

// The user's file the erase at start saw and could not remove (here: its file system is read-only) is
// told by its device and its inode. Another file system mounted over the protocol folder's path, its
// file at the name of the same inode number, holds no file the erase saw: where others may make files
// in the folder (0777), the first entry refuses it and keeps its every byte.
TEST_F(ProtocolStickTest, AFileOfTheSameInodeOnAnotherFileSystemIsNotTheOneTheEraseSaw)
{
    state.gcPfadProto = stick + "/";
    const std::string name = Protokoll::pfad();
    Datentraeger traeger(stick);
    // Each file system, fresh, gets the same content in the same order: the file at the name the
    // same inode number.
    const auto bestueckt = [&](const std::string& inhalt, struct stat& st) {
        return traeger.mount() && ::chmod(stick.c_str(), 0777) == 0 && macheDatei(name, inhalt) == 0 &&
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
// may (0777), it refuses it, a file the erase did not see, and keeps its every byte.
TEST_F(ProtocolStickTest, TheFolderTheEraseClearedTheNameInIsToldByItsDeviceToo)
{
    state.gcPfadProto = stick + "/";
    const std::string name = Protokoll::pfad();
    for (const mode_t modus : {mode_t{0755}, mode_t{0777}}) {
        SCOPED_TRACE(modus == 0755 ? "the new file system's folder 0755" : "the new file system's folder 0777");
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
        if (f.fenster != Fehlt)
            a.zeige = [&versucht, &f](const std::string& file, const std::string& text) {
                EXPECT_EQ(file, Protokoll::pfad());
                EXPECT_EQ(text, "x\r\n");
                versucht.push_back("window");
                return f.fenster == Gelingt;
            };
        EXPECT_EQ(zeigeProtokoll(a), f.ergebnis);
        EXPECT_EQ(versucht, f.versucht);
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

// What Show gave the program's window and the desktop, and why it refused, where it did.
struct Gezeigt {
    bool ergebnis = false;
    std::string grund;
    std::vector<std::string> fenster; // the texts the window got
    std::vector<std::string> desktop; // the files the desktop got
};

Gezeigt zeige()
{
    Gezeigt g;
    ProtokollAnzeige a;
    a.zeige = [&](const std::string& file, const std::string& text) {
        EXPECT_EQ(file, Protokoll::pfad());
        g.fenster.push_back(text);
        return true;
    };
    a.oeffne = [&](const std::string& file) {
        g.desktop.push_back(file);
        return true;
    };
    g.ergebnis = zeigeProtokoll(a, &g.grund);
    return g;
}

// Show on a thread of its own, waited for until it returns (a hang guard bounds the wait; where it
// runs out, a writer opened on the pipe at the name lets a blocked open go on).
Gezeigt zeigeBewacht()
{
    std::promise<Gezeigt> fertig;
    std::future<Gezeigt> ergebnis = fertig.get_future();
    std::thread zeigen([&] { fertig.set_value(zeige()); });
    if (ergebnis.wait_for(kEventWait) != std::future_status::ready) {
        ADD_FAILURE() << "Show hangs";
        const int schreiber = ::open(Protokoll::pfad().c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (schreiber >= 0)
            ::close(schreiber);
    }
    zeigen.join();
    return ergebnis.get();
}

} // namespace

// Show opens the file once, without waiting, and looks at what it opened: a pipe that another user
// swaps in at the name for the moment of the open (and out again: a file stands there once more)
// neither holds the program nor is shown; nor is a device (a descriptor of /dev/null given as the
// open's result), a folder at the name, or a link at the name (the entries follow none either). Each
// is named with its reason, in the session's language, and neither the program's window nor the
// desktop gets anything.
TEST_F(ProtocolTest, ShowShowsNothingButAnOrdinaryFileAndNamesWhatStandsThereInstead)
{
    const std::string name = Protokoll::pfad();
    const std::string keineDatei = "What stands at the name of the protocol file is no ordinary file (a device, a pipe "
                                   "or a socket); it is not shown.";
    enum Ding { PipeGetauscht, Geraet, Ordner, Verknuepfung };
    const struct {
        const char* was;
        Ding ding;
        std::string grund;
        std::string grundDe;
    } faelle[] = {
        {"a pipe swapped in for the open, and out again", PipeGetauscht, keineDatei,
         "Unter dem Namen der Protokolldatei steht keine gewöhnliche Datei (ein Gerät, eine Pipe oder ein Socket); "
         "sie wird nicht gezeigt."},
        {"a device", Geraet, keineDatei,
         "Unter dem Namen der Protokolldatei steht keine gewöhnliche Datei (ein Gerät, eine Pipe oder ein Socket); "
         "sie wird nicht gezeigt."},
        {"a folder", Ordner, "A folder stands at the name of the protocol file; it is not shown.",
         "Unter dem Namen der Protokolldatei steht ein Ordner; er wird nicht gezeigt."},
        {"a link to a file of mine", Verknuepfung,
         "A symbolic link stands at the name of the protocol file; it is not followed.",
         "Unter dem Namen der Protokolldatei steht eine symbolische Verknüpfung; ihr wird nicht gefolgt."},
    };
    const std::string datei = dir / "file.txt";
    const std::string pipe = dir / "pipe";
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.was);
        writeFile(datei, "a file of mine\r\n");
        if (f.ding == Ordner) {
            ASSERT_EQ(::mkdir(name.c_str(), 0755), 0);
        } else if (f.ding == Verknuepfung) {
            ASSERT_EQ(::symlink(datei.c_str(), name.c_str()), 0);
        } else {
            writeFile(name, "the protocol\r\n");
        }
        int oeffnungen = 0;
        Protokoll::setOeffnenForTests([&](int folder, const char* was, int flags, mode_t mode) {
            ++oeffnungen;
            if (f.ding == Geraet)
                return ::open("/dev/null", flags, mode);
            if (f.ding != PipeGetauscht)
                return ::openat(folder, was, flags, mode);
            // The file goes aside, a pipe takes its name for the open, and the file comes back.
            EXPECT_EQ(::renameat(folder, was, folder, "aside"), 0);
            EXPECT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
            EXPECT_EQ(::rename(pipe.c_str(), Protokoll::pfad().c_str()), 0);
            const int fd = ::openat(folder, was, flags, mode);
            const int fehler = errno;
            EXPECT_EQ(::unlinkat(folder, was, 0), 0);
            EXPECT_EQ(::renameat(folder, "aside", folder, was), 0);
            errno = fehler;
            return fd;
        });
        for (const char* sprache : {"eng", "ger"}) {
            state.gcSprache = sprache;
            const Gezeigt g = zeigeBewacht();
            EXPECT_FALSE(g.ergebnis);
            EXPECT_EQ(g.grund, state.gcSprache == "ger" ? f.grundDe : f.grund);
            EXPECT_TRUE(g.fenster.empty());
            EXPECT_TRUE(g.desktop.empty());
        }
        Protokoll::setOeffnenForTests({});
        state.gcSprache = "eng";
        EXPECT_EQ(oeffnungen, 2);
        EXPECT_EQ(readFile(datei), "a file of mine\r\n");
        std::filesystem::remove(name);
    }
}

// The program's window gets what is read from the descriptor Show opened: another file renamed to
// the name right after the open is not what it shows. A file too large to show whole (a sparse one
// of 3 GiB, which a reading of the whole would hold in memory) is shown in part, its first lines up
// to the limit under a note with its size, and no more of it is read than that part and one byte.
TEST_F(ProtocolTest, ShowGivesTheWindowWhatItReadsFromTheFileItOpenedAndOfALargeOneAPart)
{
    const std::string name = Protokoll::pfad();
    writeFile(name, "the protocol\r\n");
    writeFile(dir / "other", "another file\r\n");
    Protokoll::setOeffnenForTests([&](int folder, const char* datei, int flags, mode_t mode) {
        const int fd = ::openat(folder, datei, flags, mode);
        EXPECT_EQ(::renameat(folder, "other", folder, datei), 0);
        return fd;
    });
    Gezeigt g = zeige();
    Protokoll::setOeffnenForTests({});
    EXPECT_TRUE(g.ergebnis) << g.grund;
    EXPECT_EQ(g.fenster, std::vector<std::string>{"the protocol\r\n"});
    EXPECT_EQ(readFile(name), "another file\r\n");

    constexpr off_t kGross = off_t{3} << 30;
    {
        const int fd = ::open(name.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        std::string anfang = "first line\r\n";
        while (anfang.size() < kProtokollZeigen - 100)
            anfang += "a line of the protocol\r\n";
        ASSERT_EQ(::write(fd, anfang.data(), anfang.size()), static_cast<ssize_t>(anfang.size()));
        const bool duenn = ::ftruncate(fd, kGross) == 0;
        ::close(fd);
        MVK_REQUIRE(duenn, "a sparse file of 3 GiB in the test's folder");
        size_t gelesen = 0;
        Protokoll::setLesenForTests([&](int fd, void* buf, size_t n) {
            const ssize_t r = ::read(fd, buf, n);
            if (r > 0)
                gelesen += static_cast<size_t>(r);
            return r;
        });
        for (const char* sprache : {"eng", "ger"}) {
            SCOPED_TRACE(sprache);
            state.gcSprache = sprache;
            gelesen = 0;
            g = zeige();
            EXPECT_TRUE(g.ergebnis) << g.grund;
            EXPECT_LE(gelesen, kProtokollZeigen + 1);
            ASSERT_EQ(g.fenster.size(), 1u);
            const std::string hinweis =
                state.gcSprache == "ger"
                    ? "[Die Datei ist zu groß, um sie ganz zu zeigen: sie umfasst 3221225472 Bytes; gezeigt werden "
                      "nur ihre ersten " + std::to_string(anfang.size()) + " Bytes.]\r\n\r\n"
                    : "[The file is too large to show whole: it holds 3221225472 bytes; only its first " +
                          std::to_string(anfang.size()) + " bytes are shown.]\r\n\r\n";
            EXPECT_TRUE(g.fenster[0] == hinweis + anfang) << g.fenster[0].substr(0, 200);
        }
        Protokoll::setLesenForTests({});
        state.gcSprache = "eng";
    }
}

TEST_F(ProtocolTest, StandardStartReportsAProgramThatCannotRun)
{
    ProtokollAnzeige a = ProtokollAnzeige::standard();
    EXPECT_FALSE(a.starte("mvk-no-such-viewer-program", {"x"}));
    EXPECT_TRUE(a.starte("true", {"x"}));
}
