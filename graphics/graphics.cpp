// GRAPHICS: construction, canvas derivation, colour conversions, backing bitmap, fonts and
// reference points, state setters, getters and paint methods.
#include "graphics/graphics.h"

#include "graphics/drawObjects.h"
#include "foundation/fileFunc.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180.0;

// Red goes in the low byte, green in the next and blue in bits 16 to 23. Each value is masked to 8
// bits first, so 256 packs as 0 instead of spilling into the next channel. Passing the arguments
// in reverse order gives the BGR form.
std::uint32_t packRgb(int r, int g, int b)
{
    return static_cast<std::uint32_t>(r & 0xff) | (static_cast<std::uint32_t>(g & 0xff) << 8) |
           (static_cast<std::uint32_t>(b & 0xff) << 16);
}
} // namespace

// Function-local static, so every Graphics shares one colour table. It starts empty until
// SETCOLORARRAY fills it, and codes added by setColorCode stay visible to all contexts.
std::vector<ColorEntry>& gaFarbTabelle()
{
    static std::vector<ColorEntry> table;
    return table;
}

// Replaces the whole table with kColorTable, which discards any codes appended since.
void SETCOLORARRAY()
{
    auto& t = gaFarbTabelle();
    t.assign(kColorTable.begin(), kColorTable.end());
}

// ---- Construction and destruction ----

Graphics::Graphics(GraphicsDevice* device)
{
    // A whole-canvas context takes its size from the device's canvas area in internSetDevPar
    // rather than from stored width and height.
    _lWholeCanvas = true;
    init(device);
}

Graphics::Graphics(GraphicsDevice* device, LONG width, LONG height)
{
    _nPosX = 0;
    _nPosY = 0;
    _nWidth = width;
    _nHeight = height;
    _lWholeCanvas = false;
    init(device);
}

Graphics::Graphics(GraphicsDevice* device, LONG x, LONG y, LONG width, LONG height)
{
    _nPosX = static_cast<std::uint32_t>(x);
    _nPosY = static_cast<std::uint32_t>(y);
    _nWidth = width;
    _nHeight = height;
    _lWholeCanvas = false;
    init(device);
}

// destroy() sets _lDestroyed, so an explicit destroy() followed by destruction releases the
// resources only once.
Graphics::~Graphics()
{
    if (!_lDestroyed)
        destroy();
}

// The table is filled before the colour codes below are looked up. _nRefreshWidth and
// _nRefreshHeight are zeroed so that internSetDevPar builds the backing bitmap on a screen device
// of nonzero size. The font comes last because internGenStringFont reads _oDim, which
// internSetDevPar sets.
void Graphics::init(GraphicsDevice* device)
{
    _oDevice = device;
    if (gaFarbTabelle().empty())
        SETCOLORARRAY();
    _nRefreshWidth = 0;
    _nRefreshHeight = 0;
    _nBackgrColor = changeNum2Rgb(15);
    _nLineColor = changeNum2Rgb(16);
    _nTextColor = changeNum2Rgb(16);
    _nShadowColor = changeNum2Rgb(8);
    _nGradientColor = changeNum2Rgb(16);
    _nFillColor = changeNum2Rgb(15);
    _nFillHatchCol = changeNum2Rgb(16);
    _nFillPattern = 32;
    _nLinePattern = 0;
    _nLineCap = 0x11200;
    _nRasterMode = 13;
    _nLineWidth = 1;
    _lBlackWhite = false;
    _fFactorX = 1.0;
    _fFactorY = 1.0;
    _nOriginX = 0;
    _nOriginY = 0;
    _fShadowDepth = 4.0;
    _nShadowDir = 7;
    _nMarkerLineWidth = 1;
    _nMarkerSurf = 5;
    _fMarkerSize = 5.67;
    _r4Top = 0.0f;
    _r4TopV = 0.0f;
    _aFillPattern.fill(changeNum2Bgr(15));
    internSetDevPar();
    // Face number 32, 10 × 10, design 0, size mode 0 and angle 0. Quality is not passed, so it
    // keeps its current value.
    setStringFont(FontArg{32.0}, 10.0, 10.0, 0.0, 0.0, 0.0);
}

