// Binary reader and writer on crafted files: the lenient readings real files need, the checks
// that refuse what cannot be decoded, and the canonical form written back.
#include "ntv2_io.h"
#include "pravix_test_util.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

using namespace pravix;
using pravixtest::Craft;
using pravixtest::CraftGrid;

namespace {

bool load(const std::string& bytes, LoadedFile& loaded, Error& error)
{
    return loadBinaryMemory(bytes.data(), bytes.size(), loaded, error);
}

LoadedFile loadOk(const std::string& bytes)
{
    LoadedFile loaded;
    Error error;
    EXPECT_TRUE(load(bytes, loaded, error)) << errorText(error, Language::English);
    return loaded;
}

} // namespace

// Every lenient variant decodes to the same values and is written back as the canonical file.
TEST(BinaryReader, LenientVariantsDecodeAndComeBackCanonical)
{
    const std::string canonical = Craft().bytes();
    struct Case {
        const char* what;
        Craft craft;
        bool noted = true; // the reading is noted in the header text
    };
    std::vector<Case> cases;
    cases.push_back({"canonical", Craft(), false});
    {
        Craft c;
        c.bigEndian = true;
        cases.push_back({"big-endian", c, false}); // named in the file format line instead
    }
    {
        Craft c;
        c.pads = false;
        cases.push_back({"integers without pad bytes", c});
    }
    for (std::string end : {std::string("END     "), std::string(""), std::string("END ") + "\x7c\x29\x82\x75" + "        ",
                            std::string("END     ") + "\xd3\x7a\x24\x82\x2f\x45\xb0\x46"}) {
        Craft c;
        c.end = end;
        cases.push_back({"END variant", c});
    }
    {
        Craft c;
        c.gsType = "seconds"; // lower case
        cases.push_back({"lower-case GS_TYPE", c, false});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadedFile loaded = loadOk(c.craft.bytes());
        ASSERT_EQ(loaded.file.grids.size(), 1u);
        const SubGrid& g = loaded.file.grids[0];
        EXPECT_EQ(g.rows, 3);
        EXPECT_EQ(g.cols, 4);
        EXPECT_EQ(loaded.nodes[0][5].v[0], 5.0f);
        EXPECT_EQ(loaded.nodes[0][5].v[1], -2.5f);
        EXPECT_EQ(loaded.file.fixUps.empty(), !c.noted);
        EXPECT_EQ(overviewText(loaded.file, Language::English).find("Note: ") != std::string::npos, c.noted);
        if (c.craft.gsType == "SECONDS") {
            EXPECT_EQ(binaryBytes(loaded), canonical);
        }
    }
}

TEST(BinaryReader, DatumKeysAreKeptAndUnitsConverted)
{
    Craft c;
    c.keyF = "DATUM_F";
    c.keyT = "DATUM_T";
    c.gsType = "MINUTES";
    c.grids[0] = CraftGrid();
    c.grids[0].nLat = 120;
    c.grids[0].eLong = -180;
    c.grids[0].latInc = 60;
    c.grids[0].longInc = 60;
    LoadedFile loaded = loadOk(c.bytes());
    EXPECT_EQ(loaded.file.overview.keySystemF, "DATUM_F ");
    EXPECT_EQ(loaded.file.units, Units::Minutes);
    double deg[4];
    loaded.file.limitsDegrees(0, deg);
    EXPECT_DOUBLE_EQ(deg[1], 2.0);
    EXPECT_DOUBLE_EQ(deg[2], 3.0);
    EXPECT_EQ(loaded.file.shiftToSeconds(), 60.0);
    // The key spelling survives the canonical writer.
    std::string again = binaryBytes(loaded);
    EXPECT_EQ(again.substr(80, 8), "DATUM_F ");
    // Shifts in minutes: node (row 1, column 1) at 1N 2E carries 5' north and -2.5' (west) = 2.5' east.
    auto transformer = Transformer::fromLoaded(std::move(loaded));
    double x, y;
    ASSERT_TRUE(transformer->forward(2.0, 1.0, x, y, true));
    EXPECT_DOUBLE_EQ(x, 2.0 + 2.5 / 60);
    EXPECT_DOUBLE_EQ(y, 1.0 + 5.0 / 60);
}

