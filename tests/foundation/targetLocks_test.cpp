// The writers' lock against other users and other programs: two writers of one file never go on at
// once, whatever a reader does, whatever name of the file each writes through and whatever another
// user makes, moves or removes in the folder, in folders of every kind of sharing and on more than
// one file system; a reader's lock makes a writer wait, someone who may not read the file cannot;
// a new file is locked before it has its name, and a file that appears at a new target's name is
// taken as an existing one.

#include "lockTestKit.h"

#include "ntv2.h"
#include "ntv2_io.h"
#include "platform/sys/files.h"
#include "platform/targetfiles/sha256.h"
#include "platform/targetfiles/stepHook.h"
#include "platform/targetfiles/targetLock.h"
#include "hardLinkSetting.h"
#include "posixAcl.h"
#include "tempDir.h"
#include "namingWays.h"
#include "twoWriters.h"
#include "../common/fileLocks.h"
#include "../common/fileSystems.h"
#include "../common/freshProcess.h"
#include "../common/ordinaryUser.h"
#include "../common/require.h"
#include "../pravix/pravix_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <new>
#include <pwd.h>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;


using namespace locktests;

// Each case of the two-writer tables below, with its trace: every setting of protected_hardlinks (a
// place of a file of two names in a folder others share only where it counts), every file system at
// hand, and every way of naming a new file on the tests' own.
template <class Case>
void eachTwoWriterCase(const Case& run)
{
    for (const hardlinks::Setting setting : hardlinks::kSettings) {
        const hardlinks::SettingScope scope(setting);
        for (const FileSystem& fs : fileSystems())
            for (const namingways::Way& way : namingways::kWays)
                for (const Place& place : places()) {
                    if (fs.mounted && &way != &namingways::kWays[0])
                        continue;
                    if (!place.furtherNamesShared && setting != hardlinks::Setting::On)
                        continue;
                    SCOPED_TRACE(std::string(hardlinks::nameOf(setting)) + ", " + fs.what + ", " + way.what + ", " +
                                 place.what);
                    run(setting, fs, way, place);
                }
    }
}

// Two writers of one file, each adding its own keys to it by read-modify-write, 5 times each (each
// time meeting the other, which waits for it), while a reader takes its read lock on the file again
// and again and another user makes, moves and removes every other name in the folder: neither goes
// on while the other holds the file, every key a writer reports written is in the file, no other key
// is, and each writer gets some written; in every place, also where the file is not there when both
// begin, on every file system at hand; on the tests' own also without anonymous files, and without
// RENAME_NOREPLACE. A file of two names in a folder its ACL shares is written in place where the
// system's protected_hardlinks is on, and refused by both writers, each time with its reason and the
// file untouched, where it reads 0 or cannot be read (the test sets it).
TEST(TargetLocks, TwoReadModifyWritersOfOneFileLoseNothingWhateverAReaderOrAnotherUserDoes)
{
    MVK_REQUIRE(::geteuid() == 0, "root, to run readers, writers and other users as other users");
    constexpr int kWrites = 5;
    eachTwoWriterCase([&](hardlinks::Setting setting, const FileSystem& fs, const namingways::Way& way,
                          const Place& place) {
        const auto dir = folderOn(fs);
        std::string names[2];
        const Reports reports = runAtPlace(place, dir->path(), "", names, [&](int w, std::ostream& out) {
            namingways::use(way);
            for (int i = 0; i < kWrites; ++i) {
                const std::string key = "w" + std::to_string(w) + "k" + std::to_string(i);
                const bool written = rewriteFile(names[w], [&](std::string& content) {
                    content += key + "\n";
                    return true;
                });
                out << key
                    << (written                                        ? " written"
                        : LastWriteFault() == WriteFault::FurtherNames ? " further names"
                                                                       : " refused")
                    << "\n";
            }
        });
        EXPECT_EQ(reports.overlaps, 0) << "a writer went on while the other held the file";
        if (place.furtherNamesShared && hardlinks::namesAreFree(setting)) {
            for (int w = 0; w < 2; ++w) {
                EXPECT_EQ(reports.lines[w].size(), static_cast<size_t>(kWrites));
                for (const std::string& line : reports.lines[w])
                    EXPECT_EQ(line.substr(line.find(' ') + 1), "further names") << line;
            }
            EXPECT_EQ(readFile(names[0]), "") << "a refused file was written";
            struct stat st {};
            ASSERT_EQ(::stat(names[1].c_str(), &st), 0);
            EXPECT_EQ(st.st_nlink, 2u) << "the file lost a name";
            return;
        }
        std::set<std::string> reported;
        int writtenBy[2] = {0, 0};
        for (int w = 0; w < 2; ++w)
            for (const std::string& line : reports.lines[w]) {
                const std::string key = line.substr(0, line.find(' '));
                if (line.size() > key.size() && line.substr(key.size() + 1) == "written") {
                    reported.insert(key);
                    ++writtenBy[w];
                }
            }
        const std::vector<std::string> lines = linesOf(readFile(names[0]));
        const std::set<std::string> inFile(lines.begin(), lines.end());
        EXPECT_EQ(lines.size(), inFile.size()) << "a key written twice";
        std::vector<std::string> lost;
        std::set_difference(reported.begin(), reported.end(), inFile.begin(), inFile.end(),
                            std::back_inserter(lost));
        EXPECT_TRUE(lost.empty()) << lost.size() << " keys reported written are not in the file";
        std::vector<std::string> unreported;
        std::set_difference(inFile.begin(), inFile.end(), reported.begin(), reported.end(),
                            std::back_inserter(unreported));
        EXPECT_TRUE(unreported.empty()) << unreported.size() << " keys in the file were reported refused";
        EXPECT_GT(writtenBy[0], 0);
        EXPECT_GT(writtenBy[1], 0);
        struct stat st {};
        ASSERT_EQ(::stat(names[1].c_str(), &st), 0);
        EXPECT_EQ(st.st_nlink, place.secondName ? 2u : 1u) << "the file lost a name";
    });
}

