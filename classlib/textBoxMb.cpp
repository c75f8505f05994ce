/*
 * Builds a message box dialog entirely in its constructor. Button captions are cached from the
 * platform's standard button texts, and the text is laid out into lines for a width. The dialog,
 * text control, optional icon or bitmap and a right-aligned button row are then sized and placed
 * from those measurements. Each button's command calls but with its number. Show shows the dialog
 * and then runs the application's event processing; Expose paints the band behind the buttons, and
 * Destroy releases the child controls before the dialog.
 */
#include "classlib/textBoxMb.h"

#include "classlib/sysColors.h"
#include "foundation/fastString.h"
#include "foundation/programState.h"
#include "platform/gdi/gdi.h"
#include "platform/gui/application.h"
#include "platform/gui/standardButtonText.h"

#include <algorithm>

namespace {

// Index into the caption cache of each standard button number.
int cacheIndex(int number)
{
    switch (number) {
    case 1: return 0; // OK
    case 2: return 1; // Cancel
    case 3: return 2; // Abort
    case 4: return 3; // Retry
    case 5: return 4; // Ignore
    case 6: return 5; // Yes
    case 7: return 6; // No
    case 9: return 7; // Help
    default: return -1;
    }
}

std::string withoutAmpersands(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), '&'), text.end());
    return text;
}

} // namespace

std::string getMsgString(int number)
{
    auto& cache = state.gaButtonCaptions;
    // The cache is filled on a call that finds the No slot, index 6, empty; all eight captions are
    // fetched together with ampersands removed.
    if (cache[6].empty()) {
        for (int n : {6, 7, 2, 1, 3, 4, 5, 9})
            cache[static_cast<std::size_t>(cacheIndex(n))] = withoutAmpersands(StandardButtonText(n));
    }
    const int index = cacheIndex(number);
    // A number without a slot, such as 8, gives the empty string.
    return index < 0 ? std::string() : cache[static_cast<std::size_t>(index)];
}