// Every pointer is cleared after its resource is freed, so a second call frees nothing again. With
// _oDevice null, a later run() only destroys its object.
Graphics& Graphics::destroy()
{
    if (_pRefreshMemDc) {
        internFreeRefreshBmp();
        _pRefreshMemDc = nullptr;
    }
    if (_pSaveMemDc) {
        internFreeSavedBmp();
        _pSaveMemDc = nullptr;
    }
    if (_pFont) {
        DeleteObject(_pFont);
        _pFont = nullptr;
    }
    if (_oShapeHandle) {
        _oShapeHandle->destroy();
        _oShapeHandle.reset();
    }
    _oDevice = nullptr;
    _oDim = SIZE{};
    _oOrigin = POINT{};
    _aFillPattern.fill(0);
    _pSaveBmp = nullptr;
    _pSaveBmpOld = nullptr;
    _pRefreshBmp = nullptr;
    _pRefreshBmpOld = nullptr;
    _lDestroyed = true;
    return *this;
}

Graphics& Graphics::internSetDevPar()
{
    if (!_oDevice)
        return *this;
    _nTopSpace = 0;
    const BoundingBox area = _oDevice->canvasArea();
    LONG sw = area.Width(), sh = area.Height();
    // On a screen device (type 0), a toolbar owned by this device and not kept inside the canvas
    // is taken off the top. For an 800 × 600 canvas with a 40-pixel toolbar, the usable height is
    // 560 and _nTopSpace is 40.
    if (_oDevice->deviceType() == 0 && !_oDevice->keepsToolbarInCanvas()) {
        const GraphicsToolbar* tb = _oDevice->toolbar();
        if (tb && tb->owner == static_cast<const void*>(_oDevice)) {
            _nTopSpace = tb->height;
            sh -= tb->height;
        }
    }
    if (_lWholeCanvas) {
        _nMaxWidth = sw;
        _nMaxHeight = sh;
        _oOrigin = POINT{0, 0};
    } else {
        _nMaxWidth = _nWidth;
        _nMaxHeight = _nHeight;
        _oOrigin = POINT{static_cast<LONG>(_nPosX), static_cast<LONG>(_nPosY)};
    }
    // Clamps at 0, for example when the toolbar is taller than the canvas area.
    _nMaxWidth = std::max<LONG>(_nMaxWidth, 0);
    _nMaxHeight = std::max<LONG>(_nMaxHeight, 0);
    _oDim = SIZE{_nMaxWidth, _nMaxHeight};
    // The drawing offset is the area's origin plus the world origin. setWorldOrigin recomputes the
    // same sum.
    _nOffsetX = _oOrigin.x + _nOriginX;
    _nOffsetY = _oOrigin.y + _nOriginY;
    // The backing bitmap exists only on screen devices. It is rebuilt only when the usable size
    // differs from the size it was last built for.
    if (_oDevice->deviceType() == 0 && (_nRefreshWidth != _nMaxWidth || _nRefreshHeight != _nMaxHeight)) {
        internGenRefreshBmp();
        _nRefreshWidth = _nMaxWidth;
        _nRefreshHeight = _nMaxHeight;
    }
    // Reapplies the background colour to the device and to the new memory DC, which has just been
    // created.
    setBackgroundColor();
    internGetDevValues();
    return *this;
}

Graphics& Graphics::internGetDevValues()
{
    ObjectDeviceValues o(this);
    return run(o);
}

// The object is destroyed even without a device, so each paint method releases its object whether
// or not anything was drawn.
Graphics& Graphics::run(ObjectShape& object)
{
    if (_oDevice)
        _oDevice->draw(object);
    object.destroy();
    return *this;
}

// ---- Colour conversions ----

COLORREF Graphics::changeNum2Rgb(double code)
{
    const auto& t = gaFarbTabelle();
    if (t.empty())
        SETCOLORARRAY();
    // Codes are 1-based. Anything below 1, NaN (the negated test catches it) or beyond the table's
    // length falls back to code 16. Fractions are truncated, so 3.7 reads entry 3.
    if (!(code >= 1) || code > static_cast<double>(t.size()))
        code = 16;
    const ColorEntry& e = t[static_cast<std::size_t>(code) - 1];
    return packRgb(e.red, e.green, e.blue);
}

std::uint32_t Graphics::changeNum2Bgr(double code)
{
    const auto& t = gaFarbTabelle();
    if (t.empty())
        SETCOLORARRAY();
    if (!(code >= 1) || code > static_cast<double>(t.size()))
        code = 16;
    const ColorEntry& e = t[static_cast<std::size_t>(code) - 1];
    // Same lookup as changeNum2Rgb with red and blue swapped. The fill pattern stores its entries
    // this way.
    return packRgb(e.blue, e.green, e.red);
}

COLORREF Graphics::changeColor2Rgb(const Color& c) { return packRgb(c.red, c.green, c.blue); }

std::uint32_t Graphics::changeColor2Bgr(const Color& c) { return packRgb(c.blue, c.green, c.red); }

