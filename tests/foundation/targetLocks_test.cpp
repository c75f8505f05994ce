// The writers' lock against other users and other programs: two writers of one file never go on at
// once, whatever a reader's lock does (two names of one file, a sticky shared folder, a writer that
// may not make files in the folder); whatever stands at a lock file's name that no writer holds never
// blocks a writer of the folder (taken over or put aside, else a fault that says what and whose it
// is); another user's file in a sticky shared folder is refused unopened; a save of a target the
// same thread waits for is in use at once; and the faults a changed file, a removed lock file or a
// lease cause between the steps of taking the lock.
#define MVK_TESTS_HOOKS_ONLY
#include "../common/syncRecorder.h"
#undef MVK_TESTS_HOOKS_ONLY

#include "ntv2_io.h"
#include "platform/sys/files.h"
#include "platform/targetfiles/stepHook.h"
#include "platform/targetfiles/targetLock.h"
#include "posixAcl.h"
#include "tempDir.h"
#include "twoWriters.h"
#include "../common/fileLocks.h"
#include "../common/ordinaryUser.h"
#include "../common/require.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <new>
#include <pwd.h>
#include <set>
#include <sstream>
#include <string>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;

namespace {

using namespace twowriters;

constexpr uid_t kOwnerId = 2345;       // a shared folder's owner, outside its group
constexpr uid_t kMemberId = 2346;      // a member of its group
constexpr uid_t kAclUserId = 2347;     // a user its ACL lets write
constexpr uid_t kOtherMemberId = 2348; // another member
constexpr gid_t kGroupId = 2400;

uid_t nobodyId()
{
    const struct passwd* pw = ::getpwnam("nobody");
    return pw != nullptr ? pw->pw_uid : 65534;
}
gid_t nobodyGroup()
{
    const struct passwd* pw = ::getpwnam("nobody");
    return pw != nullptr ? pw->pw_gid : 65534;
}

bool becomeUser(uid_t uid, gid_t gid, const std::vector<gid_t>& groups)
{
    return ::setgroups(groups.size(), groups.data()) == 0 && ::setgid(gid) == 0 && ::setuid(uid) == 0;
}


// A step hook that holds the writer, once it holds its lock, until its process is ended.
void holdWhenLocked(targetfiles::Step step)
{
    if (step == targetfiles::Step::Locked) {
        Background::sayReady();
        for (;;)
            ::pause();
    }
}

// A step hook that ends the writer's process the moment it holds its lock (a writer killed
// half-way, its lock file left behind).
void dieWhenLocked(targetfiles::Step step)
{
    if (step == targetfiles::Step::Locked)
        ::raise(SIGKILL);
}

class StepHookScope {
public:
    explicit StepHookScope(targetfiles::StepHook hook) { targetfiles::setStepHook(hook); }
    ~StepHookScope() { targetfiles::setStepHook(nullptr); }
    StepHookScope(const StepHookScope&) = delete;
    StepHookScope& operator=(const StepHookScope&) = delete;
};

// A reader in another process, as `nobody`: takes a read lock on the whole file again and again
// (held 10 ms, let go 3 ms), as anyone who may read the file can.
std::unique_ptr<Background> startReader(const std::string& file)
{
    return std::make_unique<Background>([file] {
        if (!becomeUser(nobodyId(), nobodyGroup(), {}))
            return false;
        const int fd = ::open(file.c_str(), O_RDONLY);
        if (fd < 0)
            return false;
        struct flock lock {};
        lock.l_whence = SEEK_SET;
        lock.l_type = F_RDLCK;
        if (::fcntl(fd, F_OFD_SETLKW, &lock) != 0)
            return false;
        Background::sayReady();
        for (;;) {
            lock.l_type = F_RDLCK;
            (void)::fcntl(fd, F_OFD_SETLK, &lock);
            ::usleep(10000);
            lock.l_type = F_UNLCK;
            (void)::fcntl(fd, F_OFD_SETLK, &lock);
            ::usleep(3000);
        }
    });
}

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Where two writers of one file meet with a reader's lock on it.
struct Place {
    const char* what;
    mode_t folderMode;
    bool secondName;          // the second writer writes through another hard-link name
    bool secondMayNotMakeFiles; // the second writer is `nobody`, who may write the file, not the folder
};
const Place kPlaces[] = {
    {"a folder of the writers' own", 0755, false, false},
    {"two hard-link names of the file", 0755, true, false},
    {"a sticky folder writable by all (1777)", 01777, false, false},
    {"a second writer that may not make files in the folder", 0755, false, true},
};

// Sets up the place in dir: the file (with a second name where asked); the names the two writers
// write through.
void setUpPlace(const TempDir& dir, const Place& place, const std::string& content, std::string names[2])
{
    ASSERT_EQ(::chmod(dir.path().c_str(), place.folderMode), 0);
    names[0] = dir / "settings.ini";
    names[1] = place.secondName ? dir / "second.ini" : names[0];
    writeFile(names[0], content);
    ASSERT_EQ(::chmod(names[0].c_str(), place.secondMayNotMakeFiles ? 0666 : 0644), 0);
    if (place.secondName) {
        ASSERT_EQ(::link(names[0].c_str(), names[1].c_str()), 0);
    }
}

// How many writers are at work on the file now, and how often one went on while another was:
// shared by the writers' processes, counted from the moment a writer holds its lock until its new
// content is in place (the rename, which leaves nothing of the old file to write), or, where it
// writes the file in place, until it lets its lock go.
struct Inside {
    std::atomic<int> now;
    std::atomic<int> overlaps;
};
Inside* g_inside = nullptr;
bool g_atWork = false;
void leaveWork()
{
    if (g_atWork)
        g_inside->now.fetch_sub(1);
    g_atWork = false;
}
void countInside(targetfiles::Step step)
{
    if (step == targetfiles::Step::Locked) {
        g_atWork = true;
        if (g_inside->now.fetch_add(1) != 0)
            g_inside->overlaps.fetch_add(1);
    } else if (step == targetfiles::Step::Unlocking) {
        leaveWork();
    }
}

// What two writers reported at a place: how often one went on while the other held the file, and
// the lines each wrote.
struct Reports {
    int overlaps = -1;
    std::vector<std::string> lines[2];
};

// Sets up the place in dir (the file with `content`; the names the two writers write through in
// names), starts a reader that takes its read lock on the file again and again, and runs
// body(writer number) in two processes at once (the second as `nobody` where the place asks), each
// writing what it reports into its own results file; the reader is stopped when both are done.
Reports runAtPlace(const Place& place, const TempDir& dir, const std::string& content, std::string names[2],
                   const std::function<void(int, std::ostream&)>& body)
{
    Reports reports;
    TempDir results;
    EXPECT_EQ(::chmod(results.path().c_str(), 0777), 0);
    setUpPlace(dir, place, content, names);
    const auto reader = startReader(names[0]);
    if (::testing::Test::HasFatalFailure() || !reader->ready()) {
        ADD_FAILURE() << "the place is not set up, or the reader holds no read lock";
        return reports;
    }
    void* shared = ::mmap(nullptr, sizeof(Inside), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) {
        ADD_FAILURE() << "no shared memory";
        return reports;
    }
    g_inside = new (shared) Inside{};
    pid_t children[2];
    for (int w = 0; w < 2; ++w) {
        children[w] = ::fork();
        if (children[w] == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            targetfiles::setStepHook(&countInside);
            syncrecorder::beforeRename() = &leaveWork;
            if (w == 1 && place.secondMayNotMakeFiles && !becomeUser(nobodyId(), nobodyGroup(), {}))
                ::_exit(2);
            std::ostringstream out;
            body(w, out);
            const std::string file = results / ("writer" + std::to_string(w));
            const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
            const std::string text = out.str();
            ::_exit(fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) ? 0 : 3);
        }
    }
    for (pid_t child : children)
        EXPECT_EQ(exitCodeOf(child), 0);
    reader->stop();
    reports.overlaps = g_inside->overlaps.load();
    ::munmap(shared, sizeof(Inside));
    g_inside = nullptr;
    for (int w = 0; w < 2; ++w)
        reports.lines[w] = linesOf(readFile(results / ("writer" + std::to_string(w))));
    return reports;
}

} // namespace

