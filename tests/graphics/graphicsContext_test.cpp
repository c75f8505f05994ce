// The drawing context: colour table and conversions, construction, canvas derivation, world
// coordinates, backing bitmap, destruction and the kit's utility functions.
#include "graphics/drawObjects.h"
#include "graphics/graphics.h"
#include "graphics/graphicsUtil.h"
#include "graphics/shapefile/shapeHandle.h"
#include "pixelTools.h"
#include "pointArrays.h"
#include "testDevices.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

using namespace pixeltest;

TEST(ColorTable, SizeShapeAndSpotValues)
{
    ASSERT_EQ(kColorTable.size(), 411u);
    struct Spot {
        int code;
        std::uint32_t rgbHex; // 0xRRGGBB as the table writes it
    };
    const Spot spots[] = {{1, 0x0000A0},   {7, 0xC0C0C0},   {15, 0xFFFFFF}, {16, 0x000000}, {17, 0xF0F8FF},
                          {37, 0x0000EE},  {100, 0x8FBC8F}, {143, 0x202020}, {146, 0x808080}, {150, 0xF0F0F0},
                          {228, 0x32CD32}, {367, 0xFFFAFA}, {400, 0xFF3E96}, {411, 0x8B8B00}};
    for (const Spot& s : spots) {
        const ColorEntry& e = kColorTable[static_cast<std::size_t>(s.code - 1)];
        EXPECT_EQ((e.red << 16) | (e.green << 8) | e.blue, static_cast<int>(s.rgbHex)) << "code " << s.code;
    }
    // Beyond the base palette every colour appears once, apart from the eight grays.
    int repeats = 0;
    for (std::size_t i = 16; i < kColorTable.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (kColorTable[i].red == kColorTable[j].red && kColorTable[i].green == kColorTable[j].green &&
                kColorTable[i].blue == kColorTable[j].blue)
                ++repeats;
    EXPECT_EQ(repeats, 2); // 128 and 192 grays repeat codes 8 and 7
}

TEST(ColorConversion, CodesRgbGraysAndComplements)
{
    // Prepares the colour array before any of the conversions below are exercised.
    SETCOLORARRAY();
    EXPECT_EQ(Graphics::changeNum2Rgb(15), 16777215u);
    // Code 1 is (0,0,160) in the table. changeNum2Rgb puts blue in the high byte: 160 << 16 =
    // 10485760. changeNum2Bgr puts it in the low byte and gives 160.
    EXPECT_EQ(Graphics::changeNum2Rgb(1), 10485760u);
    EXPECT_EQ(Graphics::changeNum2Bgr(1), 160u);
    // Codes outside 1..411, including zero and negatives, all yield 0.
    for (double bad : {0.0, 412.0, -5.0})
        EXPECT_EQ(Graphics::changeNum2Rgb(bad), 0u) << bad;
    EXPECT_EQ(Graphics::changeRgb2Num(0), 16);
    // Gray 128 exists at code 8 and again later in the table, and the lower code is the one
    // returned.
    EXPECT_EQ(Graphics::changeRgb2Num(RGB(128, 128, 128)), 8);
    // A colour not listed in the table still yields a code: (1,1,1) gives 16, which is black's
    // code.
    EXPECT_EQ(Graphics::changeRgb2Num(RGB(1, 1, 1)), 16);
    // (250,250,250) gives 367, whose entry is 0xFFFAFA, so this is not an exact match either.
    EXPECT_EQ(Graphics::changeRgb2Num(RGB(250, 250, 250)), 367);
    EXPECT_EQ(Graphics::changeRgb2Num(0xFF000000u | RGB(0, 0, 160)), 1); // high byte ignored
    struct Gray {
        COLORREF in;
        int gray;
    };
    // Equal channels map to themselves, while pure red gives 141 and yellow 184. A plain average
    // would give 85 and 170, so the gray is a weighted mix of the channels.
    for (const Gray& g : {Gray{RGB(255, 0, 0), 141}, Gray{RGB(255, 255, 0), 184}, Gray{RGB(100, 100, 100), 100},
                          Gray{RGB(0, 0, 0), 0}, Gray{RGB(255, 255, 255), 255}})
        EXPECT_EQ(Graphics::changeRgb2Gray(g.in), RGB(g.gray, g.gray, g.gray));
    EXPECT_EQ(Graphics::changeRgb2Invert(RGB(255, 255, 255)), 0u);
    // Each channel is subtracted from 255: 16, 32, 64 become 239, 223, 191.
    EXPECT_EQ(Graphics::changeRgb2Invert(RGB(16, 32, 64)), RGB(239, 223, 191));
    const Color c(12, 34, 56);
    // A round trip through the packed form keeps every channel. changeColor2Bgr instead packs red
    // in the high byte.
    const Color back = Graphics::changeRgb2Color(Graphics::changeColor2Rgb(c));
    EXPECT_EQ(back.Red(), 12);
    EXPECT_EQ(back.Green(), 34);
    EXPECT_EQ(back.Blue(), 56);
    EXPECT_EQ(Graphics::changeColor2Bgr(c), (12u << 16) | (34u << 8) | 56u);
}

TEST(GraphicsConstruction, DefaultsArityAndSubRectangle)
{
    TestMemoryDevice dev(200, 100);
    Graphics whole(&dev);
    EXPECT_TRUE(whole.wholeCanvas());
    EXPECT_EQ(whole._nMaxWidth, 200);
    EXPECT_EQ(whole._nMaxHeight, 100);
    EXPECT_EQ(whole._nBackgrColor, RGB(255, 255, 255));
    EXPECT_EQ(whole._nLineColor, 0u);
    EXPECT_EQ(whole.shadowColor(), RGB(128, 128, 128));
    EXPECT_EQ(whole._nFillPattern, 32);
    EXPECT_EQ(whole._nLineCap, 0x11200);
    EXPECT_EQ(whole._nRasterMode, 13);
    EXPECT_EQ(whole._nMarkerSurf, 5);
    EXPECT_DOUBLE_EQ(whole._fMarkerSize, 5.67);
    EXPECT_EQ(whole._aFillPattern[0], 0xFFFFFFu);
    EXPECT_EQ(whole._nPixProInchX, 96u);
    EXPECT_NE(whole._pFont, nullptr);
    EXPECT_EQ(whole._pRefreshMemDc, nullptr); // memory canvases have no backing bitmap
    // Construction also writes the white background colour into the device.
    EXPECT_EQ(dev.background, RGB(255, 255, 255));

    // Given width and height only, the canvas is a sub-rectangle anchored at origin 0.
    Graphics three(&dev, 50, 40);
    EXPECT_FALSE(three.wholeCanvas());
    EXPECT_EQ(three._nMaxWidth, 50);
    EXPECT_EQ(three._oOrigin.x, 0);

    Graphics five(&dev, 20, 30, 50, 40);
    // Each offset is the sub-rectangle corner plus the world origin: 20 + 5 = 25 and 30 + 6 = 36.
    five.setWorldOrigin(5, 6);
    EXPECT_EQ(five._nOffsetX, 25);
    EXPECT_EQ(five._nOffsetY, 36);
    EXPECT_DOUBLE_EQ(five.getPhysCoordX(10), 15.0); // the sub-rectangle's corner is not added
    // Physical 16 minus origin 6 gives world 10, again without the corner.
    EXPECT_DOUBLE_EQ(five.getWorldCoordY(16), 10.0);
    // Drawing lands inside the sub-rectangle.
    five.setWorldOrigin(0, 0).paintRectangle(0, 0, 0, 0);
    EXPECT_EQ(at(dev.image(), 20, 30), 0u);
}

TEST(GraphicsConstruction, ToolbarIsExcludedOnlyWhenTheWindowOwnsIt)
{
    struct Case {
        bool own;
        bool keeps;
        LONG height, top;
    };
    // Only a window that owns its toolbar and does not keep it loses the 30 toolbar rows, giving
    // height 300 - 30 = 270 and top space 30. Every other case keeps the full height and has no
    // top space.
    for (const Case& c : {Case{true, false, 270, 30}, Case{false, false, 300, 0}, Case{true, true, 300, 0}}) {
        TestWindowDevice win(400, 300, 30, c.own);
        win.keepsToolbar = c.keeps;
        Graphics g(&win);
        EXPECT_EQ(g._nMaxHeight, c.height);
        EXPECT_EQ(g._nTopSpace, c.top);
    }
    // The 30-row toolbar is taller than the 20-row window, and the height is held at 0 rather than
    // going negative.
    TestWindowDevice tall(100, 20, 30);
    Graphics g(&tall);
    EXPECT_EQ(g._nMaxHeight, 0); // a toolbar taller than the window leaves an empty canvas
}

TEST(GraphicsWorld, FactorsOriginAndNormalisedSystem)
{
    TestMemoryDevice dev(100, 100);
    Graphics g(&dev);
    // At factor 2, world 5 becomes pixel 10. Adding the origin (10, 20) gives pixel (20, 30).
    g.setWorldSystem(2.0, 2.0).setWorldOrigin(10, 20);
    g.paintRectangle(5, 5, 0, 0); // one pixel
    EXPECT_EQ(at(dev.image(), 20, 30), 0u);
    EXPECT_EQ(count(dev.image(), 0), 1);
    EXPECT_DOUBLE_EQ(g.getWorldPointX(72), 48.0); // 96 pixels per inch at factor 2

    TestMemoryDevice d800(800, 600);
    Graphics n(&d800);
    // The normalised factors equal the canvas size divided by 1000 (800 gives 0.8, 600 gives 0.6),
    // and the origin sits at 1.
    n.setWorldSysNorm();
    EXPECT_DOUBLE_EQ(n._fFactorX, 0.8);
    EXPECT_DOUBLE_EQ(n._fFactorY, 0.6);
    EXPECT_EQ(n._nOriginX, 1);
    EXPECT_EQ(n._nOriginY, 1);
    TestMemoryDevice d801(801, 601);
    Graphics c(&d801);
    // Passing true centres the origin at the integer half plus one: 801 / 2 = 400, plus 1 gives
    // 401; 601 gives 301.
    c.setWorldSysNorm(true);
    EXPECT_EQ(c._nOriginX, 401);
    EXPECT_EQ(c._nOriginY, 301);
}

TEST(GraphicsBacking, WindowGetsABackingBitmapThatMirrorsEveryDrawing)
{
    // A window device gets a backing bitmap the size of the window, and it starts all white.
    TestWindowDevice win(300, 200);
    Graphics g(&win);
    ASSERT_NE(g._pRefreshMemDc, nullptr);
    QImage* back = backingImage(g);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->size(), QSize(300, 200));
    EXPECT_EQ(count(*back, RGB(255, 255, 255)), 300 * 200);
    g.setBackgroundColor(12.0).paintEraseCanvas();
    g.paintLine(10, 10, 200, 150);
    // After the erase and the line, the backing image equals the window surface pixel for pixel,
    // so each drawing went to both.
    EXPECT_EQ(*back, win.surface());
    EXPECT_GT(count(*back, 0), 150);

    // Same size twice: one bitmap.
    HBITMAP first = g._pRefreshBmp;
    // Repeated calls with an unchanged size keep the same bitmap handle.
    g.internSetDevPar();
    g.internSetDevPar();
    EXPECT_EQ(g._pRefreshBmp, first);

    // Expose: restores exactly the area's rows and columns from the bitmap.
    win.surface().fill(0xff00ff00u);
    g.internRefresh(BoundingBox(20, 30, 70, 50));
    // The area (20,30)-(70,50) is 50 by 20 pixels. Because y runs upward, its top row lands at 200
    // - 50 = 150 counted from the top.
    EXPECT_EQ(box(win.surface(), RGB(255, 0, 0)), QRect(20, 200 - 50, 50, 20));
    win.surface().fill(0xff00ff00u);
    g.internRefresh(BoundingBox(20, 30, 20, 50)); // width 0
    g.internRefresh(BoundingBox(20, 50, 70, 30)); // inverted
    // Degenerate boxes copy nothing, so the green fill stays everywhere.
    EXPECT_EQ(count(win.surface(), RGB(0, 255, 0)), 300 * 200);
}

