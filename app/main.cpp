// Morvaskel: entry point. The application object runs the start method: the shell window, then the
// tools window over its client area, then the event loop until the shell closes.
#include "foundation/appStart.h"
#include "foundation/programState.h"
#include "platform/gui/application.h"
#include "shell/winShell.h"
#include "views/dlgFenOut.h"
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

// The tools window DTACALCTOOLS, with the shell as owner, over the shell's client area. It is
// created here once its class exists (it sets state.goDtaCalcTools and announces itself with
// WinShell::setTools); until then the shell shows its start picture, menu and status bar alone.
void toolsErzeugen()
{
    if (!g_shell || g_shell->Handle() == nullptr)
        return;
    // g_toolsWindow = std::make_unique<DtaCalcTools>(g_shell.get()); g_toolsWindow->Show();
}

} // namespace

int main(int argc, char** argv)
{
    App app(argc, argv);
    // The shell's four output commands open the output dialog.
    DlgFenOut::anmelden();
    StartSchritte schritte = StartSchritte::standard();
    schritte.shellErzeugen = shellErzeugen;
    schritte.toolsErzeugen = toolsErzeugen;
    appStart(app, schritte);
    g_shell.reset();
    return 0;
}
