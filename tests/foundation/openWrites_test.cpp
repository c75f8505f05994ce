// Giving up every write under way, as the program does when its display goes away while a
// conversion hands window messages on: each write of the calling thread is given up where it stands
// (its content part written, waiting for the target's lock, waiting in its commit for the lock of a
// file that appeared at the name), and the process ends at once. Every target then holds its old
// content whole, under each of its names, or nothing stands at a new target's name; no temporary
// and no copy of the old content is left, and no lock; where the old content cannot be put back,
// its copy stays. Writes of other threads go on as they were. The engine's shared library writes
// through the same writers as the program: one list of writes, one set of claims in the process.
#include "ntv2_io.h"
#include "platform/targetfiles/openWrites.h"
#include "platform/targetfiles/replacement.h"
#include "platform/targetfiles/tempFiles.h"
#include "pravix.h"
#include "../pravix/pravix_test_util.h"
#include "tempDir.h"
#include "twoWriters.h"
#include "../common/fileLocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <csignal>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using targetfiles::Fault;
using targetfiles::Replacement;

std::string content(char first, std::size_t size)
{
    std::string text(size, ' ');
    for (std::size_t i = 0; i < size; ++i)
        text[i] = static_cast<char>(first + static_cast<char>(i % 23));
    return text;
}
// More than one part of the engine's write buffer.
const std::string kOld = content('a', (3u << 19) + 11); // 1.5 MiB
const std::string kNew = content('A', (5u << 19) + 3);  // 2.5 MiB

bool writeAll(int fd, const std::string& text)
{
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t put = ::write(fd, text.data() + done, text.size() - done);
        if (put <= 0)
            return false;
        done += static_cast<std::size_t>(put);
    }
    return true;
}

// Runs body in a child process that ends with body's result, as the program ends at once after it
// gave its writes up; -1 where the child did not end by itself.
int inChild(const std::function<int()>& body)
{
    const pid_t child = ::fork();
    if (child == 0) {
        int result = 99;
        try {
            result = body();
        } catch (...) {
        }
        ::_exit(result);
    }
    return twowriters::exitCodeOf(child);
}

// What a folder holds besides the names expected: a temporary (".mvk~...") or a copy of the old
// content ("<name>.old...") left behind.
std::vector<std::string> leftovers(const std::string& folder, const std::vector<std::string>& expected)
{
    std::vector<std::string> left;
    for (const std::string& name : namesIn(folder))
        if (std::find(expected.begin(), expected.end(), name) == expected.end())
            left.push_back(name);
    return left;
}

// The target is free: another writer takes it at once.
bool targetFree(const std::string& path)
{
    Replacement next;
    return next.begin(path, std::chrono::milliseconds(0)) == Fault::None;
}

} // namespace

// A write given up after part of its new content is written, in each way a target is written, by
// the replace itself and by the engine's writer (with its buffer), with an anonymous and with a
// named temporary: the old content whole under every name (nothing at a new target's name), nothing
// left beside it. A write in place whose old content cannot be put back (the
// process may not make the file that long again) keeps its copy, and is counted as damaged.
TEST(OpenWrites, AWriteGivenUpHalfWayLeavesTheOldContentWholeAndNothingBesideIt)
{
    enum class Target { Existing, New, SecondName, SecondNameUntouched, SecondNameNotPutBack };
    struct Row {
        const char* what;
        Target target;
        bool engine;
    };
    const Row rows[] = {
        {"an existing file (by rename)", Target::Existing, false},
        {"a new file", Target::New, false},
        {"a file with a second name (in place)", Target::SecondName, false},
        {"a file with a second name, nothing written yet", Target::SecondNameUntouched, false},
        {"an existing file, by the engine's writer", Target::Existing, true},
        {"a new file, by the engine's writer", Target::New, true},
        {"a file with a second name, by the engine's writer", Target::SecondName, true},
        {"a file with a second name whose old content cannot be put back", Target::SecondNameNotPutBack, false},
    };
    for (const Row& row : rows) {
        for (const bool anonymous : {true, false}) {
            SCOPED_TRACE(std::string(row.what) + (anonymous ? ", anonymous temporary" : ", named temporary"));
            TempDir dir;
            const std::string target = dir / "grid.gsb";
            const std::string second = dir / "second.gsb";
            std::vector<std::string> names;
            if (row.target != Target::New) {
                writeFile(target, kOld);
                names.push_back("grid.gsb");
            }
            const bool inPlace = row.target != Target::Existing && row.target != Target::New;
            if (inPlace) {
                ASSERT_EQ(::link(target.c_str(), second.c_str()), 0);
                names.push_back("second.gsb");
            }
            const bool notPutBack = row.target == Target::SecondNameNotPutBack;
            const int child = inChild([&] {
                targetfiles::setAnonymousTemporaries(anonymous);
                int damaged = 0;
                if (row.engine) {
                    pravix::Error error;
                    pravix::TargetFile out;
                    if (!out.open(target, error) || !out.write(kNew.data(), kNew.size() / 2, error))
                        return 10;
                    return targetfiles::abandonOpenWrites(&damaged) == 1 && damaged == 0 ? 0 : 11;
                }
                Replacement write;
                if (write.begin(target, std::chrono::milliseconds(0)) != Fault::None || write.inPlace() != inPlace)
                    return 10;
                if (row.target != Target::SecondNameUntouched && !writeAll(write.fd(), kNew.substr(0, kNew.size() / 2)))
                    return 12;
                if (notPutBack) {
                    // Writing beyond a third of the old content fails from here on.
                    ::signal(SIGXFSZ, SIG_IGN);
                    const struct rlimit small = {kOld.size() / 3, kOld.size() / 3};
                    if (::setrlimit(RLIMIT_FSIZE, &small) != 0)
                        return 13;
                }
                const int given = targetfiles::abandonOpenWrites(&damaged);
                return given == 1 && damaged == (notPutBack ? 1 : 0) && targetfiles::openWriteCount() == 0 ? 0 : 11;
            });
            ASSERT_EQ(child, 0) << "10: no write begun, 11: not given up as expected, 12: not written";
            if (notPutBack) {
                // The old content is not lost: its copy stays beside the file, whole.
                ASSERT_EQ(leftovers(dir.path(), names), std::vector<std::string>{"grid.gsb.old"});
                EXPECT_EQ(readFile(dir / "grid.gsb.old"), kOld);
                continue;
            }
            EXPECT_EQ(leftovers(dir.path(), names), std::vector<std::string>{});
            if (row.target == Target::New) {
                EXPECT_NE(::access(target.c_str(), F_OK), 0) << "something stands at the new target's name";
                continue;
            }
            EXPECT_EQ(readFile(target), kOld);
            if (inPlace) {
                EXPECT_EQ(readFile(second), kOld);
                struct stat st {};
                ASSERT_EQ(::stat(target.c_str(), &st), 0);
                EXPECT_EQ(st.st_nlink, 2u);
            }
        }
    }
}