TEST(GraphicsBacking, ToolbarRowsAndRebuildOnResize)
{
    // The 25-row toolbar shrinks the drawing height to 200, but the backing bitmap keeps the
    // window's full 225 rows.
    TestWindowDevice win(300, 225, 25);
    Graphics g(&win);
    EXPECT_EQ(g._nMaxHeight, 200);
    ASSERT_NE(backingImage(g), nullptr);
    EXPECT_EQ(backingImage(g)->size(), QSize(300, 225));
    // Logical y 25 in the bitmap's mapping is its row h-1 (the formula of the mapping).
    SetPixelV(g._pRefreshMemDc, 0, 25, RGB(1, 2, 3));
    // Row 199 is 225 - 1 - 25, the upward mapping applied to y 25.
    EXPECT_EQ(gdiColorOf(backingImage(g)->pixel(0, 199)), RGB(1, 2, 3));

    const int objects = gdiLiveObjectCount();
    win.resize(320, 240);
    // After the resize, the bitmap is rebuilt at the new size. The live object count stays flat,
    // which shows the old bitmap was released.
    g.internSetDevPar();
    EXPECT_EQ(backingImage(g)->size(), QSize(320, 240));
    EXPECT_EQ(gdiLiveObjectCount(), objects); // the old bitmap was freed
    // Before its first canvas, a window draws once, on the window only.
    TestWindowDevice empty(0, 0);
    Graphics e(&empty);
    // A zero-size window gets no backing DC.
    EXPECT_EQ(e._pRefreshMemDc, nullptr);
}

