// The writers' lock against other users and other programs: two writers of one file never go on at
// once, whatever a reader does, whatever name of the file each writes through and whatever another
// user makes, moves or removes in the folder, in folders of every kind of sharing and on more than
// one file system; a reader's lock makes a writer wait, someone who may not read the file cannot;
// a new file is locked before it has its name, and a file that appears at a new target's name is
// taken as an existing one; another user's file in a sticky shared folder is refused unopened; a
// save of a target the same thread waits for is in use at once; and the faults a changed file or a
// lease cause between the steps of taking the lock.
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

namespace {

using namespace twowriters;

constexpr uid_t kOwnerId = 2345;       // a shared folder's owner, outside its group
constexpr uid_t kMemberId = 2346;      // a member of its group
constexpr uid_t kAclUserId = 2347;     // a user its ACL lets write
constexpr uid_t kOtherMemberId = 2348; // another member
constexpr uid_t kReaderId = 2349;      // a member, or a user its ACL lets read: reads the file only
constexpr uid_t kOtherAclUserId = 2350; // another user its ACL lets write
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

// Who a process of the test is: root (uid 0) stays root.
struct Who {
    uid_t uid;
    gid_t gid;
    std::vector<gid_t> groups;
    bool become() const { return uid == 0 || becomeUser(uid, gid, groups); }
};
const Who kRoot{0, 0, {}};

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
std::unique_ptr<Background> startReader(const std::string& file, const Who& who)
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
std::unique_ptr<Background> startChurner(const std::string& folder, const std::string& name, const Who& who)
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

std::vector<std::string> linesOf(const std::string& text)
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
};

std::vector<Place> places()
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
        {"a folder its ACL shares", 0700, kOwnerId, kOwnerId, true, true, true, 0666, kAclUserId,
         {aclUser, otherAclUser}, aclReader, aclUser},
    };
}

// Sets up the place in dir: the folder's owner, mode and ACL, the file (with a second name where
// asked); the names the two writers write through.
void setUpPlace(const std::string& dir, const Place& place, const std::string& content, std::string names[2])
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
// lock go.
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
    if (step == targetfiles::Step::Locked || (step == targetfiles::Step::Placed && !g_atWork)) {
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
// names), starts the reader and the other user at work in the folder, and runs body(writer number)
// in two processes at once (each as the place says), each writing what it reports into its own
// results file; the reader and the other user are stopped when both are done.
Reports runAtPlace(const Place& place, const std::string& dir, const std::string& content, std::string names[2],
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
            targetfiles::setStepHook(&countInside);
            ::setenv("XDG_STATE_HOME", state[w]->path().c_str(), 1);
            ::umask(002); // as members of a group that shares a folder work
            if (!place.writers[w].become())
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
    churner->stop();
    reports.overlaps = g_inside->overlaps.load();
    ::munmap(shared, sizeof(Inside));
    g_inside = nullptr;
    for (int w = 0; w < 2; ++w)
        reports.lines[w] = linesOf(readFile(results / ("writer" + std::to_string(w))));
    return reports;
}

// The file systems the tables run on: the tests' own, and a tmpfs and a btrfs subvolume where the
// test can mount them (it says so where it cannot).
struct FileSystem {
    std::string what;
    std::unique_ptr<filesystems::OtherFileSystem> mounted;
};
std::vector<FileSystem> fileSystems()
{
    std::vector<FileSystem> all;
    all.push_back({"the tests' file system", nullptr});
    for (const filesystems::Kind kind : {filesystems::Kind::Tmpfs, filesystems::Kind::Btrfs}) {
        auto mounted = std::make_unique<filesystems::OtherFileSystem>(kind);
        if (mounted->ready())
            all.push_back({filesystems::nameOf(kind), std::move(mounted)});
        else
            std::cout << "[  NOTE    ] not run on a " << filesystems::nameOf(kind) << ": " << mounted->why() << "\n";
    }
    return all;
}

// A folder of its own for one place, on that file system.
std::unique_ptr<TempDir> folderOn(const FileSystem& fs)
{
    const std::string parent =
        fs.mounted ? fs.mounted->path() : std::filesystem::temp_directory_path().string() + "/";
    return std::make_unique<TempDir>(parent);
}

} // namespace

