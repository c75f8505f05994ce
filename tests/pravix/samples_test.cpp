// The sample grids of resources/samples: the generator script reproduces them, the engine reads
// them, and its conversions reproduce each file from its twin byte for byte.
#include "pravix.h"
#include "pravix_test_util.h"
#include "tests/common/require.h"
#include "tests/common/shellWord.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <cstdlib>

using namespace pravixtest;

namespace {

const char* const kSamples[] = {"nested.gsb", "nested.gsa", "simple.gsb", "simple.gsa", "simple_be.gsb"};

} // namespace

TEST(Samples, GeneratorReproducesTheCommittedFiles)
{
    MVK_REQUIRE(!std::string(MVK_PYTHON3).empty(), "python3");
    TempDir dir;
    std::string command = shellWord(MVK_PYTHON3) + " " + shellWord(MVK_SOURCE_DIR "/scripts/make-samples.py") + " " +
                          shellWord(dir.path().string());
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    EXPECT_EQ(dir.fileCount(), std::size(kSamples));
    for (const char* name : kSamples) {
        SCOPED_TRACE(name);
        std::string committed = readBytes(sample(name));
        ASSERT_FALSE(committed.empty());
        EXPECT_LT(committed.size(), 4096u);
        EXPECT_EQ(readBytes(dir / name), committed);
    }
}

TEST(Samples, ConversionsReproduceTheTwins)
{
    setdllinit();
    TempDir dir;
    struct Case {
        const char* source;
        const char* twin;
    };
    for (const Case& c : {Case{"nested.gsa", "nested.gsb"}, Case{"simple.gsa", "simple.gsb"}}) {
        SCOPED_TRACE(c.source);
        std::string gsb = dir / "out.gsb", gsa = dir / "out.gsa";
        ASSERT_NE(convntvascii2bin(sample(c.source).c_str(), gsb.c_str()), 0) << lastError();
        EXPECT_EQ(readBytes(gsb), readBytes(sample(c.twin)));
        ASSERT_NE(convntvbin2ascii(gsb.c_str(), gsa.c_str()), 0) << lastError();
        EXPECT_EQ(readBytes(gsa), readBytes(sample(c.source)));
    }
    // Children written before their parents come back in canonical order.
    {
        std::string text = readBytes(sample("nested.gsa"));
        std::vector<std::string> blocks;
        for (size_t at = 0;;) {
            size_t next = text.find("\nSUB_NAME", at + 1);
            blocks.push_back(text.substr(at, next == std::string::npos ? std::string::npos : next - at));
            if (next == std::string::npos)
                break;
            at = next;
        }
        ASSERT_EQ(blocks.size(), 5u); // overview, PARENT1, CHILD1, GRAND1, PARENT2 + END
        std::string last = blocks[4].substr(0, blocks[4].rfind("END"));
        std::string reordered = blocks[0] + blocks[3] + blocks[1] + blocks[2] + last + "END\n";
        std::string gsa = dir / "reordered.gsa", gsb = dir / "reordered.gsb";
        writeBytes(gsa, reordered);
        ASSERT_NE(convntvascii2bin(gsa.c_str(), gsb.c_str()), 0) << lastError();
        EXPECT_EQ(readBytes(gsb), readBytes(sample("nested.gsb")));
    }
    // The big-endian copy comes back little-endian and canonical.
    std::string gsa = dir / "be.gsa", gsb = dir / "be.gsb";
    ASSERT_NE(convntvbin2ascii(sample("simple_be.gsb").c_str(), gsa.c_str()), 0) << lastError();
    EXPECT_EQ(readBytes(gsa), readBytes(sample("simple.gsa")));
    ASSERT_NE(convntvascii2bin(gsa.c_str(), gsb.c_str()), 0) << lastError();
    EXPECT_EQ(readBytes(gsb), readBytes(sample("simple.gsb")));
}

