// What the sweep of a folder takes: only what a writer of ours can have left there, never a user's
// file at the same kinds of names. A pending name (".mvk~" and eight letters or digits) goes only
// empty, mode 0600 and of one name, as its writer made it; a temporary name only where its check
// fits the file's inode, so a copy of a leftover is never removed (where it fits none of the checks
// of a name of a new file that was to replace another, it is given a name the user finds, as a file
// that came out of a target's name); an earlier version's lock file only empty and of one name. The
// file being saved is never taken, whatever its name; and in a writable btrfs snapshot, which keeps
// inode numbers, a leftover is swept as in the folder it was taken from.
#include "platform/sys/files.h"
#include "platform/targetfiles/sha256.h"
#include "platform/targetfiles/stepHook.h"
#include "killedWrites.h"
#include "namingWays.h"
#include "tempDir.h"
#include "twoWriters.h"
#include "../common/fileLocks.h"
#include "../common/fileSystems.h"
#include "../common/require.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using targetfiles::Step;
using namespace twowriters;

const namingways::Way& kNamed = namingways::kWays[1]; // no anonymous files: named from the start

void ageBack(const std::string& path)
{
    const struct timespec twoHoursAgo[2] = {{std::time(nullptr) - 7200, 0}, {std::time(nullptr) - 7200, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), twoHoursAgo, AT_SYMLINK_NOFOLLOW);
}

// The name a whole-file writer of the file, killed at that step, left beside it ("" where none).
std::string leftBy(const std::string& folder, const std::string& file, Step step)
{
    const std::vector<std::string> before = namesIn(folder);
    if (!killedwrites::killedAt(step, kNamed, [&] { writeWholeFile(folder + file, std::string("new content")); }))
        return {};
    for (const std::string& name : namesIn(folder))
        if (name.rfind(".mvk~", 0) == 0 && std::find(before.begin(), before.end(), name) == before.end())
            return name;
    return {};
}

// A file made at the name as open(O_CREAT | O_EXCL) with that mode makes it, and its content.
bool make(const std::string& path, mode_t mode, const std::string& content)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    const bool made = fd >= 0 && ::fchmod(fd, mode) == 0 &&
                      ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
    if (fd >= 0)
        ::close(fd);
    return made;
}

std::string lockFileName(const std::string& target)
{
    return ".mvk~" + targetfiles::sha256Hex(target).substr(0, 40) + ".lock";
}

} // namespace

// Leftovers of each kind, of killed writers and as earlier versions made them, lie beside a user's
// files at the same kinds of names, all unchanged for two hours: the next save in the folder takes
// the leftovers and leaves every one of the user's files with its content.
TEST(Sweeps, TheSweepTakesWhatAWriterLeftAndNoUsersFileOfTheSameKindOfName)
{
    TempDir dir;
    writeFile(dir / "b.gsb", "old content");
    writeFile(dir / "c.gsb", "old content");
    struct Row {
        const char* what;
        std::function<std::string()> make; // makes it; its name ("" where it could not)
        bool swept;
        const char* keptAs = nullptr; // where it stays under another name the user finds
    };
    const std::string kNotes = "the user's notes";
    const Row rows[] = {
        {"a new file at its pending name (the writer killed before the name carried its check)",
         [&] { return leftBy(dir.path(), "a.gsb", Step::TemporaryPending); }, true},
        {"an empty file of mode 0600 at a pending name",
         [&] { return make(dir / ".mvk~Pend1234", 0600, "") ? ".mvk~Pend1234" : ""; }, true},
        {"a new file half-written at its temporary name",
         [&] { return leftBy(dir.path(), "b.gsb", Step::ContentPart); }, true},
        {"an earlier version's lock file",
         [&] { return make(dir / lockFileName("d.gsb"), 0600, "") ? lockFileName("d.gsb") : ""; }, true},
        {"an earlier version's lock file with the access of a folder its group writes",
         [&] { return make(dir / lockFileName("e.gsb"), 0660, "") ? lockFileName("e.gsb") : ""; }, true},
        {"an earlier version's lock file at a spare name",
         [&] {
             const std::string name = lockFileName("f.gsb") + "~0a1b2c3d";
             return make(dir / name, 0600, "") ? name : "";
         },
         true},

        {"the user's notes at a pending name",
         [&] { return make(dir / ".mvk~notes123", 0600, kNotes) ? ".mvk~notes123" : ""; }, false},
        {"the user's empty file at a pending name, as touch makes it",
         [&] { return make(dir / ".mvk~a1b2c3d4", 0644, "") ? ".mvk~a1b2c3d4" : ""; }, false},
        {"a copy of a leftover at its name (another inode, as cp -a, rsync or tar make), whatever it holds: it "
         "fits none of the name's checks of an inode, as a file that came out of the target's name, and is named "
         "beside that target",
         [&]() -> std::string {
             const std::string name = leftBy(dir.path(), "c.gsb", Step::ContentPart);
             struct stat st {};
             if (name.empty() || ::stat((dir / name).c_str(), &st) != 0 ||
                 !make(dir / "copy", st.st_mode & 07777, kNotes) ||
                 ::rename((dir / "copy").c_str(), (dir / name).c_str()) != 0)
                 return {};
             return name;
         },
         false, "c.gsb.old"},
        {"a file at a temporary name of two checks of the version before that fit nothing here (a file that came "
         "out of a name, its target unknown): named with a name of its own",
         [&] { return make(dir / ".mvk~Came0Out000000000000", 0644, kNotes) ? ".mvk~Came0Out000000000000" : ""; },
         false, "morvaskel-kept-Came0Out"},
        {"the user's notes at a lock file's name",
         [&] { return make(dir / lockFileName("g.gsb"), 0600, kNotes) ? lockFileName("g.gsb") : ""; }, false},
        {"the user's notes at a spare lock file's name",
         [&] {
             const std::string name = lockFileName("h.gsb") + "~0a1b2c3d";
             return make(dir / name, 0600, kNotes) ? name : "";
         },
         false},
        {"an empty file at a lock file's name that the user linked to another name",
         [&] {
             const std::string name = lockFileName("i.gsb");
             return make(dir / name, 0600, "") && ::link((dir / name).c_str(), (dir / "marker").c_str()) == 0 ? name
                                                                                                            : "";
         },
         false},
    };
    std::vector<std::string> names;
    for (const Row& row : rows) {
        names.push_back(row.make());
        ASSERT_FALSE(names.back().empty()) << row.what << ": not made";
    }
    for (const std::string& name : namesIn(dir.path()))
        ageBack(dir / name);

    ASSERT_TRUE(writeWholeFile(dir / "t.gsb", std::string("a save in the folder")));
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(rows[i].what);
        const std::string at = rows[i].keptAs != nullptr ? rows[i].keptAs : names[i];
        const bool there = ::access((dir / at).c_str(), F_OK) == 0;
        EXPECT_EQ(there, !rows[i].swept) << at;
        if (there && !rows[i].swept) {
            const std::string now = readFile(dir / at);
            EXPECT_TRUE(now.empty() || now == kNotes) << now;
        }
    }
}

