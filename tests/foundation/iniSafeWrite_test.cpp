// How the settings file is replaced: through a symbolic link to the file it names, synced before
// the rename and the folder after it; under a lock held across read, change and replace, so that
// concurrent writers lose nothing; bounded waits for a lock another program holds; nothing left
// by a killed writer; the mode bits kept and a write-protected file refused for an ordinary user.
#include "foundation/iniFunc.h"
#include "platform/sys/files.h"
#include "tempDir.h"
#include "../common/fileLocks.h"
#include "../common/ordinaryUser.h"
#include "../common/require.h"
#include "../common/syncRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

TEST(IniSafeWrite, SettingsFileIsSyncedBeforeTheRenameAndItsFolderAfterIt)
{
    TempDir dir;
    const std::string f = dir / "m.ini";
    for (int round = 0; round < 2; ++round) { // new file, then an existing one
        SCOPED_TRACE(round);
        syncrecorder::start();
        ASSERT_TRUE(writeIniString("A", "x", std::to_string(round), f));
        EXPECT_EQ(syncrecorder::joined(syncrecorder::stop()), "fsync(file) rename(m.ini) fsync(folder)");
    }
}

TEST(IniSafeWrite, SymbolicLinkIsWrittenThroughAndKept)
{
    TempDir dir;
    std::filesystem::create_directory(dir / "real");
    for (bool exists : {true, false}) {
        SCOPED_TRACE(exists ? "link to a file" : "link to a missing file");
        const std::string link = dir / (exists ? "a.ini" : "b.ini");
        const std::string real = dir / (exists ? "real/a.ini" : "real/b.ini");
        if (exists)
            writeFile(real, "[A]\nx=1\n");
        std::filesystem::create_symlink(exists ? "real/a.ini" : "real/b.ini", link);
        ASSERT_TRUE(writeIniString("A", "x", "2", link));
        struct stat st {};
        ASSERT_EQ(::lstat(link.c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode));
        EXPECT_EQ(readFile(real), "[A]\nx=2\n");
    }
}

namespace {

// A whole settings file as our writer leaves it: every line complete, each a header or a key.
bool wholeFile(const std::string& text)
{
    if (text.empty() || text.back() != '\n')
        return false;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t nl = text.find('\n', pos);
        const std::string line = text.substr(pos, nl - pos);
        if (!line.empty() && line.front() != '[' && line.find('=') == std::string::npos)
            return false;
        pos = nl + 1;
    }
    return true;
}

} // namespace

// Two program instances write 200 keys each into one settings file at the same time: every write
// reports success and every key is there afterwards; a third process reading all the while only
// ever sees whole files.
TEST(IniSafeWrite, TwoProcessesWritingTheFileKeepEveryKeyAndReadersSeeWholeFiles)
{
    TempDir dir;
    const std::string f = dir / "m.ini";
    const std::string done = dir / "done";
    ASSERT_TRUE(writeIniString("Copyright", "Version", "Morvaskel 7.01", f));
    constexpr int kKeys = 200;
    pid_t reader = ::fork();
    ASSERT_GE(reader, 0);
    if (reader == 0) {
        int torn = 0;
        while (::access(done.c_str(), F_OK) != 0)
            torn += !wholeFile(readFile(f));
        ::_exit(torn > 0 ? 1 : 0);
    }
    pid_t writers[2];
    for (int p = 0; p < 2; ++p) {
        writers[p] = ::fork();
        ASSERT_GE(writers[p], 0);
        if (writers[p] == 0) {
            int failed = 0;
            for (int k = 0; k < kKeys; ++k)
                failed += !writeIniString("Config", "p" + std::to_string(p) + "k" + std::to_string(k),
                                          std::to_string(k * 7 + p), f);
            ::_exit(failed > 0 ? 1 : 0);
        }
    }
    for (pid_t w : writers) {
        int status = 0;
        ASSERT_EQ(::waitpid(w, &status, 0), w);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a write reported failure";
    }
    writeFile(done, "");
    int status = 0;
    ASSERT_EQ(::waitpid(reader, &status, 0), reader);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a reader saw part of a file";
    int missing = 0;
    for (int p = 0; p < 2; ++p)
        for (int k = 0; k < kKeys; ++k)
            missing += getIniString("Config", "p" + std::to_string(p) + "k" + std::to_string(k), f) !=
                       std::to_string(k * 7 + p);
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(getIniString("Copyright", "Version", f), "Morvaskel 7.01");
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"done", "m.ini"}));
}

