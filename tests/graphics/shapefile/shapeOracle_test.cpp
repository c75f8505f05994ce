// The reader against independent readers, on the real files and on pyshp-made files of every type:
// record count, file box and each record's type agree with ogrinfo; each record's part count, box and
// coordinates agree with shpdump (ogrinfo regroups and closes rings, so it is no oracle for parts).
#include "graphics/graphics.h"
#include "tests/graphics/shapefile/shapeOracle.h"
#include "tests/graphics/testDevices.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cmath>
#include <map>
#include <regex>
#include <sstream>

using namespace shapeoracle;

namespace {

// One shape as shpdump prints it.
struct DumpShape {
    int type = 0;
    int parts = 0;
    std::array<ShapeXY, 2> box{};
    std::vector<std::vector<ShapeXY>> vertices; // by part (points and multipoints: one group)
};

struct Dump {
    int count = 0;
    std::array<ShapeXY, 2> box{};
    std::vector<DumpShape> shapes;
};

int typeOfName(const std::string& name)
{
    if (name.rfind("MultiPatch", 0) == 0)
        return 31;
    if (name.rfind("MultiPoint", 0) == 0)
        return 8;
    if (name.rfind("Point", 0) == 0)
        return 1;
    if (name.rfind("Arc", 0) == 0)
        return 3;
    if (name.rfind("Polygon", 0) == 0)
        return 5;
    return 0;
}

// The first two numbers of "(x,y, ...)".
ShapeXY pairIn(const std::string& text)
{
    const std::size_t open = text.find('(');
    double x = 0, y = 0;
    std::sscanf(text.c_str() + open + 1, "%lf,%lf", &x, &y);
    return {x, y};
}

Dump parseDump(const std::string& text)
{
    Dump d;
    std::istringstream in(text);
    std::string line;
    const std::regex shapeLine(R"(^Shape:\d+ \((\w+)\)\s+nVertices=(\d+), nParts=(\d+))");
    std::smatch m;
    while (std::getline(in, line)) {
        if (line.rfind("Shapefile Type:", 0) == 0) {
            d.count = std::stoi(line.substr(line.find("# of Shapes:") + 12));
        } else if (line.rfind("File Bounds:", 0) == 0) {
            d.box[0] = pairIn(line);
            std::getline(in, line);
            d.box[1] = pairIn(line);
        } else if (std::regex_search(line, m, shapeLine)) {
            DumpShape s;
            s.type = typeOfName(m[1]);
            s.parts = std::stoi(m[3]);
            std::getline(in, line);
            s.box[0] = pairIn(line);
            std::getline(in, line);
            s.box[1] = pairIn(line);
            d.shapes.push_back(s);
        } else if (!d.shapes.empty() && line.find('(') != std::string::npos) {
            auto& groups = d.shapes.back().vertices;
            const bool newPart = line.find('+') != std::string::npos && line.find('+') < line.find('(');
            if (groups.empty() || newPart)
                groups.emplace_back();
            groups.back().push_back(pairIn(line));
        }
    }
    return d;
}

std::vector<std::string> filesToCheck()
{
    std::vector<std::string> files;
    for (const char* name : {"nc", "fylk-val", "baltim", "storms_xyz", "storms_xyzm"})
        files.push_back(std::string(MVK_SHP_TESTDATA) + "/" + name + ".shp");
    for (const char* name : {"point", "pointz", "pointm", "multipoint", "multipointz", "multipointm", "polyline",
                             "polylinez", "polylinem", "polygon", "polygonz", "polygonm", "multipatch"})
        files.push_back(fixtureFolder() + "/" + name + ".shp");
    return files;
}

bool near(double a, double b) { return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(a)); }

} // namespace

