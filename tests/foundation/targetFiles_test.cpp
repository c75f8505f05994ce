// How the two writers that replace whole files (the whole-file writer and the engine's TargetFile)
// lock their targets, and what a replaced file keeps. Locks: writers of different files, new files
// in one folder among them, never wait for each other (not even when another program locks the
// folder); writers of one file follow one another, so no read-modify-write loses another's change;
// a writer holding a file makes another fail as "in use" after the wait, where the file is there. Access: the new file keeps
// the old one's ACL and extended attributes (a named user keeps access, the owning group gains none,
// file capabilities never go along); where the ACL cannot go along, the mode gives no one more
// access than the ACL did, and an ACL the folder hands down gives a replaced file nothing. A file the
// user may write but not read is replaced without being read.
#define MVK_TESTS_HOOKS_ONLY
#include "../common/fileCreation.h"
#include "../common/syncRecorder.h"
#undef MVK_TESTS_HOOKS_ONLY

#include "ntv2_io.h"
#include "platform/sys/files.h"
#include "platform/targetfiles/sha256.h"
#include "platform/targetfiles/stepHook.h"
#include "posixAcl.h"
#include "tempDir.h"
#include "namingWays.h"
#include "twoWriters.h"
#include "../common/fileLocks.h"
#include "../common/ordinaryUser.h"
#include "../common/require.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <pwd.h>
#include <initializer_list>
#include <memory>
#include <string>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;

namespace {

using namespace twowriters;

// While a writer holds its target with its data written (the hook before its sync), it waits until
// a file stands at g_holdUntilThere (where that is empty: until its process is ended); when
// g_heldPipe is open it first says so there.
int g_heldPipe = -1;
std::string g_holdUntilThere;
void holdTarget()
{
    if (g_heldPipe >= 0) {
        (void)!::write(g_heldPipe, "h", 1);
        g_heldPipe = -1;
    }
    if (g_holdUntilThere.empty()) {
        for (;;)
            ::pause();
    }
    while (::access(g_holdUntilThere.c_str(), F_OK) != 0)
        std::this_thread::sleep_for(5ms);
}

// Holds a writer once its new content is in place, before it lets its lock go (as holdTarget()).
void holdWhenPlaced(targetfiles::Step step)
{
    if (step == targetfiles::Step::Placed)
        holdTarget();
}

// A write of `file` by the whole-file writer in another process (as the user `become` makes it,
// where given), held with its data written (or, whenPlaced, once its content is in place) until a
// file stands at untilThere (where given) or until the holder is destroyed.
class HeldWrite {
public:
    HeldWrite(const std::string& file, const std::function<bool()>& become = {}, const std::string& untilThere = {},
              bool whenPlaced = false)
    {
        int held[2];
        if (::pipe(held) != 0)
            return;
        _pid = ::fork();
        if (_pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (become && !become())
                ::_exit(1);
            g_heldPipe = held[1];
            g_holdUntilThere = untilThere;
            if (whenPlaced)
                targetfiles::setStepHook(&holdWhenPlaced);
            else
                syncrecorder::beforeFileSync() = &holdTarget;
            ::_exit(writeWholeFile(file, "held") ? 0 : 1);
        }
        char said = 0;
        _held = _pid > 0 && ::read(held[0], &said, 1) == 1;
        ::close(held[0]);
        ::close(held[1]);
    }
    ~HeldWrite()
    {
        if (_pid > 0) {
            ::kill(_pid, SIGKILL);
            ::waitpid(_pid, nullptr, 0);
        }
    }
    HeldWrite(const HeldWrite&) = delete;
    HeldWrite& operator=(const HeldWrite&) = delete;
    bool held() const { return _held; }
    // Waits for the write to end; whether it was written.
    bool finish()
    {
        const int code = exitCodeOf(_pid);
        _pid = -1;
        return code == 0;
    }

private:
    pid_t _pid = -1;
    bool _held = false;
};

// Turns the process into that user and group with those further groups (as root).
bool becomeUser(uid_t uid, gid_t gid, const std::vector<gid_t>& groups)
{
    return ::setgroups(groups.size(), groups.data()) == 0 && ::setgid(gid) == 0 && ::setuid(uid) == 0;
}


std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at));
        at = end == std::string::npos ? text.size() : end + 1;
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Writers that meet: each, once it is at the point of the write where the test stops it, waits
// there until `of` writers are (threads of this process and the processes it forks alike), or until
// the meeting's end (kEventWait after it was called, one end for all: a hang).
struct Meeting {
    int of = 0;
    std::chrono::steady_clock::time_point end = std::chrono::steady_clock::now() + kEventWait;
    std::atomic<int> arrived{0};
    std::atomic<int> met{0}; // those that found all the others there
};
Meeting* g_meeting = nullptr;
thread_local bool t_arrived = false;
void meetTheOthers()
{
    if (t_arrived)
        return;
    t_arrived = true;
    g_meeting->arrived.fetch_add(1);
    while (g_meeting->arrived.load() < g_meeting->of && std::chrono::steady_clock::now() < g_meeting->end)
        ::usleep(1000);
    if (g_meeting->arrived.load() >= g_meeting->of)
        g_meeting->met.fetch_add(1);
}

} // namespace

