// The language chooser: DLGCHOOSE_VO, a list and three buttons, and DLGSPRACHE, which lists the
// language table by display name, preselects the current language and hands the chosen code back.
// Before it accepts a language that needs another system code page it asks.
#pragma once

#include "platform/gui/formWindow.h"

#include <string>
#include <vector>

class DlgChoose_vo : public DialogWindow {
public:
    explicit DlgChoose_vo(Window* owner);
    PushButton* oCCChooseHilfe;
    PushButton* oCCChooseAbbrechen;
    PushButton* oCCChooseWeiter;
    ListBox* oDCComChoose;
};

class DlgSprache : public DlgChoose_vo {
public:
    explicit DlgSprache(Window* owner);
    void sprache();
    void eintragSprachen();
    void chooseWeiter();
    void chooseAbbrechen();
    void chooseHilfe();
    LRESULT Dispatch(Event& event) override;
    // The code of the selected row ("" when none).
    std::string cSprache() const;
    int aktuell() const { return _nAktuell; }
    const std::vector<std::string>& aSpr() const { return _aSpr; }

private:
    int _nAktuell = 1;
    std::vector<std::string> _aSpr;
};