// Two writers of one file, each adding its own keys to it by read-modify-write, 25 times each, while
// a reader takes its read lock on the file again and again: neither goes on while the other holds
// the file, every key a writer reports written is in the file, no other key is, and each writer gets
// some written.
TEST(TargetLocks, TwoReadModifyWritersOfOneFileLoseNothingWhateverAReaderDoes)
{
    MVK_REQUIRE(::geteuid() == 0, "root, to run a reader and a writer as another user");
    constexpr int kWrites = 25;
    for (const Place& place : kPlaces) {
        SCOPED_TRACE(place.what);
        TempDir dir;
        std::string names[2];
        const Reports reports = runAtPlace(place, dir, "", names, [&](int w, std::ostream& out) {
            SetFileLockWait(5s);
            for (int i = 0; i < kWrites; ++i) {
                const std::string key = "w" + std::to_string(w) + "k" + std::to_string(i);
                const bool written = rewriteFile(names[w], [&](std::string& content) {
                    content += key + "\n";
                    return true;
                });
                out << key << (written ? " written" : " refused") << "\n";
            }
        });
        EXPECT_EQ(reports.overlaps, 0) << "a writer went on while the other held the file";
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
        std::set_difference(reported.begin(), reported.end(), inFile.begin(), inFile.end(), std::back_inserter(lost));
        EXPECT_TRUE(lost.empty()) << lost.size() << " keys reported written are not in the file";
        std::vector<std::string> unreported;
        std::set_difference(inFile.begin(), inFile.end(), reported.begin(), reported.end(),
                            std::back_inserter(unreported));
        EXPECT_TRUE(unreported.empty()) << unreported.size() << " keys in the file were reported refused";
        EXPECT_GT(writtenBy[0], 0);
        if (!place.secondMayNotMakeFiles) {
            EXPECT_GT(writtenBy[1], 0);
        }
        struct stat st {};
        ASSERT_EQ(::stat(names[1].c_str(), &st), 0);
        EXPECT_EQ(st.st_nlink, place.secondName ? 2u : 1u) << "the file lost a name";
    }
}