Color Graphics::changeRgb2Color(std::uint32_t rgb)
{
    return Color(rgb & 0xff, (rgb >> 8) & 0xff, (rgb >> 16) & 0xff);
}

int Graphics::changeRgb2Num(std::uint32_t rgb)
{
    const auto& t = gaFarbTabelle();
    if (t.empty())
        SETCOLORARRAY();
    const int r = rgb & 0xff, g = (rgb >> 8) & 0xff, b = (rgb >> 16) & 0xff;
    // Finds the nearest entry by the sum of absolute channel differences. An exact match returns
    // at once, and on equal distances the earlier entry wins. Because best starts at 765, the
    // largest possible sum, the result is 0 when the table is empty or every entry lies at
    // distance 765.
    int best = 765, result = 0;
    for (std::size_t n = 0; n < t.size(); ++n) {
        const int d = std::abs(r - t[n].red) + std::abs(g - t[n].green) + std::abs(b - t[n].blue);
        if (d == 0)
            return static_cast<int>(n) + 1;
        if (d < best) {
            best = d;
            result = static_cast<int>(n) + 1;
        }
    }
    return result;
}

COLORREF Graphics::changeRgb2Gray(std::uint32_t rgb)
{
    int r = rgb & 0xff, g = (rgb >> 8) & 0xff, b = (rgb >> 16) & 0xff;
    int gray;
    // Pure greys are kept. Otherwise red is divided by 3 and blue by 2, the three are averaged,
    // and the result is moved halfway towards white. For (255, 0, 0): 85 / 3 = 28, then 28 + 227 /
    // 2 = 141.
    if (r == g && g == b) {
        gray = r;
    } else {
        r /= 3;
        b /= 2;
        gray = (r + g + b) / 3;
        gray += (255 - gray) / 2;
    }
    return packRgb(gray, gray, gray);
}

COLORREF Graphics::changeRgb2Invert(std::uint32_t rgb)
{
    return packRgb(255 - static_cast<int>(rgb & 0xff), 255 - static_cast<int>((rgb >> 8) & 0xff),
                   255 - static_cast<int>((rgb >> 16) & 0xff));
}

COLORREF Graphics::colorOf(const ColorArg& c) const
{
    return c.isCode ? changeNum2Rgb(c.code) : changeColor2Rgb(c.color);
}

// ---- Backing bitmap ----

Graphics& Graphics::internGenRefreshBmp()
{
    // The old bitmap is freed first so that building a new one does not leave the previous DC and
    // bitmap behind.
    if (_pRefreshMemDc)
        internFreeRefreshBmp();
    ObjectRefreshBmpGen o(this);
    return run(o);
}

Graphics& Graphics::internRefresh(const BoundingBox& area)
{
    ObjectRefreshBmp o(this, area);
    return run(o);
}

Graphics& Graphics::internFreeRefreshBmp()
{
    // Nothing to free without a bitmap (the callers test for one; this guards the others).
    if (_pRefreshMemDc) {
        SelectObject(_pRefreshMemDc, _pRefreshBmpOld);
        DeleteObject(_pRefreshBmp);
        DeleteDC(_pRefreshMemDc);
    }
    _pRefreshBmpOld = nullptr;
    _pRefreshMemDc = nullptr;
    _pRefreshBmp = nullptr;
    return *this;
}

Graphics& Graphics::internFreeSavedBmp()
{
    if (_pSaveMemDc) {
        SelectObject(_pSaveMemDc, _pSaveBmpOld);
        DeleteObject(_pSaveBmp);
        DeleteDC(_pSaveMemDc);
    }
    _pSaveBmpOld = nullptr;
    _pSaveBmp = nullptr;
    _pSaveMemDc = nullptr;
    return *this;
}

// ---- Fonts and reference points ----

double GATAN2(double y, double x)
{
    // Quadrant-aware arctangent. For x < 0 it adds or subtracts π; for x = 0 it gives ±π/2, and 0
    // at the origin. When x < 0 and y = 0 it gives -π.
    if (x > 0)
        return std::atan(y / x);
    if (x < 0)
        return y > 0 ? std::atan(y / x) + kPi : std::atan(y / x) - kPi;
    if (y > 0)
        return kPi / 2;
    if (y < 0)
        return -kPi / 2;
    return 0.0;
}

double GASIN(double n)
{
    // ±1 are handled apart because 1 - n² would make the divisor zero. For |n| > 1 the square root
    // is NaN.
    if (n == 1)
        return kPi / 2;
    if (n == -1)
        return -kPi / 2;
    return std::atan(n / std::sqrt(1 - n * n));
}

