// The shell's registry of open tool windows, the Window menu and the broadcasts.
#include "shell/winShell.h"

#include "foundation/windowPlacement.h"

#include <algorithm>

namespace {

// True while the window still has a row in the registry. The broadcasts check each entry of their
// copied list with it, since a window handled earlier in the same loop may already have removed
// its row.
bool registriert(const WerkzeugFenster* w)
{
    return std::any_of(state.gaFenster.begin(), state.gaFenster.end(),
                       [w](const FensterEintrag& r) { return r.oWindow == w; });
}

} // namespace

void WinShell::registerChild(WerkzeugFenster* window, const std::string& id, int level, const std::string& name,
                             int kind)
{
    // Appends with no check for an existing row, so the end of the list always holds the newest
    // window. A repeated id gets a second row, and winGet then finds only the first.
    state.gaFenster.push_back(FensterEintrag{window, id, level, name, kind});
}

void WinShell::removeChild(WerkzeugFenster* window)
{
    auto it = std::find_if(state.gaFenster.begin(), state.gaFenster.end(),
                           [window](const FensterEintrag& r) { return r.oWindow == window; });
    // Only the first row of the window goes; a window without a row leaves the list unchanged.
    if (it != state.gaFenster.end())
        state.gaFenster.erase(it);
    // Whatever row is now last, the most recently registered one, has its window brought to the
    // top.
    if (!state.gaFenster.empty()) {
        WerkzeugFenster* last = state.gaFenster.back().oWindow;
        if (last != nullptr && last->fenster() != nullptr)
            last->fenster()->ToTop();
    }
}

// Returns on the first row with the id. On a match the out parameter takes that row's window,
// which may be null. With no match the out parameter is left untouched and the result is false.
bool WinShell::winGet(const std::string& id, WerkzeugFenster*& window) const
{
    for (const FensterEintrag& r : state.gaFenster)
        if (r.cId == id) {
            window = r.oWindow;
            return true;
        }
    return false;
}

int WinShell::winCount() const { return static_cast<int>(state.gaFenster.size()); }

bool WinShell::winIndex(int n, FensterEintrag& row) const
{
    // Positions count from 1. For example, winIndex(1, row) copies the oldest row and
    // winIndex(winCount(), row) the newest; 0, a negative or too large n gives false and leaves
    // row as it was.
    if (n < 1 || n > winCount())
        return false;
    row = state.gaFenster[static_cast<size_t>(n - 1)];
    return true;
}

void WinShell::winInit()
{
    state.gaFenster.clear();
    // The flag is true from winInit until winExit; both of them empty the list.
    state.glFensterAngelegt = true;
}

void WinShell::winExit()
{
    state.gaFenster.clear();
    state.glFensterAngelegt = false;
}

void WinShell::fenFensterAnordnen()
{
    int x = 10, y = 10;
    const std::vector<FensterEintrag> rows = state.gaFenster;
    for (const FensterEintrag& r : rows) {
        if (r.oWindow == nullptr || !registriert(r.oWindow))
            continue;
        Window* w = r.oWindow->fenster();
        if (w == nullptr || !w->IsVisible())
            continue;
        // Each visible tool window is placed 20 further right and down than the one before,
        // starting at 10,10, with kGroesseFehlt passed for both sizes. For example, three windows
        // land at 10,10, 30,30 and 50,50.
        fenAufFenPositionieren(w->Handle(), x, y, kGroesseFehlt, kGroesseFehlt, true);
        w->ToTop();
        x += 20;
        y += 20;
    }
    // The shell comes one step past the last tool window, at its standard size, and is raised
    // last. With three windows it lands at 70,70.
    fenAufFenPositionieren(Handle(), x, y, _nStandardBreite, _nStandardHoehe, true);
    ToTop();
}

void WinShell::fenFensterSchliessen()
{
    // The count is taken once and the loop runs from the end, so removing a row never shifts the
    // rows still to be visited.
    const int n = winCount();
    for (int i = n; i >= 1; --i) {
        // Each window removes its own row while it closes; a row gone already is skipped.
        if (static_cast<size_t>(i) > state.gaFenster.size())
            continue;
        WerkzeugFenster* w = state.gaFenster[static_cast<size_t>(i - 1)].oWindow;
        if (w != nullptr)
            w->butBeenden();
    }
}

void WinShell::proStart(const std::string& id)
{
    WerkzeugFenster* w = nullptr;
    // A tool that already has a row is closed instead of being opened again, so its menu item
    // works both ways; only without a row does the tools service start it.
    if (winGet(id, w)) {
        if (w != nullptr)
            w->butBeenden();
        return;
    }
    if (tools() != nullptr)
        tools()->menueStart(id);
}

void WinShell::startBefehl(const std::string& befehl, const std::string& id)
{
    // The lambda captures this and a copy of id, so the command is usable only while this shell
    // exists.
    Commands().Add(befehl, [this, id] { proStart(id); });
}

void WinShell::tooltipNeuAnAlle()
{
    if (tools() != nullptr)
        tools()->tooltipNeu();
    const std::vector<FensterEintrag> rows = state.gaFenster;
    for (const FensterEintrag& r : rows)
        if (r.oWindow != nullptr && registriert(r.oWindow))
            r.oWindow->tooltipNeu();
}

void WinShell::farbenNeuAnAlle()
{
    if (tools() != nullptr)
        tools()->farbenNeu();
    const std::vector<FensterEintrag> rows = state.gaFenster;
    // Only rows registered with level 2 or lower get the new colours.
    for (const FensterEintrag& r : rows)
        if (r.nLevel <= 2 && r.oWindow != nullptr && registriert(r.oWindow))
            r.oWindow->farbenNeu();
}

void WinShell::broadcastSprache()
{
    // The shell switches its own texts first, then the tools service, then each tool window still
    // registered.
    sprache();
    if (tools() != nullptr)
        tools()->sprache();
    const std::vector<FensterEintrag> rows = state.gaFenster;
    for (const FensterEintrag& r : rows)
        if (r.oWindow != nullptr && registriert(r.oWindow))
            r.oWindow->sprache();
}
