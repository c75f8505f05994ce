// The drawing context's shape-file registry: opening and closing by name, the prefix lookup, which
// methods make the registry, and that every file is closed with the context.
#include "graphics/graphics.h"
#include "graphics/shapefile/shapeHandle.h"
#include "tests/graphics/shapefile/shapeFixtures.h"
#include "tests/graphics/testDevices.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include <unistd.h>

using namespace shapetest;
namespace fs = std::filesystem;

namespace {

// Two valid files of 3 and 1 records and one with a refused header, in a folder of this test process
// alone: CTest runs the cases as parallel processes, and a case reading a file another case is
// rewriting would see it cut.
struct RegistryFiles {
    std::string three, one, refused;
    fs::path dir = fs::path(MVK_BINARY_DIR) / "test-artifacts" / "shapefile" / ("registry-" + std::to_string(::getpid()));
    RegistryFiles()
    {
        fs::create_directories(dir);
        three = (dir / "three.shp").string();
        one = (dir / "one.shp").string();
        refused = (dir / "refused.shp").string();
        writeFile(three, build({{1, pointContent(1, 1)}, {2, pointContent(2, 2)}, {3, pointContent(3, 3)}}).main);
        writeFile(one, build({{1, pointContent(1, 1)}}).main);
        writeFile(refused, build({}, 5, 5, 5, 5).main);
    }
    ~RegistryFiles()
    {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

std::uint32_t countOf(Graphics& g, const std::string& name)
{
    std::uint32_t count = 77;
    ShapeBox box;
    g.getShapeFileBox(name, count, box);
    return count;
}

int openFiles()
{
    int n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
}

} // namespace

TEST(ShapeRegistry, NamesMatchByUpperCasePrefix)
{
    RegistryFiles files;
    TestMemoryDevice device(50, 50);
    Graphics g(&device);
    g.setShapeFileObject("Alpha", "  " + files.three + " "); // the path is trimmed
    struct Case {
        const char* name;
        std::uint32_t count;
    } cases[] = {{"alpha", 3}, {"ALPHA", 3}, {"alp", 3}, {"", 3}, {"alpha ", 0}, {"alphabet", 0}, {"beta", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(countOf(g, c.name), c.count) << '"' << c.name << '"';

    // A known name (or the beginning of one) ignores the new path and opens nothing.
    g.setShapeFileObject("ALPHA", files.one).setShapeFileObject("al", files.one);
    EXPECT_EQ(g.shapeHandle()->_aNames, std::vector<std::string>{"ALPHA"});
    EXPECT_EQ(countOf(g, "alpha"), 3u);

    // A refused header registers nothing; a later open under that name tries again.
    g.setShapeFileObject("gamma", files.refused);
    EXPECT_EQ(g.shapeHandle()->_oCurrent, nullptr);
    EXPECT_EQ(g.shapeHandle()->_aNames.size(), 1u);
    g.setShapeFileObject("gamma", files.one);
    EXPECT_EQ(countOf(g, "gamma"), 1u);
    EXPECT_EQ(g.shapeHandle()->_oCurrent, g.shapeHandle()->find("GAMMA"));

    // Closing one of two leaves the other answering; an unknown name changes nothing.
    g.setShapeFileClose("nothing").setShapeFileClose("ALPHA");
    EXPECT_EQ(countOf(g, "alpha"), 0u);
    EXPECT_EQ(countOf(g, "gamma"), 1u);
    EXPECT_EQ(g.shapeHandle()->_oCurrent, nullptr);
    // Reopened, the file is read anew.
    g.setShapeFileObject("alpha", files.three);
    EXPECT_EQ(countOf(g, "alpha"), 3u);
}

TEST(ShapeRegistry, WhichMethodsMakeTheRegistry)
{
    using Call = std::function<void(Graphics&)>;
    struct Case {
        const char* what;
        Call call;
        bool makes;
    };
    std::int32_t number = 0;
    std::uint32_t count = 0, position = 0, parts = 0;
    int type = 5;
    ShapeBox box;
    ShapeCoords coords;
    const Case cases[] = {
        {"setShapeFileObject", [](Graphics& g) { g.setShapeFileObject("x", "/nonexistent.shp"); }, true},
        {"setShapeSelectBox", [](Graphics& g) { g.setShapeSelectBox("x", 0, 0, 1, 1); }, true},
        {"setShapeSelectArea", [](Graphics& g) { g.setShapeSelectArea("x", 0, 0, 1, 1); }, true},
        {"setShapeColorNormal", [](Graphics& g) { g.setShapeColorNormal("x"); }, true},
        {"setShapeColorTrans", [](Graphics& g) { g.setShapeColorTrans("x"); }, true},
        {"setShapeColorRandom", [](Graphics& g) { g.setShapeColorRandom("x"); }, true},
        {"setShapeColorArray", [](Graphics& g) { g.setShapeColorArray("x", std::nullopt); }, true},
        {"getShapeFileBox", [&](Graphics& g) { g.getShapeFileBox("x", count, box); }, true},
        {"getShapeFigBoxRec", [&](Graphics& g) { g.getShapeFigBoxRec("x", 1, number, type, box, parts); }, true},
        {"getShapeFigBoxId", [&](Graphics& g) { g.getShapeFigBoxId("x", 1, position, type, box, parts); }, true},
        {"getShapeFigCoordRec", [&](Graphics& g) { g.getShapeFigCoordRec("x", 1, number, type, coords); }, true},
        {"getShapeFigCoordId", [&](Graphics& g) { g.getShapeFigCoordId("x", 1, position, type, coords); }, true},
        {"setShapeFileClose", [](Graphics& g) { g.setShapeFileClose("x"); }, false},
        {"paintShapeFigures", [](Graphics& g) { g.paintShapeFigures("x"); }, false},
        {"setShapeUnselectBox", [](Graphics& g) { g.setShapeUnselectBox("x"); }, false},
        {"setShapeUnselectArea", [](Graphics& g) { g.setShapeUnselectArea("x"); }, false},
        {"setShapeExtractRec", [](Graphics& g) { g.setShapeExtractRec("x", {1}); }, false},
        {"setShapeUnextractRec", [](Graphics& g) { g.setShapeUnextractRec("x"); }, false},
    };
    for (const Case& c : cases) {
        TestMemoryDevice device(10, 10);
        Graphics g(&device);
        c.call(g);
        EXPECT_EQ(g.shapeHandle() != nullptr, c.makes) << c.what;
    }

    // Under a name never opened: count and type become 0, everything else stays as passed.
    TestMemoryDevice device(10, 10);
    Graphics g(&device);
    count = 9;
    box = std::array<ShapeXY, 2>{ShapeXY{1, 2}, ShapeXY{3, 4}};
    g.getShapeFileBox("x", count, box);
    EXPECT_EQ(count, 0u);
    ASSERT_TRUE(box);
    EXPECT_EQ((*box)[1], (ShapeXY{3, 4}));
    type = 5;
    number = 6;
    g.getShapeFigBoxRec("x", 1, number, type, box, parts);
    EXPECT_EQ(type, 0);
    EXPECT_EQ(number, 6);
}

TEST(ShapeRegistry, DestroyingTheContextClosesEveryFile)
{
    RegistryFiles files;
    const int before = openFiles();
    {
        TestMemoryDevice device(10, 10);
        Graphics g(&device);
        g.setShapeFileObject("a", files.three).setShapeFileObject("b", files.one).paintShapeFigures("a");
        EXPECT_EQ(openFiles(), before + 2); // the main files; the index was open only during the pass
        g.setShapeFileObject("c", files.refused);
        EXPECT_EQ(openFiles(), before + 2); // a refused file is closed at once
    }
    EXPECT_EQ(openFiles(), before);
}