// Two writers of one large file (3 MB, more than one piece of a write), one writing it all 'a', the
// other all 'b', eight times each, while a reader takes its read lock again and again: neither goes
// on while the other holds the file, and the file is whole (one letter) at the end.
TEST(TargetLocks, TwoWholeFileWritersOfOneFileNeverMixItWhateverAReaderDoes)
{
    MVK_REQUIRE(::geteuid() == 0, "root, to run a reader and a writer as another user");
    constexpr std::size_t kSize = 3u << 20;
    for (const Place& place : kPlaces) {
        SCOPED_TRACE(place.what);
        TempDir dir;
        std::string names[2];
        const Reports reports = runAtPlace(place, dir, std::string(kSize, 'o'), names, [&](int w, std::ostream& out) {
            LockWait wait(5s);
            const std::string content(kSize, w == 0 ? 'a' : 'b');
            for (int i = 0; i < 8; ++i) {
                const Outcome outcome = kWriters[i % 2].write(names[w], content);
                out << nameOf(outcome) << "\n";
            }
        });
        EXPECT_EQ(reports.overlaps, 0) << "a writer went on while the other held the file";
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
    }
}

// Whatever stands at a lock file's name that no writer holds never blocks a save by someone who may
// write the folder: a lock file a member's writer left when it was killed half-way, and a member's
// plants (an empty 0600 file, a file the member holds a read lock on, a symbolic link, a pipe, an
// empty and a full folder), in a folder its group shares (2770, and sticky: 3770) and in one an ACL
// shares; the folder's owner, outside its group, saves at once. Where a writer holds the lock file
// (also one the owner cannot open), the owner waits and finds the file in use. In the sticky folder another member, who may not move
// the plant, is told what stands there and whose it is; elsewhere that member saves too.
TEST(TargetLocks, WhatNoWriterHoldsAtALockFilesNameNeverBlocksTheFoldersWriters)
{
    MVK_REQUIRE(::geteuid() == 0, "root, to become the folder's owner and its members");
    struct Folder {
        const char* what;
        mode_t mode;
        bool acl;
    };
    const Folder folders[] = {{"2770", 02770, false}, {"3770", 03770, false}, {"ACL-shared", 0700, true}};
    enum class Plant {
        KilledWriter,
        Empty0600,
        ReadLocked,
        Link,
        Pipe,
        EmptyFolder,
        FullFolder,
        HeldByAWriter,
        HeldUnopenable,
    };
    const std::pair<Plant, const char*> plants[] = {
        {Plant::KilledWriter, "a killed writer's lock file"},
        {Plant::Empty0600, "an empty 0600 file"},
        {Plant::ReadLocked, "a file with a reader's lock"},
        {Plant::Link, "a symbolic link"},
        {Plant::Pipe, "a pipe"},
        {Plant::EmptyFolder, "an empty folder"},
        {Plant::FullFolder, "a folder with a file in it"},
        {Plant::HeldByAWriter, "a lock file a writer holds"},
        {Plant::HeldUnopenable, "a 0600 lock file its maker holds"},
    };
    for (const Folder& folder : folders)
        for (const auto& [plant, plantName] : plants) {
            SCOPED_TRACE(std::string(folder.what) + ", " + plantName);
            TempDir dir;
            ASSERT_EQ(::chown(dir.path().c_str(), kOwnerId, folder.acl ? 0 : kGroupId), 0);
            ASSERT_EQ(::chmod(dir.path().c_str(), folder.mode), 0);
            if (folder.acl) {
                ASSERT_TRUE(setAttribute(dir.path(), kAccessAcl,
                                         aclOf({{kOwner, 7, kNoId}, {kNamedUser, 7, kAclUserId}, {kOwningGroup, 0, kNoId},
                                                {kMask, 7, kNoId}, {kOthers, 0, kNoId}})))
                    << "POSIX ACLs on the file system of " << dir.path();
            }
            const std::string target = dir / "grid.gsb";
            const std::string lockFile = dir / targetfiles::lockFileName("grid.gsb");
            const uid_t planter = folder.acl ? kAclUserId : kMemberId;
            const auto becomePlanter = [&] { return becomeUser(planter, planter, {kGroupId}); };
            std::unique_ptr<Background> holder;
            switch (plant) {
            case Plant::KilledWriter:
                runAsUser(planter, planter, {kGroupId}, [&] {
                    targetfiles::setStepHook(&dieWhenLocked);
                    return writeWholeFile(target, "killed") ? 0 : 1;
                });
                break;
            case Plant::HeldByAWriter:
                holder = std::make_unique<Background>([&] {
                    if (!becomePlanter())
                        return false;
                    targetfiles::setStepHook(&holdWhenLocked);
                    return writeWholeFile(target, "held");
                });
                ASSERT_TRUE(holder->ready());
                break;
            case Plant::ReadLocked:
            case Plant::HeldUnopenable:
                holder = std::make_unique<Background>([&] {
                    const bool reader = plant == Plant::ReadLocked;
                    const int fd = becomePlanter()
                                       ? ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_EXCL, reader ? 0644 : 0600)
                                       : -1;
                    struct flock lock {};
                    lock.l_type = reader ? F_RDLCK : F_WRLCK;
                    lock.l_whence = SEEK_SET;
                    return fd >= 0 && ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
                });
                ASSERT_TRUE(holder->ready());
                break;
            default:
                ASSERT_EQ(runAsUser(planter, planter, {kGroupId},
                                    [&] {
                                        switch (plant) {
                                        case Plant::Empty0600:
                                            return ::open(lockFile.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600) >= 0 ? 0 : 1;
                                        case Plant::Link:
                                            return ::symlink("/nowhere", lockFile.c_str());
                                        case Plant::Pipe:
                                            return ::mkfifo(lockFile.c_str(), 0600);
                                        case Plant::EmptyFolder:
                                            return ::mkdir(lockFile.c_str(), 0700);
                                        case Plant::FullFolder:
                                            return ::mkdir(lockFile.c_str(), 0700) == 0 &&
                                                           ::open((lockFile + "/inside").c_str(), O_WRONLY | O_CREAT,
                                                                  0600) >= 0
                                                       ? 0
                                                       : 1;
                                        default:
                                            return 1;
                                        }
                                    }),
                          0);
            }
            struct stat planted {};
            ASSERT_EQ(::lstat(lockFile.c_str(), &planted), 0) << "nothing at the lock file's name";
            const bool held = plant == Plant::HeldByAWriter || plant == Plant::HeldUnopenable;
            // The owner, outside the folder's group.
            const int owner = runAsUser(kOwnerId, kOwnerId, {}, [&] {
                SetFileLockWait(held ? 300ms : 3s);
                const auto start = std::chrono::steady_clock::now();
                const bool written = writeWholeFile(target, "owner's");
                const auto took = std::chrono::steady_clock::now() - start;
                if (held)
                    return !written && LastWriteFault() == WriteFault::InUse && took >= 300ms ? 0 : 1;
                return written && took < 2s ? 0 : 1;
            });
            EXPECT_EQ(owner, 0) << (held ? "the owner did not wait for the writer and find the file in use"
                                         : "the owner's save was blocked or held up");
            if (held)
                continue;
            EXPECT_EQ(readFile(target), "owner's");
            ASSERT_EQ(::chmod(target.c_str(), 0660), 0);
            EXPECT_NE(::access(lockFile.c_str(), F_OK), 0) << "something stays at the lock file's name";
            if (folder.acl || plant == Plant::KilledWriter)
                continue;
            // Another member, who may not move a member's plant in the sticky folder.
            ASSERT_EQ(runAsUser(kMemberId, kMemberId, {kGroupId}, [&] {
                          return ::open(lockFile.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600) >= 0 ? 0 : 1;
                      }),
                      0);
            const bool sticky = (folder.mode & S_ISVTX) != 0;
            const std::string expected = "\"" + lockFile + "\" (user " + std::to_string(kMemberId) + ")";
            const int other = runAsUser(kOtherMemberId, kOtherMemberId, {kGroupId}, [&] {
                SetFileLockWait(3s);
                const bool written = writeWholeFile(target, "other member's");
                if (sticky)
                    return !written && LastWriteFault() == WriteFault::LockBlocked && LastFaultDetail() == expected
                               ? 0
                               : 1;
                return written ? 0 : 1;
            });
            EXPECT_EQ(other, 0) << (sticky ? "not refused as blocked, naming " + expected : "not written");
        }
}