// Two writers of one large file (3 MB, more than one piece of a write), one writing it all 'a', the
// other all 'b', twice each (each time meeting the other), once with each writer, while a reader
// takes its read lock again and again and another user works on the folder's other names: neither
// goes on while the other holds the file, and the file is whole (one letter) at the end; as the
// table above, on every file system at hand and every way of naming a new file on the tests' own (a
// file of two names in a folder its ACL shares refused with its reason and untouched where the
// system's protected_hardlinks reads 0 or cannot be read, as above).
TEST(TargetLocks, TwoWholeFileWritersOfOneFileNeverMixItWhateverAReaderOrAnotherUserDoes)
{
    MVK_REQUIRE(::geteuid() == 0, "root, to run readers, writers and other users as other users");
    constexpr std::size_t kSize = 3u << 20;
    eachTwoWriterCase([&](hardlinks::Setting setting, const FileSystem& fs, const namingways::Way& way,
                          const Place& place) {
        const auto dir = folderOn(fs);
        std::string names[2];
        const Reports reports =
            runAtPlace(place, dir->path(), std::string(kSize, 'o'), names, [&](int w, std::ostream& out) {
                namingways::use(way);
                const std::string content(kSize, w == 0 ? 'a' : 'b');
                for (int i = 0; i < 2; ++i) {
                    const Outcome outcome = kWriters[i % 2].write(names[w], content);
                    out << nameOf(outcome) << "\n";
                }
            });
        EXPECT_EQ(reports.overlaps, 0) << "a writer went on while the other held the file";
        if (place.furtherNamesShared && hardlinks::namesAreFree(setting)) {
            for (int w = 0; w < 2; ++w)
                EXPECT_EQ(reports.lines[w], std::vector<std::string>(2, "further names"));
            EXPECT_EQ(readFile(names[1]), std::string(kSize, 'o')) << "a refused file was written";
            return;
        }
        int written = 0;
        for (int w = 0; w < 2; ++w)
            for (const std::string& line : reports.lines[w])
                written += line == "written" ? 1 : 0;
        EXPECT_GT(written, 0);
        const std::string content = readFile(names[1]);
        ASSERT_EQ(content.size(), kSize);
        const bool whole = content.find_first_not_of(content[0]) == std::string::npos;
        EXPECT_TRUE(whole) << "the file holds " << std::count(content.begin(), content.end(), 'a') << " a and "
                           << std::count(content.begin(), content.end(), 'b') << " b";
    });
}

