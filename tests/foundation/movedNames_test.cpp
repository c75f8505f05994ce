// A target whose name is moved, removed, replaced or given a second name while a writer holds it:
// nothing is saved where no name leads, no key reported written is lost, and an import whose
// target moves writes nothing and loses nothing.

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
#include <map>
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
// until go(); finish() waits for it and answers its exit code (0 written, 1 in use, 2 failed, 3 moved).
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

// A save in another process, as `who`, that says when it waits for a lock (the whole-file writer's
// wait; with onceOpened, the engine's: its first pulse once it has opened the target, as the
// engine's writer serves the program's windows at other times too): waitingOrDone() returns once it
// said so or has ended; finish() as every ChildSave's.
int g_sayItWaits = -1;
bool g_targetOpened = false;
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
            if (onceOpened) {
                targetfiles::setStepHook([](targetfiles::Step step) {
                    if (step == targetfiles::Step::TargetOpened)
                        g_targetOpened = true;
                });
                pravix::setPulse([] {
                    if (g_targetOpened)
                        sayItWaits();
                });
            } else {
                SetWhileFileLockWaits(&sayItWaits);
            }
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
// content in place); the engine's writer reports the file moved and writes nothing. The file the
// first writer held keeps its old content where the name no longer leads to it (a file written in
// place has its old content back), and no copy or temporary file stays. The same where the name
// moves after the first writer's last look at it, right before its new file goes there (one name:
// by rename). On every file system at hand. A file of two names (from the start, or given the second
// while held) in that folder, where a member may make names, is refused by both writers where the
// system's protected_hardlinks lets another user make such a name (0, or unreadable: the test sets
// it), and written in place where it is on (1).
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
    using targetfiles::Step;
    for (const hardlinks::Setting setting : hardlinks::kSettings) {
        const hardlinks::SettingScope scope(setting);
        for (const FileSystem& fs : fileSystems())
            for (const Row& row : rows)
                for (const bool engine : {false, true})
                    for (const Step at : {Step::Locked, Step::Exchanging}) {
                        if (at == Step::Exchanging && row.twoNames)
                            continue;
                        // The setting counts only where the file has two names.
                        const bool secondName = row.move == Move::GivenASecondName;
                        if (!row.twoNames && !secondName && setting != hardlinks::Setting::On)
                            continue;
                        SCOPED_TRACE(std::string(hardlinks::nameOf(setting)) + ", " + fs.what + ", " + row.what +
                                     (engine ? ", the engine's writer holds it" : ", the settings writer holds it") +
                                     (at == Step::Locked ? ", once locked" : ", right before its new file goes to the name"));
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
                        LockWait wait(kEventWait);
                        HeldSave first([&] { return engine ? enginesWriter(file, "A\n") : addKey(file, "A"); }, kHolder, at);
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
                        SaveThatSaysItWaits second([&] { return addKey(secondName ? folder + "link.ini" : file, "B"); },
                                                   kSecondWriter);
                        EXPECT_EQ(second.waitingOrDone(), secondName) << "the second writer waited for another file";
                        first.go();
                        const int firstSaved = first.finish();
                        // A file of two names in a folder others may make files in (its group's) is refused
                        // by both writers where another member may have made the second name for a file of
                        // the user's elsewhere (the setting off or unreadable): the first writer's, held
                        // while it had two names or gaining the second while held, and the second writer's
                        // through the second name. Where the setting is on, both write it in place.
                        const bool refused = (row.twoNames || secondName) && hardlinks::namesAreFree(setting);
                        EXPECT_EQ(second.finish(), secondName && refused ? 4 : 0)
                            << "0 written, 1 in use, 2 failed, 3 moved, 4 further names";
                        // The settings writer begins again on what is there now; the engine's writer reports
                        // the file moved where its name moved (a file given a second name has not moved).
                        EXPECT_EQ(firstSaved, refused ? 4 : !engine || secondName ? 0 : 3)
                            << "0 written, 1 in use, 2 failed, 3 moved, 4 further names";
                        std::string expected;
                        switch (row.move) {
                        case Move::RenamedAway:
                        case Move::Removed:
                            expected = engine || refused ? "B\n" : "B\nA\n";
                            break;
                        case Move::SavedByRename:
                            expected = engine || refused ? "old\neditor\nB\n" : "old\neditor\nB\nA\n";
                            break;
                        case Move::GivenASecondName:
                            expected = refused ? "old\n" : engine ? "A\nB\n" : "old\nA\nB\n";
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
}

namespace {

// How many writers hold the file now (any file at the name, or one renamed away), and how often
// the file was renamed away while one held it: shared by the processes of the test below.
struct Renames {
    std::atomic<int> holding;
    std::atomic<int> whileHeld;
    std::atomic<int> renamed;
};
Renames* g_renames = nullptr;
bool g_holding = false;
void countHolding(targetfiles::Step step)
{
    if ((step == targetfiles::Step::Locked || step == targetfiles::Step::NewTarget) && !g_holding) {
        g_holding = true;
        g_renames->holding.fetch_add(1);
    } else if (step == targetfiles::Step::Unlocking && g_holding) {
        g_holding = false;
        g_renames->holding.fetch_sub(1);
    }
}

} // namespace

// The same under load: three members each add keys to one file by read-modify-write while another
// member renames the file away every 50 ms and then adds a key of its own (to the new file it makes
// at the name, while the one it renamed away may still be held; a member writes another member's
// file in place, its owner by rename: both ways meet the move). The writers stop once the file was
// renamed away 100 times while a writer held it (each after one key at least), or at 300 keys each
// once it was renamed away twice at all (on an idle machine the keys run out first; a slow one meets
// as many moves in fewer keys). Every key a writer reports written is in exactly one of the files
// (the one at the name, or one renamed away: a writer that finds the file moved, also right before
// its new file goes to the name, begins again on the file there now, and the renamer's new file
// starts with its own key only), and no key reported refused is in any.
TEST(TargetLocks, KeysReportedWrittenStayWhileAMemberRenamesTheFileAwayAgainAndAgain)
{
    MVK_REQUIRE(::geteuid() == 0, "root, to run the writers and the folder's users as other users");
    constexpr int kKeys = 300;
    constexpr int kRenamesWhileHeld = 100;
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
    void* shared = ::mmap(nullptr, sizeof(Renames), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(shared, MAP_FAILED);
    g_renames = new (shared) Renames{};
    std::vector<pid_t> children;
    for (int w = 0; w < 4; ++w) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            ::umask(002);
            if (!writers[w].become())
                ::_exit(90);
            targetfiles::setStepHook(&countHolding);
            SetFileLockWait(10s);
            std::string report;
            for (int i = 0; w == kRenamer ? ::access(stop.c_str(), F_OK) != 0
                                          : i == 0 || ((i < kKeys || g_renames->renamed.load() < 2) &&
                                                       g_renames->whileHeld.load() < kRenamesWhileHeld);
                 ++i) {
                if (w == kRenamer) {
                    ::usleep(50000);
                    const bool held = g_renames->holding.load() > 0;
                    if (::rename(file.c_str(), (folder + "away" + std::to_string(i) + ".ini").c_str()) == 0) {
                        g_renames->renamed.fetch_add(1);
                        if (held || g_renames->holding.load() > 0)
                            g_renames->whileHeld.fetch_add(1);
                    }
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
    for (int w = 0; w < 4; ++w) {
        const std::vector<std::string> lines = linesOf(readFile(results / ("writer" + std::to_string(w))));
        EXPECT_FALSE(w != kRenamer && lines.empty()) << "writer " << w << " reported nothing";
        for (const std::string& line : lines) {
            const std::string key = line.substr(0, line.find(' '));
            (line.substr(key.size() + 1) == "written" ? written : refused).insert(key);
        }
    }
    ::munmap(shared, sizeof(Renames));
    g_renames = nullptr;
    std::map<std::string, int> found; // a key, and in how many files
    const std::vector<std::string> files = namesIn(folder);
    for (const std::string& name : files) {
        const std::vector<std::string> lines = linesOf(readFile(folder + name));
        for (const std::string& key : std::set<std::string>(lines.begin(), lines.end()))
            ++found[key];
    }
    EXPECT_GT(files.size(), 2u) << "the file was not renamed away while the writers saved";
    int lost = 0;
    int twice = 0;
    for (const std::string& key : written) {
        const auto at = found.find(key);
        lost += at == found.end() ? 1 : 0;
        twice += at != found.end() && at->second > 1 ? 1 : 0;
    }
    EXPECT_EQ(lost, 0) << lost << " of " << written.size() << " keys reported written are in no file";
    EXPECT_EQ(twice, 0) << twice << " of " << written.size() << " keys reported written are in two files or more";
    for (const auto& [key, count] : found)
        EXPECT_EQ(refused.count(key), 0u) << key << " was reported refused";
    // Every writer is done: no saved file is left under a writer's temporary name, which nobody finds.
    for (const std::string& name : files)
        if (name.rfind(".mvk~", 0) == 0) {
            const std::vector<std::string> lines = linesOf(readFile(folder + name));
            const auto saved = std::count_if(lines.begin(), lines.end(),
                                             [&](const std::string& key) { return written.count(key) != 0; });
            EXPECT_EQ(saved, 0) << name << " holds " << saved << " keys reported written";
        }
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
    return error.code == pravix::Code::FileInUse   ? Outcome::InUse
           : error.code == pravix::Code::FileMoved ? Outcome::Moved
                                                   : Outcome::Failed;
}

} // namespace

// The engine's import reads the target and writes it with a grid added. While one import holds the
// target, its name is moved: saved by rename by another program, and a second import adds its grid
// to the file now there; or renamed away (the second import finds no target). The first reports the
// target moved and writes nothing: the second's grid is in the file at the name, and the file
// renamed away is as it was. Where the target gains a second name meanwhile instead, the second
// import (through that name) waits for the first, and both grids are in the one file both names
// lead to.
TEST(TargetLocks, AnImportWhoseTargetsNameMovesMeanwhileWritesNothingAndLosesNothing)
{
    for (const Move move : {Move::RenamedAway, Move::SavedByRename, Move::GivenASecondName}) {
        SCOPED_TRACE(move == Move::RenamedAway ? "renamed away" : move == Move::SavedByRename ? "saved by rename"
                                                                                             : "given a second name");
        TempDir dir;
        const std::string target = dir / "target.gsb";
        writeFile(target, oneGrid("BASE", 0, 0));
        writeFile(dir / "first.gsb", oneGrid("FIRST", 10, 10));
        writeFile(dir / "second.gsb", oneGrid("SECOND", 20, 20));
        LockWait wait(kEventWait);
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
        EXPECT_TRUE(second.waitingOrDone() || !secondName) << "the second import did not wait for the first";
        first.go();
        EXPECT_EQ(first.finish(), secondName ? 0 : 3) << "0 written, 1 in use, 2 failed, 3 moved";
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

namespace {

// In every round of a save, once its content is written: the file at the name renamed away and a
// copy of it put there, as another program that saves it by rename does; after 150 rounds no more.
std::string g_movingFolder;
int g_rounds = 0;
void moveInEveryRound(targetfiles::Step step)
{
    if (step != targetfiles::Step::ContentPart || ++g_rounds > 150)
        return;
    const std::string name = g_movingFolder + "app.ini";
    const std::string moved = g_movingFolder + "moved" + std::to_string(g_rounds) + ".ini";
    (void)::rename(name.c_str(), moved.c_str());
    writeFile(name, readFile(moved));
}

} // namespace

// A save whose file another program moves away and replaces in every round begins again a bounded
// number of times, then reports the file moved and writes nothing; the file at the name is the other
// program's last.
TEST(TargetLocks, ASaveWhoseFileMovesInEveryRoundGivesUp)
{
    TempDir dir;
    g_movingFolder = dir.path();
    g_rounds = 0;
    writeFile(dir / "app.ini", "old\n");
    {
        StepHookScope hook(&moveInEveryRound);
        EXPECT_EQ(addKey(dir / "app.ini", "A"), Outcome::Moved);
    }
    EXPECT_EQ(g_rounds, 100) << "rounds of the save";
    EXPECT_EQ(readFile(dir / "app.ini"), "old\n");
}
