// The picture writers (BMP and GIF) replace their files as a whole, so that nothing is lost: on a
// disk that fills part way (a 64 KiB file system for pictures of several hundred KiB) the write
// fails and an old file stays as it was, a symbolic link among them; a writer killed half-way
// leaves the old file and no temporary file; a link stays a link and the file it names is replaced;
// mode bits, a set-group-ID bit among them, are kept; a file the user may not read is replaced.
#include "graphics/imageBmp.h"
#include "graphics/imageGif.h"
#include "tests/common/fileLocks.h"
#include "tests/common/freshProcess.h"
#include "tests/common/mountNamespace.h"
#include "tests/common/ordinaryUser.h"
#include "tests/common/processMemory.h"
#include "tests/common/require.h"
#include "tests/common/syncRecorder.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string contentOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Noise, so that no writer's compression makes it small.
PixelBuffer noise(int w, int h)
{
    PixelBuffer picture(w, h);
    std::mt19937 random(7);
    for (std::uint32_t& p : picture.pixels)
        p = random() & 0xFFFFFFu;
    return picture;
}

// The two picture writers and the bytes each writes for a picture.
struct PictureWriter {
    const char* name;
    std::function<bool(const std::string&, const PixelBuffer&)> write;
    std::function<std::vector<std::uint8_t>(const PixelBuffer&)> encode;
};

const PictureWriter kPictureWriters[] = {
    {"BMP", [](const std::string& f, const PixelBuffer& p) { return writeBmpFile(f, p); },
     [](const PixelBuffer& p) { return encodeBmp(p); }},
    {"GIF", [](const std::string& f, const PixelBuffer& p) { return saveImageGif(f, p); },
     [](const PixelBuffer& p) { return encodeImageGif(p); }},
};

std::string bytesOf(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

} // namespace

TEST(FullDisk, PictureWritesCutShortFailAndLoseNothing)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const std::string folder = tmp.path().toStdString() + "/small";
    filesystems::SmallDisk disk(folder);
    if (!disk.mounted() && !filesystems::rootIsAMountPoint())
        GTEST_SKIP() << filesystems::kRootNoMountPoint;
    MVK_REQUIRE(disk.mounted(), "a small tmpfs of the test's own at " + folder + ": " + disk.why());
    const PixelBuffer picture = noise(500, 500);
    enum class Old { None, File, LinkedFile };
    for (const PictureWriter& writer : kPictureWriters)
        for (Old old : {Old::None, Old::File, Old::LinkedFile}) {
            SCOPED_TRACE(std::string(writer.name) + (old == Old::None   ? ", new file"
                                                     : old == Old::File ? ", over an old file"
                                                                        : ", through a link to an old file"));
            const std::string file = folder + "/picture";
            const std::string real = old == Old::LinkedFile ? folder + "/real" : file;
            if (old != Old::None)
                std::ofstream(real, std::ios::binary) << "old picture";
            if (old == Old::LinkedFile)
                std::filesystem::create_symlink("real", file);
            EXPECT_FALSE(writer.write(file, picture));
            if (old == Old::None) {
                EXPECT_EQ(namesIn(folder), std::vector<std::string>{}) << "a file was left";
            } else {
                const std::string kept = contentOf(real);
                EXPECT_TRUE(kept == "old picture") << "the old file was not kept: " << kept.size() << " bytes";
                EXPECT_TRUE(std::filesystem::is_symlink(file) == (old == Old::LinkedFile)) << "the link was not kept";
                EXPECT_EQ(namesIn(folder).size(), old == Old::LinkedFile ? 2u : 1u) << "a temporary file was left";
            }
            std::error_code ec;
            std::filesystem::remove(file, ec);
            std::filesystem::remove(real, ec);
        }
}

namespace {
void killNow() { ::raise(SIGKILL); }
} // namespace

// A save killed before it has written anything, or when all its bytes are written and not yet
// renamed into place, leaves the old file whole and nothing beside it but its lock file, which the
// next save takes away.
TEST(PictureWriters, KilledSaveLeavesTheOldFileWhole)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const std::string folder = tmp.path().toStdString();
    const PixelBuffer picture = noise(300, 200);
    for (const PictureWriter& writer : kPictureWriters)
        for (bool beforeEncoding : {true, false}) {
            if (beforeEncoding && std::string(writer.name) != "GIF")
                continue; // the BMP writer has no seam there
            SCOPED_TRACE(std::string(writer.name) + (beforeEncoding ? ", before encoding" : ", before the rename"));
            const std::string file = folder + "/picture";
            std::ofstream(file, std::ios::binary) << "old picture";
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                if (beforeEncoding)
                    setImageGifProbe(&killNow);
                else
                    syncrecorder::beforeFileSync() = &killNow;
                writer.write(file, picture);
                ::_exit(0);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFSIGNALED(status)) << "the save was not stopped";
            const std::string kept = contentOf(file);
            EXPECT_TRUE(kept == "old picture") << "the old file was not kept: " << kept.size() << " bytes";
            EXPECT_EQ(namesIn(folder), std::vector<std::string>{"picture"});
            ASSERT_TRUE(writer.write(file, picture));
            EXPECT_TRUE(contentOf(file) == bytesOf(writer.encode(picture)));
            EXPECT_EQ(namesIn(folder), std::vector<std::string>{"picture"}) << "the lock file was left";
        }
}

