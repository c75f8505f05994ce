/*
 * Extends the platform status bar. Construction installs the control extensions and destroys the
 * owner's earlier bar. setMessage filters text and kind and beeps for non-blank errors before
 * passing them to the base bar. clearMessages empties every kind's record and the shown text.
 */
#include "classlib/statusBar2.h"

#include "classlib/controlExtensions.h"
#include "classlib/utf8Chars.h"
#include "platform/sys/sound.h"

namespace {

// The simple beep of the system.
void messageBeep()
{
    // If the system's default sound alias cannot be played, a short fixed tone sounds instead.
    if (!PlaySoundA("SystemDefault", SND_ALIAS | SND_ASYNC))
        Beep(750, 100);
}

} // namespace

StatusBar2::StatusBar2(Window* owner) : StatusBar(owner)
{
    installControlExtensions();
    if (owner != nullptr) {
        if (StatusBar* previous = GetWindowStatusBar(*owner); previous != nullptr && previous != this)
            previous->Destroy();
    }
}

void StatusBar2::setMessage(const std::optional<std::string>& text, std::optional<int> kindArg)
{
    // Until the message list is ready, every text is dropped.
    if (!text.has_value() || !_lMessageListReady)
        return;
    const int kind = kindArg.value_or(1);
    if (kind < 1 || kind > 4)
        return;
    if (kind == 4 && ErrorMessageBeep && !classlib::trimBlanks(*text).empty())
        messageBeep();
    // Filing and showing by kind is the platform bar's.
    StatusBar::SetMessage(*text, kind);
}

void StatusBar2::clearMessages()
{
    for (int kind = 1; kind <= 4; ++kind) {
        _aMessages[kind].clear();
        _aLastText[kind].clear();
    }
    SetText(std::string());
    _nCurrentKind = 0;
    _nTimeOutCount = 0;
    _lTimeOutOn = false;
}