// Besides the files of one kind, two index variants of the fixture generator whose records 3, 6 and
// 9 are retyped to a polygon, a point and a multipoint in a file of polylines, their entries or their
// record headers one word longer than the record: shpdump reads them through the index as we do.
TEST(ShapeOracle, RecordsAgreeWithShpdump)
{
    if (!haveOracle(MVK_SHPDUMP, "shpdump") || !haveFixtures() || !haveRealFiles())
        return;
    std::vector<std::string> files = filesToCheck();
    for (const char* variant : {"retyped-long", "retyped-header-long"})
        files.push_back(fixtureFolder() + "/idx-" + variant + ".shp");
    for (const std::string& path : files) {
        std::string out;
        ASSERT_TRUE(runTool(MVK_SHPDUMP, {"-precision", "17", QString::fromStdString(path)}, out)) << path;
        const Dump dump = parseDump(out);
        TestMemoryDevice device(10, 10);
        Graphics g(&device);
        g.setShapeFileObject("f", path);
        std::uint32_t count = 0;
        ShapeBox box;
        g.getShapeFileBox("f", count, box);
        ASSERT_EQ(int(count), dump.count) << path;
        ASSERT_EQ(dump.shapes.size(), count) << path;
        for (std::uint32_t i = 0; i < count; ++i) {
            const DumpShape& s = dump.shapes[i];
            const std::string where = path + " record " + std::to_string(i + 1);
            std::int32_t number = 0;
            int type = -2;
            std::uint32_t parts = 99;
            ShapeBox recordBox;
            g.getShapeFigBoxRec("f", i + 1, number, type, recordBox, parts);
            ASSERT_EQ(type, s.type) << where;
            EXPECT_EQ(number, int(i + 1)) << where;
            if (type == 0)
                continue;
            EXPECT_EQ(int(parts), s.parts) << where;
            ASSERT_TRUE(recordBox) << where;
            for (int c = 0; c < 2; ++c)
                for (int k = 0; k < 2; ++k)
                    EXPECT_TRUE(near((*recordBox)[c][k], s.box[c][k])) << where;
            ShapeCoords coords;
            g.getShapeFigCoordRec("f", i + 1, number, type, coords);
            const std::vector<std::vector<ShapeXY>> ours = partsOf(coords);
            ASSERT_EQ(ours.size(), s.vertices.size()) << where;
            for (std::size_t p = 0; p < ours.size(); ++p) {
                ASSERT_EQ(ours[p].size(), s.vertices[p].size()) << where << " part " << p;
                for (std::size_t v = 0; v < ours[p].size(); ++v)
                    ASSERT_TRUE(near(ours[p][v][0], s.vertices[p][v][0]) && near(ours[p][v][1], s.vertices[p][v][1]))
                        << where << " part " << p << " vertex " << v;
            }
        }
    }
}

