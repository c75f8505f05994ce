// Whether a window is shown whole as a user sees it under a window manager: the window manager has
// framed it (caption), every visible control lies inside the client area and inside its parent,
// and every control's text fits its control (a label's laid-out text in width and height, a
// button's caption in one line). Used on a real X server under twm. The frame is the one the X
// server has, never the margins the toolkit last heard of: a window shown again keeps those of its
// earlier frame until the toolkit hears of the new one.
#pragma once

#include "tests/common/guardTime.h"
#include "tests/common/realInput.h"
#include "platform/gui/window_qt.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QTest>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace wholeWin {

// The window manager's frame around a top-level window on the screen.
struct Frame {
    QRect outer;  // the frame's outer rectangle
    QRect client; // the window's client area
    bool isNull() const { return outer.isNull(); }
    explicit operator bool() const { return !isNull(); }
    // A caption: the frame is higher above the client area than beside it (a border alone is none).
    bool hasCaption() const { return client.top() - outer.top() > client.left() - outer.left() + 4; }
};

// The frame as the X server has it now. A framing window manager reparents the window into a frame
// window of its own; the frame is that window's outer rectangle. Null while the window is not
// reparented or not viewable (no frame), and where there is no X server.
inline Frame frameNow(const QWidget* w)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || w == nullptr || w->windowHandle() == nullptr || !w->isVisible())
        return {};
    xcb_connection_t* c = x11->connection();
    const auto window = static_cast<xcb_window_t>(w->winId());
    auto release = [](void* p) { std::free(p); };
    auto viewable = [&](xcb_window_t x) {
        std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(release)> a(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, x), nullptr), release);
        return a && a->map_state == XCB_MAP_STATE_VIEWABLE;
    };
    xcb_window_t top = window, root = XCB_NONE;
    for (;;) {
        std::unique_ptr<xcb_query_tree_reply_t, decltype(release)> t(xcb_query_tree_reply(c, xcb_query_tree(c, top), nullptr),
                                                                     release);
        if (!t)
            return {};
        root = t->root;
        if (t->parent == t->root || t->parent == XCB_NONE)
            break;
        top = t->parent;
    }
    if (top == window || !viewable(window) || !viewable(top))
        return {};
    std::unique_ptr<xcb_get_geometry_reply_t, decltype(release)> g(xcb_get_geometry_reply(c, xcb_get_geometry(c, top), nullptr),
                                                                   release);
    std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(release)> p(
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, root, 0, 0), nullptr), release);
    if (!g || !p)
        return {};
    Frame f;
    f.outer = QRect(g->x, g->y, g->width + 2 * g->border_width, g->height + 2 * g->border_width);
    f.client = QRect(p->dst_x, p->dst_y, w->width(), w->height());
    return f;
}

// Whether the window manager has put the window into a frame around its client area.
inline bool framed(const Frame& f) { return !f.isNull() && f.outer.contains(f.client) && f.outer != f.client; }

// Whether the window of the widget (shown or not) lies directly in the root window: no window
// manager's frame holds it.
inline bool inRootWindow(const QWidget* w)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr)
        return false;
    std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> t(
        xcb_query_tree_reply(x11->connection(), xcb_query_tree(x11->connection(), static_cast<xcb_window_t>(w->winId())),
                             nullptr),
        &std::free);
    return t && t->parent == t->root;
}

// Waits until the window manager has done what it was asked before (raising, placing, framing, and
// drawing the frames it was asked to show), has nothing of this left to do, and the toolkit has
// handled what the X server told it meanwhile: the window manager handles its requests in order,
// so once a window shown now has its frame, the requests before it are done; the window is then
// withdrawn again and waited for until the window manager has given it back (a window manager
// holds the X server for itself while it frames or gives back a window); the X server's events
// before that then reach the toolkit before the notice that xInputHandled() asks for. The window
// is small, off the screen (it covers nothing), takes no focus, and is gone again at the end. FALSE
// when that did not come within the guard time (no window manager, or a hang).
inline bool windowManagerCaughtUp()
{
    QWidget probe(nullptr, Qt::Window);
    probe.setWindowTitle(QStringLiteral("probe"));
    probe.setAttribute(Qt::WA_ShowWithoutActivating);
    probe.setGeometry(-200, -200, 16, 16);
    probe.show();
    if (!QTest::qWaitFor([&] { return framed(frameNow(&probe)); }, kGuardMs))
        return false;
    probe.hide();
    return QTest::qWaitFor([&] { return inRootWindow(&probe); }, kGuardMs) && xInputHandled();
}

// Waits until the window manager has framed the window and frame and window have settled: the
// program places and sizes a window of its own again once its frame is known (the frame watch),
// and the window manager then handles what that asked of it. Null when no frame came within ms
// milliseconds (the bound of a wait for what never comes, not a pause).
inline Frame waitForFrame(const QWidget* w, int ms = kGuardMs)
{
    const QPointer<const QWidget> widget(w);
    if (!QTest::qWaitFor([&] { return widget.isNull() || framed(frameNow(widget)); }, ms) || widget.isNull())
        return {};
    const auto placing = [&] {
        Window* window = widget.isNull() ? nullptr : windowFromWidget(widget);
        return window != nullptr && window->Record() != nullptr && window->Record()->frameWatch;
    };
    if (!QTest::qWaitFor([&] { return !placing(); }, ms) || widget.isNull() || !windowManagerCaughtUp() ||
        widget.isNull())
        return {};
    const Frame f = frameNow(widget);
    return framed(f) ? f : Frame{};
}