// Fourteen writers of new files in one folder at the same time, seven of each kind, in threads and
// in processes, while another program holds a lock on the folder itself: each holds its new file
// (its data written, before its sync) until all fourteen hold theirs, so none waits for another,
// and all are written.
TEST(TargetLocks, WritersOfDifferentNewFilesInOneFolderDoNotWaitForEachOther)
{
    TempDir dir;
    LockHolder folderLock(dir.path());
    ASSERT_TRUE(folderLock.holding());
    constexpr int kThreads = 4;
    constexpr int kProcesses = 3;
    constexpr int kWriterCount = 2 * (kThreads + kProcesses);
    Shared<Meeting> meeting;
    ASSERT_NE(meeting.get(), nullptr);
    meeting->of = kWriterCount;
    g_meeting = meeting.get();
    syncrecorder::beforeFileSync() = &meetTheOthers;
    std::vector<std::string> names;
    std::vector<pid_t> children;
    for (const Writer& writer : kWriters)
        for (int p = 0; p < kProcesses; ++p) {
            const std::string name = std::string(writer.name).substr(0, 3) + "_process" + std::to_string(p);
            names.push_back(name);
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                ::prctl(PR_SET_PDEATHSIG, SIGKILL);
                ::_exit(static_cast<int>(writer.write(dir / name, name)));
            }
            children.push_back(child);
        }
    std::vector<std::thread> threads;
    std::vector<Outcome> outcomes(2 * kThreads, Outcome::Failed);
    for (const Writer& writer : kWriters)
        for (int t = 0; t < kThreads; ++t) {
            const std::string name = std::string(writer.name).substr(0, 3) + "_thread" + std::to_string(t);
            names.push_back(name);
            Outcome& outcome = outcomes[threads.size()];
            threads.emplace_back([&dir, &outcome, write = writer.write, name] { outcome = write(dir / name, name); });
        }
    for (std::thread& t : threads)
        t.join();
    std::vector<int> codes;
    for (pid_t child : children)
        codes.push_back(exitCodeOf(child));
    syncrecorder::beforeFileSync() = nullptr;
    g_meeting = nullptr;

    EXPECT_EQ(meeting->met.load(), kWriterCount)
        << "the writers waited for each other: " << meeting->met.load() << " of " << kWriterCount
        << " found all the others holding their files";
    for (Outcome outcome : outcomes)
        EXPECT_EQ(outcome, Outcome::Written) << nameOf(outcome);
    for (int code : codes)
        EXPECT_EQ(code, static_cast<int>(Outcome::Written)) << "0 written, 1 in use, 2 failed";
    for (const std::string& name : names)
        EXPECT_EQ(readFile(dir / name), name);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(namesIn(dir.path()), names);
}

// Three read-modify-writes of one new file at the same time, by the settings writer in a thread and
// in two other processes, each making its change while the others make theirs (it waits in its
// change until all three are in theirs): they follow one another (the two whose new files come
// second begin again on the file before theirs), and every change is in the file; whichever way the
// writers' new files are made and named, and no temporary name stays.
TEST(TargetLocks, WritersOfOneNewFileFollowOneAnotherAndKeepEveryChange)
{
    for (const namingways::Way& way : namingways::kWays) {
        SCOPED_TRACE(way.what);
        namingways::Scope naming(way);
        TempDir dir;
        const std::string file = dir / "shared.txt";
        Shared<Meeting> meeting;
        ASSERT_NE(meeting.get(), nullptr);
        meeting->of = 3;
        g_meeting = meeting.get();
        Shared<std::atomic<int>> rounds;
        ASSERT_NE(rounds.get(), nullptr);
        LockWait wait(kEventWait);
        const auto add = [&file, &rounds](const std::string& line) {
            return rewriteFile(file, [&](std::string& content) {
                rounds->fetch_add(1);
                meetTheOthers();
                content += line + "\n";
                return true;
            });
        };
        std::vector<pid_t> children;
        for (const char* line : {"first process", "second process"}) {
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                ::prctl(PR_SET_PDEATHSIG, SIGKILL);
                ::_exit(add(line) ? 0 : 1);
            }
            children.push_back(child);
        }
        bool threadWrote = false;
        std::thread thread([&] { threadWrote = add("thread"); });
        thread.join();
        for (pid_t child : children)
            EXPECT_EQ(exitCodeOf(child), 0);
        g_meeting = nullptr;
        EXPECT_TRUE(threadWrote);
        EXPECT_EQ(meeting->met.load(), 3) << "the writers did not make their changes at once";
        EXPECT_GE(rounds->load(), 5) << "the writers whose new files came second did not begin again";
        EXPECT_EQ(linesOf(readFile(file)), (std::vector<std::string>{"first process", "second process", "thread"}));
        EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"shared.txt"});
    }
}

