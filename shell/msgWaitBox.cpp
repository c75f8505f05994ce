// The message service's box.
#include "shell/msgWaitBox.h"

#include "foundation/resources.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <vector>

namespace {

// Gap in pixels around the text column, and between the text column and the picture.
constexpr int kMargin = 10;

// Replaces left to right and resumes after the inserted text, so the replacement is never scanned
// again; "a\r\nb" with "\r\n" to "\n" gives "a\nb".
std::string ersetzen(std::string s, const std::string& from, const std::string& to)
{
    size_t at = 0;
    while ((at = s.find(from, at)) != std::string::npos) {
        s.replace(at, from.size(), to);
        at += to.size();
    }
    return s;
}

// Splits on single spaces only: runs of spaces give no empty words, and tabs stay inside words, so
// " a  b " gives {"a", "b"}.
std::vector<std::string> woerter(const std::string& line)
{
    std::vector<std::string> out;
    std::string w;
    for (char c : line) {
        if (c == ' ') {
            if (!w.empty())
                out.push_back(w);
            w.clear();
        } else {
            w += c;
        }
    }
    if (!w.empty())
        out.push_back(w);
    return out;
}

// Number of bytes of the UTF-8 character that starts at i.
size_t zeichenLaenge(const std::string& s, size_t i)
{
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80)
        return 1;
    if ((c & 0xE0) == 0xC0)
        return 2;
    if ((c & 0xF0) == 0xE0)
        return 3;
    // Any other lead byte counts as four bytes.
    return 4;
}

std::vector<std::string> zeichen(const std::string& s)
{
    std::vector<std::string> out;
    for (size_t i = 0; i < s.size();) {
        // A sequence cut off at the end of the string is clipped to the bytes left, so substr
        // never reads past the end and the loop ends.
        const size_t n = std::min(zeichenLaenge(s, i), s.size() - i);
        out.push_back(s.substr(i, n));
        i += n;
    }
    return out;
}

} // namespace

template <class Measure>
std::string waitBoxLayout(const std::string& textIn, int width, Measure measure)
{
    std::string text = textIn;
    // A text of nothing but blanks, tabs and line ends shows "Wait!".
    if (text.find_first_not_of(" \t\r\n") == std::string::npos)
        text = "Wait!";
    // CR LF is turned into "\n" first, so it makes one break and not two.
    text = ersetzen(ersetzen(ersetzen(text, "\r\n", "\n"), "<LF>", "\n"), "<lf>", "\n");
    std::vector<std::string> lines;
    size_t start = 0;
    while (true) {
        const size_t lf = text.find('\n', start);
        // One source line at a time; when no "\n" is left, the rest of the text is the last line.
        const std::string src = text.substr(start, lf == std::string::npos ? std::string::npos : lf - start);
        std::string cur;
        for (const std::string& word : woerter(src)) {
            while (true) {
                // cur already ends with the space after its last word, so the width tested
                // includes that space but not the one after the new word.
                if (measure(cur + word) <= width) {
                    cur += word + " ";
                    break;
                }
                // The word does not fit behind the words already on the line: the line is closed
                // and the word is tried again on an empty line.
                if (!cur.empty()) {
                    lines.push_back(cur);
                    cur.clear();
                    continue;
                }
                // The word alone is too wide: shorten it in the middle.
                std::vector<std::string> ch = zeichen(word);
                // With an odd count the right half gets the extra character; 9 characters give
                // left 4 and right 5.
                size_t half = ch.size() / 2;
                std::vector<std::string> left(ch.begin(), ch.begin() + static_cast<long>(half));
                std::vector<std::string> right(ch.begin() + static_cast<long>(half), ch.end());
                auto join = [](const std::vector<std::string>& v) {
                    std::string s;
                    for (const auto& c : v)
                        s += c;
                    return s;
                };
                // Each round drops the last character on the left and the first on the right (4/5
                // becomes 3/4) until the test fits or both halves are empty.
                while ((!left.empty() || !right.empty()) && measure(join(left) + ",.," + join(right)) > width) {
                    if (!left.empty())
                        left.pop_back();
                    if (!right.empty())
                        right.erase(right.begin());
                }
                lines.push_back(join(left) + "..." + join(right));
                // The shortened word fills a line of its own, and cur stays empty for the next
                // word.
                break;
            }
        }
        // cur is pushed even when it is empty, so an empty source line stays a line; each line
        // keeps its trailing space.
        lines.push_back(cur);
        if (lf == std::string::npos)
            break;
        start = lf + 1;
    }
    std::string out;
    for (const std::string& l : lines)
        out += l + "\n";
    return out;
}

// Explicit instantiation for a plain function pointer; textValue's lambda instantiates the
// template implicitly.
template std::string waitBoxLayout(const std::string&, int, int (*)(const std::string&));

