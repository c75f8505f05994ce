// A white memory canvas with the kit's upward mapping, as the memory canvas device has it: what the
// drawing benchmarks draw on.
#pragma once

#include "graphics/graphics.h"
#include "platform/gdi/gdi_qt.h"

#include <QImage>

class BenchMemoryDevice : public GraphicsDevice {
public:
    BenchMemoryDevice(int width, int height) : image_(width, height, QImage::Format_RGB32)
    {
        image_.fill(0xffffffffu);
        dc_ = gdiCreateDcForImage(&image_);
        SetMapMode(dc_, MM_ANISOTROPIC);
        SetWindowExtEx(dc_, width, -height, nullptr);
        SetViewportExtEx(dc_, width, height, nullptr);
        SetViewportOrgEx(dc_, 0, height - 1, nullptr);
    }
    ~BenchMemoryDevice() override { DeleteDC(dc_); }
    BenchMemoryDevice(const BenchMemoryDevice&) = delete;
    BenchMemoryDevice& operator=(const BenchMemoryDevice&) = delete;
    int deviceType() const override { return 2; }
    BoundingBox canvasArea() const override { return BoundingBox(0, 0, image_.width(), image_.height()); }
    void draw(ObjectShape& o) override { o.drawWith(nullptr); }
    HDC bitmapDc() const override { return dc_; }
    QImage& image() { return image_; }

private:
    QImage image_;
    HDC dc_;
};
