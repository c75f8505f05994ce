// The frame of the operation dialogs: see dlgOperation.h.
#include "operations/dlgOperation.h"
#include "shell/fensterHintergrund.h"

#include "foundation/language.h"
#include "foundation/resources.h"
#include "foundation/settings.h"
#include "foundation/windowPlacement.h"
#include "operations/dialogFrame.h"
#include "platform/gui/messageBox.h"
#include "platform/gui/winapi.h"
#include "shell/dlgMsg.h"
#include "shell/winShell.h"
#include "tools/windowText.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

// Each of the six operations maps to its own layout name; any other value gives an empty name.
std::string dialogLayout(Operation op)
{
    switch (op) {
    case Operation::Analyse: return "DlgAnalyse_vo";
    case Operation::Ascii: return "DlgAscii_vo";
    case Operation::Binary: return "DlgBinary_vo";
    case Operation::Extract: return "DlgExtract_vo";
    case Operation::Export: return "DlgExport_vo";
    case Operation::Import: return "DlgImport_vo";
    default: return {};
    }
}

DlgOperation::DlgOperation(Operation op)
    : GDialogWindow(nullptr, dialogLayout(op), false), StartFenster(op), _oLauf(op)
{
    // The form: result field and the two buttons with their labels and fonts.
    const Font fFett("Arial", 8, true);
    const Font fKnopf("Arial", 8);
    // Ids 100, 101 and 102 bind the result field and the help and close buttons.
    _oDCMleDateiPara = Bind<MultiLineEdit>(100);
    _oDCMleDateiPara->ReadOnly(true);
    _oDCMleDateiPara->ChangeFont(fFett);
    _oDCMleDateiPara->SetHyperLabel(HyperLabel{"MLEDATEIPARA", "", "", ""});
    _oCCButHilfe = Bind<PushButton>(101);
    _oCCButHilfe->ChangeFont(fKnopf);
    _oCCButHilfe->SetHyperLabel(HyperLabel{"BUTHILFE", "Hilfe", "", ""});
    _oCCButBeenden = Bind<PushButton>(102);
    _oCCButBeenden->ChangeFont(fKnopf);
    _oCCButBeenden->SetHyperLabel(HyperLabel{"BUTBEENDEN", "Fenster schließen", "", ""});
    Caption("");
    IcoAppVo icon;
    if (icon.isValid())
        SetIconData(icon.data());
    postInit();
    Commands().Add("BUTHILFE", [this] { butHilfe(); });
    Commands().Add("BUTBEENDEN", [this] { butBeenden(); });
    SetDeleteOnDestroy(true);

    // Registration, check mark, colours, tooltips, texts, placement.
    anmelden(1);
    // _aControls holds only the result field, so farbenNeu colours just that control.
    _aControls = {_oDCMleDateiPara};
    farbenNeu();
    tooltipNeu();
    sprache();
    profilLaden();
}

// beenden runs at most once, so the destructor, Close, Destroy and butBeenden may all reach it.
DlgOperation::~DlgOperation() { beenden(); }

// ---- Closing ----

void DlgOperation::butBeenden()
{
    if ((GetWindowStyleBits(Handle()) & WS_SYSMENU) == 0)
        return; // never while its own run is active
    // beenden comes before EndDialog, so the placement is saved while the window still exists.
    beenden();
    EndDialog();
}

void DlgOperation::Close(Event& event)
{
    beenden();
    GDialogWindow::Close(event);
}

void DlgOperation::Destroy()
{
    beenden();
    GDialogWindow::Destroy();
}

void DlgOperation::beenden()
{
    // _lBeendet makes a second call do nothing: the placement is not saved again and the dialog is
    // not unregistered twice.
    if (_lBeendet)
        return;
    _lBeendet = true;
    profilSichern();
    abmelden();
    _aControls.clear();
    _aTexte.clear();
}

// ---- Placement ----

void DlgOperation::profilLaden()
{
    // The current size goes with the section to ansichtDialogLesen, and the window is placed at
    // the origin and size it returns.
    const SIZE s = Size();
    const Ansicht a = ansichtDialogLesen(daten().cSektion, s.cx, s.cy);
    fenAufFenPositionieren(Handle(), a.x, a.y, a.width, a.height);
}

void DlgOperation::profilSichern()
{
    // A destroyed or minimized window is not saved, so the last normal placement stays stored.
    if (!IsValid() || IsIconic())
        return;
    const POINT o = Origin();
    const SIZE s = Size();
    ansichtSchreiben(daten().cSektion, Ansicht{o.x, o.y, static_cast<int>(s.cx), static_cast<int>(s.cy)});
}