TEST(ShapeOracle, CountBoxAndTypesAgreeWithOgrinfo)
{
    if (!haveOracle(MVK_OGRINFO, "ogrinfo") || !haveFixtures() || !haveRealFiles())
        return;
    const std::regex countLine(R"(Feature Count: (\d+))");
    const std::regex extentLine(R"(Extent: \(([-\d.]+), ([-\d.]+)\) - \(([-\d.]+), ([-\d.]+)\))");
    const std::regex geometryLine(R"(Geometry: (.*))");
    // One run per folder: ogrinfo lists every layer (one per shape file) of a folder.
    std::map<std::string, std::string> layers;
    for (const std::string& folder : {fixtureFolder(), std::string(MVK_SHP_TESTDATA)}) {
        std::string out;
        ASSERT_TRUE(runTool(MVK_OGRINFO, {"-ro", "-al", "-so", QString::fromStdString(folder)}, out)) << folder;
        std::size_t at = out.find("Layer name: ");
        while (at != std::string::npos) {
            const std::size_t next = out.find("Layer name: ", at + 1);
            const std::string block = out.substr(at, next == std::string::npos ? std::string::npos : next - at);
            const std::string layer = block.substr(12, block.find('\n') - 12);
            layers[folder + "/" + layer + ".shp"] = block;
            at = next;
        }
    }
    for (const std::string& path : filesToCheck()) {
        ASSERT_TRUE(layers.count(path)) << path;
        const std::string& out = layers[path];
        std::smatch count, extent, geometry;
        ASSERT_TRUE(std::regex_search(out, count, countLine)) << out;
        ASSERT_TRUE(std::regex_search(out, extent, extentLine)) << out;
        ASSERT_TRUE(std::regex_search(out, geometry, geometryLine)) << out;
        const std::string kind = geometry[1];
        int expected = 31; // the layer of a multipatch file has no simple kind
        if (kind.find("Multi Point") != std::string::npos)
            expected = 8;
        else if (kind.find("Point") != std::string::npos)
            expected = 1;
        else if (kind.find("Line String") != std::string::npos)
            expected = 3;
        else if (kind.find("Polygon") != std::string::npos)
            expected = 5;

        TestMemoryDevice device(10, 10);
        Graphics g(&device);
        g.setShapeFileObject("f", path);
        std::uint32_t n = 0;
        ShapeBox box;
        g.getShapeFileBox("f", n, box);
        EXPECT_EQ(int(n), std::stoi(count[1])) << path;
        ASSERT_TRUE(box) << path;
        const double ext[] = {std::stod(extent[1]), std::stod(extent[2]), std::stod(extent[3]), std::stod(extent[4])};
        EXPECT_NEAR((*box)[0][0], ext[0], 1e-6) << path;
        EXPECT_NEAR((*box)[0][1], ext[1], 1e-6) << path;
        EXPECT_NEAR((*box)[1][0], ext[2], 1e-6) << path;
        EXPECT_NEAR((*box)[1][1], ext[3], 1e-6) << path;
        for (std::uint32_t i = 1; i <= n; ++i) {
            std::int32_t number = 0;
            int type = -2;
            std::uint32_t parts = 0;
            ShapeBox recordBox;
            g.getShapeFigBoxRec("f", i, number, type, recordBox, parts);
            EXPECT_TRUE(type == 0 || type == expected) << path << " record " << i << " type " << type;
        }
    }
}