TEST(BinaryReader, OddBytesInValuesAndNulPaddedNames)
{
    Craft c;
    std::string bytes = c.bytes();
    // VERSION "IGP2011\n", SYSTEM_F " DATUM73", SUB_NAME NUL padded.
    bytes.replace(72, 8, "IGP2011\n");
    bytes.replace(88, 8, " DATUM73");
    bytes.replace(176 + 8, 8, std::string("AB\0\0\0\0\0\0", 8));
    LoadedFile loaded = loadOk(bytes);
    EXPECT_EQ(loaded.file.overview.version, "IGP2011\n");
    EXPECT_EQ(loaded.file.overview.systemF, " DATUM73");
    EXPECT_EQ(loaded.file.grids[0].name, "AB      ");
    EXPECT_EQ(printableValue(loaded.file.overview.version), "IGP2011\\n");
    // ASCII keeps such values exactly.
    LoadedFile back;
    Error error;
    ASSERT_TRUE(loadAsciiMemory(asciiText(loaded), back, error)) << errorText(error, Language::English);
    EXPECT_EQ(back.file.overview.version, "IGP2011\n");
    EXPECT_EQ(back.file.overview.systemF, " DATUM73");
    EXPECT_EQ(binaryBytes(back), binaryBytes(loaded));
}

// Sub-grids by position: repeated names, children before parents, nearest earlier namesake.
TEST(BinaryReader, ParentsResolveByPositionInAnyOrder)
{
    Craft c;
    CraftGrid top;
    top.name = "TOP";
    top.nLat = 4 * 3600;
    top.eLong = -4 * 3600;
    CraftGrid child;
    child.name = "KID";
    child.parent = "top"; // case differs
    child.sLat = 3600;
    child.nLat = 2 * 3600;
    child.eLong = -2 * 3600;
    child.wLong = -3600;
    child.latInc = child.longInc = 1800;
    CraftGrid twin = child; // same name, another place
    twin.sLat = 2 * 3600;
    twin.nLat = 3 * 3600;
    c.grids = {child, top, twin};
    LoadedFile loaded = loadOk(c.bytes());
    const auto& g = loaded.file.grids;
    EXPECT_EQ(g[0].parentIndex, 1); // parent after the child
    EXPECT_EQ(g[2].parentIndex, 1);
    EXPECT_FALSE(loaded.file.isCanonicalOrder());
    // Written with the parent first; both children keep their own nodes.
    LoadedFile back = loadOk(binaryBytes(loaded));
    ASSERT_EQ(back.file.grids.size(), 3u);
    EXPECT_EQ(back.file.grids[0].name, "TOP     ");
    EXPECT_EQ(back.file.grids[1].sLat, 3600);
    EXPECT_EQ(back.file.grids[2].sLat, 7200);
    EXPECT_EQ(back.nodes[1][0].v[0], loaded.nodes[0][0].v[0]);
}

