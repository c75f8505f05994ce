// DTACALCTOOLS: the tools window. The form base binds the layout's controls; the window applies
// language, colours, tooltips and size, reports control descriptions to the shell's status bar,
// switches its panel off and on around runs, and runs the file choices, starts, stops, the reset,
// the protocol and the plain action buttons.
#include "tools/dtaCalcTools.h"
#include "shell/fensterHintergrund.h"

#include "classlib/gFormPushButton.h"
#include "classlib/gTransGroupBox.h"
#include "classlib/openSaveDialog.h"
#include "foundation/language.h"
#include "foundation/resources.h"
#include "platform/gui/messageBox.h"
#include "pravix.h"
#include "shell/dlgMsg.h"
#include "shell/winShell.h"
#include "tools/toolsWindowData.h"
#include "tools/windowText.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

// Keeps the window makers, keyed by operation, in a function-local static map. The map is built on
// its first call, so setFabrik can fill it before any window exists. A second setFabrik for the
// same operation replaces the first maker.
std::map<Operation, DtaCalcTools::Fabrik>& fabriken()
{
    static std::map<Operation, DtaCalcTools::Fabrik> f;
    return f;
}

// A control shows a picture resource (the bytes of its picture file).
bool zeigeBild(PushButton* button, const ResourcePicture& picture)
{
    // Returns false when the button is null, the picture is invalid or the button refuses the
    // bytes. Every caller here ignores the result, so a missing picture leaves the button without
    // an image.
    return button != nullptr && picture.isValid() && button->SetImageData(picture.data());
}

// Lets a picture be named at its point of use, as in zeigeBild(b, BildResource("bmpGauss")).
class BildResource : public ResourcePicture {
public:
    explicit BildResource(const char* name) : ResourcePicture(name) {}
};

// WM_NOTIFY of the tools window: the wParam of the latest one handled (one value per program run).
WPARAM g_letzteNotify = 0;

} // namespace

// ---------------------------------------------------------------------------------------------
// DTACALCTOOLS_VO

DtaCalcTools_VO::DtaCalcTools_VO(Window* owner) : GDataWindow(owner, "dtaCalcTools_vo")
{
    // Four fonts are made once per construction and handed to every control of the matching kind.
    const Font fRahmen("Arial", 9, true);
    const Font fKnopf("Arial", 8);
    const Font fInfo("Courier New", 16, true);
    const Font fFett("Arial", 8, true);
    // Each layout control is bound by its kind and then recorded in four containers filled in the
    // same order. Index i of _aControls and _aArten, and entry i of _aNamen, describe the same
    // control; sprache relies on this to pair texts with controls.
    for (const LayoutControl& fc : Layout().controls) {
        const FormArt art = toolsFormArt(fc);
        Control* c = nullptr;
        switch (art) {
        case FormArt::Rahmen:
            c = Bind<GTransGroupBox>(fc.id);
            c->ChangeFont(fRahmen);
            c->TextColor(RGB(1, 0, 0));
            break;
        case FormArt::Knopf:
            c = Bind<PushButton>(fc.id);
            c->ChangeFont(fKnopf);
            break;
        case FormArt::DateiFeld: {
            auto* e = Bind<SingleLineEdit>(fc.id);
            // File fields cannot be typed into; their text comes only from the file choice in
            // dateiWahl or from butStandard clearing it.
            e->ReadOnly(true);
            e->ChangeFont(fFett);
            c = e;
            break;
        }
        case FormArt::GrenzenFeld: {
            auto* e = Bind<SingleLineEdit>(fc.id);
            e->ChangeFont(fFett);
            // A bounds field starts with its layout caption as its text. butStandard later resets
            // it to the caption its label holds at that time.
            e->TextValue(fc.caption);
            c = e;
            break;
        }
        case FormArt::NummerFeld: {
            auto* e = Bind<SingleLineEdit>(fc.id);
            e->ChangeFont(fFett);
            // Number fields accept digits only and at most three of them, so the largest value
            // that can be typed is 999.
            e->DigitsOnly(true);
            e->TextLimit(3);
            c = e;
            break;
        }
        case FormArt::Notiz:
            c = Bind<FixedText>(fc.id);
            c->ChangeFont(fFett);
            if (fc.name == "FTXTDAUER")
                c->TextColor(RGB(255, 0, 0));
            break;
        case FormArt::BildKnopf: {
            auto* b = Bind<PushButton>(fc.id);
            b->ChangeFont(fFett);
            const std::string& name = fc.name;
            // Any picture button other than BUTMERCATOR or BUTGAUSS gets bmpHelmert.
            const char* bild = name == "BUTMERCATOR" ? "bmpMercator" : name == "BUTGAUSS" ? "bmpGauss" : "bmpHelmert";
            zeigeBild(b, BildResource(bild));
            b->TextValue(""); // the picture stands in for the caption
            c = b;
            break;
        }
        case FormArt::InfoKnopf:
            c = Bind<GFormPushButton>(fc.id);
            c->ChangeFont(fInfo);
            break;
        case FormArt::IconKnopf: {
            auto* b = Bind<PushButton>(fc.id);
            zeigeBild(b, IcoAppVo());
            c = b;
            break;
        }
        }
        HyperLabel label;
        // The label's NameSym is the layout name that EditChange and EditFocusChange later pass to
        // istFeld. Its Caption is the one sprache replaces and butStandard reads back.
        label.NameSym = fc.name;
        label.Caption = fc.caption;
        c->SetHyperLabel(label);
        if (art == FormArt::BildKnopf || art == FormArt::IconKnopf)
            c->TextValue("");
        _aControls.push_back(c);
        _aArten.push_back(art);
        // If two layout controls share a name, the lookup keeps the later one, while _aControls
        // still holds both.
        _aNachName[fc.name] = c;
        _aNamen.emplace_back(fc.name);
    }
    Caption("");
    postInit();
}