// Given up from inside a wait that serves the windows (the display goes away then): a write that
// waits for the target's lock another program holds, and a write of a new target that, in its
// commit, finds a file appeared at the name and waits for that file's lock. Neither has touched
// what stands at the name; nothing of either is left: no thread of its wait, no lock. Once the other
// program lets go, the same process saves the file again at once (the session is saved after the
// display went away), within one lock wait.
TEST(OpenWrites, AWriteGivenUpWhileItWaitsLeavesWhatStandsAtTheNameAsItIs)
{
    for (const bool inCommit : {false, true}) {
        SCOPED_TRACE(inCommit ? "waiting in its commit for a file that appeared" : "waiting for the target's lock");
        TempDir dir;
        const std::string target = dir / "grid.gsb";
        const std::string other = "another writer's content";
        std::unique_ptr<LockHolder> holder;
        if (!inCommit) {
            writeFile(target, kOld);
            holder = std::make_unique<LockHolder>(target);
            ASSERT_TRUE(holder->holding());
        }
        const int child = inChild([&]() -> int {
            bool waited = false;
            const auto whileWaiting = [&] {
                if (waited)
                    return;
                waited = true;
                const int given = targetfiles::abandonOpenWrites();
                if (given != 1 || targetfiles::openWriteCount() != 0)
                    ::_exit(11);
                if (threadsOfThisProcess() != 1)
                    ::_exit(14); // the wait's helper lives on
                // The other program lets go; the file is saved again, as the session is.
                holder->release();
                Replacement again;
                if (again.begin(target, std::chrono::seconds(10)) != Fault::None || !writeAll(again.fd(), "again") ||
                    again.commit() != Fault::None)
                    ::_exit(15);
                // The process ends here, as it does after its display went away.
                ::_exit(0);
            };
            Replacement write;
            const Fault begun = write.begin(target, kEventWait, whileWaiting);
            if (!inCommit)
                return 12; // the wait ends the process
            if (begun != Fault::None || !writeAll(write.fd(), kNew))
                return 10;
            // A file appears at the name, and another program holds it.
            writeFile(target, other);
            holder = std::make_unique<LockHolder>(target);
            if (!holder->holding())
                return 13;
            write.commit();
            return 12;
        });
        ASSERT_EQ(child, 0) << "10: no write begun, 11: not given up, 12: no wait, 13: no lock held, 14: a thread of "
                               "the wait is left, 15: the file is not saved again";
        holder.reset();
        EXPECT_EQ(readFile(target), "again");
        EXPECT_EQ(leftovers(dir.path(), {"grid.gsb"}), std::vector<std::string>{});
    }
}

