// Fonts, reference points, text drawing and measuring, shadows, and the state setters.
#include "graphics/drawObjects.h"
#include "graphics/graphics.h"
#include "pixelTools.h"
#include "testDevices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace pixeltest;

namespace {
// Checks fonts, text placement and the colour setters of the drawing context on memory canvases
// and test windows. Most checks read back what was really created: fontOf asks GDI for the logical
// font behind the context's font handle, text sizes are compared with GDI's own extents, and drawn
// strings are found by the bounding box of their colour. Each test builds its own device and
// context. The colour-code check adds an entry to the shared colour table and resets it at the
// end, so later tests see the usual codes.
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// Queries the font object the context holds, so the tests see the LOGFONT GDI was given, not the
// values passed to the setter.
LOGFONTA fontOf(const Graphics& g)
{
    LOGFONTA lf;
    GetObjectA(g._pFont, sizeof lf, &lf);
    return lf;
}
} // namespace

TEST(Fonts, SizeUnitsAnglesAndDesigns)
{
    struct Case {
        const char* name;
        int w, h;           // canvas
        double size;        // width and height
        int unit;
        double angle;
        LONG pixHeight, pixWidth, escapement;
    };
    // A pixHeight of -1 marks rows where only the angle is checked. Unit 0 scales with the canvas:
    // 10 gives 10 pixels on 640x480 and 20 on 1280x960. Per mille uses each axis separately: 20 on
    // 1000x500 gives height 20/1000*500 = 10 and width 20/1000*1000 = 20. At 45 degrees on 640x480
    // the escapement is the corrected angle atan(0.75) = 36.87, stored as 369 tenths; a square
    // canvas keeps 450.
    const Case cases[] = {
        {"unit 0 on 640x480", 640, 480, 10, 0, 0, 10, 10, 0},
        {"unit 0 on 1280x960", 1280, 960, 10, 0, 0, 20, 20, 0},
        {"unit 5 points", 100, 100, 12, 5, 0, 16, 16, 0},
        {"unit 2 pixels", 100, 100, 13.4, 2, 0, 13, 13, 0},
        {"unit 3 per mille", 1000, 500, 20, 3, 0, 10, 20, 0},
        {"unit 4", 560, 1120, 10, 4, 0, 20, 10, 0},
        {"unknown unit", 640, 480, 10, 9, 0, 0, 0, 0},
        {"angle 90", 640, 480, 10, 0, 90, 10, 10, 900},
        {"angle 45 on 640x480", 640, 480, 10, 0, 45, -1, -1, 369},
        {"angle -30", 640, 480, 10, 0, -30, -1, -1, 300},
        {"angle 45 square", 500, 500, 10, 2, 45, 10, 10, 450},
    };
    for (const Case& k : cases) {
        TestMemoryDevice dev(k.w, k.h);
        Graphics g(&dev);
        g.setStringFont(FontArg{32.0}, k.size, k.size, 0.0, double(k.unit), k.angle);
        const LOGFONTA lf = fontOf(g);
        if (k.pixHeight >= 0) {
            EXPECT_EQ(g.fontPixHeight(), k.pixHeight) << k.name;
            // A negative lfHeight asks GDI for the character height, without internal leading, so
            // the stored pixel height shows up negated.
            EXPECT_EQ(lf.lfHeight, -k.pixHeight) << k.name;
            EXPECT_EQ(lf.lfWidth, k.pixWidth) << k.name;
        }
        EXPECT_EQ(lf.lfEscapement, k.escapement) << k.name;
        EXPECT_EQ(lf.lfOrientation, k.escapement) << k.name;
    }
    TestMemoryDevice dev(640, 480);
    Graphics g(&dev);
    EXPECT_EQ(fontOf(g).lfPitchAndFamily, 32); // default: Swiss family, no face
    // The same correction as in the table: tan 45 times 480/640 gives atan(0.75), about 36.87
    // degrees.
    EXPECT_NEAR(g.setStringFont(FontArg{}, {}, {}, {}, {}, 45.0).correctedFontAngle(), 36.87, 0.01);
    struct Design {
        double design;
        bool strike, underline, italic;
        LONG weight;
    };
    for (const Design& d : {Design{1102, true, true, false, FW_BOLD}, Design{12, false, false, true, FW_BOLD},
                            Design{0, false, false, false, FW_NORMAL}, Design{1, false, false, false, FW_LIGHT}}) {
        // Naming a face sets lfPitchAndFamily to 0, unlike the default, which gives a family with
        // no face name.
        g.setStringFont(std::string("Arial"), 10.0, 10.0, d.design, 0.0, 0.0);
        const LOGFONTA lf = fontOf(g);
        EXPECT_EQ(lf.lfStrikeOut != 0, d.strike) << d.design;
        EXPECT_EQ(lf.lfUnderline != 0, d.underline) << d.design;
        EXPECT_EQ(lf.lfItalic != 0, d.italic) << d.design;
        EXPECT_EQ(lf.lfWeight, d.weight) << d.design;
        EXPECT_STREQ(lf.lfFaceName, "Arial");
        EXPECT_EQ(lf.lfPitchAndFamily, 0);
    }
    // Arguments that are not given keep their values.
    g.setStringFont(FontArg{}, std::nullopt, 20.0);
    EXPECT_DOUBLE_EQ(g.fontWidth(), 10.0);
    EXPECT_DOUBLE_EQ(g.fontHeight(), 20.0);
    EXPECT_EQ(g.fontFace().face, "Arial");
    // Whole numbers serve as codes and pitch-and-family values.
    g.setStringFont(32).setFillColor(12).setLineColor(Color(1, 2, 3));
    EXPECT_EQ(g._nFillColor, RGB(255, 0, 0));
    EXPECT_EQ(fontOf(g).lfPitchAndFamily, 32);
}

