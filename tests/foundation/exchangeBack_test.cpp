// The exchange of a new file with what stands at the target's name, where that is not what it must
// be: what came out of the name is never left under a temporary name no one finds (it goes back to
// the name, or beside it under a name the user is told), also where the writer is killed between the
// exchange and the exchange back; what went to the name must be the writer's own file; a name that
// cannot be exchanged (a file mounted over it) is not taken for placed.

#include "lockTestKit.h"

#include "ntv2.h"
#include "ntv2_io.h"
#include "platform/sys/files.h"
#include "platform/targetfiles/stepHook.h"
#include "tempDir.h"
#include "namingWays.h"
#include "../common/fileLocks.h"
#include "../common/fileSystems.h"
#include "../common/mountNamespace.h"
#include "../common/require.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <memory>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace locktests;
using targetfiles::Step;

namespace {

// The file systems at hand: the tests' own, and as root a tmpfs, a btrfs and (withExt4) an ext4 where
// they can be mounted (where not: a failure in CI, else a note).
std::vector<FileSystem> fileSystemsAtHand(bool withExt4 = true)
{
    if (::geteuid() != 0) {
        std::vector<FileSystem> own;
        own.push_back({"the tests' file system", nullptr});
        return own;
    }
    std::vector<FileSystem> all = fileSystems();
    if (!withExt4)
        return all;
    auto ext4 = std::make_unique<filesystems::OtherFileSystem>(filesystems::Kind::CoarseTimes);
    if (ext4->ready())
        all.push_back({filesystems::nameOf(filesystems::Kind::CoarseTimes), std::move(ext4)});
    else
        MVK_NARROW_WITHOUT_FILESYSTEM(*ext4, "an ext4");
    return all;
}

// The names in the folder of our temporary files (".mvk~" ...).
std::vector<std::string> temporaries(const std::string& folder)
{
    std::vector<std::string> found;
    for (const std::string& name : namesIn(folder))
        if (name.rfind(".mvk~", 0) == 0)
            found.push_back(name);
    return found;
}

// What a save reports: whether it is written, and where a file that came out of the name is kept.
struct Saved {
    bool written = false;
    bool moved = false;
    std::string kept;
    bool temporaryReplaced = false;
    bool furtherNames = false;
};

// The settings writer's read-modify-write: key A added.
Saved settingsSave(const std::string& file)
{
    Saved saved;
    saved.written = rewriteFile(file, [](std::string& content) {
        content += "A\n";
        return true;
    });
    saved.moved = LastWriteFault() == WriteFault::Moved;
    saved.kept = LastKeptCopy();
    saved.temporaryReplaced = LastWriteFault() == WriteFault::TemporaryReplaced;
    saved.furtherNames = LastWriteFault() == WriteFault::FurtherNames;
    return saved;
}

// The engine's writer: "N" written.
Saved enginesSave(const std::string& file)
{
    Saved saved;
    pravix::Error error;
    pravix::TargetFile out;
    saved.written = out.open(file, error) && out.write("N\n", 2, error) && out.commit(error);
    saved.moved = error.code == pravix::Code::FileMoved || error.code == pravix::Code::FileMovedKept;
    if (error.code == pravix::Code::FileMovedKept)
        saved.kept = error.arg2;
    saved.temporaryReplaced = error.code == pravix::Code::FileTemporaryReplaced;
    saved.furtherNames = error.code == pravix::Code::FileFurtherNames;
    return saved;
}

struct WriterOf {
    const char* what;
    Saved (*save)(const std::string& file);
    const char* content; // what it saves over "old\n"
};
const WriterOf kSavers[] = {{"settings writer", &settingsSave, "old\nA\n"}, {"engine's writer", &enginesSave, "N\n"}};

// What the hooks of a test do in the folder, once each.
std::string g_folder;
enum class Then { MoveNewFileAway, PutAFileAfterTheFailedBack, PutAFileBeforeTheBack, Kill, PlantAtTemporary };
Then g_then = Then::MoveNewFileAway;
bool g_before = false;
bool g_swapped = false;
bool g_back = false;

// Right before the exchange: a third program renames the file the writer holds away, and another
// writer saves its file ("X") at the name.
void heldMovedAndAnotherSaved()
{
    (void)::rename((g_folder + "app.ini").c_str(), (g_folder + "held.ini").c_str());
    writeFile(g_folder + "app.ini.saving", "X\n");
    (void)::rename((g_folder + "app.ini.saving").c_str(), (g_folder + "app.ini").c_str());
}

void act(Step step)
{
    if (step == Step::Exchanging && !g_before) {
        g_before = true;
        if (g_then == Then::PlantAtTemporary) {
            // Someone who may write the folder puts a file of their own at the new file's
            // temporary name.
            const std::vector<std::string> names = temporaries(g_folder);
            if (names.size() == 1)
                (void)::rename((g_folder + "planted").c_str(), (g_folder + names[0]).c_str());
            return;
        }
        heldMovedAndAnotherSaved();
    } else if (step == Step::Swapped && !g_swapped) {
        g_swapped = true;
        if (g_then == Then::Kill)
            ::raise(SIGKILL);
        if (g_then == Then::PlantAtTemporary)
            return;
        // The third program moves the name once more: the writer's new file, now at the name, goes
        // away (so the exchange back fails), or another file is put there before the exchange back.
        (void)::rename((g_folder + "app.ini").c_str(), (g_folder + "ours.ini").c_str());
        if (g_then == Then::PutAFileBeforeTheBack)
            writeFile(g_folder + "app.ini", "Y\n");
    } else if (step == Step::ExchangedBack && !g_back) {
        g_back = true;
        if (g_then == Then::PutAFileAfterTheFailedBack)
            writeFile(g_folder + "app.ini", "Y\n");
    }
}

void actFor(const std::string& folder, Then then)
{
    g_folder = folder;
    g_then = then;
    g_before = g_swapped = g_back = false;
}

} // namespace