// Index variants of the fixture generator: entries moved (a record grown and appended at the end the
// way shapelib's writer does it), swapped and reversed, an index length 1000 words too long, records
// numbered from 0 with index lengths without the M values, the index of another file, all entries
// on one record, record headers with damaged lengths (2 words, -1, one word less, one and four words
// more, all four words more) under a right index, a middle entry of 0, records of types 2 and 4 (and
// of type 4 whose entry length is one word less or more than its header's), entry lengths that cut
// the points the record headers hold, records retyped to another kind than the file's whose entries
// or headers say one word more, point counts one point past the record, entry lengths that wrap
// when doubled in 32 bits (0x80000000 to 0x80000003) with their neighbours 0x7fffffff and -1, records
// grown by a point over their neighbour's header (numbered at their place or far from it, or over a
// null record), a copy of a record inside another's points with its entry there, and a declared
// length of 0xFFFFFFFF words with an entry length of 0x80000000 words.
// Every position reads what the generator's expected() says: its record number, type and box, as the
// walk without an index reads a record at that place, whatever the other entries point at (a row of
// zeros only for an entry into the file header); the coordinates of
// every shape whose counts fit the length taken as pyshp reads that position through the index and
// the main file, and none (type -1) for the others. A search by record number finds the first position
// that carries it. (Another file's index whose entry fits neither length within the file fails the
// pass: no positions.)
TEST(ShapeOracle, IndexVariantsReadAsPyshpReadsThem)
{
    if (!haveFixtures())
        return;
    for (const char* variant :
         {"grown", "swapped", "reversed", "inflated", "from-zero", "foreign", "foreign-points", "foreign-points-whole",
          "one-record", "header-2", "header-minus-1", "header-short", "header-long", "header-long-4", "headers-long-4",
          "entry-zero", "types-2-4", "types-4-lengths", "entries-cut", "retyped-long", "retyped-header-long",
          "points-past", "entry-wrap", "grown-over", "grown-over-far", "grown-over-null", "copy-inside",
          "declared-huge"}) {
        const std::string stem = fixtureFolder() + "/idx-" + variant;
        QFile file(QString::fromStdString(stem + ".json"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << stem;
        const QJsonObject expected = QJsonDocument::fromJson(file.readAll()).object();
        const int positions = expected.value("positions").toInt();
        const QJsonObject rows = expected.value("rows").toObject();
        const QJsonObject intact = expected.value("intact").toObject();
        const QJsonArray cut = expected.value("cut").toArray();
        ASSERT_EQ(rows.size(), positions) << stem;

        TestMemoryDevice device(10, 10);
        Graphics g(&device);
        g.setShapeFileObject("f", stem + ".shp");
        std::uint32_t count = 0;
        ShapeBox box;
        g.getShapeFileBox("f", count, box);
        EXPECT_EQ(int(count), positions) << stem;
        if (int(count) != positions)
            continue;
        std::map<std::int32_t, std::uint32_t> firstWithNumber;
        for (int k = 0; k < positions; ++k) {
            const std::uint32_t position = std::uint32_t(k) + 1;
            const std::string where = stem + " position " + std::to_string(position);
            const QJsonObject row = rows.value(QString::number(k)).toObject();
            std::int32_t number = -1;
            int type = -2;
            std::uint32_t parts = 0;
            ShapeBox recordBox;
            g.getShapeFigBoxRec("f", position, number, type, recordBox, parts);
            EXPECT_EQ(number, row.value("number").toInt()) << where;
            EXPECT_EQ(type, row.value("type").toInt()) << where;
            const QJsonArray b = row.value("box").toArray();
            if (type != 0 && !b.isEmpty()) {
                ASSERT_TRUE(recordBox) << where;
                EXPECT_EQ((*recordBox)[0], (ShapeXY{b[0].toDouble(), b[1].toDouble()})) << where;
                EXPECT_EQ((*recordBox)[1], (ShapeXY{b[2].toDouble(), b[3].toDouble()})) << where;
            }
            firstWithNumber.emplace(row.value("number").toInt(), position);
        }
        for (const auto& [number, position] : firstWithNumber) {
            std::uint32_t found = 0, parts = 0;
            int type = -2;
            ShapeBox recordBox;
            g.getShapeFigBoxId("f", number, found, type, recordBox, parts);
            EXPECT_EQ(found, position) << stem << " record number " << number;
        }
        // A shape whose counts do not fit the length taken has no coordinates: no drawer and no
        // coordinate query reads past that length.
        for (const QJsonValue& k : cut) {
            std::int32_t number = 0;
            int type = -2;
            ShapeCoords coords;
            g.getShapeFigCoordRec("f", k.toInt() + 1, number, type, coords);
            EXPECT_EQ(type, -1) << stem << " position " << k.toInt() + 1;
        }
        for (auto it = intact.begin(); it != intact.end(); ++it) {
            const int position = it.key().toInt() + 1;
            const std::string where = stem + " position " + std::to_string(position);
            const QJsonObject shape = it.value().toObject();
            std::int32_t number = 0;
            int type = -2;
            ShapeCoords coords;
            g.getShapeFigCoordRec("f", position, number, type, coords);
            EXPECT_EQ(type, rows.value(it.key()).toObject().value("type").toInt()) << where;
            std::vector<ShapeXY> points;
            for (const QJsonValue& point : shape.value("points").toArray())
                points.push_back({point.toArray()[0].toDouble(), point.toArray()[1].toDouble()});
            std::vector<int> starts;
            for (const QJsonValue& start : shape.value("parts").toArray())
                starts.push_back(start.toInt());
            EXPECT_EQ(partsOf(coords), cutAtStarts(points, starts)) << where;
        }
    }
}
