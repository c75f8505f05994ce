#include "classlib/textFileBox.h"

#include "foundation/resources.h"
#include "foundation/windowPlacement.h"

namespace {

// Size of the client area at the first showing.
constexpr SIZE kStartGroesse{640, 480};

} // namespace

TextFileBox::TextFileBox() : ChildAppWindow(nullptr)
{
    IcoAppVo icon;
    if (icon.isValid())
        SetIconData(icon.data());
    // The font of the program's result fields, which write most of what such a file holds.
    ChangeFont(Font("Arial", 8, true));
    _oText = std::make_unique<MultiLineEdit>(this, TEXTFILEBOX_TEXT_ID, POINT{0, 0}, kStartGroesse);
    _oText->ReadOnly(true);
    CanvasSize(kStartGroesse);
    _oText->Show();
}

TextFileBox::~TextFileBox() { TextFileBox::Destroy(); }

bool TextFileBox::zeige(const std::string& text, const std::string& caption)
{
    if (!IsValid())
        return false;
    Caption(caption);
    // The field lays out the text anew whenever it is given one, equal or not.
    if (!_lGezeigt || text != _cText) {
        _oText->TextValue(text);
        _cText = text;
    }
    if (!_lGezeigt) {
        fenAufFenZentrieren(Handle());
        _lGezeigt = true;
    }
    Show();
    if (IsIconic())
        Restore();
    ToTop();
    _oText->SetFocus();
    return true;
}

void TextFileBox::Resize(Event& event)
{
    ChildAppWindow::Resize(event);
    if (!_oText)
        return;
    const RECT r = CanvasArea();
    _oText->Origin(POINT{0, 0});
    _oText->Size(SIZE{r.right - r.left, r.bottom - r.top});
}

void TextFileBox::KeyDown(Event& event)
{
    // The text field passes on the keys it does not use, Escape among them.
    if (event.KeyCode() == VK_ESCAPE)
        EndWindow();
}

void TextFileBox::Destroy()
{
    _oText.reset();
    ChildAppWindow::Destroy();
}