inline std::string nameOf(const QWidget* w)
{
    std::string s = w->metaObject()->className();
    if (!w->objectName().isEmpty())
        s += " " + w->objectName().toStdString();
    if (const auto* l = qobject_cast<const QLabel*>(w))
        s += " \"" + l->text().left(40).toStdString() + "\"";
    else if (const auto* b = qobject_cast<const QAbstractButton*>(w))
        s += " \"" + b->text().toStdString() + "\"";
    else if (const auto* g = qobject_cast<const QGroupBox*>(w))
        s += " \"" + g->title().toStdString() + "\"";
    return s;
}

inline std::string rectText(const QRect& r)
{
    return "(" + std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height()) + ")";
}

// A control the check looks at: not a part inside a scrolling view or a combo box (those scroll or
// pop up by design), and shown.
inline bool isControl(const QWidget* c, const QWidget* window)
{
    if (!c->isVisibleTo(window) || c->isWindow())
        return false;
    for (const QWidget* p = c->parentWidget(); p != nullptr && p != window; p = p->parentWidget())
        if (qobject_cast<const QAbstractScrollArea*>(p) != nullptr || qobject_cast<const QComboBox*>(p) != nullptr)
            return false;
    return true;
}

// What of the window is not shown whole, one line each; empty when all is whole.
inline std::vector<std::string> cutOff(const QWidget* window)
{
    std::vector<std::string> found;
    const QRect client = window->rect();
    for (const QWidget* c : window->findChildren<QWidget*>()) {
        if (!isControl(c, window))
            continue;
        const QRect inWindow(c->mapTo(window, QPoint(0, 0)), c->size());
        if (c->width() <= 1 || c->height() <= 1)
            continue; // a control of no size (a radio-button group, a group box drawn by its parent) shows nothing
        if (!client.contains(inWindow))
            found.push_back(nameOf(c) + " at " + rectText(inWindow) + " outside the client area " + rectText(client));
        else if (const QWidget* p = c->parentWidget(); p != nullptr && p != window && !p->rect().contains(c->geometry()))
            found.push_back(nameOf(c) + " " + rectText(c->geometry()) + " outside its parent " + nameOf(p) + " " +
                            rectText(p->rect()));

        const QFontMetrics fm(c->font());
        if (const auto* l = qobject_cast<const QLabel*>(c)) {
            // A line break at the end starts no line that shows.
            QString text = l->text();
            while (text.endsWith(QLatin1Char('\n')))
                text.chop(1);
            if (text.isEmpty() || l->textFormat() == Qt::RichText)
                continue;
            const QRect inner = l->contentsRect();
            const int flags = Qt::TextExpandTabs | (l->wordWrap() ? Qt::TextWordWrap : 0);
            const QRect b =
                fm.boundingRect(QRect(0, 0, l->wordWrap() ? inner.width() : 100000, 100000), flags, text);
            const int needW = l->wordWrap() ? 0 : b.width();
            // One line: its letters must show (a large heading may leave the font's descent below
            // the label); more lines: every line's full height.
            const int needH = b.height() > fm.height() ? b.height() : fm.tightBoundingRect(text).height();
            if (needW > inner.width() + 1 || needH > inner.height() + 1)
                found.push_back(nameOf(c) + ": text of " + std::to_string(needW) + "x" + std::to_string(needH) +
                                " in " + std::to_string(inner.width()) + "x" + std::to_string(inner.height()));
        } else if (const auto* b = qobject_cast<const QAbstractButton*>(c)) {
            QString text = b->text();
            text.remove(QLatin1Char('&'));
            if (text.isEmpty())
                continue;
            int room = b->width();
            if (qobject_cast<const QPushButton*>(b) != nullptr)
                room -= 4; // the button's frame
            else if (qobject_cast<const QCheckBox*>(b) != nullptr)
                room -= b->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, b) +
                        b->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, b);
            else if (qobject_cast<const QRadioButton*>(b) != nullptr)
                room -= b->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, b) +
                        b->style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, b);
            const int needW = fm.horizontalAdvance(text);
            if (needW > room || fm.height() > b->height())
                found.push_back(nameOf(c) + ": caption of " + std::to_string(needW) + "x" +
                                std::to_string(fm.height()) + " in " + std::to_string(room) + "x" +
                                std::to_string(b->height()));
        } else if (const auto* g = qobject_cast<const QGroupBox*>(c)) {
            QString title = g->title();
            title.remove(QLatin1Char('&'));
            if (fm.horizontalAdvance(title) > g->width() - 8)
                found.push_back(nameOf(c) + ": title of " + std::to_string(fm.horizontalAdvance(title)) +
                                " wider than the frame of " + std::to_string(g->width()));
        }
    }
    return found;
}

// The window with its frame as the screen shows it (null when it has no frame).
inline QImage grabFramed(const QWidget* window, const Frame& f)
{
    if (f.isNull())
        return {};
    QScreen* screen = window->screen() != nullptr ? window->screen() : QGuiApplication::primaryScreen();
    return screen->grabWindow(0, f.outer.x(), f.outer.y(), f.outer.width(), f.outer.height()).toImage();
}
inline QImage grabFramed(const QWidget* window) { return grabFramed(window, frameNow(window)); }

// The same, saved as PNG.
inline bool saveFramed(const QWidget* window, const std::string& file)
{
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    const QImage picture = grabFramed(window);
    return !picture.isNull() && picture.save(QString::fromStdString(file));
}

} // namespace wholeWin
