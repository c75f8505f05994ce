// Pixel rules of the platform drawing layer, checked on memory bitmaps.
#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_qt.h"
#include "platform/gdi/windowSurface_qt.h"
#include "pixelTools.h"

#include <gtest/gtest.h>

#include <QImage>
#include <cstring>
#include <string>
#include <vector>

using namespace pixeltest;

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kGreen = RGB(0, 160, 0);

// A memory DC over a w x h bitmap, cleared to white; optionally with the kit's upward mapping.
struct MemCanvas {
    HDC dc = nullptr;
    HBITMAP bmp = nullptr;
    HGDIOBJ old = nullptr;
    int h = 0;

    MemCanvas(int w, int hh, bool upward, COLORREF fill = kWhite) : h(hh)
    {
        dc = CreateCompatibleDC(nullptr);
        bmp = CreateCompatibleBitmap(dc, w, hh);
        old = SelectObject(dc, bmp);
        image().fill(gdiPixelOf(fill));
        if (upward) {
            SetMapMode(dc, MM_ANISOTROPIC);
            SetWindowExtEx(dc, w, -hh, nullptr);
            SetViewportExtEx(dc, w, hh, nullptr);
            SetViewportOrgEx(dc, 0, hh - 1, nullptr);
        }
    }
    ~MemCanvas()
    {
        SelectObject(dc, old);
        DeleteObject(bmp);
        DeleteDC(dc);
    }
    QImage& image() { return *gdiBitmapImage(bmp); }
};

struct Select {
    HDC dc;
    HGDIOBJ obj, old;
    Select(HDC d, HGDIOBJ o) : dc(d), obj(o), old(SelectObject(d, o)) {}
    ~Select()
    {
        SelectObject(dc, old);
        DeleteObject(obj);
    }
};

} // namespace

TEST(GdiMapping, UpwardMappingPutsLogicalOriginOnBottomRow)
{
    MemCanvas c(40, 30, true);
    SetPixelV(c.dc, 0, 0, kRed);
    SetPixelV(c.dc, 39, 29, kBlue);
    EXPECT_EQ(gdiColorOf(c.image().pixel(0, 29)), kRed);
    EXPECT_EQ(gdiColorOf(c.image().pixel(39, 0)), kBlue);
    POINT p{5, 7};
    LPtoDP(c.dc, &p, 1);
    EXPECT_EQ(p.x, 5);
    EXPECT_EQ(p.y, 22);
    DPtoLP(c.dc, &p, 1);
    EXPECT_EQ(p.y, 7);
    // Extents are ignored in MM_TEXT.
    SetMapMode(c.dc, MM_TEXT);
    SetViewportOrgEx(c.dc, 0, 0, nullptr);
    SetWindowExtEx(c.dc, 3, 3, nullptr);
    EXPECT_EQ(gdiToDevice(c.dc, 4, 6), QPoint(4, 6));
}

TEST(GdiRectangle, CornerIdiomCoversElevenByElevenAndNullPenIsOneSmaller)
{
    MemCanvas c(40, 40, true);
    Select pen(c.dc, CreatePen(PS_SOLID, 1, kBlack));
    Select brush(c.dc, CreateSolidBrush(kRed));
    // Corners 10/10 and 20/20 in a y-up system, as the kit asks for them.
    Rectangle(c.dc, 10, 9, 21, 20);
    const QImage& img = c.image();
    EXPECT_EQ(boxNot(img, kWhite), QRect(10, 39 - 20, 11, 11));
    EXPECT_EQ(count(img, kBlack), 40);   // the border ring
    EXPECT_EQ(count(img, kRed), 9 * 9); // the inside
    artifact(img, "rectangle_11x11", 8);

    MemCanvas n(40, 40, true);
    Select nullPen(n.dc, GetStockObject(NULL_PEN));
    Select b2(n.dc, CreateSolidBrush(kRed));
    Rectangle(n.dc, 10, 9, 21, 20);
    EXPECT_EQ(boxNot(n.image(), kWhite).size(), QSize(10, 10));
}

TEST(GdiRectangle, WidePenIsCentredOnTheOutline)
{
    MemCanvas c(40, 40, false);
    Select pen(c.dc, CreatePen(PS_SOLID, 3, kBlack));
    Select brush(c.dc, GetStockObject(NULL_BRUSH));
    Rectangle(c.dc, 10, 10, 20, 20);
    EXPECT_EQ(boxNot(c.image(), kWhite), QRect(9, 9, 12, 12));
    EXPECT_EQ(gdiColorOf(c.image().pixel(15, 15)), kWhite);
}

TEST(GdiLine, EndPointLeftOutAndXorTwiceRestores)
{
    MemCanvas c(30, 30, true);
    Select pen(c.dc, CreatePen(PS_SOLID, 1, kBlack));
    MoveToEx(c.dc, 10, 10, nullptr);
    LineTo(c.dc, 20, 10);
    EXPECT_EQ(box(c.image(), kBlack), QRect(10, 19, 10, 1));

    MemCanvas x(60, 40, true, kGreen);
    // Something beneath the line to make the restore meaningful.
    Select b(x.dc, CreateSolidBrush(kRed));
    Rectangle(x.dc, 5, 5, 30, 30);
    const QImage before = x.image().copy();
    Select pen2(x.dc, CreatePen(PS_SOLID, 1, kBlue));
    SetROP2(x.dc, R2_XORPEN);
    MoveToEx(x.dc, 2, 3, nullptr);
    LineTo(x.dc, 57, 31);
    const QImage once = x.image().copy();
    EXPECT_NE(once, before);
    artifact(once, "xor_line_once", 6);
    MoveToEx(x.dc, 2, 3, nullptr);
    LineTo(x.dc, 57, 31);
    EXPECT_EQ(x.image(), before);
    artifact(x.image(), "xor_line_twice", 6);
}