double Graphics::correctedFontAngle() const
{
    const double a = _fFontAngle;
    // A negative angle is used as its magnitude without correction, and one for which modulo(a,
    // 90) is 0 is returned unchanged.
    if (a < 0)
        return -a;
    if (modulo(a, 90) != 0) {
        // Corrects the angle for the canvas's aspect, with φ = GATAN2(width, height). On a square
        // canvas the sines and cosines of φ cancel and the angle comes back unchanged. On a 2:1
        // canvas, 45° gives γ ≈ 116.57 and so β ≈ 26.57.
        const double w = _oDim.cx, h = _oDim.cy;
        const double phi = GATAN2(w, h);
        const double sa = std::sin((a + 90) * kDeg) * std::sin(phi);
        const double sb = std::cos((a + 90) * kDeg) * std::cos(phi);
        const double gamma = GATAN2(sa, sb) / kDeg;
        double beta = gamma - 90;
        if (beta < 0)
            beta += 360;
        return beta;
    }
    return a;
}

Graphics& Graphics::internGenStringFont()
{
    if (_pFont) {
        DeleteObject(_pFont);
        _pFont = nullptr;
    }
    const double beta = correctedFontAngle();
    const double W = _oDim.cx, H = _oDim.cy;
    double fx = 0, fy = 0;
    // Size mode picks the scale factors. Mode 0 scales against 640 × 480, mode 1 uses the world
    // factors, mode 3 uses 1000 × 1000 and mode 4 uses 560 for both axes. Modes 2 and 5 ignore the
    // factors, and any other mode leaves them at 0. Example: mode 0 on a 1280 × 960 canvas makes a
    // 10 × 10 font 20 × 20.
    switch (_nFontRespond) {
    case 0:
        fx = W / 640;
        fy = H / 480;
        break;
    case 1:
        fx = _fFactorX;
        fy = _fFactorY;
        break;
    case 3:
        fx = W / 1000;
        fy = H / 1000;
        break;
    case 4:
        fx = W / 560;
        fy = H / 560;
        break;
    default:
        break;
    }
    LONG w, h;
    // Mode 5 reads the size as points (72 per inch at the device's pixels per inch). Mode 2 takes
    // it as pixels.
    if (_nFontRespond == 5) {
        w = whole(_fFontWidth * _nPixProInchX / 72);
        h = whole(_fFontHeight * _nPixProInchY / 72);
    } else if (_nFontRespond == 2) {
        w = whole(_fFontWidth);
        h = whole(_fFontHeight);
    } else if (beta != 0) {
        // Blends the two factors by the angle. At β = 90, t is 180°, so the width uses fy and the
        // height uses fx, matching the turned glyphs.
        const double t = (beta + 90) * kDeg;
        w = whole(std::sqrt(std::pow(fx * std::sin(t), 2) + std::pow(fy * std::cos(t), 2)) * _fFontWidth);
        h = whole(std::sqrt(std::pow(fy * std::sin(t), 2) + std::pow(fx * std::cos(t), 2)) * _fFontHeight);
    } else {
        w = whole(fx * _fFontWidth);
        h = whole(fy * _fFontHeight);
    }
    // Kept for shadowD, which measures a negative shadow depth against this height.
    _nFontPixHeight = h;
    // The escapement is in tenths of a degree.
    const LONG esc = beta > 0 ? whole(beta * 10) : 0;
    std::uint32_t design = _nFontDesign;
    bool strike = false, underline = false, italic = false;
    // The decimal digits of the design code are flags: thousands strike out, hundreds underline,
    // tens italic. The units pick the weight (1 light, 2 bold, anything else normal). 1112 gives a
    // bold, italic, underlined, struck-out font.
    if (design >= 1000) {
        strike = true;
        design -= 1000;
    }
    if (design >= 100) {
        underline = true;
        design -= 100;
    }
    if (design >= 10) {
        italic = true;
        design -= 10;
    }
    const int weight = design == 1 ? FW_LIGHT : design == 2 ? FW_BOLD : FW_NORMAL;
    DWORD quality = PROOF_QUALITY;
    // Only quality values 1, 3 and 4 pass through. Any other value gives PROOF_QUALITY.
    if (_nFontQuality == 4 || _nFontQuality == 3 || _nFontQuality == 1)
        quality = _nFontQuality;
    DWORD pitch = 0;
    const char* face = nullptr;
    if (_uFont.kind == FontArg::Number) {
        // A numeric font goes in as pitch and family with no face name. An empty face string also
        // leaves the face null, so GDI chooses.
        pitch = static_cast<DWORD>(static_cast<long long>(_uFont.number));
    } else if (_uFont.kind == FontArg::Face) {
        if (!_uFont.face.empty())
            face = _uFont.face.c_str();
    }
    // The platform's TrueType faces are always available: TrueType only.
    _pFont = CreateFontA(-h, w, esc, esc, weight, italic, underline, strike, DEFAULT_CHARSET, OUT_TT_ONLY_PRECIS,
                         CLIP_STROKE_PRECIS, quality, pitch, face);
    return *this;
}

