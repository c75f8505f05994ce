// The colour dialog.
#include "shell/dlgFarben.h"
#include "shell/fensterHintergrund.h"

#include "foundation/programState.h"
#include "foundation/windowPlacement.h"
#include "platform/gdi/gdi.h"
#include "platform/gui/standardDialogs.h"
#include "shell/dialogTexte.h"
#include "shell/winShell.h"

#include <algorithm>
#include <cstdio>

namespace {
// Private message the dialog posts to itself; wParam carries the 1-based colour slot, which
// Dispatch passes on to farbeWaehlen.
constexpr UINT kFarbeWaehlen = 0x0400 + 0x3A1; // posted to itself: open the colour dialog for a slot
}

// Shared by every instance of the dialog and starts with all five slots true; each dialog works on
// a copy and writes it back only when the user accepts.
std::array<bool, 5>& DlgFarben::standardSlots()
{
    static std::array<bool, 5> slots{true, true, true, true, true};
    return slots;
}

// Steps through the fixed cycle; for example, 7 gives 0 and 3 gives 7. Codes outside the cycle are
// returned unchanged, so a stored unknown direction stays as it is.
int DlgFarben::naechsteRichtung(int code)
{
    switch (code) {
    case 7: return 0;
    case 0: return 4;
    case 4: return 2;
    case 2: return 5;
    case 5: return 1;
    case 1: return 6;
    case 6: return 3;
    case 3: return 7;
    default: return code;
    }
}

// Writes each colour as three zero-padded decimal components of nine characters; for example,
// RGB(255,128,0) becomes "255128000". Five colours give 45 digits, which fits the 16-byte buffer
// per colour.
std::string DlgFarben::farbenText(const std::array<COLORREF, 5>& colours)
{
    std::string s;
    char buf[16];
    for (COLORREF c : colours) {
        std::snprintf(buf, sizeof buf, "%03u%03u%03u", GetRValue(c), GetGValue(c), GetBValue(c));
        s += buf;
    }
    return s;
}

DlgFarben_vo::DlgFarben_vo(Window* owner) : GDialogWindow(owner, "DLGFARBEN_VO", true)
{
    const Font a("Arial", 10, true);
    const Font b("Arial", 8, true);
    for (int i = 0; i < 5; ++i) {
        oDCFarbFeld[static_cast<size_t>(i)] = Bind<SingleLineEdit>(100 + i);
        oDCFarbFeld[static_cast<size_t>(i)]->ReadOnly(true);
        oDCFarbFeld[static_cast<size_t>(i)]->ChangeFont(a);
    }
    oCCFarbRichtung = Bind<PushButton>(105);
    oCCFarbStandard = Bind<PushButton>(106);
    oCCFarbHilfe = Bind<PushButton>(107);
    oCCFarbAbbrechen = Bind<PushButton>(108);
    oCCFarbWeiter = Bind<PushButton>(109);
    for (PushButton* p : {oCCFarbRichtung, oCCFarbStandard, oCCFarbHilfe, oCCFarbAbbrechen, oCCFarbWeiter})
        p->ChangeFont(b);
    oDCFesterText1 = Bind<FixedText>(110);
    oDCFesterText2 = Bind<FixedText>(111);
    oDCFesterText1->ChangeFont(a);
    oDCFesterText2->ChangeFont(a);
    oDCGradientSlider = Bind<HorizontalSlider>(116);
    // The gradient strength runs from 0 to 20; the constructor below sets the tick at 15.
    oDCGradientSlider->Range(0, 20);
    oDCGradientSlider->AutoTicks(true);
    Caption("Farben");
    postInit();
}

DlgFarben::DlgFarben(Window* owner) : DlgFarben_vo(owner)
{
    Commands().Add("FARBRICHTUNG", [this] { farbRichtung(); });
    Commands().Add("FARBSTANDARD", [this] { farbStandard(); });
    Commands().Add("FARBHILFE", [this] { farbHilfe(); });
    Commands().Add("FARBABBRECHEN", [this] { farbAbbrechen(); });
    Commands().Add("FARBWEITER", [this] { farbWeiter(); });
    fenAufFenZentrieren(Handle());
    // The dialog works on copies of the stored colours, brushes and gradient, so cancelling leaves
    // the state untouched.
    _aFarben = state.gaFarben;
    _aPinsel = state.gaPinsel;
    _aStandard = standardSlots();
    _nGradient = state.gnGradient;
    _nGradDir = state.gnGradDir;
    sprache();
    for (size_t n = 0; n < 5; ++n) {
        oDCFarbFeld[n]->BackgroundColor(_aFarben[n]);
        // Language texts 2 to 6 label the five colour fields.
        oDCFarbFeld[n]->TextValue(sprText(_aSpr, n + 2));
    }
    oDCGradientSlider->BlockSize(1);
    oDCGradientSlider->ClearTicks();
    oDCGradientSlider->SetTick(15);
    oDCGradientSlider->ThumbPosition(_nGradient);
    oCCFarbWeiter->SetFocus();
    // Reset last, so the setup steps above never count as a user change.
    _lGeaendert = false;
}

DlgFarben::~DlgFarben()
{
    // Brushes made while open and not taken over by an accept.
    for (HBRUSH b : _aNeuePinsel)
        if (std::find(state.gaPinsel.begin(), state.gaPinsel.end(), b) == state.gaPinsel.end())
            DeleteObject(b);
}

void DlgFarben::sprache() { dialogSprache(*this, "DLGFARBEN", _aSpr); }