// In a folder that is sticky and writable by all, a file another user (nobody) made there, writable
// by all, is refused before it is opened, by both writers, with its owner's name; the planted file
// stays as it was. The writer's own file there and the folder owner's are written.
TEST(TargetLocks, AnotherUsersFileInAStickySharedFolderIsRefused)
{
    OrdinaryUser nobody;
    MVK_REQUIRE(::geteuid() == 0 && nobody.ready(), "root and an ordinary user (\"nobody\")");
    TempDir dir;
    ASSERT_EQ(::chown(dir.path().c_str(), kOwnerId, kOwnerId), 0);
    ASSERT_EQ(::chmod(dir.path().c_str(), 01777), 0);
    const std::string planted = dir / "settings.ini";
    ASSERT_EQ(nobody.run([&] {
        ::umask(0);
        const int fd = ::open(planted.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
        return fd >= 0 && ::write(fd, "planted", 7) == 7 ? 0 : 1;
    }),
              0);
    struct stat before {};
    ASSERT_EQ(::stat(planted.c_str(), &before), 0);
    const std::string nobodyName = ::getpwuid(before.st_uid) != nullptr ? ::getpwuid(before.st_uid)->pw_name : "";

    EXPECT_FALSE(writeWholeFile(planted, "root's secret"));
    EXPECT_EQ(LastWriteFault(), WriteFault::ForeignFile);
    EXPECT_EQ(LastFaultDetail(), nobodyName);
    pravix::Error error;
    pravix::TargetFile engine;
    EXPECT_FALSE(engine.open(planted, error));
    EXPECT_EQ(error.code, pravix::Code::FileForeign);
    struct stat after {};
    ASSERT_EQ(::stat(planted.c_str(), &after), 0);
    EXPECT_EQ(readFile(planted), "planted");
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);

    const std::string own = dir / "own.ini";
    const std::string owners = dir / "owners.ini";
    writeFile(own, "old");
    writeFile(owners, "old");
    ASSERT_EQ(::chown(owners.c_str(), kOwnerId, kOwnerId), 0);
    for (const Writer& writer : kWriters)
        for (const std::string& file : {own, owners}) {
            SCOPED_TRACE(std::string(writer.name) + ", " + file);
            EXPECT_EQ(writer.write(file, writer.name), Outcome::Written);
            EXPECT_EQ(readFile(file), writer.name);
        }
}