TEST(ReferencePoints, CodesAndRotatedBoxes)
{
    TestMemoryDevice dev(100, 100);
    Graphics g(&dev);
    struct Case {
        int code;
        double x, y;
    };
    // The box is 40 wide and 20 high at (100, 50). Codes 0 and 9 keep the point. Code 10 moves it
    // back by half of each side, to (80, 40). Code 4 moves it back by the full 40 and 20, to (60,
    // 30). With no font angle the angled form must give the same results.
    for (const Case& c : {Case{0, 100, 50}, Case{9, 100, 50}, Case{10, 80, 40}, Case{1, 100, 40}, Case{2, 100, 30},
                          Case{3, 80, 30}, Case{4, 60, 30}, Case{5, 60, 40}, Case{6, 60, 50}, Case{7, 80, 50}}) {
        double x = 100, y = 50;
        g.getOriginPoint(x, y, 40, 20, c.code);
        EXPECT_DOUBLE_EQ(x, c.x) << c.code;
        EXPECT_DOUBLE_EQ(y, c.y) << c.code;
        double ax = 100, ay = 50;
        g.getOriginPointAngle(ax, ay, 40, 20, c.code);
        EXPECT_DOUBLE_EQ(ax, c.x) << c.code;
        EXPECT_DOUBLE_EQ(ay, c.y) << c.code;
    }
    double x = 0, y = 0;
    // An odd width keeps its half: 5 gives -2.5, with no rounding to pixels.
    g.getOriginPoint(x, y, 5, 3, 10);
    EXPECT_DOUBLE_EQ(x, -2.5);
    // At 90 degrees the text turns clockwise on the y-up canvas: the box's width runs downward and its
    // height to the right, so the corner lies left of and above the centre.
    g.setStringFont(FontArg{}, {}, {}, {}, {}, 90.0);
    x = 100, y = 50;
    g.getOriginPointAngle(x, y, 40, 20, 10);
    EXPECT_DOUBLE_EQ(x, 90);
    EXPECT_DOUBLE_EQ(y, 70);
    // At 270 degrees it reads bottom to top: the width runs upward, the height to the left.
    g.setStringFont(FontArg{}, {}, {}, {}, {}, 270.0);
    x = 100, y = 50;
    g.getOriginPointAngle(x, y, 40, 20, 7);
    EXPECT_DOUBLE_EQ(x, 100);
    EXPECT_DOUBLE_EQ(y, 30);
}

TEST(TextDrawing, MeasuringByAngleAndFactors)
{
    TestMemoryDevice dev(200, 100);
    Graphics g(&dev);
    g.setStringFont(std::string("Arial"), 0.0, 16.0, 0.0, 2.0, 0.0);
    SIZE ext;
    // The reference extent comes from the device's own bitmap DC with the context's font selected.
    // The old object is selected back in afterwards, so the DC does not keep holding the context's
    // font.
    HGDIOBJ old = SelectObject(dev.bitmapDc(), g._pFont);
    GetTextExtentPoint32A(dev.bitmapDc(), "Morvaskel", 9, &ext);
    SelectObject(dev.bitmapDc(), old);
    const QImage before = dev.image().copy();
    EXPECT_DOUBLE_EQ(g.getStringWidth("Morvaskel"), ext.cx);
    EXPECT_DOUBLE_EQ(g.getStringHeight("Morvaskel"), ext.cy);
    EXPECT_EQ(dev.image(), before); // measuring draws nothing
    // An x factor of 2 halves the width. At 90 degrees the width runs along y, so it is divided by
    // 4 and the height by 2. At 45 degrees the width falls between the two.
    g.setWorldSystem(2.0, 4.0);
    const double w0 = g.getStringWidth("Morvaskel");
    EXPECT_DOUBLE_EQ(w0, ext.cx / 2.0);
    g.setStringFont(FontArg{}, {}, {}, {}, {}, 180.0);
    EXPECT_DOUBLE_EQ(g.getStringWidth("Morvaskel"), w0);
    g.setStringFont(FontArg{}, {}, {}, {}, {}, 90.0);
    EXPECT_NEAR(g.getStringWidth("Morvaskel"), ext.cx / 4.0, 1e-9);
    EXPECT_NEAR(g.getStringHeight("Morvaskel"), ext.cy / 2.0, 1e-9);
    g.setStringFont(FontArg{}, {}, {}, {}, {}, 45.0);
    const double w45 = g.getStringWidth("Morvaskel");
    EXPECT_GT(w45, ext.cx / 4.0);
    EXPECT_LT(w45, ext.cx / 2.0);
}