MsgWaitBox::MsgWaitBox(const std::string& caption, int seconds, int width, const std::string& pictureName)
    : ChildAppWindow(nullptr), _nSeconds(seconds > 0 ? seconds : 0), _nBoxWidth(std::max(width, 100))
{
    EnableMaxBox(false);
    EnableMinBox(false);
    Background(RGB(255, 255, 255));
    ChangeFont(Font("Arial", 10));
    if (!pictureName.empty()) {
        _oBitmap = new FixedBitmap(this, 2376, POINT{0, 0}, SIZE{0, 0});
        // The picture comes from the program's resources; the control reads picture files.
        class Picture : public ResourcePicture {
        public:
            explicit Picture(const char* n) : ResourcePicture(n) {}
        } picture(pictureName.c_str());
        if (picture.isValid()) {
            // The name carries the process id and the picture name; the file is removed right
            // after SetImageFile, so the control must have read it by then.
            const std::string file = (std::filesystem::temp_directory_path() / ("mvk_" + std::to_string(getpid()) + "_" + pictureName + ".bmp")).string();
            std::ofstream(file, std::ios::binary) << picture.data();
            _oBitmap->SetImageFile(file);
            std::remove(file.c_str());
            _nImageWidth = picture.width();
            _nImageHeight = picture.height();
        }
    }
    _oText = new FixedText(this, 1230, POINT{0, 0}, SIZE{0, 0}, "");
    // A caption of only blanks and tabs gets no " -- ", so the caption shows the number alone.
    _cCaption = caption.find_first_not_of(" \t") == std::string::npos ? std::string() : caption + " -- ";
    showCaption();
    if (_nSeconds > 0)
        SetTimer(Handle(), 1, 1000, nullptr);
    _nTicks = 0;
}

MsgWaitBox::~MsgWaitBox() { MsgWaitBox::Destroy(); }

void MsgWaitBox::Destroy()
{
    // KillTimer needs a live window handle; the pointers are nulled below, so a second Destroy,
    // such as the one the destructor runs, deletes nothing twice.
    if (Handle() != nullptr)
        KillTimer(Handle(), 1);
    delete _oText;
    _oText = nullptr;
    delete _oBitmap;
    _oBitmap = nullptr;
    ChildAppWindow::Destroy();
}

void MsgWaitBox::showCaption() { Caption(_cCaption + std::to_string(timer())); }

// The -1 left by resetTimer counts as 0 ticks; 15 seconds after 4 ticks gives 11.
int MsgWaitBox::timer() const { return std::max(_nSeconds - std::max(_nTicks, 0), 0); }

void MsgWaitBox::resetTimer()
{
    // Set to -1 so the next tick only brings the count back to 0, which lets the full number stay
    // shown for a whole second.
    _nTicks = -1;
    Caption(_cCaption + std::to_string(_nSeconds));
}

std::string MsgWaitBox::shownText() const { return _oText != nullptr ? _oText->TextValue() : std::string(); }

void MsgWaitBox::textValue(const std::string& text)
{
    if (_oText == nullptr)
        return;
    auto measure = [this](const std::string& s) { return static_cast<int>(SizeText(s).cx); };
    const std::string laid = waitBoxLayout(text, _nBoxWidth, measure);
    int lines = 0;
    for (char c : laid)
        lines += c == '\n' ? 1 : 0;
    // "Xg" spans both ascender and descender; the height is at least 1, so a zero reading cannot
    // give a box of no height.
    const int lineHeight = std::max<int>(SizeText("Xg").cy, 1);
    const int textHeight = lines * lineHeight;
    const int textWidth = _nBoxWidth;
    // Text column 300 with a picture 32 wide: 300 + 20 + 32 + 10 = 362.
    const int clientW = textWidth + 2 * kMargin + (_nImageWidth > 0 ? _nImageWidth + kMargin : 0);
    int clientH = textHeight + 2 * kMargin;
    int offset = 0;
    // A picture taller than the text centres the text vertically: text 40 high gives clientH 60,
    // and a picture 100 high gives offset 20 and clientH 100.
    if (_nImageHeight > clientH) {
        offset = (_nImageHeight - clientH) / 2;
        clientH = _nImageHeight;
    }
    std::string shown = laid;
    // The last "\n" is removed so the control shows no empty last line; the line count was already
    // taken.
    if (!shown.empty() && shown.back() == '\n')
        shown.pop_back();
    _oText->TextValue(shown);
    // Controls are placed in canvas coordinates (lower left, y up).
    _oText->Size(SIZE{textWidth, textHeight});
    const int textTop = kMargin + offset; // from the top, y down
    // Top-down position turned into a y-up origin: clientH 100, textTop 30 and textHeight 40 give
    // y 30.
    _oText->Origin(POINT{kMargin, clientH - textTop - textHeight});
    if (_oBitmap != nullptr) {
        // The picture's middle is placed level with the middle of the text.
        const int picTop = kMargin + offset + textHeight / 2 - _nImageHeight / 2;
        _oBitmap->Size(SIZE{_nImageWidth, _nImageHeight});
        _oBitmap->Origin(POINT{kMargin + textWidth + kMargin, clientH - picTop - _nImageHeight});
    }
    const RECT outer = WindowArea();
    const RECT inner = CanvasArea();
    // Frame size is the window size minus the canvas size, so setting the window size below yields
    // the wanted canvas.
    const int frameW = (outer.right - outer.left) - (inner.right - inner.left);
    const int frameH = (outer.bottom - outer.top) - (inner.bottom - inner.top);
    Size(SIZE{clientW + frameW, clientH + frameH});
}

LRESULT MsgWaitBox::Dispatch(Event& event)
{
    // The base class handles the event first; the count-down only reacts to timer 1 after that.
    const LRESULT result = ChildAppWindow::Dispatch(event);
    if (event.uMsg == WM_TIMER && event.wParam == 1 && _nSeconds > 0) {
        ++_nTicks;
        if (_nTicks >= _nSeconds) {
            // Ticks are held at _nSeconds so timer() reads 0, and every later tick just hides the
            // box again.
            Hide(); // the end of the count-down closes the box, which only hides
            _nTicks = _nSeconds;
        } else {
            showCaption();
        }
    }
    return result;
}

bool MsgWaitBox::QueryClose(Event&)
{
    Hide();
    // Refusing the close keeps the object alive, so the service can show it again.
    return false;
}