// The preview background uses only colours 4 and 5 (indices 3 and 4) together with the gradient
// strength and direction; _nPaints counts the paints that actually ran.
void DlgFarben::paint()
{
    if (!IsVisible() || _oGraphics == nullptr)
        return;
    ++_nPaints;
    maleFensterHintergrund(*_oGraphics, _aFarben[3], _aFarben[4], _nGradient, _nGradDir);
}

// Each call creates a fresh brush and records it in _aNeuePinsel, so the destructor can free any
// brush that the accepted state does not hold, including one replaced twice in the same session.
void DlgFarben::setzeFeld(size_t n, COLORREF colour)
{
    _aFarben[n] = colour;
    HBRUSH b = CreateSolidBrush(colour);
    _aNeuePinsel.push_back(b);
    _aPinsel[n] = b;
    oDCFarbFeld[n]->BackgroundColor(colour);
}

void DlgFarben::farbeWaehlen(int slot)
{
    // Slots outside 1..5 are ignored, because the slot comes from a posted message's wParam.
    if (slot < 1 || slot > 5)
        return;
    const size_t n = static_cast<size_t>(slot - 1);
    StandardColorDialog dlg(this, _aFarben[n]);
    if (!dlg.Show())
        return; // a cancelled choice keeps the colour
    const COLORREF c = dlg.Color();
    // Only the red, green and blue parts are compared, so a result that differs only in its upper
    // byte counts as the same colour and changes nothing.
    if (GetRValue(c) == GetRValue(_aFarben[n]) && GetGValue(c) == GetGValue(_aFarben[n]) &&
        GetBValue(c) == GetBValue(_aFarben[n]))
        return;
    _lGeaendert = true;
    setzeFeld(n, c);
    _aStandard[n] = false;
    // Only slots 4 and 5 feed the preview background, so changes to slots 1 to 3 need no repaint.
    if (n >= 3)
        paintNew();
}

void DlgFarben::EditFocusChange(Event& event)
{
    DlgFarben_vo::EditFocusChange(event);
    if (!IsVisible() || !event.GotFocus())
        return;
    // Focus moves away from the read-only field, so a later click on the same field receives focus
    // again and opens the chooser again.
    oCCFarbWeiter->SetFocus();
    Window* c = event.Control();
    for (size_t n = 0; n < 5; ++n)
        if (c == oDCFarbFeld[n]) {
            // Opened from the event loop, once the focus has settled.
            PostMessage(Handle(), kFarbeWaehlen, n + 1, 0);
            return;
        }
}

LRESULT DlgFarben::Dispatch(Event& event)
{
    // The base dispatch runs first; the private message is handled afterwards.
    const LRESULT result = DlgFarben_vo::Dispatch(event);
    if (event.uMsg == kFarbeWaehlen)
        farbeWaehlen(static_cast<int>(event.wParam));
    return result;
}

void DlgFarben::HorizontalSlide(Event& event)
{
    DlgFarben_vo::HorizontalSlide(event);
    // Only the end of a scroll action counts: a drag repaints once, when the thumb is let go.
    if (event.Control() != oDCGradientSlider || (event.wParam & 0xFFFF) != TB_ENDTRACK)
        return;
    const int pos = oDCGradientSlider->ThumbPosition();
    // A drag that ends where it started marks nothing as changed.
    if (pos != _nGradient) {
        _nGradient = pos;
        _lGeaendert = true;
        paintNew();
    }
}

void DlgFarben::farbRichtung()
{
    _nGradDir = naechsteRichtung(_nGradDir);
    _lGeaendert = true;
    paintNew();
}

void DlgFarben::farbStandard()
{
    for (size_t n = 0; n < 5; ++n) {
        // Slots that still hold their standard colour are skipped, so no new brush is created for
        // them.
        if (_aStandard[n])
            continue;
        setzeFeld(n, kFarbenStandard[n]);
        _aStandard[n] = true;
        _lGeaendert = true;
    }
    // Strength 15 and direction 7 are the same defaults the fields start with.
    if (oDCGradientSlider->ThumbPosition() != 15) {
        _nGradient = 15;
        oDCGradientSlider->ThumbPosition(15);
        _lGeaendert = true;
    }
    if (_nGradDir != 7) {
        _nGradDir = 7;
        _lGeaendert = true;
    }
    // Repaints if anything has changed in this session, not only through this button.
    if (_lGeaendert)
        paintNew();
}

void DlgFarben::farbHilfe()
{
    if (state.goWinShell != nullptr)
        state.goWinShell->zeigeHilfe("a_farbeinstellung");
}

void DlgFarben::farbAbbrechen() { EndDialog(0); }

void DlgFarben::farbWeiter()
{
    // Without changes nothing is stored, but the dialog still ends with 1.
    if (_lGeaendert) {
        state.gcFarben = farbenText(_aFarben);
        // Brushes the new set no longer holds are freed.
        for (HBRUSH old : state.gaPinsel)
            if (old != nullptr && std::find(_aPinsel.begin(), _aPinsel.end(), old) == _aPinsel.end())
                DeleteObject(old);
        state.gaFarben = _aFarben;
        state.gaPinsel = _aPinsel;
        state.glFarbenGesetzt = true;
        standardSlots() = _aStandard;
        state.gnGradient = _nGradient;
        state.gnGradDir = _nGradDir;
        if (state.goWinShell != nullptr)
            state.goWinShell->farbenNeuAnAlle();
    }
    EndDialog(1);
}