namespace {
// Maps an alignment code to the offset of the reference point within a w × h box. For a 100 × 40
// box, code 4 gives (100, 40), code 10 gives (50, 20), and 0 or any unlisted code gives (0, 0).
void alignOffset(int align, double w, double h, double& dx, double& dy)
{
    dx = 0;
    dy = 0;
    switch (align) {
    case 1:
        dy = h / 2;
        break;
    case 2:
        dy = h;
        break;
    case 3:
        dx = w / 2;
        dy = h;
        break;
    case 4:
        dx = w;
        dy = h;
        break;
    case 5:
        dx = w;
        dy = h / 2;
        break;
    case 6:
        dx = w;
        break;
    case 7:
        dx = w / 2;
        break;
    case 10:
        dx = w / 2;
        dy = h / 2;
        break;
    default:
        break;
    }
}
} // namespace

// Subtracting the offset turns the aligned point into the box's reference corner.
Graphics& Graphics::getOriginPoint(double& x, double& y, double width, double height, int align)
{
    double dx, dy;
    alignOffset(align, width, height, dx, dy);
    x -= dx;
    y -= dy;
    return *this;
}

Graphics& Graphics::getOriginPointAngle(double& x, double& y, double width, double height, int align)
{
    double dx, dy;
    alignOffset(align, width, height, dx, dy);
    // The offset turns with the text: the font's escapement turns it clockwise on the y-up canvas.
    const double t = (correctedFontAngle() + 90) * kDeg;
    // At angle 0, t is 90°, so ex = dx and ey = dy (rounded by whole), which is the same result as
    // getOriginPoint.
    const LONG ex = whole(dx * std::sin(t) - dy * std::cos(t));
    const LONG ey = whole(dx * std::cos(t) + dy * std::sin(t));
    x -= ex;
    y -= ey;
    return *this;
}

// ---- State setters ----

Graphics& Graphics::setFillColor(const ColorArg& c)
{
    // In black-and-white mode, fill and gradient colours are turned to grey, whereas line, text,
    // hatch and shadow colours are not changed at all.
    _nFillColor = colorOf(c);
    if (_lBlackWhite)
        _nFillColor = changeRgb2Gray(_nFillColor);
    return *this;
}

Graphics& Graphics::setGradientColor(const ColorArg& c)
{
    _nGradientColor = colorOf(c);
    if (_lBlackWhite)
        _nGradientColor = changeRgb2Gray(_nGradientColor);
    return *this;
}

Graphics& Graphics::setBackgroundColor(const ColorArg& c)
{
    _nBackgrColor = colorOf(c);
    return setBackgroundColor();
}

// Pushes the current background to the device and, when one exists, to the backing memory DC. It
// is also called after a bitmap rebuild.
Graphics& Graphics::setBackgroundColor()
{
    if (_lBlackWhite)
        _nBackgrColor = changeRgb2Gray(_nBackgrColor);
    if (_oDevice)
        _oDevice->setBackground(_nBackgrColor);
    if (_pRefreshMemDc)
        SetBkColor(_pRefreshMemDc, _nBackgrColor);
    return *this;
}

Graphics& Graphics::setLineColor(const ColorArg& c)
{
    // While black-and-white is on, this request is dropped, which keeps the colour set by
    // setBlackAndWhite.
    if (!_lBlackWhite)
        _nLineColor = colorOf(c);
    return *this;
}

Graphics& Graphics::setStringColor(const ColorArg& c)
{
    if (!_lBlackWhite)
        _nTextColor = colorOf(c);
    return *this;
}

Graphics& Graphics::setFillHatchColor(const ColorArg& c)
{
    if (!_lBlackWhite)
        _nFillHatchCol = colorOf(c);
    return *this;
}

// Appends to the shared table and returns the new entry's 1-based code, the table's new length.
// Channels are cast to 8 bits, so 300 is stored as 44.
int Graphics::setColorCode(int red, int green, int blue)
{
    auto& t = gaFarbTabelle();
    if (t.empty())
        SETCOLORARRAY();
    t.push_back(ColorEntry{static_cast<std::uint8_t>(red), static_cast<std::uint8_t>(green),
                           static_cast<std::uint8_t>(blue)});
    return static_cast<int>(t.size());
}

