// StatusBar2: the shell's status bar. Its construction removes the bar the owner had before. Its
// SetMessage takes a text and kind as optional values (nothing: the text is ignored, the kind is 1)
// and sounds the simple beep for an error text that is not blank when ErrorMessageBeep is set; the
// filing and showing by kind (a text of a higher kind is not overwritten by one of a lower kind, a
// blank text falls back to the last text filed for a kind) is the base bar's.
#pragma once

#include "platform/gui/menu.h"

#include <optional>
#include <string>

class StatusBar2 : public StatusBar {
public:
    // The owner's previous status bar (if any) is destroyed; the caller attaches the new bar with
    // SetWindowStatusBar afterwards.
    explicit StatusBar2(Window* owner);

    // text: nothing is ignored; kind: nothing means 1, outside 1 to 4 is ignored.
    void setMessage(const std::optional<std::string>& text, std::optional<int> kind = {});
    void SetMessage(const std::string& text, int kind = 1) override { setMessage(text, kind); }

    // Forgets every kind's text and empties the message area (texts of a former language); the
    // other items keep theirs.
    void clearMessages();

    // State, for tests and the shell.
    int currentKind() const { return _nCurrentKind; }
    const std::string& listEntry(int kind) const { return _aMessages[kind]; }
    bool timeOutOn() const { return _lTimeOutOn; }
};
