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

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

// Per class for the whole program run: the latest WM_NOTIFY wParam and the blink state.
std::array<WPARAM, 6> g_letzteNotify{};
std::array<unsigned char, 6> g_blink{};

size_t klasse(Operation op) { return static_cast<size_t>(op); }

} // namespace

std::string dialogLayout(Operation op)
{
    switch (op) {
    case Operation::Analyse: return "DlgAnalyse_vo";
    case Operation::Ascii: return "DlgAscii_vo";
    case Operation::Binary: return "DlgBinary_vo";
    case Operation::Extract: return "DlgExtract_vo";
    case Operation::Export: return "DlgExport_vo";
    case Operation::Import: return "DlgImport_vo";
    }
    return {};
}

DlgOperation::DlgOperation(Operation op) : GDialogWindow(nullptr, dialogLayout(op), false), _oLauf(op)
{
    // The form: result field and the two buttons with their labels and fonts.
    const Font fFett("Arial", 8, true);
    const Font fKnopf("Arial", 8);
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
    if (state.goWinShell != nullptr) {
        state.goWinShell->registerChild(this, daten().cId, 1, daten().cName, 1);
        if (state.goWinShell->menue() != nullptr)
            state.goWinShell->menue()->checkItem(daten().cMenue);
    }
    _aControls = {_oDCMleDateiPara};
    farbenNeu();
    tooltipNeu();
    sprache();
    profilLaden();
}

DlgOperation::~DlgOperation() { beenden(); }

bool DlgOperation::hatMethode(const std::string& name) const
{
    return name == "OERGEBNIS" || WerkzeugFenster::hatMethode(name);
}

// ---- Closing ----

void DlgOperation::butBeenden()
{
    if ((GetWindowStyleBits(Handle()) & WS_SYSMENU) == 0)
        return; // never while its own run is active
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
    if (_lBeendet)
        return;
    _lBeendet = true;
    profilSichern();
    if (state.goWinShell != nullptr) {
        state.goWinShell->removeChild(this);
        if (state.goWinShell->menue() != nullptr)
            state.goWinShell->menue()->uncheckItem(daten().cMenue);
    }
    _aControls.clear();
    _aTexte.clear();
}

void DlgOperation::butHilfe()
{
    if (state.goWinShell != nullptr)
        state.goWinShell->zeigeHilfe(daten().cHilfe);
}

// ---- Placement ----

void DlgOperation::profilLaden()
{
    const SIZE s = Size();
    const Ansicht a = ansichtDialogLesen(daten().cSektion, s.cx, s.cy);
    fenAufFenPositionieren(Handle(), a.x, a.y, a.width, a.height);
}

void DlgOperation::profilSichern()
{
    if (!IsValid() || IsIconic())
        return;
    const POINT o = Origin();
    const SIZE s = Size();
    ansichtSchreiben(daten().cSektion, Ansicht{o.x, o.y, static_cast<int>(s.cx), static_cast<int>(s.cy)});
}

void DlgOperation::Resize(Event& event)
{
    GDialogWindow::Resize(event);
    if (_oCCButBeenden == nullptr || _oCCButHilfe == nullptr || _oDCMleDateiPara == nullptr)
        return;
    const POINT o = Origin();
    const SIZE s = Size();
    const RECT c = CanvasArea();
    const SIZE h = _oCCButHilfe->Size();
    const SIZE b = _oCCButBeenden->Size();
    const DialogResize r = dialogResize(DialogRect{o.x, o.y, static_cast<int>(s.cx), static_cast<int>(s.cy)},
                                        c.right - c.left, c.bottom - c.top, GetSystemMetrics(SM_CYSCREEN),
                                        h.cx, h.cy, b.cx, b.cy);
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
    const std::vector<std::string> namen = {"MLEDATEIPARA", "BUTHILFE", "BUTBEENDEN"};
    const std::vector<Control*> controls = {_oDCMleDateiPara, _oCCButHilfe, _oCCButBeenden};
    const std::vector<ControlText> texte = getSprachFileControl(daten().cKlasse, namen);
    _aTexte = getSprachFileText(daten().cKlasse);
    Caption(fensterText(_aTexte, 1));
    for (size_t i = 0; i < controls.size() && i < texte.size(); ++i) {
        const ControlText& t = texte[i];
        if (t.cCaption.empty() && t.cDescription.empty())
            continue;
        HyperLabel label = controls[i]->GetHyperLabel();
        if (!t.cCaption.empty())
            label.Caption = t.cCaption;
        if (!t.cDescription.empty())
            label.Description = t.cDescription;
        controls[i]->SetHyperLabel(label);
        if (!t.cCaption.empty())
            controls[i]->Caption(label.Caption);
    }
    // A dialog that has run rebuilds its result text in the new language; it writes no file.
    _oLauf.spracheNeu(_aTexte, umgebung());
}

