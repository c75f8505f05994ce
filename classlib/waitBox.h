// WaitBox: a small non-modal message window that sizes itself to its text, with an optional picture
// beside the text and an optional count-down in its caption (one second per tick of its timer 1),
// after which it closes itself, or only hides when it was made to hide on close. The message
// service's error, success and notice boxes are wait boxes.
//
// Positions of the box's controls are canvas positions (lower left of the client area, y upward).
#pragma once

#include "platform/gui/controls.h"
#include "platform/gui/window.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A picture shown beside a text: an icon or a bitmap, read from a picture file (also one of the
// program's built-in pictures, ":/art/<name>.bmp"), shown at the given size.
struct BoxPicture {
    enum Kind { None, Icon, Bitmap };
    Kind kind = None;
    std::string file;
    int width = 0;
    int height = 0;
    static BoxPicture icon(std::string file, int width = 32, int height = 32) { return {Icon, std::move(file), width, height}; }
    static BoxPicture bitmap(std::string file, int width, int height) { return {Bitmap, std::move(file), width, height}; }
};

// The laid-out text of a wait box or message dialog.
struct BoxTextLayout {
    std::vector<std::string> aLines; // output lines, each as shown (a line keeps the blank after its last word)
    std::string cJoined;             // the lines, each followed by LF
    int nLineHeight = 0;
    int nTextWidth = 0;
    int nTextHeight = 0;
};

// Lays a text out for a wrap width: CR LF, "<LF>" and "<lf>" break lines, each source line is trimmed
// and wrapped at words (words are runs of characters between blanks) so that no line is wider than
// the width; a single word wider than the width stands on its own line shortened in the middle to
// its beginning, "..." and its end. With a prefix, every continuation line of a source line starts
// with it. measure gives the pixel size of a text.
BoxTextLayout layoutBoxText(const std::string& text, int width, const std::function<SIZE(const std::string&)>& measure,
                            const std::string& prefix = {});

// Text n of a class library window's section <cls>_STRING of the current language file; the fallback
// when no language file has it.
std::string classLibText(const std::string& windowClass, int number, const std::string& fallback);

class WaitBox : public ChildAppWindow {
public:
    // owner is accepted and ignored (the box has no owner). caption: none or blank = no caption.
    // text: laid out at once when given. seconds > 0: the count-down. width: the wrap width (below
    // 100 means 100). minShowSeconds: kept only with hideOnClose, above 0 and below seconds.
    WaitBox(Window* owner, std::optional<std::string> caption, std::optional<std::string> text, int seconds = 0,
            int width = 400, const BoxPicture& picture = {}, bool fixedWidth = false, bool imageRight = false,
            bool hideOnClose = false, int minShowSeconds = 0);
    ~WaitBox() override;

    // Lays the box out for a new text (blank: text 1 of WAITBOX_STRING, "Wait!") and sizes the window. With a minimum display
    // time still running, it first waits for it, handling window messages meanwhile.
    WaitBox& setText(const std::string& text);
    void textValue(const std::string& text) { setText(text); }
    // A new caption (a language change): with a count-down it becomes the caption base, and the
    // seconds left follow it at once.
    WaitBox& setCaption(const std::string& caption);
    // Starts the count-down again: the full count shows until the next tick.
    WaitBox& resetTimer();
    // The seconds left, not below 0.
    int timer() const;

    void Show() override;
    LRESULT Dispatch(Event& event) override;
    bool QueryClose(Event& event) override;
    void Destroy() override;

    // State, read by the message service and by tests.
    int seconds() const { return _nSeconds; }
    int ticks() const { return _nTicks; }
    int minShow() const { return _nMinShow; }
    int boxWidth() const { return _nBoxWidth; }
    int imageWidth() const { return _nImageWidth; }
    int imageHeight() const { return _nImageHeight; }
    const std::string& captionBase() const { return _cCaption; }
    bool hideOnClose() const { return _lHideOnClose; }
    bool hasTimer() const { return _lTimer; }
    FixedText* textControl() const { return _oText.get(); }
    Control* pictureControl() const;

private:
    int _nSeconds = 0;
    int _nTicks = 0;
    int _nMinShow = 0;
    int _nBoxWidth = 400;
    int _nImageWidth = 0;
    int _nImageHeight = 0;
    std::string _cCaption;
    bool _lFixedWidth = false;
    bool _lImageRight = false;
    bool _lHideOnClose = false;
    bool _lHasIcon = false;
    bool _lHasBitmap = false;
    bool _lTimer = false;
    std::unique_ptr<FixedText> _oText;
    std::unique_ptr<FixedIcon> _oFixedIcon;
    std::unique_ptr<FixedBitmap> _oFixedBitmap;
};

// Control ids of the boxes' text and picture controls.
constexpr int WAITBOX_TEXT_ID = 1230;
constexpr int WAITBOX_PICTURE_ID = 2376;