TEST(GdiLine, GeometricCapsAndDots)
{
    struct Case {
        DWORD cap;
        int width;
        int left, right; // device columns covered
    };
    const Case cases[] = {{PS_ENDCAP_FLAT, 1, 10, 19}, {PS_ENDCAP_FLAT, 5, 10, 19}, {PS_ENDCAP_SQUARE, 5, 8, 21}};
    for (const Case& k : cases) {
        MemCanvas c(40, 30, true);
        LOGBRUSH lb{BS_SOLID, kBlack, 0};
        Select pen(c.dc, ExtCreatePen(PS_GEOMETRIC | k.cap | PS_JOIN_BEVEL, k.width, &lb, 0, nullptr));
        MoveToEx(c.dc, 10, 10, nullptr);
        LineTo(c.dc, 20, 10);
        const QRect r = box(c.image(), kBlack);
        EXPECT_LE(r.left(), k.left) << k.cap << " " << k.width;
        EXPECT_GE(r.left(), k.left - 1) << k.cap << " " << k.width;
        EXPECT_GE(r.right(), k.right) << k.cap << " " << k.width;
        EXPECT_LE(r.right(), k.right + 1) << k.cap << " " << k.width;
        EXPECT_EQ(r.height(), k.width) << k.cap << " " << k.width;
    }
    // A dotted line over red leaves red in its gaps.
    MemCanvas d(60, 10, true, kRed);
    LOGBRUSH lb{BS_SOLID, kBlack, 0};
    Select pen(d.dc, ExtCreatePen(PS_GEOMETRIC | PS_ENDCAP_FLAT | PS_DOT, 1, &lb, 0, nullptr));
    SetBkMode(d.dc, TRANSPARENT);
    MoveToEx(d.dc, 0, 5, nullptr);
    LineTo(d.dc, 60, 5);
    EXPECT_GT(count(d.image(), kBlack), 10);
    EXPECT_EQ(count(d.image(), kBlack) + count(d.image(), kRed), 600);
    EXPECT_GT(60 - count(d.image(), kBlack), 10);
    // An invalid combination gives no pen.
    EXPECT_EQ(ExtCreatePen(PS_GEOMETRIC | 9, 1, &lb, 0, nullptr), nullptr);
}

TEST(GdiRop, EveryBinaryOperationOnOnePixel)
{
    const COLORREF pen = RGB(0xF0, 0x0F, 0x55);
    const COLORREF dst = RGB(0xCC, 0xAA, 0x0F);
    for (int rop = R2_BLACK; rop <= R2_WHITE; ++rop) {
        MemCanvas c(4, 4, false, dst);
        SetROP2(c.dc, rop);
        SetPixelV(c.dc, 1, 1, pen);
        const unsigned t = static_cast<unsigned>(rop - 1);
        auto expect = [&](unsigned p, unsigned d) {
            unsigned r = 0;
            if (t & 1)
                r |= ~p & ~d;
            if (t & 2)
                r |= ~p & d;
            if (t & 4)
                r |= p & ~d;
            if (t & 8)
                r |= p & d;
            return r & 0xFFFFFF;
        };
        EXPECT_EQ(gdiColorOf(c.image().pixel(1, 1)), expect(pen, dst)) << "rop " << rop;
    }
}

TEST(GdiBrush, HatchesAlignToDeviceOriginWithTransparentAndOpaqueGaps)
{
    MemCanvas t(32, 32, false, kRed);
    Select nullPen(t.dc, GetStockObject(NULL_PEN));
    {
        Select hb(t.dc, CreateHatchBrush(HS_BDIAGONAL, kBlack));
        SetBkMode(t.dc, TRANSPARENT);
        Rectangle(t.dc, 3, 3, 30, 30);
    }
    const QImage& img = t.image();
    for (int y = 3; y < 29; ++y)
        for (int x = 3; x < 29; ++x) {
            const COLORREF c = gdiColorOf(img.pixel(x, y));
            // The pattern repeats every 8 device pixels from device (0, 0).
            EXPECT_EQ(c, gdiColorOf(img.pixel(x % 8 + 8, y % 8 + 8))) << x << "," << y;
            EXPECT_TRUE(c == kBlack || c == kRed);
        }
    EXPECT_GT(count(img, kBlack), 50);
    artifact(img, "hatch_transparent", 8);

    MemCanvas o(32, 32, false, kRed);
    Select nullPen2(o.dc, GetStockObject(NULL_PEN));
    Select hb(o.dc, CreateHatchBrush(HS_CROSS, kBlack));
    SetBkMode(o.dc, OPAQUE);
    SetBkColor(o.dc, kBlue);
    Rectangle(o.dc, 3, 3, 30, 30);
    EXPECT_EQ(count(o.image(), kBlack) + count(o.image(), kBlue), 26 * 26);
    EXPECT_EQ(CreateHatchBrush(6, kBlack), nullptr);
}

