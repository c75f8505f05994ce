/*
 * Builds a starting logical font and the dialog settings, runs the platform font dialog and
 * reports the choice. The constructor reads a font string or a face name with a style code. show
 * copies the record into a Font for the dialog and writes confirmed values back into the same
 * record; the getters read it only while _lChosen is set. fontToString writes the fields in the
 * layout the constructor parses, so its string can start a new DlgFontSel.
 */
#include "classlib/dlgFontSel.h"

#include "platform/gui/standardDialogs.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* kDefaultFace = "Times New Roman";

void setFace(LOGFONT& lf, const std::string& face)
{
    std::memset(lf.lfFaceName, 0, sizeof lf.lfFaceName);
    // strncpy stops after 31 bytes, and the earlier memset supplies the terminator when the face
    // is longer.
    std::strncpy(lf.lfFaceName, face.c_str(), LF_FACESIZE - 1); // at most 31 characters
}

// A field of the font string read as a number from its start (leading zeros and a minus sign allowed).
LONG field(const std::string& text, std::size_t from)
{
    if (from >= text.size())
        return 0;
    // Each field is four characters wide, so "-013" reads as -13 and "0400" as 400; a start past
    // the end yields 0.
    const std::string part = text.substr(from, 4);
    return static_cast<LONG>(std::strtol(part.c_str(), nullptr, 10));
}

// Multiply, then divide to the nearest whole number (halves away from zero).
LONG mulDiv(LONG value, LONG numerator, LONG denominator)
{
    const long long product = static_cast<long long>(value) * numerator;
    const long long half = denominator / 2;
    // 10 * 96 / 72 = 13.33 gives 13, and -13 * 72 / 96 = -9.75 gives -10.
    return static_cast<LONG>(product >= 0 ? (product + half) / denominator : (product - half) / denominator);
}

int screenDpi(Window* owner)
{
    HWND hwnd = owner != nullptr ? owner->Handle() : nullptr;
    HDC dc = GetDC(hwnd);
    int dpi = 0;
    if (dc != nullptr) {
        dpi = GetDeviceCaps(dc, LOGPIXELSY);
        ReleaseDC(hwnd, dc);
    } else if (HDC screen = CreateDCA("DISPLAY", nullptr, nullptr, nullptr)) {
        dpi = GetDeviceCaps(screen, LOGPIXELSY);
        DeleteDC(screen);
    }
    // The owner's DC comes first, a display DC second, and 96 is used when neither reports a
    // value.
    return dpi > 0 ? dpi : 96;
}

// Points of a logical height at the screen's 96 dots per inch.
int pointsOf(LONG height)
{
    const LONG pixels = height < 0 ? -height : height;
    return static_cast<int>(mulDiv(pixels, 72, 96));
}

} // namespace

DlgFontSel::DlgFontSel(Window* owner, const std::optional<std::string>& fontOrFace, std::optional<int> style)
    : _pOwner(owner)
{
    std::string face = fontOrFace.has_value() && !fontOrFace->empty() ? *fontOrFace : kDefaultFace;
    // Ten points as a negative character height: at 96 dpi, -mulDiv(10, 96, 72) = -13.
    LONG height = -mulDiv(10, screenDpi(owner), 72);
    LONG width = 0;
    LONG weight = FW_NORMAL;
    bool italic = false;
    if (!face.empty() && std::isdigit(static_cast<unsigned char>(face[0]))) {
        const std::string text = face;
        weight = field(text, 0);
        height = field(text, 4);
        width = field(text, 8);
        // "0700-0130000TArial" gives weight 700, height -13, width 0, italic, face "Arial".
        italic = text.size() > 12 && text[12] == 'T';
        face = text.size() > 13 ? text.substr(13) : std::string();
    } else if (style.has_value()) {
        int code = *style;
        // Code 12 means italic and bold (700), 11 italic and light (300), and 5 normal weight.
        if (code >= 10) {
            italic = true;
            code -= 10;
        }
        if (code == 1)
            weight = 300;
        else if (code == 2)
            weight = 700;
    }
    _pLogFont = LOGFONT{};
    _pLogFont.lfHeight = height;
    _pLogFont.lfWidth = width;
    _pLogFont.lfEscapement = 0;
    _pLogFont.lfOrientation = 0;
    _pLogFont.lfWeight = weight;
    _pLogFont.lfItalic = italic ? 1 : 0;
    _pLogFont.lfUnderline = 0;
    _pLogFont.lfStrikeOut = 0;
    _pLogFont.lfCharSet = 1;
    _pLogFont.lfOutPrecision = 0;
    _pLogFont.lfClipPrecision = 0;
    _pLogFont.lfQuality = 0;
    _pLogFont.lfPitchAndFamily = 0;
    setFace(_pLogFont, face);

    _pChooseFont.hwndOwner = owner != nullptr ? owner->Handle() : nullptr;
    _pChooseFont.lpLogFont = &_pLogFont;
    _pChooseFont.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_SCRIPTSONLY | CF_LIMITSIZE;
    _pChooseFont.nSizeMin = 4;
    _pChooseFont.nSizeMax = 22;
}