// A reader's lock on the file makes both writers wait until their lock wait runs out, then the file
// is in use and stays as it was, and the program's target check says so; only someone who may read the
// file can do that. Someone who may not read the file (nobody, for root's 0600 file), nor an flock
// (which anyone who may read a file can take), nor anything at the names the writers' locks once
// had, holds a writer up: the writers write at once.
TEST(TargetLocks, OnlyAReaderOfTheFileCanMakeAWriterWait)
{
    OrdinaryUser nobody;
    MVK_REQUIRE(::geteuid() == 0 && nobody.ready(), "root and an ordinary user (\"nobody\")");
    TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    const std::string readable = dir / "shared.gsb";
    const std::string secret = dir / "secret.gsb";
    writeFile(readable, "old");
    writeFile(secret, "old");
    ASSERT_EQ(::chmod(readable.c_str(), 0644), 0);
    ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);
    // nobody: an flock on the file it may read, a file of its own at the old lock names of both, and
    // an attempt at the file it may not read.
    Background holder([&] {
        if (!becomeUser(nobodyId(), nobodyGroup(), {}))
            return false;
        const int fd = ::open(readable.c_str(), O_RDONLY);
        bool ok = fd >= 0 && ::flock(fd, LOCK_EX) == 0;
        for (const char* name : {"shared.gsb", "secret.gsb"}) {
            const std::string lockName = dir / (".mvk~" + targetfiles::sha256Hex(name).substr(0, 40) + ".lock");
            const int planted = ::open(lockName.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
            struct flock lock {};
            lock.l_type = F_WRLCK;
            lock.l_whence = SEEK_SET;
            ok = ok && planted >= 0 && ::fcntl(planted, F_OFD_SETLK, &lock) == 0;
        }
        return ok && ::open(secret.c_str(), O_RDONLY) < 0;
    });
    ASSERT_TRUE(holder.ready());
    for (const Writer& writer : kWriters)
        for (const std::string& file : {readable, secret}) {
            SCOPED_TRACE(std::string(writer.name) + ", " + file);
            const WaitRunsOut wait;
            EXPECT_EQ(writer.write(file, writer.name), Outcome::Written);
            EXPECT_EQ(wait.served(), 0) << "the writer waited";
            EXPECT_EQ(readFile(file), writer.name);
        }
    EXPECT_EQ(CheckWriteTarget(readable), TargetCheck::Writable);

    // nobody's read lock on the file it may read.
    Background reader([&] {
        if (!becomeUser(nobodyId(), nobodyGroup(), {}))
            return false;
        const int fd = ::open(readable.c_str(), O_RDONLY);
        struct flock lock {};
        lock.l_type = F_RDLCK;
        lock.l_whence = SEEK_SET;
        return fd >= 0 && ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
    });
    ASSERT_TRUE(reader.ready());
    for (const Writer& writer : kWriters) {
        SCOPED_TRACE(writer.name);
        const WaitRunsOut wait;
        EXPECT_EQ(writer.write(readable, "new"), Outcome::InUse);
        EXPECT_EQ(wait.served(), 1) << "not waited for";
    }
    EXPECT_EQ(readFile(readable), kWriters[1].name);
    int error = 0;
    EXPECT_EQ(CheckWriteTarget(readable, &error), TargetCheck::InUse);
    EXPECT_EQ(error, EAGAIN);
    reader.stop();
    EXPECT_EQ(kWriters[0].write(readable, "new"), Outcome::Written);
}

// A new file is locked before it has its name: a writer that finds it there, given its name by a
// writer that has not yet let it go, waits for it and finds it in use; the file is the first
// writer's. Whichever way the first writer's new file is made and named.
TEST(TargetLocks, ANewFileIsLockedBeforeItHasItsName)
{
    for (const namingways::Way& way : namingways::kWays)
        for (const Writer& writer : kWriters) {
            SCOPED_TRACE(std::string(way.what) + ", " + writer.name);
            TempDir dir;
            const std::string file = dir / "new.gsb";
            Background first([&] {
                namingways::use(way);
                targetfiles::setStepHook([](targetfiles::Step step) {
                    if (step == targetfiles::Step::Placed) {
                        Background::sayReady();
                        for (;;)
                            ::pause();
                    }
                });
                return writeWholeFile(file, "first");
            });
            ASSERT_TRUE(first.ready());
            ASSERT_EQ(readFile(file), "first");
            {
                const WaitRunsOut wait;
                EXPECT_EQ(writer.write(file, "second"), Outcome::InUse);
                EXPECT_EQ(wait.served(), 1) << "not waited for";
            }
            EXPECT_EQ(CheckWriteTarget(file), TargetCheck::InUse);
            first.stop();
            EXPECT_EQ(readFile(file), "first");
            EXPECT_EQ(writer.write(file, "second"), Outcome::Written);
            EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"new.gsb"}) << "a temporary name stays";
        }
}