// A writer exchanges its new file with what stands at the name, and what came out is another
// writer's file ("X", saved there after a third program renamed away the file the writer held);
// the third program moves the name again before the exchange back: the writer's new file is moved
// away (the exchange back fails), and then either nothing, or another file ("Y") is put at the name
// after the failed exchange back, or before the exchange back (which then brings Y out). X is never
// left at the new file's temporary name: it goes back to the name where that is free (the settings
// writer then begins again on it and adds its key; the engine's writer reports the file moved), else
// it stays at the name and what came out goes beside it (app.ini.old), and the save is reported not
// made, naming where that file is kept. No temporary name is left. Both writers, with and without
// anonymous files, on every file system at hand, as root and as an ordinary user.
TEST(ExchangeBack, AFileThatCameOutOfTheNameIsNeverLeftUnderAHiddenName)
{
    struct Row {
        const char* what;
        Then then;
        const char* atName;  // what the name then holds ("" for the settings writer's X with its key)
        const char* besides; // what app.ini.old holds ("" where there is none)
    };
    const Row rows[] = {
        {"the exchange back fails, the name free", Then::MoveNewFileAway, nullptr, ""},
        {"the exchange back fails, a file put at the name after it", Then::PutAFileAfterTheFailedBack, "Y\n", "X\n"},
        {"a file put at the name before the exchange back", Then::PutAFileBeforeTheBack, "X\n", "Y\n"},
    };
    for (const FileSystem& fs : fileSystemsAtHand())
        for (const namingways::Way& way : namingways::kWays) {
            if (!way.renameFlags)
                continue;
            const namingways::Scope ways(way);
            for (const Row& row : rows)
                for (const WriterOf& writer : kSavers) {
                    SCOPED_TRACE(fs.what + ", " + way.what + ", " + row.what + ", " + writer.what);
                    const auto dir = folderOn(fs);
                    const std::string folder = dir->path();
                    writeFile(folder + "app.ini", "old\n");
                    actFor(folder, row.then);
                    Saved saved;
                    {
                        StepHookScope hook(&act);
                        saved = writer.save(folder + "app.ini");
                    }
                    ASSERT_TRUE(g_swapped && g_before) << "the hooks were not reached";
                    const bool settings = writer.save == &settingsSave;
                    std::vector<std::string> names = {"app.ini", "held.ini", "ours.ini"};
                    if (row.atName == nullptr) {
                        // X back at the name: the settings writer begins again on it.
                        EXPECT_EQ(saved.written, settings);
                        EXPECT_EQ(readFile(folder + "app.ini"), settings ? "X\nA\n" : "X\n");
                        EXPECT_TRUE(settings || saved.moved) << "the engine's writer did not report the file moved";
                        EXPECT_TRUE(saved.kept.empty()) << saved.kept;
                    } else {
                        EXPECT_FALSE(saved.written) << "reported saved, with another writer's file put aside";
                        EXPECT_TRUE(saved.moved);
                        EXPECT_EQ(saved.kept, folder + "app.ini.old") << "the user is not told where the file is kept";
                        EXPECT_EQ(readFile(folder + "app.ini"), row.atName);
                        EXPECT_EQ(readFile(folder + "app.ini.old"), row.besides);
                        names.push_back("app.ini.old");
                    }
                    EXPECT_EQ(readFile(folder + "held.ini"), "old\n") << "the file renamed away was written";
                    EXPECT_EQ(readFile(folder + "ours.ini"), writer.content);
                    std::sort(names.begin(), names.end());
                    EXPECT_EQ(namesIn(folder), names) << "a file is left under a temporary name";
                }
        }
}

