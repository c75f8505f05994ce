// GDI objects, device contexts, mapping and attributes on Qt images.
#include "platform/gdi/emfRecorder_qt.h"
#include "platform/gdi/gdiObjects_qt.h"
#include "platform/gdi/windowSurface_qt.h"
#include "platform/sys/asciiCase.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPaintDevice>
#include <QScreen>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

using namespace gdi;

namespace {

// Count of non-stock GDI objects handed out and not yet deleted. make raises it, while markStock
// and DeleteObject lower it. gdiLiveObjectCount reports it.
int& liveObjectCount()
{
    static int n = 0;
    return n;
}

// Count of device contexts made by newDc and not yet given back through DeleteDC.
int& liveDcCount()
{
    static int n = 0;
    return n;
}

// Never destroyed: records of the pool (and the stock objects) stay reachable until the process is
// gone, so neither a late DeleteObject at exit nor a leak check finds a dangling pool.
template <class T> std::vector<T*>& pool()
{
    // There is one pool per record type T, and each holds retired records that make hands out
    // again before allocating.
    static auto* p = new std::vector<T*>;
    return *p;
}

// A fresh record of the kind, from the pool when one waits there.
template <class T> T* make()
{
    // A pooled record is reset by assigning T{}, which drops every field left from its earlier
    // use. Either way the live count rises, and markStock takes that back for stock objects.
    T* o;
    auto& p = pool<T>();
    if (p.empty()) {
        o = new T;
    } else {
        o = p.back();
        p.pop_back();
        *o = T{};
    }
    ++liveObjectCount();
    return o;
}

template <class T> T* markStock(T* o)
{
    // Stock objects are not counted as live, so this undoes the increment that make added.
    // DeleteObject then answers TRUE for them without retiring them.
    o->stock = true;
    --liveObjectCount();
    return o;
}

template <class T> void retire(Obj* o)
{
    // The record is not freed but parked in its type's pool with alive cleared. lookup of the old
    // handle fails from then on, but make may later hand the same address out again as a new
    // object.
    T* t = static_cast<T*>(o);
    *t = T{}; // lets go of images and fonts at once
    t->alive = false;
    pool<T>().push_back(t);
}

int screenDpi(bool horizontal)
{
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        if (QScreen* s = app->primaryScreen()) {
            const double d = horizontal ? s->logicalDotsPerInchX() : s->logicalDotsPerInchY();
            if (d > 0)
                return static_cast<int>(d + 0.5);
        }
    }
    return 96;
}

// ---- Stock objects ----

struct Stock {
    // GetStockObject returns brushes[index] directly, so this relies on WHITE_BRUSH through
    // NULL_BRUSH being 0 to 5. Slots 0 to 4 hold white, light grey, grey, dark grey and black, and
    // slot 5 holds the null brush.
    Brush* brushes[6] = {};
    // White, black and null pens, in that order; GetStockObject maps each pen constant to its slot
    // by hand.
    Pen* pens[3] = {};
    // The two fonts start null and are made on first request by stockFont, not with the other
    // stock objects.
    Font* systemFont = nullptr;
    Font* guiFont = nullptr;
    Palette* palette = nullptr;
    // The 1x1 black monochrome bitmap that every memory DC holds until SelectObject puts another
    // bitmap in.
    Bitmap* bitmap1x1 = nullptr;
};

Font* makeFont(const LOGFONTA& lf);

Stock& stock()
{
    // Initialised once, on the first call, by this lambda. Every object made here is marked stock,
    // so it never counts as live and DeleteObject never retires it.
    static Stock st = [] {
        Stock s;
        const COLORREF brushColours[5] = {RGB(255, 255, 255), RGB(192, 192, 192), RGB(128, 128, 128),
                                          RGB(64, 64, 64), RGB(0, 0, 0)};
        for (int i = 0; i < 5; ++i) {
            auto* b = make<Brush>();
            b->color = brushColours[i];
            markStock(b);
            s.brushes[i] = b;
        }
        auto* nb = make<Brush>();
        nb->style = BS_NULL;
        markStock(nb);
        s.brushes[5] = nb;
        const COLORREF penColours[2] = {RGB(255, 255, 255), RGB(0, 0, 0)};
        for (int i = 0; i < 2; ++i) {
            auto* p = make<Pen>();
            p->color = penColours[i];
            markStock(p);
            s.pens[i] = p;
        }
        auto* np = make<Pen>();
        np->style = PS_NULL;
        markStock(np);
        s.pens[2] = np;
        s.palette = make<Palette>();
        markStock(s.palette);
        s.bitmap1x1 = make<Bitmap>();
        s.bitmap1x1->image = QImage(1, 1, QImage::Format_RGB32);
        s.bitmap1x1->image.fill(0xff000000u);
        s.bitmap1x1->mono = true;
        markStock(s.bitmap1x1);
        return s;
    }();
    return st;
}

Font* stockFont(bool gui)
{
    Stock& s = stock();
    // A reference to the slot in Stock, so the font made below is stored there and later calls
    // return the same object.
    Font*& f = gui ? s.guiFont : s.systemFont;
    if (!f) {
        LOGFONTA lf;
        // A negative height asks for a character height in pixels, which makeFont uses as the
        // pixel size: 11 px for the GUI font and 13 px bold for the system font.
        lf.lfHeight = gui ? -11 : -13;
        lf.lfWeight = gui ? FW_NORMAL : FW_BOLD;
        lf.lfPitchAndFamily = FF_SWISS;
        f = markStock(makeFont(lf));
    }
    return f;
}

// ---- Fonts ----

QString familyFor(const LOGFONTA& lf)
{
    // The face name need not be null-terminated within LF_FACESIZE, so strnlen bounds it. An empty
    // name picks a Liberation family from the family bits (high nibble) or the pitch bits (low
    // two), so FF_MODERN, or FIXED_PITCH with any other family but FF_ROMAN, gives Liberation
    // Mono.
    std::string face(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE));
    const std::string lower = asciiLower(face);
    if (lower.empty()) {
        const int family = lf.lfPitchAndFamily & 0xF0;
        if (family == FF_ROMAN)
            return QStringLiteral("Liberation Serif");
        if (family == FF_MODERN || (lf.lfPitchAndFamily & 0x03) == FIXED_PITCH)
            return QStringLiteral("Liberation Mono");
        return QStringLiteral("Liberation Sans");
    }
    static const std::pair<const char*, const char*> aliases[] = {
        {"arial", "Liberation Sans"},         {"helvetica", "Liberation Sans"},
        {"ms sans serif", "Liberation Sans"}, {"ms shell dlg", "Liberation Sans"},
        {"tahoma", "Liberation Sans"},        {"verdana", "DejaVu Sans"},
        {"times new roman", "Liberation Serif"}, {"times", "Liberation Serif"},
        {"ms serif", "Liberation Serif"},     {"courier new", "Liberation Mono"},
        {"courier", "Liberation Mono"},       {"arial narrow", "Liberation Sans Narrow"},
    };
    // The whole name must match, compared in lower case: "arial narrow" finds its own entry, not
    // the "arial" one.
    for (const auto& [from, to] : aliases)
        if (lower == from)
            return QString::fromLatin1(to);
    // A name that is not in the table passes through with its case as given.
    return QString::fromUtf8(face.c_str());
}

