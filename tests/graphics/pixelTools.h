// Helpers of the graphics tests: probing images and leaving pictures for people to look at.
#pragma once

#include "platform/gdi/gdi_qt.h"

#include <QDir>
#include <QImage>
#include <QRect>
#include <QString>

namespace pixeltest {

inline QRgb px(COLORREF c) { return gdiPixelOf(c); }

// Number of pixels of the colour.
inline int count(const QImage& img, COLORREF c)
{
    const QRgb p = px(c);
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if ((img.pixel(x, y) | 0xff000000u) == p)
                ++n;
    return n;
}

// Bounding box of the pixels of the colour (image rows, y downward); null when there is none.
inline QRect box(const QImage& img, COLORREF c)
{
    const QRgb p = px(c);
    QRect r;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if ((img.pixel(x, y) | 0xff000000u) == p)
                r = r.isNull() ? QRect(x, y, 1, 1) : r.united(QRect(x, y, 1, 1));
    return r;
}

// Bounding box of the pixels that differ from the colour.
inline QRect boxNot(const QImage& img, COLORREF c)
{
    const QRgb p = px(c);
    QRect r;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if ((img.pixel(x, y) | 0xff000000u) != p)
                r = r.isNull() ? QRect(x, y, 1, 1) : r.united(QRect(x, y, 1, 1));
    return r;
}

// Pixel at canvas coordinates counted from the lower left (y upward).
inline COLORREF at(const QImage& img, int x, int yUp) { return gdiColorOf(img.pixel(x, img.height() - 1 - yUp)); }

// Saves a picture in the build folder for a person to look at (scaled up without smoothing).
inline void artifact(const QImage& img, const char* name, int scale = 4)
{
    const QString dir = QStringLiteral(MVK_BINARY_DIR "/tests/graphics/artifacts");
    QDir().mkpath(dir);
    QImage out = scale > 1 ? img.scaled(img.width() * scale, img.height() * scale) : img;
    out.save(dir + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
}

} // namespace pixeltest
