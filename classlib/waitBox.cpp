/*
 * Lays out and runs the wait box: layoutBoxText turns a text into wrapped lines for a wrap width,
 * measuring each candidate line with a function it is given, and WaitBox::setText sizes the
 * window's client area and places the text and picture controls from that layout. The count-down
 * lives in _nTicks, which Dispatch advances once per tick of timer 1 and resetTimer, setCaption
 * and timer read. setText may wait for the minimum display time, running the message loop
 * meanwhile. classLibText supplies the default text from the language file.
 */
#include "classlib/waitBox.h"

#include "classlib/sysColors.h"
#include "classlib/utf8Chars.h"
#include "foundation/fastString.h"
#include "foundation/language.h"
#include "platform/gui/application.h"

#include <algorithm>
#include <chrono>

using namespace classlib;

namespace {

// The words of a line: runs of characters between blanks. (Words of any length are taken whole, so a
// very long word never cuts off the rest of its line.)
std::vector<std::string> wordsOf(const std::string& line)
{
    std::vector<std::string> words;
    std::size_t pos = 0;
    while (true) {
        // A run of several blanks is skipped whole, so no empty word ever comes out.
        pos = line.find_first_not_of(' ', pos);
        if (pos == std::string::npos)
            break;
        std::size_t end = line.find(' ', pos);
        if (end == std::string::npos)
            end = line.size();
        words.push_back(line.substr(pos, end - pos));
        pos = end;
    }
    return words;
}

// A word too wide on its own: shortened in the middle until it fits, shown with "...".
std::string shortenWord(const std::string& word, int width, const std::function<SIZE(const std::string&)>& measure)
{
    const std::vector<std::string> chars = utf8Chars(word);
    // The cut starts at the middle: a word of 10 characters starts with head 5 and tail 5, and
    // each round drops one character on each side (head 4, tail 6, then 3 and 7) until the
    // measured candidate fits.
    std::size_t headEnd = chars.size() / 2; // characters kept before the marker
    std::size_t tailStart = headEnd;        // first character kept after the marker
    const std::string marker = ",.,";
    while (true) {
        const bool headLeft = headEnd > 0;
        const bool tailLeft = tailStart < chars.size();
        // Both sides used up: the result is the marker alone, even when that is still wider than
        // the width.
        if (!headLeft && !tailLeft)
            break;
        if (headLeft)
            --headEnd;
        if (tailLeft)
            ++tailStart;
        const std::string candidate = joinChars(chars, 0, headEnd) + marker + joinChars(chars, tailStart, chars.size());
        if (measure(candidate).cx <= width)
            break;
    }
    return joinChars(chars, 0, headEnd) + "..." + joinChars(chars, tailStart, chars.size());
}

} // namespace

std::string classLibText(const std::string& windowClass, int number, const std::string& fallback)
{
    if (state.gaSprachen.empty())
        return fallback;
    const std::vector<std::string> texts = getSprachFileText(windowClass);
    // Numbers count from 1: number 1 reads texts[0]; number 0 wraps to a huge index and gives the
    // fallback.
    const std::size_t index = static_cast<std::size_t>(number - 1);
    if (index >= texts.size() || texts[index].empty() || texts[index] == "-")
        return fallback;
    return texts[index];
}

BoxTextLayout layoutBoxText(const std::string& source, int width, const std::function<SIZE(const std::string&)>& measure,
                            const std::string& prefix)
{
    // CR LF is folded first, so a Windows line end breaks a line once and not twice.
    std::string text = replaceAll(source, "\r\n", "\n");
    text = replaceAll(text, "<LF>", "\n");
    text = replaceAll(text, "<lf>", "\n");

    std::vector<std::string> sourceLines;
    std::size_t start = 0;
    while (true) {
        const std::size_t lf = text.find('\n', start);
        // The last piece, after the last LF or with no LF at all, is still a source line; an empty
        // source text gives one empty line.
        sourceLines.push_back(trimBlanks(text.substr(start, lf == std::string::npos ? std::string::npos : lf - start)));
        if (lf == std::string::npos)
            break;
        start = lf + 1;
    }

    BoxTextLayout out;
    for (const std::string& line : sourceLines) {
        const std::vector<std::string> words = wordsOf(line);
        std::string current;
        for (std::size_t k = 0; k < words.size();) {
            const std::string& word = words[k];
            // The blank after the previous word is already in current, so the width test includes
            // it.
            if (measure(current + word).cx <= width) {
                if (current.empty() && k > 0 && !prefix.empty())
                    current = prefix;
                current += word + " ";
                ++k;
            } else if (!current.empty()) {
                out.aLines.push_back(current);
                current.clear();
            } else {
                out.aLines.push_back(shortenWord(word, width, measure));
                ++k;
            }
        }
        // Pushed even when empty, so each source line gives at least one output line and blank
        // lines keep their height.
        out.aLines.push_back(current);
    }

    // All lines share one font, so the height of the first line stands for every line.
    out.nLineHeight = out.aLines.empty() ? 0 : static_cast<int>(measure(out.aLines.front()).cy);
    out.nTextHeight = static_cast<int>(out.aLines.size()) * out.nLineHeight;
    for (const std::string& line : out.aLines) {
        out.nTextWidth = std::max(out.nTextWidth, static_cast<int>(measure(line).cx));
        out.cJoined += line + "\n";
    }
    return out;
}

