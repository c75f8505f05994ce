// The real shape files painted on memory canvases: pictures kept for people to look at, and a filled
// polygon file compared pixel by pixel with gdal_rasterize of the same file at the same size.
#include "graphics/graphics.h"
#include "graphics/kitRandom.h"
#include "tests/graphics/pixelTools.h"
#include "tests/graphics/shapefile/shapeOracle.h"
#include "tests/graphics/testDevices.h"

#include <gtest/gtest.h>

#include <QDir>

#include <fstream>
#include <iterator>
#include <random>

using namespace shapeoracle;

namespace {

const COLORREF kWhite = RGB(255, 255, 255);

QString artifactPath(const std::string& name)
{
    const QString dir = QStringLiteral(MVK_BINARY_DIR "/test-artifacts/shapefile");
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + QString::fromStdString(name) + QStringLiteral(".png");
}

} // namespace

TEST(ShapePictures, RealFilesFillTheCanvas)
{
    if (!haveRealFiles())
        return;
    // Random colours from a fixed sequence: a record drawn in white by chance would not show.
    std::mt19937 fixed(7);
    KitRandom::setSource([&] { return std::uniform_real_distribution<double>(0.0, 1.0)(fixed); });
    struct RealSource {
        ~RealSource() { KitRandom::setSource({}); }
    } restore;
    for (const char* name : {"nc", "fylk-val", "baltim", "storms_xyz", "storms_xyzm"}) {
        const std::string path = std::string(MVK_SHP_TESTDATA) + "/" + name + ".shp";
        TestMemoryDevice device(600, 400);
        Graphics g(&device);
        g.paintShapeCanvas(path, true, 5);
        const QImage& img = device.image();
        img.save(artifactPath(name));
        // The file box is mapped onto the whole canvas: the records reach (nearly) every edge.
        const QRect drawn = pixeltest::boxNot(img, kWhite);
        EXPECT_GE(drawn.width(), 590) << name;
        EXPECT_GE(drawn.height(), 390) << name;
        EXPECT_GT(600 * 400 - pixeltest::count(img, kWhite), 1000) << name;
        // A second paint reuses the table and the colours kept in it: the same picture.
        const QImage first = img.copy();
        g.paintShapeCanvas(path, true, 5);
        EXPECT_EQ(first, img) << name;
    }
}

TEST(ShapePictures, FilledPolygonsAgreeWithGdalRasterize)
{
    if (!haveRealFiles() || !haveOracle(MVK_GDAL_RASTERIZE, "gdal_rasterize"))
        return;
    const int W = 800, H = 400;
    const std::string path = std::string(MVK_SHP_TESTDATA) + "/nc.shp";
    TestMemoryDevice device(W, H);
    Graphics g(&device);
    g.setFillColor(16).setLinePattern(PS_NULL);
    g.setShapeFileObject("nc", path).setShapeColorNormal("nc").paintShapeFigures("nc");
    std::uint32_t count = 0;
    ShapeBox box;
    g.getShapeFileBox("nc", count, box);
    ASSERT_TRUE(box);

    // The kit puts the view box's corners on pixel centres: widen the extent by half a pixel.
    const double hx = ((*box)[1][0] - (*box)[0][0]) / (W - 1) / 2, hy = ((*box)[1][1] - (*box)[0][1]) / (H - 1) / 2;
    const std::string raster = std::string(MVK_BINARY_DIR) + "/test-artifacts/shapefile/nc-gdal.raw";
    std::string out;
    const QStringList args{"-q", "-burn", "1", "-ot", "Byte", "-of", "ENVI", "-ts", QString::number(W), QString::number(H),
                           "-te", QString::number((*box)[0][0] - hx, 'g', 17), QString::number((*box)[0][1] - hy, 'g', 17),
                           QString::number((*box)[1][0] + hx, 'g', 17), QString::number((*box)[1][1] + hy, 'g', 17),
                           QString::fromStdString(path), QString::fromStdString(raster)};
    QDir().remove(QString::fromStdString(raster));
    ASSERT_TRUE(runTool(MVK_GDAL_RASTERIZE, args, out)) << out;
    std::ifstream in(raster, std::ios::binary);
    const std::vector<char> cells((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(cells.size(), std::size_t(W) * H);

    const QImage& img = device.image();
    QImage diff(W, H, QImage::Format_RGB32);
    int differ = 0, filled = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const bool ours = (img.pixel(x, y) | 0xff000000u) != pixeltest::px(kWhite);
            const bool theirs = cells[std::size_t(y) * W + x] != 0;
            filled += theirs;
            differ += ours != theirs;
            diff.setPixel(x, y, ours == theirs ? (ours ? 0xff404040u : 0xffffffffu) : (ours ? 0xffff0000u : 0xff0000ffu));
        }
    img.save(artifactPath("nc-filled"));
    diff.save(artifactPath("nc-filled-vs-gdal"));
    EXPECT_GT(filled, W * H / 5);
    EXPECT_LE(differ, W * H / 100) << differ << " pixels differ";
}