Control* DtaCalcTools_VO::control(const std::string& name) const
{
    // Returns null for a name the layout does not have. edit and button also return null when the
    // control exists but is of another type.
    const auto it = _aNachName.find(name);
    return it == _aNachName.end() ? nullptr : it->second;
}

SingleLineEdit* DtaCalcTools_VO::edit(const std::string& name) const
{
    return dynamic_cast<SingleLineEdit*>(control(name));
}

PushButton* DtaCalcTools_VO::button(const std::string& name) const
{
    return dynamic_cast<PushButton*>(control(name));
}

// ---------------------------------------------------------------------------------------------
// DTACALCTOOLS

void DtaCalcTools::setFabrik(Operation op, Fabrik fabrik) { fabriken()[op] = std::move(fabrik); }


DtaCalcTools::DtaCalcTools(Window* owner) : DtaCalcTools_VO(owner)
{
    // The window registers itself in both global places. The destructor unhooks each place only if
    // it still points here.
    state.goDtaCalcTools = this;
    WinShell::setTools(this);
    // The shell gets a start command for every operation, but only if the shell already exists
    // when the window is made.
    if (state.goWinShell != nullptr)
        for (const OperationDaten& d : operationen())
            state.goWinShell->startBefehl(d.cMenueStart, d.cId);
    // The file controls of the analysis, grid and poly choices are collected in that order. A
    // member without a form field is skipped; farbenNeu colours these controls.
    for (const DateiMember d : {&GewaehlteDateien::_cDateiAnalyse, &GewaehlteDateien::_cDateiGitter,
                                &GewaehlteDateien::_cDateiPoly})
        if (const FormFeld* f = dateiFormFeld(d))
            _aDateiFelder.push_back(control(f->cName));
    // Commands are registered before texts and colours are applied. sprache comes last and also
    // switches the engine's language.
    befehle();
    farbenNeu();
    groessenNeu();
    tooltipNeu();
    sprache();
    if (auto* info = dynamic_cast<GFormPushButton*>(control("BUTINFO")))
        info->setForm(2); // round
    // Each new tools window begins with an empty protocol.
    _oProtokoll.loeschen();
    setTransparent(true, false);
    // Number fields start at "1", the same value butStandard restores.
    for (const FormFeld& f : formFelder())
        if (f.art == FeldArt::Nummer)
            if (SingleLineEdit* e = edit(f.cName))
                e->TextValue("1");
}

DtaCalcTools::~DtaCalcTools()
{
    // Checking for this keeps a newer tools window that registered later from being unhooked by an
    // older one's destruction.
    if (state.goDtaCalcTools == this)
        state.goDtaCalcTools = nullptr;
    if (WinShell::tools() == this)
        WinShell::setTools(nullptr);
}