WaitBox::WaitBox(Window* /*owner*/, std::optional<std::string> caption, std::optional<std::string> text, int seconds,
                 int width, const BoxPicture& picture, bool fixedWidth, bool imageRight, bool hideOnClose,
                 int minShowSeconds)
    : ChildAppWindow(nullptr)
{
    // Below 100 becomes 100, so a zero or negative width cannot leave the box without room for
    // text.
    _nBoxWidth = std::max(width, 100);
    _lFixedWidth = fixedWidth;
    _lImageRight = imageRight;
    _lHideOnClose = hideOnClose;

    EnableMaxBox(false);
    EnableMinBox(false);
    Background(GetSysColor(COLOR_WINDOW));
    ChangeFont(Font("Arial", 10));

    if (picture.kind == BoxPicture::Icon) {
        _lHasIcon = true;
        _oFixedIcon = std::make_unique<FixedIcon>(this, WAITBOX_PICTURE_ID, POINT{0, 0}, SIZE{picture.width, picture.height});
        _oFixedIcon->SetImageFile(picture.file);
        _oFixedIcon->BackgroundColor(GetSysColor(COLOR_WINDOW));
        // The picture's size is read back from the control, not taken from the picture argument.
        _nImageWidth = static_cast<int>(_oFixedIcon->Size().cx);
        _nImageHeight = static_cast<int>(_oFixedIcon->Size().cy);
        SetIconFile(picture.file);
    } else if (picture.kind == BoxPicture::Bitmap) {
        _lHasBitmap = true;
        _oFixedBitmap = std::make_unique<FixedBitmap>(this, WAITBOX_PICTURE_ID, POINT{0, 0}, SIZE{picture.width, picture.height});
        _oFixedBitmap->SetImageFile(picture.file);
        _oFixedBitmap->BackgroundColor(GetSysColor(COLOR_WINDOW));
        _nImageWidth = static_cast<int>(_oFixedBitmap->Size().cx);
        _nImageHeight = static_cast<int>(_oFixedBitmap->Size().cy);
    }

    _nSeconds = std::max(seconds, 0);
    const bool hasCaption = caption.has_value() && !isBlank(*caption);
    if (_nSeconds == 0) {
        // Without count-down the caption is shown as given; no caption stays empty.
        if (hasCaption)
            Caption(*caption);
    } else {
        if (hasCaption)
            _cCaption = *caption + " -- ";
        // With a count-down the caption always shows the seconds, behind the base when there is
        // one, alone when there is none.
        Caption(_cCaption + std::to_string(_nSeconds));
    }

    _oText = std::make_unique<FixedText>(this, WAITBOX_TEXT_ID, POINT{0, 0}, SIZE{0, 0}, std::string());
    _oText->ChangeFont(CurrentFont());
    // The box lays its text out itself (layoutBoxText) and is as tall as those lines: the control
    // breaks none of them again, which would push the last line below the box's edge.
    _oText->SetStyle(SS_LEFTNOWORDWRAP);
    _oText->BackgroundColor(GetSysColor(COLOR_WINDOW));

    if (text.has_value())
        setText(*text);

    if (_nSeconds > 0) {
        SetTimer(Handle(), 1, 1000, nullptr);
        _nTicks = 0;
        _lTimer = true;
    }
    // The minimum display time only matters for a box that hides, and must be shorter than the
    // count-down to leave room before the box closes itself.
    if (_lHideOnClose && minShowSeconds > 0 && minShowSeconds < _nSeconds)
        _nMinShow = minShowSeconds;
}

WaitBox::~WaitBox() { WaitBox::Destroy(); }

Control* WaitBox::pictureControl() const
{
    if (_oFixedIcon)
        return _oFixedIcon.get();
    return _oFixedBitmap.get();
}

