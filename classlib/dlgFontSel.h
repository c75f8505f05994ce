// The font chooser: prepares the font dialog with a starting font (a face name with a style code, or
// a font string), shows it, and reports the chosen font as single values, as a platform font and as
// a font string that the constructor reads again.
//
// Font string: weight, height and width in four-character fields padded on the left with zeros
// (a negative number keeps its sign in front: -013), "T" or "F" for italic, then the face name
// (trailing blanks removed). Weight 400, height 20, width 0, upright Times New Roman:
// "040000200000FTimes New Roman".
#pragma once

#include "platform/gdi/gdi.h"
#include "platform/gui/window.h"

#include <cstdint>
#include <optional>
#include <string>

// Flags of the font dialog.
constexpr DWORD CF_SCREENFONTS = 0x00000001;
constexpr DWORD CF_INITTOLOGFONTSTRUCT = 0x00000040;
constexpr DWORD CF_SCRIPTSONLY = 0x00000400;
constexpr DWORD CF_LIMITSIZE = 0x00002000;
constexpr DWORD CF_FIXEDPITCHONLY = 0x00004000;
constexpr DWORD CF_TTONLY = 0x00040000;

// The settings of the font dialog.
struct CHOOSEFONTBLOCK
{
    DWORD lStructSize = 60;
    HWND hwndOwner = nullptr;
    HDC hDC = nullptr;
    LOGFONT* lpLogFont = nullptr;
    int iPointSize = 0;
    DWORD Flags = 0;
    COLORREF rgbColors = 0;
    WORD nFontType = 0;
    int nSizeMin = 0;
    int nSizeMax = 0;
};

class DlgFontSel
{
  public:
    // fontOrFace: a font string (it begins with a digit) or a face name; none or empty: "Times New
    // Roman". style: used only for a face name: 10 added for italic; of the rest 1 light, 2 bold,
    // anything else normal. The starting size is 10 points.
    explicit DlgFontSel(Window* owner, const std::optional<std::string>& fontOrFace = std::nullopt,
                        std::optional<int> style = std::nullopt);

    // Shows the font dialog (modal). TRUE when the user confirmed a font; Cancel leaves the
    // starting font as it was and reports nothing chosen.
    bool show();

    // Options for the next show (and every later one).
    DlgFontSel& trueTypeFonts();
    DlgFontSel& fixedPitchFonts();
    DlgFontSel& variablePitchFonts();

    // The chosen font, while the last show ended with OK; empty values otherwise.
    LONG weight() const;
    LONG height() const; // negative: character height, as the system reports it
    LONG width() const;
    bool italic() const;
    std::string fontName() const;
    // A new platform font of the choice each call (also kept in the object); none when nothing is chosen.
    std::optional<Font> font();
    std::string fontToString() const;

    // The dialog's settings as the next show uses them.
    const CHOOSEFONTBLOCK& chooseFont() const { return _pChooseFont; }
    const LOGFONT& logFont() const { return _pLogFont; }

  private:
    Window* _pOwner;
    CHOOSEFONTBLOCK _pChooseFont;
    LOGFONT _pLogFont;
    bool _lChosen = false;
    std::optional<Font> _oFont;
};
