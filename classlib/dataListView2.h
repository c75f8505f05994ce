// DataListView2: the data list view with its own column layout and font handling. Each field of the
// server gets a column captioned in proper case and sized in pixels from the field's length and the
// average glyph width of the list view's font, widened to its caption; a new font lays the columns
// out again and reloads the rows.
#pragma once

#include "platform/gdi/gdi.h"
#include "platform/gui/dataListView.h"

#include <memory>
#include <string>

// Sizes column number columnNumber (1-based) of the list view in pixels from the column's width in
// characters (clamped to 4 ... 50) and the list view's font; the column keeps and returns that width
// in characters. Without a list view nothing is measured: the column's width becomes 0 and 0 is
// returned.
int calculateNewWidth(ListViewColumn& column, int columnNumber, DataListView* listView);

// First letter of each word upper case, the other letters lower case (words are parted by blanks).
std::string properCase(const std::string& text);

class DataListView2 : public DataListView {
public:
    DataListView2(Window* owner, int id, POINT origin, SIZE size);
    ~DataListView2() override;

    // One column per field of the server, each sized by calculateNewWidth at its own position.
    void AutoLayout() override;

    // The font last given (nullptr: none given yet).
    std::shared_ptr<const Font> font() const { return _oFont; }
    // Sets the list view's font (nullptr: the default GUI font), rescaling the control to it when
    // rescale is TRUE, lays the columns out again and reloads the rows. The same font object again
    // changes nothing. Returns the font kept.
    std::shared_ptr<const Font> font(std::shared_ptr<const Font> newFont, bool rescale = false);
    // The font assignment: never rescales the control; returns the font given.
    std::shared_ptr<const Font> assignFont(std::shared_ptr<const Font> newFont);

private:
    std::shared_ptr<const Font> _oFont;
    HFONT _pOwnFont = nullptr; // the font handle made for _oFont
};