TEST(GdiBrush, DibPatternIsBottomUpAndDeviceAligned)
{
    struct {
        BITMAPINFOHEADER h;
        DWORD px[64];
    } dib;
    dib.h.biWidth = 8;
    dib.h.biHeight = 8;
    dib.h.biBitCount = 32;
    for (int i = 0; i < 64; ++i)
        dib.px[i] = 0x00FFFFFF; // white
    dib.px[0] = 0x000000FF;     // element 1: blue (BGR), bottom-left of the pattern
    dib.px[63] = 0x00FF0000;    // element 64: red, top-right
    MemCanvas c(16, 16, false, kBlack);
    Select nullPen(c.dc, GetStockObject(NULL_PEN));
    Select b(c.dc, CreateDIBPatternBrushPt(&dib, DIB_RGB_COLORS));
    Rectangle(c.dc, 0, 0, 17, 17);
    EXPECT_EQ(gdiColorOf(c.image().pixel(0, 7)), kBlue);
    EXPECT_EQ(gdiColorOf(c.image().pixel(8, 15)), kBlue);
    EXPECT_EQ(gdiColorOf(c.image().pixel(7, 0)), kRed);
    EXPECT_EQ(count(c.image(), kBlue), 4);
}

TEST(GdiClip, RegionConfinesEveryDrawing)
{
    MemCanvas c(50, 40, false);
    HRGN rgn = CreateRectRgn(10, 5, 30, 25);
    SelectClipRgn(c.dc, rgn);
    DeleteObject(rgn);
    Select brush(c.dc, CreateSolidBrush(kRed));
    Select pen(c.dc, CreatePen(PS_SOLID, 1, kRed));
    Rectangle(c.dc, -5, -5, 60, 60);
    MoveToEx(c.dc, 0, 0, nullptr);
    LineTo(c.dc, 50, 40);
    EXPECT_EQ(box(c.image(), kRed), QRect(10, 5, 20, 20));
    EXPECT_EQ(count(c.image(), kRed), 400);
    artifact(c.image(), "gdi_clip", 6);
    RECT rc;
    EXPECT_EQ(GetClipBox(c.dc, &rc), SIMPLEREGION);
    EXPECT_EQ(rc.left, 10);
    EXPECT_EQ(rc.bottom, 25);
    SelectClipRgn(c.dc, nullptr);
    FillRect(c.dc, &rc, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    RECT all{0, 0, 50, 40};
    FillRect(c.dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(count(c.image(), kBlack), 2000);
}

TEST(GdiBlit, BitBltBetweenUpwardDcsRestoresTheExactRowsAndStretchBltMirrors)
{
    MemCanvas src(20, 20, true, kRed);
    MemCanvas dst(20, 20, true, kWhite);
    // The kit's restore: BitBlt(dc, left, Bottom - 1, width, height, ...) restores rows Bottom..Top-1.
    BitBlt(dst.dc, 2, 5 - 1, 6, 4, src.dc, 2, 5 - 1, SRCCOPY);
    EXPECT_EQ(box(dst.image(), kRed), QRect(2, 19 - 8, 6, 4));

    MemCanvas ramp(4, 1, false);
    const COLORREF cols[4] = {kRed, kGreen, kBlue, kBlack};
    for (int i = 0; i < 4; ++i)
        SetPixelV(ramp.dc, i, 0, cols[i]);
    MemCanvas m(4, 1, false);
    StretchBlt(m.dc, 0, 0, 4, 1, ramp.dc, 4, 0, -4, 1, SRCCOPY);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(gdiColorOf(m.image().pixel(i, 0)), cols[3 - i]);
    // NOTSRCCOPY and SRCINVERT on a known pair.
    MemCanvas a(1, 1, false, RGB(0x0F, 0xF0, 0x33));
    MemCanvas b(1, 1, false, RGB(0xFF, 0x00, 0x11));
    BitBlt(b.dc, 0, 0, 1, 1, a.dc, 0, 0, SRCINVERT);
    EXPECT_EQ(gdiColorOf(b.image().pixel(0, 0)), RGB(0xF0, 0xF0, 0x22));
    BitBlt(b.dc, 0, 0, 1, 1, a.dc, 0, 0, NOTSRCCOPY);
    EXPECT_EQ(gdiColorOf(b.image().pixel(0, 0)), RGB(0xF0, 0x0F, 0xCC));
}

TEST(GdiText, ExtentAndRotatedInkBox)
{
    MemCanvas c(200, 200, false);
    Select font(c.dc, CreateFontA(-20, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_TT_PRECIS, CLIP_STROKE_PRECIS,
                                 ANTIALIASED_QUALITY, FF_SWISS, nullptr));
    SIZE sz;
    GetTextExtentPoint32A(c.dc, "Morvaskel", -1, &sz);
    EXPECT_GT(sz.cx, 60);
    EXPECT_GE(sz.cy, 20);
    EXPECT_LE(sz.cy, 26);
    SetBkMode(c.dc, TRANSPARENT);
    SetTextAlign(c.dc, TA_LEFT | TA_BOTTOM);
    TextOutA(c.dc, 20, 100, "Morvaskel", -1);
    const QRect upright = boxNot(c.image(), kWhite);
    EXPECT_GT(upright.width(), upright.height());
    EXPECT_LE(upright.bottom(), 100);
    EXPECT_GE(upright.left(), 19);

    MemCanvas r(200, 200, false);
    Select font2(r.dc, CreateFontA(-20, 0, 900, 900, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_TT_PRECIS,
                                  CLIP_STROKE_PRECIS, ANTIALIASED_QUALITY, FF_SWISS, nullptr));
    SetBkMode(r.dc, TRANSPARENT);
    SetTextAlign(r.dc, TA_LEFT | TA_BOTTOM);
    TextOutA(r.dc, 100, 150, "Morvaskel", -1);
    const QRect turned = boxNot(r.image(), kWhite);
    EXPECT_GT(turned.height(), turned.width());
    EXPECT_LE(turned.bottom(), 150);
    EXPECT_LE(turned.right(), 101); // the text rises from the point, its bottom edge to the right
    artifact(r.image(), "gdi_text_90", 2);

    // A font asked for a wider average character is wider.
    MemCanvas w(10, 10, false);
    Select wide(w.dc, CreateFontA(-20, 20, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_TT_PRECIS,
                                 CLIP_STROKE_PRECIS, ANTIALIASED_QUALITY, FF_SWISS, nullptr));
    SIZE wsz;
    GetTextExtentPoint32A(w.dc, "Morvaskel", -1, &wsz);
    EXPECT_GT(wsz.cx, sz.cx + 20);
}

TEST(GdiWindow, WindowDcDrawsIntoTheHookedSurfaceAndReportsTheChange)
{
    static QImage surface;
    static int changes = 0;
    surface = QImage(30, 20, QImage::Format_RGB32);
    surface.fill(0xffffffffu);
    changes = 0;
    const WindowSurfaceHooks saved = gdiWindowSurfaceHooks();
    WindowSurfaceHooks hooks;
    hooks.surface = [](HWND) -> QImage* { return &surface; };
    hooks.changed = [](HWND, const RECT*) { ++changes; };
    gdiSetWindowSurfaceHooks(hooks);
    HWND fake = reinterpret_cast<HWND>(&surface);
    HDC dc = GetDC(fake);
    ASSERT_NE(dc, nullptr);
    SetPixelV(dc, 3, 4, kRed);
    EXPECT_EQ(gdiColorOf(surface.pixel(3, 4)), kRed);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 96);
    ReleaseDC(fake, dc);
    PAINTSTRUCT ps;
    ASSERT_NE(BeginPaint(fake, &ps), nullptr);
    EXPECT_EQ(ps.rcPaint.right, 30);
    EXPECT_EQ(ps.rcPaint.bottom, 20);
    EXPECT_TRUE(EndPaint(fake, &ps));
    gdiSetWindowSurfaceHooks(saved);
    // Without hooks a window gives no DC and calls on a null DC fail quietly.
    gdiSetWindowSurfaceHooks(WindowSurfaceHooks{});
    EXPECT_EQ(GetDC(fake), nullptr);
    EXPECT_FALSE(LineTo(nullptr, 1, 1));
    EXPECT_FALSE(Rectangle(nullptr, 0, 0, 1, 1));
    gdiSetWindowSurfaceHooks(saved);
}

// Batched change notices: the pixels change at once, the notices wait for GdiFlush (or the limit)
// and come as the bounds of what changed; a limit of 1 hands each on at once again.
TEST(GdiWindow, ChangeNoticesGatheredInBatches)
{
    static QImage surface;
    static std::vector<RECT> notices;
    surface = QImage(30, 20, QImage::Format_RGB32);
    surface.fill(0xffffffffu);
    notices.clear();
    const WindowSurfaceHooks saved = gdiWindowSurfaceHooks();
    WindowSurfaceHooks hooks;
    hooks.surface = [](HWND) -> QImage* { return &surface; };
    hooks.changed = [](HWND, const RECT* r) { notices.push_back(*r); };
    gdiSetWindowSurfaceHooks(hooks);
    HWND fake = reinterpret_cast<HWND>(&surface);
    HDC dc = GetDC(fake);
    ASSERT_NE(dc, nullptr);
    HBRUSH red = CreateSolidBrush(kRed);
    const RECT a{2, 3, 5, 4}, b{10, 7, 12, 9};
    auto same = [](const RECT& x, const RECT& y) {
        return x.left == y.left && x.top == y.top && x.right == y.right && x.bottom == y.bottom;
    };

    EXPECT_EQ(GdiSetBatchLimit(100), 1u);
    FillRect(dc, &a, red);
    FillRect(dc, &b, red);
    EXPECT_EQ(gdiColorOf(surface.pixel(11, 8)), kRed);
    EXPECT_TRUE(notices.empty());
    EXPECT_TRUE(GdiFlush());
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_TRUE(same(notices[0], RECT{2, 3, 12, 9}));

    notices.clear();
    EXPECT_EQ(GdiSetBatchLimit(2), 100u);
    FillRect(dc, &a, red);
    EXPECT_TRUE(notices.empty());
    FillRect(dc, &b, red); // the second call reaches the limit
    EXPECT_EQ(notices.size(), 1u);
    FillRect(dc, &a, red);
    EXPECT_EQ(GdiSetBatchLimit(0), 2u); // hands on the gathered one
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_TRUE(same(notices[1], a));
    FillRect(dc, &b, red);
    ASSERT_EQ(notices.size(), 3u);
    EXPECT_TRUE(same(notices[2], b));

    DeleteObject(red);
    ReleaseDC(fake, dc);
    gdiSetWindowSurfaceHooks(saved);
}

TEST(GdiObjects, SelectionDeletionAndNoLeaks)
{
    const int before = gdiLiveObjectCount();
    const int dcsBefore = gdiLiveDcCount();
    {
        MemCanvas c(10, 10, false);
        HBRUSH b = CreateSolidBrush(kRed);
        HGDIOBJ old = SelectObject(c.dc, b);
        EXPECT_FALSE(DeleteObject(b)); // still selected
        SelectObject(c.dc, old);
        EXPECT_TRUE(DeleteObject(b));
        EXPECT_FALSE(DeleteObject(b)); // stale handle
        EXPECT_EQ(SelectObject(c.dc, b), nullptr);
        // A bitmap lives in one memory DC at a time.
        HDC other = CreateCompatibleDC(c.dc);
        EXPECT_EQ(SelectObject(other, c.bmp), nullptr);
        EXPECT_TRUE(DeleteDC(other));
        // A deleted DC is refused, also once its record serves a new DC.
        EXPECT_FALSE(DeleteDC(other));
        EXPECT_FALSE(Rectangle(other, 0, 0, 5, 5));
        EXPECT_EQ(GetObjectType(other), 0u);
        EXPECT_EQ(GetObjectType(c.dc), OBJ_MEMDC);
        EXPECT_EQ(GetObjectType(c.bmp), OBJ_BITMAP);
        BITMAP bm;
        EXPECT_EQ(GetObjectA(c.bmp, sizeof bm, &bm), static_cast<int>(sizeof bm));
        EXPECT_EQ(bm.bmWidth, 10);
    }
    EXPECT_EQ(gdiLiveObjectCount(), before);
    EXPECT_EQ(gdiLiveDcCount(), dcsBefore);
}

TEST(GdiRectHelpers, IntersectRectNeedsAnOverlap)
{
    RECT a{0, 0, 10, 10}, touch{10, 0, 20, 10}, inside{2, 2, 5, 5}, out;
    EXPECT_FALSE(IntersectRect(&out, &a, &touch));
    EXPECT_TRUE(IntersectRect(&out, &a, &inside));
    EXPECT_EQ(out.right, 5);
}

TEST(GdiPaintDevice, VectorTargetDrawsWithCopyForEveryRasterOperation)
{
    QImage page(60, 40, QImage::Format_RGB32);
    page.fill(0xffffffffu);
    {
        HDC dc = gdiCreateDcForPaintDevice(&page, 600, 600);
        EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 600);
        EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 60);
        HBRUSH brush = CreateSolidBrush(kRed);
        HGDIOBJ oldBrush = SelectObject(dc, brush);
        SetROP2(dc, R2_XORPEN); // degrades to copy
        Rectangle(dc, 5, 5, 16, 16);
        HRGN rgn = CreateRectRgn(30, 0, 40, 40);
        SelectClipRgn(dc, rgn);
        DeleteObject(rgn);
        RECT all{0, 0, 60, 40};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        SelectObject(dc, oldBrush);
        DeleteObject(brush);
        DeleteDC(dc); // ends the painter
    }
    EXPECT_EQ(box(page, kRed), QRect(6, 6, 9, 9));
    EXPECT_EQ(box(page, kBlack), QRect(5, 0, 35, 40));
    EXPECT_EQ(count(page, kBlack), 40 + 10 * 40);
}