TextBoxMB::TextBoxMB(Window* owner, std::optional<std::string> caption, std::optional<std::string> textArg,
                     const std::string& prefix, int width, int buttonWidth, const BoxPicture& picture,
                     const std::array<BoxButton, 8>& buttonArgs)
    : DialogWindow(owner, "IDD_DEFDLG2", true)
{
    _nWidth = width;
    // Example: a button width of 40 becomes 100, while 50 stays 50.
    _nButtonWidth = buttonWidth < 50 ? 100 : buttonWidth;
    Caption(caption.value_or(std::string()));
    const std::string text = textArg.has_value() ? replaceAll(*textArg, "<LF>", "\r\n") : classLibText("TEXTBOXMB", 1, "Click!");

    Background(GetSysColor(COLOR_WINDOW));

    int pictureWidth = 0;
    int pictureHeight = 0;
    if (picture.kind == BoxPicture::Icon) {
        _oFixedIcon = std::make_unique<FixedIcon>(this, TEXTBOXMB_PICTURE_ID, POINT{0, 0}, SIZE{picture.width, picture.height});
        _oFixedIcon->SetImageFile(picture.file);
        _oFixedIcon->BackgroundColor(GetSysColor(COLOR_WINDOW));
        SetIconFile(picture.file);
    } else if (picture.kind == BoxPicture::Bitmap) {
        _oFixedBitmap = std::make_unique<FixedBitmap>(this, TEXTBOXMB_PICTURE_ID, POINT{0, 0}, SIZE{picture.width, picture.height});
        _oFixedBitmap->SetImageFile(picture.file);
        _oFixedBitmap->BackgroundColor(GetSysColor(COLOR_WINDOW));
    }
    if (Control* p = pictureControl()) {
        pictureWidth = static_cast<int>(p->Size().cx);
        pictureHeight = static_cast<int>(p->Size().cy);
    }
    const bool hasPicture = pictureControl() != nullptr;

    std::array<std::optional<std::string>, 8> captions;
    int count = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        if (const auto* s = std::get_if<std::string>(&buttonArgs[i]))
            captions[i] = *s;
        else if (const auto* n = std::get_if<int>(&buttonArgs[i]))
            captions[i] = getMsgString(*n);
        if (captions[i])
            ++count;
    }
    // With no button given, a single close button takes the first slot, so the row is never empty.
    if (count == 0) {
        captions[0] = classLibText("TEXTBOXMB", 2, "Close");
        count = 1;
    }

    // Example: three buttons of width 100 give 3*110-10 = 320, with 10-pixel gaps between buttons
    // and none after the last.
    const int rowWidth = count * (_nButtonWidth + 10) - 10;
    // The text width grows until text plus picture plus gap spans the row: a 32-pixel picture,
    // width 200 and a 320 row give 278.
    if (hasPicture) {
        if (_nWidth + pictureWidth + 10 < rowWidth)
            _nWidth = rowWidth - pictureWidth - 10;
    } else if (_nWidth < rowWidth) {
        _nWidth = rowWidth;
    }

    ChangeFont(Font("Microsoft Sans Serif", 10));
    const BoxTextLayout layout =
        layoutBoxText(text, _nWidth, [this](const std::string& s) { return SizeText(s); }, prefix);

    // The same rule is applied again to the measured line width, which can be narrower than the
    // width asked of layoutBoxText.
    if (hasPicture) {
        if (layout.nTextWidth + pictureWidth + 10 < rowWidth)
            _nWidth = rowWidth - pictureWidth - 10;
    } else if (layout.nTextWidth < rowWidth) {
        _nWidth = rowWidth;
    }

    // The 65 pixels are the area above the text at y 55, which holds the 25-pixel buttons at y 10,
    // plus a 10-pixel margin below.
    const int clientHeight = layout.nTextHeight + 65;
    const int clientWidth = _nWidth + 20 + (hasPicture ? pictureWidth + 10 : 0);
    // The frame is added as the difference of the right and bottom edges of the window and canvas
    // areas.
    const RECT outer = WindowArea();
    const RECT inner = CanvasArea();
    Size(SIZE{clientWidth + (outer.right - inner.right), clientHeight + (outer.bottom - inner.bottom)});

    _oText = std::make_unique<FixedText>(this, TEXTBOXMB_TEXT_ID,
                                         POINT{10 + (hasPicture ? pictureWidth + 10 : 0), 55},
                                         SIZE{layout.nTextWidth, layout.nTextHeight}, std::string());
    _oText->ChangeFont(Font("Microsoft Sans Serif", 10));
    // Laid out above, the box as tall as those lines: the control breaks none of them again.
    _oText->SetStyle(SS_LEFTNOWORDWRAP);
    _oText->BackgroundColor(GetSysColor(COLOR_WINDOW));
    _oText->Caption(layout.cJoined);
    _oText->Show();

    // Buttons are placed right to left from the client's right edge, highest number first, so
    // button 1 ends up leftmost.
    int x = clientWidth;
    for (int n = 8; n >= 1; --n) {
        if (!captions[static_cast<std::size_t>(n - 1)])
            continue;
        x -= _nButtonWidth + 10;
        const std::string name = "BUT" + std::to_string(n);
        const std::string& label = *captions[static_cast<std::size_t>(n - 1)];
        auto button = std::make_unique<PushButton>(this, 7316 - n, POINT{x, 10}, SIZE{_nButtonWidth, 25}, label);
        button->SetHyperLabel(HyperLabel{name, label, {}, {}});
        button->Caption(label);
        button->ChangeFont(Font("Microsoft Sans Serif", 8));
        button->Show();
        // Each command captures its own n and calls but(n); the buttons are owned by _aButtons.
        Commands().Add(name, [this, n] { but(n); });
        _aButtons.push_back(std::move(button));
    }

    if (Control* p = pictureControl()) {
        // The picture stays at x 10, centred vertically on the text block.
        p->Origin(POINT{10, 55 + layout.nTextHeight / 2 - pictureHeight / 2});
        p->Show();
    }
}

TextBoxMB::~TextBoxMB() { TextBoxMB::Destroy(); }

// Finds a button by its name BUTn; nullptr when that number had no caption.
PushButton* TextBoxMB::button(int n) const
{
    const std::string name = "BUT" + std::to_string(n);
    for (const auto& b : _aButtons)
        if (b->NameSym() == name)
            return b.get();
    return nullptr;
}

Control* TextBoxMB::pictureControl() const
{
    if (_oFixedIcon)
        return _oFixedIcon.get();
    return _oFixedBitmap.get();
}

void TextBoxMB::Show()
{
    DialogWindow::Show();
    // Show returns only after the event processing started here returns.
    ApplicationExec(EXECWHILEEVENT);
}

void TextBoxMB::Expose(Event& event)
{
    DialogWindow::Expose(event);
    // The band of the menu colour behind the button row: the bottom 45 pixels of the client area.
    HDC dc = GetDC(Handle());
    // Without a device context only the base drawing is done.
    if (dc == nullptr)
        return;
    const RECT client = CanvasArea();
    // The band's top is clamped at 0 when the client area is shorter than 45 pixels.
    const RECT band{0, std::max<LONG>(client.bottom - 45, 0), client.right, client.bottom};
    HBRUSH brush = CreateSolidBrush(GetSysColor(COLOR_MENU));
    FillRect(dc, &band, brush);
    // The brush is deleted and the context released on every paint.
    DeleteObject(brush);
    ReleaseDC(Handle(), dc);
}

void TextBoxMB::Destroy()
{
    // Child controls are released before the dialog itself; the destructor also comes through
    // here.
    _oFixedIcon.reset();
    _oFixedBitmap.reset();
    _oText.reset();
    _aButtons.clear();
    DialogWindow::Destroy();
}