Font* makeFont(const LOGFONTA& lf)
{
    auto* f = make<Font>();
    f->lf = lf;
    QFont font(familyFor(lf));
    font.setStyleHint((lf.lfPitchAndFamily & 0xF0) == FF_ROMAN ? QFont::Serif : QFont::SansSerif);
    // A zero height gets 16 px; any other height gives its magnitude as the first pixel size.
    int px = 16;
    if (lf.lfHeight < 0)
        px = -lf.lfHeight;
    else if (lf.lfHeight > 0)
        px = lf.lfHeight;
    font.setPixelSize(std::max(1, px));
    if (lf.lfHeight > 0) {
        // A positive height asks for the cell height (ascent + descent).
        const int cell = QFontMetrics(font).height();
        // Example: lfHeight 20 with a face whose 20 px cell measures 23 px becomes round(20*20/23)
        // = 17 px, which brings the cell close to 20.
        if (cell > 0)
            font.setPixelSize(std::max(1, static_cast<int>(std::lround(double(px) * px / cell))));
    }
    // Zero or negative weights mean FW_NORMAL. Other weights are clamped to 1..1000 and cast
    // straight to QFont::Weight.
    int weight = lf.lfWeight <= 0 ? FW_NORMAL : std::clamp<int>(lf.lfWeight, 1, 1000);
    font.setWeight(static_cast<QFont::Weight>(weight));
    font.setItalic(lf.lfItalic != 0);
    font.setUnderline(lf.lfUnderline != 0);
    font.setStrikeOut(lf.lfStrikeOut != 0);
    // Kerning and hinting are both off, so glyph advances depend neither on neighbouring
    // characters nor on hinting.
    font.setKerning(false);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(lf.lfQuality == NONANTIALIASED_QUALITY ? QFont::NoAntialias : QFont::PreferAntialias);
    if (lf.lfWidth > 0) {
        // The width asks for the average character width: stretch the face to it.
        const int avg = QFontMetrics(font).averageCharWidth();
        // Measured after the pixel size is final. Example: lfWidth 6 against an average of 8 gives
        // stretch round(600/8) = 75, and the result is clamped to 1..4000.
        if (avg > 0)
            font.setStretch(std::clamp(static_cast<int>(std::lround(100.0 * lf.lfWidth / avg)), 1, 4000));
    }
    f->font = font;
    return f;
}

// ---- Targets ----

class MemoryTarget : public GdiTarget {
public:
    // Holds the DC rather than a bitmap. Each image() call reads the DC's bitmap slot, so the
    // drawing surface is whatever SelectObject last put there, and no bitmap gives a null image.
    explicit MemoryTarget(HDC__* dc, int dx, int dy) : dc_(dc), dpiX_(dx), dpiY_(dy) {}
    QImage* image() override
    {
        Bitmap* b = dc_->s.bitmap;
        return b ? &b->image : nullptr;
    }
    int dpiX() const override { return dpiX_; }
    int dpiY() const override { return dpiY_; }

private:
    HDC__* dc_;
    int dpiX_, dpiY_;
};

class ImageTarget : public GdiTarget {
public:
    // Wraps an image it does not own or delete. A non-null image in another format is converted to
    // RGB32 in place here, so later drawing finds RGB32.
    ImageTarget(QImage* img, int dx, int dy) : img_(img), dpiX_(dx), dpiY_(dy)
    {
        if (img_ && !img_->isNull() && img_->format() != QImage::Format_RGB32)
            *img_ = img_->convertToFormat(QImage::Format_RGB32);
    }
    QImage* image() override { return img_; }
    int dpiX() const override { return dpiX_; }
    int dpiY() const override { return dpiY_; }

private:
    QImage* img_;
    int dpiX_, dpiY_;
};

class PainterTarget : public GdiTarget {
public:
    // Draws through a QPainter opened on the device for the target's whole lifetime. painter() is
    // null when the device is null or begin fails.
    PainterTarget(QPaintDevice* dev, int dx, int dy) : dev_(dev), dpiX_(dx), dpiY_(dy)
    {
        if (dev_ && painter_.begin(dev_)) {
            painter_.setRenderHint(QPainter::Antialiasing, false);
            // Starts from an identity transform with antialiasing off.
            painter_.resetTransform();
            open_ = true;
        }
    }
    ~PainterTarget() override
    {
        // Ending the painter here is what DeleteDC's target reset depends on to finish a printer
        // page.
        if (open_)
            painter_.end();
    }
    QPainter* painter() override { return open_ ? &painter_ : nullptr; }
    // The device's own size, or an empty size when there is no device.
    QSize size() override { return dev_ ? QSize(dev_->width(), dev_->height()) : QSize(); }
    int dpiX() const override { return dpiX_; }
    int dpiY() const override { return dpiY_; }
    int technology() const override { return DT_RASPRINTER; }

private:
    QPaintDevice* dev_;
    QPainter painter_;
    bool open_ = false;
    int dpiX_, dpiY_;
};

// The gathered change notices of this thread (GdiSetBatchLimit).
struct ChangeBatch {
    // A limit of 1 means no batching: each change goes to the hook at once.
    DWORD limit = 1;
    // Changes gathered since the last flush; when this reaches limit, the batch is flushed.
    DWORD calls = 0;
    std::vector<std::pair<HWND, QRect>> areas; // bounds per window
};
ChangeBatch& changeBatch()
{
    // Kept per thread, so batching on one thread never holds back another thread's notices.
    thread_local ChangeBatch batch;
    return batch;
}

