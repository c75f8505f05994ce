// GDI text on Qt images: text extents, metrics and text output, the glyphs rasterised by
// Qt into masks.
#include "platform/gdi/gdiCanvas_qt.h"
#include "platform/gdi/emfRecorder_qt.h"

#include <QFontMetrics>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

using namespace gdi;
using namespace gdi::draw;

// ---- Text ----

namespace {

// A null text gives an empty string, and a negative count takes the text up to its terminating
// NUL. Since the bytes are read as UTF-8, count is in bytes, not characters.
QString textOf(const char* text, int count)
{
    if (!text)
        return {};
    const int n = count < 0 ? static_cast<int>(std::strlen(text)) : count;
    return QString::fromUtf8(text, n);
}

// A DC with no font selected measures and draws with a default QFont. It is static so that the
// returned reference outlives the call.
const QFont& fontOf(const HDC__* dc)
{
    static const QFont fallback;
    return dc->s.font ? dc->s.font->font : fallback;
}

} // namespace

BOOL GetTextExtentPoint32A(HDC hdc, const char* text, int count, SIZE* size)
{
    HDC__* dc = lookupDc(hdc);
    if (!dc || !size)
        return FALSE;
    const QString s = textOf(text, count);
    const QFontMetrics fm(fontOf(dc));
    int cx = fm.horizontalAdvance(s);
    int cy = fm.height();
    // Outside MM_TEXT the device size is scaled by the window/viewport ratio. For example, wExt 2
    // over vExt 1 turns 10 pixels into 20 logical units; abs keeps the size positive under an
    // upward y axis.
    if (dc->s.mapMode != MM_TEXT) {
        cx = static_cast<int>(std::lround(std::abs(double(cx) * dc->s.wExt.x() / dc->s.vExt.x())));
        cy = static_cast<int>(std::lround(std::abs(double(cy) * dc->s.wExt.y() / dc->s.vExt.y())));
    }
    *size = SIZE{cx, cy};
    return TRUE;
}

BOOL GetTextMetricsA(HDC hdc, TEXTMETRICA* tm)
{
    HDC__* dc = lookupDc(hdc);
    if (!dc || !tm)
        return FALSE;
    const QFontMetrics fm(fontOf(dc));
    tm->tmHeight = fm.height();
    tm->tmAscent = fm.ascent();
    tm->tmDescent = fm.descent();
    // This is the part of the line height beyond the font's pixel size, clamped at zero: height 16
    // with pixel size 13 gives 3.
    tm->tmInternalLeading = std::max(0, fm.height() - fontOf(dc).pixelSize());
    tm->tmExternalLeading = std::max(0, fm.leading());
    tm->tmAveCharWidth = fm.averageCharWidth();
    tm->tmMaxCharWidth = fm.maxWidth();
    tm->tmWeight = dc->s.font ? dc->s.font->lf.lfWeight : FW_NORMAL;
    return TRUE;
}

