/*
 * Hooks check-box, radio-button and fixed-text messages so owners hear of check changes and
 * transparent owners restore their background on enable changes, and converts platform fonts to
 * logical-font records. installControlExtensions registers controlMessage at most once.
 */
#include "classlib/controlExtensions.h"

#include "classlib/buttonFace.h"
#include "graphics/windows/gWindowBase.h"
#include "graphics/graphics.h"
#include "platform/gui/controls.h"

#include <algorithm>
#include <cstring>

namespace {

void controlMessage(Control& control, const Event& e)
{
    // The test is by dynamic type, so subclasses of the two classes count as well.
    const bool checkable = dynamic_cast<CheckBox*>(&control) != nullptr || dynamic_cast<RadioButton*>(&control) != nullptr;
    if (e.uMsg == BM_SETCHECK && checkable) {
        Window* owner = control.Owner();
        if (owner != nullptr && owner->IsVisible() && control.IsVisible())
            SendMessage(owner->Handle(), WM_USER, AUSWAHLNEU, reinterpret_cast<LPARAM>(control.Handle()));
        // The check-state message ends here whether or not the owner was told.
        return;
    }
    if (e.uMsg == WM_ENABLE && (checkable || dynamic_cast<FixedText*>(&control) != nullptr)) {
        // The control's enabled state has changed: the owner's background is restored under it, then
        // the control paints its new look on it.
        Graphics* graphics = kitTransparentFormGraphics(control.Owner());
        if (graphics == nullptr)
            return;
        // The box spans from the origin by the size: a 20 by 10 control at (5, 8) gives (5, 8) to
        // (25, 18).
        const POINT origin = control.Origin();
        const SIZE size = control.Size();
        graphics->internRefresh(BoundingBox(origin.x, origin.y, origin.x + size.cx, origin.y + size.cy));
        control.Repaint();
    }
}

} // namespace

void installControlExtensions()
{
    // Several constructors call this, and the static flag keeps the hook from being registered
    // more than once.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    SetControlMessageHook(controlMessage);
}

LOGFONT getLogFontStruct(const Font& font)
{
    LOGFONT lf;
    lf.lfHeight = font.lfHeight;
    lf.lfWidth = font.lfWidth;
    lf.lfEscapement = static_cast<std::uint16_t>(font.lfEscapement);
    lf.lfOrientation = static_cast<std::uint16_t>(font.lfOrientation);
    lf.lfWeight = static_cast<std::uint16_t>(font.lfWeight);
    lf.lfItalic = font.lfItalic;
    lf.lfUnderline = font.lfUnderline;
    lf.lfStrikeOut = font.lfStrikeOut;
    lf.lfCharSet = font.lfCharSet;
    lf.lfOutPrecision = font.lfOutPrecision;
    lf.lfClipPrecision = font.lfClipPrecision;
    lf.lfQuality = font.lfQuality;
    lf.lfPitchAndFamily = font.lfPitchAndFamily;
    // Zeroing first and copying at most LF_FACESIZE - 1 bytes leaves a terminator: a 40-character
    // face keeps its first 31 characters.
    std::memset(lf.lfFaceName, 0, sizeof(lf.lfFaceName));
    const std::size_t n = std::min<std::size_t>(font.lfFaceName.size(), LF_FACESIZE - 1);
    std::memcpy(lf.lfFaceName, font.lfFaceName.data(), n);
    return lf;
}
