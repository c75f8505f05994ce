// The frame of the map views: see cawFenster.h.
#include "views/cawFenster.h"

#include "classlib/gTransPushButton.h"
#include "foundation/language.h"
#include "foundation/programState.h"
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
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

// Per class for the whole program run: the latest cursor read-out.
std::array<std::string, 3> g_letzterCursor{};

// KartenArt indexes the three per-class cursor slots of g_letzterCursor.
size_t klasse(KartenArt art) { return static_cast<size_t>(art); }

// Height of every overlay control; they all sit at y = 2.
constexpr int kHoehe = 20;

// Timer 2 of a long map: a full repaint owed while the program was busy is looked at this often.
constexpr std::uintptr_t kNachholTimer = 2;
// How often timer 2 checks whether the program is still busy before the owed repaint is done.
constexpr UINT kNachholMs = 100;

} // namespace

// Order: register as graphic view (kind 2), place the window from the profile, build the overlays,
// and only then fill in captions and texts with sprache().
CawFenster::CawFenster(KartenArt art) : GChildAppWindow(nullptr), StartFenster(kartenOperation(art)), _oLauf(art)
{
    SetDeleteOnDestroy(true);
    anmelden(2);
    EnableMaxBox(false);
    IcoAppVo icon;
    if (icon.isValid())
        SetIconData(icon.data());
    profilLaden();
    Commands().Add("BUTBEENDEN", [this] { butBeenden(); });
    Commands().Add("BUTHILFE", [this] { butHilfe(); });

    // The overlay controls: the two buttons, then the texts measured in their font.
    const Font font("Arial", 10);
    const RECT c = CanvasArea();
    const int breite = c.right - c.left;
    // Texts start at a width of 10 only so their font can be measured; their real size and place
    // come from the rows below.
    auto text = [this, &font](int id, const std::string& initial) {
        auto t = std::make_unique<FixedText>(this, id, POINT{0, 2}, SIZE{10, kHoehe}, initial);
        t->ChangeFont(font);
        t->SetExStyle(WS_EX_TRANSPARENT);
        t->SetStyle(SS_CENTERIMAGE | SS_OWNERDRAW);
        return t;
    };
    auto cursor = text(125, "0.00 / 0.00");
    auto gitter = text(126, art == KartenArt::Gitter ? "0" : "0000");
    std::unique_ptr<FixedText> maschen;
    if (art != KartenArt::Gitter)
        maschen = text(127, "9999999");
    // Each width comes from the widest sample text plus 4; without a mesh counter (Gitter maps)
    // its width is 0.
    const int wCursor = getTextSize(cursor->Handle(), "-179.99 / -89.99").cx + 4;
    const int wGitter = getTextSize(gitter->Handle(), "0000 Gitter").cx + 4;
    const int wMaschen = maschen ? getTextSize(maschen->Handle(), "9999999 Maschen").cx + 4 : 0;
    // _aElemente is filled in the order of _aReihen, so index i of both refers to the same
    // control; platziereElemente and element(n) rely on this.
    _aReihen = ueberlagerungen(art, wCursor, wGitter, wMaschen);
    for (const Ueberlagerung& r : _aReihen) {
        if (r.lRechts) {
            auto b = std::make_unique<GTransPushButton>(this, r.nId, POINT{ueberlagerungX(r, breite), 2},
                                                        SIZE{r.nBreite, kHoehe}, std::string());
            b->SetHyperLabel(HyperLabel{r.cName, "", "", ""});
            b->setShadow(true);
            b->ChangeFont(font);
            b->Show();
            _aElemente.push_back(std::move(b));
        } else {
            // Texts are matched to their rows by id: 125 cursor, 126 grid, anything else the mesh
            // counter.
            std::unique_ptr<FixedText> t = r.nId == 125 ? std::move(cursor) : r.nId == 126 ? std::move(gitter)
                                                                                           : std::move(maschen);
            t->Size(SIZE{r.nBreite, kHoehe});
            t->Origin(POINT{r.nOffset, 2});
            t->Show();
            _aElemente.push_back(std::move(t));
        }
    }
    tooltipNeu();
    sprache();
}

// beenden runs only once, whichever of butBeenden, Destroy or the destructor reaches it first.
CawFenster::~CawFenster() { beenden(); }

