/*
 * Lays out a data list view's columns from its server's fields and keeps a font handle of its own.
 * properCase converts captions per UTF-8 character, and calculateNewWidth turns character counts
 * into pixels by measuring sample strings with the current font. The font setter creates the
 * handle, hands it to the window and then runs AutoLayout, so widths are measured again with the
 * new font.
 */
#include "classlib/dataListView2.h"

#include "classlib/controlExtensions.h"
#include "classlib/utf8Chars.h"
#include "platform/sys/asciiCase.h"

#include <algorithm>

namespace {

const std::string kCapitals = "ABCDEFGHIJKLMNOPQRSTUVWXYZ_";
const std::string kSmall = "abcdefghijklmnopqrstuvwxyz ";
const std::string kDigits = "1234567890";
constexpr int kSmallWeight = 5;
// Capitals and digits count once each and the 27 small characters five times, so the divisor is
// the weighted count 27 + 135 + 10.
constexpr int kWeightedCount = 27 + kSmallWeight * 27 + 10; // 172
constexpr int kMinChars = 4;
constexpr int kMaxChars = 50;
constexpr int kCaptionMargin = 15;
constexpr int kMargin = 20;

// Upper case of one character: ASCII letters and the Latin-1 small letters (U+00E0 to U+00FE but
// U+00F7); others unchanged.
std::string upperChar(const std::string& ch)
{
    if (ch.size() == 1)
        return asciiUpper(ch);
    // A two-byte UTF-8 character starting 0xC3 covers U+00C0 to U+00FF; subtracting 0x20 from the
    // second byte turns é (C3 A9) into É (C3 89).
    if (ch.size() == 2 && static_cast<unsigned char>(ch[0]) == 0xC3) {
        const unsigned char second = static_cast<unsigned char>(ch[1]);
        if (second >= 0xA0 && second <= 0xBE && second != 0xB7)
            return std::string{ch[0], static_cast<char>(second - 0x20)};
    }
    return ch;
}

bool isBlank(const std::string& ch) { return ch == " " || ch == "\t" || ch == "\r" || ch == "\n"; }

} // namespace

std::string properCase(const std::string& text)
{
    std::string out;
    bool wordStart = true;
    for (const std::string& ch : classlib::utf8Chars(text)) {
        if (isBlank(ch)) {
            out += ch;
            wordStart = true;
            continue;
        }
        // Only the first character after a blank or at the start is raised: "hello WORLD" becomes
        // "Hello World".
        out += wordStart ? upperChar(ch) : classlib::lowerChar(ch);
        wordStart = false;
    }
    return out;
}

int calculateNewWidth(ListViewColumn& column, int columnNumber, DataListView* listView)
{
    if (listView == nullptr) {
        column.StoredWidth(0);
        return 0;
    }
    // A width of 2 characters counts as 4, one of 80 as 50.
    const int chars = std::clamp(column.Width(), kMinChars, kMaxChars);
    const char type = asciiUpper(column.GetFieldSpec().ValType);
    int px = 0;
    if (type == 'C' || type == 'M') {
        const long long weighted = static_cast<long long>(listView->GetStringWidth(kCapitals)) +
                                   kSmallWeight * static_cast<long long>(listView->GetStringWidth(kSmall)) +
                                   listView->GetStringWidth(kDigits);
        // Capitals 270 px, small 189 px and digits 70 px give 270 + 945 + 70 = 1285, and for 10
        // characters 1285 * 10 / 172 = 74 px; the sum is held in long long before multiplying.
        px = static_cast<int>(weighted * chars / kWeightedCount);
    } else {
        px = listView->GetStringWidth(kDigits) * chars / 10;
    }
    const int caption = listView->GetStringWidth(column.Caption());
    // A caption wider than the data gets a 15 px margin, otherwise the data width gets 20: a 50 px
    // caption against 74 px gives 94.
    px = caption > px ? caption + kCaptionMargin : px + kMargin;
    // columnNumber is 1-based while the control's column index is 0-based.
    listView->SetColumnWidth(columnNumber - 1, px);
    column.StoredWidth(chars);
    return chars;
}

DataListView2::DataListView2(Window* owner, int id, POINT origin, SIZE size) : DataListView(owner, id, origin, size)
{
    installControlExtensions();
}

DataListView2::~DataListView2()
{
    if (_pOwnFont != nullptr)
        DeleteObject(_pOwnFont);
}

void DataListView2::AutoLayout()
{
    DataServer* server = Server();
    if (server == nullptr)
        return;
    SuspendUpdate();
    DeleteAll();
    DeleteAllColumns();
    const int n = server->FCount();
    for (int i = 1; i <= n; ++i) {
        const DataField* field = server->GetDataField(i);
        // Fields the server does not return are skipped, so column positions need not match field
        // numbers.
        if (field == nullptr)
            continue;
        auto column = std::make_unique<ListViewColumn>(field->Spec.Length, field->Label);
        column->SetFieldSpec(field->Spec);
        column->Caption(properCase(field->Spec.Label.Caption));
        const int pos = AddColumn(std::move(column));
        calculateNewWidth(*GetColumn(pos), pos, this);
    }
    RestoreUpdate();
}

std::shared_ptr<const Font> DataListView2::font(std::shared_ptr<const Font> newFont, bool rescale)
{
    // The same shared pointer, two nulls included, returns at once without laying out again.
    if (newFont == _oFont)
        return _oFont;
    _oFont = std::move(newFont);
    HFONT made = nullptr;
    if (_oFont) {
        const LOGFONT record = getLogFontStruct(*_oFont);
        made = CreateFontIndirect(&record);
    }
    HFONT handle = made;
    // Without a font, or when no handle can be made, stock fonts are used; made stays null then,
    // so _pOwnFont never holds and later deletes a stock font.
    if (handle == nullptr)
        handle = GetStockObject(DEFAULT_GUI_FONT);
    if (handle == nullptr)
        handle = GetStockObject(SYSTEM_FONT);
    if (rescale)
        RescaleToFont(handle);
    SendMessage(Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(handle), TRUE);
    // The window no longer uses the font made for the previous one.
    if (_pOwnFont != nullptr)
        DeleteObject(_pOwnFont);
    _pOwnFont = made;
    AutoLayout();
    if (Server() != nullptr)
        Refresh();
    return _oFont;
}

std::shared_ptr<const Font> DataListView2::assignFont(std::shared_ptr<const Font> newFont)
{
    font(newFont, false);
    return newFont;
}