void handOnChange(HWND hwnd, const QRect& r)
{
    const auto& hooks = gdiWindowSurfaceHooks();
    if (hooks.changed) {
        // The QRect is inclusive, but the RECT given to the hook has exclusive right and bottom: a
        // 10x5 rect at (0,0) becomes {0,0,10,5}. Nothing happens when no change hook is set.
        RECT rc{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
        hooks.changed(hwnd, &rc);
    }
}

class WindowTarget : public GdiTarget {
public:
    // The DPI is read from the primary screen once, when the DC is made.
    explicit WindowTarget(HWND hwnd) : hwnd_(hwnd), dpiX_(screenDpi(true)), dpiY_(screenDpi(false)) {}
    QImage* image() override
    {
        const auto& hooks = gdiWindowSurfaceHooks();
        // The surface comes from the window-surface hook on each call and is converted to RGB32 in
        // place when needed. Without a hook or a surface the image is null.
        QImage* img = hooks.surface ? hooks.surface(hwnd_) : nullptr;
        if (img && !img->isNull() && img->format() != QImage::Format_RGB32)
            *img = img->convertToFormat(QImage::Format_RGB32);
        return img;
    }
    int dpiX() const override { return dpiX_; }
    int dpiY() const override { return dpiY_; }
    void changed(const QRect& r) override
    {
        ChangeBatch& batch = changeBatch();
        // With batching off the notice goes out at once.
        if (batch.limit <= 1) {
            handOnChange(hwnd_, r);
            return;
        }
        // Otherwise the rectangle joins this window's bounding box: (0,0,2x2) and then (5,5,2x2)
        // merge into (0,0,7x7).
        auto at = std::find_if(batch.areas.begin(), batch.areas.end(), [&](const auto& a) { return a.first == hwnd_; });
        if (at == batch.areas.end())
            batch.areas.emplace_back(hwnd_, r);
        else
            at->second |= r;
        // Calls are counted, not windows, so changes to several windows share the one count.
        if (++batch.calls >= batch.limit)
            GdiFlush();
    }

private:
    HWND hwnd_;
    int dpiX_, dpiY_;
};

// The screen as a device: its size and resolution, no pixels.
class DisplayTarget : public GdiTarget {
public:
    QSize size() override
    {
        const SIZE s = gdiMonitorArea();
        // Falls back to 1024x768 when gdiMonitorArea knows no screen area.
        return s.cx > 0 && s.cy > 0 ? QSize(s.cx, s.cy) : QSize(1024, 768);
    }
    // Unlike WindowTarget, this reads the DPI again on each call.
    int dpiX() const override { return screenDpi(true); }
    int dpiY() const override { return screenDpi(false); }
};

template <class T> void select(T*& slot, Obj* obj)
{
    // Moves the slot to obj while keeping the selected counts that DeleteObject checks: the old
    // object loses one and the new one gains one. Either may be null.
    T* o = static_cast<T*>(obj);
    if (slot)
        --slot->selected;
    slot = o;
    if (o)
        ++o->selected;
}

HDC__* newDc(std::unique_ptr<GdiTarget> target)
{
    // Called first, so the stock objects exist before they are selected below.
    Stock& st = stock();
    HDC__* dc;
    auto& dcPool = pool<HDC__>();
    // A pooled DC has its state and flags reset before reuse; otherwise a new one is allocated.
    if (dcPool.empty()) {
        dc = new HDC__;
    } else {
        dc = dcPool.back();
        dcPool.pop_back();
        dc->s = DcState{};
        dc->memory = false;
        dc->painterClipDirty = true;
        dc->alive = true;
    }
    // The target may be null here. CreateCompatibleDC passes none and fills it in afterwards,
    // because MemoryTarget needs the DC's address.
    dc->target = std::move(target);
    dc->s.pen = st.pens[1];
    dc->s.brush = st.brushes[0];
    dc->s.font = stockFont(false);
    // Every new DC starts with the black pen, white brush and system font, each with its selected
    // count raised. DeleteDC lowers these again through releaseSelections.
    ++dc->s.pen->selected;
    ++dc->s.brush->selected;
    ++dc->s.font->selected;
    ++liveDcCount();
    return dc;
}

void releaseSelections(HDC__* dc)
{
    // Undoes the counts added by newDc, select and CreateCompatibleDC in all four slots, so
    // objects that sat in a deleted DC can be deleted.
    for (Obj* o : {static_cast<Obj*>(dc->s.pen), static_cast<Obj*>(dc->s.brush), static_cast<Obj*>(dc->s.font),
                   static_cast<Obj*>(dc->s.bitmap)})
        if (o)
            --o->selected;
}

LONG scaleRound(long long v, long long num, long long den)
{
    // Computes v*num/den in 64 bits and rounds to the nearest value, with halves away from zero. A
    // zero den gives 0.
    if (den == 0)
        return 0;
    const long long p = v * num;
    long long q = p / den;
    const long long r = p % den;
    // Examples: 7*1/2 = 3.5 becomes 4, -7*1/2 truncates to -3 and then becomes -4, and 4*1/3 stays
    // 1 because twice the remainder, 2, is below 3.
    if (r != 0 && 2 * std::llabs(r) >= std::llabs(den))
        q += ((p < 0) != (den < 0)) ? -1 : 1;
    return static_cast<LONG>(q);
}

} // namespace

// ---- Internal lookups ----

Obj* gdi::lookup(HGDIOBJ h)
{
    if (!h)
        return nullptr;
    // A handle is the record's address. It is accepted only when the magic value matches and the
    // record is alive, so records retired to a pool are refused.
    Obj* o = reinterpret_cast<Obj*>(h);
    return o->magic == kObjMagic && o->alive ? o : nullptr;
}

HDC__* gdi::lookupDc(HDC h)
{
    if (!h)
        return nullptr;
    // The same test for DCs, which have their own magic value; DCs parked by DeleteDC have alive
    // cleared.
    return h->magic == kDcMagic && h->alive ? h : nullptr;
}

QSize GdiTarget::size()
{
    // Default size is the image's size, or an empty size when there is no image. PainterTarget and
    // DisplayTarget override it.
    QImage* img = image();
    return img ? img->size() : QSize();
}

// ---- Qt-side binding ----

HDC gdiCreateDcForTarget(std::unique_ptr<GdiTarget> target)
{
    // A null target makes no DC.
    if (!target)
        return nullptr;
    return newDc(std::move(target));
}

HDC gdiCreateDcForImage(QImage* image, int dpiX, int dpiY)
{
    // The image stays the caller's and has to outlive the DC.
    return newDc(std::make_unique<ImageTarget>(image, dpiX, dpiY));
}

HDC gdiCreateDcForPaintDevice(QPaintDevice* device, int dpiX, int dpiY)
{
    return newDc(std::make_unique<PainterTarget>(device, dpiX, dpiY));
}

QImage* gdiDcImage(HDC hdc)
{
    HDC__* dc = lookupDc(hdc);
    return dc && dc->target ? dc->target->image() : nullptr;
}

QImage* gdiBitmapImage(HBITMAP bitmap)
{
    Bitmap* b = lookupAs<Bitmap>(bitmap, Kind::Bitmap);
    return b ? &b->image : nullptr;
}

const QFont* gdiFontOf(HFONT font)
{
    Font* f = lookupAs<Font>(font, Kind::Font);
    return f ? &f->font : nullptr;
}

int gdiLiveObjectCount() { return liveObjectCount(); }

int gdiLiveDcCount() { return liveDcCount(); }

QPoint gdiToDevice(HDC hdc, int x, int y)
{
    HDC__* dc = lookupDc(hdc);
    // An unknown DC leaves the point as it was.
    if (!dc)
        return {x, y};
    const DcState& s = dc->s;
    // MM_TEXT only shifts the point by the two origins, since SetMapMode keeps both extents at 1
    // in that mode.
    if (s.mapMode == MM_TEXT)
        return {x - s.wOrg.x() + s.vOrg.x(), y - s.wOrg.y() + s.vOrg.y()};
    // Each axis is scaled by viewport extent over window extent. Example: origins (0,0) and
    // extents 100 to 50 map x = 30 to 15.
    return {s.vOrg.x() + scaleRound(static_cast<long long>(x) - s.wOrg.x(), s.vExt.x(), s.wExt.x()),
            s.vOrg.y() + scaleRound(static_cast<long long>(y) - s.wOrg.y(), s.vExt.y(), s.wExt.y())};
}

QRect gdiRectToDevice(HDC hdc, int left, int top, int right, int bottom)
{
    const QPoint a = gdiToDevice(hdc, left, top);
    const QPoint b = gdiToDevice(hdc, right, bottom);
    // Both corners are mapped and then ordered, so a flipped axis still gives a size that is not
    // negative. Right and bottom are treated as exclusive.
    const int l = std::min(a.x(), b.x()), r = std::max(a.x(), b.x());
    const int t = std::min(a.y(), b.y()), bt = std::max(a.y(), b.y());
    return QRect(l, t, r - l, bt - t);
}