namespace {

std::string g_target;
std::unique_ptr<LockHolder> g_otherHolder;
std::string g_innerOutcome;
std::chrono::steady_clock::duration g_innerTook{};
int g_waits = 0;

// Inside the outer save's wait: once, a save of the same file (through `g_inner`); then the other
// process lets the file go.
std::string g_inner;
void saveInsideTheWait(bool engine)
{
    if (g_waits++ != 0)
        return;
    const auto start = std::chrono::steady_clock::now();
    if (engine) {
        pravix::Error error;
        pravix::TargetFile inner;
        const bool open = inner.open(g_inner, error);
        g_innerOutcome = open ? "open" : error.code == pravix::Code::FileInUse ? "in use" : "other";
    } else {
        const bool written = writeWholeFile(g_inner, "inner");
        g_innerOutcome = written ? "written" : LastWriteFault() == WriteFault::InUse ? "in use" : "other";
    }
    g_innerTook = std::chrono::steady_clock::now() - start;
    g_otherHolder.reset();
}

} // namespace

// A save started from inside a save's wait for the same file (the program serves its windows
// there), by its name or by another name of the file, is told at once that the file is in use; the
// waiting save then goes on and reports its own outcome.
TEST(TargetLocks, ASaveOfTheSameFileStartedWhileItWaitsIsInUseAtOnce)
{
    for (bool engine : {false, true})
        for (bool otherName : {false, true}) {
            SCOPED_TRACE(std::string(engine ? "engine's writer" : "whole-file writer") +
                         (otherName ? ", through another name" : ""));
            TempDir dir;
            g_target = dir / "grid.gsb";
            writeFile(g_target, "old");
            g_inner = g_target;
            if (otherName) {
                g_inner = dir / "second.gsb";
                ASSERT_EQ(::link(g_target.c_str(), g_inner.c_str()), 0);
            }
            g_otherHolder = std::make_unique<LockHolder>(g_target);
            ASSERT_TRUE(g_otherHolder->holding());
            g_waits = 0;
            g_innerOutcome.clear();
            LockWait wait(3s);
            bool outer = false;
            if (engine) {
                pravix::setPulse([] { saveInsideTheWait(true); });
                outer = enginesWriter(g_target, "outer") == Outcome::Written;
                pravix::setPulse({});
            } else {
                SetWhileFileLockWaits([] { saveInsideTheWait(false); });
                outer = writeWholeFile(g_target, "outer");
                EXPECT_EQ(LastWriteFault(), WriteFault::None);
                SetWhileFileLockWaits({});
            }
            g_otherHolder.reset();
            EXPECT_TRUE(outer) << "the waiting save did not go on";
            EXPECT_EQ(g_innerOutcome, "in use");
            EXPECT_LT(g_innerTook, 1s) << "the inner save waited";
            EXPECT_EQ(readFile(g_target), "outer");
        }
}

