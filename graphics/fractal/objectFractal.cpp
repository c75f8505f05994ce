// OBJECTFRACTAL: the render of a fractal picture, pixel by pixel, into the device and the backing
// bitmap; the table of running interruptible renders; the message handling between pixels; the zoom
// memory of the drawing context and the automatic zoom.
//
// Built without contraction into fused multiply-adds, as the formulas are (see
// graphics/CMakeLists.txt): the zoom window is computed in 32-bit floats like the pixels' points.
#include "graphics/fractal/objectFractal.h"

#include "graphics/graphics.h"
#include "graphics/kitRandom.h"
#include "platform/gui/application.h"

#include <algorithm>
#include <memory>

namespace {

std::array<FractalSlot, kFractalSlotCount>& slots()
{
    static std::array<FractalSlot, kFractalSlotCount> table{};
    return table;
}

std::chrono::microseconds& pumpIntervalRef()
{
    static std::chrono::microseconds interval{1000};
    return interval;
}

// Fetches the device's DC anew through the device protocol, as a draw object gets it.
class DeviceDcProbe : public ObjectShape
{
  public:
    explicit DeviceDcProbe(Graphics* g) : ObjectShape(g) {}
    void draw() override { dc = selectDrawDc(1); }
    HDC dc = nullptr;
};

// The window of the plane a render draws, and the zoom memory of the context (zoom modes 1 to 4).
void chooseWindow(Graphics& g, FractalSettings& s)
{
    if ((s.zoomMode == 2 || s.zoomMode == 3) && g._r4Top != 0.0f) {
        s.top = g._r4Top;
        s.bottom = g._r4Bottom;
        s.left = g._r4Left;
        s.right = g._r4Right;
    }
    if (s.zoomMode == 4 && g._r4TopV != 0.0f) {
        s.top = g._r4TopV;
        s.bottom = g._r4BottomV;
        s.left = g._r4LeftV;
        s.right = g._r4RightV;
    }
    g._r4TopV = s.top;
    g._r4BottomV = s.bottom;
    g._r4LeftV = s.left;
    g._r4RightV = s.right;
}

// The zoom window centred on the best segment (or on the middle), and its dotted frame.
void automaticZoom(Graphics& g, const FractalSettings& s, const FractalZoomScore& score, long w, long h,
                   LONG x0, LONG y0, HDC deviceDc, HDC backingDc)
{
    long seg = score.segment();
    float cx = score.centreX(), cy = score.centreY();
    if (!score.centreSet()) {
        seg = w / 2;
        cx = static_cast<float>(w) / 2.0f;
        cy = static_cast<float>(h) / 2.0f;
    }
    const LONG bh = whole(static_cast<double>(seg) * (static_cast<double>(h) / static_cast<double>(w)));
    const float X = s.left + ((s.right - s.left) * cx) / static_cast<float>(w - 1);
    const float Y = s.bottom + ((s.top - s.bottom) * cy) / static_cast<float>(h - 1);
    const float hw = ((s.right - s.left) * (static_cast<float>(seg) / static_cast<float>(w))) / 2.0f;
    const float hh = ((s.top - s.bottom) * (static_cast<float>(bh) / static_cast<float>(h))) / 2.0f;
    if ((s.top - s.bottom) - 2.0f * hh < 0.00001f) {
        g._r4Top = 0.0f;
    } else {
        g._r4Top = Y + hh;
        g._r4Bottom = Y - hh;
        g._r4Right = X + hw;
        g._r4Left = X - hw;
    }
    if (s.zoomFrame != 1 || g._r4Top == 0.0f)
        return;
    LONG x1 = whole(static_cast<double>(cx) - static_cast<double>(seg) / 2.0);
    LONG y1 = whole(static_cast<double>(cy) - static_cast<double>(bh) / 2.0);
    LONG x2 = x1 + static_cast<LONG>(seg), y2 = y1 + bh;
    x1 = std::max<LONG>(x1, 0);
    x2 = std::min<LONG>(x2, w - 1);
    y1 = std::max<LONG>(y1, 0);
    y2 = std::min<LONG>(y2, h - 1);
    x1 += x0;
    x2 += x0;
    y1 += y0;
    y2 += y0;
    HPEN pen = CreatePen(PS_DOT, 1, RGB(0, 0, 0));
    for (HDC dc : {deviceDc, backingDc}) {
        if (!dc)
            continue;
        HGDIOBJ oldPen = SelectObject(dc, pen);
        HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
        const COLORREF oldBk = SetBkColor(dc, RGB(255, 255, 255));
        Rectangle(dc, x1, y1, x2, y2);
        SelectObject(dc, oldPen);
        SelectObject(dc, oldBrush);
        SetBkColor(dc, oldBk);
    }
    DeleteObject(pen);
}

} // namespace