// ---- Device contexts ----

HDC CreateCompatibleDC(HDC hdc)
{
    HDC__* ref = lookupDc(hdc);
    // A null hdc stands for the screen, but a non-null handle that is not a known DC fails.
    if (hdc && !ref)
        return nullptr;
    // The new DC takes the reference DC's DPI, or the screen's when there is none.
    const int dx = ref ? ref->target->dpiX() : screenDpi(true);
    const int dy = ref ? ref->target->dpiY() : screenDpi(false);
    HDC__* dc = newDc(nullptr);
    dc->target = std::make_unique<MemoryTarget>(dc, dx, dy);
    dc->memory = true;
    // The DC starts with the stock 1x1 bitmap until SelectObject puts another bitmap in.
    dc->s.bitmap = stock().bitmap1x1;
    ++dc->s.bitmap->selected;
    return dc;
}

HDC CreateDCA(const char* driver, const char*, const char*, const void*)
{
    // Only the "DISPLAY" driver is accepted, compared case-sensitively; the other arguments are
    // ignored.
    if (!driver || std::strcmp(driver, "DISPLAY") != 0)
        return nullptr;
    return newDc(std::make_unique<DisplayTarget>());
}

BOOL DeleteDC(HDC hdc)
{
    HDC__* dc = lookupDc(hdc);
    if (!dc)
        return FALSE;
    // Selections are released before the state is reset. Otherwise the counts held by the pen,
    // brush, font and bitmap would never drop, and DeleteObject would keep refusing them.
    releaseSelections(dc);
    dc->target.reset(); // ends a printer page's painter
    dc->alive = false;
    dc->s = DcState{};
    // The DC is parked, not freed, so newDc may hand its address out again.
    pool<HDC__>().push_back(dc);
    --liveDcCount();
    return TRUE;
}

HDC GetDC(HWND hwnd)
{
    // Fails without a window or without a surface hook. Each call makes a fresh DC, which
    // ReleaseDC deletes.
    if (!hwnd || !gdiWindowSurfaceHooks().surface)
        return nullptr;
    return newDc(std::make_unique<WindowTarget>(hwnd));
}

// The window argument is ignored; this is only DeleteDC.
int ReleaseDC(HWND, HDC hdc) { return DeleteDC(hdc); }

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint)
{
    HDC dc = GetDC(hwnd);
    if (paint) {
        *paint = PAINTSTRUCT{};
        paint->hdc = dc;
        if (HDC__* d = lookupDc(dc)) {
            const QSize size = d->target->size();
            // The paint rectangle is always the whole surface.
            paint->rcPaint = RECT{0, 0, size.width(), size.height()};
        }
    }
    return dc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint)
{
    // Fails when paint is null or holds no DC.
    return paint && paint->hdc ? ReleaseDC(hwnd, paint->hdc) : FALSE;
}

int GetDeviceCaps(HDC hdc, int index)
{
    HDC__* dc = lookupDc(hdc);
    if (!dc)
        return 0;
    switch (index) {
    case LOGPIXELSX:
        return dc->target->dpiX();
    case LOGPIXELSY:
        return dc->target->dpiY();
    case HORZRES:
        return dc->target->size().width();
    case VERTRES:
        return dc->target->size().height();
    case HORZSIZE:
        // Millimetres come from pixels and DPI: 1920 px at 96 DPI gives round(1920*25.4/96) = 508
        // mm. max keeps a zero DPI from dividing.
        return static_cast<int>(std::lround(dc->target->size().width() * 25.4 / std::max(1, dc->target->dpiX())));
    case VERTSIZE:
        return static_cast<int>(std::lround(dc->target->size().height() * 25.4 / std::max(1, dc->target->dpiY())));
    // These answers are the same for every target, and unknown indexes give 0.
    case BITSPIXEL:
        return 32;
    case PLANES:
        return 1;
    case TECHNOLOGY:
        return dc->target->technology();
    case RASTERCAPS:
        return RC_BITBLT;
    default:
        return 0;
    }
}

DWORD GetObjectType(HGDIOBJ obj)
{
    // A handle is tried as a DC first and then as a GDI object. Memory DCs report OBJ_MEMDC.
    if (HDC__* dc = lookupDc(reinterpret_cast<HDC>(obj)))
        return dc->memory ? OBJ_MEMDC : OBJ_DC;
    Obj* o = lookup(obj);
    if (!o)
        return 0;
    switch (o->kind) {
    case Kind::Pen:
        return OBJ_PEN;
    case Kind::Brush:
        return OBJ_BRUSH;
    case Kind::Font:
        return OBJ_FONT;
    case Kind::Bitmap:
        return OBJ_BITMAP;
    case Kind::Region:
        return OBJ_REGION;
    case Kind::Palette:
        return OBJ_PAL;
    }
    return 0;
}

// ---- Objects ----

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj)
{
    HDC__* dc = lookupDc(hdc);
    Obj* o = lookup(obj);
    // An unknown DC or object returns null before anything is recorded.
    if (!dc || !o)
        return nullptr;
    // When the DC has a recorder, it is told of the selection first.
    if (Recorder* rec = recorderOf(dc))
        rec->select(o);
    Obj* old = nullptr;
    switch (o->kind) {
    case Kind::Pen:
        old = dc->s.pen;
        select(dc->s.pen, o);
        break;
    case Kind::Brush:
        old = dc->s.brush;
        select(dc->s.brush, o);
        break;
    case Kind::Font:
        old = dc->s.font;
        select(dc->s.font, o);
        break;
    case Kind::Bitmap: {
        // A bitmap can be selected into one memory DC at a time.
        if (!dc->memory || (o->selected > 0 && !o->stock && o != dc->s.bitmap))
            return nullptr;
        // Stock bitmaps, such as the 1x1 one, may sit in any number of DCs, and selecting the
        // bitmap the DC already holds is allowed.
        old = dc->s.bitmap;
        select(dc->s.bitmap, o);
        break;
    }
    case Kind::Region: {
        // A region is not kept in a slot. It becomes the clip region, and SIMPLEREGION is returned
        // in place of a handle, whatever the region's shape.
        SelectClipRgn(hdc, obj);
        return reinterpret_cast<HGDIOBJ>(static_cast<std::uintptr_t>(SIMPLEREGION));
    }
    case Kind::Palette:
        // Palettes are accepted but change nothing, and the palette itself is returned.
        return obj;
    }
    // The object that was in the slot before; for a fresh DC this is a stock object.
    return handleOf(old);
}

DWORD GdiSetBatchLimit(DWORD limit)
{
    // Pending notices are flushed before the limit changes, so nothing gathered under the old
    // limit waits on the new one.
    GdiFlush();
    ChangeBatch& batch = changeBatch();
    const DWORD before = batch.limit;
    // Zero is stored as 1, which turns batching off. The previous limit is returned.
    batch.limit = std::max<DWORD>(limit, 1);
    return before;
}

