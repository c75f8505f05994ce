// Texts of the library (header texts in both languages, error texts) and the C interface's
// set-up, event hook and safe writing.
#include "ntv2_io.h"
#include "pravix.h"
#include "pravix_test_util.h"
#include "../common/ordinaryUser.h"
#include "../common/require.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace pravix;
using namespace pravixtest;

namespace {

size_t countOf(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// The limits read behind the border label the way the program's area extraction reads them:
// "#" removed, line breaks made blanks, the label made "#", then the number after each "#"
// (at most 20 characters, "." decimal mark).
std::vector<double> bordersOf(std::string text, const std::string& label)
{
    text.erase(std::remove(text.begin(), text.end(), '#'), text.end());
    for (char& c : text)
        if (c == '\r' || c == '\n')
            c = ' ';
    std::string marked;
    for (size_t at = 0; at < text.size();) {
        if (text.compare(at, label.size(), label) == 0) {
            marked += '#';
            at += label.size();
        } else {
            marked += text[at++];
        }
    }
    text = marked;
    std::vector<double> values;
    for (size_t at = text.find('#'); at != std::string::npos; at = text.find('#', at + 1)) {
        std::string rest = text.substr(at + 1);
        rest.erase(0, rest.find_first_not_of(' '));
        values.push_back(std::strtod(rest.substr(0, 20).c_str(), nullptr));
    }
    return values;
}

} // namespace

TEST(Texts, SubGridHeaderLimitsParseInBothLanguages)
{
    setdllinit();
    std::vector<std::string> files = {sample("nested.gsb")};
    if (haveTestData())
        for (const char* name : {"ntf_r93.gsb", "nzgd2kgrid0005.gsb", "ntv2_0_downsampled.gsb", "BC_27_05.GSB"})
            files.push_back(testData(name));
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        uint16_t count = 0;
        ASSERT_NE(getntvgridcount(file.c_str(), 0, &count), 0);
        std::vector<double> records(size_t(count) * 6);
        double extent[4];
        uint16_t found;
        ASSERT_NE(getntvgridarray(file.c_str(), 0, 0, records.data(), extent, 0, count, &found), 0);
        for (auto [language, label, other] : {std::tuple{1, "Begrenzung [Grad]: ", "border [degree]: "},
                                              std::tuple{2, "border [degree]: ", "Begrenzung [Grad]: "}}) {
            setlanguage(uint16_t(language));
            const char* text = nullptr;
            ASSERT_NE(getntvgridheader(file.c_str(), 0, 0, &text), 0);
            std::string all = text;
            EXPECT_EQ(countOf(all, label), 4u * count);
            EXPECT_EQ(countOf(all, other), 0u);
            EXPECT_EQ(countOf(all, "\n"), countOf(all, "\r\n")); // CR LF line ends only
            std::vector<double> values = bordersOf(all, label);
            ASSERT_EQ(values.size(), 4u * count);
            for (size_t g = 0; g < count; ++g)
                for (size_t k = 0; k < 4; ++k) // south, north, east, west
                    EXPECT_NEAR(values[4 * g + k], records[6 * g + k], 1e-12) << g << " " << k;
            // The detail labels: increments in degrees and the node count, behind the limits.
            const bool de = language == 1;
            std::vector<double> latInc = bordersOf(all, de ? "Breite [Grad]: " : "latitude [degree]: ");
            std::vector<double> lonInc = bordersOf(all, de ? "L\u00e4nge [Grad]: " : "longitude [degree]: ");
            std::vector<double> nodes = bordersOf(all, de ? "Gitterwerte: " : "grid values: ");
            ASSERT_EQ(latInc.size(), count);
            ASSERT_EQ(lonInc.size(), count);
            ASSERT_EQ(nodes.size(), count);
            for (size_t g = 0; g < count; ++g) {
                EXPECT_NEAR(latInc[g], records[6 * g + 4], 1e-12);
                EXPECT_NEAR(lonInc[g], records[6 * g + 5], 1e-12);
                EXPECT_GE(nodes[g], 4);
            }
            // One sub-grid alone gives its own four limits.
            ASSERT_NE(getntvgridheader(file.c_str(), 0, count, &text), 0);
            EXPECT_EQ(bordersOf(text, label), std::vector<double>(values.end() - 4, values.end()));
        }
    }
}

TEST(Texts, OverviewHeaderInBothLanguages)
{
    setdllinit();
    const char* text = nullptr;
    setlanguage(1);
    ASSERT_NE(getntvheader(sample("simple_be.gsb").c_str(), 0, &text), 0);
    std::string german = text;
    EXPECT_NE(german.find("Big-Endian"), std::string::npos);
    EXPECT_NE(german.find("Große Halbachse Quellellipsoid [m] (MAJOR_F): 6377397.155\r\n"), std::string::npos);
    setlanguage(2);
    ASSERT_NE(getntvheader(sample("simple.gsa").c_str(), 1, &text), 0);
    std::string english = text;
    EXPECT_NE(english.find("Number of sub-grids (NUM_FILE): 1\r\n"), std::string::npos);
    EXPECT_NE(english.find("NTv2 ASCII"), std::string::npos);
    EXPECT_NE(german, english);
}

