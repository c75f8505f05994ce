// Dialog layouts: our own text format for the forms of the program's dialog and data windows, its
// loader, the conversion of dialog units to pixels, and the table of font faces we substitute.
//
// A layout file (resources/layouts/<name>.layout, staged to ProgData/layouts/) describes one form:
//
//   # comment lines and blank lines are ignored
//   form DLGASCII_VO                      the layout's name (matched without regard to case)
//   caption "Analyse"                     the window's default caption (optional)
//   font "MS Shell Dlg" 8                 the layout font: face and size in points
//   size 20 14 300 200                    x, y, width, height of the form in dialog units
//   style caption sysmenu thickframe      window style words (free list)
//   control 101 PushButton BUTBEENDEN "Beenden" 10 180 50 14 tabstop
//           id  class      name       default caption  x y w h  style words...
//
// Texts are in double quotes, with \" and \\ inside; a caption may be "" (none). Control classes are
// the platform's: PushButton, FixedText, SingleLineEdit, MultiLineEdit, CheckBox, RadioButton,
// GroupBox, HorizontalSlider, ListBox, FixedIcon, FixedBitmap. Positions and sizes are dialog units of
// the layout font from the form's top left, y down: one horizontal unit is a quarter of the font's
// average character width, one vertical unit an eighth of its height. Style words the controls know:
// tabstop, group, default, readonly, number, center, right, autohscroll, vscroll, hscroll, border,
// sunken, multiline, wordwrap, hidden, disabled, bitmap, icon, keepvscroll (a list keeps its vertical
// scroll bar when there is nothing to scroll).
#pragma once

#include "platform/sys/wintypes.h"

#include <string>
#include <vector>

struct LayoutControl
{
    int id = 0;
    std::string className;
    std::string name;
    std::string caption;
    int x = 0, y = 0, width = 0, height = 0; // dialog units
    std::vector<std::string> styles;         // lower case

    bool HasStyle(const std::string& style) const;
};

struct FormLayout
{
    std::string name;
    std::string caption;
    std::string fontFace = "MS Shell Dlg";
    int fontPoints = 8;
    int x = 0, y = 0, width = 0, height = 0; // dialog units
    std::vector<std::string> styles;
    std::vector<LayoutControl> controls; // in file order (the tab order)

    const LayoutControl* Find(int id) const;
    bool HasStyle(const std::string& style) const;

    // Reads a layout from its text. FALSE with an error text naming the line on bad input.
    static bool Parse(const std::string& text, FormLayout& layout, std::string& error);
    // Reads the layout of that name from the layout folder (file name: the name in lower case with
    // ".layout"; the name is matched without regard to case). FALSE with an error text.
    static bool Load(const std::string& name, FormLayout& layout, std::string& error);
};

// The folder of the layout files (ends with "/"). Default: ProgData/layouts/ beside the executable.
void SetLayoutFolder(const std::string& folder);
std::string LayoutFolder();
// Layouts registered from text take precedence over files of the same name (tests, built-in forms).
void RegisterLayoutText(const std::string& name, const std::string& text);

// The face the layer uses for a face the program names: "MS Shell Dlg", "MS Shell Dlg 2" and
// "MS Sans Serif" -> "Liberation Sans"; "Arial" -> "Liberation Sans"; "Times New Roman" ->
// "Liberation Serif"; "Courier New" -> "Liberation Mono"; every other face as named.
std::string SubstituteFontFace(const std::string& face);

// Dialog base units of a font: the average character width and the character height in pixels.
SIZE DialogBaseUnits(const std::string& face, int points);
// A rectangle in dialog units of the layout's font, in pixels (left, top, right, bottom; y down).
RECT DialogUnitsToPixels(const FormLayout& layout, int x, int y, int width, int height);
