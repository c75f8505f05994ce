// The output dialog.
#include "views/dlgFenOut.h"

#include "foundation/fileFunc.h"
#include "foundation/programState.h"
#include "foundation/resources.h"
#include "foundation/windowPlacement.h"
#include "graphics/windows/gWindowBase.h"
#include "graphics/windowPictures.h"
#include "platform/gui/application.h"
#include "platform/gui/windowPicture.h"
#include "platform/sys/files.h"
#include "shell/dialogTexte.h"
#include "shell/dlgMsg.h"
#include "shell/ordnerWahl.h"
#include "shell/winShell.h"
#include "views/grafikAnsicht.h"
#include "views/prnErgebnis.h"
#include "views/prnFenster.h"
#include "views/prnGraphik.h"
#include "views/prnMemGraph.h"
#include "views/resultOutput.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <thread>

namespace {

std::function<void(int)> g_warten;
std::function<bool(const Window&)> g_aufSchirm;

void ereignisseVerarbeiten() { ApplicationExec(EXECWHILEEVENT); }

} // namespace

MultiLineEdit* ergebnisFeld(WerkzeugFenster* window)
{
    const auto* quelle = dynamic_cast<const ErgebnisFenster*>(window);
    return quelle != nullptr ? quelle->oErgebnis() : nullptr;
}

// ---- Form ----

DlgFenOut_vo::DlgFenOut_vo(Window* owner) : DialogWindow(owner, "DLGFENOUT_VO", true)
{
    const Font bold("Arial", 8, true);
    oCCSelectHilfe = Bind<PushButton>(100);
    oCCSelectAbbrechen = Bind<PushButton>(101);
    oCCSelectWeiter = Bind<PushButton>(102);
    for (PushButton* b : {oCCSelectHilfe, oCCSelectAbbrechen, oCCSelectWeiter})
        b->ChangeFont(bold);
    Caption("");
    IcoAppVo icon;
    if (icon.isValid())
        SetIconData(icon.data());
}

// ---- Behaviour ----

DlgFenOut::DlgFenOut(Window* owner, int modus) : DlgFenOut_vo(owner), _nModus(modus)
{
    Commands().Add("SELECTWEITER", [this] { selectWeiter(); });
    Commands().Add("SELECTABBRECHEN", [this] { selectAbbrechen(); });
    Commands().Add("SELECTHILFE", [this] { selectHilfe(); });
    sprache();
    formatFenOut();
    if (!_aCheckBoxen.empty())
        _aCheckBoxen.front()->SetFocus();
    fenAufFenZentrieren(Handle());
}

DlgFenOut::~DlgFenOut() = default;

void DlgFenOut::setWarten(std::function<void(int)> warten) { g_warten = std::move(warten); }

void DlgFenOut::setAufSchirmWarten(std::function<bool(const Window&)> warten) { g_aufSchirm = std::move(warten); }

bool DlgFenOut::aufSchirm(const Window& fenster)
{
    return g_aufSchirm ? g_aufSchirm(fenster) : WaitForWindowOnScreen(fenster);
}