bool DlgFontSel::show()
{
    const LOGFONT& lf = _pLogFont;
    // The bold flag is set from weight 600 up, then the exact height, width and weight replace
    // what the point size and flag produced.
    Font start(lf.lfFaceName, pointsOf(lf.lfHeight), lf.lfWeight >= 600, lf.lfItalic != 0);
    start.lfHeight = lf.lfHeight;
    start.lfWidth = lf.lfWidth;
    start.lfWeight = lf.lfWeight;
    start.lfCharSet = lf.lfCharSet;
    start.lfPitchAndFamily = lf.lfPitchAndFamily;
    StandardFontDialog dialog(_pOwner, start);
    if (_pChooseFont.Flags & CF_LIMITSIZE)
        dialog.SizeLimits(_pChooseFont.nSizeMin, _pChooseFont.nSizeMax);
    // Cancel leaves _pLogFont untouched, so the next show starts from the same font.
    _lChosen = dialog.Show();
    if (_lChosen) {
        const Font& chosen = dialog.ChosenFont();
        _pLogFont.lfHeight = chosen.lfHeight;
        _pLogFont.lfWidth = chosen.lfWidth;
        _pLogFont.lfWeight = chosen.lfWeight;
        _pLogFont.lfItalic = chosen.lfItalic != 0 ? 1 : 0;
        _pLogFont.lfUnderline = chosen.lfUnderline;
        _pLogFont.lfStrikeOut = chosen.lfStrikeOut;
        setFace(_pLogFont, chosen.lfFaceName);
    }
    return _lChosen;
}

DlgFontSel& DlgFontSel::trueTypeFonts()
{
    _pChooseFont.Flags |= CF_TTONLY;
    return *this;
}

DlgFontSel& DlgFontSel::fixedPitchFonts()
{
    _pChooseFont.Flags |= CF_FIXEDPITCHONLY;
    _pLogFont.lfPitchAndFamily |= FIXED_PITCH;
    return *this;
}

DlgFontSel& DlgFontSel::variablePitchFonts()
{
    _pLogFont.lfPitchAndFamily |= VARIABLE_PITCH;
    return *this;
}

LONG DlgFontSel::weight() const
{
    return _lChosen ? _pLogFont.lfWeight : 0;
}

LONG DlgFontSel::height() const
{
    return _lChosen ? _pLogFont.lfHeight : 0;
}

LONG DlgFontSel::width() const
{
    return _lChosen ? _pLogFont.lfWidth : 0;
}

bool DlgFontSel::italic() const
{
    return _lChosen && _pLogFont.lfItalic != 0;
}

std::string DlgFontSel::fontName() const
{
    return _lChosen ? std::string(_pLogFont.lfFaceName, strnlen(_pLogFont.lfFaceName, LF_FACESIZE)) : std::string();
}

std::optional<Font> DlgFontSel::font()
{
    if (!_lChosen) {
        _oFont.reset();
        return std::nullopt;
    }
    Font f(fontName(), pointsOf(height()), false, italic());
    f.lfHeight = height();
    f.lfWidth = width();
    // Weights fall into three steps: 250 becomes 300, 600 becomes 400, 800 becomes 700.
    if (weight() <= 300)
        f.lfWeight = 300; // light
    else if (weight() >= 700)
        f.lfWeight = 700; // bold
    else
        f.lfWeight = FW_NORMAL;
    _oFont = f;
    return _oFont;
}

std::string DlgFontSel::fontToString() const
{
    if (!_lChosen)
        return {};
    char numbers[64];
    std::snprintf(numbers, sizeof numbers, "%04ld%04ld%04ld", static_cast<long>(weight()),
                  static_cast<long>(height()), static_cast<long>(width()));
    std::string face = fontName();
    // A name of blanks only becomes empty: find_last_not_of returns npos, and npos + 1 is 0.
    face.erase(face.find_last_not_of(' ') + 1);
    return std::string(numbers) + (italic() ? "T" : "F") + face;
}