// Only the calling thread's writes are given up: a write of another thread goes on and puts its
// content in place. The target given up is free at once, also for a save of the same thread.
TEST(OpenWrites, TheWritesOfAnotherThreadGoOn)
{
    TempDir dir;
    const std::string theirs = dir / "theirs.gsb";
    const std::string mine = dir / "mine.gsb";
    writeFile(theirs, kOld);
    writeFile(mine, kOld);

    std::mutex guard;
    std::condition_variable changed;
    int stage = 0; // 1: their write is half done; 2: this thread has given its writes up
    bool committed = false;
    std::thread other([&] {
        Replacement write;
        const bool begun = write.begin(theirs, std::chrono::milliseconds(0)) == Fault::None &&
                           writeAll(write.fd(), kNew.substr(0, kNew.size() / 2));
        std::unique_lock<std::mutex> lock(guard);
        stage = 1;
        changed.notify_all();
        changed.wait(lock, [&] { return stage == 2; });
        committed = begun && writeAll(write.fd(), kNew.substr(kNew.size() / 2)) && write.commit() == Fault::None;
    });
    Replacement write;
    ASSERT_EQ(write.begin(mine, std::chrono::milliseconds(0)), Fault::None);
    ASSERT_TRUE(writeAll(write.fd(), kNew.substr(0, 1000)));
    {
        std::unique_lock<std::mutex> lock(guard);
        changed.wait(lock, [&] { return stage == 1; });
    }
    EXPECT_EQ(targetfiles::abandonOpenWrites(), 1);
    EXPECT_EQ(targetfiles::openWriteCount(), 0);
    EXPECT_TRUE(targetFree(mine)); // also for a save of this thread
    {
        const std::lock_guard<std::mutex> lock(guard);
        stage = 2;
    }
    changed.notify_all();
    other.join();
    EXPECT_TRUE(committed);
    EXPECT_EQ(readFile(theirs), kNew);
    EXPECT_EQ(readFile(mine), kOld);
    EXPECT_EQ(leftovers(dir.path(), {"mine.gsb", "theirs.gsb"}), std::vector<std::string>{});
}

// The engine, loaded as the program loads it (its shared library, through its C interface), writes
// through the program's writers: from the event hook of a conversion into a file with a second name
// (written in place), seen writing, a save by the program of the target is in use at once (it does
// not wait: the process holds the file), and the program's call gives up the engine's write with its
// own: both names hold the old content whole, and neither a copy nor a temporary is left.
TEST(OpenWrites, TheEnginesWritesAreThePrograms)
{
    TempDir dir;
    const std::string source = dir / "source.gsb";
    const std::string target = dir / "target.gsa";
    const std::string second = dir / "second.gsa";
    const std::string mine = dir / "mine.txt";
    pravixtest::Craft craft;
    craft.grids[0].nLat = 399 * 3600; // 400 rows of 1000 nodes: an ASCII file of many write buffers
    craft.grids[0].wLong = 999 * 3600;
    writeFile(source, craft.bytes());
    writeFile(target, kOld);
    writeFile(mine, kOld);
    ASSERT_EQ(::link(target.c_str(), second.c_str()), 0);
    const struct timespec longAgo[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, target.c_str(), longAgo, 0), 0);

    static std::string s_target;
    static std::string s_mine;
    s_target = target;
    s_mine = mine;
    const int child = inChild([&] {
        pravix_seteventhook(
            [](void*) {
                // Seen writing: the copy of the old content is kept, and the file itself changed.
                struct stat st {};
                if (::access((s_target + ".old").c_str(), F_OK) != 0 || ::stat(s_target.c_str(), &st) != 0 ||
                    st.st_mtim.tv_sec < ::time(nullptr) - 600)
                    return;
                // A save by the program of the file the engine holds: in use at once, no wait.
                int served = 0;
                Replacement nested;
                if (nested.begin(s_target, std::chrono::seconds(5), [&served] { ++served; }) != Fault::InUse ||
                    served != 0)
                    ::_exit(13);
                // A write of the program's own under way beside the engine's.
                static Replacement own;
                if (own.begin(s_mine, std::chrono::milliseconds(0)) != Fault::None || !writeAll(own.fd(), kNew))
                    ::_exit(14);
                ::_exit(targetfiles::abandonOpenWrites() == 2 && targetfiles::openWriteCount() == 0 ? 0 : 11);
            },
            nullptr);
        seteventloop(1);
        convntvbin2ascii(source.c_str(), target.c_str());
        return 12;
    });
    ASSERT_EQ(child, 0) << "11: not both given up, 12: the conversion was never seen writing, 13: the nested save "
                           "waited or was not in use, 14: the program's own write did not begin";
    EXPECT_EQ(readFile(target), kOld);
    EXPECT_EQ(readFile(second), kOld);
    EXPECT_EQ(readFile(mine), kOld);
    EXPECT_EQ(leftovers(dir.path(), {"mine.txt", "second.gsa", "source.gsb", "target.gsa"}),
              std::vector<std::string>{});
}