// A writer killed when its data are written and not yet renamed leaves the old file and no
// temporary file; temporary files that killed writers of earlier versions left go with the next
// write in the folder, while one a live writer holds and the user's own files stay.
TEST(IniSafeWrite, KilledWriterLeavesTheOldFileAndNoTemporaryFile)
{
    TempDir dir;
    const std::string f = dir / "m.ini";
    writeFile(f, "[Config]\nGradient=015\n");
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        syncrecorder::beforeFileSync() = [] { ::raise(SIGKILL); };
        writeIniString("Config", "Gradient", "099", f);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer was not stopped";
    EXPECT_EQ(readFile(f), "[Config]\nGradient=015\n");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"m.ini"});

    for (const char* name : {".mvk_tmp_Ab12Cd", ".mvkAb3xY9", ".mvkLive01", ".mvk_tmp_Ab12Cd.txt", ".mvk12345", "notes"})
        writeFile(dir / name, "x");
    const int live = ::open((dir / ".mvkLive01").c_str(), O_RDONLY);
    ASSERT_EQ(::flock(live, LOCK_EX), 0);
    ASSERT_TRUE(writeIniString("Config", "Gradient", "020", f));
    ::close(live);
    EXPECT_EQ(getIniString("Config", "Gradient", f), "020");
    EXPECT_EQ(namesIn(dir.path()),
              (std::vector<std::string>{".mvk12345", ".mvkLive01", ".mvk_tmp_Ab12Cd.txt", "m.ini", "notes"}));
}

// A file another program keeps locked: the writer waits its limit, then fails as "in use" and the
// file keeps its content. Then the holder lets go and the next write goes through.
TEST(IniSafeWrite, FileLockedByAnotherProgramFailsAsInUseAfterTheWait)
{
    TempDir dir;
    const std::string f = dir / "m.ini";
    writeFile(f, "[Config]\nGradient=015\n");
    LockHolder holder(f);
    ASSERT_TRUE(holder.holding());
    constexpr auto kWait = std::chrono::milliseconds(300);
    SetFileLockWait(kWait);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "settings writer" : "whole-file writer");
        const auto start = std::chrono::steady_clock::now();
        const bool written = round == 0 ? writeIniString("Config", "Gradient", "099", f)
                                        : writeWholeFile(f, "[Config]\nGradient=099\n");
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_FALSE(written);
        EXPECT_EQ(LastWriteFault(), WriteFault::InUse);
        EXPECT_GE(took, kWait);
        EXPECT_LT(took, std::chrono::seconds(30)) << "the writer did not give up";
        EXPECT_EQ(readFile(f), "[Config]\nGradient=015\n");
    }
    holder.release();
    EXPECT_TRUE(writeIniString("Config", "Gradient", "020", f));
    SetFileLockWait(std::chrono::seconds(10));
    EXPECT_EQ(LastWriteFault(), WriteFault::None);
    EXPECT_EQ(readFile(f), "[Config]\nGradient=020\n");
}

// As an ordinary user: a write-protected settings file is refused and stays as it was; the mode
// bits of a writable one stay, a set-group-ID bit among them (writing clears that bit, so it is set
// once the data are in).
TEST(IniSafeWrite, OrdinaryUserKeepsModeBitsAndCannotWriteAProtectedFile)
{
    OrdinaryUser user;
    MVK_REQUIRE(user.ready(), "an ordinary user (\"nobody\") to drop root's rights to");
    struct Case {
        const char* what;
        mode_t mode;
        bool written;
    };
    const Case cases[] = {
        {"write-protected", 0444, false},
        {"set-group-ID, group-executable", 02775, true},
        {"private", 0600, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string f = user / ("s" + std::to_string(n++) + ".ini");
        const int result = user.run([&]() -> int {
            writeFile(f, "[Config]\nGradient=015\n");
            if (::chmod(f.c_str(), c.mode) != 0)
                return 10;
            const bool written = writeIniString("Config", "Gradient", "020", f);
            struct stat st {};
            if (::stat(f.c_str(), &st) != 0)
                return 11;
            if (written != c.written)
                return 1;
            if ((st.st_mode & 07777) != c.mode)
                return 2;
            if (readFile(f) != (c.written ? "[Config]\nGradient=020\n" : "[Config]\nGradient=015\n"))
                return 3;
            if (!c.written && LastWriteFault() != WriteFault::WriteProtected)
                return 4;
            return 0;
        });
        EXPECT_EQ(result, 0) << "1 result, 2 mode, 3 content, 4 fault; 10, 11, -1 set-up";
    }
}
