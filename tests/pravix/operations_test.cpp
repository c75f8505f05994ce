// Area extraction, sub-grid export and import, shift range and grid arrays through the C interface,
// on the sample grids (PARENT1 > CHILD1 > GRAND1 and PARENT2, see scripts/make-samples.py).
#include "ntv2_io.h"
#include "pravix.h"
#include "pravix_test_util.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

using namespace pravix;
using namespace pravixtest;

namespace {

// Each row holds one sub-grid's six numbers in degrees, in the order the tests check: south,
// north, east and west, then the two increments; e.g. the first test's cut gives PARENT1 as {47,
// 48, 12, 11, 1, 1}. Extent holds four numbers; in GridArrayRowsAndExtent its third and fourth are
// east and west.
struct Grids {
    std::vector<std::array<double, 6>> rows;
    double extent[4] = {};
};

// Asks for the grid count, then for that many rows from the first grid of the binary file (kind
// 0). Rows are passed as the first array's doubles, treated as count × 6 doubles in a row.
// Failures are EXPECT, not ASSERT, so a failed call still returns the rows it got.
Grids gridsOf(const std::string& path)
{
    Grids g;
    uint16_t count = 0, found = 0;
    EXPECT_NE(getntvgridcount(path.c_str(), 0, &count), 0) << lastError();
    g.rows.resize(count);
    EXPECT_NE(getntvgridarray(path.c_str(), 0, 0, g.rows.data()->data(), g.extent, 0, count, &found), 0);
    EXPECT_EQ(found, count);
    return g;
}

// Lists each grid as "NAME<PARENT " with blanks trimmed, in file order, e.g. "PARENT1<NONE
// CHILD1<PARENT1 ".
std::string namesOf(const std::string& path)
{
    LoadedFile loaded;
    Error error;
    EXPECT_TRUE(loadFile(path, FileKind::Binary, false, loaded, error));
    std::string names;
    for (const SubGrid& g : loaded.file.grids)
        names += trimmed(g.name) + "<" + trimmed(g.parent) + " ";
    return names;
}

// Each test sets language 2 (English) so that lastError texts are English. Each test gets its own
// TempDir, removed when the test ends.
class Operations : public ::testing::Test {
protected:
    void SetUp() override
    {
        setdllinit();
        setlanguage(2);
    }
    const std::string nested = sample("nested.gsb");
    TempDir dir;
};

} // namespace