void DlgFenOut::warten(int ms)
{
    if (g_warten)
        g_warten(ms);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void DlgFenOut::anmelden()
{
    WinShell::setAusgabeDialog([](WinShell& shell, int modus) {
        DlgFenOut dlg(&shell, modus);
        dlg.Show();
    });
}

void DlgFenOut::sprache() { dialogSprache(*this, "DLGFENOUT", _aTexte); }

void DlgFenOut::formatFenOut()
{
    _aEintraege.clear();
    std::vector<AusgabeKandidat> kandidaten;
    std::vector<Eintrag> fenster;
    if (state.goWinShell != nullptr) {
        for (int n = 1; n <= state.goWinShell->winCount(); ++n) {
            FensterEintrag row;
            if (!state.goWinShell->winIndex(n, row) || !row.oWindow || !row.oWindow->fenster())
                continue;
            Window* w = row.oWindow->fenster();
            AusgabeKandidat k;
            k.cCaption = w->Caption();
            k.cName = row.cName;
            k.nArt = row.nKind;
            k.lSichtbar = w->IsVisible();
            Eintrag e{k.cCaption, w, row.cName, row.nKind, nullptr, nullptr};
            if ((e.oErgebnis = ergebnisFeld(row.oWindow)) != nullptr) {
                k.lHatErgebnis = true;
                k.cErgebnis = e.oErgebnis->TextValue();
            } else if ((e.oAnsicht = dynamic_cast<GrafikAnsicht*>(row.oWindow)) != nullptr) {
                k.lHatIsPainted = true;
                k.lIsPainted = e.oAnsicht->isPainted();
            }
            kandidaten.push_back(k);
            fenster.push_back(e);
        }
    }
    for (const AusgabeEintrag& z : ausgabeZeilen(_nModus, kandidaten, sprText(_aTexte, 5))) {
        if (z.nKandidat == SIZE_MAX) {
            _aEintraege.push_back({z.cCaption, state.goWinShell, z.cName, 1, nullptr, nullptr});
        } else {
            Eintrag e = fenster[z.nKandidat];
            e.nArt = z.nArt;
            _aEintraege.push_back(e);
        }
    }
    _nAnzahl = static_cast<int>(_aEintraege.size());
    _aCheckBoxen.clear();
    if (_nAnzahl == 0)
        return;

    // The dialog grows at the top; the buttons keep their distance from the bottom edge and the
    // list fills the new space above them. The client area grows: a frame the window manager adds
    // goes around it.
    const AusgabeLayout l = ausgabeLayout(_nModus, _nAnzahl);
    const RECT innen = CanvasArea();
    std::vector<POINT> knoepfe;
    for (PushButton* b : {oCCSelectHilfe, oCCSelectAbbrechen, oCCSelectWeiter})
        knoepfe.push_back(b->Origin());
    CanvasSize(SIZE{innen.right - innen.left, innen.bottom - innen.top + l.nWachstum});
    {
        size_t i = 0;
        for (PushButton* b : {oCCSelectHilfe, oCCSelectAbbrechen, oCCSelectWeiter})
            b->Origin(knoepfe[i++]);
    }
    const RECT c = CanvasArea();
    const int hoehe = c.bottom - c.top;
    const int breite = c.right - c.left - 10;
    const Font font("Microsoft Sans Serif", 8, true);
    // Positions from the top of the client area become origins from the bottom (y up).
    auto unten = [&](int top) { return hoehe - top - 18; };
    for (int i = 1; i <= _nAnzahl; ++i) {
        auto* box = new CheckBox(this, 170 + i, POINT{5, unten(l.aCheckTop[static_cast<size_t>(i - 1)])},
                                 SIZE{breite, 18}, _aEintraege[static_cast<size_t>(i - 1)].cCaption);
        _aBesitz.emplace_back(box);
        box->ChangeFont(font);
        box->Show();
        _aCheckBoxen.push_back(box);
    }
    if (_nAnzahl == 1)
        _aCheckBoxen.front()->Checked(true);
    if (_nModus == 1) {
        _aRadios.clear();
        auto* gif = new RadioButton(this, 190, POINT{5, unten(l.nRadioGifTop)}, SIZE{breite, 18}, sprText(_aTexte, 2));
        auto* bmp = new RadioButton(this, 191, POINT{5, unten(l.nRadioBmpTop)}, SIZE{breite, 18}, sprText(_aTexte, 3));
        for (RadioButton* r : {gif, bmp}) {
            _aBesitz.emplace_back(r);
            r->ChangeFont(font);
            r->Show();
            _aRadios.push_back(r);
        }
        _oRadioGruppe = std::make_unique<RadioButtonGroup>();
        _oRadioGruppe->Add(gif);
        _oRadioGruppe->Add(bmp);
        _oRadioGruppe->Value(190);
    }
}

void DlgFenOut::selectAbbrechen() { EndDialog(0); }

void DlgFenOut::selectHilfe()
{
    if (state.goWinShell != nullptr)
        state.goWinShell->zeigeHilfe(_nModus == 0 || _nModus == 2 ? "a_auswahldrucken" : "a_auswahlspeichern");
}

std::string DlgFenOut::getFolder()
{
    return ausgabeOrdner(
        waehleOrdner(this, state.gcProgramm + " -- " + sprText(_aTexte, 4), getPathAlone(state.gcPfadAusgabe)));
}

void DlgFenOut::selectWeiter()
{
    verarbeiten();
    EndDialog(1);
}

void DlgFenOut::verarbeiten()
{
    const bool irgendeiner =
        std::any_of(_aCheckBoxen.begin(), _aCheckBoxen.end(), [](CheckBox* b) { return b->Checked(); });
    if (!irgendeiner)
        return;
    auto tickt = [&](size_t i) { return i < _aCheckBoxen.size() && _aCheckBoxen[i]->Checked(); };
    auto shellText = [](size_t n) { return state.goWinShell ? state.goWinShell->spr(n) : std::string(); };
    auto erfolg = [&](size_t n) {
        if (state.goDlgMsg)
            state.goDlgMsg->meldungErfolg(shellText(n));
    };
    auto fehler = [&](size_t n) {
        if (state.goDlgMsg)
            state.goDlgMsg->meldungFehler(shellText(n));
    };
    // A file that was not saved, named, with the reason: "Saving the file "…" failed. <why>".
    auto nichtGespeichertZeile = [&](const std::string& datei, const std::string& grund) {
        std::string zeile = shellText(22);
        if (const size_t at = zeile.find('#'); at != std::string::npos)
            zeile.replace(at, 1, datei);
        return grund.empty() ? zeile : zeile + " " + grund;
    };
    bool ok = false;
    bool fehlschlag = false; // a ticked row whose output failed

    if (_nModus == 0 || _nModus == 2) {
        Hide();
        ereignisseVerarbeiten();
        if (!state.goWinShell || !state.goWinShell->proDruckerEinstellen(true))
            return;
        // Printing into a PDF file: all jobs of this run go into that one file, in order.
        PrintRun lauf;
        for (size_t i = 0; i < _aEintraege.size(); ++i) {
            const Eintrag& e = _aEintraege[i];
            if (tickt(i)) {
                if (_nModus == 0 && e.oFenster) {
                    e.oFenster->ToTop(); // to the foreground
                    ereignisseVerarbeiten();
                }
                if (e.oFenster && e.oFenster->IsVisible()) {
                    const bool grafik = e.nArt == 2 && e.oAnsicht;
                    // A window's print is its picture on the screen: a window that the screen does
                    // not show on top and painted is not printed (its picture would show whatever
                    // lies over it), and the run is reported as failed.
                    if (_nModus == 0 && !grafik && !aufSchirm(*e.oFenster)) {
                        fehlschlag = true;
                    } else {
                        std::unique_ptr<Printer> job;
                        if (grafik)
                            job = std::make_unique<PrnGraphik>(e.oAnsicht);
                        else if (_nModus == 0)
                            job = std::make_unique<PrnFenster>(e.oFenster);
                        else if (e.oErgebnis)
                            job = std::make_unique<PrnErgebnis>(e.oFenster, e.oErgebnis);
                        if (!job || !job->IsValid()) {
                            ok = false;
                            break;
                        }
                        // A job whose output could not be written counts as a failed print.
                        ok = job->Start();
                        job->Destroy();
                        if (!ok)
                            break;
                    }
                }
            }
            warten(250);
        }
        if (!lauf.Finish())
            ok = false;
        if (ok && !fehlschlag) {
            erfolg(17);
        } else if (const std::string pdf = PdfNotSaved(); !pdf.empty() && state.goDlgMsg) {
            // The pages were made, but their PDF file could not be saved: the file, and why.
            state.goDlgMsg->meldungFehler(nichtGespeichertZeile(pdf, LastWriteFaultText()));
        } else {
            fehler(1);
        }
        return;
    }

    const std::string folder = getFolder();
    Hide();
    ereignisseVerarbeiten();
    if (folder.empty())
        return;
    const bool gif = _nModus == 1 && !(_aRadios.size() > 1 && _aRadios[1]->Pressed());
    // Each file that was not saved, named, with the reason.
    std::string nichtGespeichert;
    auto nichtGeschrieben = [&](const std::string& datei, const std::string& grund) {
        fehlschlag = true;
        nichtGespeichert += (nichtGespeichert.empty() ? "" : "\r\n") + nichtGespeichertZeile(datei, grund);
    };
    // A picture's save: written, or the file named with why it was not (the writer's reason, read
    // before anything else is written, or that no picture could be made).
    auto bild = [&](const std::string& datei, PictureFault fault) {
        if (fault == PictureFault::None)
            ok = true;
        else
            nichtGeschrieben(datei, fault == PictureFault::NotWritten ? LastWriteFaultText() : sprText(_aTexte, 7));
    };
    for (size_t i = 0; i < _aEintraege.size(); ++i) {
        if (!tickt(i))
            continue;
        const Eintrag& e = _aEintraege[i];
        if (_nModus == 1) {
            if (!e.oFenster)
                continue;
            e.oFenster->ToTop();
            ereignisseVerarbeiten();
            if (!e.oFenster->IsVisible())
                continue;
            // The window manager raises the window a moment later, and it paints again once it
            // is uncovered: its picture is taken from the screen only when the screen shows it.
            // A window that does not come on top is not saved (its picture would show whatever
            // lies over it), and the run is reported as failed.
            const std::string datei = ausgabeDatei(folder, e.cName, gif ? ".gif" : ".bmp");
            if (!aufSchirm(*e.oFenster)) {
                nichtGeschrieben(datei, sprText(_aTexte, 6));
                continue;
            }
            bild(datei, gif ? SAVEWIN2GIF(*e.oFenster, datei, true) : SAVEWIN2BMP(*e.oFenster, datei, true));
        } else if (e.nArt == 2) {
            if (!e.oAnsicht || !e.oFenster || !e.oFenster->IsVisible())
                continue;
            const std::string datei = ausgabeDatei(folder, e.cName, ".bmp");
            PrnMemGraph canvas(e.oAnsicht);
            canvas.paintNew();
            PictureFault fault = PictureFault::NotMade;
            canvas.getMemoryFile(datei, &fault);
            bild(datei, fault);
            canvas.destroy();
        } else if (e.oErgebnis) {
            std::vector<std::string> zeilen;
            const int n = e.oErgebnis->LineCount();
            for (int z = 1; z <= n; ++z)
                zeilen.push_back(e.oErgebnis->GetLine(z));
            const std::string datei = ausgabeDatei(folder, e.cName, ".txt");
            std::string grund;
            if (speichereErgebnisText(datei, zeilen, grund))
                ok = true;
            else
                nichtGeschrieben(datei, grund);
        }
    }
    // A file that could not be written is reported as a failure, also beside written ones.
    if (ok && !fehlschlag)
        erfolg(18);
    else if (nichtGespeichert.empty())
        fehler(19);
    else if (state.goDlgMsg)
        state.goDlgMsg->meldungFehler(nichtGespeichert);
}

void DlgFenOut::Close(Event& event)
{
    for (CheckBox* b : _aCheckBoxen)
        if (b)
            b->Destroy();
    for (RadioButton* r : _aRadios)
        if (r)
            r->Destroy();
    _aTexte.clear();
    _aEintraege.clear();
    _aCheckBoxen.clear();
    _aRadios.clear();
    DlgFenOut_vo::Close(event);
}
