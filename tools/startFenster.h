// STARTFENSTER: an operation window as the tools window's start buttons drive it (the six operation
// dialogs and the three map views derive from it). It carries the operation's row of the operation
// table and what every such window does the same way: entering and leaving the registry with the
// check mark of its Window-menu item, its help topic, the status-bar description and the icon
// button's blink on its messages, the tools window's switches around a run, and the callbacks a run
// needs of the program.
#pragma once

#include "shell/werkzeugFenster.h"
#include "tools/operationStart.h"

class Control;

class StartFenster : public WerkzeugFenster {
public:
    explicit StartFenster(Operation op) : _op(op) {}

    Operation operation() const { return _op; }
    const OperationDaten& daten() const { return operationDaten(_op); }

    // AKTUALISIEREN with the checked parameters of a start.
    virtual void aktualisierenMit(const LaufParameter& parameter) = 0;

    // The description of the control's hyper-label becomes the control text of the shell's status
    // bar (no control, or no shell: nothing).
    void statusDesc(Control* control);

protected:
    // Enters the shell's registry (kind 1 dialog, 2 graphic view) and checks the Window-menu item.
    void anmelden(int art);
    // Leaves the registry and unchecks the menu item.
    void abmelden();
    // BUTHILFE: the operation's help topic.
    void hilfe();
    // After the window's own handling of a message: a control's notification shows its description
    // in the status bar (once per notification), and timer 1 of a blinking operation blinks the
    // tools window's icon button.
    void laufNachricht(const Event& event);
    // The tools window's panel and the window's close box, off for a run and on again after it.
    void toolsAus();
    void toolsEin();
    // The callbacks every run needs: the question (a box owned by the window when frageBesitzer is
    // TRUE, else without owner), the window's own CONTROLSAUSSCHALTEN/EINSCHALTEN, timer 1, the
    // messages and the protocol file.
    void rueckrufeSetzen(LaufRueckrufe& u, bool frageBesitzer);
    virtual void controlsAusschalten() {}
    virtual void controlsEinschalten() {}

private:
    Operation _op;
};

// The blink of BUTICON on a tick of timer 1: state 0 or 1 hides the button (state 2), state 2
// shows it (state 1). Returns TRUE when the button is to be shown after this tick.
bool blinkTick(unsigned char& zustand);