// The rectangle 11.2–11.8 E, 47.2–47.8 N grows outward to whole meshes. PARENT1 with a 1° mesh
// becomes 11–12 E, 47–48 N. GRAND1 keeps 47.5–48 N and 11.5–12 E, inside CHILD1. PARENT2 is
// dropped because it does not overlap.
TEST_F(Operations, AreaKeepsOverlappingGridsCutToWholeMeshesInsideTheirParents)
{
    std::string cut = dir / "cut.gsb";
    ASSERT_NE(convntvbin2area(nested.c_str(), cut.c_str(), 11.2, 11.8, 47.2, 47.8), 0) << lastError();
    EXPECT_EQ(namesOf(cut), "PARENT1<NONE CHILD1<PARENT1 GRAND1<CHILD1 ");
    Grids g = gridsOf(cut);
    const std::array<double, 6> expected[] = {
        {47.0, 48.0, 12.0, 11.0, 1.0, 1.0},
        {47.0, 48.0, 12.0, 11.0, 0.5, 0.5},
        {47.5, 48.0, 12.0, 11.5, 0.25, 0.25},
    };
    ASSERT_EQ(g.rows.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        for (size_t k = 0; k < 6; ++k)
            EXPECT_DOUBLE_EQ(g.rows[i][k], expected[i][k]) << i << " " << k;
    // The nodes kept are the source's nodes: same shifts inside the cut area.
    for (const char* file : {nested.c_str(), cut.c_str()}) {
        // The same point is transformed with the source and with the cut, and both must give the
        // same latitude shift of 2.8125 arc-seconds.
        ASSERT_NE(setntvbinaryfile(file), 0);
        double x, y;
        ASSERT_NE(coordtrans4(11.75, 47.75, 6, 208, &x, &y, 6, 209, 0), 0);
        EXPECT_NEAR((y - 47.75) * 3600, 2.8125, 1e-9);
    }
    // An empty name is set again, as the corpus test does after its own transformations.
    setntvbinaryfile("");
    // The whole extent gives the source back unchanged.
    std::string whole = dir / "whole.gsb";
    // A rectangle of 10–16 E, 46–50 N holds every grid, so the output must be byte for byte the
    // source.
    ASSERT_NE(convntvbin2area(nested.c_str(), whole.c_str(), 10, 16, 46, 50), 0) << lastError();
    EXPECT_EQ(readBytes(whole), readBytes(nested));
}

TEST_F(Operations, AreaFailsWithoutOverlapAndLeavesTheTarget)
{
    std::string target = dir / "target.gsb";
    writeBytes(target, "old contents");
    struct Case {
        double west, east, south, north;
        const char* what;
    };
    // A rectangle that only touches an edge counts as no overlap. West beyond east and a NaN bound
    // are refused as well.
    for (const Case& c : {Case{16, 17, 46, 47, "touches the east edge only"}, Case{0, 5, 0, 5, "far away"},
                          Case{12, 11, 46, 47, "west beyond east"}, Case{NAN, 11, 46, 47, "not a number"}}) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(convntvbin2area(nested.c_str(), target.c_str(), c.west, c.east, c.south, c.north), 0);
        EXPECT_FALSE(lastError().empty());
        EXPECT_EQ(readBytes(target), "old contents");
    }
    // Only the target written before the loop may remain; a failed cut must leave no other file in
    // the folder.
    EXPECT_EQ(dir.fileCount(), 1u); // no temporary file left behind
    // On a real file: the cut of ntf_r93 around Paris.
    if (haveTestData()) {
        // The cut of 2.05–2.55 E, 48.62–49.05 N must come back as 48.6–49.1 N and 2.0–2.6 E, grown
        // outward. This part runs only when the real test data is present.
        ASSERT_NE(convntvbin2area(testData("ntf_r93.gsb").c_str(), target.c_str(), 2.05, 2.55, 48.62, 49.05), 0);
        Grids g = gridsOf(target);
        EXPECT_NEAR(g.rows[0][0], 48.6, 1e-12);
        EXPECT_NEAR(g.rows[0][1], 49.1, 1e-12);
        EXPECT_NEAR(g.rows[0][2], 2.6, 1e-12);
        EXPECT_NEAR(g.rows[0][3], 2.0, 1e-12);
    }
}

// Exporting every sub-grid and importing them back one by one rebuilds the file byte for byte.
TEST_F(Operations, ExportAndImportRebuildTheFile)
{
    std::string rebuilt = dir / "rebuilt.gsb";
    // Exporting grid 1 writes PARENT1 alone; it becomes the base into which the other grids are
    // imported.
    ASSERT_NE(convntvbin2gridexport(nested.c_str(), rebuilt.c_str(), 1), 0) << lastError();
    EXPECT_EQ(namesOf(rebuilt), "PARENT1<NONE ");
    // The list is indexed by the grid number; each imported grid must come back at the position it
    // has in the source, e.g. grid 3 lands at 3.
    const uint16_t expectedNumber[] = {0, 0, 2, 3, 4};
    for (uint16_t grid = 2; grid <= 4; ++grid) {
        SCOPED_TRACE(grid);
        std::string single = dir / ("grid" + std::to_string(grid) + ".gsb");
        ASSERT_NE(convntvbin2gridexport(nested.c_str(), single.c_str(), grid), 0) << lastError();
        EXPECT_EQ(gridsOf(single).rows.size(), 1u);
        uint16_t number = 0;
        ASSERT_NE(convntvbin2gridimport(single.c_str(), rebuilt.c_str(), 1, &number, 1), 0) << lastError();
        EXPECT_EQ(number, expectedNumber[grid]);
    }
    EXPECT_EQ(readBytes(rebuilt), readBytes(nested));
    // Imported into the order of a file whose children come later, the new child lands right
    // after its parent's family.
    std::string grand = dir / "grid3.gsb", two = dir / "two.gsb";
    ASSERT_NE(convntvbin2gridexport(nested.c_str(), two.c_str(), 1), 0);
    uint16_t number = 0;
    ASSERT_NE(convntvbin2gridimport(dir.path().string().append("/grid4.gsb").c_str(), two.c_str(), 1, &number, 1), 0);
    ASSERT_NE(convntvbin2gridimport(grand.c_str(), two.c_str(), 1, &number, 1), 0) << lastError();
    EXPECT_EQ(number, 2); // inside PARENT1 only: its child, before PARENT2
    EXPECT_EQ(namesOf(two), "PARENT1<NONE GRAND1<PARENT1 PARENT2<NONE ");
}