void DtaCalcTools::befehle()
{
    CommandTable& t = Commands();
    t.Add("BUTSTANDARD", [this] { butStandard(); });
    t.Add("BUTHILFE", [this] { butHilfe(); });
    t.Add("BUTBEENDEN", [this] { butBeenden(); });
    t.Add("BUTINFO", [this] { butInfo(); });
    t.Add("BUTDRUCKERG", [this] { butDruckErg(); });
    t.Add("BUTSPEICHERG", [this] { butSpeichErg(); });
    t.Add("BUTEDITPROTODATEI", [this] { butEditProtoDatei(); });
    for (const char* web : {"BUTONLINEINFO", "BUTICON", "BUTDOWNLOAD", "BUTMERCATOR", "BUTGAUSS", "BUTHELMERT"}) {
        const std::string name = web;
        t.Add(name, [this, name] { butWeb(name); });
    }
    for (const auto* tabelle : {&ntv2DateiFelder(), &zielDateiFelder()})
        for (const DateiFeld& f : *tabelle)
            t.Add(f.cMethode, [this, &f] { dateiWahl(f); });
    for (const OperationDaten& d : operationen()) {
        const Operation op = d.op;
        // The operation is captured by value, so each start command runs its own operation.
        t.Add(d.cStart, [this, op] { starte(op); });
    }
    t.Add("BUTPOLYSTOP", [this] { butPolyStop(); });
    t.Add("BUTSHIFTSTOP", [this] { butShiftStop(); });
}

// ---- Placement, painting, colours, tooltips, language ----

void DtaCalcTools::groessenNeu()
{
    Window* shell = Owner();
    if (shell == nullptr)
        return;
    const RECT area = shell->CanvasArea();
    // The shell's canvas ends above its status bar already, so no strip is left free here.
    const Platz p = toolsPlatz(area.right - area.left, area.bottom - area.top, 0);
    // The size is set before the origin, both taken from the same Platz computed from the owner's
    // canvas.
    Size(SIZE{p.width, p.height});
    Origin(POINT{p.x, p.y});
}

void DtaCalcTools::paint()
{
    // Painting is skipped while the window is minimized or hidden, or before a graphics object
    // exists.
    if (IsIconic() || !IsVisible() || _oGraphics == nullptr)
        return;
    maleFensterHintergrund(*_oGraphics);
}

void DtaCalcTools::farbenNeu()
{
    // Colours apply only once the program has set them. The repaint happens either way.
    if (state.glFarbenGesetzt) {
        for (Control* c : _aDateiFelder)
            if (c != nullptr)
                c->BackgroundColor(state.gaFarben[1]);
        Background(state.gaFarben[3]);
    }
    paintNew();
}

void DtaCalcTools::tooltipNeu() { EnableToolTips(*this, state.glTooltip); }

void DtaCalcTools::sprache()
{
    // The texts come back in the order of _aNamen, so texte[i] belongs to _aControls[i]. The loop
    // stops at the shorter of the two lists.
    const std::vector<ControlText> texte = getSprachFileControl("DTACALCTOOLS", _aNamen);
    _aTexte = getSprachFileText("DTACALCTOOLS");
    for (size_t i = 0; i < _aControls.size() && i < texte.size(); ++i) {
        Control* c = _aControls[i];
        const ControlText& t = texte[i];
        // An entry with neither caption nor description leaves that control's label and text
        // untouched.
        if (t.cCaption.empty() && t.cDescription.empty())
            continue;
        HyperLabel label = c->GetHyperLabel();
        if (!t.cCaption.empty()) {
            label.Caption = t.cCaption;
            // A bounds field's content is rewritten for the new caption through setzeText, which
            // EditChange treats as text the window sets itself.
            if (_aArten[i] == FormArt::GrenzenFeld)
                setzeText(c, grenzenFeldNachSprache(c->TextValue(), t.cCaption));
        }
        if (!t.cDescription.empty())
            label.Description = t.cDescription;
        c->SetHyperLabel(label);
        // Picture and icon buttons keep their empty caption even when a translated one exists.
        if (!t.cCaption.empty() && _aArten[i] != FormArt::BildKnopf && _aArten[i] != FormArt::IconKnopf)
            c->Caption(label.Caption);
    }
    paintNew();
    // The engine's texts follow, and with them the writers' (why no copy of a file's old content can
    // be made), which the engine and the program share.
    setlanguage(state.gcSprache == "ger" ? 1 : 2);
}