// While a writer holds a file, the whole-file writer in another process (an existing file from the
// start, a new one once it has its name), each writer of the same file fails as "in use" after its
// wait and the file stays as it was; held by the engine's writer in this thread (which only this
// thread can let go), it is "in use" at once, new or existing. A new file that another process's
// writer has not yet given its name holds no one up: it is written at once, and the other's comes
// after it.
TEST(TargetLocks, AWriterHoldingTheFileMakesTheOtherFailAsInUseAfterTheWait)
{
    enum class Holder { EngineHere, OtherProcess, OtherProcessBeforeItsName };
    for (bool exists : {false, true})
        for (const Holder holder : {Holder::EngineHere, Holder::OtherProcess, Holder::OtherProcessBeforeItsName})
            for (const Writer& writer : kWriters) {
                if (exists && holder == Holder::OtherProcessBeforeItsName)
                    continue;
                SCOPED_TRACE(std::string(writer.name) + (exists ? ", existing file" : ", new file") +
                             (holder == Holder::EngineHere     ? ", held by the engine here"
                              : holder == Holder::OtherProcess ? ", held by another process"
                                                               : ", made by another process, not yet named"));
                TempDir dir;
                const std::string file = dir / "held.dat";
                if (exists)
                    writeFile(file, "old");
                pravix::TargetFile engineHolds;
                std::unique_ptr<HeldWrite> otherProcessHolds;
                if (holder == Holder::EngineHere) {
                    pravix::Error error;
                    ASSERT_TRUE(engineHolds.open(file, error));
                } else {
                    const bool beforeItsName = holder == Holder::OtherProcessBeforeItsName;
                    otherProcessHolds = std::make_unique<HeldWrite>(
                        file, std::function<bool()>{}, beforeItsName ? file : std::string(), !exists && !beforeItsName);
                    ASSERT_TRUE(otherProcessHolds->held()) << "the holder did not take the file";
                }
                Outcome outcome = Outcome::Failed;
                int served = 0;
                {
                    const WaitRunsOut wait;
                    outcome = writer.write(file, "waiter");
                    served = wait.served();
                }
                if (holder == Holder::OtherProcessBeforeItsName) {
                    EXPECT_EQ(outcome, Outcome::Written) << nameOf(outcome);
                    EXPECT_EQ(served, 0) << "the writer waited for a file that had no name yet";
                    EXPECT_TRUE(otherProcessHolds->finish()) << "the other writer did not write after it";
                    EXPECT_EQ(readFile(file), "held");
                    continue;
                }
                otherProcessHolds.reset();
                EXPECT_EQ(outcome, Outcome::InUse) << nameOf(outcome);
                if (holder == Holder::EngineHere) {
                    EXPECT_EQ(served, 0) << "a target this thread holds was waited for";
                } else {
                    EXPECT_EQ(served, 1) << "not waited for";
                }
                if (exists) {
                    EXPECT_EQ(readFile(file), "old");
                } else if (holder == Holder::OtherProcess) {
                    EXPECT_EQ(readFile(file), "held");
                } else {
                    EXPECT_FALSE(PathIsFile(file));
                }
            }
}

// The SHA-256 in a long file's kept-copy name: the standard's test values, lengths at the edges of
// its padding, a message of many blocks.
TEST(TargetLocks, Sha256OfKnownTexts)
{
    const std::pair<std::string, const char*> known[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
        {std::string(63, 'a'), "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34"},
        {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
        {std::string(119, 'a'), "31eba51c313a5c08226adf18d4a359cfdfd8d2e816b13f4af952f7ea6584dcfb"},
        {std::string(120, 'a'), "2f3d335432c70b580af0e8e1b3674a7c020d683aa5f73aaaedfdc55af904c21c"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& [text, hash] : known)
        EXPECT_EQ(targetfiles::sha256Hex(text), hash) << text.size() << " bytes";
}

namespace {

// The users and group of the access checks (root gives them files; no account is needed).
constexpr uid_t kNamedUserId = 4242;
constexpr uid_t kGroupMemberId = 4343;
constexpr gid_t kGroupId = 4444;
constexpr uid_t kOtherUserId = 4545;

mode_t modeOf(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Whether the folder's file system keeps access ACLs and user attributes.
bool haveAclsAndAttributes(const std::string& folder)
{
    const std::string probe = folder + ".probe";
    writeFile(probe, "");
    const bool have = setAttribute(probe, kAccessAcl,
                                   aclOf({{kOwner, 6, kNoId}, {kNamedUser, 4, kNamedUserId}, {kOwningGroup, 4, kNoId},
                                          {kMask, 4, kNoId}, {kOthers, 0, kNoId}})) &&
                      setAttribute(probe, "user.probe", "1");
    ::unlink(probe.c_str());
    return have;
}

// Whether a process of that user and group may open the file so (as root only; -1 when the check
// could not run).
int mayOpen(uid_t uid, gid_t gid, const std::string& path, int flags)
{
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
            ::_exit(255);
        ::_exit(::open(path.c_str(), flags) >= 0 ? 1 : 0);
    }
    const int code = exitCodeOf(child);
    return code == 255 ? -1 : code;
}

} // namespace

// A file with an ACL (a named user may write, the owning group only read, though the mask lets it
// write) and user attributes keeps them when it is replaced: the named user can still write it, the
// group still only read it, others nothing; its mode bits stay; a file capability never goes along.
TEST(AccessRules, AReplacedFileKeepsItsAclAndAttributes)
{
    TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0711), 0); // the users below reach the file
    MVK_REQUIRE(haveAclsAndAttributes(dir.path()), "POSIX ACLs and user attributes on the file system of " + dir.path());
    const bool root = ::geteuid() == 0;
    const std::string acl = aclOf({{kOwner, 6, kNoId}, {kNamedUser, 6, kNamedUserId}, {kOwningGroup, 4, kNoId},
                                   {kMask, 6, kNoId}, {kOthers, 0, kNoId}});
    // A file capability as the kernel stores it (revision 2, effective; CAP_NET_BIND_SERVICE).
    const std::string capability("\x01\x00\x00\x02\x00\x04\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00", 20);
    for (const Writer& writer : kWriters) {
        SCOPED_TRACE(writer.name);
        const std::string file = dir / "shared.dat";
        writeFile(file, "old");
        if (root) {
            ASSERT_EQ(::chown(file.c_str(), 0, kGroupId), 0);
        }
        ASSERT_TRUE(setAttribute(file, kAccessAcl, acl));
        ASSERT_TRUE(setAttribute(file, "user.origin", "survey 2024"));
        ASSERT_TRUE(setAttribute(file, "user.empty", ""));
        if (root) {
            ASSERT_TRUE(setAttribute(file, kCapabilities, capability));
        }
        ASSERT_EQ(modeOf(file), 0660u);

        ASSERT_EQ(writer.write(file, "new"), Outcome::Written);
        EXPECT_EQ(readFile(file), "new");
        EXPECT_TRUE(attribute(file, kAccessAcl) == acl) << "the ACL was not kept";
        EXPECT_EQ(modeOf(file), 0660u) << std::oct << modeOf(file);
        EXPECT_EQ(attribute(file, "user.origin"), "survey 2024");
        EXPECT_EQ(attribute(file, "user.empty"), "");
        EXPECT_EQ(attribute(file, kCapabilities), "(none)");
        if (root) {
            EXPECT_EQ(mayOpen(kNamedUserId, kNamedUserId, file, O_WRONLY), 1) << "the named user lost access";
            EXPECT_EQ(mayOpen(kGroupMemberId, kGroupId, file, O_RDONLY), 1) << "the group lost read access";
            EXPECT_EQ(mayOpen(kGroupMemberId, kGroupId, file, O_WRONLY), 0) << "the group gained write access";
            EXPECT_EQ(mayOpen(kOtherUserId, kOtherUserId, file, O_RDONLY), 0) << "others gained access";
        }
        ::unlink(file.c_str());
    }
}

