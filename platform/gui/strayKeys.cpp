// Keys sent to a window the toolkit has destroyed since, handed to the window with the keyboard.
#include "platform/gui/strayKeys_qt.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <memory>

namespace {

// Whether the toolkit has a window with this X id. Only windows that have their platform window
// already count: asking a window without one for its id would make one.
bool knownWindow(xcb_window_t id)
{
    for (QWindow* window : QGuiApplication::allWindows())
        if (window->handle() != nullptr && static_cast<xcb_window_t>(window->winId()) == id)
            return true;
    return false;
}

// The window a stray key goes to: the one with the keyboard, else the modal dialog shown last.
QWindow* keyboardWindow()
{
    QWindow* window = QGuiApplication::focusWindow();
    if (window == nullptr)
        window = QGuiApplication::modalWindow();
    return window != nullptr && window->handle() != nullptr ? window : nullptr;
}

// Sees each X event before the toolkit dispatches it. A key event's `event` names the window the X
// server sent it to; where the toolkit no longer knows that window, the event is readdressed to the
// window with the keyboard, and the toolkit then handles it as any key typed there (it delivers a key
// to the window that has its focus, the window named serving where none has).
class Redirect : public QAbstractNativeEventFilter
{
  public:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        auto* event = static_cast<xcb_generic_event_t*>(message);
        const uint8_t type = event->response_type & 0x7f;
        if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
            return false;
        // A press and a release share their layout.
        auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
        if (knownWindow(key->event))
            return false;
        if (QWindow* target = keyboardWindow())
            key->event = static_cast<xcb_window_t>(target->winId());
        return false;
    }
};

int g_holders = 0;
std::unique_ptr<Redirect> g_redirect;

} // namespace

StrayKeyRedirect::StrayKeyRedirect()
{
    if (g_holders++ == 0 && QCoreApplication::instance() != nullptr) {
        g_redirect = std::make_unique<Redirect>();
        QCoreApplication::instance()->installNativeEventFilter(g_redirect.get());
    }
}

StrayKeyRedirect::~StrayKeyRedirect()
{
    if (--g_holders == 0 && g_redirect) {
        if (QCoreApplication::instance() != nullptr)
            QCoreApplication::instance()->removeNativeEventFilter(g_redirect.get());
        g_redirect.reset();
    }
}