// ---- Closing ----

void CawFenster::butBeenden()
{
    if ((GetWindowStyleBits(Handle()) & WS_SYSMENU) == 0)
        return; // never while its own run is active
    // beenden comes before EndWindow so that profilSichern still sees a valid window.
    beenden();
    EndWindow();
    if (IsValid())
        Destroy();
}

void CawFenster::Destroy()
{
    beenden();
    GChildAppWindow::Destroy();
}

void CawFenster::beenden()
{
    if (_lBeendet)
        return;
    _lBeendet = true;
    // Timer 2 is stopped before the window goes; its handle is only touched while it is valid.
    repaintNachholen(false);
    // The placement is saved before the overlay controls are destroyed and the window leaves the
    // shell's registry.
    profilSichern();
    for (auto& e : _aElemente)
        if (e)
            e->Destroy();
    _aElemente.clear();
    _aTexte.clear();
    abmelden();
}

// ---- Placement and size ----

void CawFenster::profilLaden()
{
    const Ansicht a = ansichtGrafikLesen(daten().cSektion);
    fenAufFenPositionieren(Handle(), a.x, a.y, a.width, a.height);
}

void CawFenster::profilSichern()
{
    // A minimized or destroyed window is not saved, so the last normal placement stays in the
    // profile.
    if (!IsValid() || IsIconic())
        return;
    const POINT o = Origin();
    const SIZE s = Size();
    ansichtSchreiben(daten().cSektion, Ansicht{o.x, o.y, static_cast<int>(s.cx), static_cast<int>(s.cy)});
}

void CawFenster::platziereElemente()
{
    const RECT c = CanvasArea();
    const int breite = c.right - c.left;
    for (size_t i = 0; i < _aElemente.size() && i < _aReihen.size(); ++i)
        if (_aElemente[i])
            _aElemente[i]->Origin(POINT{ueberlagerungX(_aReihen[i], breite), 2});
}

void CawFenster::Expose(Event& event)
{
    GChildAppWindow::Expose(event);
    // While the window is being sized the controls are not moved here; Resize places them.
    if (!IsVisible() || isSizing())
        return;
    platziereElemente();
}

void CawFenster::Resize(Event& event)
{
    GChildAppWindow::Resize(event);
    if (!IsVisible())
        return;
    const POINT o = Origin();
    const SIZE s = Size();
    // The height is kept at 300 or more; e.g. with a 768-pixel screen and the top at 600 the
    // window would overrun the bottom by 132, so its top moves to 468.
    if (s.cy < 300) {
        Size(SIZE{s.cx, 300});
        if (GetSystemMetrics(SM_CYSCREEN) - o.y - 300 < 0)
            Origin(POINT{o.x, GetSystemMetrics(SM_CYSCREEN) - 300});
        return;
    }
    const RECT c = CanvasArea();
    // The width is held at least at what mindestBreite gives for the overlay rows.
    const int w = mindestBreite(_aReihen, s.cx, c.right - c.left);
    if (s.cx < w)
        Size(SIZE{w, s.cy});
    platziereElemente();
}

// ---- Language, tooltips, colours ----

void CawFenster::sprache()
{
    // A missing element gets an empty name so that the language texts still line up with
    // _aElemente by index.
    std::vector<std::string> namen;
    for (const auto& e : _aElemente)
        namen.push_back(e ? e->NameSym() : std::string());
    const std::vector<ControlText> texte = getSprachFileControl(daten().cKlasse, namen);
    _aTexte = getSprachFileText(daten().cKlasse);
    Caption(fensterText(_aTexte, 1));
    for (size_t i = 0; i < _aElemente.size() && i < texte.size(); ++i) {
        Control* c = _aElemente[i].get();
        const ControlText& t = texte[i];
        // An entry with neither caption nor description leaves the control's label as it is.
        if (c == nullptr || (t.cCaption.empty() && t.cDescription.empty()))
            continue;
        HyperLabel label = c->GetHyperLabel();
        if (!t.cCaption.empty())
            label.Caption = t.cCaption;
        if (!t.cDescription.empty())
            label.Description = t.cDescription;
        c->SetHyperLabel(label);
        if (!t.cCaption.empty())
            c->Caption(label.Caption);
    }
    // The grid and mesh counters that paintKarte sets through elements 3 and 4 are reworded with
    // window texts 5 and 8, and 6 and 9.
    if (Control* g = element(3))
        g->TextValue(zaehlTextNeu(g->TextValue(), fensterText(_aTexte, 5), true, fensterText(_aTexte, 8)));
    if (Control* m = element(4))
        m->TextValue(zaehlTextNeu(m->TextValue(), fensterText(_aTexte, 6), false, fensterText(_aTexte, 9)));
}