TEST(GdiBlit, MonochromeMaskAndMaskBltKeepTheKeyColourTransparent)
{
    // A 4 x 1 picture with the key colour red in columns 1 and 3.
    MemCanvas pic(4, 1, false, kBlue);
    SetPixelV(pic.dc, 1, 0, kRed);
    SetPixelV(pic.dc, 3, 0, kRed);
    HDC maskDc = CreateCompatibleDC(pic.dc);
    HBITMAP mask = CreateBitmap(4, 1, 1, 1, nullptr);
    HGDIOBJ oldMask = SelectObject(maskDc, mask);
    const COLORREF oldBk = SetBkColor(pic.dc, kRed);
    BitBlt(maskDc, 0, 0, 4, 1, pic.dc, 0, 0, SRCCOPY);
    SetBkColor(pic.dc, oldBk);
    const QImage& m = *gdiBitmapImage(mask);
    EXPECT_EQ(gdiColorOf(m.pixel(0, 0)), kBlack);
    EXPECT_EQ(gdiColorOf(m.pixel(1, 0)), kWhite);
    SelectObject(maskDc, oldMask);
    DeleteDC(maskDc);

    MemCanvas canvas(4, 1, false, kGreen);
    HGDIOBJ oldBrush = SelectObject(canvas.dc, GetStockObject(BLACK_BRUSH));
    MaskBlt(canvas.dc, 0, 0, 4, 1, pic.dc, 0, 0, mask, 0, 0, 0xCC5A0049);
    SelectObject(canvas.dc, oldBrush);
    EXPECT_EQ(gdiColorOf(canvas.image().pixel(0, 0)), kBlue);
    EXPECT_EQ(gdiColorOf(canvas.image().pixel(1, 0)), kGreen);
    EXPECT_EQ(gdiColorOf(canvas.image().pixel(2, 0)), kBlue);
    EXPECT_EQ(gdiColorOf(canvas.image().pixel(3, 0)), kGreen);
    DeleteObject(mask);
}

