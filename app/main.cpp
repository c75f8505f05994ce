// Morvaskel: entry point. The application object runs the start method; the shell and the tools
// window are stand-ins until their own windows exist.
#include "foundation/appStart.h"
#include "foundation/language.h"
#include "foundation/programState.h"
#include "foundation/settings.h"
#include "foundation/windowPlacement.h"
#include "platform/gui/application.h"

namespace {

// Stand-in for the shell: builds the language table, reads the settings and shows an empty
// window placed as the settings say.
HWND g_shell = nullptr;

void shellErzeugen(App&)
{
    state.gaSprachen = spracheTabelleLaden(state.gcProgPfad);
    Ansicht ansicht;
    const std::string standard = isSprache("ger") ? "ger" : state.gaSprachen.front().cCode;
    bool gespeichert = konfigLaden(userIniFile(), standard, ansicht);
    if (!gespeichert)
        ansicht = Ansicht{50, 50, 796, 678};
    const std::string caption = state.gcProgramm + " " + state.gcVersion;
    g_shell = CreatePlaceholderWindow(nullptr, caption.c_str(), ansicht.width, ansicht.height);
    fenAufFenPositionieren(g_shell, ansicht.x, ansicht.y, ansicht.width, ansicht.height, !gespeichert);
}

// Stand-in for the tools window, inside the shell.
void toolsErzeugen()
{
    if (g_shell != nullptr)
        CreatePlaceholderWindow(g_shell, "", 760, 600);
}

} // namespace

int main(int argc, char** argv)
{
    App app(argc, argv);
    StartSchritte schritte = StartSchritte::standard();
    schritte.shellErzeugen = shellErzeugen;
    schritte.toolsErzeugen = toolsErzeugen;
    appStart(app, schritte);
    return 0;
}