const std::array<FractalSlot, kFractalSlotCount>& fractalSlots()
{
    return slots();
}

void ObjectFractal::setPumpInterval(std::chrono::microseconds interval)
{
    pumpIntervalRef() = interval;
}

bool APPLICATIONEXECCLOSEONQUIT()
{
    ApplicationExec(EXECWHILEEVENT);
    return ApplicationQuitRequested();
}

ObjectFractal::ObjectFractal(Graphics* graphics, double x, double y, double width, double height, int align,
                             Array params, bool interruptible)
    : ObjectShape(graphics)
{
    _fAreaX = x;
    _fAreaY = y;
    _fAreaWidth = width;
    _fAreaHeight = height;
    _wAlign = static_cast<std::uint16_t>(align);
    _lInterruptible =
        interruptible && graphics && graphics->_oDevice && graphics->_oDevice->deviceType() == 0;
    _aParams = params ? std::move(params) : std::make_shared<std::vector<ArrayValue>>(kFractalParameterCount);
    if (_aParams->size() < kFractalParameterCount)
        _aParams->resize(kFractalParameterCount);
    _lStop = false;
}

ObjectFractal& ObjectFractal::destroy()
{
    ObjectShape::destroy();
    _aParams.reset();
    return *this;
}

void ObjectFractal::draw()
{
    if (_oGraphics && _aParams)
        render();
}