TEST(GdiBitmaps, GetDIBitsIsBottomUpAndPaletteEntriesAreTheDefaultTwenty)
{
    MemCanvas c(3, 2, false, kWhite);
    SetPixelV(c.dc, 0, 1, kRed); // bottom row, left
    BITMAPINFO info{};
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biHeight = 2;
    EXPECT_EQ(GetDIBits(c.dc, c.bmp, 0, 2, nullptr, &info, DIB_RGB_COLORS), 2);
    EXPECT_EQ(info.bmiHeader.biSizeImage, 24u); // rows of 9 bytes padded to 12
    unsigned char bits[24];
    EXPECT_EQ(GetDIBits(c.dc, c.bmp, 0, 2, bits, &info, DIB_RGB_COLORS), 2);
    EXPECT_EQ(bits[0], 0);   // blue
    EXPECT_EQ(bits[2], 255); // red
    EXPECT_EQ(bits[3], 255);
    EXPECT_EQ(bits[9], 0); // padding
    PALETTEENTRY e[256];
    HPALETTE pal = GetStockObject(DEFAULT_PALETTE);
    EXPECT_EQ(GetPaletteEntries(pal, 0, 256, e), 20u);
    EXPECT_EQ(e[9].peRed, 166);
    EXPECT_EQ(e[19].peBlue, 255);
    EXPECT_EQ(SelectPalette(c.dc, pal, FALSE), pal);
    EXPECT_EQ(RealizePalette(c.dc), 0u);
}

