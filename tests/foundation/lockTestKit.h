// What the tests of the writers' lock share: the users of the shared folders, a reader and another
// user at work in the folder in processes of their own, the places two writers meet at, and the
// file systems the tables run on.
#pragma once

#include "ntv2.h"
#include "ntv2_io.h"
#include "platform/sys/files.h"
#include "platform/targetfiles/sha256.h"
#include "platform/targetfiles/stepHook.h"
#include "platform/targetfiles/targetLock.h"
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
#include <cstdio>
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



namespace locktests {


using namespace twowriters;

constexpr uid_t kOwnerId = 2345;       // a shared folder's owner, outside its group
constexpr uid_t kMemberId = 2346;      // a member of its group
constexpr uid_t kAclUserId = 2347;     // a user its ACL lets write
constexpr uid_t kOtherMemberId = 2348; // another member
constexpr uid_t kReaderId = 2349;      // a member, or a user its ACL lets read: reads the file only
constexpr uid_t kOtherAclUserId = 2350; // another user its ACL lets write
constexpr gid_t kGroupId = 2400;

inline uid_t nobodyId()
{
    const struct passwd* pw = ::getpwnam("nobody");
    return pw != nullptr ? pw->pw_uid : 65534;
}
inline gid_t nobodyGroup()
{
    const struct passwd* pw = ::getpwnam("nobody");
    return pw != nullptr ? pw->pw_gid : 65534;
}

inline bool becomeUser(uid_t uid, gid_t gid, const std::vector<gid_t>& groups)
{
    return ::setgroups(groups.size(), groups.data()) == 0 && ::setgid(gid) == 0 && ::setuid(uid) == 0;
}

// Who a process of the test is: root (uid 0) stays root.
struct Who {
    uid_t uid;
    gid_t gid;
    std::vector<gid_t> groups;
    bool become() const { return uid == 0 || becomeUser(uid, gid, groups); }
};
const Who kRoot{0, 0, {}};

// Whether the thread (of this process) is asleep now, as a thread that waits for another (in a
// join) is; read from /proc without taking memory, so that the thread it is asked from holds no
// lock another may wait for.
inline bool threadAsleep(pid_t thread)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%d/stat", static_cast<int>(thread));
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char stat[512];
    const ssize_t got = ::read(fd, stat, sizeof stat - 1);
    ::close(fd);
    if (got <= 0)
        return false;
    stat[got] = '\0';
    const char* name = std::strrchr(stat, ')'); // "tid (name) state ..."
    return name != nullptr && name[1] == ' ' && name[2] == 'S';
}

// A wait's helper that takes its time on its way out, in calls that are cancellation points: it
// ends only once its writer has told it to stop and waits for it (is asleep, as in the join), so
// that a helper its writer does not wait for is still there when the write has returned, and one
// the writer could cancel on its way out is cancelled there. (As a hook of its own, or called from
// a test's hook.)
inline std::atomic<pid_t> g_stoppingWriter{0};
inline void endOnceTheWriterWaits(targetfiles::Step step)
{
    if (step == targetfiles::Step::WaitStopping)
        g_stoppingWriter = ::gettid();
    if (step != targetfiles::Step::WaitEnding)
        return;
    const auto until = std::chrono::steady_clock::now() + kEventWait;
    for (;;) {
        const pid_t writer = g_stoppingWriter.load();
        if ((writer != 0 && threadAsleep(writer)) || std::chrono::steady_clock::now() >= until)
            break;
        ::usleep(1000);
    }
    g_stoppingWriter = 0;
}

class StepHookScope {
public:
    explicit StepHookScope(targetfiles::StepHook hook) { targetfiles::setStepHook(hook); }
    ~StepHookScope() { targetfiles::setStepHook(nullptr); }
    StepHookScope(const StepHookScope&) = delete;
    StepHookScope& operator=(const StepHookScope&) = delete;
};

// A reader in another process: opens the file at the name again and again (so that it reads what
// stands there now) and holds a read lock on it for 10 ms, then lets go for 3 ms, as any program
// that reads the file may.
inline std::unique_ptr<Background> startReader(const std::string& file, const Who& who)
{
    return std::make_unique<Background>([file, who] {
        if (!who.become())
            return false;
        Background::sayReady();
        for (;;) {
            const int fd = ::open(file.c_str(), O_RDONLY);
            if (fd >= 0) {
                struct flock lock {};
                lock.l_whence = SEEK_SET;
                lock.l_type = F_RDLCK;
                (void)::fcntl(fd, F_OFD_SETLK, &lock);
                ::usleep(10000);
                ::close(fd);
            }
            ::usleep(3000);
        }
    });
}

