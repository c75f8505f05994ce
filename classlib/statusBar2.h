// StatusBar2: the shell's status bar. Its construction removes the bar the owner had before, and its
// SetMessage decides which text the message area shows: texts come in four kinds (1 menu text,
// 2 control text, 3 permanent text, 4 error text); a text of a higher kind is not overwritten by one
// of a lower kind, each kind's last shown text is kept in the message list so that the area can fall
// back to it, and a non-blank error text sounds the simple beep when ErrorMessageBeep is set.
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