// As an ordinary user (a set-group-ID bit that writing clears shows only without root's rights):
// the file keeps its mode bits, a link stays a link to the file it names, which is replaced whole
// and keeps its bits, and a new file gets 0666 less the umask.
TEST(PictureWriters, LinksStayAndModeBitsAreKept)
{
    OrdinaryUser user;
    MVK_REQUIRE(user.ready(), "an ordinary user (\"nobody\") to drop root's rights to");
    const PixelBuffer picture = noise(40, 30);
    int n = 0;
    for (const PictureWriter& writer : kPictureWriters) {
        SCOPED_TRACE(writer.name);
        const std::string expected = bytesOf(writer.encode(picture));
        const std::string tag = std::to_string(n++);
        const int result = user.run([&]() -> int {
            const std::string setgid = user / ("setgid" + tag);
            const std::string link = user / ("link" + tag);
            const std::string real = user / ("real" + tag);
            const std::string fresh = user / ("new" + tag);
            std::ofstream(setgid, std::ios::binary) << "old";
            std::ofstream(real, std::ios::binary) << "old";
            if (::chmod(setgid.c_str(), 02775) != 0 || ::chmod(real.c_str(), 0640) != 0 ||
                ::symlink(("real" + tag).c_str(), link.c_str()) != 0)
                return 10;
            ::umask(027);
            if (!writer.write(setgid, picture) || !writer.write(link, picture) || !writer.write(fresh, picture))
                return 1;
            struct stat st {};
            if (::stat(setgid.c_str(), &st) != 0 || (st.st_mode & 07777) != 02775)
                return 2;
            if (::lstat(link.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
                return 3;
            if (::stat(real.c_str(), &st) != 0 || (st.st_mode & 07777) != 0640)
                return 4;
            if (::stat(fresh.c_str(), &st) != 0 || (st.st_mode & 07777) != 0640)
                return 5;
            for (const std::string& f : {setgid, real, fresh})
                if (contentOf(f) != expected)
                    return 6;
            return 0;
        });
        EXPECT_EQ(result, 0) << "1 result, 2 set-group-ID file's mode, 3 link, 4 linked file's mode, 5 new file's "
                                "mode, 6 content; 10, -1 set-up";
    }
}

// As an ordinary user, a picture file that user may write but not read (mode 0200) is replaced by
// both writers, which never read the old file, and keeps its mode.
TEST(PictureWriters, AFileTheUserMayWriteButNotReadIsReplaced)
{
    OrdinaryUser user;
    MVK_REQUIRE(user.ready(), "an ordinary user (\"nobody\") to drop root's rights to");
    const PixelBuffer picture = noise(40, 30);
    int n = 0;
    for (const PictureWriter& writer : kPictureWriters) {
        SCOPED_TRACE(writer.name);
        const std::string file = user / ("writeOnly" + std::to_string(n++));
        const int result = user.run([&]() -> int {
            std::ofstream(file, std::ios::binary) << "old";
            if (::chmod(file.c_str(), 0200) != 0)
                return 10;
            if (!writer.write(file, picture))
                return 1;
            struct stat st {};
            if (::stat(file.c_str(), &st) != 0)
                return 11;
            return (st.st_mode & 07777) == 0200 ? 0 : 2;
        });
        EXPECT_EQ(result, 0) << "1 not written, 2 mode; 10, 11, -1 set-up";
        ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
        EXPECT_TRUE(contentOf(file) == bytesOf(writer.encode(picture))) << "the file is not the new picture";
    }
}

// Without memory for the new picture's bytes the save fails, an old file stays whole and a new one
// is left with length 0. Run in a child whose address space is capped a little above what it
// already uses (the address sanitizer reserves far more than any cap, so not under it), forked from
// a fresh run of the test program: memory that earlier tests left free in the heap would otherwise
// lie under the cap and hold the picture.
#if !defined(__SANITIZE_ADDRESS__) && !(defined(__has_feature) && __has_feature(address_sanitizer))
TEST(PictureWriters, NoMemoryForThePictureKeepsTheOldFile)
{
    if (!freshrun::inFreshRun("MVK_PICTURE_MEMORY_RUN")) {
        freshrun::runThisTestInAFreshProcess("MVK_PICTURE_MEMORY_RUN");
        return;
    }
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const std::string folder = tmp.path().toStdString();
    for (const PictureWriter& writer : kPictureWriters)
        for (bool existing : {true, false}) {
            SCOPED_TRACE(std::string(writer.name) + (existing ? ", old file" : ", new file"));
            const std::string file = folder + "/picture" + writer.name + (existing ? "old" : "new");
            if (existing)
                std::ofstream(file, std::ios::binary) << "old picture";
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                const PixelBuffer picture = noise(3000, 3000);
                if (!testmem::capAddressSpaceAbove(8192))
                    ::_exit(10);
                ::_exit(writer.write(file, picture) ? 1 : 0);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(WEXITSTATUS(status), 0) << "1 the save reported success; 10 set-up";
            if (existing)
                EXPECT_EQ(contentOf(file), "old picture");
            else
                EXPECT_TRUE(std::filesystem::exists(file) && std::filesystem::file_size(file) == 0);
        }
}
#endif
