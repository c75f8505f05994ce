#include "classlib/multiLineEditW.h"

#include "foundation/codePage.h"

namespace {

// Wide text (UTF-16 code units as bytes, low byte first) from UTF-8 text.
std::string wideBytes(const std::string& utf8)
{
    std::u16string wide;
    std::size_t byteCount = 0;
    if (utf8.empty() || !convMultiByte2Unicode(utf8, 0, wide, byteCount))
        return {};
    std::string bytes;
    bytes.reserve(wide.size() * 2);
    for (const char16_t unit : wide) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>((unit >> 8) & 0xFF));
    }
    return bytes;
}

// UTF-8 text from wide text; the text ends at the first zero code unit, an odd last byte is dropped.
std::string utf8FromWideBytes(const std::string& bytes)
{
    std::u16string wide;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto unit = static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                                (static_cast<unsigned char>(bytes[i + 1]) << 8));
        if (unit == 0)
            break;
        wide.push_back(unit);
    }
    // A surrogate without its partner is no character: it becomes the replacement character.
    for (std::size_t i = 0; i < wide.size(); ++i) {
        const bool high = wide[i] >= 0xD800 && wide[i] <= 0xDBFF;
        const bool low = wide[i] >= 0xDC00 && wide[i] <= 0xDFFF;
        if (high && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF)
            ++i;
        else if (high || low)
            wide[i] = 0xFFFD;
    }
    std::string utf8;
    std::size_t length = 0;
    if (wide.empty() || !convUnicode2MultiByte(wide, 0, 0, utf8, length))
        return {};
    return utf8;
}

} // namespace

MultiLineEditW::MultiLineEditW(Window* owner, int id, POINT origin, SIZE size, DWORD style)
    : MultiLineEdit(owner, id, origin, size)
{
    init(style);
}

MultiLineEditW::MultiLineEditW(Window* owner, int id) : MultiLineEdit(owner, id) { init(0); }

void MultiLineEditW::init(DWORD style)
{
    if (style != 0)
        SetStyle(style);
    _lRecreated = false;
    if (IsValid())
        SendMessage(Handle(), WM_USER, RecreateRequest, 0);
}

LRESULT MultiLineEditW::Dispatch(Event& event)
{
    if (event.uMsg == WM_USER && event.wParam == RecreateRequest && IsValid())
        recreate();
    return MultiLineEdit::Dispatch(event);
}

void MultiLineEditW::Show()
{
    if (!_lRecreated)
        recreate();
    MultiLineEdit::Show();
}

void MultiLineEditW::recreate()
{
    if (!IsValid())
        return;
    // The window already holds Unicode text: it stays the control's window, and is shown in its
    // normal state as a new window would be.
    MultiLineEdit::Show();
    _lRecreated = true;
}

bool MultiLineEditW::isUnicode() const { return IsValid(); }

std::string MultiLineEditW::getTextW() const
{
    if (!IsValid())
        return {};
    return wideBytes(MultiLineEdit::TextValue());
}

std::string MultiLineEditW::setTextW(const std::optional<std::string>& wideText)
{
    if (!wideText)
        return {};
    if (IsValid())
        MultiLineEdit::TextValue(utf8FromWideBytes(*wideText));
    return *wideText;
}

std::string MultiLineEditW::TextValue() const { return getTextW(); }

void MultiLineEditW::TextValue(const std::string& wideText) { setTextW(wideText); }

const Font& MultiLineEditW::assignFont(const Font& font)
{
    ChangeFont(font);
    return CurrentFont();
}