namespace {
// Counts destroy calls through an int the test owns, so the count outlives the handle itself.
struct CountingShapes : ShapeHandle {
    int* destroyed;
    explicit CountingShapes(int* d) : destroyed(d) {}
    void destroy() override { ++*destroyed; }
};
} // namespace

TEST(GraphicsLifecycle, DestroyFreesEverythingItOwns)
{
    const int before = gdiLiveObjectCount();
    const int dcsBefore = gdiLiveDcCount();
    int shapesDestroyed = 0;
    {
        TestWindowDevice win(120, 80);
        Graphics g(&win);
        // Ownership of the handle passes to g; the count at the end shows g calls destroy exactly
        // once.
        g.setShapeHandle(std::make_unique<CountingShapes>(&shapesDestroyed));
        // A saved area is built on the backing DC and handed to g. The closing object and DC
        // counts show that g frees it on destruction.
        HDC save = CreateCompatibleDC(g._pRefreshMemDc);
        HBITMAP bmp = CreateCompatibleBitmap(save, 10, 10);
        HBITMAP old = SelectObject(save, bmp);
        g.setSavedArea(save, bmp, old);
        // The hatch fill, marker, text, spot and font change all create GDI objects, and every one
        // must be gone once g leaves the scope.
        g.setFillHatch(64).paintRectangle(1, 1, 50, 50, 1).paintMarker(60, 40).paintString(5, 5, "x");
        g.paintSpotCanvas(15, 7).setStringFont(std::string("Arial"), 12.0, 12.0);
    }
    EXPECT_EQ(shapesDestroyed, 1);
    EXPECT_EQ(gdiLiveObjectCount(), before);
    EXPECT_EQ(gdiLiveDcCount(), dcsBefore);
}

