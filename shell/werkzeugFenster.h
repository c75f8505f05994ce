// WERKZEUGFENSTER: the operations every tool window (operation dialog, graphic view) answers, so
// that the shell, the tools window, the colour dialog and the output dialog can drive any of them
// through the shell's registry without knowing its class; a window that has nothing to do for one
// keeps its empty default. ErgebnisFenster: a tool window with a result text. And DtaCalcToolsDienste: what the
// shell asks of the tools window, which lives in a subsystem built on top of the shell.
#pragma once

#include "platform/gui/window.h"

#include <string>

class WerkzeugFenster {
public:
    virtual ~WerkzeugFenster() = default;

    // The window itself (placing, iconising, raising).
    virtual Window* fenster() = 0;

    // Closes the window; it leaves the registry (REMOVECHILD) while it closes, before this returns.
    virtual void butBeenden() = 0;
    // Applies the current language (state.gcSprache).
    virtual void sprache() {}
    // Switches the tooltips of its controls after state.glTooltip.
    virtual void tooltipNeu() {}
    // Applies the current colour settings.
    virtual void farbenNeu() {}
    // Runs or redraws with the operation's parameters.
    virtual void aktualisieren() {}
    // Writes the window's placement into its settings section, as closing it does, and leaves it
    // open (the process ends without a normal quit).
    virtual void profilSichern() {}
};

// A tool window whose run leaves a result text (the operation dialogs): OERGEBNIS, its result field.
class MultiLineEdit;
class ErgebnisFenster {
public:
    virtual ~ErgebnisFenster() = default;
    virtual MultiLineEdit* oErgebnis() const = 0;
};

// The tools window DTACALCTOOLS as the shell drives it. The tools window derives from this class
// and announces itself with WinShell::setTools (and clears it again when it goes).
class DtaCalcToolsDienste {
public:
    virtual ~DtaCalcToolsDienste() = default;

    virtual Window* fenster() = 0;
    // Fits the tools window into the shell's client area.
    virtual void groessenNeu() = 0;
    virtual void sprache() = 0;
    virtual void tooltipNeu() = 0;
    virtual void farbenNeu() = 0;
    // Shows the protocol file in the chosen viewer.
    virtual void butEditProtoDatei() = 0;
    // The Window menu's start of the operation of the id ("ANALYSE", "GITTER", "POLY", "SHIFT",
    // "ASCII", "BINARY", "EXTRACT", "EXPORT", "IMPORT") when the shell found no open window of it:
    // makes the window, then runs the start's checks as BUTANALYSESTART ... BUTIMPORTSTART do.
    virtual void menueStart(const std::string& id) = 0;
};
