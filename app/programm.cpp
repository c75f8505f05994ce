// The program's start steps: the shell window, then the tools window over its client area.
#include "app/programm.h"

#include "foundation/laufzeitFehler.h"
#include "foundation/programState.h"
#include "platform/gui/application.h"
#include "shell/winShell.h"
#include "tools/dtaCalcTools.h"
#include "views/dlgFenOut.h"
#include "views/fensterFabrik.h"

#include <memory>

namespace {

std::unique_ptr<WinShell> g_shell;
std::unique_ptr<DtaCalcTools> g_tools;

// The shell: built with the application as owner and shown (start picture and start pause).
void shellErzeugen(App& app)
{
    g_shell = std::make_unique<WinShell>(&app);
    // After a run-time error the settings are saved once and the process ends at once.
    installLaufzeitFehlerHandler([] {
        if (state.goWinShell != nullptr)
            state.goWinShell->profilSichern();
    });
    g_shell->Show();
}

// The tools window DTACALCTOOLS over the shell's client area, with the shell as owner; its start
// buttons open the operation windows made by the registered makers.
void toolsErzeugen()
{
    if (!g_shell || g_shell->Handle() == nullptr)
        return;
    fensterFabrikenAnmelden();
    g_tools = std::make_unique<DtaCalcTools>(g_shell.get());
    g_tools->Show();
}

} // namespace

StartSchritte programmSchritte()
{
    // The shell's four output commands open the output dialog.
    DlgFenOut::anmelden();
    StartSchritte schritte = StartSchritte::standard();
    schritte.shellErzeugen = shellErzeugen;
    schritte.toolsErzeugen = toolsErzeugen;
    return schritte;
}

void programmEnde()
{
    g_tools.reset();
    g_shell.reset();
}
