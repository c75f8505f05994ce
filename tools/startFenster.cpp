// What the operation windows share: see startFenster.h.
#include "tools/startFenster.h"

#include "foundation/programState.h"
#include "foundation/windowPlacement.h"
#include "platform/gui/controls.h"
#include "platform/gui/messageBox.h"
#include "platform/gui/winapi.h"
#include "shell/dlgMsg.h"
#include "shell/winShell.h"
#include "tools/dtaCalcTools.h"

#include <map>

namespace {

// Per operation for the whole program run: the latest WM_NOTIFY wParam and the blink state.
struct LaufZustand {
    // Shared by every window of the same operation and kept after the window closes: a
    // notification whose wParam equals the one seen last does not show the description again.
    WPARAM nLetzteNotify = 0;
    unsigned char nBlink = 0;
};
// operator[] makes a zeroed entry the first time an operation's window gets a message, so the
// blink starts from state 0.
std::map<Operation, LaufZustand> g_zustand;

} // namespace

// Traced from 0: the first tick gives 2 (hidden, FALSE), the next gives 1 (shown, TRUE), then 2
// again; with timer 1 at 333 ms the button changes about three times a second.
bool blinkTick(unsigned char& zustand)
{
    if (zustand == 2) {
        zustand = 1;
        return true;
    }
    zustand = 2;
    return false;
}

void StartFenster::anmelden(int art)
{
    // Without a shell the window is neither registered nor is its menu item checked; abmelden
    // below keeps the same rule.
    if (state.goWinShell == nullptr)
        return;
    state.goWinShell->registerChild(this, daten().cId, 1, daten().cName, art);
    if (state.goWinShell->menue() != nullptr)
        state.goWinShell->menue()->checkItem(daten().cMenue);
}

void StartFenster::abmelden()
{
    if (state.goWinShell == nullptr)
        return;
    state.goWinShell->removeChild(this);
    if (state.goWinShell->menue() != nullptr)
        state.goWinShell->menue()->uncheckItem(daten().cMenue);
}

void StartFenster::hilfe()
{
    if (state.goWinShell != nullptr)
        state.goWinShell->zeigeHilfe(daten().cHilfe);
}

void StartFenster::statusDesc(Control* control)
{
    if (control != nullptr && state.goWinShell != nullptr && state.goWinShell->statusBar() != nullptr)
        state.goWinShell->statusBar()->ControlText(control->GetHyperLabel().Description);
}

void StartFenster::laufNachricht(const Event& event)
{
    LaufZustand& z = g_zustand[_op];
    // The description is shown only when the notification's wParam differs from the last one of
    // this operation, so a stream of notifications from one control updates the status bar once.
    if (event.uMsg == WM_NOTIFY && event.wParam != z.nLetzteNotify) {
        z.nLetzteNotify = event.wParam;
        if (state.goWinShell != nullptr)
            state.goWinShell->zeigeControlBeschreibung();
    } else if (event.uMsg == WM_TIMER && event.wParam == 1 && daten().lBlinkt) {
        const bool zeigen = blinkTick(z.nBlink);
        if (state.goDtaCalcTools != nullptr)
            state.goDtaCalcTools->zeigeIcon(zeigen);
    }
}

void StartFenster::toolsAus()
{
    if (state.goDtaCalcTools != nullptr) {
        // controlsAusschalten switches off the whole panel, stop button included; it is switched
        // on again afterwards so the run can still be stopped, and the order of these two steps
        // matters.
        state.goDtaCalcTools->controlsAusschalten();
        if (Control* stop = state.goDtaCalcTools->control(daten().cStopp))
            stop->Enable();
    }
    if (Window* w = fenster())
        disableCaptionExit(w->Handle());
}

void StartFenster::toolsEin()
{
    if (state.goDtaCalcTools != nullptr)
        state.goDtaCalcTools->controlsEinschalten();
    if (Window* w = fenster())
        enableCaptionExit(w->Handle());
}

void StartFenster::rueckrufeSetzen(LaufRueckrufe& u, bool frageBesitzer)
{
    // Every callback captures this, so none may be called after the window is gone; the box has no
    // owner when frageBesitzer is FALSE or there is no window, and only IDYES counts as yes.
    u.fragen = [this, frageBesitzer](const std::string& frage) {
        const HWND besitzer = frageBesitzer && fenster() != nullptr ? fenster()->Handle() : nullptr;
        return TextBox(besitzer, state.gcProgramm, frage, MB_YESNO | MB_ICONQUESTION).Show() == IDYES;
    };
    u.controlsAusschalten = [this] { controlsAusschalten(); };
    u.controlsEinschalten = [this] { controlsEinschalten(); };
    // Timer 1 at 333 ms is what drives the blink in laufNachricht; without a window no timer is
    // set.
    u.timerStart = [this] {
        if (fenster() != nullptr)
            SetTimer(fenster()->Handle(), 1, 333, nullptr);
    };
    u.timerStop = [this] {
        if (fenster() != nullptr)
            KillTimer(fenster()->Handle(), 1);
    };
    u.meldungFehler = [](const std::string& text, bool force) {
        if (state.goDlgMsg != nullptr)
            state.goDlgMsg->meldungFehler(text, "SystemHand", force);
    };
    u.meldungErfolg = [](const std::string& text) {
        if (state.goDlgMsg != nullptr)
            state.goDlgMsg->meldungErfolg(text);
    };
    // Entries go through the tools window; when it does not exist the text is dropped without a
    // message.
    u.schreibeProto = [](const std::string& text) {
        if (state.goDtaCalcTools != nullptr)
            state.goDtaCalcTools->schreibeProto(text);
    };
}