// A file its owner holds a lease on (a non-blocking open fails with EWOULDBLOCK until the lease is
// let go) is in use, waited for, not write-protected; the file stays as it was.
TEST(TargetLocks, ALeasedFileIsInUseNotWriteProtected)
{
    TempDir dir;
    const std::string file = dir / "leased.gsb";
    writeFile(file, "old");
    Background leaseHolder([&] {
        ::signal(SIGIO, SIG_IGN); // told to let go: keeps it until the system takes it
        const int fd = ::open(file.c_str(), O_RDONLY);
        return fd >= 0 && ::fcntl(fd, F_SETLEASE, F_RDLCK) == 0;
    });
    MVK_REQUIRE(leaseHolder.ready(), "leases on the file system of " + dir.path());
    LockWait wait(300ms);
    for (const Writer& writer : kWriters) {
        SCOPED_TRACE(writer.name);
        const auto start = std::chrono::steady_clock::now();
        const Outcome outcome = writer.write(file, "new");
        EXPECT_EQ(outcome, Outcome::InUse) << nameOf(outcome);
        EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms) << "not waited for";
    }
    leaseHolder.stop();
    EXPECT_EQ(readFile(file), "old");
}

namespace {

std::string g_swapFolder;
int g_swaps = 0;

// Once: a new file (content "swapped") takes the target's name between its open and its lock.
void swapWhenOpened(targetfiles::Step step)
{
    if (step != targetfiles::Step::TargetOpened || g_swaps++ != 0)
        return;
    writeFile(g_swapFolder + "new", "swapped");
    (void)::rename((g_swapFolder + "new").c_str(), (g_swapFolder + "grid.gsb").c_str());
}

// Once: the lock file opened is removed by its last holder, and another writer (a process) makes
// and holds a new one, between the open and the lock.
std::unique_ptr<LockHolder> g_newLockHolder;
void replaceLockFileWhenOpened(targetfiles::Step step)
{
    if (step != targetfiles::Step::LockFileOpened || g_swaps++ != 0)
        return;
    const std::string lockFile = g_swapFolder + targetfiles::lockFileName("grid.gsb");
    ::unlink(lockFile.c_str());
    writeFile(lockFile, "");
    g_newLockHolder = std::make_unique<LockHolder>(lockFile);
}

// Once: another user's file (nobody's, content "planted") takes the target's name between the look
// at it and its open.
void swapForAnotherUsersWhenLooked(targetfiles::Step step)
{
    if (step != targetfiles::Step::TargetLooked || g_swaps++ != 0)
        return;
    writeFile(g_swapFolder + "new", "planted");
    (void)::chown((g_swapFolder + "new").c_str(), nobodyId(), nobodyGroup());
    (void)::rename((g_swapFolder + "new").c_str(), (g_swapFolder + "grid.gsb").c_str());
}

// Once, while the writer's own lock file waits under its spare name: the reader of the file at the
// lock file's name lets go, and another writer (a process) takes that file.
std::unique_ptr<Background> g_plantReader;
void takePlantWhenSpareMade(targetfiles::Step step)
{
    if (step != targetfiles::Step::SpareMade || g_swaps++ != 0)
        return;
    g_plantReader.reset();
    g_newLockHolder = std::make_unique<LockHolder>(g_swapFolder + targetfiles::lockFileName("grid.gsb"));
}

} // namespace

// In a folder that is sticky and writable by all, another user's file that takes the target's name
// between the look at it and its open is refused as it is when it stood there first, and stays as
// it was.
TEST(TargetLocks, AnotherUsersFileSwappedInBeforeTheLockIsRefused)
{
    MVK_REQUIRE(::geteuid() == 0, "root, to plant another user's file");
    StepHookScope hook(&swapForAnotherUsersWhenLooked);
    for (bool engine : {false, true}) {
        SCOPED_TRACE(engine ? "engine's writer" : "whole-file writer");
        TempDir dir;
        ASSERT_EQ(::chown(dir.path().c_str(), kOwnerId, kOwnerId), 0);
        ASSERT_EQ(::chmod(dir.path().c_str(), 01777), 0);
        g_swapFolder = dir.path();
        g_swaps = 0;
        writeFile(dir / "grid.gsb", "old");
        if (engine) {
            pravix::Error error;
            pravix::TargetFile out;
            EXPECT_FALSE(out.open(dir / "grid.gsb", error));
            EXPECT_EQ(error.code, pravix::Code::FileForeign);
        } else {
            EXPECT_FALSE(writeWholeFile(dir / "grid.gsb", "new"));
            EXPECT_EQ(LastWriteFault(), WriteFault::ForeignFile);
        }
        EXPECT_EQ(g_swaps, 1);
        EXPECT_EQ(readFile(dir / "grid.gsb"), "planted");
    }
}