BOOL GdiFlush()
{
    ChangeBatch& batch = changeBatch();
    // A window's hook may draw again: what it changes starts a batch of its own.
    const std::vector<std::pair<HWND, QRect>> areas = std::move(batch.areas);
    // A moved-from vector is valid but unspecified, so it is cleared to be surely empty before new
    // changes gather.
    batch.areas.clear();
    batch.calls = 0;
    for (const auto& [hwnd, r] : areas)
        handOnChange(hwnd, r);
    return TRUE;
}

BOOL DeleteObject(HGDIOBJ obj)
{
    Obj* o = lookup(obj);
    if (!o)
        return FALSE;
    // Stock objects report success but stay as they are.
    if (o->stock)
        return TRUE;
    // An object that is selected in any DC is refused until DeleteDC or another SelectObject drops
    // it.
    if (o->selected > 0)
        return FALSE;
    switch (o->kind) {
    case Kind::Pen:
        retire<Pen>(o);
        break;
    case Kind::Brush:
        retire<Brush>(o);
        break;
    case Kind::Font:
        retire<Font>(o);
        break;
    case Kind::Bitmap:
        retire<Bitmap>(o);
        break;
    case Kind::Region:
        retire<Region>(o);
        break;
    case Kind::Palette:
        retire<Palette>(o);
        break;
    }
    --liveObjectCount();
    return TRUE;
}

HGDIOBJ GetStockObject(int index)
{
    Stock& s = stock();
    switch (index) {
    case WHITE_BRUSH:
    case LTGRAY_BRUSH:
    case GRAY_BRUSH:
    case DKGRAY_BRUSH:
    case BLACK_BRUSH:
    case NULL_BRUSH:
        return handleOf(s.brushes[index]);
    case WHITE_PEN:
        return handleOf(s.pens[0]);
    case BLACK_PEN:
        return handleOf(s.pens[1]);
    case NULL_PEN:
        return handleOf(s.pens[2]);
    // Both stock fonts are made on first request.
    case SYSTEM_FONT:
        return handleOf(stockFont(false));
    case DEFAULT_GUI_FONT:
        return handleOf(stockFont(true));
    case DEFAULT_PALETTE:
        return handleOf(s.palette);
    default:
        return nullptr;
    }
}

int GetObjectA(HGDIOBJ obj, int size, void* buffer)
{
    Obj* o = lookup(obj);
    if (!o)
        return 0;
    // Each kind returns its structure size when buffer is null, 0 when size is too small, and
    // otherwise fills the buffer. Regions and palettes always give 0.
    if (o->kind == Kind::Bitmap) {
        if (!buffer)
            return sizeof(BITMAP);
        if (size < static_cast<int>(sizeof(BITMAP)))
            return 0;
        auto* b = static_cast<Bitmap*>(o);
        BITMAP bm;
        bm.bmWidth = b->image.width();
        bm.bmHeight = b->image.height();
        bm.bmBitsPixel = b->mono ? 1 : 32;
        // Mono rows are padded to 16 bits: width 20 gives (20+15)/16*2 = 4 bytes. 32-bit rows take
        // 4 bytes per pixel with no padding.
        bm.bmWidthBytes = b->mono ? ((bm.bmWidth + 15) / 16) * 2 : bm.bmWidth * 4;
        std::memcpy(buffer, &bm, sizeof bm);
        return sizeof(BITMAP);
    }
    if (o->kind == Kind::Font) {
        if (!buffer)
            return sizeof(LOGFONTA);
        if (size < static_cast<int>(sizeof(LOGFONTA)))
            return 0;
        std::memcpy(buffer, &static_cast<Font*>(o)->lf, sizeof(LOGFONTA));
        return sizeof(LOGFONTA);
    }
    if (o->kind == Kind::Pen) {
        if (!buffer)
            return sizeof(LOGPEN);
        if (size < static_cast<int>(sizeof(LOGPEN)))
            return 0;
        auto* p = static_cast<Pen*>(o);
        LOGPEN lp;
        lp.lopnStyle = p->style;
        lp.lopnWidth.x = p->width;
        lp.lopnColor = p->color;
        std::memcpy(buffer, &lp, sizeof lp);
        return sizeof(LOGPEN);
    }
    if (o->kind == Kind::Brush) {
        if (!buffer)
            return sizeof(LOGBRUSH);
        if (size < static_cast<int>(sizeof(LOGBRUSH)))
            return 0;
        auto* b = static_cast<Brush*>(o);
        LOGBRUSH lb;
        lb.lbStyle = b->style;
        lb.lbColor = b->color;
        lb.lbHatch = static_cast<std::uintptr_t>(b->hatch);
        std::memcpy(buffer, &lb, sizeof lb);
        return sizeof(LOGBRUSH);
    }
    return 0;
}

HPEN CreatePen(int style, int width, COLORREF color)
{
    // Styles outside PS_SOLID..PS_INSIDEFRAME fail.
    if (style < 0 || style > static_cast<int>(PS_INSIDEFRAME))
        return nullptr;
    auto* p = make<Pen>();
    p->style = static_cast<UINT>(style);
    // Negative widths become 0, and the colour keeps only its low 24 bits.
    p->width = std::max(0, width);
    p->color = color & 0xFFFFFF;
    // Wide cosmetic-style pens are solid with round ends.
    if (p->width > 1 && p->style >= PS_DASH && p->style <= PS_DASHDOTDOT)
        p->style = PS_SOLID;
    // Example: CreatePen(PS_DOT, 3, c) gives a solid pen of width 3, while width 1 keeps the dots.
    return handleOf(p);
}

HPEN CreatePenIndirect(const LOGPEN* pen)
{
    // A null LOGPEN fails, and only lopnWidth.x is read.
    return pen ? CreatePen(static_cast<int>(pen->lopnStyle), pen->lopnWidth.x, pen->lopnColor) : nullptr;
}

HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD styleCount, const DWORD* styles)
{
    // The style is split into pattern, type, end cap and join, and each field is checked against
    // the values accepted here.
    const UINT pattern = style & PS_STYLE_MASK;
    const UINT type = style & PS_TYPE_MASK;
    const UINT cap = style & PS_ENDCAP_MASK;
    const UINT join = style & PS_JOIN_MASK;
    if (!brush || pattern > PS_INSIDEFRAME || (type != PS_GEOMETRIC && type != PS_COSMETIC))
        return nullptr;
    // Any bit outside the accepted mask fails, as do an unknown end cap or join.
    if (cap > PS_ENDCAP_FLAT || join > PS_JOIN_MITER || (style & ~0x000FFF0Fu) != 0)
        return nullptr;
    // A cosmetic pen has to be exactly 1 wide, and the brush has to be solid or null.
    if (type == PS_COSMETIC && width != 1)
        return nullptr;
    if (brush->lbStyle != BS_SOLID && brush->lbStyle != BS_NULL)
        return nullptr;
    auto* p = make<Pen>();
    // A null brush gives a PS_NULL pen whatever pattern was asked for.
    p->style = brush->lbStyle == BS_NULL ? PS_NULL : pattern;
    // The width is capped at 2^20, so a large DWORD cannot turn negative when stored as int.
    p->width = static_cast<int>(std::min<DWORD>(width, 1 << 20));
    p->color = brush->lbColor & 0xFFFFFF;
    p->geometric = type == PS_GEOMETRIC;
    p->cap = cap;
    p->join = join;
    return handleOf(p);
}