// The same moment, the writer killed between the exchange and the exchange back: its new file is at
// the name and X, another writer's file, at the new file's temporary name (whose checks fit neither
// X nor the file at the name). The next save of the file (its writer holds the file that name's first
// check fits) gives X a name beside it (app.ini.old) that the user finds, and removes nothing of it.
TEST(ExchangeBack, AWriterKilledBeforeItsExchangeBackLeavesNothingUnderAHiddenName)
{
    // Not on the ext4 of whole-second times: it has no times of birth, and a sweep runs once per
    // folder in a process, a folder known by device, inode and time of birth; the first folder of a
    // new image on the loop device an earlier test's image had is that image's first folder again.
    for (const FileSystem& fs : fileSystemsAtHand(false)) {
        // Every folder kept while its file system is: a sweep runs once per folder in a process, and
        // a new folder of a removed one's inode, born in the same second (whole-second times), would
        // be taken for it.
        std::vector<std::unique_ptr<TempDir>> folders;
        for (const namingways::Way& way : namingways::kWays) {
            if (!way.renameFlags)
                continue;
            for (const WriterOf& writer : kSavers) {
                SCOPED_TRACE(fs.what + ", " + way.what + ", " + writer.what);
                folders.push_back(folderOn(fs));
                const std::string folder = folders.back()->path();
                writeFile(folder + "app.ini", "old\n");
                actFor(folder, Then::Kill);
                const pid_t child = ::fork();
                ASSERT_GE(child, 0);
                if (child == 0) {
                    namingways::use(way);
                    targetfiles::setStepHook(&act);
                    (void)writer.save(folder + "app.ini");
                    ::_exit(0);
                }
                int status = 0;
                ASSERT_EQ(::waitpid(child, &status, 0), child);
                ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "not killed between the two";
                const std::vector<std::string> left = temporaries(folder);
                ASSERT_EQ(left.size(), 1u);
                EXPECT_EQ(readFile(folder + left[0]), "X\n");
                EXPECT_EQ(readFile(folder + "app.ini"), writer.content) << "the new file is not at the name";
                // The next save: its sweep finds X.
                EXPECT_TRUE(settingsSave(folder + "app.ini").written);
                EXPECT_EQ(readFile(folder + "app.ini"), std::string(writer.content) + "A\n");
                EXPECT_EQ(readFile(folder + "app.ini.old"), "X\n") << "another writer's file is not where the user finds it";
                EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"app.ini", "app.ini.old", "held.ini"}));
            }
        }
    }
}

