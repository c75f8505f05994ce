// The picture writers on a disk that fills part way (a 64 KiB file system for pictures of several
// hundred KiB): the write fails and leaves no part of a picture behind; the BMP writer, which
// replaces its file as a whole, also keeps an old file as it was.
#include "graphics/imageBmp.h"
#include "graphics/imageGif.h"
#include "tests/common/require.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sys/mount.h>
#include <unistd.h>

namespace {

// A small tmpfs for one test, gone with it.
class SmallDisk {
public:
    explicit SmallDisk(const std::string& folder) : _folder(folder)
    {
        std::filesystem::create_directories(folder);
        _mounted = ::geteuid() == 0 && ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") == 0;
    }
    ~SmallDisk()
    {
        if (_mounted)
            ::umount2(_folder.c_str(), MNT_DETACH);
    }
    bool mounted() const { return _mounted; }

private:
    std::string _folder;
    bool _mounted = false;
};

std::string contentOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

TEST(FullDisk, PictureWritesCutShortFailAndLeaveNoPartialFile)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const std::string folder = tmp.path().toStdString() + "/small";
    SmallDisk disk(folder);
    MVK_REQUIRE(disk.mounted(), "a small tmpfs mounted at " + folder + " (needs root)");
    // Noise, so that no writer's compression makes it fit.
    PixelBuffer noise(500, 500);
    std::mt19937 random(7);
    for (std::uint32_t& p : noise.pixels)
        p = random() & 0xFFFFFFu;
    struct Case {
        const char* what;
        const char* name;
        std::string old; // content of a file there before ("": none)
        std::function<bool(const std::string&)> write;
    };
    const Case cases[] = {
        {"BMP, new file", "a.bmp", "", [&](const std::string& f) { return writeBmpFile(f, noise); }},
        {"BMP over an old file", "b.bmp", "old picture", [&](const std::string& f) { return writeBmpFile(f, noise); }},
        {"GIF, new file", "c.gif", "", [&](const std::string& f) { return saveImageGif(f, noise); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = folder + "/" + c.name;
        if (!c.old.empty())
            std::ofstream(file, std::ios::binary) << c.old;
        EXPECT_FALSE(c.write(file));
        if (c.old.empty())
            EXPECT_FALSE(std::filesystem::exists(file)) << std::filesystem::file_size(file) << " bytes left";
        else
            EXPECT_TRUE(contentOf(file) == c.old) << "the old file was not kept";
        std::error_code ec;
        std::filesystem::remove(file, ec);
        EXPECT_TRUE(std::filesystem::is_empty(folder)) << "a temporary file was left";
    }
}