// What cannot be decoded is refused with the error that names it.
TEST(BinaryReader, RefusesBrokenFilesWithTheirError)
{
    auto grid = [](auto change) {
        Craft c;
        change(c.grids[0]);
        return c;
    };
    auto file = [](auto change) {
        Craft c;
        change(c);
        return c;
    };
    struct Case {
        const char* what;
        std::string bytes;
        Code code;
    };
    std::string good = Craft().bytes();
    std::vector<Case> cases = {
        {"empty", "", Code::FileTooShort},
        {"ASCII file", "NUM_OREC 11\nNUM_SREC 11\n", Code::BinaryIsAscii},
        {"wrong first key", std::string("XXXXXXXX") + good.substr(8), Code::BinaryKey},
        {"NUM_OREC neither 11 LE nor BE", good.substr(0, 8) + std::string("\x0c\0\0\0", 4) + good.substr(12), Code::BinaryByteOrder},
        {"NUM_SREC 12", file([](Craft& c) { c.numSrec = 12; }).bytes(), Code::BinaryNumSrec},
        {"NUM_FILE 0", file([](Craft& c) { c.numFile = 0; }).bytes(), Code::BinaryNumFile},
        {"NUM_FILE huge", file([](Craft& c) { c.numFile = 1000000; }).bytes(), Code::BinaryNumFile},
        {"NUM_FILE more than present", file([](Craft& c) { c.numFile = 2; }).bytes(), Code::BinaryTruncated},
        {"GS_TYPE unknown", file([](Craft& c) { c.gsType = "RADIANS"; }).bytes(), Code::BinaryGsType},
        {"record key wrong", good.substr(0, 176 + 16) + "PAPA    " + good.substr(176 + 24), Code::BinaryKey},
        {"zero increment", grid([](CraftGrid& g) { g.latInc = 0; g.gsCount = 4; }).bytes(), Code::GridIncrement},
        {"negative increment", grid([](CraftGrid& g) { g.longInc = -3600; g.gsCount = 4; }).bytes(), Code::GridIncrement},
        {"north below south", grid([](CraftGrid& g) { g.nLat = -3600; g.gsCount = 4; }).bytes(), Code::GridLimits},
        {"W_LONG not beyond E_LONG", grid([](CraftGrid& g) { g.wLong = g.eLong; g.gsCount = 4; }).bytes(), Code::GridLimits},
        {"limits off the increments", grid([](CraftGrid& g) { g.nLat = 2.5 * 3600; g.gsCount = 12; }).bytes(), Code::GridAlignment},
        {"GS_COUNT one row short", grid([](CraftGrid& g) { g.gsCount = 8; }).bytes(), Code::GridCount},
        {"NaN limit", grid([](CraftGrid& g) { g.sLat = std::nan(""); g.gsCount = 4; }).bytes(), Code::GridNotFinite},
        {"huge grid", grid([](CraftGrid& g) { g.latInc = 1e-9; g.gsCount = 4; }).bytes(), Code::GridTooBig},
        {"nodes cut off", good.substr(0, good.size() - 40), Code::BinaryTruncated},
        {"header cut off", good.substr(0, 250), Code::BinaryTruncated},
        {"unknown parent", grid([](CraftGrid& g) { g.parent = "GHOST"; }).bytes(), Code::GridParentMissing},
    };
    {
        Craft c; // two grids that are each other's parent
        CraftGrid a, b;
        a.name = "A";
        a.parent = "B";
        b.name = "B";
        b.parent = "A";
        c.grids = {a, b};
        cases.push_back({"parent loop", c.bytes(), Code::GridParentLoop});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadedFile loaded;
        Error error;
        EXPECT_FALSE(load(c.bytes, loaded, error));
        EXPECT_EQ(error.code, c.code) << errorText(error, Language::English);
        EXPECT_FALSE(errorText(error, Language::German).empty());
        // The transformation's own reading refuses it alike, whatever its block.
        for (size_t block : {size_t(1), size_t(1) << 16}) {
            MemorySource source(c.bytes.data(), c.bytes.size());
            Error readError;
            EXPECT_EQ(Transformer::read(source, readError, block), nullptr);
            EXPECT_EQ(readError.code, c.code);
        }
    }
}

// A file cut short names the sub-grid it ends in (1-based, in file order) in either language: cut
// inside the first or the second sub-grid's header (before a header is read, the file is too short
// for the headers the overview declares), or inside the second one's nodes.
TEST(BinaryReader, ACutFileNamesTheSubGridThatIsMissing)
{
    Craft c;
    c.grids.resize(3);
    for (size_t i = 0; i < c.grids.size(); ++i) {
        c.grids[i].name = std::string(1, char('A' + i));
        c.grids[i].nLat = 3600;
        c.grids[i].eLong = -3600; // 2 x 2 nodes, 64 bytes after each 176-byte header
    }
    const std::string whole = c.bytes();
    const struct {
        const char* what;
        size_t size;
        const char* grid;
    } cases[] = {
        {"inside the first header", 250, "1"},
        {"inside the second header", 450, "2"},
        {"inside the second one's nodes", 600, "2"},
    };
    for (const auto& cut : cases) {
        SCOPED_TRACE(cut.what);
        const std::string bytes = whole.substr(0, cut.size);
        const std::string size = std::to_string(cut.size);
        LoadedFile loaded;
        Error error;
        ASSERT_FALSE(load(bytes, loaded, error));
        EXPECT_EQ(errorText(error, Language::English),
                  "The file is incomplete (" + size + " bytes): sub-grid " + cut.grid + " is missing in whole or in part.");
        EXPECT_EQ(errorText(error, Language::German),
                  "Die Datei ist unvollständig (" + size + " Bytes): Teilgitter " + cut.grid + " fehlt ganz oder teilweise.");
        MemorySource source(bytes.data(), bytes.size());
        Error readError;
        EXPECT_EQ(Transformer::read(source, readError, size_t(1) << 16), nullptr);
        EXPECT_EQ(errorText(readError, Language::English), errorText(error, Language::English));
    }
}

