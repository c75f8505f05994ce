// Metafile device contexts: the recorder and the DC's target, CreateEnhMetaFileA and
// CloseEnhMetaFile.
#include "platform/gdi/emfRecorder_qt.h"

#include "platform/sys/files.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>
#include <memory>

using namespace gdi;

namespace {

// The target of a recording DC: the reference device's size and resolution, no pixels.
class RecordTarget : public GdiTarget {
public:
    RecordTarget(QSize size, int dpiX, int dpiY, const emf::WriterHeader& header, std::string file)
        : _oSize(size), _nDpiX(dpiX), _nDpiY(dpiY), _oRecorder(header, std::move(file))
    {
    }
    QSize size() override { return _oSize; }
    int dpiX() const override { return _nDpiX; }
    int dpiY() const override { return _nDpiY; }
    int technology() const override { return DT_METAFILE; }
    // The gdi calls reach the recorder through this (recorderOf), which is what marks the DC as
    // one that records instead of drawing.
    Recorder* recorder() override { return &_oRecorder; }

private:
    QSize _oSize;
    int _nDpiX, _nDpiY;
    Recorder _oRecorder;
};

// Stock objects the metafile can name by index; an object whose handle matches none of them is
// written out as a created object instead.
constexpr int kStockIndices[] = {WHITE_BRUSH, LTGRAY_BRUSH, GRAY_BRUSH, DKGRAY_BRUSH, BLACK_BRUSH, NULL_BRUSH,
                                 WHITE_PEN, BLACK_PEN, NULL_PEN, SYSTEM_FONT, DEFAULT_GUI_FONT};

// Compares the object's handle with each stock handle in turn; -1 when it is not a stock object.
int stockIndexOf(Obj* object)
{
    for (int i : kStockIndices)
        if (GetStockObject(i) == handleOf(object))
            return i;
    return -1;
}

emf::Brush brushOf(const Brush& b)
{
    emf::Brush out;
    // A DIB pattern brush is written as BS_DIBPATTERNPT, with its pixels copied in below; the
    // other styles pass through as they are.
    out.style = b.style == BS_DIBPATTERN ? emf::BS_DIBPATTERNPT : b.style;
    out.colour = b.color;
    out.hatch = b.hatch;
    if (b.style == BS_DIBPATTERN) {
        // Converted to 32-bit RGB, so pixel() gives one QRgb per pixel whatever the pattern's own
        // format.
        const QImage img = b.pattern.convertToFormat(QImage::Format_RGB32);
        out.pattern = PixelBuffer(img.width(), img.height());
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                out.pattern.setPixel(x, y, img.pixel(x, y));
    }
    return out;
}

emf::Pen penOf(const Pen& p)
{
    emf::Pen out;
    // Cap and join bits mean something only for a geometric pen, so a cosmetic pen keeps its bare
    // style.
    out.style = p.style | (p.geometric ? PS_GEOMETRIC | p.cap | p.join : 0u);
    out.width = p.width;
    out.colour = p.color;
    // A null pen draws nothing, so its width is zeroed and any geometric bits are dropped.
    if (p.style == PS_NULL) {
        out.style = emf::PS_NULL;
        out.width = 0;
    }
    return out;
}

emf::Font fontOf(const LOGFONTA& lf)
{
    emf::Font f;
    f.height = lf.lfHeight;
    f.width = lf.lfWidth;
    f.escapement = lf.lfEscapement;
    f.orientation = lf.lfOrientation;
    f.weight = lf.lfWeight;
    f.italic = lf.lfItalic;
    f.underline = lf.lfUnderline;
    f.strikeOut = lf.lfStrikeOut;
    f.charSet = lf.lfCharSet;
    f.outPrecision = lf.lfOutPrecision;
    f.clipPrecision = lf.lfClipPrecision;
    f.quality = lf.lfQuality;
    f.pitchAndFamily = lf.lfPitchAndFamily;
    // lfFaceName may fill all LF_FACESIZE bytes with no NUL, so strnlen keeps the copy inside the
    // array.
    f.faceName = std::string(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE));
    return f;
}

QPoint toLogical(HDC__* dc, int x, int y)
{
    POINT p{x, y};
    DPtoLP(dc, &p, 1);
    return {p.x, p.y};
}

} // namespace

Recorder::Recorder(const emf::WriterHeader& header, std::string file) : _oWriter(header), _cFile(std::move(file)) {}