namespace {

// What stands at a new target's name when its writer has made its content: another writer's file
// (with a second name where g_appearTwice), which that writer holds until the waiting writer serves
// its windows once.
std::string g_appearAt;
bool g_appearTwice = false;
bool g_appearedOnce = false;
std::unique_ptr<LockHolder> g_appeared;
int g_pulses = 0;
std::string g_seenWhileWaiting;
void appearWhenWritten(targetfiles::Step step)
{
    if (step != targetfiles::Step::ContentPart || g_appearedOnce)
        return;
    g_appearedOnce = true;
    writeFile(g_appearAt + ".other", "the other writer's\n");
    if (g_appearTwice)
        (void)::link((g_appearAt + ".other").c_str(), (g_appearAt + ".second").c_str());
    (void)::rename((g_appearAt + ".other").c_str(), g_appearAt.c_str());
    g_appeared = std::make_unique<LockHolder>(g_appearAt);
}
void letTheOtherGo()
{
    if (g_pulses++ == 0)
        g_seenWhileWaiting = readFile(g_appearAt);
    g_appeared.reset();
}

} // namespace

// A file that appears at a new target's name while the writer makes its content (another writer's,
// which it holds a while): the writer waits for it, then takes it as an existing target. The
// engine's writer writes its content over it; a read-modify-write begins again and adds its change
// to what the other wrote; the other's file is untouched while the other holds it. Where the file
// that appeared has a second name, the new content goes into it in place, so that both names show
// it. Whichever way the writer's new file is made and named: a new file named from the start is
// never renamed over the one that appeared, and no temporary name stays. In a folder anyone may
// write (0777), a file of two names that appears is refused, once the writer holds it, with its
// reason where the system's protected_hardlinks lets another user make such a name (0, or
// unreadable: the test sets it): both names keep the other's content and nothing is left beside
// them; where the setting is on it is written in place as in the writer's own folder.
TEST(TargetLocks, AFileThatAppearsAtANewTargetsNameIsTakenAsAnExistingOne)
{
    StepHookScope hook(&appearWhenWritten);
    for (const hardlinks::Setting setting : hardlinks::kSettings) {
        const hardlinks::SettingScope scope(setting);
        for (const bool shared : {false, true})
            for (const namingways::Way& way : namingways::kWays)
                for (const bool twice : {false, true})
                    for (const bool engine : {true, false}) {
                        if ((!shared || !twice) && setting != hardlinks::Setting::On)
                            continue; // the setting counts only for a file of two names where others make names
                        SCOPED_TRACE(std::string(hardlinks::nameOf(setting)) + ", " +
                                     (shared ? "a folder anyone may write, " : "the writer's folder, ") + way.what +
                                     (twice ? ", the file has two names" : "") +
                                     (engine ? ", engine's writer" : ", read-modify-write"));
                        namingways::Scope naming(way);
                        TempDir dir;
                        if (shared) {
                            ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
                        }
                        const bool refused = shared && twice && hardlinks::namesAreFree(setting);
                        g_appearAt = dir / "new.ini";
                        g_appearTwice = twice;
                        g_appearedOnce = false;
                        g_pulses = 0;
                        g_seenWhileWaiting.clear();
                        LockWait wait(kEventWait);
                        std::string expected;
                        if (engine) {
                            pravix::setPulse([] { letTheOtherGo(); });
                            EXPECT_EQ(enginesWriter(g_appearAt, "the engine's\n"),
                                      refused ? Outcome::FurtherNames : Outcome::Written);
                            pravix::setPulse({});
                            expected = refused ? "the other writer's\n" : "the engine's\n";
                        } else {
                            SetWhileFileLockWaits([] { letTheOtherGo(); });
                            int rounds = 0;
                            EXPECT_EQ(rewriteFile(g_appearAt,
                                                  [&](std::string& content) {
                                                      ++rounds;
                                                      content += "the change\n";
                                                      return true;
                                                  }),
                                      !refused);
                            SetWhileFileLockWaits({});
                            if (refused) {
                                EXPECT_EQ(LastWriteFault(), WriteFault::FurtherNames);
                            }
                            EXPECT_EQ(rounds, refused ? 1 : 2) << "not begun again on the file that appeared";
                            expected = refused ? "the other writer's\n" : "the other writer's\nthe change\n";
                        }
                        EXPECT_EQ(readFile(g_appearAt), expected);
                        EXPECT_GT(g_pulses, 0) << "the file that appeared was not waited for";
                        EXPECT_EQ(g_seenWhileWaiting, "the other writer's\n")
                            << "the other's file changed while it held it";
                        g_appeared.reset();
                        std::vector<std::string> names = {"new.ini"};
                        if (twice) {
                            EXPECT_EQ(readFile(g_appearAt + ".second"), expected)
                                << "the file's other name has the old content";
                            names.push_back("new.ini.second");
                        }
                        EXPECT_EQ(namesIn(dir.path()), names);
                    }
    }
}