LRESULT DtaCalcTools::Dispatch(Event& event)
{
    // The base class handles the message first; the shell's status bar is updated afterwards.
    const LRESULT result = DtaCalcTools_VO::Dispatch(event);
    // A notification is reported only when its wParam differs from the last one handled. For
    // example, 5, 5, 7 reports for 5 and then for 7. The last value is one global shared by every
    // instance.
    if (event.uMsg == WM_NOTIFY && event.wParam != g_letzteNotify) {
        g_letzteNotify = event.wParam;
        if (state.goWinShell != nullptr)
            state.goWinShell->zeigeControlBeschreibung();
    }
    return result;
}

void DtaCalcTools::Destroy()
{
    // The protocol window, file-field list and texts are released before the base class destroys
    // the controls.
    _oProtoFenster.reset();
    _aDateiFelder.clear();
    _aTexte.clear();
    DtaCalcTools_VO::Destroy();
}

void DtaCalcTools::setzeText(Control* c, const std::string& text)
{
    // Every text the window writes goes through here, so the bounds filter in EditChange leaves it
    // alone.
    alsProgramm([&] { c->TextValue(text); });
}

// ---- The panel around a run ----

void DtaCalcTools::controlsAusschalten()
{
    // The flag is set first, before any control loses its enabled state.
    _lAus = true;
    for (Control* c : _aControls)
        c->Disable();
    // After the blanket disable, the controls listed as always active are enabled again; names the
    // layout lacks are skipped.
    for (const std::string& n : immerAktiveControls())
        if (Control* c = control(n))
            c->Enable();
    // The shell's menu, system menu and minimize box are locked too, so nothing but the
    // always-active controls can be used during a run.
    if (state.goWinShell != nullptr) {
        if (state.goWinShell->menue() != nullptr)
            state.goWinShell->menue()->disableAllItems();
        state.goWinShell->EnableSystemMenu(false);
        state.goWinShell->EnableMinBox(false);
    }
}

void DtaCalcTools::controlsEinschalten()
{
    // The icon button is made visible again before the controls are re-enabled.
    zeigeIcon(true);
    for (Control* c : _aControls)
        c->Enable();
    if (state.goWinShell != nullptr) {
        if (state.goWinShell->menue() != nullptr)
            state.goWinShell->menue()->enableAllItems();
        state.goWinShell->EnableSystemMenu(true);
        state.goWinShell->EnableMinBox(true);
    }
    // The flag is cleared only after everything is enabled again.
    _lAus = false;
}

void DtaCalcTools::zeigeIcon(bool sichtbar)
{
    if (Control* c = control("BUTICON")) {
        if (sichtbar)
            c->Show();
        else
            c->Hide();
    }
}

// ---- Messages ----

bool DtaCalcTools::frage(const std::string& text)
{
    // Only a Yes answer counts as consent; closing the box counts as No.
    return TextBox(Handle(), state.gcProgramm, text, MB_YESNO | MB_ICONQUESTION).Show() == IDYES;
}

void DtaCalcTools::fehler(const std::string& text)
{
    // Without a message dialog, errors are dropped silently; hinweis behaves the same way.
    if (state.goDlgMsg != nullptr)
        state.goDlgMsg->meldungFehler(text);
}

void DtaCalcTools::hinweis(const std::string& text)
{
    if (state.goDlgMsg != nullptr)
        state.goDlgMsg->meldungHinweis(text);
}

// ---- Protocol ----

void DtaCalcTools::schreibeProto(const std::string& text)
{
    // The protocol writer reports its own failures through fehler, using the window's texts.
    schreibeProtoGemeldet(_oProtokoll, text, _aTexte, [this](const std::string& t) { fehler(t); });
}

void DtaCalcTools::butEditProtoDatei()
{
    const auto fenster = [this](const std::string& file, const std::string& text) {
        return zeigeProtokollFenster(file, text);
    };
    std::string grund;
    if (!zeigeProtokoll(ProtokollAnzeige::standard(fenster), &grund))
        fehler(grund.empty() ? fensterText(_aTexte, 19) : fensterText(_aTexte, 19) + "\r\n" + grund);
}

bool DtaCalcTools::zeigeProtokollFenster(const std::string& file, const std::string& text)
{
    // A window the user has closed is gone: the next showing makes a new one.
    if (!_oProtoFenster || !_oProtoFenster->IsValid())
        _oProtoFenster = std::make_unique<TextFileBox>();
    // The window's title is text 27 with its first placeholder replaced by the file name.
    return _oProtoFenster->zeige(text, ersetzeErstes(fensterText(_aTexte, 27), file));
}