void Recorder::select(Obj* object)
{
    // Index into _aMade: 0 for the pen, 1 for the brush, 2 for the font; objects of other kinds
    // are not recorded.
    int slot;
    switch (object->kind) {
    case Kind::Pen: slot = 0; break;
    case Kind::Brush: slot = 1; break;
    case Kind::Font: slot = 2; break;
    default: return;
    }
    HGDIOBJ made = nullptr;
    // A stock object is selected by its index and nothing is made, so made stays null and the slot
    // is cleared below.
    if (const int stockIndex = stockIndexOf(object); stockIndex >= 0) {
        _oWriter.SelectObject(_oWriter.GetStockObject(stockIndex));
    } else {
        if (object->kind == Kind::Pen)
            made = _oWriter.CreatePenIndirect(penOf(*static_cast<Pen*>(object)));
        else if (object->kind == Kind::Brush)
            made = _oWriter.CreateBrushIndirect(brushOf(*static_cast<Brush*>(object)));
        else
            made = _oWriter.CreateFontIndirect(fontOf(static_cast<Font*>(object)->lf));
        // When the writer makes no object, nothing is selected and the earlier object keeps its
        // slot.
        if (!made)
            return;
        // Selecting the new object before deleting the old one means no table entry is freed while
        // it is still selected.
        _oWriter.SelectObject(made);
    }
    // The object made for the earlier selection is no longer selected: free its table entry.
    if (_aMade[slot])
        _oWriter.DeleteObject(_aMade[slot]);
    _aMade[slot] = made;
}

void Recorder::fillRect(HDC__* dc, const RECT& rect, Brush* brush)
{
    // An empty device rectangle records nothing.
    const QRect d = gdiRectToDevice(dc, rect.left, rect.top, rect.right, rect.bottom);
    if (d.isEmpty())
        return;
    const int stockIndex = stockIndexOf(brush);
    // A brush that is not stock is made for this rectangle alone and deleted at the end, leaving
    // _aMade untouched.
    HGDIOBJ h = stockIndex >= 0 ? _oWriter.GetStockObject(stockIndex) : _oWriter.CreateBrushIndirect(brushOf(*brush));
    if (!h)
        return;
    // A rectangle without pen leaves out its right and bottom device edge: one pixel more each way.
    const QPoint a = toLogical(dc, d.left(), d.top());
    // For example, a device box at 10,10 of 5 by 5 pixels gives a Rectangle to device 16,16;
    // without a pen that fills pixels 10 to 14.
    const QPoint b = toLogical(dc, d.left() + d.width() + 1, d.top() + d.height() + 1);
    HGDIOBJ oldPen = _oWriter.SelectObject(_oWriter.GetStockObject(NULL_PEN));
    HGDIOBJ oldBrush = _oWriter.SelectObject(h);
    // Copy mode is forced only around the rectangle and then put back, so the recorded raster
    // operation again matches the DC's.
    if (dc->s.rop2 != R2_COPYPEN)
        _oWriter.SetROP2(R2_COPYPEN);
    _oWriter.Rectangle(a.x(), a.y(), b.x(), b.y());
    if (dc->s.rop2 != R2_COPYPEN)
        _oWriter.SetROP2(dc->s.rop2);
    // The old brush and pen are selected again before h is deleted, so the metafile's selection
    // matches the DC's.
    _oWriter.SelectObject(oldBrush);
    _oWriter.SelectObject(oldPen);
    if (stockIndex < 0)
        _oWriter.DeleteObject(h);
}

RECT Recorder::box(HDC__* dc, int left, int top, int right, int bottom) const
{
    // The order is decided in device space. Under a y-up mapping, top 0 and bottom 100 land with
    // top below bottom, so they are swapped to top 100 and bottom 0.
    const QPoint a = gdiToDevice(dc, left, top), b = gdiToDevice(dc, right, bottom);
    if (a.x() > b.x())
        std::swap(left, right);
    if (a.y() > b.y())
        std::swap(top, bottom);
    return RECT{left, top, right, bottom};
}