// Every NaN is read as the one quiet NaN; infinities and the largest finite values stay, in either
// byte order, whether or not the file holds other NaNs.
TEST(BinaryReader, NaNsBecomeTheQuietNanInfinitiesStay)
{
    const uint32_t quiet = std::bit_cast<uint32_t>(std::numeric_limits<float>::quiet_NaN());
    const std::pair<uint32_t, uint32_t> cases[] = {
        {0x7f800000u, 0x7f800000u}, {0xff800000u, 0xff800000u}, {0x7f7fffffu, 0x7f7fffffu},
        {0xff7fffffu, 0xff7fffffu}, {0x7f800001u, quiet},       {0xffc12345u, quiet},
        {0x7fffffffu, quiet},       {0x80000000u, 0x80000000u},
    };
    // Each value alone in its file (among plain values), and all of them in one.
    for (bool big : {false, true})
        for (size_t alone = 0; alone <= std::size(cases); ++alone) {
            Craft c;
            c.bigEndian = big;
            for (size_t k = 0; k < std::size(cases); ++k) {
                const uint32_t in = alone == std::size(cases) || alone == k ? cases[k].first : 0x3f800000u;
                c.grids[0].nodes.push_back(Node{{std::bit_cast<float>(in), 1.0f, std::bit_cast<float>(in), 0.0f}});
            }
            LoadedFile loaded = loadOk(c.bytes());
            for (size_t k = 0; k < std::size(cases); ++k) {
                if (alone != std::size(cases) && alone != k)
                    continue;
                SCOPED_TRACE(testing::Message() << std::hex << cases[k].first << (big ? " big-endian" : ""));
                EXPECT_EQ(std::bit_cast<uint32_t>(loaded.nodes[0][k].v[0]), cases[k].second);
                EXPECT_EQ(std::bit_cast<uint32_t>(loaded.nodes[0][k].v[2]), cases[k].second);
            }
        }
}

// A cell counts as having data exactly when its nodes have (nodeHasData): each node below fills a
// grid of 2 x 2 nodes, and the point in its one cell transforms with the validity check on only then.
TEST(BinaryReader, TransformerValidityFollowsTheNoDataRule)
{
    const float inf = std::numeric_limits<float>::infinity(), nan = std::nanf("");
    const Node nodes[] = {
        {{1.5f, -2.0f, 0.1f, 0.1f}},   {{0.0f, 0.0f, 0.1f, 0.1f}},    {{0.0f, 0.0f, -1.0f, 0.1f}},
        {{0.0f, 0.0f, 0.1f, -1.0f}},   {{-0.0f, 0.0f, -1.0f, -1.0f}}, {{0.0f, 0.0f, -0.0f, -0.0f}},
        {{0.0f, 0.0f, nan, nan}},      {{1e-45f, 0.0f, -1.0f, -1.0f}}, {{0.0f, -1e-45f, -1.0f, -1.0f}},
        {{inf, 0.0f, 0.1f, 0.1f}},     {{0.0f, -inf, 0.1f, 0.1f}},    {{nan, 0.0f, 0.1f, 0.1f}},
        {{-3e38f, 3e38f, -1.0f, -1.0f}},
    };
    for (const Node& n : nodes) {
        SCOPED_TRACE(testing::Message() << n.v[0] << " " << n.v[1] << " " << n.v[2] << " " << n.v[3]);
        Craft c;
        c.grids[0].nLat = 3600;
        c.grids[0].eLong = -3600;
        c.grids[0].nodes.assign(4, n);
        const std::string bytes = c.bytes();
        MemorySource source(bytes.data(), bytes.size());
        Error error;
        auto t = Transformer::read(source, error);
        ASSERT_NE(t, nullptr) << errorText(error, Language::English);
        double x, y;
        EXPECT_EQ(t->forward(0.5, 0.5, x, y, true), nodeHasData(n));
    }
}

