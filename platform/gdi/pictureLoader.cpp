// The platform's picture service on Qt's image readers (see pictureLoader.h).
#include "platform/gdi/pictureLoader.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QString>

#include <limits>
#include <new>

namespace {

// This clears the picture so a caller never sees partial output, and returns false so that callers
// can write return fail(...).
bool fail(std::string* error, const std::string& why, LoadedPicture& picture)
{
    picture = LoadedPicture();
    if (error != nullptr)
        *error = why;
    return false;
}

} // namespace

bool pictureFileExists(const std::string& file)
{
    if (file.empty())
        return false;
    const QFileInfo info(QString::fromStdString(file));
    return info.exists() && info.isFile();
}

LONG pictureMulDiv(LONG value, LONG numerator, LONG denominator)
{
    if (denominator == 0)
        return -1;
    const std::int64_t product = static_cast<std::int64_t>(value) * numerator;
    std::int64_t d = denominator;
    std::int64_t n = product;
    // A negative denominator moves its sign onto the numerator, so the rounding below always
    // divides by a positive d.
    if (d < 0) {
        d = -d;
        n = -n;
    }
    // This adds half the divisor before dividing, which rounds halves away from zero. With n = 5
    // and d = 2 the result is (5+1)/2 = 3; with n = -5 it is -3.
    const std::int64_t q = n >= 0 ? (n + d / 2) / d : -((-n + d / 2) / d);
    if (q > std::numeric_limits<LONG>::max() || q < std::numeric_limits<LONG>::min())
        return -1;
    return static_cast<LONG>(q);
}

// At 96 pixels per inch, 96 pixels give 96*2540/96 = 2540 units.
LONG himetricFromPixels(LONG pixels, LONG pixelsPerInch) { return pictureMulDiv(pixels, 2540, pixelsPerInch); }

LONG pixelsFromHimetric(LONG himetric, LONG pixelsPerInch) { return pictureMulDiv(himetric, pixelsPerInch, 2540); }

bool loadPictureData(const std::uint8_t* data, std::size_t size, LoadedPicture& picture, std::string* error)
{
    picture = LoadedPicture();
    if (data == nullptr || size == 0)
        return fail(error, "the picture file is empty", picture);
    if (size > kPictureMaxFileBytes)
        return fail(error, "the picture file is too large", picture);
    try {
        // fromRawData does not copy, so data must stay valid for the whole decode.
        QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
        QBuffer buffer(&bytes);
        if (!buffer.open(QIODevice::ReadOnly))
            return fail(error, "the picture cannot be read", picture);
        QImageReader reader(&buffer);
        reader.setDecideFormatFromContent(true);
        // Orientation metadata is not applied, so the pixels come out as stored in the file.
        reader.setAutoTransform(false);
        // The format is read from the header bytes; an empty result means no installed reader
        // recognises the data.
        const QByteArray format = reader.format().toLower();
        if (format.isEmpty())
            return fail(error, "not a picture format that can be read", picture);
        if (format == "svg" || format == "svgz")
            return fail(error, "vector pictures are not read", picture);
        QImage image = reader.read();
        if (image.isNull())
            return fail(error, "the picture cannot be decoded: " + reader.errorString().toStdString(), picture);
        image = image.convertToFormat(QImage::Format_RGB32);
        if (image.isNull())
            return fail(error, "out of memory for the picture", picture);

        PixelBuffer pixels(image.width(), image.height());
        for (int y = 0; y < image.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            std::uint32_t* row = pixels.row(y);
            for (int x = 0; x < image.width(); ++x)
                row[x] = line[x] | 0xFF000000u;
        }
        picture.pixels = std::move(pixels);
        // The size is always derived at 96 pixels per inch, whatever resolution the file names.
        picture.himetricWidth = himetricFromPixels(image.width());
        picture.himetricHeight = himetricFromPixels(image.height());
        return true;
    } catch (const std::bad_alloc&) {
        return fail(error, "out of memory for the picture", picture);
    }
}

bool loadPictureFile(const std::string& file, LoadedPicture& picture, std::string* error)
{
    picture = LoadedPicture();
    if (!pictureFileExists(file))
        return fail(error, "the picture file does not exist", picture);
    QFile f(QString::fromStdString(file));
    if (!f.open(QIODevice::ReadOnly))
        return fail(error, "the picture file cannot be opened", picture);
    // The size is checked before reading, so an oversized file is never loaded into memory.
    if (static_cast<std::uint64_t>(f.size()) > kPictureMaxFileBytes)
        return fail(error, "the picture file is too large", picture);
    QByteArray bytes;
    try {
        bytes = f.readAll();
    } catch (const std::bad_alloc&) {
        return fail(error, "out of memory for the picture file", picture);
    }
    // Read errors are found by checking the device's error state after readAll.
    if (f.error() != QFileDevice::NoError)
        return fail(error, "the picture file cannot be read", picture);
    // bytes stays alive for the whole call, which the non-copying buffer in loadPictureData needs.
    return loadPictureData(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size()),
                           picture, error);
}