// Where the ACL cannot be set on the new file, its group and other bits give no more than every
// entry of the ACL gave (named users and groups and the owning group within the mask, others), so
// that an entry that kept a user or a group out still keeps them out; the owner's bits and the other
// attributes stay. An ACL the new file took from the folder's default ACL (a user the old file did
// not name may write) does not stay in its place.
TEST(AccessRules, WhereTheAclCannotGoAlongTheModeGivesNoOneMoreAccess)
{
    TempDir dir;
    MVK_REQUIRE(haveAclsAndAttributes(dir.path()), "POSIX ACLs and user attributes on the file system of " + dir.path());
    struct Case {
        const char* what;
        std::string acl;
        mode_t expected;
    };
    const Case cases[] = {
        {"named user rw-, group r--, mask rw-, others r--",
         aclOf({{kOwner, 6, kNoId}, {kNamedUser, 6, kNamedUserId}, {kOwningGroup, 4, kNoId}, {kMask, 6, kNoId}, {kOthers, 4, kNoId}}),
         0644},
        {"named user rw-, group rw-, mask r--, others r--",
         aclOf({{kOwner, 6, kNoId}, {kNamedUser, 6, kNamedUserId}, {kOwningGroup, 6, kNoId}, {kMask, 4, kNoId}, {kOthers, 4, kNoId}}),
         0644},
        {"named user rw-, group rwx, mask rwx, others r--",
         aclOf({{kOwner, 6, kNoId}, {kNamedUser, 6, kNamedUserId}, {kOwningGroup, 7, kNoId}, {kMask, 7, kNoId}, {kOthers, 4, kNoId}}),
         0644},
        {"named user rw-, group ---, mask rw-, others r--",
         aclOf({{kOwner, 6, kNoId}, {kNamedUser, 6, kNamedUserId}, {kOwningGroup, 0, kNoId}, {kMask, 6, kNoId}, {kOthers, 4, kNoId}}),
         0600},
        {"named user kept out, group r--, mask r--, others r--",
         aclOf({{kOwner, 6, kNoId}, {kNamedUser, 0, kNamedUserId}, {kOwningGroup, 4, kNoId}, {kMask, 4, kNoId}, {kOthers, 4, kNoId}}),
         0600},
        {"named group kept out, group r--, mask r--, others r--",
         aclOf({{kOwner, 6, kNoId}, {kOwningGroup, 4, kNoId}, {kNamedGroup, 0, kGroupId}, {kMask, 4, kNoId}, {kOthers, 4, kNoId}}),
         0600},
        {"named user r--, group rw-, mask rw-, others rw-",
         aclOf({{kOwner, 6, kNoId}, {kNamedUser, 4, kNamedUserId}, {kOwningGroup, 6, kNoId}, {kMask, 6, kNoId}, {kOthers, 6, kNoId}}),
         0644},
        {"named user rw-, group rw-, mask rw-, others rw-",
         aclOf({{kOwner, 6, kNoId}, {kNamedUser, 6, kNamedUserId}, {kOwningGroup, 6, kNoId}, {kMask, 6, kNoId}, {kOthers, 6, kNoId}}),
         0666},
    };
    const std::string folderAcl = aclOf({{kOwner, 7, kNoId}, {kNamedUser, 7, kOtherUserId}, {kOwningGroup, 7, kNoId},
                                         {kMask, 7, kNoId}, {kOthers, 7, kNoId}});
    for (const bool folderHasAcl : {false, true})
        for (const Writer& writer : kWriters)
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(writer.name) + ", " + c.what + (folderHasAcl ? ", folder with a default ACL" : ""));
                if (folderHasAcl) {
                    ASSERT_TRUE(setAttribute(dir.path(), kDefaultAcl, folderAcl));
                }
                const std::string file = dir / "narrowed.dat";
                writeFile(file, "old");
                ASSERT_TRUE(setAttribute(file, kAccessAcl, c.acl));
                ASSERT_TRUE(setAttribute(file, "user.origin", "survey 2024"));
                filecreation::aclCannotBeSet() = true;
                const Outcome outcome = writer.write(file, "new");
                filecreation::aclCannotBeSet() = false;
                ASSERT_EQ(outcome, Outcome::Written);
                EXPECT_EQ(readFile(file), "new");
                EXPECT_EQ(modeOf(file), c.expected) << std::oct << modeOf(file);
                EXPECT_EQ(attribute(file, kAccessAcl), "(none)");
                EXPECT_EQ(attribute(file, "user.origin"), "survey 2024");
                ::unlink(file.c_str());
                (void)::removexattr(dir.path().c_str(), kDefaultAcl);
            }
}