// The no-data rule node by node in larger grids: two top-level grids of 12 x 12 nodes side by side,
// each with its own no-data nodes (shifts zero with a negative accuracy, also across the words of
// the transformer's marks, and one NaN shift), read in blocks of several sizes and in seconds and
// minutes. Each cell's centre transforms with the validity check on exactly when its four nodes have
// data, and always without the check unless a node's shift is not finite.
TEST(BinaryReader, TransformerValidityPerCellInLargerGrids)
{
    const std::vector<std::vector<int>> noData = {{0, 5, 63, 64, 100, 127, 128, 143}, {1, 62, 65, 129, 142}};
    for (const char* units : {"SECONDS", "MINUTES"})
        for (size_t block : {size_t(1), size_t(5), size_t(64), size_t(1) << 12}) {
            SCOPED_TRACE(testing::Message() << units << ", block " << block);
            const double perDegree = units[0] == 'S' ? 3600 : 60;
            Craft c;
            c.gsType = units;
            c.grids.clear();
            for (size_t k = 0; k < 2; ++k) {
                CraftGrid g;
                g.name = k == 0 ? "EAST" : "WEST";
                g.sLat = 0;
                g.nLat = 11 * perDegree;
                g.eLong = -(12.0 * double(1 - k) + 11) * perDegree; // the second grid lies west of the first
                g.wLong = g.eLong + 11 * perDegree;
                g.latInc = g.longInc = perDegree;
                for (int n = 0; n < 144; ++n)
                    g.nodes.push_back(Node{{0.01f * float(n + 1), -0.02f * float(n + 1), 0.1f, 0.1f}});
                for (int n : noData[k])
                    g.nodes[size_t(n)] = Node{{0.0f, 0.0f, n % 2 ? -1.0f : 0.1f, n % 2 ? 0.1f : -1.0f}};
                c.grids.push_back(g);
            }
            c.grids[1].nodes[77].v[1] = std::nanf("");
            const std::string bytes = c.bytes();
            MemorySource source(bytes.data(), bytes.size());
            Error error;
            auto t = Transformer::read(source, error, block);
            ASSERT_NE(t, nullptr) << errorText(error, Language::English);
            for (size_t k = 0; k < 2; ++k)
                for (int row = 0; row < 11; ++row)
                    for (int col = 0; col < 11; ++col) {
                        const std::vector<Node>& nodes = c.grids[k].nodes;
                        const int se = row * 12 + col;
                        const int corners[4] = {se, se + 1, se + 12, se + 13};
                        bool data = true, finite = true;
                        for (int n : corners) {
                            data = data && nodeHasData(nodes[size_t(n)]);
                            finite = finite && std::isfinite(nodes[size_t(n)].v[0]) && std::isfinite(nodes[size_t(n)].v[1]);
                        }
                        // Columns run westward from the grid's east edge.
                        const double lat = row + 0.5, lon = 12.0 * double(1 - k) + 11 - col - 0.5;
                        double x = 0, y = 0;
                        EXPECT_EQ(t->forward(lon, lat, x, y, true), data) << k << " " << row << " " << col;
                        EXPECT_EQ(t->forward(lon, lat, x, y, false), finite) << k << " " << row << " " << col;
                    }
        }
}