WaitBox& WaitBox::setText(const std::string& source)
{
    if (_lHideOnClose && _nMinShow > 0 && _nTicks < _nMinShow) {
        // The old text stays for its minimum display time; ticks and other messages run meanwhile.
        const int wait = _nMinShow - std::max(_nTicks, 0);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(wait);
        // The loop also ends when the window is gone or the deadline passes, so a lost timer
        // cannot hang it.
        while (IsValid() && _nTicks < _nMinShow && std::chrono::steady_clock::now() < end)
            ApplicationExec(EXECWHILEEVENT);
    }
    if (!IsValid() || !_oText)
        return *this;

    const std::string text = isBlank(source) ? classLibText("WAITBOX", 1, "Wait!") : source;
    const BoxTextLayout layout = layoutBoxText(text, _nBoxWidth, [this](const std::string& s) { return SizeText(s); });

    const int hasPicture = (_lHasIcon || _lHasBitmap) ? 1 : 0;
    // A fixed-width box keeps its width for every text; otherwise the column is as wide as the
    // widest laid-out line.
    const int columnWidth = _lFixedWidth ? _nBoxWidth : layout.nTextWidth;
    // 10 pixels of margin on each side: three lines of 16 pixels give a client height of 48 + 20 =
    // 68.
    int clientHeight = layout.nTextHeight + 20;
    const int clientWidth = columnWidth + 20 + (hasPicture ? _nImageWidth + 10 : 0);
    int textOffset = 0;
    // A picture taller than the text sets the height: an 80-pixel picture beside 68 gives offset
    // (80 - 68) / 2 = 6 and height 80.
    if (hasPicture && _nImageHeight > clientHeight) {
        textOffset = (_nImageHeight - clientHeight) / 2;
        clientHeight = _nImageHeight;
    }

    // The client area is sized, not the outer window: a window manager's frame that arrives after the
    // first showing goes around the text instead of cutting its last line off.
    CanvasSize(SIZE{clientWidth, clientHeight});

    // The text moves right past the picture only when the picture stands on the left.
    const int textX = 10 + ((hasPicture && !_lImageRight) ? _nImageWidth + 10 : 0);
    _oText->Origin(POINT{textX, 10 + textOffset});
    _oText->Size(SIZE{layout.nTextWidth, layout.nTextHeight});
    _oText->Caption(layout.cJoined);
    _oText->Show();

    if (Control* picture = pictureControl()) {
        const int x = 10 + (_lImageRight ? columnWidth + 10 : 0);
        // Centred on the text; a picture taller than the text keeps inside the client area (the
        // halves of odd heights would put it a pixel over the edge).
        const int y = std::clamp(10 + textOffset + layout.nTextHeight / 2 - _nImageHeight / 2, 0,
                                 std::max(clientHeight - _nImageHeight, 0));
        picture->Origin(POINT{x, y});
        picture->Show();
    }
    return *this;
}

WaitBox& WaitBox::setCaption(const std::string& caption)
{
    const bool hasCaption = !isBlank(caption);
    if (_nSeconds == 0) {
        Caption(hasCaption ? caption : std::string());
    } else {
        _cCaption = hasCaption ? caption + " -- " : std::string();
        // After resetTimer timer() gives one more than _nSeconds, so the minimum keeps the caption
        // at the full count.
        Caption(_cCaption + std::to_string(std::min(timer(), _nSeconds)));
    }
    return *this;
}

WaitBox& WaitBox::resetTimer()
{
    // -1, not 0: the next tick brings _nTicks to 0, so the full count is still shown after it.
    _nTicks = -1;
    if (_nSeconds > 0)
        Caption(_cCaption + std::to_string(_nSeconds));
    return *this;
}

int WaitBox::timer() const { return std::max(_nSeconds - _nTicks, 0); }

void WaitBox::Show()
{
    ChildAppWindow::Show();
    // Handles the pending messages at once, its first painting among them, before Show returns to
    // the caller.
    ApplicationExec(EXECWHILEEVENT);
}

LRESULT WaitBox::Dispatch(Event& event)
{
    // The base handles the message first; the count-down runs afterwards.
    const LRESULT result = ChildAppWindow::Dispatch(event);
    if (event.uMsg == WM_TIMER && event.wParam == 1) {
        ++_nTicks;
        // With 5 seconds the caption shows 4, 3, 2, 1 on ticks 1 to 4, and tick 5 ends the window.
        if (_nTicks >= _nSeconds)
            EndWindow();
        else
            Caption(_cCaption + std::to_string(_nSeconds - _nTicks));
    }
    return result;
}

bool WaitBox::QueryClose(Event& /*event*/)
{
    if (_lHideOnClose) {
        Hide();
        // Refusing the close keeps the window and its state, so it can be shown again with a new
        // text.
        return false;
    }
    return true;
}

void WaitBox::Destroy()
{
    // The controls go before the window they sit in.
    _oFixedIcon.reset();
    _oFixedBitmap.reset();
    _oText.reset();
    if (_lTimer && IsValid())
        KillTimer(Handle(), 1);
    // Cleared so that a second call, from the destructor after an earlier Destroy, does not kill
    // the timer again.
    _lTimer = false;
    ChildAppWindow::Destroy();
}