// A file put aside from a lock file's name (it had only a reader's lock on it) that a writer takes
// before the exchange is given its name back and waited for: the file stays in use, nothing is left
// under a spare name.
TEST(TargetLocks, APutAsideFileAWriterTookMeanwhileGetsItsNameBack)
{
    StepHookScope hook(&takePlantWhenSpareMade);
    for (const Writer& writer : kWriters) {
        SCOPED_TRACE(writer.name);
        TempDir dir;
        g_swapFolder = dir.path();
        g_swaps = 0;
        writeFile(dir / "grid.gsb", "old");
        const std::string lockFile = dir / targetfiles::lockFileName("grid.gsb");
        writeFile(lockFile, "");
        struct stat planted {};
        ASSERT_EQ(::stat(lockFile.c_str(), &planted), 0);
        g_plantReader = std::make_unique<Background>([&] {
            const int fd = ::open(lockFile.c_str(), O_RDONLY);
            struct flock lock {};
            lock.l_type = F_RDLCK;
            lock.l_whence = SEEK_SET;
            return fd >= 0 && ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
        });
        ASSERT_TRUE(g_plantReader->ready());
        LockWait wait(300ms);
        const Outcome outcome = writer.write(dir / "grid.gsb", "new");
        ASSERT_TRUE(g_newLockHolder && g_newLockHolder->holding()) << "the file was not put aside";
        struct stat there {};
        EXPECT_EQ(::stat(lockFile.c_str(), &there), 0);
        g_newLockHolder.reset();
        g_plantReader.reset();
        EXPECT_EQ(outcome, Outcome::InUse) << nameOf(outcome);
        EXPECT_EQ(there.st_ino, planted.st_ino) << "the taken file is not at its name";
        EXPECT_EQ(readFile(dir / "grid.gsb"), "old");
        EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{targetfiles::lockFileName("grid.gsb"), "grid.gsb"}));
    }
}

// A file replaced between its open and its lock is not kept locked: the writer works on the file now
// at the name (a read-modify-write reads it; a file of two names swapped for a file of one is
// replaced, and the old file, at its other name, stays as it was).
TEST(TargetLocks, AFileSwappedBetweenItsOpenAndItsLockIsNotKept)
{
    StepHookScope hook(&swapWhenOpened);
    {
        TempDir dir;
        g_swapFolder = dir.path();
        g_swaps = 0;
        writeFile(dir / "grid.gsb", "old");
        std::string seen;
        EXPECT_TRUE(rewriteFile(dir / "grid.gsb", [&](std::string& content) {
            seen = content;
            content += "+change";
            return true;
        }));
        EXPECT_EQ(seen, "swapped");
        EXPECT_EQ(readFile(dir / "grid.gsb"), "swapped+change");
    }
    for (const Writer& writer : kWriters) {
        SCOPED_TRACE(writer.name);
        TempDir dir;
        g_swapFolder = dir.path();
        g_swaps = 0;
        writeFile(dir / "grid.gsb", "old");
        ASSERT_EQ(::link((dir / "grid.gsb").c_str(), (dir / "other.gsb").c_str()), 0);
        EXPECT_EQ(writer.write(dir / "grid.gsb", "new"), Outcome::Written);
        EXPECT_GE(g_swaps, 1);
        EXPECT_EQ(readFile(dir / "grid.gsb"), "new");
        EXPECT_EQ(readFile(dir / "other.gsb"), "old") << "the swapped-out file was written";
    }
}

// A lock file its last holder removed between its open and its lock is not kept as the lock: the
// writer finds the lock file now at the name, held by another writer, and waits for it. (The writer
// opens a lock file only where one stands at the name: here one a writer that ended left.)
TEST(TargetLocks, ALockFileRemovedBetweenItsOpenAndItsLockIsNotKept)
{
    StepHookScope hook(&replaceLockFileWhenOpened);
    for (const Writer& writer : kWriters) {
        SCOPED_TRACE(writer.name);
        TempDir dir;
        g_swapFolder = dir.path();
        g_swaps = 0;
        writeFile(dir / "grid.gsb", "old");
        writeFile(dir / targetfiles::lockFileName("grid.gsb"), ""); // left by a writer that ended
        LockWait wait(300ms);
        const Outcome outcome = writer.write(dir / "grid.gsb", "new");
        ASSERT_TRUE(g_newLockHolder && g_newLockHolder->holding());
        g_newLockHolder.reset();
        EXPECT_EQ(outcome, Outcome::InUse) << nameOf(outcome);
        EXPECT_EQ(readFile(dir / "grid.gsb"), "old");
    }
}