// Someone who may make files in the folder, at work on every other name in it: makes files (also at
// the names lock files of earlier versions had, and at the kept copy's), renames them over one
// another, removes them, again and again.
inline std::unique_ptr<Background> startChurner(const std::string& folder, const std::string& name, const Who& who)
{
    return std::make_unique<Background>([folder, name, who] {
        if (!who.become())
            return false;
        Background::sayReady();
        const std::string lockName = ".mvk~" + targetfiles::sha256Hex(name).substr(0, 40) + ".lock";
        const std::string names[] = {lockName, name + ".old", name + "~", "other.ini", ".mvk~AbCd1234ef56gh"};
        for (unsigned round = 0;; ++round) {
            const std::string& a = names[round % 5];
            const std::string& b = names[(round + 2) % 5];
            const int fd = ::open((folder + a).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0644);
            if (fd >= 0) {
                struct flock lock {};
                lock.l_whence = SEEK_SET;
                lock.l_type = F_WRLCK;
                (void)::fcntl(fd, F_OFD_SETLK, &lock);
                (void)!::write(fd, "x", 1);
                ::close(fd);
            }
            (void)::rename((folder + a).c_str(), (folder + b).c_str());
            (void)::unlink((folder + names[(round + 4) % 5]).c_str());
            ::usleep(1000);
        }
    });
}

inline std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Where two writers of one file meet, with a reader's lock on it and another user at work on the
// folder's other names.
struct Place {
    const char* what;
    mode_t folderMode;
    uid_t folderOwner;
    gid_t folderGroup;
    bool folderAcl;     // the folder's ACL lets kAclUserId and kOtherAclUserId write, kReaderId read
    bool secondName;    // the second writer writes through another hard-link name
    bool fileThere;     // the file exists when the writers begin
    mode_t fileMode;
    uid_t fileOwner;
    Who writers[2];
    Who reader;
    Who churner;
    // The file has two names in a folder others may make names in: refused where the system's
    // protected_hardlinks lets another user make such a name, else written in place.
    bool furtherNamesShared = false;
};

inline std::vector<Place> places()
{
    const Who member{kMemberId, kMemberId, {kGroupId}};
    const Who otherMember{kOtherMemberId, kOtherMemberId, {kGroupId}};
    const Who readerMember{kReaderId, kReaderId, {kGroupId}};
    const Who nobody{nobodyId(), nobodyGroup(), {}};
    const Who aclUser{kAclUserId, kAclUserId, {}};
    const Who otherAclUser{kOtherAclUserId, kOtherAclUserId, {}};
    const Who aclReader{kReaderId, kReaderId, {}};
    return {
        {"a folder of the writers' own (0755)", 0755, 0, 0, false, false, true, 0644, 0, {kRoot, kRoot}, nobody, kRoot},
        {"two hard-link names of the file", 0755, 0, 0, false, true, true, 0644, 0, {kRoot, kRoot}, nobody, kRoot},
        {"no file when both begin", 0755, 0, 0, false, false, false, 0, 0, {kRoot, kRoot}, nobody, kRoot},
        {"a second writer that may not make files in the folder", 0755, 0, 0, false, false, true, 0666, 0,
         {kRoot, nobody}, nobody, kRoot},
        {"a folder its group shares (2770)", 02770, kOwnerId, kGroupId, false, false, true, 0660, kMemberId,
         {member, otherMember}, readerMember, member},
        {"a sticky folder its group shares (3770)", 03770, kOwnerId, kGroupId, false, false, true, 0660, kOwnerId,
         {member, otherMember}, readerMember, member},
        {"a new file in a sticky folder its group shares (3770)", 03770, kOwnerId, kGroupId, false, false, false, 0,
         0, {member, otherMember}, readerMember, otherMember},
        {"a sticky folder writable by all (1777)", 01777, kOwnerId, kOwnerId, false, false, true, 0666, kOwnerId,
         {member, otherMember}, nobody, nobody},
        {"a folder its ACL shares", 0700, kOwnerId, kOwnerId, true, false, true, 0666, kAclUserId,
         {aclUser, otherAclUser}, aclReader, aclUser},
        {"two hard-link names of the file in a folder its ACL shares", 0700, kOwnerId, kOwnerId, true, true, true,
         0666, kAclUserId, {aclUser, otherAclUser}, aclReader, aclUser, true},
    };
}

