// The exchange of a new file with what stands at the target's name, where that is not what it must
// be: what came out of the name is never left under a temporary name no one finds (it goes back to
// the name, or beside it under a name the user is told, never over a kept name there already), also
// where the writer is killed between the exchange and the exchange back (the next sweep of the
// folder names it, whatever file its writer holds); a later save at the name stays there; what went
// to the name must be the writer's own file, and no exchange back puts another user's file there; a
// name that cannot be exchanged (a file mounted over it) is not taken for placed.

#include "lockTestKit.h"

#include "ntv2.h"
#include "ntv2_io.h"
#include "platform/sys/files.h"
#include "platform/targetfiles/openWrites.h"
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
#include <ctime>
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

void ageBack(const std::string& path)
{
    const struct timespec twoHoursAgo[2] = {{std::time(nullptr) - 7200, 0}, {std::time(nullptr) - 7200, 0}};
    (void)::utimensat(AT_FDCWD, path.c_str(), twoHoursAgo, AT_SYMLINK_NOFOLLOW);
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
enum class Then {
    MoveNewFileAway,
    PutAFileAfterTheFailedBack,
    PutAFileBeforeTheBack,
    Kill,
    PlantAtTemporary,
    PlantAfterTheLook,
    PlantOverWhatCameOut,
    MoveWhatCameOut
};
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

// Someone who may write the folder renames a file of their own ("planted") to the new file's
// temporary name.
void plantAtTemporary()
{
    const std::vector<std::string> names = temporaries(g_folder);
    if (names.size() == 1)
        (void)::rename((g_folder + "planted").c_str(), (g_folder + names[0]).c_str());
}

void act(Step step)
{
    if (step == Step::Placing && g_then == Then::PlantAfterTheLook && !g_before) {
        // After the writer's look at its temporary name, before the exchange.
        g_before = true;
        plantAtTemporary();
        return;
    }
    if (step == Step::Exchanging && g_then == Then::PlantAfterTheLook)
        return;
    if (step == Step::Exchanging && !g_before) {
        g_before = true;
        if (g_then == Then::PlantAtTemporary) {
            plantAtTemporary();
            return;
        }
        if (g_then == Then::PlantOverWhatCameOut || g_then == Then::MoveWhatCameOut)
            return;
        heldMovedAndAnotherSaved();
    } else if (step == Step::Swapped && !g_swapped) {
        g_swapped = true;
        if (g_then == Then::Kill)
            ::raise(SIGKILL);
        if (g_then == Then::PlantAtTemporary || g_then == Then::PlantAfterTheLook)
            return;
        if (g_then == Then::MoveWhatCameOut) {
            // A third program moves the file that came out (the one the writer holds) away.
            const std::vector<std::string> names = temporaries(g_folder);
            if (names.size() == 1)
                (void)::rename((g_folder + names[0]).c_str(), (g_folder + "gone.ini").c_str());
            return;
        }
        if (g_then == Then::PlantOverWhatCameOut) {
            // After the exchange, over the file that came out (the file the writer holds), which
            // loses its last name.
            plantAtTemporary();
            return;
        }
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
// away, and then either nothing, or another file ("Y", a later save) is put at the name after the
// exchange back was left out, or before it. No exchange back is made (it would take Y away), and X
// is never left at the new file's temporary name: it goes back to the name where that is free (the
// settings writer then begins again on it and adds its key; the engine's writer reports the file
// moved), else Y stays at the name and X goes beside it, under the first kept name not taken
// (app.ini.old, or .old.1 where that is there already, or .old.100 where .old to .old.99 are: the
// names never run out, and none there is replaced), and the save is reported not made, naming
// where X is kept. No temporary name is left. Both writers, with and without anonymous files, on
// every file system at hand, as root and as an ordinary user.
TEST(ExchangeBack, AFileThatCameOutOfTheNameIsNeverLeftUnderAHiddenName)
{
    struct Row {
        const char* what;
        Then then;
        const char* atName; // what the name then holds (nullptr: X, for the settings writer with its key)
        int keptBefore;     // kept names there before: app.ini.old, .old.1, ... (each holding "earlier")
    };
    const Row rows[] = {
        {"the new file moved away, the name free", Then::MoveNewFileAway, nullptr, 0},
        {"a file put at the name after the moment of the exchange back", Then::PutAFileAfterTheFailedBack, "Y\n", 0},
        {"a file put at the name before the moment of the exchange back", Then::PutAFileBeforeTheBack, "Y\n", 0},
        {"the same, app.ini.old there already", Then::PutAFileBeforeTheBack, "Y\n", 1},
        {"the same, app.ini.old to .old.99 there already", Then::PutAFileBeforeTheBack, "Y\n", 100},
    };
    const auto keptNo = [](int n) { return n == 0 ? std::string("app.ini.old") : "app.ini.old." + std::to_string(n); };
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
                    std::vector<std::string> names = {"app.ini", "held.ini", "ours.ini"};
                    for (int n = 0; n < row.keptBefore; ++n) {
                        writeFile(folder + keptNo(n), "earlier\n");
                        names.push_back(keptNo(n));
                    }
                    actFor(folder, row.then);
                    Saved saved;
                    {
                        StepHookScope hook(&act);
                        saved = writer.save(folder + "app.ini");
                    }
                    ASSERT_TRUE(g_swapped && g_before) << "the hooks were not reached";
                    const bool settings = writer.save == &settingsSave;
                    if (row.atName == nullptr) {
                        // X back at the name: the settings writer begins again on it.
                        EXPECT_EQ(saved.written, settings);
                        EXPECT_EQ(readFile(folder + "app.ini"), settings ? "X\nA\n" : "X\n");
                        EXPECT_TRUE(settings || saved.moved) << "the engine's writer did not report the file moved";
                        EXPECT_TRUE(saved.kept.empty()) << saved.kept;
                    } else {
                        const std::string kept = keptNo(row.keptBefore);
                        EXPECT_FALSE(saved.written) << "reported saved, with another writer's file put aside";
                        EXPECT_TRUE(saved.moved);
                        EXPECT_EQ(saved.kept, folder + kept) << "the user is not told where the file is kept";
                        EXPECT_EQ(readFile(folder + "app.ini"), row.atName) << "the later save is not at the name";
                        EXPECT_EQ(readFile(folder + kept), "X\n");
                        names.push_back(kept);
                    }
                    for (int n = 0; n < row.keptBefore; ++n)
                        EXPECT_EQ(readFile(folder + keptNo(n)), "earlier\n") << "a kept name was replaced";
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

// A key added by the settings writer; whether it was written.
bool savedWithKey(const std::string& file, const std::string& key)
{
    return rewriteFile(file, [&key](std::string& content) {
        content += key + "\n";
        return true;
    });
}

// The writer killed in a child, and the moments it waits for the test there.
enum class KilledAt { TheExchange, TheExchangeBack };
KilledAt g_killedAt = KilledAt::TheExchange;
int g_ready[2] = {-1, -1};
int g_go[2] = {-1, -1};

// Writer A's hooks: right before its exchange, a third program renames s.ini away; A tells the test
// and waits while writer B saves a new file at the free name. Then A is killed right after the
// exchange, or, where the third program moves the name once more, right after the moment of the
// exchange back (which it leaves out then).
void writerAActs(Step step)
{
    char c = 'r';
    if (step == Step::Exchanging && !g_before) {
        g_before = true;
        (void)::rename((g_folder + "s.ini").c_str(), (g_folder + "away.ini").c_str());
        if (::write(g_ready[1], &c, 1) != 1 || ::read(g_go[0], &c, 1) != 1)
            ::_exit(3);
    } else if (step == Step::Swapped && !g_swapped) {
        g_swapped = true;
        if (g_killedAt == KilledAt::TheExchange)
            ::raise(SIGKILL);
        (void)::rename((g_folder + "s.ini").c_str(), (g_folder + "ours.ini").c_str());
    } else if (step == Step::ExchangedBack) {
        ::raise(SIGKILL);
    }
}

// s.ini holds k0; writer A (a process of its own) locks it, makes its new file and waits before its
// exchange; a third program renames s.ini away; writer B, a program at work in the folder already
// (it has swept it), saves b_0 as a new file at the free name; A exchanges its file in (b_0 comes
// out to A's temporary name) and is killed, right after the exchange or (the third program moving
// the name once more) at the moment of the exchange back. B saves again (b_1). Two hours later a
// new program saves: its sweep gives b_0 a name the user finds, whatever file that program holds
// (none of the checks of b_0's temporary name of inodes fits it): beside s.ini (s.ini.old), or,
// where s.ini is gone and the program saves another file, a name of its own ("morvaskel-kept-" and
// the temporary name's random part). Nothing is left under a temporary name, and b_0 is whole.
TEST(ExchangeBack, AFileThatCameOutIsNamedByTheNextSweepWhateverItsWriterHolds)
{
    struct Row {
        const char* what;
        KilledAt killedAt;
        bool targetGone;  // s.ini renamed away before the new program saves t.ini
        const char* last; // what s.ini holds in the end
    };
    const Row rows[] = {
        {"killed after the exchange", KilledAt::TheExchange, false, "k0\nA\nb_1\nC\n"},
        {"killed at the exchange back", KilledAt::TheExchangeBack, false, "b_1\nC\n"},
        {"killed after the exchange, s.ini gone before the sweep", KilledAt::TheExchange, true, nullptr},
    };
    // The tests' own file system (ext4 here), a tmpfs and a btrfs; not the ext4 of whole-second times,
    // which has no times of birth: a sweep runs once per folder in a process, a folder known by
    // device, inode and time of birth, the new program is forked from this process, and the first
    // folder of a new image on the loop device an earlier test's image had is that folder again.
    for (const FileSystem& fs : fileSystemsAtHand(false)) {
        // Every folder kept while its file system is, for the same reason.
        std::vector<std::unique_ptr<TempDir>> folders;
        for (const namingways::Way& way : namingways::kWays) {
            if (!way.renameFlags)
                continue;
            for (const Row& row : rows) {
                SCOPED_TRACE(fs.what + ", " + way.what + ", " + row.what);
                const namingways::Scope ways(way);
                folders.push_back(folderOn(fs));
                const std::string folder = folders.back()->path();
                writeFile(folder + "s.ini", "k0\n");
                actFor(folder, Then::Kill);
                g_killedAt = row.killedAt;
                int later[2] = {-1, -1};
                ASSERT_EQ(::pipe(g_ready), 0);
                ASSERT_EQ(::pipe(g_go), 0);
                ASSERT_EQ(::pipe(later), 0);
                // The new program, started before anything swept the folder.
                const pid_t newProgram = ::fork();
                ASSERT_GE(newProgram, 0);
                if (newProgram == 0) {
                    char c = 0;
                    if (::read(later[0], &c, 1) != 1)
                        ::_exit(2);
                    ::_exit(savedWithKey(folder + (row.targetGone ? "t.ini" : "s.ini"), "C") ? 0 : 1);
                }
                const pid_t writerA = ::fork();
                ASSERT_GE(writerA, 0);
                if (writerA == 0) {
                    targetfiles::setStepHook(&writerAActs);
                    (void)savedWithKey(folder + "s.ini", "A");
                    ::_exit(0);
                }
                char c = 'g';
                ASSERT_EQ(::read(g_ready[0], &c, 1), 1) << "writer A did not reach its exchange";
                EXPECT_TRUE(savedWithKey(folder + "s.ini", "b_0")) << "writer B's first save";
                ASSERT_EQ(::write(g_go[1], &c, 1), 1);
                int status = 0;
                ASSERT_EQ(::waitpid(writerA, &status, 0), writerA);
                ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "writer A not killed there";
                const std::vector<std::string> left = temporaries(folder);
                ASSERT_EQ(left.size(), 1u);
                EXPECT_EQ(readFile(folder + left[0]), "b_0\n");
                EXPECT_TRUE(savedWithKey(folder + "s.ini", "b_1")) << "writer B's next save";
                if (row.targetGone) {
                    ASSERT_EQ(::rename((folder + "s.ini").c_str(), (folder + "renamed.ini").c_str()), 0);
                }
                for (const std::string& name : namesIn(folder))
                    ageBack(folder + name);
                ASSERT_EQ(::write(later[1], &c, 1), 1);
                ASSERT_EQ(::waitpid(newProgram, &status, 0), newProgram);
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the new program's save";
                for (int fd : {g_ready[0], g_ready[1], g_go[0], g_go[1], later[0], later[1]})
                    ::close(fd);
                EXPECT_TRUE(temporaries(folder).empty()) << "a file is left under a temporary name";
                EXPECT_EQ(readFile(folder + "away.ini"), "k0\n");
                if (!row.targetGone) {
                    EXPECT_EQ(readFile(folder + "s.ini.old"), "b_0\n") << "b_0 is not where the user finds it";
                    EXPECT_EQ(readFile(folder + "s.ini"), row.last);
                    continue;
                }
                std::vector<std::string> own;
                for (const std::string& name : namesIn(folder))
                    if (name.rfind("morvaskel-kept-", 0) == 0)
                        own.push_back(name);
                ASSERT_EQ(own.size(), 1u) << "b_0 has no name of its own";
                EXPECT_EQ(own[0], "morvaskel-kept-" + left[0].substr(5, 8));
                EXPECT_EQ(readFile(folder + own[0]), "b_0\n");
                EXPECT_EQ(readFile(folder + "t.ini"), "C\n");
            }
        }
    }
}

// Writer W's hooks: before its exchange, the file it holds is renamed away and another writer
// saves X at the name; right after the exchange (X at W's temporary name), W tells the test and
// waits while another program sweeps the folder.
void writerAtWorkActs(Step step)
{
    char c = 'r';
    if (step == Step::Exchanging && !g_before) {
        g_before = true;
        heldMovedAndAnotherSaved();
    } else if (step == Step::Swapped && !g_swapped) {
        g_swapped = true;
        if (::write(g_ready[1], &c, 1) != 1 || ::read(g_go[0], &c, 1) != 1)
            ::_exit(3);
    }
}

// A writer is at work between its exchange and the exchange back (X, another writer's save, at its
// temporary name; its new file, which it holds locked, at the name), and another program's first
// save in the folder sweeps it: the sweep leaves X where it is (the file at its target's name is
// that writer's new file, and someone holds it). The writer then puts X back at the name and the
// settings writer begins again on it, adding its key; nothing is put aside, no temporary name stays.
TEST(ExchangeBack, ASweepLeavesWhatCameOutWhileItsWriterIsAtWork)
{
    for (const namingways::Way& way : namingways::kWays) {
        if (!way.renameFlags)
            continue;
        SCOPED_TRACE(way.what);
        TempDir dir;
        const std::string folder = dir.path();
        writeFile(folder + "app.ini", "old\n");
        actFor(folder, Then::Kill);
        ASSERT_EQ(::pipe(g_ready), 0);
        ASSERT_EQ(::pipe(g_go), 0);
        const pid_t writer = ::fork();
        ASSERT_GE(writer, 0);
        if (writer == 0) {
            namingways::use(way);
            targetfiles::setStepHook(&writerAtWorkActs);
            ::_exit(settingsSave(folder + "app.ini").written ? 0 : 1);
        }
        char c = 'g';
        ASSERT_EQ(::read(g_ready[0], &c, 1), 1) << "the writer did not reach its exchange";
        EXPECT_TRUE(savedWithKey(folder + "other.ini", "O")); // this process's first save in the folder
        const std::vector<std::string> left = temporaries(folder);
        EXPECT_EQ(left.size(), 1u);
        for (const std::string& name : left)
            EXPECT_EQ(readFile(folder + name), "X\n") << "the sweep took X from a writer at work";
        ASSERT_EQ(::write(g_go[1], &c, 1), 1);
        int status = 0;
        ASSERT_EQ(::waitpid(writer, &status, 0), writer);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the writer's save";
        for (int fd : {g_ready[0], g_ready[1], g_go[0], g_go[1]})
            ::close(fd);
        EXPECT_EQ(readFile(folder + "app.ini"), "X\nA\n");
        EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"app.ini", "held.ini", "other.ini"}));
    }
}

// A placing watch that does nothing: under one, the writer reaches Step::Placing right after its
// look at its temporary name, before the exchange.
void nothing() {}
void nothingPlaced(bool) {}
const targetfiles::PlacingWatch kWatchNothing{&nothing, &nothingPlaced, nullptr, nullptr};

// Someone who may write the folder puts a file of their own at the writer's temporary name, before
// the writer's look at it or between that look and the exchange (when it goes to the name in the
// new file's place, and the new file loses its temporary name): it is not left at the name (the
// writer goes by its own descriptor), the save is reported not made for that reason
// (TemporaryReplaced, not a file kept aside: it never stood at the name), the file at the name is as
// it was, and the planted file is where it was put, untouched. Both writers, with and without
// anonymous files.
TEST(ExchangeBack, AFilePutAtTheTemporaryNameIsNotPlaced)
{
    struct Row {
        const char* what;
        Then then;
    };
    const Row rows[] = {{"before the writer's look", Then::PlantAtTemporary},
                        {"after the writer's look, before the exchange", Then::PlantAfterTheLook}};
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
                    writeFile(folder + "planted", "planted\n");
                    struct stat planted {};
                    ASSERT_EQ(::stat((folder + "planted").c_str(), &planted), 0);
                    actFor(folder, row.then);
                    Saved saved;
                    targetfiles::setPlacingWatch(&kWatchNothing);
                    {
                        StepHookScope hook(&act);
                        saved = writer.save(folder + "app.ini");
                    }
                    targetfiles::setPlacingWatch(nullptr);
                    ASSERT_TRUE(g_before);
                    EXPECT_FALSE(saved.written) << "the planted file was placed and the save reported done";
                    EXPECT_TRUE(saved.temporaryReplaced) << "not reported with its reason";
                    EXPECT_TRUE(saved.kept.empty()) << saved.kept;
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

// In a folder anyone may write (0777), right after the exchange, someone renames a file of their own
// over the new file's temporary name, where the file the writer held has come out (that file loses
// its last name, as any rename over it would take it). Another user's file there is never put at
// the name by an exchange back: the new file stays at the name, the save is reported written (the
// name holds its content), and that file goes beside it (app.ini.old), untouched. A file of the
// user's own goes back to the name as any file that came out would: the settings writer begins
// again on it, the engine's writer reports the file moved. No temporary name is left.
TEST(ExchangeBack, NoExchangeBackPutsAnotherUsersFileAtTheName)
{
    struct Row {
        const char* what;
        bool anotherUsers;
    };
    const Row rows[] = {{"another user's file", true}, {"a file of the user's own", false}};
    for (const Row& row : rows) {
        if (row.anotherUsers && ::geteuid() != 0) {
            std::cout << "[ NOTE ] " << row.what << ": only root makes another user's file here\n";
            continue;
        }
        for (const FileSystem& fs : fileSystemsAtHand())
            for (const namingways::Way& way : namingways::kWays) {
                if (!way.renameFlags)
                    continue;
                const namingways::Scope ways(way);
                for (const WriterOf& writer : kSavers) {
                    SCOPED_TRACE(fs.what + ", " + way.what + ", " + row.what + ", " + writer.what);
                    const auto dir = folderOn(fs);
                    const std::string folder = dir->path();
                    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
                    writeFile(folder + "app.ini", "old\n");
                    writeFile(folder + "planted", "planted\n");
                    if (row.anotherUsers) {
                        ASSERT_EQ(::chown((folder + "planted").c_str(), nobodyId(), nobodyGroup()), 0);
                    }
                    struct stat planted {};
                    ASSERT_EQ(::stat((folder + "planted").c_str(), &planted), 0);
                    actFor(folder, Then::PlantOverWhatCameOut);
                    Saved saved;
                    {
                        StepHookScope hook(&act);
                        saved = writer.save(folder + "app.ini");
                    }
                    ASSERT_TRUE(g_swapped);
                    const bool settings = writer.save == &settingsSave;
                    std::vector<std::string> names = {"app.ini"};
                    if (row.anotherUsers) {
                        EXPECT_TRUE(saved.written) << "the new content stands at the name, not reported written";
                        EXPECT_EQ(readFile(folder + "app.ini"), writer.content);
                        struct stat kept {};
                        ASSERT_EQ(::stat((folder + "app.ini.old").c_str(), &kept), 0);
                        EXPECT_EQ(kept.st_ino, planted.st_ino);
                        EXPECT_EQ(kept.st_uid, nobodyId());
                        EXPECT_EQ(readFile(folder + "app.ini.old"), "planted\n");
                        names.push_back("app.ini.old");
                    } else {
                        EXPECT_EQ(saved.written, settings);
                        EXPECT_EQ(readFile(folder + "app.ini"), settings ? "planted\nA\n" : "planted\n");
                        EXPECT_TRUE(settings || saved.moved) << "the engine's writer did not report the file moved";
                    }
                    EXPECT_EQ(namesIn(folder), names) << "a file is left under a temporary name";
                }
            }
    }
}

// Right after the exchange, a third program moves what came out (the file the writer held) away
// from the new file's temporary name: the exchange back cannot be made, and the new file stands at
// the name. The save is reported written by both writers (the name holds its content), not moved;
// the file moved away keeps its old content, and no temporary name is left.
TEST(ExchangeBack, WhereTheNewFileStaysAtTheNameTheSaveIsWritten)
{
    for (const namingways::Way& way : namingways::kWays) {
        if (!way.renameFlags)
            continue;
        const namingways::Scope ways(way);
        for (const WriterOf& writer : kSavers) {
            SCOPED_TRACE(std::string(way.what) + ", " + writer.what);
            TempDir dir;
            const std::string folder = dir.path();
            writeFile(folder + "app.ini", "old\n");
            actFor(folder, Then::MoveWhatCameOut);
            Saved saved;
            {
                StepHookScope hook(&act);
                saved = writer.save(folder + "app.ini");
            }
            ASSERT_TRUE(g_swapped);
            EXPECT_TRUE(saved.written) << "the new content stands at the name, not reported written";
            EXPECT_FALSE(saved.moved);
            EXPECT_EQ(readFile(folder + "app.ini"), writer.content);
            EXPECT_EQ(readFile(folder + "gone.ini"), "old\n");
            EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"app.ini", "gone.ini"}));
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