// Someone who may write the folder puts a file of their own at the writer's temporary name right
// before the exchange: it is not put at the name (the writer goes by its own descriptor), the save is
// reported not made with that reason, the file at the name is as it was, and the planted file stays
// where it was put, untouched. Both writers, with and without anonymous files.
TEST(ExchangeBack, AFilePutAtTheTemporaryNameIsNotPlaced)
{
    for (const FileSystem& fs : fileSystemsAtHand())
        for (const namingways::Way& way : namingways::kWays) {
            if (!way.renameFlags)
                continue;
            const namingways::Scope ways(way);
            for (const WriterOf& writer : kSavers) {
                SCOPED_TRACE(fs.what + ", " + way.what + ", " + writer.what);
                const auto dir = folderOn(fs);
                const std::string folder = dir->path();
                writeFile(folder + "app.ini", "old\n");
                writeFile(folder + "planted", "planted\n");
                struct stat planted {};
                ASSERT_EQ(::stat((folder + "planted").c_str(), &planted), 0);
                actFor(folder, Then::PlantAtTemporary);
                Saved saved;
                {
                    StepHookScope hook(&act);
                    saved = writer.save(folder + "app.ini");
                }
                ASSERT_TRUE(g_before);
                EXPECT_FALSE(saved.written) << "the planted file was placed and the save reported done";
                EXPECT_TRUE(saved.temporaryReplaced) << "not reported with its reason";
                EXPECT_EQ(readFile(folder + "app.ini"), "old\n");
                const std::vector<std::string> left = temporaries(folder);
                ASSERT_EQ(left.size(), 1u) << "the planted file is not where it was put";
                struct stat now {};
                ASSERT_EQ(::stat((folder + left[0]).c_str(), &now), 0);
                EXPECT_EQ(now.st_ino, planted.st_ino);
                EXPECT_EQ(readFile(folder + left[0]), "planted\n");
                EXPECT_EQ(namesIn(folder).size(), 2u);
            }
        }
}

// A file mounted over the target's name (a bind mount, in a mount namespace of the test's own):
// the exchange fails (EBUSY), and the save is reported failed, never placed; the file mounted there
// and the file under it are as they were, and no temporary name is left. Root only (a mount).
TEST(ExchangeBack, AFileMountedOverTheNameIsNotTakenForPlaced)
{
    MVK_REQUIRE(::geteuid() == 0, "root, to mount a file over the target's name");
    std::string why;
    if (!filesystems::rootIsAMountPoint())
        GTEST_SKIP() << filesystems::kRootNoMountPoint;
    MVK_REQUIRE(filesystems::ownMountNamespace(why), why);
    for (const WriterOf& writer : kSavers) {
        SCOPED_TRACE(writer.what);
        TempDir dir;
        TempDir outside;
        writeFile(dir / "app.ini", "under\n");
        writeFile(outside / "mounted.ini", "mounted\n");
        ASSERT_EQ(::mount((outside / "mounted.ini").c_str(), (dir / "app.ini").c_str(), nullptr, MS_BIND, nullptr), 0)
            << std::strerror(errno);
        const Saved saved = writer.save(dir / "app.ini");
        EXPECT_FALSE(saved.written) << "reported saved where the exchange failed";
        EXPECT_EQ(readFile(dir / "app.ini"), "mounted\n");
        EXPECT_TRUE(temporaries(dir.path()).empty());
        ASSERT_EQ(::umount2((dir / "app.ini").c_str(), MNT_DETACH), 0);
        EXPECT_EQ(readFile(dir / "app.ini"), "under\n");
        EXPECT_EQ(readFile(outside / "mounted.ini"), "mounted\n");
        EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"app.ini"});
    }
}
