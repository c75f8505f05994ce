// Why a write failed, as the user reads it: one whole sentence for each fault, in the program's
// language (the writers' texts follow it), with what the fault names: where the old content is kept,
// whose file it is, and for a write that failed without a reason of its own the system's reason of
// the step that failed (no room, a full quota, an I/O error, a file grown past its limit).
#define MVK_TESTS_HOOKS_ONLY
#include "../common/syncRecorder.h"
#undef MVK_TESTS_HOOKS_ONLY

#include "foundation/iniFunc.h"
#include "platform/sys/files.h"
#include "platform/targetfiles/language.h"
#include "platform/targetfiles/stepHook.h"
#include "tempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <utility>

namespace {

// The writers speak English again when the test ends.
struct WritersInEnglishAfter {
    WritersInEnglishAfter() = default;
    WritersInEnglishAfter(const WritersInEnglishAfter&) = delete;
    WritersInEnglishAfter& operator=(const WritersInEnglishAfter&) = delete;
    ~WritersInEnglishAfter() { targetfiles::setLanguage(targetfiles::Language::English); }
};

// The last write's text in German and in English.
std::pair<std::string, std::string> textsOfTheLastWrite()
{
    targetfiles::setLanguage(targetfiles::Language::German);
    std::string german = LastWriteFaultText();
    targetfiles::setLanguage(targetfiles::Language::English);
    return {german, LastWriteFaultText()};
}

// Files of this process may grow to 4 KiB only, for a scope (a write past it fails with EFBIG; the
// signal that would end the process is ignored meanwhile).
class SmallFiles {
public:
    SmallFiles()
    {
        _bSet = ::getrlimit(RLIMIT_FSIZE, &_before) == 0;
        struct rlimit small = _before;
        small.rlim_cur = 4096;
        _oldSignal = ::signal(SIGXFSZ, SIG_IGN);
        _bSet = _bSet && ::setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~SmallFiles()
    {
        ::setrlimit(RLIMIT_FSIZE, &_before);
        ::signal(SIGXFSZ, _oldSignal);
    }
    SmallFiles(const SmallFiles&) = delete;
    SmallFiles& operator=(const SmallFiles&) = delete;
    bool set() const { return _bSet; }

private:
    struct rlimit _before {};
    void (*_oldSignal)(int) = SIG_DFL;
    bool _bSet = false;
};

} // namespace

// Each fault's text, whole, in German and in English, with the kept copy, the other user's name or
// the system's reason it names.
TEST(WriteFaultTexts, EachFaultIsOneWholeSentenceInTheProgramsLanguage)
{
    const WritersInEnglishAfter englishAfter;
    struct Case {
        WriteFault fault;
        std::string kept;
        std::string detail;
        int error;
        std::string german;
        std::string english;
    };
    const Case cases[] = {
        {WriteFault::InUse, "", "", 0, "Die Datei wird von einem anderen Programm benutzt.",
         "The file is in use by another program."},
        {WriteFault::Damaged, "/home/erika/Gitter/grid.gsb.old", "", 0,
         "Die Datei konnte nicht vollständig überschrieben werden; ihr alter Inhalt ist in "
         "\"/home/erika/Gitter/grid.gsb.old\" erhalten.",
         "The file could not be written over completely; its old content is kept in "
         "\"/home/erika/Gitter/grid.gsb.old\"."},
        {WriteFault::Damaged, "", "", 0,
         "Die Datei konnte nicht vollständig überschrieben werden, und ihr alter Inhalt konnte nicht erhalten werden.",
         "The file could not be written over completely, and its old content could not be kept."},
        {WriteFault::ForeignFile, "", "erika", 0,
         "Die Datei gehört dem Benutzer erika und liegt in einem Ordner, in dem jeder Dateien anlegen darf; sie wird "
         "nicht überschrieben.",
         "The file belongs to the user erika and lies in a folder where anyone may make files; it is not written "
         "over."},
        {WriteFault::Moved, "", "", 0,
         "Die Datei wurde von einem anderen Programm verschoben, gelöscht oder ersetzt, während sie geschrieben wurde; "
         "es wurde nichts geschrieben.",
         "The file was moved, removed or replaced by another program while it was being written; nothing was "
         "written."},
        {WriteFault::Moved, "/home/erika/Gitter/app.ini.old", "", 0,
         "Die Datei wurde von einem anderen Programm ersetzt, während sie gespeichert wurde; die Datei, die ein anderes "
         "Programm dort gespeichert hatte, konnte nicht an ihren Namen zurück und ist in "
         "\"/home/erika/Gitter/app.ini.old\". Die Speicherung gilt als nicht erfolgt.",
         "The file was replaced by another program while it was being saved; the file another program had saved "
         "there could not go back to its name and is kept in \"/home/erika/Gitter/app.ini.old\". The save counts as "
         "not made."},
        {WriteFault::FurtherNames, "", "", 0,
         "Die Datei hat weitere Namen (harte Verknüpfungen) und liegt in einem Ordner, in dem andere Benutzer Dateien "
         "anlegen dürfen; sie wird nicht überschrieben.",
         "The file has further names (hard links) and lies in a folder where other users may make files; it is not "
         "written over."},
        {WriteFault::TemporaryReplaced, "", "", 0,
         "Ein anderes Programm hat eine eigene Datei an den Namen der neuen Datei gelegt, bevor sie an ihren Platz kam; "
         "sie wurde nicht an den Platz der Datei gestellt. Es wurde nichts geschrieben.",
         "Another program put a file of its own at the new file's temporary name before it went to its place; that "
         "file was not put in the file's place. Nothing was written."},
        {WriteFault::Failed, "", "", 0, "Die Datei kann nicht geschrieben werden.", "The file cannot be written."},
        {WriteFault::Failed, "", "", ENOSPC, "Die Datei kann nicht geschrieben werden: Kein Platz mehr auf dem Datenträger.",
         "The file cannot be written: No space left on device."},
        {WriteFault::Failed, "", "", EDQUOT, "Die Datei kann nicht geschrieben werden: Speicherkontingent überschritten.",
         "The file cannot be written: Disk quota exceeded."},
        {WriteFault::Failed, "", "", EIO, "Die Datei kann nicht geschrieben werden: Ein- und Ausgabefehler.",
         "The file cannot be written: Input/output error."},
        {WriteFault::Failed, "", "", ESTALE,
         "Die Datei kann nicht geschrieben werden: Veralteter Verweis auf eine Datei im Netz.",
         "The file cannot be written: Stale file handle."},
        {WriteFault::Failed, "", "", ENOLCK, "Die Datei kann nicht geschrieben werden: Keine Sperren verfügbar.",
         "The file cannot be written: No locks available."},
        {WriteFault::Failed, "", "", EISDIR, "Die Datei kann nicht geschrieben werden: Ist ein Ordner.",
         "The file cannot be written: Is a directory."},
        {WriteFault::Failed, "", "", EXDEV,
         "Die Datei kann nicht geschrieben werden: Verknüpfung über Dateisystemgrenzen nicht möglich.",
         "The file cannot be written: Invalid cross-device link."},
        // An error outside the table: the program's own words with its number (the example README.md,
        // platform/targetfiles/README.md and language.h give).
        {WriteFault::Failed, "", "", EHWPOISON, "Die Datei kann nicht geschrieben werden: Systemfehler 133.",
         "The file cannot be written: System error 133."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.english);
        SetLastWriteFaultForTests(c.fault, c.kept, c.detail, c.error);
        const auto [german, english] = textsOfTheLastWrite();
        EXPECT_EQ(german, c.german);
        EXPECT_EQ(english, c.english);
    }
}

// Every error of the system reads in the program's language: never the system's English in a German
// text. The errors a write can meet have words of their own, the English ones as the system says
// them (an English text reads as it always did); any other is named by its number.
TEST(WriteFaultTexts, EveryErrorOfTheSystemIsNamedInTheProgramsLanguage)
{
    const int writeErrors[] = {EACCES, EPERM,  ENOENT, ELOOP,  ENOTDIR, EISDIR,    ENAMETOOLONG, EROFS,
                               ENOSPC, EDQUOT, EIO,    EFBIG,  EEXIST,  ETXTBSY,   EMLINK,       EXDEV,
                               EBUSY,  ESTALE, ENOLCK, EAGAIN, EINTR,   ENOTEMPTY, EOPNOTSUPP,   ENOTCONN};
    for (const int error : writeErrors) {
        SCOPED_TRACE(std::strerror(error));
        EXPECT_EQ(targetfiles::errorText(error, targetfiles::Language::English), std::strerror(error));
        EXPECT_EQ(targetfiles::errorText(error, targetfiles::Language::German).find("Systemfehler"), std::string::npos);
    }
    for (int error = 1; error <= EHWPOISON; ++error) {
        SCOPED_TRACE(error);
        const std::string german = targetfiles::errorText(error, targetfiles::Language::German);
        const std::string english = targetfiles::errorText(error, targetfiles::Language::English);
        EXPECT_NE(german, std::strerror(error));
        EXPECT_TRUE(english == std::strerror(error) || english == "System error " + std::to_string(error)) << english;
        EXPECT_EQ(german.rfind("Systemfehler ", 0) == 0, english.rfind("System error ", 0) == 0) << german;
    }
}

// A write that fails without a reason of its own keeps the system's reason of the step that failed:
// a file that may grow no further (past the process's file size limit), written by rename as a new
// file and as an existing one (the settings file), and in place (a file of two names: the old
// content put back); a folder that is not there. Each file stays as it was.
TEST(WriteFaultTexts, AWriteThatFailsSaysTheSystemsReasonInTheProgramsLanguage)
{
    const WritersInEnglishAfter englishAfter;
    const std::string longer(10000, 'n');
    const std::string tooLarge[] = {"Die Datei kann nicht geschrieben werden: Datei zu groß.",
                                    "The file cannot be written: File too large."};
    TempDir dir;
    writeFile(dir / "m.ini", "[Config]\nSprache=ger\n");
    writeFile(dir / "grid.gsb", "old");
    ASSERT_EQ(::link((dir / "grid.gsb").c_str(), (dir / "second.gsb").c_str()), 0);
    struct Case {
        const char* what;
        std::function<bool()> write;
        std::string file;
        std::string before;
        std::string german;
        std::string english;
    };
    const Case cases[] = {
        {"a new file", [&] { return writeWholeFile(dir / "new.gsb", longer); }, dir / "new.gsb", "", tooLarge[0],
         tooLarge[1]},
        {"the settings file", [&] { return writeIniString("Config", "Wert", longer, dir / "m.ini"); }, dir / "m.ini",
         "[Config]\nSprache=ger\n", tooLarge[0], tooLarge[1]},
        {"a file of two names, in place", [&] { return writeWholeFile(dir / "grid.gsb", longer); }, dir / "grid.gsb",
         "old", tooLarge[0], tooLarge[1]},
        {"a folder that is not there", [&] { return writeWholeFile(dir / "missing/x.gsb", "new"); },
         dir / "missing/x.gsb", "",
         "Die Datei kann nicht geschrieben werden: Datei oder Ordner nicht vorhanden.",
         "The file cannot be written: No such file or directory."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool written = true;
        {
            const SmallFiles small;
            ASSERT_TRUE(small.set());
            written = c.write();
        }
        EXPECT_FALSE(written);
        EXPECT_EQ(LastWriteFault(), WriteFault::Failed);
        const auto [german, english] = textsOfTheLastWrite();
        EXPECT_EQ(german, c.german);
        EXPECT_EQ(english, c.english);
        EXPECT_EQ(readFile(c.file), c.before);
    }
    EXPECT_EQ(readFile(dir / "second.gsb"), "old");
}

namespace {

// The step hook of the test below: as the new content is written, the file gets a second name and
// the process's files may grow no further.
std::string g_zweiterName;
std::string g_datei;
std::unique_ptr<SmallFiles> g_klein;
void nameUndGrenze(targetfiles::Step step)
{
    if (step != targetfiles::Step::ContentPart || g_klein)
        return;
    (void)::link(g_datei.c_str(), g_zweiterName.c_str());
    g_klein = std::make_unique<SmallFiles>();
}

} // namespace

// A step of the commit that fails keeps the system's reason too: the settings file gains a second
// name while its new content is written, so the commit writes it in place, where the file may grow
// no further; its old content is put back (both names), and the text names that reason.
TEST(WriteFaultTexts, ACommitThatFailsSaysTheSystemsReason)
{
    const WritersInEnglishAfter englishAfter;
    TempDir dir;
    const std::string before = "[Config]\nSprache=ger\n";
    g_datei = dir / "m.ini";
    g_zweiterName = dir / "second.ini";
    writeFile(g_datei, before);
    targetfiles::setStepHook(&nameUndGrenze);
    const bool written = writeIniString("Config", "Wert", std::string(10000, 'n'), g_datei);
    targetfiles::setStepHook(nullptr);
    ASSERT_TRUE(g_klein && g_klein->set());
    g_klein.reset();
    EXPECT_FALSE(written);
    EXPECT_EQ(LastWriteFault(), WriteFault::Failed);
    const auto [german, english] = textsOfTheLastWrite();
    EXPECT_EQ(german, "Die Datei kann nicht geschrieben werden: Datei zu groß.");
    EXPECT_EQ(english, "The file cannot be written: File too large.");
    EXPECT_EQ(readFile(g_datei), before);
    EXPECT_EQ(readFile(g_zweiterName), before);
}

// A sync that fails as the new content is put in place keeps its own reason, not an I/O error in
// its place: the new file's sync (a new target; an existing file replaced by rename) and the file's
// own in a write in place (a file of two names, after its old content's copy is synced: the old
// content put back), failing as a disk that fills up or a quota that runs out as the data reach it.
TEST(WriteFaultTexts, ASyncThatFailsAtTheCommitSaysItsOwnReason)
{
    const WritersInEnglishAfter englishAfter;
    TempDir dir;
    writeFile(dir / "old.gsb", "old");
    writeFile(dir / "grid.gsb", "old");
    ASSERT_EQ(::link((dir / "grid.gsb").c_str(), (dir / "second.gsb").c_str()), 0);
    const std::string noRoom[] = {"Die Datei kann nicht geschrieben werden: Kein Platz mehr auf dem Datenträger.",
                                  "The file cannot be written: No space left on device."};
    const std::string noQuota[] = {"Die Datei kann nicht geschrieben werden: Speicherkontingent überschritten.",
                                   "The file cannot be written: Disk quota exceeded."};
    const struct {
        const char* what;
        std::string file;
        bool existed;
        int failingSync; // the n-th sync of a file in the write
        int error;
        const std::string* text;
    } cases[] = {
        {"a new file", dir / "new.gsb", false, 1, ENOSPC, noRoom},
        {"an existing file, by rename", dir / "old.gsb", true, 1, EDQUOT, noQuota},
        {"a file of two names, in place", dir / "grid.gsb", true, 2, ENOSPC, noRoom},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        syncrecorder::failedSyncError() = c.error;
        syncrecorder::failFileSync() = c.failingSync;
        const bool written = writeWholeFile(c.file, "new content");
        const int unusedSyncs = syncrecorder::failFileSync().exchange(0);
        syncrecorder::failedSyncError() = EIO;
        ASSERT_EQ(unusedSyncs, 0) << "fewer syncs than the case counts on";
        EXPECT_FALSE(written);
        EXPECT_EQ(LastWriteFault(), WriteFault::Failed);
        const auto [german, english] = textsOfTheLastWrite();
        EXPECT_EQ(german, c.text[0]);
        EXPECT_EQ(english, c.text[1]);
        EXPECT_EQ(::access(c.file.c_str(), F_OK) == 0, c.existed);
        if (c.existed) {
            EXPECT_EQ(readFile(c.file), "old");
        }
    }
    EXPECT_EQ(readFile(dir / "second.gsb"), "old");
}

namespace {

// The step hook of the test below: the last call of a write that is given up fails, and leaves its
// own error behind (as removing a name another program took away meanwhile would).
void undoingFails(targetfiles::Step step)
{
    if (step == targetfiles::Step::Unlocking)
        errno = EIO;
}

} // namespace

// A write that is given up says why it failed, whatever the calls of the giving up leave behind:
// the content's write fails past the process's file size limit, and a call of the undoing fails
// after it. By rename (the new file dropped) and in place (a file of two names: the old content put
// back); each file stays as it was.
TEST(WriteFaultTexts, AWriteGivenUpSaysWhyItFailedWhateverItsUndoingMeets)
{
    const WritersInEnglishAfter englishAfter;
    TempDir dir;
    writeFile(dir / "old.gsb", "old");
    writeFile(dir / "grid.gsb", "old");
    ASSERT_EQ(::link((dir / "grid.gsb").c_str(), (dir / "second.gsb").c_str()), 0);
    for (const char* name : {"old.gsb", "grid.gsb"}) {
        SCOPED_TRACE(name);
        bool written = true;
        {
            const SmallFiles small;
            ASSERT_TRUE(small.set());
            targetfiles::setStepHook(&undoingFails);
            written = writeWholeFile(dir / name, std::string(10000, 'n'));
            targetfiles::setStepHook(nullptr);
        }
        EXPECT_FALSE(written);
        EXPECT_EQ(LastWriteFault(), WriteFault::Failed);
        const auto [german, english] = textsOfTheLastWrite();
        EXPECT_EQ(german, "Die Datei kann nicht geschrieben werden: Datei zu groß.");
        EXPECT_EQ(english, "The file cannot be written: File too large.");
        EXPECT_EQ(readFile(dir / name), "old");
    }
    EXPECT_EQ(readFile(dir / "second.gsb"), "old");
}