void DlgOperation::farbenNeu()
{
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
    const LRESULT result = GDialogWindow::Dispatch(event);
    const size_t k = klasse(operation());
    if (event.uMsg == WM_NOTIFY && event.wParam != g_letzteNotify[k]) {
        g_letzteNotify[k] = event.wParam;
        if (state.goWinShell != nullptr)
            state.goWinShell->zeigeControlBeschreibung();
    } else if (event.uMsg == WM_TIMER && event.wParam == 1 && daten().lBlinkt) {
        const bool zeigen = blinkTick(g_blink[k]);
        if (state.goDtaCalcTools != nullptr)
            state.goDtaCalcTools->zeigeIcon(zeigen);
    }
    return result;
}

// ---- The run ----

void DlgOperation::controlsAusschalten()
{
    if (state.goDtaCalcTools != nullptr)
        state.goDtaCalcTools->controlsAusschalten();
    disableCaptionExit(Handle());
    _oCCButBeenden->Disable();
}

void DlgOperation::controlsEinschalten()
{
    if (state.goDtaCalcTools != nullptr)
        state.goDtaCalcTools->controlsEinschalten();
    enableCaptionExit(Handle());
    _oCCButBeenden->Enable();
}

LaufUmgebung DlgOperation::umgebung()
{
    LaufUmgebung u;
    u.fragen = [](const std::string& frage) {
        // The repeat question has no owner window.
        return TextBox(nullptr, state.gcProgramm, frage, MB_YESNO | MB_ICONQUESTION).Show() == IDYES;
    };
    u.zeigeErgebnis = [this](const std::string& text) { _oDCMleDateiPara->TextValue(text); };
    u.controlsAusschalten = [this] { controlsAusschalten(); };
    u.controlsEinschalten = [this] { controlsEinschalten(); };
    u.timerStart = [this] { SetTimer(Handle(), 1, 333, nullptr); };
    u.timerStop = [this] { KillTimer(Handle(), 1); };
    u.meldungFehler = [](const std::string& text, bool force) {
        if (state.goDlgMsg != nullptr)
            state.goDlgMsg->meldungFehler(text, "SystemHand", force);
    };
    u.meldungErfolg = [](const std::string& text) {
        if (state.goDlgMsg != nullptr)
            state.goDlgMsg->meldungErfolg(text);
    };
    u.schreibeProto = [](const std::string& text) {
        if (state.goDtaCalcTools != nullptr)
            state.goDtaCalcTools->schreibeProto(text);
    };
    return u;
}

LaufAusgang DlgOperation::aktualisieren(const LaufParameter& p) { return _oLauf.aktualisieren(p, _aTexte, umgebung()); }

void DlgOperation::aktualisieren()
{
    if (_oLauf.hatGelaufen())
        aktualisieren(_oLauf.aktuell());
}

void DlgOperation::aktualisierenMit(const StartPruefung& p)
{
    const std::string quelle = p.aDateien.size() > 0 ? p.aDateien[0] : std::string();
    const std::string ziel = p.aDateien.size() > 1 ? p.aDateien[1] : std::string();
    switch (operation()) {
    case Operation::Analyse: aktualisieren(LaufParameter::datei(quelle)); break;
    case Operation::Ascii:
    case Operation::Binary: aktualisieren(LaufParameter::paar(quelle, ziel)); break;
    case Operation::Extract:
        aktualisieren(LaufParameter::gebiet(quelle, ziel, p.fWest, p.fOst, p.fNord, p.fSued));
        break;
    case Operation::Export:
    case Operation::Import: aktualisieren(LaufParameter::gitter(quelle, ziel, p.nGitter)); break;
    }
}
