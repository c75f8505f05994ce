#include "classlib/statusBar2.h"

#include "classlib/controlExtensions.h"
#include "classlib/utf8Chars.h"
#include "platform/sys/sound.h"

namespace {

// The simple beep of the system.
void messageBeep()
{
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
    if (!text.has_value() || !_lMessageListReady)
        return;
    const int kind = kindArg.value_or(1);
    if (kind < 1 || kind > 4)
        return;

    StoreLastText(kind, *text);
    if (kind == 4 && !classlib::trimBlanks(*text).empty() && ErrorMessageBeep)
        messageBeep();

    const bool shown = kind == 1 || !classlib::isBlank(*text);
    if (shown)
        _aMessages[kind] = *text;

    if (kind >= _nCurrentKind) {
        if (shown) {
            SetText(*text);
            _nCurrentKind = kind;
            _nTimeOutCount = 0;
        } else {
            for (int k = _nCurrentKind;; --k) {
                if (k == 0) {
                    SetText(std::string());
                    _nCurrentKind = 0;
                    _nTimeOutCount = 0;
                    break;
                }
                if (!_aMessages[k].empty()) {
                    SetText(_aMessages[k]);
                    _nCurrentKind = k;
                    _nTimeOutCount = 0;
                    break;
                }
            }
        }
    }
    if (kind >= 2 && TimeOut >= 1)
        _lTimeOutOn = true;
}

void StatusBar2::clearMessages()
{
    for (int kind = 1; kind <= 4; ++kind) {
        _aMessages[kind].clear();
        StoreLastText(kind, std::string());
    }
    SetText(std::string());
    _nCurrentKind = 0;
    _nTimeOutCount = 0;
    _lTimeOutOn = false;
}
