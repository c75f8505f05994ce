// Private to the platform layer (may include Qt; never included by program code).
// How other platform code binds device contexts to Qt images and paint devices, and reaches the
// images behind bitmaps and DCs.
//
// A DC draws on a target. A raster target (an image) gets GDI's pixel rules exactly, raster
// operations included. A vector target (a paint device such as a printer page) is drawn with one
// QPainter that stays open for the DC's life; raster operations degrade to copy there.
#pragma once

#include "platform/gdi/gdi.h"

#include <QImage>
#include <QRect>
#include <memory>

class QPaintDevice;
class QPainter;
class QFont;

namespace gdi {
class Recorder;
}

class GdiTarget {
public:
    virtual ~GdiTarget() = default;
    // The image to draw into (Format_RGB32; other formats are converted in place), or null. Asked
    // before every drawing call, so a window's surface may be replaced between calls.
    virtual QImage* image() { return nullptr; }
    // A vector target: the open painter (device pixels, identity transform), or null.
    virtual QPainter* painter() { return nullptr; }
    // Size of the drawing surface in device pixels.
    virtual QSize size();
    virtual int dpiX() const { return 96; }
    virtual int dpiY() const { return 96; }
    virtual int technology() const { return DT_RASDISPLAY; }
    // Pixels in this device rectangle changed (window surfaces schedule a repaint).
    virtual void changed(const QRect& deviceRect) {}
    // A metafile recorder: every call on the DC becomes a record instead of pixels.
    virtual gdi::Recorder* recorder() { return nullptr; }
};

// A DC bound to the target; the DC owns it. MM_TEXT, default objects, no clip.
HDC gdiCreateDcForTarget(std::unique_ptr<GdiTarget> target);
// A DC drawing into an image the caller keeps alive (converted to Format_RGB32 if needed).
HDC gdiCreateDcForImage(QImage* image, int dpiX = 96, int dpiY = 96);
// A DC drawing on a paint device (printer page) with a painter of its own, kept open until DeleteDC.
HDC gdiCreateDcForPaintDevice(QPaintDevice* device, int dpiX, int dpiY);

// The image the DC draws into right now (a memory DC: its selected bitmap), or null.
QImage* gdiDcImage(HDC hdc);
// The image of a bitmap (Format_RGB32; monochrome bitmaps hold black and white pixels), or null.
QImage* gdiBitmapImage(HBITMAP bitmap);
// The Qt font a GDI font stands for (pixel size, weight, style, stretch), or null.
const QFont* gdiFontOf(HFONT font);

// The DC's logical-to-device conversion of one point and of a logical rectangle (normalised,
// half-open in device space).
QPoint gdiToDevice(HDC hdc, int x, int y);
QRect gdiRectToDevice(HDC hdc, int left, int top, int right, int bottom);

// Colour conversions between COLORREF (red in the low byte) and RGB32 pixels.
inline QRgb gdiPixelOf(COLORREF c) { return 0xff000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }
inline COLORREF gdiColorOf(QRgb p) { return RGB(qRed(p), qGreen(p), qBlue(p)); }

// Number of live GDI objects and DCs (leak checks in tests).
int gdiLiveObjectCount();
int gdiLiveDcCount();