// A folder's default ACL (a named user may write) reaches the temporary file made there; a file
// that had no ACL does not get one by being replaced, and keeps its mode bits.
TEST(AccessRules, AnAclTheFolderHandsDownGivesAReplacedFileNothing)
{
    TempDir dir;
    MVK_REQUIRE(haveAclsAndAttributes(dir.path()), "POSIX ACLs and user attributes on the file system of " + dir.path());
    for (const Writer& writer : kWriters) {
        SCOPED_TRACE(writer.name);
        const std::string file = dir / "plain.dat";
        writeFile(file, "old");
        ASSERT_EQ(::chmod(file.c_str(), 0664), 0);
        ASSERT_TRUE(setAttribute(dir.path(), kDefaultAcl,
                                 aclOf({{kOwner, 7, kNoId}, {kNamedUser, 7, kNamedUserId}, {kOwningGroup, 5, kNoId},
                                        {kMask, 7, kNoId}, {kOthers, 5, kNoId}})));
        ASSERT_EQ(writer.write(file, "new"), Outcome::Written);
        ASSERT_EQ(::removexattr(dir.path().c_str(), kDefaultAcl), 0);
        EXPECT_EQ(readFile(file), "new");
        EXPECT_EQ(attribute(file, kAccessAcl), "(none)") << "the replaced file got an ACL";
        EXPECT_EQ(modeOf(file), 0664u) << std::oct << modeOf(file);
        ::unlink(file.c_str());
    }
}

// A new file gets the access any program's new file of that folder gets, judged against a file the
// test makes there itself with mode 0666: with the folder's default ACL, the ACL the kernel makes of
// it (the umask does not count), so that a named user the folder lets write can write the new file;
// without one, 0666 less the umask.
TEST(AccessRules, ANewFileGetsWhatAnyNewFileOfItsFolderGets)
{
    TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0711), 0); // the users below reach the file
    MVK_REQUIRE(haveAclsAndAttributes(dir.path()), "POSIX ACLs and user attributes on the file system of " + dir.path());
    const bool root = ::geteuid() == 0;
    struct Case {
        const char* what;
        std::string defaultAcl; // empty: none
        mode_t umask;
        bool namedUserWrites;
    };
    const Case cases[] = {
        {"no default ACL, umask 022", "", 022, false},
        {"no default ACL, umask 027", "", 027, false},
        {"a named user may write, umask 022",
         aclOf({{kOwner, 7, kNoId}, {kNamedUser, 7, kNamedUserId}, {kOwningGroup, 5, kNoId}, {kMask, 7, kNoId}, {kOthers, 5, kNoId}}),
         022, true},
        {"a named user may read, mask r-x, umask 077",
         aclOf({{kOwner, 6, kNoId}, {kNamedUser, 6, kNamedUserId}, {kOwningGroup, 4, kNoId}, {kMask, 5, kNoId}, {kOthers, 0, kNoId}}),
         077, false},
        {"owner, group rwx and others only, umask 077", aclOf({{kOwner, 7, kNoId}, {kOwningGroup, 7, kNoId}, {kOthers, 4, kNoId}}), 077,
         false},
    };
    const mode_t saved = ::umask(022);
    for (const Case& c : cases)
        for (const Writer& writer : kWriters) {
            SCOPED_TRACE(std::string(c.what) + ", " + writer.name);
            if (c.defaultAcl.empty())
                (void)::removexattr(dir.path().c_str(), kDefaultAcl);
            else
                ASSERT_TRUE(setAttribute(dir.path(), kDefaultAcl, c.defaultAcl));
            ::umask(c.umask);
            const std::string file = dir / "new.dat";
            const std::string reference = dir / "reference.dat";
            const int made = ::open(reference.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0666);
            ASSERT_GE(made, 0);
            ::close(made);
            const Outcome outcome = writer.write(file, "new");
            ::umask(022);
            ASSERT_EQ(outcome, Outcome::Written);
            EXPECT_EQ(readFile(file), "new");
            EXPECT_EQ(modeOf(file), modeOf(reference)) << std::oct << modeOf(file) << " against " << modeOf(reference);
            EXPECT_TRUE(attribute(file, kAccessAcl) == attribute(reference, kAccessAcl)) << "another ACL than a new file's";
            if (root && !c.defaultAcl.empty()) {
                EXPECT_EQ(mayOpen(kNamedUserId, kNamedUserId, file, O_WRONLY), c.namedUserWrites ? 1 : 0);
                EXPECT_EQ(mayOpen(kNamedUserId, kNamedUserId, file, O_RDONLY), 1);
            }
            ::unlink(file.c_str());
            ::unlink(reference.c_str());
        }
    (void)::removexattr(dir.path().c_str(), kDefaultAcl);
    ::umask(saved);
}