HBRUSH CreateSolidBrush(COLORREF color)
{
    auto* b = make<Brush>();
    // Only the colour is set, and only its low 24 bits are kept.
    b->color = color & 0xFFFFFF;
    return handleOf(b);
}

HBRUSH CreateHatchBrush(int hatch, COLORREF color)
{
    // Hatch values outside HS_HORIZONTAL..HS_DIAGCROSS fail.
    if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS)
        return nullptr;
    auto* b = make<Brush>();
    b->style = BS_HATCHED;
    b->hatch = hatch;
    b->color = color & 0xFFFFFF;
    return handleOf(b);
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* brush)
{
    if (!brush)
        return nullptr;
    switch (brush->lbStyle) {
    case BS_SOLID:
        return CreateSolidBrush(brush->lbColor);
    case BS_NULL:
        // A null brush request returns the stock null brush, not a new object, so DeleteObject on
        // it reports success and frees nothing.
        return GetStockObject(NULL_BRUSH);
    case BS_HATCHED:
        return CreateHatchBrush(static_cast<int>(brush->lbHatch), brush->lbColor);
    default:
        return nullptr;
    }
}

HBRUSH CreateDIBPatternBrushPt(const void* packedDib, UINT usage)
{
    // Only DIB_RGB_COLORS is accepted. The header is copied out first, so the packed DIB need not
    // be aligned for it.
    if (!packedDib || usage != DIB_RGB_COLORS)
        return nullptr;
    BITMAPINFOHEADER h;
    std::memcpy(&h, packedDib, sizeof h);
    const int w = h.biWidth;
    const int hh = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    // Only uncompressed 24- and 32-bit DIBs up to 256x256 are accepted. With those there is no
    // colour table, so the pixels start right after biSize bytes.
    if (h.biSize < 40 || w <= 0 || hh <= 0 || w > 256 || hh > 256 || h.biCompression != BI_RGB ||
        (h.biBitCount != 32 && h.biBitCount != 24))
        return nullptr;
    const auto* bits = static_cast<const unsigned char*>(packedDib) + h.biSize;
    const int bpp = h.biBitCount / 8;
    // Rows are padded to 4 bytes: a 3-pixel 24-bit row takes 9 bytes, rounded up to 12.
    const int stride = ((w * bpp) + 3) & ~3;
    QImage img(w, hh, QImage::Format_RGB32);
    for (int row = 0; row < hh; ++row) {
        const int y = h.biHeight > 0 ? hh - 1 - row : row; // bottom-up when the height is positive
        const unsigned char* src = bits + static_cast<std::size_t>(row) * stride;
        auto* dst = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x)
            dst[x] = qRgb(src[x * bpp + 2], src[x * bpp + 1], src[x * bpp]);
    }
    auto* b = make<Brush>();
    b->style = BS_DIBPATTERN;
    b->pattern = img;
    return handleOf(b);
}

HFONT CreateFontIndirectA(const LOGFONTA* font)
{
    if (!font)
        return nullptr;
    // A null LOGFONTA fails.
    return handleOf(makeFont(*font));
}

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                  DWORD pitchAndFamily, const char* faceName)
{
    LOGFONTA lf;
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    // The flags are reduced to 0 or 1, and the byte fields keep only their low 8 bits.
    lf.lfItalic = static_cast<BYTE>(italic != 0);
    lf.lfUnderline = static_cast<BYTE>(underline != 0);
    lf.lfStrikeOut = static_cast<BYTE>(strikeOut != 0);
    lf.lfCharSet = static_cast<BYTE>(charSet);
    lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
    lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
    lf.lfQuality = static_cast<BYTE>(quality);
    lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
    if (faceName) {
        // The name is cut to LF_FACESIZE-1 characters and is always terminated.
        std::strncpy(lf.lfFaceName, faceName, LF_FACESIZE - 1);
        lf.lfFaceName[LF_FACESIZE - 1] = '\0';
    }
    return CreateFontIndirectA(&lf);
}

HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height)
{
    // The DC only has to be null or known. Its format is not used, because every bitmap made here
    // is RGB32.
    if (hdc && !lookupDc(hdc))
        return nullptr;
    // A zero or negative size gives a 1x1 bitmap, more than 2^28 pixels fails, and a failed
    // allocation shows up as a null QImage.
    if (width <= 0 || height <= 0)
        width = height = 1;
    if (static_cast<long long>(width) * height > (1LL << 28))
        return nullptr;
    QImage img(width, height, QImage::Format_RGB32);
    if (img.isNull())
        return nullptr;
    // New bitmaps start opaque black.
    img.fill(0xff000000u);
    auto* b = make<Bitmap>();
    b->image = std::move(img);
    return handleOf(b);
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits)
{
    // Only one plane is accepted, and the same 2^28-pixel limit applies.
    if (width <= 0 || height <= 0 || planes != 1 || static_cast<long long>(width) * height > (1LL << 28))
        return nullptr;
    QImage img(width, height, QImage::Format_RGB32);
    if (img.isNull())
        return nullptr;
    img.fill(0xff000000u);
    auto* b = make<Bitmap>();
    // The mono flag only changes what GetObjectA reports; the pixels are still stored as RGB32.
    b->mono = bitsPerPixel == 1;
    if (bits) {
        const auto* p = static_cast<const unsigned char*>(bits);
        if (b->mono) {
            // 1-bit rows are padded to 16 bits, and set bits become white pixels, most significant
            // bit first. Width 10 gives stride 2, so pixel 9 is bit 0x40 of byte 1.
            const int stride = ((width + 15) / 16) * 2;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    if (p[y * stride + x / 8] & (0x80 >> (x % 8)))
                        img.setPixel(x, y, 0xffffffffu);
        } else if (bitsPerPixel == 32) {
            // 32-bit data is read as blue, green, red and unused, with no row padding. Other
            // depths keep the black fill.
            for (int y = 0; y < height; ++y) {
                auto* d = reinterpret_cast<QRgb*>(img.scanLine(y));
                for (int x = 0; x < width; ++x) {
                    const unsigned char* q = p + (static_cast<std::size_t>(y) * width + x) * 4;
                    d[x] = qRgb(q[2], q[1], q[0]);
                }
            }
        }
    }
    b->image = std::move(img);
    return handleOf(b);
}

// ---- Regions ----

HRGN CreateRectRgn(int left, int top, int right, int bottom)
{
    auto* r = make<Region>();
    // The corners are reordered, and a zero-width or zero-height rectangle gives an empty region.
    // Right and bottom are exclusive.
    const int l = std::min(left, right), rr = std::max(left, right);
    const int t = std::min(top, bottom), b = std::max(top, bottom);
    if (rr > l && b > t)
        r->rgn = QRegion(l, t, rr - l, b - t);
    return handleOf(r);
}