void ObjectFractal::render()
{
    Graphics* g = _oGraphics;
    // The context goes when its window is closed while messages are handled: a weak reference tells.
    const std::weak_ptr<const void> alive = g->lifeToken();
    auto contextGone = [&] { return alive.expired() || g->_oDevice == nullptr; };

    // 1. A slot in the table of running renders; older renders on the same device stop.
    int slot = -1;
    if (_lInterruptible) {
        const void* device = g->deviceIdentity();
        for (FractalSlot& row : slots())
            if (row.device != nullptr && row.device == device && row.render)
                row.render->_lStop = true;
        for (int i = 0; i < kFractalSlotCount; ++i) {
            if (slots()[static_cast<std::size_t>(i)].device == nullptr) {
                slots()[static_cast<std::size_t>(i)] = FractalSlot{device, this};
                slot = i;
                break;
            }
        }
    }
    auto releaseSlot = [&] {
        if (slot >= 0)
            slots()[static_cast<std::size_t>(slot)] = FractalSlot{};
    };

    // 2. and 3. Start values and the checked parameters.
    KitRandom::seedFromClock();
    FractalSettings s = checkFractalParameters(*_aParams);

    // 4. The area in device pixels, from its lower-left corner.
    double x0d = static_cast<double>(whole(_fAreaX * g->_fFactorX) + g->_nOffsetX);
    double y0d = static_cast<double>(whole(_fAreaY * g->_fFactorY) + g->_nOffsetY);
    const LONG w = whole(_fAreaWidth * g->_fFactorX);
    const LONG h = whole(_fAreaHeight * g->_fFactorY);
    if (_wAlign != 0)
        g->getOriginPoint(x0d, y0d, static_cast<double>(w), static_cast<double>(h), _wAlign);
    const LONG x0 = whole(x0d), y0 = whole(y0d);
    // A point needs two pixels each way to divide the plane by; a smaller area draws nothing.
    if (w < 2 || h < 2) {
        releaseSlot();
        return;
    }

    // 5. The colourings' base colours.
    FractalColouring colouring(s, g->_nLineColor, g->_nBackgrColor, gaFarbTabelle());

    // 6. and 7. The window of the plane: ordered, then possibly replaced by the zoom memory.
    if (s.top < s.bottom)
        std::swap(s.top, s.bottom);
    if (s.right < s.left)
        std::swap(s.right, s.left);
    chooseWindow(*g, s);
    const bool scoring = (s.zoomMode == 1 || s.zoomMode == 3) && s.pixelOrder != 4;
    const bool zooming = s.zoomMode == 1 || s.zoomMode == 3;
    FractalZoomScore score(s, w);

    // 8. The pixel order.
    FractalPixelOrder order(s.pixelOrder, w, h, [] { return KitRandom::next(); });

    // 9. The draw DCs, both with the context's raster operation.
    HDC deviceDc = selectDrawDc(1);
    HDC backingDc = selectDrawDc(2);
    const int previousRop = deviceDc ? SetROP2(deviceDc, g->_nRasterMode) : R2_COPYPEN;
    if (backingDc)
        SetROP2(backingDc, g->_nRasterMode);

    // 10. The pixels. Neighbouring pixels of a row in the same colour are filled together: the
    // run is drawn before the brush changes, before messages are handed on and at the end, so the
    // canvas shows exactly what one fill per pixel shows whenever anyone can look.
    // Brushes are kept by colour for the whole render (a small table, a slot taken over by a
    // newer colour): a colour change costs no brush made and deleted.
    struct BrushSlot {
        COLORREF colour = 0;
        HBRUSH brush = nullptr;
    };
    std::array<BrushSlot, 256> brushes{};
    auto brushFor = [&](COLORREF colour) {
        const std::uint32_t h = (colour ^ (colour >> 8) ^ (colour >> 16)) & 0xffu;
        BrushSlot& slot = brushes[h];
        if (!slot.brush || slot.colour != colour) {
            if (slot.brush)
                DeleteObject(slot.brush);
            slot.brush = CreateSolidBrush(colour);
            slot.colour = colour;
        }
        return slot.brush;
    };
    HBRUSH brush = nullptr;
    COLORREF brushColour = 0;
    bool running = false;
    LONG runLeft = 0, runRight = 0, runRow = 0;
    auto flush = [&] {
        if (!running)
            return;
        running = false;
        const RECT area{runLeft, runRow, runRight, runRow - 1};
        if (deviceDc)
            FillRect(deviceDc, &area, brush);
        if (backingDc)
            FillRect(backingDc, &area, brush);
    };
    // The window is told of the changed area once before each look at the messages and at the end,
    // not once per fill: what it repaints when anyone can look is the same.
    const DWORD previousBatch = GdiSetBatchLimit(0xffffffffu);
    bool gone = false, quit = false;
    using Clock = std::chrono::steady_clock;
    const auto interval = pumpIntervalRef();
    Clock::time_point lastLook{}; // long ago: the first drawn pixel looks at the queue
    bool looked = false;
    unsigned sinceClock = 0;
    for (long i = 0; i < h && order.ready() && !gone && !quit && !_lStop; ++i) {
        for (long j = 0; j < w;) {
            long r = 0, c = 0;
            if (!order.pixel(i, j, r, c))
                continue; // passed over: not computed, j not advanced
            ++j;
            const FractalPoint p = fractalIterate(s, fractalPlaneX(s, c, w), fractalPlaneY(s, r, h));
            if (scoring)
                score.visit(r, c, p.n, order.forward());
            COLORREF colour = 0;
            if (!colouring.colourOf(p, colour))
                continue;
            if (!brush || colour != brushColour) {
                flush();
                brush = brushFor(colour);
                brushColour = colour;
            }
            if (_lInterruptible) {
                // Looking at the clock costs too; it is read every few pixels.
                bool look = !looked || interval.count() == 0;
                if (!look && ++sinceClock >= 8) {
                    sinceClock = 0;
                    look = Clock::now() - lastLook >= interval;
                }
                if (look) {
                    flush();
                    GdiFlush();
                    looked = true;
                    quit = APPLICATIONEXECCLOSEONQUIT();
                    lastLook = Clock::now();
                    if (contextGone()) {
                        gone = true;
                        break;
                    }
                    // The window may have a new DC or backing bitmap by now (a DC handle may
                    // even be the old one's, reused): both are fetched anew and set up again.
                    DeviceDcProbe probe(g);
                    g->_oDevice->draw(probe);
                    deviceDc = probe.dc;
                    backingDc = selectDrawDc(2);
                    for (HDC dc : {deviceDc, backingDc})
                        if (dc)
                            SetROP2(dc, g->_nRasterMode);
                    // A newer render or a quit stops this one before it draws anything more.
                    if (_lStop || quit)
                        break;
                }
            }
            const LONG px = x0 + static_cast<LONG>(c), py = y0 + static_cast<LONG>(r);
            if (running && py == runRow && px == runRight) {
                ++runRight;
            } else {
                flush();
                running = true;
                runLeft = px;
                runRight = px + 1;
                runRow = py;
            }
        }
    }
    if (!gone)
        flush();
    GdiSetBatchLimit(previousBatch); // hands on what was gathered

    // 11. The end: brush, zoom, raster operations, slot. A render cut short (a newer render, the
    // window gone, a quit) computes no zoom window and draws no frame over what came after it.
    for (const BrushSlot& slot : brushes)
        if (slot.brush)
            DeleteObject(slot.brush);
    if (!gone && !contextGone()) {
        if (zooming && !_lStop && !quit)
            automaticZoom(*g, s, score, w, h, x0, y0, deviceDc, backingDc);
        if (deviceDc)
            SetROP2(deviceDc, previousRop);
        if (backingDc)
            SetROP2(backingDc, previousRop);
    }
    releaseSlot();
}

Graphics& Graphics::paintFractal(double x, double y, double width, double height, int align, Array params,
                                 bool interruptible)
{
    ObjectFractal o(this, x, y, width, height, align, std::move(params), interruptible);
    // The render may outlive this context (its window closed while messages were handled): nothing
    // of the context is touched after the device's draw.
    if (GraphicsDevice* device = _oDevice)
        device->draw(o);
    o.destroy();
    return *this;
}