// As an ordinary user, a file that user may write but not read (mode 0200) is replaced, by both
// writers, and keeps its mode.
TEST(WriteWithoutReading, AFileTheUserMayWriteButNotReadIsReplaced)
{
    OrdinaryUser user;
    MVK_REQUIRE(user.ready(), "an ordinary user (\"nobody\") to drop root's rights to");
    int n = 0;
    for (const Writer& writer : kWriters) {
        SCOPED_TRACE(writer.name);
        const std::string file = user / ("w" + std::to_string(n++) + ".dat");
        const int result = user.run([&]() -> int {
            writeFile(file, "old");
            if (::chmod(file.c_str(), 0200) != 0)
                return 10;
            const Outcome outcome = writer.write(file, "new");
            if (outcome != Outcome::Written)
                return 1;
            return modeOf(file) == 0200 ? 0 : 2;
        });
        EXPECT_EQ(result, 0) << "1 not written, 2 mode; 10, -1 set-up";
        ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
        EXPECT_EQ(readFile(file), "new");
    }
}


// In a folder a group shares (2770), two of its members write one file of the group's: the second
// waits for the first and then finds the file in use; a file of another name is written at once.
TEST(TargetLocks, MembersOfAGroupWritingOneFileInTheirFolderMeet)
{
    MVK_REQUIRE(::geteuid() == 0, "root, to become the group's members");
    TempDir dir;
    ASSERT_EQ(::chown(dir.path().c_str(), 0, kGroupId), 0);
    ASSERT_EQ(::chmod(dir.path().c_str(), 02770), 0);
    const std::string file = dir / "shared.gsb";
    writeFile(file, "old");
    ASSERT_EQ(::chown(file.c_str(), 0, kGroupId), 0);
    ASSERT_EQ(::chmod(file.c_str(), 0660), 0);
    HeldWrite first(file, [] { return becomeUser(kNamedUserId, kNamedUserId, {kGroupId}); });
    ASSERT_TRUE(first.held());
    const int result = runAsUser(kGroupMemberId, kGroupMemberId, {kGroupId}, [&]() -> int {
        const WaitRunsOut wait;
        const bool sameWritten = writeWholeFile(file, "second");
        if (sameWritten || LastWriteFault() != WriteFault::InUse || wait.served() != 1)
            return 1;
        return writeWholeFile(dir / "other.gsb", "second") && wait.served() == 1 ? 0 : 2;
    });
    EXPECT_EQ(result, 0) << "1 the second writer of the file did not wait and find it in use, 2 another file not "
                            "written at once";
}

// A writer of a file holds no file of the same name in another folder: the other file is written
// at once.
TEST(TargetLocks, AFileOfTheSameNameInAnotherFolderIsNotHeld)
{
    TempDir first;
    TempDir second;
    for (const bool exists : {false, true})
        for (const Writer& writer : kWriters) {
            SCOPED_TRACE(std::string(writer.name) + (exists ? ", existing files" : ", new files"));
            if (exists) {
                writeFile(first / "grid.gsb", "old");
                writeFile(second / "grid.gsb", "old");
            }
            pravix::Error error;
            pravix::TargetFile holds;
            ASSERT_TRUE(holds.open(first / "grid.gsb", error));
            const WaitRunsOut wait;
            EXPECT_EQ(writer.write(second / "grid.gsb", "new"), Outcome::Written);
            EXPECT_EQ(wait.served(), 0) << "the writer waited";
        }
}

// A target another program replaces while its writer waits for the lock on it: the writer takes
// the file now there, and the new file gets that file's mode, not the one the old file had.
TEST(TargetLocks, ATargetReplacedWhileItsWriterWaitsKeepsTheReplacingFilesMode)
{
    for (const Writer& writer : kWriters) {
        SCOPED_TRACE(writer.name);
        TempDir dir;
        const std::string file = dir / "grid.gsb";
        writeFile(file, "old");
        ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
        LockHolder holder(file);
        ASSERT_TRUE(holder.holding());
        bool replaced = false;
        const WhileWaiting whileWaiting([&] {
            if (replaced)
                return;
            writeFile(dir / "replacing", "replacing");
            replaced = ::chmod((dir / "replacing").c_str(), 0600) == 0 &&
                       ::rename((dir / "replacing").c_str(), file.c_str()) == 0;
            holder.release();
        });
        LockWait wait(kEventWait);
        const Outcome outcome = writer.write(file, "new");
        ASSERT_TRUE(replaced) << "the file was not replaced while the writer waited";
        EXPECT_EQ(outcome, Outcome::Written);
        EXPECT_EQ(readFile(file), "new");
        EXPECT_EQ(modeOf(file), 0600u) << std::oct << modeOf(file);
    }
}