TEST(GraphicsDrawObjects, PassSelectionAndPatternBrush)
{
    TestWindowDevice win(64, 64);
    Graphics g(&win);
    ObjectDeviceValues o(&g);
    EXPECT_EQ(o.selectDrawDc(1), nullptr); // no DC attached outside the device's draw
    // On a window, pass 2 targets the backing DC and pass 3 targets nothing.
    EXPECT_EQ(o.selectDrawDc(2), g._pRefreshMemDc);
    EXPECT_EQ(o.selectDrawDc(3), nullptr);
    TestMemoryDevice mem(16, 16);
    Graphics m(&mem);
    ObjectDeviceValues om(&m);
    // On a memory device, pass 1 gives the device's own bitmap DC, and pass 2 gives nothing
    // because there is no backing bitmap.
    EXPECT_EQ(om.selectDrawDc(1), mem.bitmapDc());
    EXPECT_EQ(om.selectDrawDc(2), nullptr);

    // Checkerboard: element i is the first colour when its column plus row (from the bottom) is even.
    std::array<std::uint32_t, 64> cols{};
    for (int i = 0; i < 64; ++i)
        cols[static_cast<std::size_t>(i)] = ((i % 8) + (i / 8)) % 2 == 0 ? 0x0000FF : 0xFFFFFF; // blue / white
    QImage img(16, 16, QImage::Format_RGB32);
    img.fill(0);
    HDC dc = gdiCreateDcForImage(&img);
    HBRUSH b = ObjectShape::createBmpBrush(cols);
    RECT r{0, 0, 16, 16};
    // The 16 by 16 fill tiles the 8 by 8 pattern four times.
    FillRect(dc, &r, b);
    DeleteObject(b);
    DeleteDC(dc);
    // The pattern's bottom-left pixel (device row 7 of each tile) holds the first colour.
    EXPECT_EQ(gdiColorOf(img.pixel(0, 7)), RGB(0, 0, 255));
    EXPECT_EQ(gdiColorOf(img.pixel(1, 7)), RGB(255, 255, 255));
    // Half of each 64-pixel tile is blue: 32 per tile times four tiles gives 128.
    EXPECT_EQ(count(img, RGB(0, 0, 255)), 128);
}

