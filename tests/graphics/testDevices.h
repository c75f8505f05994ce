// Devices for the drawing-context tests: a memory canvas (type 2) and a screen window (type 0)
// whose window DC draws into a surface image with the kit's upward mapping.
#pragma once

#include "graphics/graphics.h"
#include "platform/gdi/gdi_qt.h"
#include "platform/gdi/pixelBuffer.h"

#include <QImage>
#include <memory>

// The kit's upward mapping on a DC over an image of height h: logical (x, y) is column x, row h-1-y.
inline void setUpwardMapping(HDC dc, int w, int h)
{
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowOrgEx(dc, 0, 0, nullptr);
    SetWindowExtEx(dc, w > 0 ? w : 1, h > 0 ? -h : -1, nullptr);
    SetViewportOrgEx(dc, 0, h - 1, nullptr);
    SetViewportExtEx(dc, w > 0 ? w : 1, h > 0 ? h : 1, nullptr);
}

class TestMemoryDevice : public GraphicsDevice {
public:
    TestMemoryDevice(int w, int h, int dpi = 96) : image_(w, h, QImage::Format_RGB32)
    {
        image_.fill(0xffffffffu);
        dc_ = gdiCreateDcForImage(&image_, dpi, dpi);
        setUpwardMapping(dc_, w, h);
    }
    ~TestMemoryDevice() override { DeleteDC(dc_); }
    int deviceType() const override { return 2; }
    BoundingBox canvasArea() const override { return BoundingBox(0, 0, image_.width(), image_.height()); }
    void draw(ObjectShape& o) override { o.drawWith(nullptr); }
    HDC bitmapDc() const override { return dc_; }
    void setBackground(COLORREF c) override { background = c; }
    QImage& image() { return image_; }

    COLORREF background = 0;

private:
    QImage image_;
    HDC dc_ = nullptr;
};

class TestWindowDevice : public GraphicsDevice {
public:
    TestWindowDevice(int w, int h, int toolbarHeight = 0, bool ownToolbar = true)
    {
        toolbar_.owner = ownToolbar ? static_cast<const void*>(static_cast<GraphicsDevice*>(this)) : &foreign_;
        toolbar_.height = toolbarHeight;
        resize(w, h);
    }
    ~TestWindowDevice() override
    {
        if (dc_)
            DeleteDC(dc_);
    }
    // The client area (canvas plus toolbar) becomes w x h; the surface is cleared to grey.
    void resize(int w, int h)
    {
        surface_ = QImage(w, h, QImage::Format_RGB32);
        surface_.fill(0xff808080u);
        if (dc_)
            DeleteDC(dc_);
        dc_ = gdiCreateDcForImage(&surface_);
        setUpwardMapping(dc_, w, h);
    }
    int deviceType() const override { return 0; }
    BoundingBox canvasArea() const override { return BoundingBox(0, 0, surface_.width(), surface_.height()); }
    void draw(ObjectShape& o) override
    {
        ++draws;
        o.drawWith(dc_);
    }
    const GraphicsToolbar* toolbar() const override { return toolbar_.height > 0 ? &toolbar_ : nullptr; }
    bool keepsToolbarInCanvas() const override { return keepsToolbar; }
    void setBackground(COLORREF c) override { background = c; }
    QImage& surface() { return surface_; }
    HDC dc() const { return dc_; }

    COLORREF background = 0;
    bool keepsToolbar = false;
    int draws = 0;

private:
    QImage surface_;
    HDC dc_ = nullptr;
    GraphicsToolbar toolbar_;
    int foreign_ = 0;
};

// The backing bitmap's image of a context, or null.
inline QImage* backingImage(const Graphics& g) { return gdiBitmapImage(g._pRefreshBmp); }

// A picture of pixels (a window's, a codec's) as a Qt image, to compare or save.
inline QImage imageOf(const PixelBuffer& p)
{
    QImage image(p.width, p.height, QImage::Format_RGB32);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            image.setPixel(x, y, p.pixel(x, y));
    return image;
}
