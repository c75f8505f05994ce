// TextBoxMB: a modal message dialog that lays itself out at run time: a caption, a wrapped text (as
// in the wait box), an optional picture left of the text and a right-aligned row of up to eight
// buttons on a band of the menu colour. A button is given by its caption or by the number of a
// standard message-box button, which then carries the system's own caption for it. After Show the
// dialog's Result is the number (1 to 8) of the button that closed it.
#pragma once

#include "classlib/waitBox.h"
#include "platform/gui/formWindow.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// A button argument: nothing (no button), a caption, or a standard button number (1 OK, 2 Cancel,
// 3 Abort, 4 Retry, 5 Ignore, 6 Yes, 7 No, 9 Help).
using BoxButton = std::variant<std::monostate, std::string, int>;

class TextBoxMB : public DialogWindow {
public:
    // caption: none gives an empty caption; text: none gives "Click!" (texts from the language file's
    // TEXTBOXMB_STRING: 1 "Click!", 2 "Close"). prefix starts every
    // continuation line of a wrapped source line. width: the wrap width (fitted to the button row).
    // buttonWidth below 50 means 100. Without any button, button 1 is "Close".
    TextBoxMB(Window* owner, std::optional<std::string> caption, std::optional<std::string> text,
              const std::string& prefix = {}, int width = 400, int buttonWidth = 100, const BoxPicture& picture = {},
              const std::array<BoxButton, 8>& buttons = {});
    ~TextBoxMB() override;

    // Runs the dialog modally; afterwards pending messages are handled once.
    void Show() override;
    void Expose(Event& event) override;
    void Destroy() override;

    // Ends the dialog with the result n (the method each button runs: BUT1 ... BUT8).
    void but(int n) { EndDialog(n); }

    // The buttons in creation order (highest number first), and button n (null when absent).
    const std::vector<std::unique_ptr<PushButton>>& buttonList() const { return _aButtons; }
    PushButton* button(int n) const;
    FixedText* textControl() const { return _oText.get(); }
    Control* pictureControl() const;
    // The layout: wrap width after fitting, button width, text size.
    int wrapWidth() const { return _nWidth; }
    int buttonWidth() const { return _nButtonWidth; }

private:
    std::vector<std::unique_ptr<PushButton>> _aButtons;
    std::unique_ptr<FixedText> _oText;
    std::unique_ptr<FixedIcon> _oFixedIcon;
    std::unique_ptr<FixedBitmap> _oFixedBitmap;
    int _nWidth = 400;
    int _nButtonWidth = 100;
};

// Control ids: text 1230, picture 2376, button n: 7316 - n.
constexpr int TEXTBOXMB_TEXT_ID = 1230;
constexpr int TEXTBOXMB_PICTURE_ID = 2376;

// The system's caption of a standard button (1 OK, 2 Cancel, 3 Abort, 4 Retry, 5 Ignore, 6 Yes, 7 No,
// 9 Help) in the system's language, "&" removed; empty for any other number. All captions are read
// once, on the first call, and kept for the run.
std::string getMsgString(int buttonNumber);
