// The colour dialog: DLGFARBEN_VO (layout) and DLGFARBEN. Five colours, the gradient strength and
// direction of every window background. The dialog edits working copies and paints its own
// background from them (its preview); accepting stores them all at once and tells the tools window
// and the registered windows (FARBENNEU); cancelling stores nothing.
#pragma once

#include "graphics/windows/gDialogWindow.h"

#include <array>
#include <string>
#include <vector>

class DlgFarben_vo : public GDialogWindow {
public:
    explicit DlgFarben_vo(Window* owner);
    std::array<SingleLineEdit*, 5> oDCFarbFeld{};
    PushButton* oCCFarbRichtung;
    PushButton* oCCFarbStandard;
    PushButton* oCCFarbHilfe;
    PushButton* oCCFarbAbbrechen;
    PushButton* oCCFarbWeiter;
    FixedText* oDCFesterText1;
    FixedText* oDCFesterText2;
    HorizontalSlider* oDCGradientSlider;
};

class DlgFarben : public DlgFarben_vo {
public:
    explicit DlgFarben(Window* owner);
    ~DlgFarben() override;

    void sprache();
    void paint() override;
    void farbRichtung();
    void farbStandard();
    void farbHilfe();
    void farbAbbrechen();
    void farbWeiter();
    void EditFocusChange(Event& event) override;
    void HorizontalSlide(Event& event) override;
    LRESULT Dispatch(Event& event) override;
    // Opens the colour dialog for slot n (1..5) and takes a different colour.
    void farbeWaehlen(int slot);

    bool geaendert() const { return _lGeaendert; }
    int gradient() const { return _nGradient; }
    int gradDir() const { return _nGradDir; }
    COLORREF farbe(int slot) const { return _aFarben[static_cast<size_t>(slot - 1)]; }
    int paints() const { return _nPaints; }

    // Which colour slots hold the standard colours as loaded (not a colour chosen or stored):
    // the standard button leaves those alone. Set by the settings load and by an accept.
    static std::array<bool, 5>& standardSlots();
    // The next direction code: 7, 0, 4, 2, 5, 1, 6, 3 and back to 7; any other code stays.
    static int naechsteRichtung(int code);
    // The colour text of five colours: 45 digits.
    static std::string farbenText(const std::array<COLORREF, 5>& colours);

private:
    void setzeFeld(size_t slot, COLORREF colour);
    bool _lGeaendert = false;
    std::array<COLORREF, 5> _aFarben{};
    std::array<HBRUSH, 5> _aPinsel{};
    std::array<bool, 5> _aStandard{};
    std::vector<HBRUSH> _aNeuePinsel; // brushes made while open (freed unless accepted)
    std::vector<std::string> _aSpr;
    int _nGradient = 15;
    int _nGradDir = 7;
    int _nPaints = 0;
};