// Where the old file's access cannot be carried whole, the new file gives no one more than the old
// one gave: an ACL that cannot be read leaves the group and others nothing; attributes that cannot
// be listed still let the ACL go along (an entry that keeps a user out stays); an ACL the new file
// took from its folder's default ACL that cannot be removed is closed by its mask (a user it names
// may not write, as the old file did not let that user).
TEST(AccessRules, WhereTheOldAccessCannotBeReadOrUndoneNoOneGetsMore)
{
    TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0711), 0); // the users below reach the file
    MVK_REQUIRE(haveAclsAndAttributes(dir.path()), "POSIX ACLs and user attributes on the file system of " + dir.path());
    const bool root = ::geteuid() == 0;
    const std::string keepsOut = aclOf({{kOwner, 6, kNoId}, {kNamedUser, 0, kNamedUserId}, {kOwningGroup, 4, kNoId},
                                        {kMask, 4, kNoId}, {kOthers, 4, kNoId}});
    const std::string folderAcl = aclOf({{kOwner, 7, kNoId}, {kNamedUser, 7, kNamedUserId}, {kOwningGroup, 7, kNoId},
                                         {kMask, 7, kNoId}, {kOthers, 5, kNoId}});
    struct Case {
        const char* what;
        std::atomic<bool>& (*fault)();
        std::string oldAcl; // empty: none
        bool folderHasAcl;
        mode_t expectedMode;
        std::string expectedAcl;
        bool namedUserReads; // as the old file let that user (through others)
    };
    const Case cases[] = {
        {"the ACL cannot be read", &filecreation::aclCannotBeRead, keepsOut, false, 0600, "(none)", false},
        {"the attributes cannot be listed", &filecreation::attributesCannotBeListed, keepsOut, false, 0644, keepsOut,
         false},
        // The folder's default ACL lets the named user write; with the mask closed the kernel gives
        // that user what others get, as the old file did.
        {"an inherited ACL cannot be removed", &filecreation::aclCannotBeRemoved, "", true, 0604, "(inherited)", true},
    };
    for (const Case& c : cases)
        for (const Writer& writer : kWriters) {
            SCOPED_TRACE(std::string(writer.name) + ", " + c.what);
            const std::string file = dir / "grid.gsb";
            writeFile(file, "old");
            ASSERT_EQ(::chmod(file.c_str(), 0664), 0);
            if (!c.oldAcl.empty()) {
                ASSERT_TRUE(setAttribute(file, kAccessAcl, c.oldAcl));
            }
            if (c.folderHasAcl) {
                ASSERT_TRUE(setAttribute(dir.path(), kDefaultAcl, folderAcl));
            }
            c.fault() = true;
            const Outcome outcome = writer.write(file, "new");
            c.fault() = false;
            (void)::removexattr(dir.path().c_str(), kDefaultAcl);
            ASSERT_EQ(outcome, Outcome::Written);
            EXPECT_EQ(readFile(file), "new");
            EXPECT_EQ(modeOf(file), c.expectedMode) << std::oct << modeOf(file);
            if (c.expectedAcl != "(inherited)") {
                EXPECT_TRUE(attribute(file, kAccessAcl) == c.expectedAcl) << "another ACL";
            }
            if (root) {
                EXPECT_EQ(mayOpen(kNamedUserId, kNamedUserId, file, O_RDONLY), c.namedUserReads ? 1 : 0);
                EXPECT_EQ(mayOpen(kNamedUserId, kNamedUserId, file, O_WRONLY), 0) << "the named user may write it";
            }
            ::unlink(file.c_str());
        }
}

// What depends on the file being there is decided under its lock: while another writer holds the
// new file it has just made, the writer that creates an empty file where none is waits and then
// leaves the other's file whole, and a copy that may not replace a file waits and then fails; where
// the other writer has made its file but not yet given it its name, whichever comes second decides
// on the first one's file, and the other's file is whole at the end. The program's windows are
// served while they wait.
TEST(WholeFileWriter, WhatDependsOnTheFileBeingThereIsDecidedUnderItsLock)
{
    TempDir dir;
    writeFile(dir / "source", "the copy");
    // The other writer, held with its file at its name, goes on once the writer that waits for it
    // serves the windows (a file at "go" tells it).
    const std::string go = dir / "go";
    int served = 0;
    SetWhileFileLockWaits([&served, &go] {
        ++served;
        writeFile(go, "");
    });
    LockWait wait(kEventWait);
    for (const bool placed : {true, false}) {
        SCOPED_TRACE(placed ? "the other's file at its name" : "the other's file not yet at its name");
        ::unlink((dir / "picture.gif").c_str());
        ::unlink((dir / "copy").c_str());
        {
            ::unlink(go.c_str());
            HeldWrite other(dir / "picture.gif", {}, placed ? go : dir / "picture.gif", placed);
            ASSERT_TRUE(other.held());
            createEmptyIfMissing(dir / "picture.gif");
            writeFile(go, ""); // where the writer did not wait, the other goes on now
            EXPECT_TRUE(other.finish());
            EXPECT_EQ(readFile(dir / "picture.gif"), "held") << "a file another writer made was emptied";
        }
        if (placed) {
            EXPECT_GT(served, 0) << "the windows were not served while the writer waited";
        }
        {
            ::unlink(go.c_str());
            HeldWrite other(dir / "copy", {}, placed ? go : dir / "copy", placed);
            ASSERT_TRUE(other.held());
            EXPECT_EQ(CopyFileA(dir / "source", dir / "copy", true), !placed);
            writeFile(go, "");
            EXPECT_TRUE(other.finish());
            EXPECT_EQ(readFile(dir / "copy"), "held");
        }
    }
    SetWhileFileLockWaits({});
    ::unlink(go.c_str());
    createEmptyIfMissing(dir / "new.gif");
    EXPECT_TRUE(PathIsFile(dir / "new.gif"));
    EXPECT_EQ(readFile(dir / "new.gif"), "");
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"copy", "new.gif", "picture.gif", "source"}));
}

