// A write of the engine that fails for a reason of the system's (a full disk, a file grown past the
// process's limit) names that reason in its message, in the message's language, for every writer
// of the engine: both conversions, the cut, the export and the import. The target stays as it was
// and nothing is left beside it.
#include "pravix.h"
#include "pravix_test_util.h"
#include "../common/mountNamespace.h"
#include "../common/require.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <set>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

using namespace pravixtest;

namespace {

std::set<std::string> namesIn(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// One writer of the engine, writing into the folder given; `existing` names the target that is
// there before (the import's), else the target is new.
struct EngineWriter {
    const char* what;
    const char* target;
    bool existing;
    std::function<int32_t(const std::string& target)> write;
};

// The sources: the nested sample, and its second sub-grid alone for the import; the import's
// target is the sample's first sub-grid alone.
struct Sources {
    explicit Sources(const TempDir& dir)
    {
        EXPECT_NE(convntvbin2gridexport(sample("nested.gsb").c_str(), (dir / "grid2.gsb").c_str(), 2), 0) << lastError();
        EXPECT_NE(convntvbin2gridexport(sample("nested.gsb").c_str(), (dir / "parent.gsb").c_str(), 1), 0) << lastError();
        grid2 = dir / "grid2.gsb";
        parent = readBytes(dir / "parent.gsb");
    }
    std::string grid2;
    std::string parent;
};

std::vector<EngineWriter> engineWriters(const Sources& sources)
{
    return {
        {"ASCII to binary", "converted.gsb", false,
         [](const std::string& t) { return convntvascii2bin(sample("nested.gsa").c_str(), t.c_str()); }},
        {"binary to ASCII", "converted.gsa", false,
         [](const std::string& t) { return convntvbin2ascii(sample("nested.gsb").c_str(), t.c_str()); }},
        {"cut", "cut.gsb", false,
         [](const std::string& t) {
             return convntvbin2area(sample("nested.gsb").c_str(), t.c_str(), 10, 16, 46, 50);
         }},
        {"export", "exported.gsb", false,
         [](const std::string& t) {
             return convntvbin2gridexport(sample("nested.gsb").c_str(), t.c_str(), 1);
         }},
        {"import", "parent.gsb", true,
         [grid2 = sources.grid2](const std::string& t) {
             uint16_t number = 0;
             return convntvbin2gridimport(grid2.c_str(), t.c_str(), 1, &number, 1);
         }},
    };
}

struct Reason {
    std::string german;
    std::string english;
};

// Runs every writer into `folder` with a During made around each write in German
// and in English: each fails with the whole sentence that names the reason, and leaves the folder
// as it was.
template <class During>
void everyWriterNamesTheReason(const Sources& sources, const std::string& folder, const Reason& reason)
{
    for (const EngineWriter& writer : engineWriters(sources)) {
        SCOPED_TRACE(writer.what);
        const std::string target = folder + "/" + writer.target;
        if (writer.existing) {
            ASSERT_EQ(readBytes(target), sources.parent);
        }
        const std::set<std::string> before = namesIn(folder);
        for (const uint16_t language : {1, 2}) {
            setlanguage(language);
            int32_t written = 1;
            {
                [[maybe_unused]] const During during;
                written = writer.write(target);
            }
            EXPECT_EQ(written, 0);
            EXPECT_EQ(lastError(), language == 1
                                       ? "Die Zieldatei \"" + target + "\" kann nicht geschrieben werden: " + reason.german + "."
                                       : "The target file \"" + target + "\" cannot be written: " + reason.english + ".");
            EXPECT_EQ(namesIn(folder), before);
            if (writer.existing) {
                EXPECT_EQ(readBytes(target), sources.parent) << "the target was changed";
            }
        }
    }
    setlanguage(2);
}

// Files of this process may grow to 256 bytes only, for a scope (smaller than any file the writers
// make here; a write past it fails with EFBIG, the signal that would end the process is ignored).
class SmallFiles {
public:
    SmallFiles()
    {
        ::getrlimit(RLIMIT_FSIZE, &_before);
        _oldSignal = ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = _before;
        small.rlim_cur = 256;
        EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0) << std::strerror(errno);
    }
    ~SmallFiles()
    {
        ::setrlimit(RLIMIT_FSIZE, &_before);
        ::signal(SIGXFSZ, _oldSignal);
    }
    SmallFiles(const SmallFiles&) = delete;
    SmallFiles& operator=(const SmallFiles&) = delete;

private:
    struct rlimit _before {};
    void (*_oldSignal)(int) = SIG_DFL;
};

struct Nothing {};

} // namespace

TEST(EngineWriteReasons, AFullDiskIsNamedInTheMessageOfEveryWriter)
{
    MVK_REQUIRE(::geteuid() == 0, "root's right to mount a small file system");
    TempDir dir;
    const Sources sources(dir);
    const std::string folder = dir / "small";
    filesystems::SmallDisk disk(folder);
    if (!disk.mounted() && !filesystems::rootIsAMountPoint())
        GTEST_SKIP() << filesystems::kRootNoMountPoint;
    MVK_REQUIRE(disk.mounted(), "a small tmpfs of the test's own at " + folder + ": " + disk.why());
    writeBytes(folder + "/parent.gsb", sources.parent);
    ASSERT_TRUE(disk.fill());
    everyWriterNamesTheReason<Nothing>(sources, folder,
                                       {"Kein Platz mehr auf dem Datenträger", "No space left on device"});
}

TEST(EngineWriteReasons, AFileGrownPastTheProcesssLimitIsNamedInTheMessageOfEveryWriter)
{
    TempDir dir;
    const Sources sources(dir);
    const std::string folder = dir / "out";
    fs::create_directories(folder);
    writeBytes(folder + "/parent.gsb", sources.parent);
    everyWriterNamesTheReason<SmallFiles>(sources, folder, {"Datei zu groß", "File too large"});
}

// A folder at the target's name, or a path that names one, is told as the system tells it.
TEST(EngineWriteReasons, AFolderAtTheTargetsNameIsNamedAsOne)
{
    TempDir dir;
    fs::create_directories(dir / "folder.gsb");
    for (const std::string& target : {dir / "folder.gsb", dir / "folder.gsb/"})
        for (const uint16_t language : {1, 2}) {
            setlanguage(language);
            EXPECT_EQ(convntvascii2bin(sample("nested.gsa").c_str(), target.c_str()), 0);
            EXPECT_EQ(lastError(), language == 1 ? "Die Zieldatei \"" + target + "\" kann nicht geschrieben werden: Ist ein Ordner."
                                                 : "The target file \"" + target + "\" cannot be written: Is a directory.");
        }
    setlanguage(2);
}