static int regionKind(const QRegion& r)
{
    // A region of exactly one rectangle is SIMPLEREGION, and more rectangles make it
    // COMPLEXREGION.
    if (r.isEmpty())
        return NULLREGION;
    return r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

int CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode)
{
    Region* d = lookupAs<Region>(dest, Kind::Region);
    Region* a = lookupAs<Region>(src1, Kind::Region);
    Region* b = lookupAs<Region>(src2, Kind::Region);
    // RGN_COPY needs only src1. dest may be one of the sources, because each result is built
    // before it is assigned.
    if (!d || !a || (mode != RGN_COPY && !b))
        return ERROR;
    switch (mode) {
    case RGN_AND:
        d->rgn = a->rgn.intersected(b->rgn);
        break;
    case RGN_OR:
        d->rgn = a->rgn.united(b->rgn);
        break;
    case RGN_XOR:
        d->rgn = a->rgn.xored(b->rgn);
        break;
    case RGN_DIFF:
        d->rgn = a->rgn.subtracted(b->rgn);
        break;
    case RGN_COPY:
        d->rgn = a->rgn;
        break;
    default:
        // An unknown mode leaves dest unchanged.
        return ERROR;
    }
    return regionKind(d->rgn);
}

int SelectClipRgn(HDC hdc, HRGN rgn)
{
    HDC__* dc = lookupDc(hdc);
    if (!dc)
        return ERROR;
    // This flag is set before the region is checked, so it is raised even when the call fails
    // below.
    dc->painterClipDirty = true;
    if (!rgn) {
        // A null region removes the clip and reports SIMPLEREGION.
        dc->s.hasClip = false;
        dc->s.clip = QRegion();
        if (Recorder* rec = recorderOf(dc))
            rec->clip(dc);
        return SIMPLEREGION;
    }
    Region* r = lookupAs<Region>(rgn, Kind::Region);
    if (!r)
        return ERROR;
    dc->s.hasClip = true;
    // The region is copied by value, so later changes to the region object do not move the clip.
    dc->s.clip = r->rgn;
    if (Recorder* rec = recorderOf(dc))
        rec->clip(dc);
    return regionKind(r->rgn);
}

int GetClipBox(HDC hdc, RECT* rect)
{
    HDC__* dc = lookupDc(hdc);
    if (!dc || !rect)
        return ERROR;
    // Without a clip the box is the whole target; with one, it is the clip's bounds cut to the
    // target size.
    QRect b(QPoint(0, 0), dc->target->size());
    if (dc->s.hasClip)
        b = dc->s.clip.boundingRect().intersected(b);
    POINT pts[2] = {{b.left(), b.top()}, {b.left() + b.width(), b.top() + b.height()}};
    // Converted back to logical units and reordered, so a flipped mapping still gives left below
    // right.
    DPtoLP(hdc, pts, 2);
    *rect = RECT{std::min(pts[0].x, pts[1].x), std::min(pts[0].y, pts[1].y), std::max(pts[0].x, pts[1].x),
                 std::max(pts[0].y, pts[1].y)};
    return b.isEmpty() ? NULLREGION : SIMPLEREGION;
}

// ---- Mapping ----

int SetMapMode(HDC hdc, int mode)
{
    HDC__* dc = lookupDc(hdc);
    // Only MM_TEXT and MM_ANISOTROPIC are accepted, and any other mode returns 0.
    if (!dc || (mode != MM_TEXT && mode != MM_ANISOTROPIC))
        return 0;
    const int old = dc->s.mapMode;
    dc->s.mapMode = mode;
    if (Recorder* rec = recorderOf(dc))
        rec->writer().SetMapMode(mode);
    // Switching to MM_TEXT resets both extents to 1 but keeps the origins. The extent setters
    // leave the extents at 1 while in MM_TEXT.
    if (mode == MM_TEXT) {
        dc->s.wExt = QPoint(1, 1);
        dc->s.vExt = QPoint(1, 1);
    }
    return old;
}

int GetMapMode(HDC hdc)
{
    HDC__* dc = lookupDc(hdc);
    return dc ? dc->s.mapMode : 0;
}

BOOL SetWindowOrgEx(HDC hdc, int x, int y, POINT* old)
{
    HDC__* dc = lookupDc(hdc);
    if (!dc)
        return FALSE;
    if (old)
        *old = POINT{dc->s.wOrg.x(), dc->s.wOrg.y()};
    dc->s.wOrg = QPoint(x, y);
    if (Recorder* rec = recorderOf(dc))
        rec->writer().SetWindowOrgEx(x, y);
    return TRUE;
}

BOOL SetViewportOrgEx(HDC hdc, int x, int y, POINT* old)
{
    HDC__* dc = lookupDc(hdc);
    if (!dc)
        return FALSE;
    if (old)
        *old = POINT{dc->s.vOrg.x(), dc->s.vOrg.y()};
    dc->s.vOrg = QPoint(x, y);
    if (Recorder* rec = recorderOf(dc))
        rec->writer().SetViewportOrgEx(x, y);
    return TRUE;
}

BOOL SetWindowExtEx(HDC hdc, int x, int y, SIZE* old)
{
    HDC__* dc = lookupDc(hdc);
    if (!dc)
        return FALSE;
    if (old)
        *old = SIZE{dc->s.wExt.x(), dc->s.wExt.y()};
    // Outside MM_ANISOTROPIC the call succeeds, but the extent is neither stored nor recorded.
    if (dc->s.mapMode != MM_ANISOTROPIC)
        return TRUE;
    // Zero is refused. As a divisor in gdiToDevice or DPtoLP it would make scaleRound give 0,
    // sending every coordinate on that axis to the origin.
    if (x == 0 || y == 0)
        return FALSE;
    dc->s.wExt = QPoint(x, y);
    if (Recorder* rec = recorderOf(dc))
        rec->writer().SetWindowExtEx(x, y);
    return TRUE;
}

BOOL SetViewportExtEx(HDC hdc, int x, int y, SIZE* old)
{
    HDC__* dc = lookupDc(hdc);
    if (!dc)
        return FALSE;
    if (old)
        *old = SIZE{dc->s.vExt.x(), dc->s.vExt.y()};
    if (dc->s.mapMode != MM_ANISOTROPIC)
        return TRUE;
    if (x == 0 || y == 0)
        return FALSE;
    dc->s.vExt = QPoint(x, y);
    if (Recorder* rec = recorderOf(dc))
        rec->writer().SetViewportExtEx(x, y);
    return TRUE;
}

BOOL GetWindowOrgEx(HDC hdc, POINT* p)
{
    HDC__* dc = lookupDc(hdc);
    // Unlike the setters, where the old value is optional, the getters fail on a null output
    // pointer.
    if (!dc || !p)
        return FALSE;
    *p = POINT{dc->s.wOrg.x(), dc->s.wOrg.y()};
    return TRUE;
}

BOOL GetWindowExtEx(HDC hdc, SIZE* s)
{
    HDC__* dc = lookupDc(hdc);
    if (!dc || !s)
        return FALSE;
    *s = SIZE{dc->s.wExt.x(), dc->s.wExt.y()};
    return TRUE;
}

BOOL GetViewportOrgEx(HDC hdc, POINT* p)
{
    HDC__* dc = lookupDc(hdc);
    if (!dc || !p)
        return FALSE;
    *p = POINT{dc->s.vOrg.x(), dc->s.vOrg.y()};
    return TRUE;
}

BOOL GetViewportExtEx(HDC hdc, SIZE* s)
{
    HDC__* dc = lookupDc(hdc);
    if (!dc || !s)
        return FALSE;
    *s = SIZE{dc->s.vExt.x(), dc->s.vExt.y()};
    return TRUE;
}