// A new copy gets what a file made with the source's permission bits gets in its folder, the umask
// counting (as cp does), and the source's time; an existing copy keeps its own access, its ACL among
// them.
TEST(WholeFileWriter, ACopyAsksForTheSourcesBitsAsANewFileAndAnExistingOneKeepsItsAccess)
{
    TempDir dir;
    MVK_REQUIRE(haveAclsAndAttributes(dir.path()), "POSIX ACLs and user attributes on the file system of " + dir.path());
    struct Case {
        mode_t source, umask, expected;
    };
    const Case cases[] = {{0644, 077, 0600}, {0640, 022, 0640}, {0666, 002, 0664}, {0755, 022, 0755}};
    const mode_t saved = ::umask(022);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.source) + " / umask " + std::to_string(c.umask));
        writeFile(dir / "source", "data");
        ASSERT_EQ(::chmod((dir / "source").c_str(), c.source), 0);
        const struct timespec times[2] = {{1590969600, 0}, {1590969600, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, (dir / "source").c_str(), times, 0), 0);
        ::umask(c.umask);
        const bool copied = CopyFileA(dir / "source", dir / "copy", false);
        ::umask(022);
        ASSERT_TRUE(copied);
        EXPECT_EQ(modeOf(dir / "copy"), c.expected) << std::oct << modeOf(dir / "copy");
        struct stat st {};
        ASSERT_EQ(::stat((dir / "copy").c_str(), &st), 0);
        EXPECT_EQ(st.st_mtime, 1590969600);
        ::unlink((dir / "copy").c_str());
    }
    ::umask(saved);
    writeFile(dir / "copy", "old");
    const std::string acl = aclOf({{kOwner, 6, kNoId}, {kNamedUser, 4, kNamedUserId}, {kOwningGroup, 0, kNoId},
                                   {kMask, 4, kNoId}, {kOthers, 0, kNoId}});
    ASSERT_TRUE(setAttribute(dir / "copy", kAccessAcl, acl));
    ASSERT_EQ(::chmod((dir / "source").c_str(), 0644), 0);
    ASSERT_TRUE(CopyFileA(dir / "source", dir / "copy", false));
    EXPECT_EQ(readFile(dir / "copy"), "data");
    EXPECT_TRUE(attribute(dir / "copy", kAccessAcl) == acl) << "the copy's ACL was dropped";
    EXPECT_EQ(modeOf(dir / "copy"), 0640u) << std::oct << modeOf(dir / "copy");
}

// A read-modify-write reads the old content through the lock it holds, not by the file's name again:
// the file's folder renamed while the writer waits for another writer does not stop it, and the
// change lands in the file in the renamed folder.
TEST(WholeFileWriter, AReadModifyWriteReadsTheFileThroughItsLock)
{
    TempDir dir;
    const std::string folder = dir / "settings";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    writeFile(folder + "/m.ini", "first\n");
    LockHolder holder(folder + "/m.ini");
    ASSERT_TRUE(holder.holding());
    bool renamed = false;
    const WhileWaiting whileWaiting([&] {
        if (renamed)
            return;
        renamed = ::rename(folder.c_str(), (folder + ".moved").c_str()) == 0;
        holder.release();
    });
    LockWait wait(kEventWait);
    const bool written = rewriteFile(folder + "/m.ini", [](std::string& content) {
        content += "second\n";
        return true;
    });
    ASSERT_TRUE(renamed) << "the folder was not renamed while the writer waited";
    EXPECT_TRUE(written);
    EXPECT_EQ(readFile(folder + ".moved/m.ini"), "first\nsecond\n");
}

// Each descriptor of the old content the writer hands out (through its lock) reads it from its
// start, however far an earlier one read: by rename (the file itself) and in place (its copy).
TEST(WholeFileWriter, EachDescriptorOfTheOldContentReadsItFromItsStart)
{
    for (const bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "in place" : "by rename");
        TempDir dir;
        const std::string file = dir / "grid.gsb";
        writeFile(file, "the old content");
        if (inPlace) {
            ASSERT_EQ(::link(file.c_str(), (dir / "second.gsb").c_str()), 0);
        }
        pravix::Error error;
        pravix::TargetFile out;
        ASSERT_TRUE(out.open(file, error));
        for (int read = 0; read < 2; ++read) {
            const int fd = out.readOld();
            ASSERT_GE(fd, 0);
            char buffer[64] = {};
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            ::close(fd);
            EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(std::max<ssize_t>(got, 0))), "the old content")
                << "read " << read;
        }
    }
}