// ---- Plain buttons ----

void DtaCalcTools::butStandard()
{
    // Answering No leaves the windows and fields as they are.
    if (!frage(fensterText(_aTexte, 12)))
        return;
    // The shell's open windows are closed before the fields are reset.
    if (state.goWinShell != nullptr)
        state.goWinShell->fenFensterSchliessen();
    for (const FormFeld& f : formFelder()) {
        Control* c = control(f.cName);
        if (c == nullptr)
            continue;
        switch (f.art) {
        case FeldArt::Datei: c->TextValue(""); break;
        case FeldArt::Grenze: setzeText(c, c->GetHyperLabel().Caption); break;
        case FeldArt::Nummer: c->TextValue("1"); break;
        }
    }
}

void DtaCalcTools::butHilfe()
{
    if (state.goWinShell != nullptr)
        state.goWinShell->zeigeHilfe("a_morvaskel");
}

void DtaCalcTools::butBeenden()
{
    if (state.goWinShell != nullptr)
        state.goWinShell->proBeenden();
}

void DtaCalcTools::butInfo()
{
    if (state.goWinShell != nullptr)
        state.goWinShell->hilUrheberHinweis();
}

void DtaCalcTools::butDruckErg()
{
    if (state.goWinShell != nullptr)
        state.goWinShell->proDruckErg();
}

void DtaCalcTools::butSpeichErg()
{
    if (state.goWinShell != nullptr)
        state.goWinShell->proSpeichErg();
}

void DtaCalcTools::butWeb(const std::string& button)
{
    // The address depends on the button and the current language; an empty address opens nothing.
    const std::string adresse = webAdresse(button, state.gcSprache);
    if (!adresse.empty() && state.goWinShell != nullptr)
        state.goWinShell->openUrl(adresse);
}

// ---- File choices ----

DateiWahlUmgebung DtaCalcTools::wahlUmgebung(const DateiFeld& feld, SingleLineEdit* edit)
{
    // Bundles the window's dialogs and messages as callbacks for dateiWaehlen. The focus callback
    // keeps a reference to feld, and the field callback keeps the edit pointer.
    DateiWahlUmgebung u;
    u.fragen = [this](const std::string& t) { return frage(t); };
    u.dialog = [this](const DateiDialogAnfrage& a) -> std::string {
        OpenSaveDialog d(this, a.cStartName, a.lOeffnen);
        d.Caption(a.cCaption);
        std::vector<std::string> masken, namen;
        for (const auto& [maske, name] : a.aFilter) {
            masken.push_back(maske);
            namen.push_back(name);
        }
        // The filter at position 1, the first one, is preselected.
        d.SetFilter(masken, namen, 1);
        d.InitialDirectory(a.cStartOrdner);
        if (!a.lOeffnen) {
            // Save dialogs hide the read-only box and ask before overwriting only when the request
            // says so.
            d.SetStyle(OFN_HIDEREADONLY, true);
            d.SetStyle(OFN_OVERWRITEPROMPT, a.lUeberschreibFrage);
        }
        // A cancelled dialog yields an empty file name.
        return d.Show() ? d.FileName() : std::string();
    };
    u.meldungFehler = [this](const std::string& t) { fehler(t); };
    u.meldungHinweis = [this](const std::string& t) { hinweis(t); };
    u.schreibeProto = [this](const std::string& t) { schreibeProto(t); };
    u.fokus = [this, &feld] {
        // Focus goes back to the button whose command started the choice.
        if (Control* c = control(feld.cMethode))
            c->SetFocus();
    };
    u.feld = [edit](const std::string& text) { edit->TextValue(text); };
    return u;
}

WahlAusgang DtaCalcTools::dateiWahl(const DateiFeld& feld)
{
    const FormFeld* f = dateiFormFeld(feld.pDatei);
    SingleLineEdit* e = f != nullptr ? edit(f->cName) : nullptr;
    // Without a matching edit, no dialog is shown and the choice counts as cancelled.
    if (e == nullptr)
        return WahlAusgang::Abgebrochen;
    std::string text = e->TextValue();
    // The field's text is passed by reference together with the window's stored choice for this
    // field.
    const WahlAusgang ausgang = dateiWaehlen(feld, text, this->*feld.pDatei, _aTexte, wahlUmgebung(feld, e));
    // The field shows the new text only when the choice was accepted or refused; any other outcome
    // leaves the field as it was.
    if (ausgang == WahlAusgang::Angenommen || ausgang == WahlAusgang::Verweigert)
        e->TextValue(text);
    return ausgang;
}