TEST(GdiLine, FarAwayEndsDrawTheSamePixelsQuickly)
{
    // The same line on a small canvas far inside it and on a canvas holding all of it.
    MemCanvas small(50, 40, false);
    MemCanvas big(2001, 1001, false);
    Select p1(small.dc, CreatePen(PS_DOT, 1, kBlack));
    Select p2(big.dc, CreatePen(PS_DOT, 1, kBlack));
    SetBkMode(small.dc, TRANSPARENT);
    SetBkMode(big.dc, TRANSPARENT);
    MoveToEx(small.dc, -1000, -480, nullptr);
    LineTo(small.dc, 1000, 520);
    MoveToEx(big.dc, 0, 0, nullptr);
    LineTo(big.dc, 2000, 1000);
    EXPECT_GT(count(small.image(), kBlack), 5);
    EXPECT_EQ(small.image(), big.image().copy(1000, 480, 50, 40));
    // Ends a billion pixels away finish at once.
    MoveToEx(small.dc, -1000000000, 20, nullptr);
    LineTo(small.dc, 1000000000, 21);
    Select wide(small.dc, CreatePen(PS_SOLID, 5, kRed));
    MoveToEx(small.dc, 25, -1000000000, nullptr);
    LineTo(small.dc, 25, 1000000000);
    EXPECT_EQ(count(small.image(), kRed), 5 * 40);
}

TEST(GdiPolygon, CornersAtTheEndsOfThePixelRangeFillWhatLiesInside)
{
    // A triangle below the diagonal through the canvas, its corners 2^30 pixels away on both sides
    // (one of them two rows short of the diagonal's end): on the canvas, the pixels right of the
    // diagonal are filled, those left of it are not.
    constexpr int far = 1 << 30;
    MemCanvas canvas(20, 20, false);
    Select brush(canvas.dc, CreateSolidBrush(kRed));
    Select pen(canvas.dc, GetStockObject(NULL_PEN));
    const POINT corners[] = {{-far, -far}, {far, far - 2}, {far, -far}};
    Polygon(canvas.dc, corners, 3);
    const QRgb red = gdiPixelOf(kRed) & 0xFFFFFFu, white = gdiPixelOf(kWhite) & 0xFFFFFFu;
    for (const POINT p : {POINT{15, 5}, POINT{12, 3}, POINT{19, 0}, POINT{10, 7}})
        EXPECT_EQ(canvas.image().pixel(p.x, p.y) & 0xFFFFFFu, red) << p.x << "," << p.y;
    for (const POINT p : {POINT{5, 15}, POINT{3, 12}, POINT{0, 19}, POINT{7, 10}})
        EXPECT_EQ(canvas.image().pixel(p.x, p.y) & 0xFFFFFFu, white) << p.x << "," << p.y;
}

// A scanline of two crossings is filled from the pair as it comes; a scanline of more is sorted
// first. A polygon drawn alone (two crossings a row) must fill what it fills in a two-ring polygon
// whose second ring, apart on its right, gives each of its rows four crossings.
TEST(GdiPolygon, RowsOfTwoCrossingsFillAsRowsOfMore)
{
    constexpr int w = 48, h = 26;
    const std::vector<POINT> apart{{36, -4}, {44, -4}, {46, h + 4}, {34, h + 4}};
    const std::vector<std::vector<POINT>> shapes{
        {{2, 1}, {20, 4}, {9, 22}},                 // crossings between pixel centres
        {{9, 22}, {20, 4}, {2, 1}},                 // the same the other way round
        {{3, 2}, {13, 2}, {13, 12}, {3, 12}},       // crossings on pixel centres
        {{-7, 3}, {6, 5}, {-2, 20}},                // cut at the left edge
        {{10, -6}, {11, 30}, {12, -6}},             // slivers of no width on most rows
        {{25, 0}, {30, 25}, {17, 25}, {29, 12}},    // a notch: two spans on some rows
        {{1, 24}, {28, 23}, {15, 3}, {14, 24}},     // a dent from below
    };
    for (const auto& shape : shapes) {
        MemCanvas alone(w, h, false), joined(w, h, false);
        for (MemCanvas* c : {&alone, &joined}) {
            SelectObject(c->dc, GetStockObject(NULL_PEN));
            SelectObject(c->dc, GetStockObject(BLACK_BRUSH));
        }
        Polygon(alone.dc, shape.data(), static_cast<int>(shape.size()));
        Polygon(alone.dc, apart.data(), static_cast<int>(apart.size()));
        std::vector<POINT> both(shape);
        both.insert(both.end(), apart.begin(), apart.end());
        const int counts[] = {static_cast<int>(shape.size()), static_cast<int>(apart.size())};
        PolyPolygon(joined.dc, both.data(), counts, 2);
        EXPECT_FALSE(box(alone.image().copy(0, 0, 33, h), kBlack).isNull()) << "shape from " << shape[0].x;
        EXPECT_TRUE(alone.image() == joined.image()) << "shape from (" << shape[0].x << ", " << shape[0].y << ")";
    }
}

