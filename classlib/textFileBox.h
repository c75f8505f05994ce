// TextFileBox: a window of its own that shows a text file's text read-only in a scrollable text field that
// fills the window, with the program's icon and the caption its owner gives. The program's way of
// showing a text file when no program of the system can. Escape closes it, as the caption's close
// box does (a window manager may give it none).
#pragma once

#include "platform/gui/controls.h"
#include "platform/gui/window.h"

#include <memory>
#include <string>

class TextFileBox : public ChildAppWindow {
public:
    TextFileBox();
    ~TextFileBox() override;

    // Shows the text (UTF-8, any line ends; read by the caller from the file it opened) from its first
    // line under the caption and brings the window to the top. The first showing centres the window on
    // the screen. The text of the last showing, given again, is not set anew: the field keeps it as
    // it is, scrolled where the user left it. The field lays out each line as a whole whenever it
    // is drawn: the caller gives no line of more than a few thousand characters. FALSE when the
    // window is gone.
    bool zeige(const std::string& text, const std::string& caption);

    MultiLineEdit* textControl() const { return _oText.get(); }

    void Resize(Event& event) override;
    void KeyDown(Event& event) override;
    void Destroy() override;

private:
    bool _lGezeigt = false;
    std::string _cText; // the text the field was given last
    std::unique_ptr<MultiLineEdit> _oText;
};

// Control id of the text field.
constexpr int TEXTFILEBOX_TEXT_ID = 100;