Graphics& Graphics::setFillHatch(int code)
{
    _nFillPattern = code;
    return *this;
}

// Entries not given keep their earlier values. Rows are stored bottom-up: rows[0][0] lands at
// index 56 and rows[7][0] at index 0.
Graphics& Graphics::setFillPattern(const std::vector<std::vector<ColorArg>>& rows)
{
    // At most 8 rows of 8 colours reach the pattern; the rest is ignored.
    for (std::size_t i = 0; i < rows.size() && i < 8; ++i) {
        for (std::size_t j = 0; j < rows[i].size() && j < 8; ++j) {
            const ColorArg& c = rows[i][j];
            const std::uint32_t v = c.isCode ? changeNum2Bgr(c.code) : changeColor2Bgr(c.color);
            _aFillPattern[(7 - i) * 8 + j] = v;
        }
    }
    return *this;
}

Graphics& Graphics::setLineWidth(int width)
{
    _nLineWidth = width;
    return *this;
}

Graphics& Graphics::setLinePattern(int style)
{
    _nLinePattern = style;
    return *this;
}

Graphics& Graphics::setLineCap(int cap)
{
    // Any cap other than 1 or 2, including 0, gives the value set by init.
    _nLineCap = cap == 1 ? 0x10000 : cap == 2 ? 0x11100 : 0x11200;
    return *this;
}

Graphics& Graphics::setRasterMode(int mode)
{
    if (!_lBlackWhite)
        _nRasterMode = mode;
    return *this;
}

Graphics& Graphics::setMarkerSize(double points)
{
    _fMarkerSize = points;
    return *this;
}

Graphics& Graphics::setMarkerSurface(int code)
{
    _nMarkerSurf = code;
    return *this;
}

Graphics& Graphics::setMarkerLineWidth(int width)
{
    _nMarkerLineWidth = width;
    return *this;
}

Graphics& Graphics::setStringShadow(double depth, const ColorArg& color, int direction)
{
    _fShadowDepth = depth;
    _nShadowDir = direction;
    if (!_lBlackWhite)
        _nShadowColor = colorOf(color);
    return *this;
}

// Only the arguments given change the state, and a font of kind None keeps the current font. The
// font object is rebuilt on every call, even when nothing changed.
Graphics& Graphics::setStringFont(const FontArg& font, std::optional<double> width, std::optional<double> height,
                                  std::optional<double> design, std::optional<double> sizeMode,
                                  std::optional<double> angle, std::optional<double> quality)
{
    if (font.kind != FontArg::None)
        _uFont = font;
    if (width)
        _fFontWidth = *width;
    if (height)
        _fFontHeight = *height;
    if (design)
        _nFontDesign = static_cast<std::uint32_t>(whole(*design));
    if (sizeMode)
        _nFontRespond = static_cast<std::uint32_t>(whole(*sizeMode));
    if (angle)
        _fFontAngle = *angle;
    if (quality)
        _nFontQuality = static_cast<std::uint32_t>(whole(*quality));
    return internGenStringFont();
}

Graphics& Graphics::setWorldSystem(double factorX, double factorY)
{
    _fFactorX = factorX;
    _fFactorY = factorY;
    return *this;
}

Graphics& Graphics::setWorldOrigin(double x, double y)
{
    // The origin is rounded to whole pixels, and the drawing offsets follow at once.
    _nOriginX = whole(x);
    _nOriginY = whole(y);
    _nOffsetX = _oOrigin.x + _nOriginX;
    _nOffsetY = _oOrigin.y + _nOriginY;
    return *this;
}

// Spreads 1000 world units over each axis. An 800 × 600 canvas gets factors 0.8 and 0.6, and the
// origin goes to (400, 300) when centred, otherwise to (1, 1).
Graphics& Graphics::setWorldSysNorm(std::optional<bool> centre)
{
    const bool c = centre.value_or(false);
    const double W = _oDim.cx, H = _oDim.cy;
    setWorldSystem(W / 1000, H / 1000);
    if (c)
        setWorldOrigin(W / 2, H / 2);
    else
        setWorldOrigin(1, 1);
    return *this;
}

Graphics& Graphics::setClipRegion()
{
    return setClipRegion(0, 0, _oDim.cx, _oDim.cy, 0);
}

// Unlike the paint methods, the clip object is not passed to run(). The method does nothing with
// it after constructing it.
Graphics& Graphics::setClipRegion(double x, double y, double width, double height, int world, int align)
{
    ObjectClipRegion clip(this, _oDevice, x, y, width, height, world, align);
    return *this;
}