TEST(Texts, EveryErrorHasAGermanAndAnEnglishText)
{
    for (Code code : allErrorCodes()) {
        Error e;
        e.set(code, "A", "B");
        std::string de = errorText(e, Language::German), en = errorText(e, Language::English);
        EXPECT_FALSE(de.empty());
        EXPECT_FALSE(en.empty());
        EXPECT_EQ(de.find('{'), std::string::npos) << de;
        if (code != Code::None) {
            EXPECT_NE(de, en) << int(code);
        }
    }
    setdllinit();
    setlanguage(1);
    EXPECT_EQ(getntvheader("", 0, nullptr), 0);
    EXPECT_EQ(lastError(), "Es wurde kein Dateiname angegeben.");
    setlanguage(2);
    EXPECT_EQ(getntvheader("/nonexistent/x.gsb", 0, nullptr), 0);
    EXPECT_NE(lastError().find("/nonexistent/x.gsb"), std::string::npos);
    EXPECT_EQ(getntvheader(sample("nested.gsb").c_str(), 7, nullptr), 0); // unknown kind
}

TEST(Api, VersionAndDisclaimer)
{
    const char* text = nullptr;
    ASSERT_NE(getdllversion(&text), 0);
    EXPECT_NE(std::string(text).find("Pravix"), std::string::npos);
    for (uint16_t language : {1, 2}) {
        setlanguage(language);
        ASSERT_NE(getdisclaimer(&text), 0);
        EXPECT_GE(countOf(text, "\r\n"), 3u);
    }
    EXPECT_NE(setmultithreading(0), 0);
    EXPECT_NE(setstaticuse(1), 0);
    EXPECT_NE(setstringallocate(1), 0);
}

// With the event loop on, long calls hand on to the installed hook; with it off, never.
TEST(Api, EventHookRunsOnlyWhileTheEventLoopIsOn)
{
    static int calls = 0;
    calls = 0;
    pravix_seteventhook([](void* context) { ++*static_cast<int*>(context); }, &calls);
    TempDir dir;
    seteventloop(0);
    ASSERT_NE(convntvbin2ascii(sample("nested.gsb").c_str(), (dir / "a.gsa").c_str()), 0);
    EXPECT_EQ(calls, 0);
    seteventloop(1);
    ASSERT_NE(convntvbin2ascii(sample("nested.gsb").c_str(), (dir / "b.gsa").c_str()), 0);
    EXPECT_GE(calls, 1);
    // A hook that calls into the library and switches the event loop off, as a window's message
    // handling may do, leaves the running call intact.
    static std::string nested;
    pravix_seteventhook(
        [](void*) {
            const char* text = nullptr;
            getntvheader(sample("simple.gsb").c_str(), 0, &text);
            nested = text;
            seteventloop(0);
        },
        nullptr);
    seteventloop(1);
    ASSERT_NE(convntvbin2ascii(sample("nested.gsb").c_str(), (dir / "c.gsa").c_str()), 0);
    EXPECT_NE(nested.find("NUM_FILE): 1"), std::string::npos);
    EXPECT_EQ(readBytes(dir / "c.gsa"), readBytes(sample("nested.gsa")));
    seteventloop(0);
    pravix_seteventhook(nullptr, nullptr);
}

// Writers refuse the source as target (also under another name) and leave a target as it was
// when they fail.
TEST(Api, WritersProtectSourceAndTarget)
{
    setdllinit();
    TempDir dir;
    std::string source = dir / "source.gsb", link = dir / "link.gsb", gsa = dir / "source.gsa";
    writeBytes(source, readBytes(sample("nested.gsb")));
    ASSERT_EQ(::link(source.c_str(), link.c_str()), 0);
    const std::string original = readBytes(source);
    EXPECT_EQ(convntvbin2area(source.c_str(), link.c_str(), 10, 16, 46, 50), 0);
    EXPECT_EQ(convntvbin2gridexport(source.c_str(), source.c_str(), 1), 0);
    EXPECT_EQ(convntvbin2ascii(source.c_str(), link.c_str()), 0);
    EXPECT_EQ(readBytes(source), original);

    // An ASCII file broken half-way: the existing target stays, no temporary file remains.
    std::string broken = readBytes(sample("nested.gsa"));
    broken.insert(broken.find("SUB_NAME CHILD1") + 16, "OOPS\n");
    writeBytes(gsa, broken);
    std::string target = dir / "target.gsb";
    writeBytes(target, "keep me");
    setlanguage(2);
    EXPECT_EQ(convntvascii2bin(gsa.c_str(), target.c_str()), 0);
    EXPECT_NE(lastError().find("wrong key"), std::string::npos) << lastError();
    EXPECT_EQ(readBytes(target), "keep me");
    EXPECT_EQ(dir.fileCount(), 4u);
    // A target folder that does not exist.
    EXPECT_EQ(convntvbin2ascii(source.c_str(), (dir / "no/such/folder.gsa").c_str()), 0);
}