// Sets up the place in dir: the folder's owner, mode and ACL, the file (with a second name where
// asked); the names the two writers write through.
inline void setUpPlace(const std::string& dir, const Place& place, const std::string& content, std::string names[2])
{
    names[0] = dir + "settings.ini";
    names[1] = place.secondName ? dir + "second.ini" : names[0];
    if (place.fileThere) {
        writeFile(names[0], content);
        ASSERT_EQ(::chown(names[0].c_str(), place.fileOwner, place.folderGroup), 0);
        ASSERT_EQ(::chmod(names[0].c_str(), place.fileMode), 0);
        if (place.secondName) {
            ASSERT_EQ(::link(names[0].c_str(), names[1].c_str()), 0);
        }
    }
    ASSERT_EQ(::chown(dir.c_str(), place.folderOwner, place.folderGroup), 0);
    ASSERT_EQ(::chmod(dir.c_str(), place.folderMode), 0);
    if (place.folderAcl) {
        ASSERT_TRUE(setAttribute(dir, kAccessAcl,
                                 aclOf({{kOwner, 7, kNoId}, {kNamedUser, 7, kAclUserId}, {kNamedUser, 5, kReaderId},
                                        {kNamedUser, 7, kOtherAclUserId}, {kOwningGroup, 0, kNoId}, {kMask, 7, kNoId},
                                        {kOthers, 0, kNoId}})))
            << "POSIX ACLs on the file system of " << dir;
    }
}

// How many writers are at work on the file now, and how often one went on while another was:
// shared by the writers' processes, counted from the moment a writer holds the lock of the file at
// the name (or, for a new file, from the moment its file has the name, locked) until it lets its
// lock go. And how often each writer served the program's windows in a wait, and whether it is
// done with its writes: a writer at work holds the file until the other has waited for it.
struct Inside {
    std::atomic<int> now;
    std::atomic<int> overlaps;
    std::atomic<int> served[2];
    std::atomic<bool> done[2];
};
inline Inside* g_inside = nullptr;
inline int g_writer = -1;      // the number of the writer of this process
inline std::string g_heldName; // the name it writes through
inline bool g_atWork = false;
inline void leaveWork()
{
    if (g_atWork)
        g_inside->now.fetch_sub(1);
    g_atWork = false;
}
// Holds the file until the other writer waits for it (its request for the lock is queued on the
// file, or it has served its windows in a wait meanwhile), is done with its writes, or is at work on
// the file too (a writer that went on while this one held the file: counted as an overlap).
inline void holdUntilTheOtherWaits()
{
    const int other = 1 - g_writer;
    const int seen = g_inside->served[other].load();
    struct stat held {};
    const bool named = ::stat(g_heldName.c_str(), &held) == 0;
    (void)twowriters::waitUntil([other, seen, named, &held] {
        return g_inside->served[other].load() != seen || g_inside->done[other].load() || g_inside->now.load() > 1 ||
               (named && requestQueuedOn(held));
    });
}
inline void countInside(targetfiles::Step step)
{
    if (step == targetfiles::Step::Locked || (step == targetfiles::Step::Placed && !g_atWork)) {
        g_atWork = true;
        if (g_inside->now.fetch_add(1) != 0)
            g_inside->overlaps.fetch_add(1);
        holdUntilTheOtherWaits();
    } else if (step == targetfiles::Step::Unlocking) {
        leaveWork();
    }
}
inline void serveInAWait() { g_inside->served[g_writer].fetch_add(1); }

// What two writers reported at a place: how often one went on while the other held the file, and
// the lines each wrote.
struct Reports {
    int overlaps = -1;
    std::vector<std::string> lines[2];
};

