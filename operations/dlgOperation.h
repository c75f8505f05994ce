// The frame of the six operation dialogs (DLGANALYSE, DLGASCII, DLGBINARY, DLGEXTRACT, DLGEXPORT,
// DLGIMPORT): the form with its result field and two buttons, the registry row and the check mark
// of its Window-menu item, the stored placement, the layout on resize, language, colour and
// tooltip changes, status-bar descriptions, the switches around a run, the icon button's blink and
// the result access of the output dialog. The run itself is OperationRun.
#pragma once

#include "graphics/windows/gDialogWindow.h"
#include "operations/operationRun.h"
#include "tools/startFenster.h"

#include <string>
#include <vector>

class DlgOperation : public GDialogWindow, public StartFenster, public ErgebnisFenster {
public:
    // Builds, registers and places the dialog (ownerless); does not show it. The object deletes
    // itself when its window is destroyed.
    explicit DlgOperation(Operation op);
    ~DlgOperation() override;

    // ---- WERKZEUGFENSTER ----
    Window* fenster() override { return this; }
    void butBeenden() override;
    void sprache() override;
    void tooltipNeu() override;
    void farbenNeu() override;
    // AKTUALISIEREN with the parameters of the latest run (nothing before the first run).
    void aktualisieren() override;
    void aktualisierenMit(const LaufParameter& p) override { aktualisieren(p); }
    // The dialog's AKTUALISIEREN with its parameters.
    LaufAusgang aktualisieren(const LaufParameter& p);
    // OERGEBNIS: the result field.
    MultiLineEdit* oErgebnis() const override { return _oDCMleDateiPara; }

    void butHilfe() { hilfe(); }
    void controlsAusschalten() override;
    void controlsEinschalten() override;
    void profilLaden();
    void profilSichern() override;

    const OperationRun& lauf() const { return _oLauf; }
    const std::vector<std::string>& aTexte() const { return _aTexte; }
    PushButton* butBeendenKnopf() const { return _oCCButBeenden; }

    // ---- Window ----
    void paint() override;
    LRESULT Dispatch(Event& event) override;
    void Resize(Event& event) override;
    void Close(Event& event) override;
    void Destroy() override;

protected:
    LaufUmgebung umgebung();
    void beenden();

    MultiLineEdit* _oDCMleDateiPara = nullptr;
    PushButton* _oCCButHilfe = nullptr;
    PushButton* _oCCButBeenden = nullptr;
    std::vector<Control*> _aControls;
    std::vector<std::string> _aTexte;
    OperationRun _oLauf;
    bool _lBeendet = false;
};

// The layout name of a dialog ("DlgAscii_vo").
std::string dialogLayout(Operation op);
