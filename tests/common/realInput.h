// Mouse clicks and keys that come through the X server as a user's do (xdotool, through the XTEST
// extension): the window manager and the toolkit see them as they see a real mouse and keyboard,
// which synthetic toolkit events skip. For tests on a real X server (xvfb-run).
#pragma once

#include "tests/common/guardTime.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPoint>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

// Runs xdotool with the arguments; the toolkit handles its events while it runs. True when it ran
// and ended well; one that does not end within the guard time hangs and is killed.
inline bool xdotool(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    if (!p.waitForStarted(wholeWin::kGuardMs))
        return false;
    if (!QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, wholeWin::kGuardMs)) {
        p.kill();
        p.waitForFinished(wholeWin::kGuardMs);
        return false;
    }
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Waits until the toolkit has handled every key and click that the X server took before this call
// (xdotool ends only once the server has taken all it sent). The server is asked to change a
// property of a small window of this process that nobody sees; it sends the notice of that change
// after every event it sent before, so once the notice has come the keys and clicks before it have
// come too, and the toolkit then delivers what it queued of them. What a field holds then is all
// the keys typed into it will give: a key missing then was lost, not late. False only where there
// is no X server or the notice did not come within the guard time (a hang).
inline bool xInputHandled()
{
    struct Marke : QAbstractNativeEventFilter {
        xcb_window_t window = XCB_NONE;
        xcb_atom_t atom = XCB_NONE;
        std::uint32_t asked = 0, seen = 0;
        bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
        {
            if (type != "xcb_generic_event_t")
                return false;
            const auto* e = static_cast<const xcb_generic_event_t*>(message);
            if ((e->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
                return false;
            const auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(e);
            if (p->window != window || p->atom != atom)
                return false;
            ++seen;
            return true;
        }
    };
    static Marke* marke = nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr)
        return false;
    xcb_connection_t* c = x11->connection();
    if (marke == nullptr) {
        // Made once for the process and kept: the filter stays with the application.
        marke = new Marke;
        const char name[] = "MVK_TEST_INPUT_MARK";
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> a(
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr), &std::free);
        if (!a)
            return false;
        marke->atom = a->atom;
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        marke->window = xcb_generate_id(c);
        const std::uint32_t mask[] = {XCB_EVENT_MASK_PROPERTY_CHANGE};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, marke->window, screen->root, -10, -10, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, mask);
        QCoreApplication::instance()->installNativeEventFilter(marke);
    }
    const std::uint32_t n = ++marke->asked;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, marke->window, marke->atom, XCB_ATOM_CARDINAL, 32, 1, &n);
    xcb_flush(c);
    if (!QTest::qWaitFor([] { return marke->seen >= marke->asked; }, wholeWin::kGuardMs))
        return false;
    // The events before the notice were taken in the same pass; the toolkit delivers them now.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    return true;
}

// A click of the left mouse button at a point of the screen.
inline bool xClick(const QPoint& screenPoint)
{
    return xdotool({QStringLiteral("mousemove"), QString::number(screenPoint.x()), QString::number(screenPoint.y()),
                    QStringLiteral("click"), QStringLiteral("1")});
}

// Text typed key by key into the window that has the X input focus.
inline bool xType(const QString& text)
{
    return xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("25"), text});
}

// A key (an X key name: "Escape", "Return", "a") pressed and let go in the window that has the X
// input focus.
inline bool xKey(const QString& key)
{
    return xdotool({QStringLiteral("key"), key});
}

// A key (an X keysym: 0xff0d Return, 'b') pressed and let go, sent by the X server to the window
// with the X id `window` of this process as if that window had the keyboard. Returns once the server
// has sent both events on to this process: they wait in the connection until the toolkit's next
// round reads them, so what the test does before that round (closing the window) comes first. False
// where there is no X server or no key of the keyboard gives the keysym.
inline bool xSendKey(xcb_window_t window, xcb_keysym_t keysym)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr)
        return false;
    xcb_connection_t* c = x11->connection();
    const xcb_setup_t* setup = xcb_get_setup(c);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&std::free)> map(
        xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, setup->min_keycode, count), nullptr),
        &std::free);
    if (!map)
        return false;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map.get());
    xcb_keycode_t code = 0;
    for (int i = 0; i < count && code == 0; ++i)
        if (syms[i * map->keysyms_per_keycode] == keysym)
            code = static_cast<xcb_keycode_t>(setup->min_keycode + i);
    if (code == 0)
        return false;
    for (const std::uint8_t type : {std::uint8_t(XCB_KEY_PRESS), std::uint8_t(XCB_KEY_RELEASE)}) {
        xcb_key_press_event_t key{};
        key.response_type = type;
        key.detail = code;
        key.time = XCB_CURRENT_TIME;
        key.root = xcb_setup_roots_iterator(setup).data->root;
        key.event = window;
        key.same_screen = 1;
        char wire[32] = {};
        std::memcpy(wire, &key, sizeof key);
        xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, wire);
    }
    // The server answers a request only after it has sent every event it made before.
    std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&std::free)> done(
        xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr), &std::free);
    return done != nullptr;
}