void DlgOperation::Resize(Event& event)
{
    GDialogWindow::Resize(event);
    // Until all three controls are bound, only the base class handles the event.
    if (_oCCButBeenden == nullptr || _oCCButHilfe == nullptr || _oDCMleDateiPara == nullptr)
        return;
    const POINT o = Origin();
    const SIZE s = Size();
    const RECT c = CanvasArea();
    const SIZE h = _oCCButHilfe->Size();
    const SIZE b = _oCCButBeenden->Size();
    // Client size comes from the canvas rectangle; the button sizes are passed so they keep them,
    // and the screen height keeps a raised window on screen.
    const DialogResize r = dialogResize(DialogRect{o.x, o.y, static_cast<int>(s.cx), static_cast<int>(s.cy)},
                                        c.right - c.left, c.bottom - c.top, GetSystemMetrics(SM_CYSCREEN),
                                        h.cx, h.cy, b.cx, b.cy);
    // A window that was too small only gets its new size and origin here; the controls are not
    // moved in this call.
    if (r.lNeueGroesse) {
        Size(SIZE{r.fenster.width, r.fenster.height});
        Origin(POINT{r.fenster.x, r.fenster.y});
        return;
    }
    _oCCButBeenden->Origin(POINT{r.beenden.x, r.beenden.y});
    _oCCButHilfe->Origin(POINT{r.hilfe.x, r.hilfe.y});
    _oDCMleDateiPara->Origin(POINT{r.ergebnis.x, r.ergebnis.y});
    _oDCMleDateiPara->Size(SIZE{r.ergebnis.width, r.ergebnis.height});
}

// ---- Language, colours, tooltips, painting ----

void DlgOperation::sprache()
{
    // Names and controls are in the same order, and the texts returned for the names are matched
    // to them by index; the loop stops at the shorter list.
    const std::vector<std::string> namen = {"MLEDATEIPARA", "BUTHILFE", "BUTBEENDEN"};
    const std::vector<Control*> controls = {_oDCMleDateiPara, _oCCButHilfe, _oCCButBeenden};
    const std::vector<ControlText> texte = getSprachFileControl(daten().cKlasse, namen);
    _aTexte = getSprachFileText(daten().cKlasse);
    Caption(fensterText(_aTexte, 1));
    for (size_t i = 0; i < controls.size() && i < texte.size(); ++i) {
        const ControlText& t = texte[i];
        // A control with neither caption nor description in the language file keeps its current
        // label.
        if (t.cCaption.empty() && t.cDescription.empty())
            continue;
        HyperLabel label = controls[i]->GetHyperLabel();
        if (!t.cCaption.empty())
            label.Caption = t.cCaption;
        if (!t.cDescription.empty())
            label.Description = t.cDescription;
        controls[i]->SetHyperLabel(label);
        // Only a new caption is shown on the control; a description alone changes just the
        // hyper-label.
        if (!t.cCaption.empty())
            controls[i]->Caption(label.Caption);
    }
    // A dialog that has run rebuilds its result text in the new language; it writes no file.
    _oLauf.spracheNeu(_aTexte, umgebung());
}

void DlgOperation::farbenNeu()
{
    // Without a colour setting the controls keep their colours, but the window is still repainted.
    if (state.glFarbenGesetzt)
        for (Control* c : _aControls)
            c->BackgroundColor(state.gaFarben[1]);
    paintNew();
}

void DlgOperation::tooltipNeu() { EnableToolTips(*this, state.glTooltip); }

void DlgOperation::paint()
{
    if (IsIconic() || !IsVisible() || _oGraphics == nullptr)
        return;
    maleFensterHintergrund(*_oGraphics);
}

LRESULT DlgOperation::Dispatch(Event& event)
{
    // The base class handles the event first; laufNachricht then sees every event, whatever the
    // result.
    const LRESULT result = GDialogWindow::Dispatch(event);
    laufNachricht(event);
    return result;
}

// ---- The run ----

void DlgOperation::controlsAusschalten()
{
    // During a run the close button is disabled along with the tools; controlsEinschalten reverses
    // both.
    toolsAus();
    _oCCButBeenden->Disable();
}

void DlgOperation::controlsEinschalten()
{
    toolsEin();
    _oCCButBeenden->Enable();
}

LaufUmgebung DlgOperation::umgebung()
{
    // A fresh environment is built for each call; zeigeErgebnis writes into this dialog's result
    // field, so it is valid only while the dialog lives.
    LaufUmgebung u;
    rueckrufeSetzen(u, false); // the repeat question has no owner window
    u.zeigeErgebnis = [this](const std::string& text) { _oDCMleDateiPara->TextValue(text); };
    return u;
}

LaufAusgang DlgOperation::aktualisieren(const LaufParameter& p) { return _oLauf.aktualisieren(p, _aTexte, umgebung()); }

void DlgOperation::aktualisieren()
{
    // Passing the latest parameters makes them equal the stored ones (for finite limits), so the
    // repeat question is asked, and the run ends as Verneint unless it is answered Yes.
    if (_oLauf.hatGelaufen())
        aktualisieren(_oLauf.aktuell());
}