// Each node's own shifts, at the node, in seconds and in minutes (the load treats them apart).
TEST(BinaryReader, TransformerShiftsAtTheNodesAreTheNodesOwn)
{
    for (const char* units : {"SECONDS", "MINUTES"}) {
        SCOPED_TRACE(units);
        const double perDegree = units[0] == 'S' ? 3600 : 60;
        Craft c;
        c.gsType = units;
        CraftGrid& g = c.grids[0]; // 5 rows x 7 columns from 0 N / 0 E
        g.nLat = 4 * perDegree;
        g.eLong = -6 * perDegree;
        g.latInc = g.longInc = perDegree;
        for (int k = 0; k < 35; ++k)
            g.nodes.push_back(Node{{0.5f * float(k) - 3.0f, 1.0f - 0.25f * float(k), 0.1f, 0.1f}});
        const std::string bytes = c.bytes();
        MemorySource source(bytes.data(), bytes.size());
        Error error;
        auto t = Transformer::read(source, error);
        ASSERT_NE(t, nullptr) << errorText(error, Language::English);
        for (int k = 0; k < 35; ++k) {
            const int row = k / 7, column = k % 7; // columns counted westward from the east edge
            const double lat = row, lon = 6 - column, unit = perDegree == 60 ? 60.0 : 1.0;
            double x = 0, y = 0;
            ASSERT_TRUE(t->forward(lon, lat, x, y, true)) << k;
            EXPECT_NEAR(y, lat + g.nodes[size_t(k)].v[0] * unit / 3600, 1e-12) << k;
            EXPECT_NEAR(x, lon - g.nodes[size_t(k)].v[1] * unit / 3600, 1e-12) << k;
        }
    }
}

// The transformation reads the nodes block by block straight into its arrays: at every block size
// it transforms every point as the one made from the whole loaded model (a big-endian file in
// minutes with a child grid, NaN and no-data nodes; the points on every node and in every cell,
// the last nodes of a grid included).
TEST(BinaryReader, TransformerReadBlockwiseMatchesTheWholeModel)
{
    Craft c;
    c.bigEndian = true;
    c.gsType = "MINUTES";
    CraftGrid top;
    top.name = "TOP";
    top.sLat = 0;
    top.nLat = 4 * 60;
    top.eLong = -5 * 60;
    top.wLong = 0;
    top.latInc = top.longInc = 60; // 5 rows x 6 columns
    for (int k = 0; k < 30; ++k)
        top.nodes.push_back(Node{{0.25f * float(k), -0.5f + 0.125f * float(k % 7), 0.1f, 0.2f}});
    top.nodes[7] = Node{{std::nanf(""), 1.0f, 0.1f, 0.1f}};
    top.nodes[12] = Node{{0.0f, 0.0f, -1.0f, -1.0f}}; // no data
    CraftGrid child;
    child.name = "KID";
    child.parent = "TOP";
    child.sLat = 60;
    child.nLat = 120;
    child.eLong = -180;
    child.wLong = -120;
    child.latInc = child.longInc = 30; // 3 x 3
    c.grids = {top, child};
    const std::string bytes = c.bytes();
    auto whole = Transformer::fromLoaded(loadOk(bytes));
    for (size_t block : {size_t(1), size_t(2), size_t(4), size_t(7), size_t(29), size_t(30), size_t(1) << 16}) {
        SCOPED_TRACE(block);
        MemorySource source(bytes.data(), bytes.size());
        Error error;
        auto blockwise = Transformer::read(source, error, block);
        ASSERT_NE(blockwise, nullptr) << errorText(error, Language::English);
        for (double lat = 0; lat <= 4.0; lat += 0.25)
            for (double lon = 0; lon <= 5.0; lon += 0.25)
                for (bool valid : {true, false}) {
                    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
                    const bool a = whole->forward(lon, lat, x1, y1, valid);
                    ASSERT_EQ(blockwise->forward(lon, lat, x2, y2, valid), a) << lon << " " << lat;
                    if (a) {
                        EXPECT_EQ(x1, x2);
                        EXPECT_EQ(y1, y2);
                    }
                    const bool b = whole->inverse(lon, lat, x1, y1, valid);
                    ASSERT_EQ(blockwise->inverse(lon, lat, x2, y2, valid), b) << lon << " " << lat;
                    if (b) {
                        EXPECT_EQ(x1, x2);
                        EXPECT_EQ(y1, y2);
                    }
                }
    }
}