// On an image without a clip region, one-pixel lines and solid polygon spans are written directly;
// with a clip region every pixel goes through the clipped path. A region holding the whole surface,
// or reaching beyond it on every side, must change nothing: the same pixels and the same changed
// area, for lines and polygons that cross or touch the surface's edges, in every pen and fill style.
// A region holding a part of the surface keeps those pixels and leaves every other one alone.
TEST(GdiClip, RegionsDrawWhatNoRegionDrawsWithinThem)
{
    constexpr int w = 37, h = 23;
    // No region; the whole surface; beyond the surface on every side; two parts of the surface.
    constexpr int kRegions = 4;
    static QImage surfaces[kRegions];
    static std::vector<RECT> notices[kRegions];
    const RECT partial[] = {{4, 3, 19, 14}, {23, 9, 33, 21}};
    const WindowSurfaceHooks saved = gdiWindowSurfaceHooks();
    WindowSurfaceHooks hooks;
    hooks.surface = [](HWND hwnd) -> QImage* { return reinterpret_cast<QImage*>(hwnd); };
    hooks.changed = [](HWND hwnd, const RECT* r) { notices[reinterpret_cast<QImage*>(hwnd) - surfaces].push_back(*r); };
    gdiSetWindowSurfaceHooks(hooks);
    const DWORD limit = GdiSetBatchLimit(1000); // one notice per surface and figure: the bounds of all it changed

    struct Style {
        const char* name;
        int penStyle, rop, bkMode;
        bool hatched;
    };
    const Style styles[] = {
        {"solid copy", PS_SOLID, R2_COPYPEN, TRANSPARENT, false},
        {"xor", PS_SOLID, R2_XORPEN, TRANSPARENT, false},
        {"dash-dot on opaque gaps", PS_DASHDOT, R2_COPYPEN, OPAQUE, false},
        {"hatched brush, opaque gaps", PS_DOT, R2_COPYPEN, OPAQUE, true},
    };
    using Figure = std::vector<POINT>; // two points: a line; more: a polygon
    const Figure figures[] = {
        {{-10, 11}, {18, -9}, {47, 11}, {18, 33}},        // diamond over all four edges
        {{0, 0}, {w - 1, 0}, {w - 1, h - 1}, {0, h - 1}}, // corners on the corner pixels
        {{-1, 2}, {w, 2}, {w, 8}, {-1, 8}},               // spans one past either side
        {{-30, -1}, {5, 30}, {2, 4}},                     // thin sliver out of the left edge
        {{w - 3, h - 2}, {w + 4, h + 6}, {w - 1, h + 9}}, // a corner just inside the last pixel
        {{-5, -3}, {w + 5, h + 3}},                       // line through two corners
        {{3, -20}, {9, h + 20}},                          // steep, over top and bottom
        {{w - 3, -4}, {w + 2, h + 4}},                    // steep, out through the right edge
        {{0, 0}, {w, 0}},                                 // along the first row
        {{w - 1, -5}, {w - 1, h + 5}},                    // along the last column
        {{w + 3, h - 1}, {-3, h - 1}},                    // along the last row, leftwards
        {{5, 5}, {6, 5}},                                 // one pixel
        {{w - 1, h - 1}, {w, h}},                         // one pixel, the last one
    };
    for (const Style& st : styles)
        for (const Figure& f : figures) {
            for (int k = 0; k < kRegions; ++k) {
                surfaces[k] = QImage(w, h, QImage::Format_RGB32);
                surfaces[k].fill(0xffffffffu);
                notices[k].clear();
                HDC dc = GetDC(reinterpret_cast<HWND>(&surfaces[k]));
                ASSERT_NE(dc, nullptr);
                HRGN region = nullptr;
                if (k == 1)
                    region = CreateRectRgn(0, 0, w, h);
                else if (k == 2)
                    region = CreateRectRgn(-8, -8, w + 8, h + 8);
                if (k == 3) {
                    region = CreateRectRgn(partial[0].left, partial[0].top, partial[0].right, partial[0].bottom);
                    HRGN second = CreateRectRgn(partial[1].left, partial[1].top, partial[1].right, partial[1].bottom);
                    CombineRgn(region, region, second, RGN_OR);
                    DeleteObject(second);
                }
                if (region) {
                    SelectClipRgn(dc, region);
                    DeleteObject(region);
                }
                Select pen(dc, CreatePen(st.penStyle, 1, kBlue));
                Select brush(dc, st.hatched ? CreateHatchBrush(HS_DIAGCROSS, kRed) : CreateSolidBrush(kRed));
                SetROP2(dc, st.rop);
                SetBkMode(dc, st.bkMode);
                SetBkColor(dc, kGreen);
                if (f.size() == 2) {
                    MoveToEx(dc, f[0].x, f[0].y, nullptr);
                    LineTo(dc, f[1].x, f[1].y);
                } else {
                    Polygon(dc, f.data(), static_cast<int>(f.size()));
                }
                ReleaseDC(reinterpret_cast<HWND>(&surfaces[k]), dc);
                GdiFlush();
            }
            const std::string what = std::string(st.name) + ", figure from (" + std::to_string(f[0].x) + ", " +
                                     std::to_string(f[0].y) + ") with " + std::to_string(f.size()) + " points";
            ASSERT_EQ(notices[0].size(), 1u) << what;
            for (int k = 1; k <= 2; ++k) {
                const char* region = k == 1 ? "the whole surface" : "a region beyond the surface";
                EXPECT_TRUE(surfaces[0] == surfaces[k]) << what << ", " << region << ": the pixels differ";
                ASSERT_EQ(notices[k].size(), 1u) << what << ", " << region;
                const RECT a = notices[0][0], b = notices[k][0];
                EXPECT_TRUE(a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom)
                    << what << ": changed area " << a.left << "," << a.top << "," << a.right << "," << a.bottom
                    << " without a region, " << b.left << "," << b.top << "," << b.right << "," << b.bottom
                    << " with " << region;
            }
            // Under two parts of the surface: what no region draws there, and white elsewhere.
            int differ = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    bool in = false;
                    for (const RECT& r : partial)
                        in = in || (x >= r.left && x < r.right && y >= r.top && y < r.bottom);
                    const QRgb want = in ? surfaces[0].pixel(x, y) : 0xffffffffu;
                    differ += surfaces[3].pixel(x, y) != want;
                }
            EXPECT_EQ(differ, 0) << what << ", two parts of the surface: " << differ << " pixels differ";
        }
    GdiSetBatchLimit(limit);
    gdiSetWindowSurfaceHooks(saved);
}