// Two writers of one file, each adding its own keys to it by read-modify-write, 20 times each, while
// a reader takes its read lock on the file again and again and another user makes, moves and
// removes every other name in the folder: neither goes on while the other holds the file, every key
// a writer reports written is in the file, no other key is, and each writer gets some written; in
// every place, also where the file is not there when both begin, on every file system at hand; on
// the tests' own also without anonymous files, and without RENAME_NOREPLACE.
TEST(TargetLocks, TwoReadModifyWritersOfOneFileLoseNothingWhateverAReaderOrAnotherUserDoes)
{
    MVK_REQUIRE(::geteuid() == 0, "root, to run readers, writers and other users as other users");
    constexpr int kWrites = 20;
    for (const FileSystem& fs : fileSystems())
        for (const namingways::Way& way : namingways::kWays)
            for (const Place& place : places()) {
                if (fs.mounted && &way != &namingways::kWays[0])
                    continue;
                SCOPED_TRACE(fs.what + ", " + way.what + ", " + place.what);
                const auto dir = folderOn(fs);
                std::string names[2];
                const Reports reports = runAtPlace(place, dir->path(), "", names, [&](int w, std::ostream& out) {
                    namingways::use(way);
                    SetFileLockWait(10s);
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
            }
}

// Two writers of one large file (3 MB, more than one piece of a write), one writing it all 'a', the
// other all 'b', six times each, with both writers, while a reader takes its read lock again and
// again and another user works on the folder's other names: neither goes on while the other holds
// the file, and the file is whole (one letter) at the end; as the table above, on every file system
// at hand and every way of naming a new file on the tests' own.
TEST(TargetLocks, TwoWholeFileWritersOfOneFileNeverMixItWhateverAReaderOrAnotherUserDoes)
{
    MVK_REQUIRE(::geteuid() == 0, "root, to run readers, writers and other users as other users");
    constexpr std::size_t kSize = 3u << 20;
    for (const FileSystem& fs : fileSystems())
        for (const namingways::Way& way : namingways::kWays)
            for (const Place& place : places()) {
                if (fs.mounted && &way != &namingways::kWays[0])
                    continue;
                SCOPED_TRACE(fs.what + ", " + way.what + ", " + place.what);
                const auto dir = folderOn(fs);
                std::string names[2];
                const Reports reports =
                    runAtPlace(place, dir->path(), std::string(kSize, 'o'), names, [&](int w, std::ostream& out) {
                        namingways::use(way);
                        LockWait wait(10s);
                        const std::string content(kSize, w == 0 ? 'a' : 'b');
                        for (int i = 0; i < 6; ++i) {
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

// A reader's lock on the file makes both writers wait up to their lock wait, then the file is in
// use and stays as it was, and the program's target check says so; only someone who may read the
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
    LockWait wait(300ms);
    for (const Writer& writer : kWriters)
        for (const std::string& file : {readable, secret}) {
            SCOPED_TRACE(std::string(writer.name) + ", " + file);
            EXPECT_EQ(writer.write(file, writer.name), Outcome::Written);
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
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(writer.write(readable, "new"), Outcome::InUse);
        EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms) << "not waited for";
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
            LockWait wait(300ms);
            EXPECT_EQ(writer.write(file, "second"), Outcome::InUse);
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
// never renamed over the one that appeared, and no temporary name stays.
TEST(TargetLocks, AFileThatAppearsAtANewTargetsNameIsTakenAsAnExistingOne)
{
    StepHookScope hook(&appearWhenWritten);
    for (const namingways::Way& way : namingways::kWays)
        for (const bool twice : {false, true})
            for (const bool engine : {true, false}) {
                SCOPED_TRACE(std::string(way.what) + (twice ? ", the file has two names" : "") +
                             (engine ? ", engine's writer" : ", read-modify-write"));
                namingways::Scope naming(way);
                TempDir dir;
                g_appearAt = dir / "new.ini";
                g_appearTwice = twice;
                g_appearedOnce = false;
                g_pulses = 0;
                g_seenWhileWaiting.clear();
                LockWait wait(5s);
                std::string expected;
                if (engine) {
                    pravix::setPulse([] { letTheOtherGo(); });
                    EXPECT_EQ(enginesWriter(g_appearAt, "the engine's\n"), Outcome::Written);
                    pravix::setPulse({});
                    expected = "the engine's\n";
                } else {
                    SetWhileFileLockWaits([] { letTheOtherGo(); });
                    int rounds = 0;
                    EXPECT_TRUE(rewriteFile(g_appearAt, [&](std::string& content) {
                        ++rounds;
                        content += "the change\n";
                        return true;
                    }));
                    SetWhileFileLockWaits({});
                    EXPECT_EQ(rounds, 2) << "not begun again on the file that appeared";
                    expected = "the other writer's\nthe change\n";
                }
                EXPECT_EQ(readFile(g_appearAt), expected);
                EXPECT_GT(g_pulses, 0) << "the file that appeared was not waited for";
                EXPECT_EQ(g_seenWhileWaiting, "the other writer's\n") << "the other's file changed while it held it";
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

// In a folder that is sticky and writable by all, a file another user (nobody) made there, writable
// by all, is refused before it is opened, by both writers, with its owner's name; the planted file
// stays as it was. The writer's own file there and the folder owner's are written. In a folder that
// is sticky but writable only by its group (no one outside it may make files there), another
// member's file is written, and stays that member's.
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

    TempDir group;
    ASSERT_EQ(::chown(group.path().c_str(), kOwnerId, kGroupId), 0);
    ASSERT_EQ(::chmod(group.path().c_str(), 01775), 0);
    const std::string members = group / "members.ini";
    writeFile(members, "the member's");
    ASSERT_EQ(::chown(members.c_str(), kMemberId, kGroupId), 0);
    ASSERT_EQ(::chmod(members.c_str(), 0664), 0);
    for (const Writer& writer : kWriters) {
        SCOPED_TRACE(std::string(writer.name) + ", another member's file in a sticky group folder");
        EXPECT_EQ(runAsUser(kOtherMemberId, kOtherMemberId, {kGroupId},
                            [&] { return writer.write(members, writer.name) == Outcome::Written ? 0 : 1; }),
                  0);
        EXPECT_EQ(readFile(members), writer.name);
        struct stat st {};
        ASSERT_EQ(::stat(members.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, kMemberId);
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

// A writer that waits for a file whose holder never lets it go takes the file another program puts
// at the name meanwhile, while it waits (it looks at the name every time it serves the windows), and
// writes it: it serves the windows a few times, not the 300 times of its whole wait.
TEST(TargetLocks, AWriterWaitingForAFileThatIsReplacedTakesTheNewOne)
{
    for (const Writer& writer : kWriters) {
        SCOPED_TRACE(writer.name);
        TempDir dir;
        const std::string file = dir / "grid.gsb";
        writeFile(file, "old");
        LockHolder holder(file);
        ASSERT_TRUE(holder.holding());
        std::atomic<int> served{0};
        SetWhileFileLockWaits([&served] { ++served; });
        LockWait wait(3s);
        Outcome outcome = Outcome::Failed;
        std::thread waiting([&] { outcome = writer.write(file, "new"); });
        std::this_thread::sleep_for(100ms);
        writeFile(dir / "replacing", "replacing");
        ASSERT_EQ(::rename((dir / "replacing").c_str(), file.c_str()), 0);
        waiting.join();
        SetWhileFileLockWaits({});
        EXPECT_EQ(outcome, Outcome::Written) << nameOf(outcome);
        EXPECT_EQ(readFile(file), "new");
        EXPECT_LT(served.load(), 150) << "the writer sat out its wait for the file that was replaced";
    }
}

namespace {

int threadsOfThisProcess()
{
    int threads = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        (void)entry;
        ++threads;
    }
    return threads;
}

} // namespace

// A writer whose wait ends (the file held elsewhere the whole time) leaves no thread of its wait
// behind and holds nothing: once the holder lets go, the file is free for anyone. The program's
// windows are served while it waits.
TEST(TargetLocks, AWaitThatEndsLeavesNoThreadAndNoLock)
{
    for (const Writer& writer : kWriters) {
        SCOPED_TRACE(writer.name);
        TempDir dir;
        const std::string file = dir / "grid.gsb";
        writeFile(file, "old");
        LockHolder holder(file);
        ASSERT_TRUE(holder.holding());
        int served = 0;
        SetWhileFileLockWaits([&served] { ++served; });
        pravix::setPulse([&served] { ++served; });
        const int threads = threadsOfThisProcess();
        {
            LockWait wait(300ms);
            EXPECT_EQ(writer.write(file, "new"), Outcome::InUse);
        }
        SetWhileFileLockWaits({});
        pravix::setPulse({});
        // Again and again (the engine serves its windows at a pace of its own).
        EXPECT_GT(served, writer.write == &wholeFileWriter ? 2 : 0)
            << "the windows were not served while the writer waited";
        EXPECT_EQ(threadsOfThisProcess(), threads) << "a thread of the wait stays";
        holder.release();
        std::this_thread::sleep_for(50ms); // a helper left waiting would take the lock now
        EXPECT_EQ(CheckWriteTarget(file), TargetCheck::Writable) << "the writer holds the file after its wait";
        EXPECT_EQ(readFile(file), "old");
    }
}

namespace {

void applicationsHandler(int) {}

} // namespace

// The signal that ends a waiting writer's blocking request is one the application left alone: its
// handlers stay as it set them, and a signal the writers take gets a handler without SA_RESTART.
// Where the application handles every real-time signal, a writer still waits (trying again every
// few milliseconds), serves the windows and finds the file in use after its wait. In a fresh run
// of the test program, so that no earlier wait has chosen a signal.
TEST(TargetLocks, TheWaitTakesNoSignalTheApplicationHandles)
{
    if (!freshrun::inFreshRun("MVK_FRESH_SIGNALS")) {
        freshrun::runThisTestInAFreshProcess("MVK_FRESH_SIGNALS");
        return;
    }
    TempDir dir;
    const std::string file = dir / "grid.gsb";
    writeFile(file, "old");
    LockHolder holder(file);
    ASSERT_TRUE(holder.holding());
    for (const bool allTaken : {false, true}) {
        SCOPED_TRACE(allTaken ? "every real-time signal handled by the application" : "one left alone");
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const int free = allTaken ? 0 : SIGRTMIN + 2;
            for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) {
                if (signal == free)
                    continue;
                struct sigaction mine {};
                mine.sa_handler = &applicationsHandler;
                mine.sa_flags = SA_RESTART;
                if (::sigaction(signal, &mine, nullptr) != 0)
                    ::_exit(10);
            }
            int served = 0;
            SetWhileFileLockWaits([&served] { ++served; });
            SetFileLockWait(300ms);
            const auto start = std::chrono::steady_clock::now();
            const bool written = writeWholeFile(file, "new");
            const bool waited = std::chrono::steady_clock::now() - start >= 300ms;
            if (written || LastWriteFault() != WriteFault::InUse || !waited || served == 0)
                ::_exit(1);
            for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) {
                struct sigaction now {};
                if (::sigaction(signal, nullptr, &now) != 0)
                    ::_exit(11);
                if (signal != free && (now.sa_handler != &applicationsHandler || (now.sa_flags & SA_RESTART) == 0))
                    ::_exit(2);
                if (signal == free && (now.sa_handler == SIG_DFL || (now.sa_flags & SA_RESTART) != 0))
                    ::_exit(3);
            }
            ::_exit(0);
        }
        EXPECT_EQ(exitCodeOf(child), 0) << "1 the wait did not end in use after serving the windows, 2 a handler "
                                           "of the application changed, 3 the free signal not taken, or with "
                                           "SA_RESTART; 10, 11 set-up";
    }
    EXPECT_EQ(readFile(file), "old");
}

namespace {

// Once the target is looked at: the process may open no further file, so the target's open fails
// for want of a descriptor, not for the file's rights.
std::vector<int> g_filled;
void fillDescriptorsWhenLooked(targetfiles::Step step)
{
    if (step != targetfiles::Step::TargetLooked || !g_filled.empty())
        return;
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
        g_filled.push_back(fd);
}

} // namespace

// An open of the target refused for another reason than its rights (here: no descriptor left) is a
// fault of the save, not "write-protected"; the file stays as it was.
TEST(TargetLocks, AnOpenRefusedForAnotherReasonThanRightsIsNoWriteProtection)
{
    for (const Writer& writer : kWriters) {
        SCOPED_TRACE(writer.name);
        TempDir dir;
        writeFile(dir / "grid.gsb", "old");
        g_filled.clear();
        WriteFault fault = WriteFault::None;
        pravix::Code code = pravix::Code::None;
        struct rlimit before {};
        ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
        struct rlimit few = before;
        few.rlim_cur = std::min<rlim_t>(before.rlim_cur, 512);
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &few), 0);
        {
            StepHookScope hook(&fillDescriptorsWhenLooked);
            if (writer.write == &wholeFileWriter) {
                EXPECT_FALSE(writeWholeFile(dir / "grid.gsb", "new"));
                fault = LastWriteFault();
            } else {
                pravix::Error error;
                pravix::TargetFile out;
                EXPECT_FALSE(out.open(dir / "grid.gsb", error));
                code = error.code;
            }
        }
        for (int fd : g_filled)
            ::close(fd);
        ::setrlimit(RLIMIT_NOFILE, &before);
        ASSERT_FALSE(g_filled.empty()) << "the target was not looked at";
        if (writer.write == &wholeFileWriter) {
            EXPECT_EQ(fault, WriteFault::Failed);
        } else {
            EXPECT_EQ(code, pravix::Code::FileLock);
        }
        EXPECT_EQ(readFile(dir / "grid.gsb"), "old");
    }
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

// A file replaced between its open and its lock is not kept locked: the writer works on the file now
// at the name (a read-modify-write reads it; a file of two or three names swapped for a file of one
// is replaced, and the old file, at its other names, stays as it was).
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
    for (const int names : {2, 3})
        for (const Writer& writer : kWriters) {
            SCOPED_TRACE(std::string(writer.name) + ", " + std::to_string(names) + " names");
            TempDir dir;
            g_swapFolder = dir.path();
            g_swaps = 0;
            writeFile(dir / "grid.gsb", "old");
            for (int n = 1; n < names; ++n) {
                ASSERT_EQ(::link((dir / "grid.gsb").c_str(), (dir / ("other" + std::to_string(n))).c_str()), 0);
            }
            EXPECT_EQ(writer.write(dir / "grid.gsb", "new"), Outcome::Written);
            EXPECT_GE(g_swaps, 1);
            EXPECT_EQ(readFile(dir / "grid.gsb"), "new");
            for (int n = 1; n < names; ++n)
                EXPECT_EQ(readFile(dir / ("other" + std::to_string(n))), "old") << "the swapped-out file was written";
        }
}

// The sweep of a folder removes a lock file of the process's user that a writer of an earlier
// version left and no writer holds (also one under a spare name), never another user's, one a
// writer holds, nor anything else at such a name.
TEST(TargetLocks, TheSweepRemovesOnlyOurOwnUnheldLockFilesOfEarlierVersions)
{
    OrdinaryUser nobody;
    MVK_REQUIRE(::geteuid() == 0 && nobody.ready(), "root and an ordinary user (\"nobody\")");
    TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    const auto lockFile = [&](const std::string& name) {
        return dir / (".mvk~" + targetfiles::sha256Hex(name).substr(0, 40) + ".lock");
    };
    const std::string others = lockFile("others.gsb");
    const std::string ours = lockFile("ours.gsb");
    const std::string held = lockFile("held.gsb");
    const std::string pipe = lockFile("pipe.gsb");
    const std::string spare = lockFile("spare.gsb") + "~0a1b2c3d"; // a writer's, killed
    ASSERT_EQ(nobody.run([&] { return ::open(others.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666) >= 0 ? 0 : 1; }), 0);
    writeFile(ours, "");
    writeFile(held, "");
    writeFile(spare, "");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    LockHolder holder(held);
    ASSERT_TRUE(holder.holding());
    ASSERT_TRUE(writeWholeFile(dir / "first.gsb", "first write in this folder"));
    EXPECT_EQ(::access(others.c_str(), F_OK), 0) << "another user's lock file was removed";
    EXPECT_EQ(::access(pipe.c_str(), F_OK), 0) << "a pipe was removed";
    EXPECT_EQ(::access(held.c_str(), F_OK), 0) << "a lock file a writer holds was removed";
    EXPECT_NE(::access(ours.c_str(), F_OK), 0) << "our own leftover stays";
    EXPECT_NE(::access(spare.c_str(), F_OK), 0) << "our own spare lock file stays";
}

namespace {

// The users of the tests of a name that moves: a folder its group shares (2770), its owner outside
// the group, and three members: the writer that holds the file, the writer that saves meanwhile,
// and one who acts on the folder.
constexpr uid_t kHolderId = 2351;
constexpr uid_t kSecondWriterId = 2352;
constexpr uid_t kActorId = 2353;
const Who kHolder{kHolderId, kHolderId, {kGroupId}};
const Who kSecondWriter{kSecondWriterId, kSecondWriterId, {kGroupId}};
const Who kActor{kActorId, kActorId, {kGroupId}};
const Who kFolderOwner{kOwnerId, kOwnerId, {}};

// A save in another process, as `who`, held at a step of its write (the first time it reaches it)
// until go(); finish() waits for it and answers its exit code (0 written, 1 in use, 2 failed).
targetfiles::Step g_holdAt = targetfiles::Step::Locked;
int g_saidHeld = -1;
int g_toldToGo = -1;
void holdOnce(targetfiles::Step step)
{
    if (step != g_holdAt || g_saidHeld < 0)
        return;
    (void)!::write(g_saidHeld, "h", 1);
    ::close(g_saidHeld);
    g_saidHeld = -1;
    char go = 0;
    (void)!::read(g_toldToGo, &go, 1);
}

// A save in a forked child, as one user of the machine: killed with the test where it has not
// ended; finish() waits for it and gives its exit code (an Outcome), pipe the test's end of the
// pipe the child speaks through.
class ChildSave {
public:
    ChildSave() = default;
    ~ChildSave()
    {
        if (_pid > 0) {
            ::kill(_pid, SIGKILL);
            ::waitpid(_pid, nullptr, 0);
        }
        if (_pipe >= 0)
            ::close(_pipe);
    }
    ChildSave(const ChildSave&) = delete;
    ChildSave& operator=(const ChildSave&) = delete;
    int finish()
    {
        const int code = exitCodeOf(_pid);
        _pid = -1;
        return code;
    }

protected:
    // In the child, once forked: it dies with the test, and works as `who` with the umask of
    // members of a group that shares a folder.
    static void becomeInChild(const Who& who)
    {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::umask(002);
        if (!who.become())
            ::_exit(90);
    }
    pid_t _pid = -1;
    int _pipe = -1;
};

class HeldSave : public ChildSave {
public:
    HeldSave(const std::function<Outcome()>& save, const Who& who, targetfiles::Step at = targetfiles::Step::Locked)
    {
        int held[2];
        int go[2];
        if (::pipe(held) != 0 || ::pipe(go) != 0)
            return;
        _pid = ::fork();
        if (_pid == 0) {
            ::close(held[0]);
            ::close(go[1]);
            becomeInChild(who);
            g_holdAt = at;
            g_saidHeld = held[1];
            g_toldToGo = go[0];
            targetfiles::setStepHook(&holdOnce);
            ::_exit(static_cast<int>(save()));
        }
        ::close(held[1]);
        ::close(go[0]);
        char said = 0;
        _held = _pid > 0 && ::read(held[0], &said, 1) == 1;
        ::close(held[0]);
        _pipe = go[1];
    }
    bool held() const { return _held; }
    void go()
    {
        (void)!::write(_pipe, "g", 1);
        ::close(_pipe);
        _pipe = -1;
    }

private:
    bool _held = false;
};

// A save in another process, as `who`, that says when it begins to wait for a lock (the whole-file
// writer's wait; with onceOpened, once it has opened the target, about to ask for its lock, as
// the engine's writer serves the program's windows at other times too): waitingOrDone() returns
// once it said so or has ended; finish() as every ChildSave's.
int g_sayItWaits = -1;
void sayItWaits()
{
    if (g_sayItWaits >= 0)
        (void)!::write(g_sayItWaits, "w", 1);
    g_sayItWaits = -1;
}
class SaveThatSaysItWaits : public ChildSave {
public:
    SaveThatSaysItWaits(const std::function<Outcome()>& save, const Who& who, bool onceOpened = false)
    {
        int said[2];
        if (::pipe(said) != 0)
            return;
        _pid = ::fork();
        if (_pid == 0) {
            ::close(said[0]);
            becomeInChild(who);
            g_sayItWaits = said[1];
            if (onceOpened)
                targetfiles::setStepHook([](targetfiles::Step step) {
                    if (step == targetfiles::Step::TargetOpened)
                        sayItWaits();
                });
            else
                SetWhileFileLockWaits(&sayItWaits);
            ::_exit(static_cast<int>(save()));
        }
        ::close(said[1]);
        _pipe = said[0];
    }
    // True where it waits, false where it has ended.
    bool waitingOrDone()
    {
        char said = 0;
        return ::read(_pipe, &said, 1) == 1;
    }
};

// The settings writer's read-modify-write: a line with the key added to what the file holds, the
// file held that long more.
Outcome addKey(const std::string& file, const std::string& key, std::chrono::microseconds held = {})
{
    if (rewriteFile(file, [&](std::string& content) {
            std::this_thread::sleep_for(held);
            content += key + "\n";
            return true;
        }))
        return Outcome::Written;
    return LastWriteFault() == WriteFault::InUse ? Outcome::InUse : Outcome::Failed;
}

// As the folder's owner, a member or root: a step in the folder, by a process of that user.
bool actAs(const Who& who, const std::function<bool()>& act)
{
    return runAsUser(who.uid, who.gid, who.groups, [&] { return act() ? 0 : 1; }, who.uid != 0) == 0;
}

enum class Move { RenamedAway, Removed, SavedByRename, GivenASecondName };

} // namespace

// While a writer holds app.ini (one name, or two, so that it writes it in place) in a folder its
// group shares, the folder's owner renames it away, a member removes it or saves it by rename as
// editors do, or its owner gives it a second name; then a second writer saves its key (through the
// second name, where there is one: it waits for the first), and the first goes on. Every key a
// writer reports written is in the file at the name, and the names of one file lead to one file:
// the settings writer begins again on the file now there (a file of a second name gets the new
// content in place); the engine's writer finds the file in use and writes nothing. The file the
// first writer held keeps its old content where the name no longer leads to it (a file written in
// place has its old content back), and no copy or temporary file stays. On every file system at
// hand.
TEST(TargetLocks, AWriterWhoseNameMovesMeanwhileNeverSavesWhereNoNameLeads)
{
    MVK_REQUIRE(::geteuid() == 0, "root, to run the writers and the folder's users as other users");
    struct Row {
        const char* what;
        Move move;
        bool twoNames; // the file has the second name other.ini from the start: written in place
    };
    const Row rows[] = {
        {"renamed away by the folder's owner", Move::RenamedAway, false},
        {"removed by a member", Move::Removed, false},
        {"saved by rename by a member", Move::SavedByRename, false},
        {"given a second name by its owner", Move::GivenASecondName, false},
        {"of two names, renamed away", Move::RenamedAway, true},
        {"of two names, removed", Move::Removed, true},
        {"of two names, saved by rename", Move::SavedByRename, true},
    };
    for (const FileSystem& fs : fileSystems())
        for (const Row& row : rows)
            for (const bool engine : {false, true}) {
                SCOPED_TRACE(fs.what + ", " + row.what +
                             (engine ? ", the engine's writer holds it" : ", the settings writer holds it"));
                const auto dir = folderOn(fs);
                const std::string file = dir->path() + "app.ini";
                writeFile(file, "old\n");
                ASSERT_EQ(::chown(file.c_str(), kHolderId, kGroupId), 0);
                ASSERT_EQ(::chmod(file.c_str(), 0660), 0);
                if (row.twoNames) {
                    ASSERT_EQ(::link(file.c_str(), (dir->path() + "other.ini").c_str()), 0);
                }
                ASSERT_EQ(::chown(dir->path().c_str(), kOwnerId, kGroupId), 0);
                ASSERT_EQ(::chmod(dir->path().c_str(), 02770), 0);
                LockWait wait(10s);
                HeldSave first([&] { return engine ? enginesWriter(file, "A\n") : addKey(file, "A"); }, kHolder);
                ASSERT_TRUE(first.held());
                const std::string folder = dir->path();
                bool acted = false;
                switch (row.move) {
                case Move::RenamedAway:
                    acted = actAs(kFolderOwner,
                                  [&] { return ::rename(file.c_str(), (folder + "kept.ini").c_str()) == 0; });
                    break;
                case Move::Removed:
                    acted = actAs(kActor, [&] { return ::unlink(file.c_str()) == 0; });
                    break;
                case Move::SavedByRename:
                    acted = actAs(kActor, [&] {
                        writeFile(folder + "app.ini.new", readFile(file) + "editor\n");
                        return ::chmod((folder + "app.ini.new").c_str(), 0660) == 0 &&
                               ::rename((folder + "app.ini.new").c_str(), file.c_str()) == 0;
                    });
                    break;
                case Move::GivenASecondName:
                    acted = actAs(kHolder, [&] { return ::link(file.c_str(), (folder + "link.ini").c_str()) == 0; });
                    break;
                }
                ASSERT_TRUE(acted);
                const bool secondName = row.move == Move::GivenASecondName;
                SaveThatSaysItWaits second([&] { return addKey(secondName ? folder + "link.ini" : file, "B"); },
                                           kSecondWriter);
                EXPECT_EQ(second.waitingOrDone(), secondName) << "the second writer waited for another file";
                first.go();
                const int firstSaved = first.finish();
                EXPECT_EQ(second.finish(), 0) << "the second writer's key was not written";
                // The settings writer begins again on what is there now; the engine's writer finds the
                // file in use where its name moved.
                const bool firstWritten = !engine || secondName;
                EXPECT_EQ(firstSaved, firstWritten ? 0 : 1) << "0 written, 1 in use, 2 failed";
                std::string expected;
                switch (row.move) {
                case Move::RenamedAway:
                case Move::Removed:
                    expected = engine ? "B\n" : "B\nA\n";
                    break;
                case Move::SavedByRename:
                    expected = engine ? "old\neditor\nB\n" : "old\neditor\nB\nA\n";
                    break;
                case Move::GivenASecondName:
                    expected = engine ? "A\nB\n" : "old\nA\nB\n";
                    break;
                }
                EXPECT_EQ(readFile(file), expected) << "a key reported written is not in the file at the name";
                std::vector<std::string> names = {"app.ini"};
                if (row.move == Move::RenamedAway) {
                    EXPECT_EQ(readFile(folder + "kept.ini"), "old\n") << "the file moved away was written";
                    names.push_back("kept.ini");
                }
                if (row.twoNames) {
                    EXPECT_EQ(readFile(folder + "other.ini"), "old\n") << "the file the first writer held was written";
                    names.push_back("other.ini");
                }
                if (secondName) {
                    struct stat a {};
                    struct stat b {};
                    ASSERT_EQ(::stat(file.c_str(), &a), 0);
                    ASSERT_EQ(::stat((folder + "link.ini").c_str(), &b), 0);
                    EXPECT_EQ(a.st_ino, b.st_ino) << "the two names lead to two files";
                    names.push_back("link.ini");
                }
                std::sort(names.begin(), names.end());
                EXPECT_EQ(namesIn(folder), names);
            }
}

// The same under load: three members each add 300 keys to one file by read-modify-write while
// another member renames the file away every 50 ms and then adds a key of its own (to the new file
// it makes at the name, while the one it renamed away may still be held; a member writes another
// member's file in place, its owner by rename: both ways meet the move). Every key a writer
// reports written is in one of the files (the one at the name, or one renamed away), and no key
// reported refused is in any. (A file renamed away between a writer's look at the name and its
// rename keeps the old content, which the new file at the name carries too: a key may be in two
// files, never in none.)
TEST(TargetLocks, KeysReportedWrittenStayWhileAMemberRenamesTheFileAwayAgainAndAgain)
{
    MVK_REQUIRE(::geteuid() == 0, "root, to run the writers and the folder's users as other users");
    constexpr int kKeys = 300;
    const Who writers[] = {kHolder, kSecondWriter, {kMemberId, kMemberId, {kGroupId}}, kActor};
    constexpr int kRenamer = 3;
    // On a tmpfs where the test can mount one: saves that wait for no disk keep the run short.
    filesystems::OtherFileSystem memory(filesystems::Kind::Tmpfs);
    TempDir dir(memory.ready() ? memory.path() : std::string());
    TempDir results;
    ASSERT_EQ(::chmod(results.path().c_str(), 0777), 0);
    ASSERT_EQ(::chown(dir.path().c_str(), kOwnerId, kGroupId), 0);
    ASSERT_EQ(::chmod(dir.path().c_str(), 02770), 0);
    const std::string file = dir / "app.ini";
    const std::string folder = dir.path();
    const std::string stop = results / "stop";
    std::vector<pid_t> children;
    for (int w = 0; w < 4; ++w) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            ::umask(002);
            if (!writers[w].become())
                ::_exit(90);
            SetFileLockWait(10s);
            std::string report;
            for (int i = 0; w == kRenamer ? ::access(stop.c_str(), F_OK) != 0 : i < kKeys; ++i) {
                if (w == kRenamer) {
                    ::usleep(50000);
                    (void)::rename(file.c_str(), (folder + "away" + std::to_string(i) + ".ini").c_str());
                }
                const std::string key = "w" + std::to_string(w) + "k" + std::to_string(i);
                // Each writer holds the file a while, so that the renamer finds it held.
                const Outcome outcome = addKey(file, key, w == kRenamer ? 0ms : 3ms);
                report += key + " " + nameOf(outcome) + "\n";
            }
            writeFile(results / ("writer" + std::to_string(w)), report);
            ::_exit(0);
        }
        children.push_back(child);
    }
    for (int w = 0; w < kRenamer; ++w)
        EXPECT_EQ(exitCodeOf(children[static_cast<std::size_t>(w)]), 0);
    writeFile(stop, "");
    EXPECT_EQ(exitCodeOf(children[kRenamer]), 0);
    std::set<std::string> written;
    std::set<std::string> refused;
    for (int w = 0; w < 4; ++w)
        for (const std::string& line : linesOf(readFile(results / ("writer" + std::to_string(w))))) {
            const std::string key = line.substr(0, line.find(' '));
            (line.substr(key.size() + 1) == "written" ? written : refused).insert(key);
        }
    EXPECT_GE(written.size() + refused.size(), 3u * kKeys);
    std::set<std::string> found;
    const std::vector<std::string> files = namesIn(folder);
    for (const std::string& name : files)
        for (const std::string& key : linesOf(readFile(folder + name)))
            found.insert(key);
    EXPECT_GT(files.size(), 2u) << "the file was not renamed away while the writers saved";
    int lost = 0;
    for (const std::string& key : written)
        lost += found.count(key) == 0 ? 1 : 0;
    EXPECT_EQ(lost, 0) << lost << " of " << written.size() << " keys reported written are in no file";
    for (const std::string& key : found)
        EXPECT_EQ(refused.count(key), 0u) << key << " was reported refused";
}

namespace {

// A grid file of one 1 x 1 degree top-level grid named `name` at (lon, lat) degrees.
std::string oneGrid(const std::string& name, int lon, int lat)
{
    pravixtest::Craft craft;
    craft.grids[0].name = name;
    craft.grids[0].sLat = lat * 3600.0;
    craft.grids[0].nLat = (lat + 1) * 3600.0;
    craft.grids[0].eLong = -(lon + 1) * 3600.0;
    craft.grids[0].wLong = -lon * 3600.0;
    return craft.bytes();
}

// The names of a grid file's sub-grids, in its order.
std::string gridNames(const std::string& path)
{
    pravix::LoadedFile loaded;
    pravix::Error error;
    if (!pravix::loadFile(path, pravix::FileKind::Binary, false, loaded, error))
        return "(unreadable)";
    std::string names;
    for (const pravix::SubGrid& grid : loaded.file.grids)
        names += pravix::trimmed(grid.name) + " ";
    return names;
}

Outcome importInto(const std::string& source, const std::string& target)
{
    pravix::Error error;
    unsigned added = 0;
    if (pravix::importGrid(source, target, 1, added, error))
        return Outcome::Written;
    return error.code == pravix::Code::FileInUse ? Outcome::InUse : Outcome::Failed;
}

} // namespace

// The engine's import reads the target and writes it with a grid added. While one import holds the
// target, its name is moved: saved by rename by another program, and a second import adds its grid
// to the file now there; or renamed away (the second import finds no target). The first finds the
// target in use and writes nothing: the second's grid is in the file at the name, and the file
// renamed away is as it was. Where the target gains a second name meanwhile instead, the second
// import (through that name) waits for the first, and both grids are in the one file both names
// lead to.
TEST(TargetLocks, AnImportWhoseTargetsNameMovesMeanwhileIsInUseAndLosesNothing)
{
    for (const Move move : {Move::RenamedAway, Move::SavedByRename, Move::GivenASecondName}) {
        SCOPED_TRACE(move == Move::RenamedAway ? "renamed away" : move == Move::SavedByRename ? "saved by rename"
                                                                                             : "given a second name");
        TempDir dir;
        const std::string target = dir / "target.gsb";
        writeFile(target, oneGrid("BASE", 0, 0));
        writeFile(dir / "first.gsb", oneGrid("FIRST", 10, 10));
        writeFile(dir / "second.gsb", oneGrid("SECOND", 20, 20));
        LockWait wait(10s);
        HeldSave first([&] { return importInto(dir / "first.gsb", target); }, kRoot);
        ASSERT_TRUE(first.held());
        switch (move) {
        case Move::RenamedAway:
            ASSERT_EQ(::rename(target.c_str(), (dir / "kept.gsb").c_str()), 0);
            break;
        case Move::SavedByRename:
            writeFile(dir / "copy.gsb", readFile(target));
            ASSERT_EQ(::rename((dir / "copy.gsb").c_str(), target.c_str()), 0);
            break;
        default:
            ASSERT_EQ(::link(target.c_str(), (dir / "link.gsb").c_str()), 0);
            break;
        }
        const bool secondName = move == Move::GivenASecondName;
        SaveThatSaysItWaits second(
            [&] { return importInto(dir / "second.gsb", secondName ? dir / "link.gsb" : target); }, kRoot, true);
        if (second.waitingOrDone())
            std::this_thread::sleep_for(100ms); // about to wait for the first: let it ask
        first.go();
        EXPECT_EQ(first.finish(), secondName ? 0 : 1) << "0 written, 1 in use, 2 failed";
        // Where the target was renamed away, the second import finds no target to import into.
        EXPECT_EQ(second.finish(), move == Move::RenamedAway ? 2 : 0) << "0 written, 1 in use, 2 failed";
        std::vector<std::string> names = {"first.gsb", "second.gsb"};
        if (move == Move::RenamedAway) {
            EXPECT_EQ(gridNames(dir / "kept.gsb"), "BASE ") << "the file renamed away was written";
            names.push_back("kept.gsb");
        } else {
            EXPECT_EQ(gridNames(target), secondName ? "BASE FIRST SECOND " : "BASE SECOND ");
            names.push_back("target.gsb");
        }
        if (secondName) {
            struct stat a {};
            struct stat b {};
            ASSERT_EQ(::stat(target.c_str(), &a), 0);
            ASSERT_EQ(::stat((dir / "link.gsb").c_str(), &b), 0);
            EXPECT_EQ(a.st_ino, b.st_ino) << "the two names lead to two files";
            names.push_back("link.gsb");
        }
        std::sort(names.begin(), names.end());
        EXPECT_EQ(namesIn(dir.path()), names);
    }
}

// Three writers of one file, each saving it 1000 times (saves of microseconds on a tmpfs, where
// the test can mount one), with no reader: each gets its turn within its wait, none reports the
// file in use. A writer that waits is woken when the lock is let go and asks for the file now at the
// name at once; one that tried again every few milliseconds would find the file taken each time
// by the writer that just let it go.
TEST(TargetLocks, ThreeWritersOfOneFileEachGetTheirTurn)
{
    constexpr int kSaves = 1000;
    filesystems::OtherFileSystem memory(filesystems::Kind::Tmpfs);
    TempDir dir(memory.ready() ? memory.path() : std::string());
    const std::string file = dir / "shared.ini";
    std::vector<pid_t> children;
    for (int w = 0; w < 3; ++w) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            SetFileLockWait(3s);
            int inUse = 0;
            for (int i = 0; i < kSaves; ++i)
                inUse += addKey(file, "w" + std::to_string(w) + "k" + std::to_string(i)) == Outcome::InUse ? 1 : 0;
            ::_exit(std::min(inUse, 200));
        }
        children.push_back(child);
    }
    for (pid_t child : children)
        EXPECT_EQ(exitCodeOf(child), 0) << "saves found the file in use";
    EXPECT_EQ(linesOf(readFile(file)).size(), 3u * kSaves);
}