void CawFenster::tooltipNeu() { EnableToolTips(*this, state.glTooltip); }

void CawFenster::farbenNeu() { paintNew(); }

// ---- Painting ----

void CawFenster::paintNew()
{
    // For maps other than Gitter, a repaint asked for while the program is busy is postponed:
    // timer 2 is set, and Dispatch repaints once glBusy is off.
    if (art() != KartenArt::Gitter && state.glBusy && !isPaintingInFull()) {
        repaintNachholen(true);
        return;
    }
    repaintNachholen(false);
    GChildAppWindow::paintNew();
}

void CawFenster::repaintNachholen(bool an)
{
    // The timer is set or killed only when the state changes, so repeated calls do nothing.
    if (an == _lRepaintOffen)
        return;
    _lRepaintOffen = an;
    if (an)
        SetTimer(Handle(), kNachholTimer, kNachholMs, nullptr);
    else if (IsValid())
        KillTimer(Handle(), kNachholTimer);
}

void CawFenster::paint()
{
    if (_oGraphics != nullptr)
        paintKarte(*_oGraphics);
}

void CawFenster::paintKarte(Graphics& g)
{
    // The painting state is built anew for each paint from the run and the current language texts.
    KartenFenster f(_oLauf);
    // A hidden view draws only the background, on printer and memory canvases too.
    f.lSichtbar = IsVisible();
    if (Control* b = element(0))
        f.nButtonHoehe = static_cast<int>(b->Size().cy);
    f.umgebung = umgebung();
    f.texte = _aTexte;
    f.setGitterText = [this](const std::string& t) {
        if (Control* c = element(3))
            c->TextValue(t);
    };
    f.setMaschenText = [this](const std::string& t) {
        if (Control* c = element(4))
            c->TextValue(t);
    };
    // The window's own canvas is given up once its size changed during the paint: the kit paints
    // it again right after.
    f.abgeloest = [this, &g] { return &g == _oGraphics && repaintAskedMeanwhile(); };
    kartenPaint(f, g, &_oWelt);
}

void CawFenster::MouseMove(Event& event)
{
    GChildAppWindow::MouseMove(event);
    const POINT p = event.CanvasPosition();
    // The read-out is formed with this class's last read-out; an empty result leaves the cursor
    // text unchanged.
    const std::string t = cursorAnzeige(_oWelt, p.x, p.y, g_letzterCursor[klasse(art())]);
    if (!t.empty())
        if (Control* c = element(2))
            c->TextValue(t);
}

LRESULT CawFenster::Dispatch(Event& event)
{
    // The base handling runs first, then the shared run handling, then the check for an owed
    // repaint; paintNew clears _lRepaintOffen and kills timer 2.
    const LRESULT result = GChildAppWindow::Dispatch(event);
    laufNachricht(event);
    if (event.uMsg == WM_TIMER && event.wParam == kNachholTimer && _lRepaintOffen && !state.glBusy)
        paintNew();
    return result;
}

// ---- The run ----

void CawFenster::controlsAusschalten()
{
    toolsAus();
    Disable();
}

void CawFenster::controlsEinschalten()
{
    toolsEin();
    Enable();
}

KartenUmgebung CawFenster::umgebung()
{
    KartenUmgebung u;
    // With TRUE, the run's questions are owned by this view.
    rueckrufeSetzen(u, true);
    u.paintNew = [this] { paintNew(); };
    return u;
}

LaufAusgang CawFenster::aktualisieren(const std::string& file) { return _oLauf.aktualisieren(file, _aTexte, umgebung()); }

void CawFenster::aktualisieren()
{
    // Before any file has been loaded there is nothing to refresh.
    if (!_oLauf.datei().empty())
        aktualisieren(_oLauf.datei());
}