TEST(Samples, NestedGridsReadAndTransform)
{
    setdllinit();
    const std::string nested = sample("nested.gsb");
    uint16_t count = 0;
    ASSERT_NE(getntvgridcount(nested.c_str(), 0, &count), 0);
    ASSERT_EQ(count, 4);
    double records[4 * 6], extent[4];
    uint16_t found = 0;
    ASSERT_NE(getntvgridarray(nested.c_str(), 0, 0, records, extent, 0, 4, &found), 0);
    EXPECT_EQ(found, 4);
    const double grand[6] = {47.5, 48.0, 12.0, 11.5, 0.25, 0.25};
    for (int k = 0; k < 6; ++k)
        EXPECT_DOUBLE_EQ(records[2 * 6 + k], grand[k]);
    const double all[4] = {46.0, 50.0, 16.0, 10.0};
    for (int k = 0; k < 4; ++k)
        EXPECT_DOUBLE_EQ(extent[k], all[k]);

    ASSERT_NE(setntvbinaryfile(nested.c_str()), 0);
    setntvpolyvalid(1);
    struct Point {
        double lon, lat;
        bool valid;
        double dLat, dLonWest; // arc-seconds
    };
    // The field is dlat = 1 + 0.5 (lat - 46) + 0.25 (lon - 10), dlon = -2 + 0.25 (lat - 46) - 0.5 (lon - 10)
    // (positive west) with a bump of +0.5" / -0.25" at the grandchild's node 11.75E 47.75N.
    const Point points[] = {
        {10.5, 46.5, true, 1.375, -2.125},   // parent only
        {11.75, 47.75, true, 2.3125 + 0.5, -2.4375 - 0.25}, // grandchild node with the bump
        {11.875, 47.75, true, 2.34375 + 0.25, -2.5 - 0.125}, // half-way to the next grandchild node
        {12.0, 48.0, true, 2.5, -2.5},        // grandchild corner, on every grid's nodes
        {15.5, 47.5, false, 0, 0},            // PARENT2 cell next to the no-data corner 16E 48N
        {15.5, 46.5, true, 2.625, -4.625},    // PARENT2 away from it
        {9.0, 47.0, false, 0, 0},             // outside
    };
    for (const Point& p : points) {
        SCOPED_TRACE(std::to_string(p.lon) + " " + std::to_string(p.lat));
        double x = 0, y = 0;
        int32_t ok = coordtrans4(p.lon, p.lat, 6, 208, &x, &y, 6, 209, 0);
        ASSERT_EQ(ok != 0, p.valid);
        if (!p.valid)
            continue;
        EXPECT_NEAR((y - p.lat) * 3600, p.dLat, 1e-9);
        EXPECT_NEAR((p.lon - x) * 3600, p.dLonWest, 1e-9);
    }
    // Without the validity rule the no-data cell still shifts.
    setntvpolyvalid(0);
    double x, y;
    EXPECT_NE(coordtrans4(15.5, 47.5, 6, 208, &x, &y, 6, 209, 0), 0);
    setntvbinaryfile("");
    EXPECT_EQ(coordtrans4(10.5, 46.5, 6, 208, &x, &y, 6, 209, 0), 0);
}

// PROJ agrees with our transformation through the two-level sample, at points on and off the
// sub-grid edges (no-data cells included: PROJ shifts them as ours does without the validity rule).
TEST(Samples, CctAgreesOnTheNestedSample)
{
    MVK_REQUIRE(!std::string(MVK_CCT_EXE).empty(), "cct (PROJ's command line, package proj-bin)");
    TempDir dir;
    std::string input = dir / "points.txt";
    std::vector<std::pair<double, double>> points;
    for (double lon = 10.0; lon <= 16.0; lon += 0.125)
        for (double lat = 46.0; lat <= 50.0; lat += 0.125)
            points.push_back({lon, lat});
    {
        std::ofstream out(input);
        for (auto [x, y] : points)
            out << x << ' ' << y << " 0 0\n";
    }
    // PROJ reads "+grids=" as a list split at commas: the grid is named from its own folder, whose
    // name may hold one.
    std::string command = "cd " + shellWord(std::filesystem::path(sample("nested.gsb")).parent_path().string()) + " && " +
                          shellWord(MVK_CCT_EXE) + " -d 12 +proj=hgridshift +grids=nested.gsb < " + shellWord(input) +
                          " 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    ASSERT_NE(setntvbinaryfile(sample("nested.gsb").c_str()), 0);
    setntvpolyvalid(0);
    char line[512];
    size_t i = 0;
    while (std::fgets(line, sizeof line, pipe) && i < points.size()) {
        if (line[0] == '#')
            continue;
        auto [x, y] = points[i++];
        // A point outside gives a "# Record" line and then a line with the reason in brackets.
        double px = 0, py = 0, ox, oy;
        bool proj = std::sscanf(line, "%lf %lf", &px, &py) == 2 && std::fabs(px) < 1000;
        bool ours = coordtrans4(x, y, 6, 208, &ox, &oy, 6, 209, 0) != 0;
        ASSERT_EQ(ours, proj) << x << " " << y;
        if (ours) {
            EXPECT_NEAR(ox, px, 1e-9) << x << " " << y;
            EXPECT_NEAR(oy, py, 1e-9) << x << " " << y;
        }
    }
    ::pclose(pipe);
    setntvbinaryfile("");
    EXPECT_EQ(i, points.size());
}