TEST(TextDrawing, PlacementBackModeAndRotation)
{
    TestMemoryDevice dev(200, 100);
    Graphics g(&dev);
    g.setStringFont(std::string("Arial"), 0.0, 20.0, 0.0, 2.0, 0.0).setStringColor(9.0);
    g.paintString(20, 30, "Hxy");
    const QRect ink = box(dev.image(), kBlue);
    ASSERT_FALSE(ink.isNull());
    EXPECT_GE(ink.left(), 20);
    EXPECT_LE(ink.bottom(), 99 - 30); // the text rises from its lower left corner
    EXPECT_GT(ink.bottom(), 99 - 30 - 8);

    // Centred on the point (code 10).
    TestMemoryDevice c(200, 100);
    Graphics gc(&c);
    gc.setStringFont(std::string("Arial"), 0.0, 20.0, 0.0, 2.0, 0.0).setStringColor(9.0);
    gc.paintString(100, 50, "HHHH", 10);
    const QRect ci = boxNot(c.image(), kWhite);
    EXPECT_NEAR(ci.center().x(), 100, 3);
    EXPECT_NEAR(ci.center().y(), 49, 5);

    // Turned text is centred on the point too: the reference offset turns with the text.
    for (double angle : {90.0, 30.0}) {
        TestMemoryDevice t(200, 200);
        Graphics gt(&t);
        gt.setStringFont(std::string("Arial"), 0.0, 20.0, 0.0, 2.0, angle).setStringColor(9.0);
        gt.paintString(100, 100, "HHHHHH", 10);
        const QRect ti = boxNot(t.image(), kWhite);
        EXPECT_NEAR(ti.center().x(), 100, 3) << angle;
        EXPECT_NEAR(ti.center().y(), 99, 3) << angle;
    }

    // Back mode 10 leaves the background; any other value paints the cell in the DC's background colour.
    TestMemoryDevice o(200, 100);
    Graphics go(&o);
    // The background colour is set on the bitmap DC itself. Red therefore only appears if the
    // string is drawn in opaque mode.
    SetBkColor(o.bitmapDc(), kRed);
    go.setStringFont(std::string("Arial"), 0.0, 20.0, 0.0, 2.0, 0.0);
    go.paintString(10, 10, "ab", 0, 10);
    EXPECT_EQ(count(o.image(), kRed), 0);
    go.paintString(10, 50, "ab", 0, 0);
    EXPECT_GT(count(o.image(), kRed), 100);

    // Rotated texts: a person can look at them.
    TestMemoryDevice r(300, 300);
    Graphics gr(&r);
    for (double angle : {0.0, 30.0, 90.0, 180.0, 270.0}) {
        // Only the 90-degree text is blue, so the box of blue pixels afterwards isolates it from
        // the other angles.
        gr.setStringFont(std::string("Arial"), 0.0, 18.0, 0.0, 2.0, angle).setStringColor(angle == 90 ? 9.0 : 16.0);
        gr.paintString(150, 150, "  Morvaskel", 0);
    }
    gr.setMarkerSurface(2).setLineColor(12.0).paintMarker(150, 150);
    artifact(r.image(), "text_rotated", 2);
    // The 90-degree text turns clockwise on the y-up canvas: it runs downward from the point (image
    // row 149), its glyphs to the right of the point's column.
    const QRect down = box(r.image(), kBlue);
    EXPECT_GE(down.top(), 148);
    EXPECT_GT(down.height(), down.width());
    EXPECT_GE(down.left(), 148);
}