Graphics::ClipState Graphics::saveClip() const
{
    return ClipState{_nClipX, _nClipY, _nClipWidth, _nClipHeight, _lClipSet};
}

// The saved values are passed back with world 0, so they are read as device units. A state with no
// clip clears the region instead.
Graphics& Graphics::restoreClip(const ClipState& clip)
{
    if (!clip.set)
        return clearClipRegion();
    return setClipRegion(static_cast<std::int32_t>(clip.x), static_cast<std::int32_t>(clip.y),
                         static_cast<std::int32_t>(clip.width), static_cast<std::int32_t>(clip.height), 0);
}

Graphics& Graphics::clearClipRegion()
{
    ObjectClipNone none(this, _oDevice);
    return *this;
}

// Switching off only clears the flag, so the grey colours stay until they are set again. Switching
// on resets the colours and the raster mode, then applies the background.
Graphics& Graphics::setBlackAndWhite(bool on)
{
    if (!on) {
        _lBlackWhite = false;
        return *this;
    }
    _lBlackWhite = true;
    _nBackgrColor = changeNum2Rgb(15);
    _nLineColor = changeNum2Rgb(16);
    _nTextColor = changeNum2Rgb(16);
    _nShadowColor = changeNum2Rgb(7);
    _nFillColor = changeNum2Rgb(7);
    _nFillHatchCol = changeNum2Rgb(16);
    _nRasterMode = 13;
    return setBackgroundColor();
}

// ---- Getters ----

double Graphics::getPhysCoordX(double v) const { return v * _fFactorX + _nOriginX; }
// Physical = world × factor + origin; the world getters below invert this. getWorldPoint converts
// points to world units: 72 points at 96 pixels per inch and factor 1 give 96.
double Graphics::getPhysCoordY(double v) const { return v * _fFactorY + _nOriginY; }
double Graphics::getWorldCoordX(double p) const { return (p - _nOriginX) / _fFactorX; }
double Graphics::getWorldCoordY(double p) const { return (p - _nOriginY) / _fFactorY; }
double Graphics::getWorldPointX(double points) const { return points / _fFactorX * (_nPixProInchX / 72.0); }
double Graphics::getWorldPointY(double points) const { return points / _fFactorY * (_nPixProInchY / 72.0); }

// -1 means no device.
int Graphics::getDeviceType() const { return _oDevice ? _oDevice->deviceType() : -1; }

double Graphics::getStringWidth(const std::string& text)
{
    // The last argument puts the string object in measuring mode. Without a device, the value
    // returned is whatever the object holds after construction.
    ObjectString o(this, 0.0, 0.0, text, std::nullopt, std::nullopt, true);
    if (_oDevice)
        _oDevice->draw(o);
    const double v = o._fWeite;
    o.destroy();
    return v;
}

double Graphics::getStringHeight(const std::string& text)
{
    ObjectString o(this, 0.0, 0.0, text, std::nullopt, std::nullopt, true);
    if (_oDevice)
        _oDevice->draw(o);
    const double v = o._fHoehe;
    o.destroy();
    return v;
}

// ---- Paint methods ----

Graphics& Graphics::paintRectangle(double x, double y, double width, double height, int fill, int align)
{
    ObjectRectangle o(this, x, y, width, height, fill, align, 0);
    return run(o);
}

Graphics& Graphics::paintRectangleAligned(double x1, double y1, double x2, double y2, int fill, int align)
{
    ObjectRectangle o(this, x1, y1, x2, y2, fill, align, 1);
    return run(o);
}

Graphics& Graphics::paintLine(double x1, double y1, double x2, double y2)
{
    ObjectLine o(this, x1, y1, x2, y2);
    return run(o);
}

Graphics& Graphics::paintEraseCanvas()
{
    ObjectEraseCanvas o(this);
    return run(o);
}

Graphics& Graphics::paintGradientCanvas(std::optional<double> intensity, std::optional<int> direction)
{
    // In black-and-white mode the intensity is forced to 5 and the background is white only while
    // the canvas is drawn. The saved colour is restored before the object is destroyed.
    const COLORREF bg = _nBackgrColor;
    if (_lBlackWhite) {
        intensity = 5.0;
        _nBackgrColor = packRgb(255, 255, 255);
    }
    ObjectGradientCanvas o(this, intensity, direction);
    if (_oDevice)
        _oDevice->draw(o);
    if (_lBlackWhite)
        _nBackgrColor = bg;
    o.destroy();
    return *this;
}