BOOL TextOutA(HDC hdc, int x, int y, const char* text, int count)
{
    HDC__* dc = lookupDc(hdc);
    if (!dc)
        return FALSE;
    const QString s = textOf(text, count);
    // A recording DC stores an ExtTextOut record instead of drawing pixels, and the current
    // position is left unchanged on this path.
    if (Recorder* rec = recorderOf(dc)) {
        // The advance of every character, so that readers place them as the font here does.
        const QFontMetrics fm(fontOf(dc));
        std::vector<int> dx;
        for (const QChar c : s)
            dx.push_back(fm.horizontalAdvance(c));
        return rec->writer().ExtTextOut(x, y, 0, nullptr, s.toStdString(), dx);
    }
    const UINT align = dc->s.textAlign;
    // With TA_UPDATECP the current position is the reference point, and x and y are ignored.
    const QPoint ref = (align & TA_UPDATECP) ? gdiToDevice(hdc, dc->s.cur.x(), dc->s.cur.y()) : gdiToDevice(hdc, x, y);
    const QFont& font = fontOf(dc);
    const QFontMetrics fm(font);
    const int width = fm.horizontalAdvance(s);
    const int height = fm.height();
    // The escapement turns the text counter-clockwise on the device under a downward mapping and
    // clockwise where the window and viewport y extents have opposite signs (y upward); the glyphs
    // themselves are never mirrored. `angle` is the turn as seen on the device, counter-clockwise.
    const double escapement = dc->s.font ? dc->s.font->lf.lfEscapement / 10.0 : 0.0;
    // The two extents are multiplied in 64 bits so that large extents cannot overflow int.
    const bool upward = static_cast<long long>(dc->s.wExt.y()) * dc->s.vExt.y() < 0;
    const double angle = upward ? -escapement : escapement;
    // Cell in text space: x along the baseline, y downward, origin at the reference point.
    double hx = 0;
    // TA_CENTER includes the TA_RIGHT bit, so it is tested as a whole before TA_RIGHT. Likewise
    // TA_BASELINE includes the TA_BOTTOM bit.
    if ((align & TA_CENTER) == TA_CENTER)
        hx = -width / 2.0;
    else if (align & TA_RIGHT)
        hx = -width;
    double vy = 0;
    if ((align & TA_BASELINE) == TA_BASELINE)
        vy = -fm.ascent();
    else if (align & TA_BOTTOM)
        vy = -height;
    // The current position moves by the text width along the turned baseline in device pixels and
    // is then converted back to logical units. At 90 degrees with width 40 it moves 40 pixels up;
    // centred text leaves it in place.
    if (align & TA_UPDATECP) {
        const double rad = angle * M_PI / 180.0;
        const int adv = (align & TA_CENTER) == TA_CENTER ? 0 : (align & TA_RIGHT) ? -width : width;
        POINT p{ref.x() + static_cast<LONG>(std::lround(adv * std::cos(rad))),
                ref.y() - static_cast<LONG>(std::lround(adv * std::sin(rad)))};
        DPtoLP(hdc, &p, 1);
        dc->s.cur = QPoint(p.x, p.y);
    }
    // Empty text still moves the current position above, with a width of 0.
    if (s.isEmpty())
        return TRUE;
    Canvas cv(dc);
    if (!cv.ok())
        return TRUE;
    QTransform tf;
    tf.translate(ref.x(), ref.y());
    // QTransform::rotate turns clockwise on a y-down device, so the angle is negated to get a
    // counter-clockwise turn.
    tf.rotate(-angle);
    const QRectF cell(hx, vy, width, height);
    const bool opaque = dc->s.bkMode == OPAQUE;
    // On a vector target the text is drawn directly with the painter, so rop2 has no effect.
    if (QPainter* p = cv.painter()) {
        p->save();
        p->setTransform(tf);
        if (opaque)
            p->fillRect(cell, QColor::fromRgb(gdiPixelOf(dc->s.bkColor)));
        p->setFont(font);
        p->setPen(QColor::fromRgb(gdiPixelOf(dc->s.textColor)));
        p->drawText(QPointF(hx, vy + fm.ascent()), s);
        p->restore();
        return TRUE;
    }
    // The mask covers the turned cell's bounding box, padded by 2 pixels for antialiased overhang.
    // An area wider or taller than 20000 pixels is skipped, yet the call still reports success.
    const QRect area = tf.mapRect(cell).toAlignedRect().adjusted(-2, -2, 2, 2);
    if (area.width() > 20000 || area.height() > 20000)
        return TRUE;
    // This shifts the drawing so that the mask's pixel (0,0) lands on the area's top-left corner.
    QTransform local = tf * QTransform::fromTranslate(-area.left(), -area.top());
    if (opaque) {
        QImage m(area.size(), QImage::Format_Grayscale8);
        m.fill(0);
        QPainter p(&m);
        // The background is drawn without antialiasing so the cell keeps hard edges, while the
        // glyph mask below is antialiased.
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setTransform(local);
        p.fillRect(cell, Qt::white);
        p.end();
        cv.mask(m, area.topLeft(), solid(dc->s.bkColor), dc->s.rop2, false);
    }
    QImage m(area.size(), QImage::Format_Grayscale8);
    m.fill(0);
    {
        QPainter p(&m);
        p.setTransform(local);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QPointF(hx, vy + fm.ascent()), s);
    }
    // The white glyph coverage in the mask is applied in the text colour through the DC's raster
    // operation.
    cv.mask(m, area.topLeft(), solid(dc->s.textColor), dc->s.rop2, true);
    return TRUE;
}