// ---- Starts and stops ----

void DtaCalcTools::menueStart(const std::string& id)
{
    if (const OperationDaten* d = operationVonId(id))
        starte(d->op, nullptr);
}

void DtaCalcTools::starte(Operation op)
{
    WerkzeugFenster* offen = nullptr;
    // Without a shell, offen stays null, but the called overload returns at once anyway.
    if (state.goWinShell != nullptr)
        state.goWinShell->winGet(operationDaten(op).cId, offen);
    starte(op, offen);
}

void DtaCalcTools::starte(Operation op, WerkzeugFenster* offen)
{
    if (state.goWinShell == nullptr)
        return;
    // 1. The window first: the open one brought up, or a new one made and shown.
    StartFenster* fenster = nullptr;
    if (offen != nullptr) {
        // An open window that is not a StartFenster is still brought up, but it receives no
        // parameters.
        fenster = dynamic_cast<StartFenster*>(offen);
        if (Window* f = offen->fenster()) {
            if (f->IsIconic()) {
                f->Restore();
                f->Show();
            } else {
                f->ToTop();
            }
        }
    } else {
        const auto it = fabriken().find(op);
        // If no maker is registered, nothing happens: no window appears and no check is made.
        if (it == fabriken().end() || !it->second)
            return;
        fenster = it->second();
        if (fenster != nullptr && fenster->fenster() != nullptr)
            fenster->fenster()->Show();
    }
    // 2. The checks of the group's fields.
    const StartPruefung p = pruefeStart(
        op,
        [this](const std::string& name) {
            const Control* c = control(name);
            return c != nullptr ? c->TextValue() : std::string();
        },
        _aTexte);
    if (!p.lOk) {
        // nBox 1 shows an error and 2 shows a note; any other value fails silently. A window made
        // in step 1 stays shown without parameters.
        if (p.nBox == 1)
            fehler(p.cMeldung);
        else if (p.nBox == 2)
            hinweis(p.cMeldung);
        return;
    }
    // 3. The window with the parameters.
    if (fenster != nullptr)
        fenster->aktualisierenMit(p.parameter);
}

void DtaCalcTools::butPolyStop()
{
    WerkzeugFenster* w = nullptr;
    // stopAnfordern gets true only when the shell has this operation's window open.
    stopAnfordern(state.goWinShell != nullptr && state.goWinShell->winGet(operationDaten(Operation::Poly).cId, w));
}

void DtaCalcTools::butShiftStop()
{
    WerkzeugFenster* w = nullptr;
    stopAnfordern(state.goWinShell != nullptr && state.goWinShell->winGet(operationDaten(Operation::Shift).cId, w));
}

// ---- The bounds fields ----

void DtaCalcTools::EditChange(Event& event)
{
    DtaCalcTools_VO::EditChange(event);
    auto* e = dynamic_cast<SingleLineEdit*>(event.Control());
    // Only what the user types into the shown window is filtered, never a text the window sets
    // itself nor one set while it is hidden (during its construction, say).
    if (!IsVisible() || _lSetzt || e == nullptr || !istFeld(e->NameSym(), FeldArt::Grenze))
        return;
    const EditFilter f = filterGrenzenTaste(e->TextValue(), e->CaretPosition());
    if (!f.lGeaendert)
        return;
    // The filtered text is written first and the caret is moved afterwards, because writing the
    // text can move the caret.
    setzeText(e, f.cText);
    e->CaretPosition(f.nCaret);
}

void DtaCalcTools::EditFocusChange(Event& event)
{
    DtaCalcTools_VO::EditFocusChange(event);
    if (!IsVisible())
        return;
    auto* e = dynamic_cast<SingleLineEdit*>(event.Control());
    // A run switches the panel off before it disables the controls; the focus the disabled field
    // loses then is not the user leaving it, and its text stays as it is.
    if (_lAus || e == nullptr || event.GotFocus() || !istFeld(e->NameSym(), FeldArt::Grenze))
        return;
    // On leaving a bounds field, its text is normalized and written back only when normalizing
    // changed it.
    const std::string neu = normiereGrenzenText(e->TextValue());
    if (neu != e->TextValue())
        setzeText(e, neu);
}
