// Morvaskel: entry point. The application object runs the start method: the shell window, then the
// tools window over its client area, then the event loop until the shell closes.
#include "foundation/appStart.h"
#include "foundation/programState.h"
#include "platform/gui/application.h"
#include "shell/winShell.h"
#include "views/dlgFenOut.h"

#include <memory>

namespace {

std::unique_ptr<WinShell> g_shell;

// The shell: built with the application as owner and shown (start picture and start pause).
void shellErzeugen(App& app)
{
    g_shell = std::make_unique<WinShell>(&app);
    DlgFenOut::anmelden(); // the shell's four output commands open the output dialog
    g_shell->Show();
}

// The tools window DTACALCTOOLS, with the shell as owner. Until its own class is built, a plain
// stand-in fills the shell's client area; the tools window announces itself to the shell with
// WinShell::setTools and sets state.goDtaCalcTools.
void toolsErzeugen()
{
    if (!g_shell || g_shell->Handle() == nullptr)
        return;
    const RECT area = g_shell->CanvasArea();
    CreatePlaceholderWindow(g_shell->Handle(), "", area.right - area.left, area.bottom - area.top);
}

} // namespace

int main(int argc, char** argv)
{
    App app(argc, argv);
    StartSchritte schritte = StartSchritte::standard();
    schritte.shellErzeugen = shellErzeugen;
    schritte.toolsErzeugen = toolsErzeugen;
    appStart(app, schritte);
    g_shell.reset();
    return 0;
}