// The sweep of a folder removes a lock file of the process's user that no writer holds (also one
// made under a spare name), never another user's (nor anything else at such a name).
TEST(TargetLocks, TheSweepLeavesAnotherUsersLockFile)
{
    OrdinaryUser nobody;
    MVK_REQUIRE(::geteuid() == 0 && nobody.ready(), "root and an ordinary user (\"nobody\")");
    TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    const std::string others = dir / targetfiles::lockFileName("others.gsb");
    const std::string ours = dir / targetfiles::lockFileName("ours.gsb");
    const std::string pipe = dir / targetfiles::lockFileName("pipe.gsb");
    const std::string spare = dir / (targetfiles::lockFileName("spare.gsb") + "~0a1b2c3d"); // a writer's, killed
    ASSERT_EQ(nobody.run([&] { return ::open(others.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666) >= 0 ? 0 : 1; }), 0);
    writeFile(ours, "");
    writeFile(spare, "");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    ASSERT_TRUE(writeWholeFile(dir / "first.gsb", "first write in this folder"));
    EXPECT_EQ(::access(others.c_str(), F_OK), 0) << "another user's lock file was removed";
    EXPECT_EQ(::access(pipe.c_str(), F_OK), 0) << "a pipe was removed";
    EXPECT_NE(::access(ours.c_str(), F_OK), 0) << "our own leftover stays";
    EXPECT_NE(::access(spare.c_str(), F_OK), 0) << "our own spare lock file stays";
}

namespace {

std::string g_lockFileSeen;
std::string g_aclSeen;
int g_openedByReader = -1;
void lookAtLockFile(targetfiles::Step step)
{
    if (step != targetfiles::Step::Locked)
        return;
    g_aclSeen = attribute(g_lockFileSeen, kAccessAcl);
    g_openedByReader = runAsUser(kAclUserId, kAclUserId, {}, [] {
        return ::open(g_lockFileSeen.c_str(), O_RDONLY) >= 0 ? 1 : 0;
    });
}

} // namespace

// A lock file never keeps the ACL its folder hands down: in a folder its group may write, whose
// default ACL names a user the folder lets only read, that user cannot open the lock file, and the
// lock file's ACL does not name the user.
TEST(TargetLocks, ALockFileNeverKeepsTheAclItsFolderHandsDown)
{
    MVK_REQUIRE(::geteuid() == 0, "root, to give the folder a group");
    TempDir dir;
    ASSERT_EQ(::chown(dir.path().c_str(), 0, kGroupId), 0);
    ASSERT_EQ(::chmod(dir.path().c_str(), 02770), 0);
    const std::string handedDown = aclOf({{kOwner, 7, kNoId}, {kNamedUser, 7, kAclUserId}, {kOwningGroup, 7, kNoId},
                                          {kMask, 7, kNoId}, {kOthers, 0, kNoId}});
    const bool acls = setAttribute(dir.path(), kDefaultAcl, handedDown) &&
                      setAttribute(dir.path(), kAccessAcl,
                                   aclOf({{kOwner, 7, kNoId}, {kNamedUser, 5, kAclUserId}, {kOwningGroup, 7, kNoId},
                                          {kMask, 7, kNoId}, {kOthers, 0, kNoId}}));
    MVK_REQUIRE(acls, "POSIX ACLs on the file system of " + dir.path());
    StepHookScope hook(&lookAtLockFile);
    for (const Writer& writer : kWriters) {
        SCOPED_TRACE(writer.name);
        g_lockFileSeen = dir / targetfiles::lockFileName("grid.gsb");
        g_aclSeen.clear();
        g_openedByReader = -1;
        EXPECT_EQ(writer.write(dir / "grid.gsb", "new"), Outcome::Written);
        EXPECT_EQ(g_openedByReader, 0) << "the user the folder's default ACL names opened the lock file";
        const std::string named(reinterpret_cast<const char*>(&kAclUserId), sizeof kAclUserId);
        bool namesTheUser = false;
        for (std::size_t at = 4; at + 8 <= g_aclSeen.size() && g_aclSeen != "(none)"; at += 8)
            namesTheUser = namesTheUser || (g_aclSeen[at] == kNamedUser && g_aclSeen.compare(at + 4, 4, named) == 0);
        EXPECT_FALSE(namesTheUser) << "the lock file keeps the handed-down entry";
    }
}