// Why a writer cannot keep a copy of a target's old content speaks the library's language too: the
// place tried, what stands in the way and what the user can do. The target is root's, writable by
// anyone, in a folder of root's (so it is written in place and its copy goes to the writer's own
// folder); the writer's $XDG_STATE_HOME lies in a folder anyone may write.
TEST(Api, AWritersRefusalSpeaksTheLibrarysLanguage)
{
    MVK_REQUIRE(::geteuid() == 0, "root, to write as another user");
    setdllinit();
    TempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    const std::string target = dir / "target.gsb";
    writeBytes(target, "old");
    ASSERT_EQ(::chmod(target.c_str(), 0666), 0);
    const std::string shared = dir / "shared";
    ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
    ASSERT_EQ(::chown(shared.c_str(), 4242, 4848), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);
    const std::string source = dir / "nested.gsb"; // where the writer may read it (not so the checkout)
    writeBytes(source, readBytes(sample("nested.gsb")));
    const struct {
        uint16_t language;
        const char* why;
        const char* whatToDo;
    } cases[] = {
        {1, "(ein Ordner, in den andere Benutzer schreiben dürfen: \"", "Setzen Sie XDG_STATE_HOME auf einen eigenen Ordner"},
        {2, "(a folder other users may write: \"", "Set XDG_STATE_HOME to a folder of your own"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        const int code = runAsUser(4242, 4848, {4848}, [&]() -> int {
            ::setenv("XDG_STATE_HOME", (shared + "/state").c_str(), 1);
            ::unsetenv("HOME");
            setlanguage(c.language);
            if (convntvbin2gridexport(source.c_str(), target.c_str(), 1) != 0)
                return 1;
            const std::string error = lastError();
            if (error.find(c.why + shared + "/\")") != std::string::npos && error.find(c.whatToDo) != std::string::npos)
                return 0;
            ADD_FAILURE() << "the writer's error text: " << error; // in the test's output
            return 2;
        });
        EXPECT_EQ(code, 0) << "1 written, 2 the error text does not say why and what to do in the language set";
        EXPECT_EQ(readBytes(target), "old");
    }
}

TEST(Api, CoordTransChecksCodesAndLoadedFile)
{
    setdllinit();
    double x, y;
    EXPECT_EQ(coordtrans4(10.5, 46.5, 6, 208, &x, &y, 6, 209, 0), 0); // nothing loaded
    ASSERT_NE(setntvbinaryfile(sample("nested.gsb").c_str()), 0);
    EXPECT_EQ(coordtrans4(10.5, 46.5, 5, 208, &x, &y, 6, 209, 0), 0);
    EXPECT_EQ(coordtrans4(10.5, 46.5, 6, 208, &x, &y, 6, 300, 0), 0);
    ASSERT_NE(coordtrans4(10.5, 46.5, 6, 208, &x, &y, 6, 209, 0), 0);
    double bx, by; // and back
    ASSERT_NE(coordtrans4(x, y, 6, 209, &bx, &by, 6, 208, 0), 0);
    EXPECT_NEAR(bx, 10.5, 1e-12);
    EXPECT_NEAR(by, 46.5, 1e-12);
    EXPECT_EQ(setntvbinaryfile(sample("nested.gsa").c_str()), 0); // binary files only
    EXPECT_EQ(coordtrans4(10.5, 46.5, 6, 208, &x, &y, 6, 209, 0), 0);
}

// The program hands file names on in lower case: they reach files and folders whose names differ
// only in letter case; a new target keeps the name it was given. Special files are refused.
TEST(Api, FileNamesMatchTheLetterCaseOnDisk)
{
    setdllinit();
    TempDir dir;
    fs::create_directories(dir.path() / "Grids" / "DE");
    std::string source = (dir.path() / "Grids" / "DE" / "Nested.GSB").string();
    writeBytes(source, readBytes(sample("nested.gsb")));
    std::string lower = (dir.path() / "grids" / "de" / "nested.gsb").string();
    const char* text = nullptr;
    ASSERT_NE(getntvheader(lower.c_str(), 0, &text), 0) << lastError();
    std::string target = (dir.path() / "grids" / "de" / "new.gsa").string();
    ASSERT_NE(convntvbin2ascii(lower.c_str(), target.c_str()), 0) << lastError();
    EXPECT_TRUE(fs::exists(dir.path() / "Grids" / "DE" / "new.gsa"));
    EXPECT_EQ(convntvbin2area(lower.c_str(), source.c_str(), 10, 16, 46, 50), 0); // still the same file
    // A folder or a FIFO is no NTv2 file, and reading one does not block.
    std::string fifo = dir / "pipe.gsa";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(getntvheader(fifo.c_str(), 1, &text), 0);
    EXPECT_EQ(getntvheader(fifo.c_str(), 0, &text), 0);
    EXPECT_EQ(getntvheader(dir.path().string().c_str(), 1, &text), 0);
}
