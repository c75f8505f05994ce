// The program as a user runs it, for the leak check of the sanitizer build: it starts with a user
// folder of its own, draws the shift map of a sample grid and quits with the map open. Every window
// the program made must be gone by then, which that build's leak checker verifies when the process
// ends. The exit code is 0 when every step was reached.
#include "app/programm.h"
#include "foundation/programState.h"
#include "platform/gui/application.h"
#include "platform/gui/controls.h"
#include "platform/gui/messageBox.h"
#include "platform/gui/standardDialogs.h"
#include "platform/sys/sound.h"
#include "shell/werkzeugFenster.h"
#include "shell/winShell.h"
#include "tools/dtaCalcTools.h"

#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

enum class Schritt { Start, Karte, Ende };

} // namespace

int main(int argc, char** argv)
{
    const std::filesystem::path user =
        std::filesystem::temp_directory_path() / ("mvk_program_run_" + std::to_string(::getpid()));
    std::filesystem::create_directories(user);
    ::setenv("APPDATA", user.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (user / "config").c_str(), 1); // not the user's own dialog state
    const std::string grid = std::string(MVK_SOURCE_DIR) + "/resources/samples/nested.gsb";

    int ergebnis = 1;
    {
        App app(argc, argv);
        WinShell::setPauseSleep([](int) {});
        SetSoundSink([](const std::string&) { return true; });
        // Every question (quit, overwrite) is answered yes; the file choice takes the sample grid.
        SetMessageBoxDriver([](const MessageBoxRequest& r) {
            std::fprintf(stderr, "box: %s\n", r.text.c_str());
            return IDYES;
        });
        SetFileDialogDriver([grid](FileDialogView& v) {
            v.Choose({grid});
            v.Accept();
            if (v.IsOpen())
                v.Reject();
        });

        Schritt schritt = Schritt::Start;
        int ticks = 0;
        QTimer benutzer;
        QObject::connect(&benutzer, &QTimer::timeout, [&] {
            auto* tools = dynamic_cast<DtaCalcTools*>(state.goDtaCalcTools);
            if (++ticks > 600 || state.goWinShell == nullptr) { // a minute, or the shell is gone
                benutzer.stop();
                if (state.goWinShell != nullptr)
                    state.goWinShell->proBeenden();
                return;
            }
            if (tools == nullptr || state.glBusy || !state.goWinShell->IsEnabled())
                return;
            benutzer.stop(); // a run hands messages on: no step inside another
            WerkzeugFenster* karte = nullptr;
            switch (schritt) {
            case Schritt::Start:
                tools->button("BUTSHIFTOPEN")->Click();
                tools->button("BUTSHIFTSTART")->Click();
                schritt = Schritt::Karte;
                break;
            case Schritt::Karte:
                if (state.goWinShell->winGet("SHIFT", karte) && karte != nullptr) {
                    schritt = Schritt::Ende;
                    state.goWinShell->proBeenden(); // with the map open
                }
                break;
            default:
                break;
            }
            benutzer.start();
        });
        benutzer.start(100);
        {
            Programm programm;
            appStart(app, programm.schritte());
        }
        SetFileDialogDriver(nullptr);
        SetMessageBoxDriver(nullptr);
        SetSoundSink(nullptr);
        WinShell::setPauseSleep(nullptr);
        if (schritt == Schritt::Ende)
            ergebnis = 0;
        else
            std::fprintf(stderr, "the program ended before the map was drawn and the program quit\n");
    }
    std::error_code ec;
    std::filesystem::remove_all(user, ec);
    return ergebnis;
}
