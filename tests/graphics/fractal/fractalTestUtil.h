// Shared by the fractal tests: parameter arrays, a memory canvas, pixels read back, artifacts.
#pragma once

#include "../testDevices.h"
#include "graphics/fractal/objectFractal.h"
#include "graphics/graphics.h"

#include <QDir>
#include <QImage>

#include <optional>
#include <string>
#include <vector>

namespace fractaltest {

// A parameter array: numbers, none (nullopt).
inline Array params(std::initializer_list<std::optional<double>> values)
{
    auto a = std::make_shared<std::vector<ArrayValue>>();
    for (const auto& v : values) {
        ArrayValue e;
        if (v)
            e.v = *v;
        a->push_back(e);
    }
    return a;
}

// A 22-element array of none with some elements set (element numbers from 1).
inline Array paramsWith(std::initializer_list<std::pair<int, double>> set)
{
    auto a = std::make_shared<std::vector<ArrayValue>>(kFractalParameterCount);
    for (const auto& [e, v] : set)
        (*a)[static_cast<std::size_t>(e - 1)].v = v;
    return a;
}

inline std::optional<double> numberAt(const Array& a, int element)
{
    const double* d = std::get_if<double>(&(*a)[static_cast<std::size_t>(element - 1)].v);
    return d ? std::optional<double>(*d) : std::nullopt;
}

inline bool isNone(const Array& a, int element)
{
    return std::holds_alternative<std::monostate>((*a)[static_cast<std::size_t>(element - 1)].v);
}

// Canvas colour of a pixel no render touched.
constexpr QRgb kUntouched = 0xff123456u;

// A memory canvas w x h filled with kUntouched.
struct Canvas
{
    Canvas(int w, int h) : device(w, h), graphics(&device) { device.image().fill(kUntouched); }
    // RGB value (red in the low byte) of canvas pixel (x, y), y up; -1 when untouched.
    long long at(int x, int y)
    {
        const QRgb p = device.image().pixel(x, device.image().height() - 1 - y);
        if (p == kUntouched)
            return -1;
        return static_cast<long long>(qRed(p) | (qGreen(p) << 8) | (qBlue(p) << 16));
    }
    TestMemoryDevice device;
    Graphics graphics;
};

// Writes the image, scaled up by whole pixels, under the build's test artifacts.
inline void keepArtifact(const QImage& image, const std::string& name, int scale = 3)
{
    const QString dir = QStringLiteral(MVK_BINARY_DIR "/test-artifacts/fractal");
    QDir().mkpath(dir);
    image.scaled(image.width() * scale, image.height() * scale)
        .save(dir + "/" + QString::fromStdString(name) + ".png");
}

} // namespace fractaltest
