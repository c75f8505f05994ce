// How the settings file is replaced: through a symbolic link to the file it names, synced before
// the rename and the folder after it.
#include "foundation/iniFunc.h"
#include "tempDir.h"
#include "../common/syncRecorder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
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