// Sets up the place in dir (the file with `content`; the names the two writers write through in
// names), starts the reader and the other user at work in the folder, and runs body(writer number)
// in two processes at once (each as the place says, with a lock wait no load reaches), each writing
// what it reports into its own results file; the reader and the other user are stopped when both
// are done. Each time a writer has the file, it holds it until the other waits for it (or is done):
// the two meet at every write of each but the other's last.
inline Reports runAtPlace(const Place& place, const std::string& dir, const std::string& content, std::string names[2],
                   const std::function<void(int, std::ostream&)>& body)
{
    Reports reports;
    TempDir results;
    EXPECT_EQ(::chmod(results.path().c_str(), 0777), 0);
    setUpPlace(dir, place, content, names);
    const auto reader = startReader(names[0], place.reader);
    const auto churner = startChurner(dir, "settings.ini", place.churner);
    if (::testing::Test::HasFatalFailure() || !reader->ready() || !churner->ready()) {
        ADD_FAILURE() << "the place is not set up, or the reader or the other user did not start";
        return reports;
    }
    void* shared = ::mmap(nullptr, sizeof(Inside), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) {
        ADD_FAILURE() << "no shared memory";
        return reports;
    }
    g_inside = new (shared) Inside{};
    // Each writer's own folder for kept copies, on a disk (a writer that may not make files in the
    // folder keeps the old content there while it writes the file in place).
    const std::string disk = filesystems::diskTemporaryFolder();
    std::unique_ptr<TempDir> state[2];
    for (int w = 0; w < 2; ++w) {
        state[w] = std::make_unique<TempDir>(disk);
        EXPECT_EQ(::chown(state[w]->path().c_str(), place.writers[w].uid, place.writers[w].gid), 0);
    }
    pid_t children[2];
    for (int w = 0; w < 2; ++w) {
        children[w] = ::fork();
        if (children[w] == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            g_writer = w;
            g_heldName = names[w];
            targetfiles::setStepHook(&countInside);
            SetWhileFileLockWaits(&serveInAWait);
            pravix::setPulse(&serveInAWait);
            SetFileLockWait(kEventWait);
            pravix::setLockWait(kEventWait);
            ::setenv("XDG_STATE_HOME", state[w]->path().c_str(), 1);
            ::umask(002); // as members of a group that shares a folder work
            if (!place.writers[w].become())
                ::_exit(2);
            std::ostringstream out;
            body(w, out);
            g_inside->done[w] = true;
            const std::string file = results / ("writer" + std::to_string(w));
            const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
            const std::string text = out.str();
            ::_exit(fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) ? 0 : 3);
        }
    }
    for (pid_t child : children)
        EXPECT_EQ(exitCodeOf(child), 0);
    reader->stop();
    churner->stop();
    reports.overlaps = g_inside->overlaps.load();
    ::munmap(shared, sizeof(Inside));
    g_inside = nullptr;
    for (int w = 0; w < 2; ++w)
        reports.lines[w] = linesOf(readFile(results / ("writer" + std::to_string(w))));
    return reports;
}

// The file systems the tables run on: the tests' own, and a tmpfs and a btrfs subvolume where the
// test can mount them (where it cannot: a failure in CI, else a note; MVK_NARROW_WITHOUT_FILESYSTEM).
struct FileSystem {
    std::string what;
    std::unique_ptr<filesystems::OtherFileSystem> mounted;
};
inline std::vector<FileSystem> fileSystems()
{
    std::vector<FileSystem> all;
    all.push_back({"the tests' file system", nullptr});
    for (const filesystems::Kind kind : {filesystems::Kind::Tmpfs, filesystems::Kind::Btrfs}) {
        auto mounted = std::make_unique<filesystems::OtherFileSystem>(kind);
        if (mounted->ready())
            all.push_back({filesystems::nameOf(kind), std::move(mounted)});
        else
            MVK_NARROW_WITHOUT_FILESYSTEM(*mounted, std::string("a ") + filesystems::nameOf(kind));
    }
    return all;
}

// A folder of its own for one place, on that file system.
inline std::unique_ptr<TempDir> folderOn(const FileSystem& fs)
{
    const std::string parent =
        fs.mounted ? fs.mounted->path() : std::filesystem::temp_directory_path().string() + "/";
    return std::make_unique<TempDir>(parent);
}

// The settings writer's read-modify-write: a line with the key added to what the file holds, the
// file held that long more.
inline Outcome addKey(const std::string& file, const std::string& key, std::chrono::microseconds held = {})
{
    if (rewriteFile(file, [&](std::string& content) {
            std::this_thread::sleep_for(held);
            content += key + "\n";
            return true;
        }))
        return Outcome::Written;
    return LastWriteFault() == WriteFault::InUse          ? Outcome::InUse
           : LastWriteFault() == WriteFault::Moved        ? Outcome::Moved
           : LastWriteFault() == WriteFault::FurtherNames ? Outcome::FurtherNames
                                                          : Outcome::Failed;
}

} // namespace locktests