TEST(GdiPaintDevice, LinesAndEllipsesAreStrokedAsVectors)
{
    QImage page(60, 40, QImage::Format_RGB32);
    page.fill(0xffffffffu);
    {
        HDC dc = gdiCreateDcForPaintDevice(&page, 600, 600);
        {
            Select pen(dc, CreatePen(PS_SOLID, 1, kBlue));
            MoveToEx(dc, 5, 5, nullptr);
            LineTo(dc, 30, 5);
            Select brush(dc, CreateSolidBrush(kRed));
            Ellipse(dc, 35, 10, 55, 30);
        }
        DeleteDC(dc);
    }
    const QRect line = box(page, kBlue);
    EXPECT_EQ(line.top(), 5);
    EXPECT_GE(line.left(), 5);
    EXPECT_LE(line.right(), 55);
    EXPECT_EQ(gdiColorOf(page.pixel(45, 20)), kRed);
    EXPECT_EQ(gdiColorOf(page.pixel(36, 11)), kWhite); // outside the ellipse's rim
}

TEST(GdiCurves, RoundRectChordPieAndArcFollowTheirEllipse)
{
    // Rounded rectangle: the corners stay empty, the edge middles are drawn, the inside is filled.
    MemCanvas r(60, 60, false);
    {
        Select pen(r.dc, CreatePen(PS_SOLID, 1, kBlack));
        Select brush(r.dc, CreateSolidBrush(kRed));
        ASSERT_TRUE(RoundRect(r.dc, 10, 10, 50, 40, 20, 16));
    }
    EXPECT_EQ(boxNot(r.image(), kWhite), QRect(10, 10, 40, 30));
    EXPECT_EQ(gdiColorOf(r.image().pixel(10, 10)), kWhite);
    EXPECT_EQ(gdiColorOf(r.image().pixel(49, 39)), kWhite);
    EXPECT_EQ(gdiColorOf(r.image().pixel(30, 10)), kBlack);
    EXPECT_EQ(gdiColorOf(r.image().pixel(10, 25)), kBlack);
    EXPECT_EQ(gdiColorOf(r.image().pixel(30, 25)), kRed);
    artifact(r.image(), "roundrect", 4);

    // A figure filled with a colour and drawn without a pen on a fresh canvas.
    auto filled = [](MemCanvas& m, COLORREF colour, auto&& figure) {
        Select pen(m.dc, GetStockObject(NULL_PEN));
        Select brush(m.dc, CreateSolidBrush(colour));
        EXPECT_TRUE(figure(m.dc));
    };
    // Pie from three o'clock to twelve o'clock (counter-clockwise): only the upper right quarter.
    MemCanvas p(60, 60, false);
    filled(p, kBlue, [](HDC dc) { return Pie(dc, 10, 10, 50, 50, 50, 30, 30, 10); });
    EXPECT_EQ(gdiColorOf(p.image().pixel(38, 22)), kBlue);
    EXPECT_EQ(gdiColorOf(p.image().pixel(22, 22)), kWhite);
    EXPECT_EQ(gdiColorOf(p.image().pixel(38, 38)), kWhite);
    const QRect pieBox = boxNot(p.image(), kWhite);
    EXPECT_NEAR(pieBox.left(), 30, 1);
    EXPECT_NEAR(pieBox.bottom(), 30, 1);

    // Chord from nine o'clock to three o'clock: the lower half, cut by the diameter.
    MemCanvas c(60, 60, false);
    filled(c, kGreen, [](HDC dc) { return Chord(dc, 10, 10, 50, 50, 10, 30, 50, 30); });
    EXPECT_EQ(gdiColorOf(c.image().pixel(30, 40)), kGreen);
    EXPECT_EQ(gdiColorOf(c.image().pixel(30, 20)), kWhite);

    // Arc with equal radials is the whole ellipse outline; a Bezier passes through its end points.
    MemCanvas a(60, 60, false);
    {
        Select pen(a.dc, CreatePen(PS_SOLID, 1, kBlack));
        ASSERT_TRUE(Arc(a.dc, 10, 10, 50, 50, 50, 30, 50, 30));
        const POINT bez[4] = {{5, 55}, {5, 45}, {55, 45}, {55, 55}};
        ASSERT_TRUE(PolyBezier(a.dc, bez, 4));
        EXPECT_FALSE(PolyBezier(a.dc, bez, 3));
    }
    EXPECT_EQ(boxNot(a.image(), kWhite).top(), 10);
    EXPECT_EQ(gdiColorOf(a.image().pixel(30, 30)), kWhite);
    EXPECT_EQ(gdiColorOf(a.image().pixel(5, 55)), kBlack);
    // The curve's middle lies 3/4 of the way towards the control points: y = 47.5.
    EXPECT_TRUE(gdiColorOf(a.image().pixel(30, 47)) == kBlack || gdiColorOf(a.image().pixel(30, 48)) == kBlack);
    EXPECT_EQ(gdiColorOf(a.image().pixel(30, 45)), kWhite);
    EXPECT_FALSE(RoundRect(nullptr, 0, 0, 1, 1, 1, 1));
}