TEST(KitUtilities, VersionsMonitorAndSharedAreas)
{
    // The version is found inside surrounding text. 2.8 and 2.5 give 28 and 25, while 1.9 gives 27
    // rather than 19.
    EXPECT_EQ(versionCodeOf("runtime 2.8 SL1"), 28);
    EXPECT_EQ(versionCodeOf("1.9"), 27);
    EXPECT_EQ(versionCodeOf("2.5"), 25);
    // INITFUNCTION sets GNVOVERSION, which is checked on the next line.
    INITFUNCTION();
    EXPECT_EQ(GNVOVERSION, 28);
    EXPECT_DOUBLE_EQ(GETGRAPHICSVERSION(), 12.05);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(GETMONITORWIDTH(), screen.width());
    EXPECT_EQ(GETMONITORHEIGHT(), screen.height());
    const BoundingBox area(10, 10, 50, 40);
    EXPECT_FALSE(CONTROLSHARESAREA(POINT{50, 10}, SIZE{20, 20}, area)); // touches the right edge only
    // A 5 by 5 control at (20, 20) lies fully inside the area.
    EXPECT_TRUE(CONTROLSHARESAREA(POINT{20, 20}, SIZE{5, 5}, area));
    EXPECT_FALSE(CONTROLSHARESAREA(POINT{100, 100}, SIZE{5, 5}, area));
    EXPECT_NEAR(GATAN2(0, -1), -M_PI, 1e-12);
    // Both arguments zero give 0 rather than failing, and GASIN(1) is exactly pi / 2.
    EXPECT_EQ(GATAN2(0, 0), 0.0);
    EXPECT_EQ(GASIN(1), M_PI / 2);
    EXPECT_NEAR(GASIN(0.5), M_PI / 6, 1e-12);
}