TEST(TextDrawing, ShadowAndExtrudedText)
{
    // which picks the call: 0 plain text, 1 text with a shadow, 2 extruded text. The shadow uses
    // colour code 12 (red) and direction code 7.
    auto draw = [](int which, double depth) {
        auto dev = std::make_unique<TestMemoryDevice>(120, 60);
        Graphics g(dev.get());
        g.setStringFont(std::string("Arial"), 0.0, 24.0, 0.0, 2.0, 0.0).setStringColor(9.0);
        g.setStringShadow(depth, 12.0, 7);
        if (which == 0)
            g.paintString(30, 20, "I");
        else if (which == 1)
            g.paintStringShadow(30, 20, "I");
        else
            g.paintString3D(30, 20, "I");
        return dev;
    };
    auto plain = draw(0, 4);
    auto shadow = draw(1, 4);
    const QRect p = box(plain->image(), kBlue);
    const QRect t = box(shadow->image(), kBlue);
    const QRect s = box(shadow->image(), kRed);
    // A depth of 4 is split between the two: the text moves 2 up and to the left, and the shadow 2
    // down and to the right of the plain position.
    EXPECT_EQ(t, p.translated(-2, -2)); // text 2 left and 2 up
    EXPECT_EQ(s.right(), p.right() + 2); // shadow 2 right and 2 down
    EXPECT_EQ(s.bottom(), p.bottom() + 2);
    auto flat = draw(2, 0.4);
    EXPECT_EQ(flat->image(), plain->image()); // no copy below half a unit
    auto deep = draw(2, 6);
    // At depth 6 the extrusion reaches 3 pixels past the plain text's right edge, half of the
    // depth.
    EXPECT_EQ(box(deep->image(), kRed).right(), p.right() + 3);
    artifact(deep->image(), "text_3d", 4);
    // A negative depth is a share of the font height.
    TestMemoryDevice dev(10, 10);
    Graphics g(&dev);
    g.setStringFont(FontArg{}, 0.0, 40.0, 0.0, 2.0).setStringShadow(-10, 8.0, 2);
    // The negative depth is stored as given; the share of the font height is worked out later.
    EXPECT_DOUBLE_EQ(g.shadowDepth(), -10);
    EXPECT_EQ(g.shadowDir(), 2);
}

TEST(Setters, BlackAndWhiteModeAndColourArguments)
{
    TestWindowDevice win(40, 30);
    Graphics g(&win);
    g.setBackgroundColor(Color(1, 2, 3));
    EXPECT_EQ(win.background, RGB(1, 2, 3));
    // The colour goes to the window device and also to the context's refresh memory DC.
    EXPECT_EQ(GetBkColor(g._pRefreshMemDc), RGB(1, 2, 3));
    g.setBlackAndWhite();
    EXPECT_EQ(g._nBackgrColor, kWhite);
    EXPECT_EQ(g._nFillColor, RGB(192, 192, 192));
    EXPECT_EQ(g.shadowColor(), RGB(192, 192, 192));
    EXPECT_EQ(win.background, kWhite);
    // In black-and-white mode, line, text and hatch colours become black, and raster mode 7
    // becomes 13.
    g.setLineColor(2.0).setStringColor(12.0).setFillHatchColor(12.0).setRasterMode(7);
    EXPECT_EQ(g._nLineColor, 0u);
    EXPECT_EQ(g._nTextColor, 0u);
    EXPECT_EQ(g._nFillHatchCol, 0u);
    EXPECT_EQ(g._nRasterMode, 13);
    g.setFillColor(12.0).setGradientColor(14.0).setBackgroundColor(12.0);
    // Fill, gradient and background colours become greys: code 12 gives 141 and code 14 gives 184.
    EXPECT_EQ(g._nFillColor, RGB(141, 141, 141));
    EXPECT_EQ(g._nGradientColor, RGB(184, 184, 184));
    EXPECT_EQ(g._nBackgrColor, RGB(141, 141, 141));
    g.setStringShadow(6, 12.0, 3);
    EXPECT_EQ(g.shadowColor(), RGB(192, 192, 192));
    EXPECT_EQ(g.shadowDir(), 3);
    g.setBlackAndWhite(false);
    EXPECT_EQ(g._nFillColor, RGB(141, 141, 141)); // colours stay as the mode left them
    g.setLineColor(Color(9, 8, 7));
    EXPECT_EQ(g._nLineColor, RGB(9, 8, 7));
    // With no argument the background colour stays as it was.
    g.setBackgroundColor();
    EXPECT_EQ(g._nBackgrColor, RGB(141, 141, 141));

    // The new code is read back through setFillColor before the table is reset. In the other
    // order, code 412 would not give back these colours.
    const int code = g.setColorCode(10, 20, 30);
    EXPECT_EQ(code, 412);
    g.setFillColor(412.0);
    EXPECT_EQ(g._nFillColor, RGB(10, 20, 30));
    SETCOLORARRAY(); // leave the shared table as it was
    // The window device reports type 0 and its canvas size of 40 x 30.
    EXPECT_EQ(g.getDeviceType(), 0);
    EXPECT_EQ(g.getDeviceWidth(), 40);
    EXPECT_EQ(g.getDeviceHeight(), 30);
}