BOOL LPtoDP(HDC hdc, POINT* points, int count)
{
    // A count of zero or less changes nothing and still returns TRUE.
    if (!lookupDc(hdc) || !points)
        return FALSE;
    for (int i = 0; i < count; ++i) {
        const QPoint d = gdiToDevice(hdc, points[i].x, points[i].y);
        points[i] = POINT{d.x(), d.y()};
    }
    return TRUE;
}

BOOL DPtoLP(HDC hdc, POINT* points, int count)
{
    HDC__* dc = lookupDc(hdc);
    if (!dc || !points)
        return FALSE;
    // The inverse of gdiToDevice, with the extents swapping roles. Example: window extent 100 and
    // viewport 50 map device x 15 to 30.
    const DcState& s = dc->s;
    for (int i = 0; i < count; ++i) {
        if (s.mapMode == MM_TEXT) {
            points[i].x = points[i].x - s.vOrg.x() + s.wOrg.x();
            points[i].y = points[i].y - s.vOrg.y() + s.wOrg.y();
        } else {
            // Both directions round, so a round trip can be off by one: logical 1 with extents 100
            // to 50 goes to device 1 (0.5 rounded) and comes back as 2.
            points[i].x = s.wOrg.x() + scaleRound(static_cast<long long>(points[i].x) - s.vOrg.x(), s.wExt.x(), s.vExt.x());
            points[i].y = s.wOrg.y() + scaleRound(static_cast<long long>(points[i].y) - s.vOrg.y(), s.wExt.y(), s.vExt.y());
        }
    }
    return TRUE;
}

// ---- Attributes ----

namespace {

// The attribute setters store the value in the DC's state and hand back the one before; an unknown
// DC or a refused value gets `failed` and leaves the state as it was.
template <class T>
T exchangeAttr(HDC hdc, T DcState::*field, std::type_identity_t<T> value, bool accepted,
               std::type_identity_t<T> failed, T (emf::Writer::*record)(T))
{
    // An unknown DC or a refused value is not recorded.
    HDC__* dc = lookupDc(hdc);
    if (!dc || !accepted)
        return failed;
    // The recorder gets the new value before it is stored, and what the record member returns is
    // discarded.
    if (Recorder* rec = recorderOf(dc))
        (rec->writer().*record)(value);
    return std::exchange(dc->s.*field, value);
}

template <class T>
T readAttr(HDC hdc, T DcState::*field, std::type_identity_t<T> failed)
{
    HDC__* dc = lookupDc(hdc);
    return dc ? dc->s.*field : failed;
}

} // namespace

int SetROP2(HDC hdc, int rop2)
{
    // Values outside R2_BLACK..R2_WHITE are refused and return 0.
    return exchangeAttr(hdc, &DcState::rop2, rop2, rop2 >= R2_BLACK && rop2 <= R2_WHITE, 0, &emf::Writer::SetROP2);
}

int GetROP2(HDC hdc) { return readAttr(hdc, &DcState::rop2, 0); }

int SetBkMode(HDC hdc, int mode)
{
    return exchangeAttr(hdc, &DcState::bkMode, mode, mode == TRANSPARENT || mode == OPAQUE, 0, &emf::Writer::SetBkMode);
}

int GetBkMode(HDC hdc) { return readAttr(hdc, &DcState::bkMode, 0); }

COLORREF SetBkColor(HDC hdc, COLORREF color)
{
    // Only the low 24 bits are kept, so a colour's high byte never reaches the state or the
    // record.
    return exchangeAttr(hdc, &DcState::bkColor, color & 0xFFFFFF, true, CLR_INVALID, &emf::Writer::SetBkColor);
}

COLORREF GetBkColor(HDC hdc) { return readAttr(hdc, &DcState::bkColor, CLR_INVALID); }

COLORREF SetTextColor(HDC hdc, COLORREF color)
{
    return exchangeAttr(hdc, &DcState::textColor, color & 0xFFFFFF, true, CLR_INVALID, &emf::Writer::SetTextColor);
}

COLORREF GetTextColor(HDC hdc) { return readAttr(hdc, &DcState::textColor, CLR_INVALID); }

// Any alignment is accepted; an unknown DC gets 0xFFFFFFFF.
UINT SetTextAlign(HDC hdc, UINT align) { return exchangeAttr(hdc, &DcState::textAlign, align, true, 0xFFFFFFFF,
                                                                  &emf::Writer::SetTextAlign); }

UINT GetTextAlign(HDC hdc) { return readAttr(hdc, &DcState::textAlign, 0xFFFFFFFF); }

int SetStretchBltMode(HDC hdc, int mode)
{
    // Modes outside BLACKONWHITE..HALFTONE are refused and return 0.
    return exchangeAttr(hdc, &DcState::stretchMode, mode, mode >= BLACKONWHITE && mode <= HALFTONE, 0,
                        &emf::Writer::SetStretchBltMode);
}

BOOL SetBrushOrgEx(HDC hdc, int x, int y, POINT* old)
{
    HDC__* dc = lookupDc(hdc);
    if (!dc)
        return FALSE;
    // The old origin is optional, and the new one is stored and recorded unchanged.
    if (old)
        *old = POINT{dc->s.brushOrg.x(), dc->s.brushOrg.y()};
    dc->s.brushOrg = QPoint(x, y);
    if (Recorder* rec = recorderOf(dc))
        rec->writer().SetBrushOrgEx(x, y);
    return TRUE;
}

SIZE gdiMonitorArea()
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app)
        return SIZE{};
    const auto screens = QGuiApplication::screens();
    if (screens.isEmpty())
        return SIZE{};
    // With more than one screen the first screen's virtual geometry, covering all its sibling
    // screens, is used. With no screen or no GUI application the size is zero, which DisplayTarget
    // turns into 1024x768.
    QRect area = screens.size() > 1 ? screens.first()->virtualGeometry() : screens.first()->geometry();
    return SIZE{area.width(), area.height()};
}

// ---- Rectangle helpers ----

BOOL SetRect(RECT* rect, int left, int top, int right, int bottom)
{
    if (!rect)
        return FALSE;
    *rect = RECT{left, top, right, bottom};
    return TRUE;
}

// A null rect counts as empty, as does one whose right or bottom is not past its left or top.
BOOL IsRectEmpty(const RECT* rect) { return !rect || rect->right <= rect->left || rect->bottom <= rect->top; }

BOOL IntersectRect(RECT* dest, const RECT* a, const RECT* b)
{
    if (!dest || !a || !b)
        return FALSE;
    RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
           std::min(a->bottom, b->bottom)};
    // dest is zeroed when either input or the overlap is empty. Rectangles that only touch count
    // as empty because right and bottom are exclusive: {0,0,10,10} and {10,0,20,10} give left 10
    // and right 10.
    if (IsRectEmpty(a) || IsRectEmpty(b) || IsRectEmpty(&r)) {
        *dest = RECT{};
        return FALSE;
    }
    *dest = r;
    return TRUE;
}

BOOL OffsetRect(RECT* rect, int dx, int dy)
{
    if (!rect)
        return FALSE;
    // All four edges move by the same amounts, so the size stays the same.
    rect->left += dx;
    rect->right += dx;
    rect->top += dy;
    rect->bottom += dy;
    return TRUE;
}
