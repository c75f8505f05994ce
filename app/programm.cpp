// The program's start steps: the shell window, then the tools window over its client area.
#include "app/programm.h"

#include "foundation/laufzeitFehler.h"
#include "foundation/programState.h"
#include "foundation/settings.h"
#include "platform/gui/application.h"
#include "platform/sys/profile.h"
#include "platform/targetfiles/openWrites.h"
#include "shell/winShell.h"
#include "tools/dtaCalcTools.h"
#include "views/dlgFenOut.h"
#include "views/fensterFabrik.h"

#include <cstdio>
#include <memory>
#include <string>

Programm::Programm() = default;

Programm::~Programm()
{
    SetDisplayLostHandler(nullptr);
    _oTools.reset();
    _oShell.reset();
    _oLaufzeitFehler.reset();
}

StartSchritte Programm::schritte()
{
    // The shell's four output commands open the output dialog.
    DlgFenOut::anmelden();
    StartSchritte schritte = StartSchritte::standard();

    // The shell: built with the application as owner and shown (start picture and start pause).
    schritte.shellErzeugen = [this](App& app) {
        _oShell = std::make_unique<WinShell>(&app);
        // After a run-time error the settings are saved once, in one save of the settings file
        // (with what a save of it that was under way had for it: that save never comes back), and
        // the process ends at once (foundation/laufzeitFehler.h: no window message is handled from
        // the error on, and one deadline ends the process where the failing code still holds a lock
        // the handler needs or a thread sits in a wait). Every write under way is given up first, as
        // at the display's loss: a save that waited for the settings file holds the file's claim in
        // the process, and the last save would find the file in use. (The keys of that save stay
        // recorded with its batch for the save below.) The last line on standard error says that the
        // session was saved, or what was not saved and why; where the writes cannot be given up or
        // the save cannot end, that the session was not saved; where the deadline came while the
        // save put the file in place, that it cannot be known whether it was; where it came while a
        // save in place wrote into the file, that the file may hold part of each content, and where
        // the old one is kept. The handler ends with the run (its thread is this object's).
        _oLaufzeitFehler = std::make_unique<LaufzeitFehlerHandler>(LaufzeitFehlerSicherung{
            [] { return targetfiles::abandonOpenWrites() >= 0; },
            [] {
                if (state.goWinShell == nullptr)
                    return std::string();
                ProfileBatch letzte(userIniFile(), ProfileBatch::Start::TakeOver);
                state.goWinShell->profilSichern();
                return letzte.close() ? std::string() : state.goWinShell->sitzungNichtGesichert();
            },
            [] {
                return state.goWinShell != nullptr ? state.goWinShell->sitzungNachLaufzeitFehlerNichtGesichert()
                                                   : std::string();
            },
            [] {
                return state.goWinShell != nullptr ? state.goWinShell->sitzungNachLaufzeitFehlerGesichert()
                                                   : std::string();
            },
            [] {
                return state.goWinShell != nullptr ? state.goWinShell->sitzungNachLaufzeitFehlerUngewiss()
                                                   : std::string();
            },
            [](const std::string& kopie) {
                return state.goWinShell != nullptr ? state.goWinShell->sitzungNachLaufzeitFehlerTeilweise(kopie)
                                                   : std::string();
            },
        });
        // When the display goes away the process ends at once too. Every file being written (a
        // conversion hands window messages on while it writes, a save may wait for a lock) gets its
        // old content back first, the engine's writes and the program's own (one list: the engine
        // writes through the same writers); then what a normal end writes is written, the shell's
        // settings and the placement of every open tool window, in one save with one lock wait
        // (with what an Exit's save under way had: it never comes back). Where that save fails,
        // nothing of the session is written, and standard error says what and why.
        SetDisplayLostHandler([] {
            targetfiles::abandonOpenWrites();
            if (state.goWinShell != nullptr && !state.goWinShell->sitzungSichern(true))
                std::fprintf(stderr, "%s\n", state.goWinShell->sitzungNichtGesichert().c_str());
        });
        _oShell->Show();
    };

    // The tools window DTACALCTOOLS over the shell's client area, with the shell as owner; its
    // start buttons open the operation windows made by the registered makers.
    schritte.toolsErzeugen = [this] {
        if (!_oShell || _oShell->Handle() == nullptr)
            return;
        fensterFabrikenAnmelden();
        _oTools = std::make_unique<DtaCalcTools>(_oShell.get());
        _oTools->Show();
    };
    return schritte;
}