TEST_F(Operations, ImportRefusesOverlapsDuplicatesAndBadNumbers)
{
    std::string target = dir / "target.gsb";
    ASSERT_NE(convntvbin2area(nested.c_str(), target.c_str(), 10, 16, 46, 50), 0);
    const std::string before = readBytes(target);
    // A grid over 13..15E 46..47N: partly in PARENT1, partly in PARENT2.
    Craft partial;
    partial.grids[0].name = "PARTIAL";
    partial.grids[0].sLat = 46 * 3600.0;
    partial.grids[0].nLat = 47 * 3600.0;
    partial.grids[0].eLong = -15 * 3600.0;
    partial.grids[0].wLong = -13 * 3600.0;
    std::string partialFile = dir / "partial.gsb";
    writeBytes(partialFile, partial.bytes());
    Craft minutes = partial;
    minutes.gsType = "MINUTES";
    std::string minutesFile = dir / "minutes.gsb";
    writeBytes(minutesFile, minutes.bytes());
    struct Case {
        std::string source;
        uint16_t grid;
        const char* what;
    };
    for (const Case& c : {Case{partialFile, 1, "partial overlap"}, Case{nested, 3, "name already there"},
                          Case{nested, 9, "no such sub-grid"}, Case{minutesFile, 1, "other units"},
                          Case{target, 1, "source is the target"}}) {
        SCOPED_TRACE(c.what);
        // The number starts at 7 so the test shows that a refusal sets it back to 0.
        uint16_t number = 7;
        EXPECT_EQ(convntvbin2gridimport(c.source.c_str(), target.c_str(), c.grid, &number, 1), 0);
        EXPECT_EQ(number, 0);
        EXPECT_FALSE(lastError().empty());
        EXPECT_EQ(readBytes(target), before);
    }
    // The sample has four grids numbered from 1, so grid 5 and grid 0 are both refused.
    EXPECT_EQ(convntvbin2gridexport(nested.c_str(), (dir / "x.gsb").c_str(), 5), 0);
    EXPECT_EQ(convntvbin2gridexport(nested.c_str(), (dir / "x.gsb").c_str(), 0), 0);
}

TEST_F(Operations, ShiftRangeSkipsNodesWithoutData)
{
    double low = 0, high = 0;
    // The range is the length of the shift vector in arc-seconds: √(2² + 1²) = √5 and √(3.5² +
    // 0.5²) = √12.5. Kind 1 reads the same grid from the ASCII sample.
    ASSERT_NE(getntvminmaxshift(sample("simple.gsb").c_str(), 0, 0, &low, &high), 0);
    EXPECT_DOUBLE_EQ(low, std::sqrt(5.0)); // node (2.0", 1.0")
    EXPECT_DOUBLE_EQ(high, std::sqrt(12.5)); // node (3.5", 0.5")
    ASSERT_NE(getntvminmaxshift(sample("simple.gsa").c_str(), 1, 0, &low, &high), 0);
    EXPECT_DOUBLE_EQ(high, std::sqrt(12.5));
    // PARENT2 has one no-data node (zero shifts): it does not make the range start at 0.
    ASSERT_NE(getntvminmaxshift(nested.c_str(), 0, 4, &low, &high), 0);
    EXPECT_GT(low, 1.0);
    EXPECT_EQ(getntvminmaxshift(nested.c_str(), 0, 5, &low, &high), 0);
}

TEST_F(Operations, GridArrayRowsAndExtent)
{
    double rows[2 * 6], extent[4] = {};
    uint16_t found = 9;
    // Starting at grid 3 with room for 2 rows gives GRAND1 and PARENT2. The rows lie 6 doubles
    // apart, so rows[6 + 2] is PARENT2's east edge.
    ASSERT_NE(getntvgridarray(nested.c_str(), 0, 3, rows, extent, 0, 2, &found), 0);
    EXPECT_EQ(found, 2);
    EXPECT_DOUBLE_EQ(rows[0], 47.5); // GRAND1
    EXPECT_DOUBLE_EQ(rows[6 + 2], 16.0); // PARENT2 east
    EXPECT_DOUBLE_EQ(extent[2], 16.0);
    EXPECT_DOUBLE_EQ(extent[3], 10.0);
    // Asking for 0 rows still succeeds and reports 0 found.
    ASSERT_NE(getntvgridarray(sample("nested.gsa").c_str(), 1, 0, rows, extent, 0, 0, &found), 0);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(getntvgridarray(nested.c_str(), 0, 5, rows, extent, 0, 1, &found), 0);
}