// The user opened a leftover (or a file at a pending name) and saves it: the sweep never takes the
// file being saved, and the save is written there, by both writers.
TEST(Sweeps, ASaveOfAFileAtALeftoversNameIsWrittenThere)
{
    struct Row {
        const char* what;
        bool pending; // an empty 0600 file at a pending name; else a killed writer's temporary
    };
    const Row rows[] = {{"a killed writer's temporary", false}, {"an empty file of mode 0600 at a pending name", true}};
    for (const Writer& writer : kWriters)
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(writer.name) + ", " + row.what);
            TempDir dir;
            std::string name = ".mvk~Pend1234";
            if (row.pending) {
                ASSERT_TRUE(make(dir / name, 0600, ""));
            } else {
                writeFile(dir / "grid.gsb", "old content");
                name = leftBy(dir.path(), "grid.gsb", Step::ContentPart);
                ASSERT_FALSE(name.empty()) << "no temporary file was left";
            }
            ageBack(dir / name);
            EXPECT_STREQ(nameOf(writer.write(dir / name, "the user's")), nameOf(Outcome::Written));
            EXPECT_EQ(readFile(dir / name), "the user's");
        }
}

// A writable btrfs snapshot keeps inode numbers, so a leftover in it still fits its check: a save in
// the snapshot's folder sweeps it as a save in the original folder would, and the original stays
// until then; the file it was left beside keeps its old content in both.
TEST(Sweeps, InAWritableSnapshotALeftoverIsSweptAsInItsOriginalFolder)
{
    filesystems::OtherFileSystem btrfs(filesystems::Kind::Btrfs);
    MVK_REQUIRE_FILESYSTEM(btrfs, "a btrfs subvolume");
    const std::string original = btrfs.path();
    const std::string snapshot = original.substr(0, original.size() - 4) + "snap/"; // beside ".../sub/"
    writeFile(original + "grid.gsb", "old content");
    const std::string name = leftBy(original, "grid.gsb", Step::ContentPart);
    ASSERT_FALSE(name.empty()) << "no temporary file was left";
    ageBack(original + name);
    ASSERT_TRUE(filesystems::run({"btrfs", "subvolume", "snapshot", original.substr(0, original.size() - 1),
                                  snapshot.substr(0, snapshot.size() - 1)}));
    struct stat there {};
    struct stat here {};
    ASSERT_EQ(::stat((original + name).c_str(), &there), 0);
    ASSERT_EQ(::stat((snapshot + name).c_str(), &here), 0);
    EXPECT_EQ(here.st_ino, there.st_ino);
    EXPECT_NE(here.st_dev, there.st_dev);

    ASSERT_TRUE(writeWholeFile(snapshot + "t.gsb", std::string("a save in the snapshot")));
    EXPECT_NE(::access((snapshot + name).c_str(), F_OK), 0) << "the leftover stays in the snapshot";
    EXPECT_EQ(::access((original + name).c_str(), F_OK), 0) << "the sweep reached the original folder";
    EXPECT_EQ(readFile(snapshot + "grid.gsb"), "old content");
    EXPECT_EQ(readFile(original + "grid.gsb"), "old content");
}
