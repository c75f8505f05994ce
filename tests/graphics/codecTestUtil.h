// Helpers of the picture codec tests: independent decoders (Qt's readers, ImageMagick, Python PIL)
// that turn a written file back into pixels, and small picture builders.
#pragma once

#include "platform/gdi/pixelBuffer.h"
#include "tests/common/eventWait.h"

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace codectest {

inline std::vector<std::uint8_t> readBytes(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void writeBytes(const std::string& file, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Pixels compared without their alpha byte.
inline bool samePixels(const PixelBuffer& a, const PixelBuffer& b)
{
    if (a.width != b.width || a.height != b.height)
        return false;
    for (std::size_t i = 0; i < a.pixels.size(); ++i)
        if ((a.pixels[i] & 0xFFFFFFu) != (b.pixels[i] & 0xFFFFFFu))
            return false;
    return true;
}

inline PixelBuffer fromImage(const QImage& image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    PixelBuffer out(rgb.width(), rgb.height());
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            out.setPixel(x, y, line[x] | 0xFF000000u);
    }
    return out;
}

// Qt's own reader.
inline std::optional<PixelBuffer> decodeWithQt(const std::string& file)
{
    QImageReader reader(QString::fromStdString(file));
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return fromImage(image);
}

// Raw 8-bit RGB triples of a w x h picture into a PixelBuffer.
inline std::optional<PixelBuffer> fromRgbBytes(const QByteArray& rgb, int w, int h)
{
    if (w <= 0 || h <= 0 || rgb.size() != static_cast<qsizetype>(w) * h * 3)
        return std::nullopt;
    PixelBuffer out(w, h);
    for (int i = 0; i < w * h; ++i)
        out.pixels[static_cast<std::size_t>(i)] =
            pixelRgb(static_cast<std::uint8_t>(rgb[3 * i]), static_cast<std::uint8_t>(rgb[3 * i + 1]),
                     static_cast<std::uint8_t>(rgb[3 * i + 2]));
    return out;
}

inline bool haveImageMagick()
{
    static const bool have = !QStandardPaths::findExecutable("convert").isEmpty();
    return have;
}

// ImageMagick's reading of a picture of the expected size; nullopt when it fails or gives another size.
inline std::optional<PixelBuffer> decodeWithImageMagick(const std::string& file, int w, int h)
{
    QProcess convert;
    convert.start("convert", {QString::fromStdString(file), "-depth", "8", "rgb:-"});
    if (!convert.waitForFinished(kEventWaitMs) || convert.exitCode() != 0)
        return std::nullopt;
    return fromRgbBytes(convert.readAllStandardOutput(), w, h);
}

// Python PIL, when python3 with PIL is there; nullopt otherwise (the caller skips).
inline std::optional<PixelBuffer> decodeWithPil(const std::string& file)
{
    if (std::string(MVK_PYTHON3).empty())
        return std::nullopt;
    QProcess python;
    python.start(QStringLiteral(MVK_PYTHON3), {"-c",
                             "import sys\n"
                             "from PIL import Image\n"
                             "im = Image.open(sys.argv[1]).convert('RGB')\n"
                             "sys.stdout.write('%d %d\\n' % im.size)\n"
                             "sys.stdout.flush()\n"
                             "sys.stdout.buffer.write(im.tobytes())\n",
                             QString::fromStdString(file)});
    if (!python.waitForFinished(kEventWaitMs) || python.exitCode() != 0)
        return std::nullopt;
    const QByteArray out = python.readAllStandardOutput();
    const qsizetype nl = out.indexOf('\n');
    if (nl < 0)
        return std::nullopt;
    const QList<QByteArray> size = out.left(nl).split(' ');
    if (size.size() != 2)
        return std::nullopt;
    return fromRgbBytes(out.mid(nl + 1), size[0].toInt(), size[1].toInt());
}

inline bool havePil()
{
    static const bool have = [] {
        if (std::string(MVK_PYTHON3).empty())
            return false;
        QProcess python;
        python.start(QStringLiteral(MVK_PYTHON3), {"-c", "import PIL"});
        return python.waitForFinished(kEventWaitMs) && python.exitCode() == 0;
    }();
    return have;
}

// A picture whose pixel (x, y) is colour(x, y).
template <class F>
PixelBuffer makePicture(int w, int h, F colour)
{
    PixelBuffer p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.setPixel(x, y, colour(x, y));
    return p;
}

// The picture upside down (the GIF encoder's callers hand it pictures this way).
inline PixelBuffer flipped(const PixelBuffer& p)
{
    PixelBuffer out(p.width, p.height);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            out.setPixel(x, y, p.pixel(x, p.height - 1 - y));
    return out;
}

} // namespace codectest