namespace {
// An enhanced-metafile canvas stand-in (type 3): its recording DC draws into an image here.
class TestMetafileDevice : public GraphicsDevice {
public:
    TestMetafileDevice() : image_(30, 20, QImage::Format_RGB32)
    {
        // A white 30 by 20 image with upward mapping stands in for the recording surface.
        image_.fill(0xffffffffu);
        dc_ = gdiCreateDcForImage(&image_);
        setUpwardMapping(dc_, 30, 20);
    }
    ~TestMetafileDevice() override { DeleteDC(dc_); }
    // Type 3 selects the metafile path, which draws through metafileDc.
    int deviceType() const override { return 3; }
    BoundingBox canvasArea() const override { return BoundingBox(0, 0, 30, 20); }
    void draw(ObjectShape& o) override { o.drawWith(reinterpret_cast<HDC>(this)); } // ignored by the kit
    HDC metafileDc() const override { return dc_; }
    QImage& image() { return image_; }

private:
    QImage image_;
    HDC dc_;
};
} // namespace

TEST(GraphicsDrawObjects, MetafileCanvasDrawsOnItsRecordingDcOnce)
{
    TestMetafileDevice dev;
    Graphics g(&dev);
    // A metafile canvas gets no backing bitmap, so the rectangle reaches only the recording image.
    EXPECT_EQ(g._pRefreshMemDc, nullptr);
    g.paintRectangle(2, 2, 0, 0);
    EXPECT_EQ(at(dev.image(), 2, 2), 0u);
}

TEST(GraphicsBacking, ScrollOffsetsMoveTheSourceOfARestore)
{
    TestWindowDevice win(100, 80);
    Graphics g(&win);
    g.setFillColor(12.0).setLineColor(12.0).paintRectangle(30, 20, 9, 9, 1); // red 30..39 x 20..29
    win.surface().fill(0xffffffffu);
    // The scroll offsets move the restore source: window area (0,0)-(10,10) is read from backing
    // (30,20)-(40,30), which is where the red square lies.
    g._nScrollOffsX = 30;
    g._nScrollOffsY = 20;
    g.internRefresh(BoundingBox(0, 0, 10, 10));
    // The red 10 by 10 block lands at rows 70..79 from the top because y runs upward.
    EXPECT_EQ(box(win.surface(), RGB(255, 0, 0)), QRect(0, 80 - 10, 10, 10));
}

TEST(GraphicsWorld, PositionsBeyondThe32BitRangeStayOffTheCanvas)
{
    // At one pixel per world unit, x = 2^32 + 10 lies four billion pixels right of the canvas (and
    // -2^32 + 10 as far left): the pixel is held at the edge of the pixel range, never cut down to
    // its low 32 bits, which would put the figure at column 10.
    for (const double far : {4294967306.0, -4294967286.0}) {
        struct Case {
            const char* what;
            void (*paint)(Graphics& g, double far);
        } cases[] = {
            {"cross", [](Graphics& g, double x) { g.paintCross(x, 10); }},
            {"point", [](Graphics& g, double x) { g.paintPoint(x, 10); }},
            {"line group", [](Graphics& g, double x) { g.paintLineGroup(rows({row({x, 5}), row({x + 10, 15})})); }},
            {"filled ellipse", [](Graphics& g, double x) { g.paintEllipse(x + 5, 10, 4, 4, 1); }},
            {"clip region", [](Graphics& g, double x) {
                 g.setClipRegion(x, 0, 20, 30, 1);
                 g.paintRectangle(0, 0, 40, 30, 1);
             }},
        };
        for (const Case& c : cases) {
            // Each case gets a fresh 40 by 30 device, so a stray pixel from one case cannot hide a
            // miss in another.
            TestMemoryDevice device(40, 30);
            Graphics g(&device);
            g.setWorldSystem(1, 1).setWorldOrigin(0, 0);
            g.setLineColor(12.0).setFillColor(12.0);
            c.paint(g, far);
            // An empty box around the non-white pixels means nothing reached the canvas.
            EXPECT_EQ(boxNot(device.image(), RGB(255, 255, 255)), QRect()) << c.what << " at x = " << far;
        }
    }
}