void Recorder::picture(HDC__* dest, const QRect& d, const QImage& pixels, DWORD rop)
{
    if (d.isEmpty() || pixels.isNull())
        return;
    // The whole image is recorded at its own size, and the reader stretches it over the
    // destination.
    const QImage img = pixels.convertToFormat(QImage::Format_RGB32);
    PixelBuffer pic(img.width(), img.height());
    for (int y = 0; y < img.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        std::copy(line, line + img.width(), pic.row(y));
    }
    // The device rectangle's corners in logical units: the picture lands upright whatever the mapping.
    const QPoint a = toLogical(dest, d.left(), d.top());
    const QPoint b = toLogical(dest, d.left() + d.width(), d.top() + d.height());
    // The source rectangle is the whole image; a flipped axis gives a negative logical width or
    // height here.
    _oWriter.StretchDIBits(a.x(), a.y(), b.x() - a.x(), b.y() - a.y(), 0, 0, pic.width, pic.height, pic, rop);
}

void Recorder::clip(HDC__* dc)
{
    std::vector<RECT> rects;
    // Without a clip the list stays empty, which the sink reads as no clipping by the metafile.
    if (dc->s.hasClip) {
        for (const QRect& r : dc->s.clip) {
            const QPoint a = toLogical(dc, r.left(), r.top());
            const QPoint b = toLogical(dc, r.left() + r.width(), r.top() + r.height());
            // min and max are needed because a flipped axis can put the second corner above or
            // left of the first.
            rects.push_back(RECT{std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::max(a.x(), b.x()),
                                 std::max(a.y(), b.y())});
        }
        if (rects.empty())
            rects.push_back(RECT{0, 0, 0, 0}); // an empty clip region clips everything away
    }
    // RGN_COPY replaces the metafile's earlier clip, so each call records the whole region rather
    // than a change to it.
    _oWriter.ExtSelectClipRgn(rects, RGN_COPY);
}

HDC CreateEnhMetaFileA(HDC reference, const char* file, const RECT* frame, const char* description)
{
    if (!file || !*file)
        return nullptr;
    HDC ref = reference;
    HDC screen = nullptr;
    // Without a reference DC the display is used; it is deleted once its size and resolution have
    // been read.
    if (!ref) {
        screen = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
        ref = screen;
    }
    if (!lookupDc(ref))
        return nullptr;
    // Clamped to at least 1 so the conversions below never divide by zero.
    const int w = std::max(1, GetDeviceCaps(ref, HORZRES)), h = std::max(1, GetDeviceCaps(ref, VERTRES));
    const int dpiX = std::max(1, GetDeviceCaps(ref, LOGPIXELSX)), dpiY = std::max(1, GetDeviceCaps(ref, LOGPIXELSY));
    if (screen)
        DeleteDC(screen);

    emf::WriterHeader header{};
    if (frame)
        header.frame = *frame;
    header.device = SIZE{w, h};
    // For example, 1920 pixels at 96 dpi give 1920 × 25.4 / 96 = 508 mm, and 508000 micrometres on
    // the next line.
    header.millimeters = SIZE{static_cast<LONG>(std::lround(w * 25.4 / dpiX)), static_cast<LONG>(std::lround(h * 25.4 / dpiY))};
    header.micrometers = SIZE{static_cast<LONG>(std::lround(w * 25400.0 / dpiX)), static_cast<LONG>(std::lround(h * 25400.0 / dpiY))};
    if (description) {
        // Application and title, each ending in a NUL, and a final NUL; bounded against a missing end.
        std::string text;
        // The scan stops at the second of two NULs in a row and keeps the first, so
        // "App\0Title\0\0" yields "App\0Title\0".
        for (std::size_t i = 0; i < 65536; ++i) {
            if (description[i] == '\0' && (i > 0 && description[i - 1] == '\0'))
                break;
            text.push_back(description[i]);
        }
        header.description = emf::utf16FromUtf8(text);
        // This adds the final NUL that the scan left out.
        header.description.push_back(u'\0');
    }
    // The DC takes the target, and with it the recorder, writer and file name.
    return gdiCreateDcForTarget(std::make_unique<RecordTarget>(QSize(w, h), dpiX, dpiY, header, file));
}

HENHMETAFILE CloseEnhMetaFile(HDC recording)
{
    HDC__* dc = lookupDc(recording);
    Recorder* rec = recorderOf(dc);
    if (!rec)
        return nullptr;
    // The bytes are finished while the DC and its recorder still exist; the DC is deleted even
    // when writing the file fails.
    const std::vector<std::uint8_t> bytes = rec->writer().finish();
    const bool written = writeWholeFile(rec->file(), bytes);
    DeleteDC(recording);
    // The handle is made from the bytes in memory rather than read back from the file.
    return written ? enhMetaFromBytes(bytes) : nullptr;
}