Graphics& Graphics::paintSpotCanvas(std::optional<double> intensity, std::optional<int> mode)
{
    const COLORREF bg = _nBackgrColor;
    if (_lBlackWhite) {
        intensity = 5.0;
        _nBackgrColor = packRgb(255, 255, 255);
    }
    ObjectSpotCanvas o(this, intensity, mode);
    if (_oDevice)
        _oDevice->draw(o);
    if (_lBlackWhite)
        _nBackgrColor = bg;
    o.destroy();
    return *this;
}

Graphics& Graphics::paintFrameCanvas()
{
    ObjectFrameCanvas o(this);
    return run(o);
}

Graphics& Graphics::paintMarker(double x, double y)
{
    ObjectMarker o(this, x, y);
    return run(o);
}

Graphics& Graphics::paintString(double x, double y, const std::string& text, int align, int backMode)
{
    ObjectString o(this, x, y, text, align, backMode, false);
    return run(o);
}

// A negative depth is relative to the font's pixel height: -10 with a 30-pixel font gives 10 × 30
// / 200 = 1.5. A positive depth is halved, so 4 gives 2.
double Graphics::shadowD() const
{
    if (_fShadowDepth < 0)
        return std::abs(_fShadowDepth) * _nFontPixHeight / 200.0;
    return _fShadowDepth / 2.0;
}

void Graphics::shadowOffset(double t, double x, double y, double& sx, double& sy, double& tx, double& ty) const
{
    // The shadow point (sx, sy) and the text point (tx, ty) are moved in opposite diagonal
    // directions by t, converted to world units. The direction picks the diagonal, and directions
    // 0, 7 and any unlisted value use the default.
    const double dx = t / _fFactorX, dy = t / _fFactorY;
    switch (_nShadowDir) {
    case 2:
    case 4:
        sx = x - dx, sy = y - dy, tx = x + dx, ty = y + dy;
        break;
    case 1:
    case 5:
        sx = x - dx, sy = y + dy, tx = x + dx, ty = y - dy;
        break;
    case 3:
    case 6:
        sx = x + dx, sy = y + dy, tx = x - dx, ty = y - dy;
        break;
    default:
        sx = x + dx, sy = y - dy, tx = x - dx, ty = y + dy;
        break;
    }
}

Graphics& Graphics::paintStringShadow(double x, double y, const std::string& text, int align)
{
    const double d = shadowD();
    double sx, sy, tx, ty;
    shadowOffset(d, x, y, sx, sy, tx, ty);
    const COLORREF text0 = _nTextColor;
    // The shadow is drawn first in the shadow colour, then the text colour is restored and the
    // text is drawn over it.
    _nTextColor = _nShadowColor;
    ObjectString shadow(this, sx, sy, text, align, 10, false);
    run(shadow);
    _nTextColor = text0;
    ObjectString front(this, tx, ty, text, align, 10, false);
    return run(front);
}

Graphics& Graphics::paintString3D(double x, double y, const std::string& text, int align)
{
    const double d = shadowD();
    const COLORREF text0 = _nTextColor;
    _nTextColor = _nShadowColor;
    double lastX = -1, lastY = -1;
    // Stacks copies in half-unit steps from +d to about -d. With d = 2, t runs 2, 1.5, … -1.5,
    // which is eight steps. A copy is drawn only when both its floored x and floored y differ from
    // those of the last copy drawn, so copies landing on the same pixel row or column are skipped.
    for (double t = d; t >= 0.5 - d; t -= 0.5) {
        double sx, sy, tx, ty;
        shadowOffset(t, x, y, sx, sy, tx, ty);
        const double fx = std::floor(sx), fy = std::floor(sy);
        if (fx != lastX && fy != lastY) {
            ObjectString copy(this, sx, sy, text, align, 10, false);
            run(copy);
            lastX = fx;
            lastY = fy;
        }
    }
    _nTextColor = text0;
    double sx, sy, tx, ty;
    // The front text sits at the text point for t = d, just past the last copy.
    shadowOffset(d, x, y, sx, sy, tx, ty);
    ObjectString front(this, tx, ty, text, align, 10, false);
    return run(front);
}

Graphics& Graphics::paintSpotArea(double x, double y, double width, double height, std::optional<double> intensity,
                                  int align, std::optional<int> mode)
{
    const ClipState saved = saveClip();
    // The clip is taken in world units only when a world factor differs from 1. The spot canvas is
    // drawn through that clip, and the earlier clip is then put back.
    const int world = (_fFactorX != 1.0 || _fFactorY != 1.0) ? 1 : 0;
    setClipRegion(x, y, width, height, world, align);
    paintSpotCanvas(intensity, mode);
    return restoreClip(saved);
}
