// Window placement and caption boxes on Qt widgets.
#include "platform/gui/winapi.h"

#include "platform/gui/handle_qt.h"
#include "platform/gui/screen.h"
#include "platform/gui/window_qt.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QWidget>

namespace {

// The style bits live as a dynamic property of the widget; a widget without it gets the defaults
// in GetWindowStyleBits.
const char* const kStyleProperty = "mvkStyleBits";

// Refuses close and minimise requests of one window while its style bits say so.
class CaptionGuard : public QObject {
public:
    // The guard is a child of its widget, so it is deleted with it; it filters only that widget's
    // events.
    explicit CaptionGuard(QWidget* widget) : QObject(widget), _widget(widget) { widget->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != _widget)
            return false;
        // The bits are read again at each event, so a later SetWindowStyleBits takes effect
        // without a new guard.
        LONG bits = GetWindowStyleBits(hwndFromWidget(_widget));
        if (event->type() == QEvent::Close && (bits & WS_SYSMENU) == 0) {
            // Ignoring the event and consuming it leaves the window open.
            event->ignore();
            return true;
        }
        // A minimise cannot be refused beforehand: it is undone on the next turn of the event
        // loop. The QPointer covers a widget deleted before then, and the event still reaches the
        // widget (false).
        if (event->type() == QEvent::WindowStateChange && (bits & WS_MINIMIZEBOX) == 0 &&
            _widget->isMinimized()) {
            QPointer<QWidget> w = _widget;
            QTimer::singleShot(0, _widget, [w] {
                if (w)
                    w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
            });
        }
        return false;
    }

private:
    QWidget* _widget;
};

// Lets SetWindowStyleBits add at most one guard per widget.
CaptionGuard* guardOf(QWidget* w)
{
    for (QObject* child : w->children())
        if (auto* g = dynamic_cast<CaptionGuard*>(child))
            return g;
    return nullptr;
}

QScreen* primary() { return QGuiApplication::primaryScreen(); }

// Shows a widget; without activation the active window and its focus widget stay as they are.
void showWidget(QWidget* w, bool activate)
{
    // Child widgets and activating shows go through a plain show.
    if (activate || !w->isWindow()) {
        w->show();
        return;
    }
    // The attribute's former value is put back, so later shows activate as they did before.
    const bool had = w->testAttribute(Qt::WA_ShowWithoutActivating);
    w->setAttribute(Qt::WA_ShowWithoutActivating, true);
    w->show();
    w->setAttribute(Qt::WA_ShowWithoutActivating, had);
}

} // namespace

// 0 when there is no primary screen or the index is not one of those handled.
int GetSystemMetrics(int index)
{
    QScreen* screen = primary();
    if (screen == nullptr)
        return 0;
    const RECT primaryArea = PrimaryScreenArea();
    const RECT virtualArea = VirtualScreenArea();
    switch (index) {
    case SM_CXSCREEN:
        return primaryArea.right - primaryArea.left;
    case SM_CYSCREEN:
        return primaryArea.bottom - primaryArea.top;
    case SM_CXVIRTUALSCREEN:
        return virtualArea.right - virtualArea.left;
    case SM_CYVIRTUALSCREEN:
        return virtualArea.bottom - virtualArea.top;
    case SM_CMONITORS:
        return MonitorCount();
    case SM_CYCAPTION:
        return QApplication::style() != nullptr ? QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight) : 0;
    default:
        return 0;
    }
}

BOOL GetWindowRect(HWND hwnd, RECT* rect)
{
    QWidget* w = widgetFromHwnd(hwnd);
    if (w == nullptr || rect == nullptr)
        return FALSE;
    // The outer (framed) geometry; RECT right and bottom are exclusive, x plus width.
    QRect r = outerGeometry(w);
    *rect = RECT{r.x(), r.y(), r.x() + r.width(), r.y() + r.height()};
    return TRUE;
}

BOOL GetCanvasRect(HWND hwnd, RECT* rect)
{
    QWidget* w = widgetFromHwnd(hwnd);
    if (w == nullptr || rect == nullptr)
        return FALSE;
    QRect r = w->rect();
    // A window with an object reports its canvas from the record, which leaves out its bars,
    // instead of the whole widget.
    if (Window* win = GetObjectByHandle(hwnd); win != nullptr && win->Record() != nullptr)
        r = win->Record()->clientRect();
    *rect = RECT{r.x(), r.y(), r.x() + r.width(), r.y() + r.height()};
    return TRUE;
}

BOOL SetWindowOrigin(HWND hwnd, int x, int y)
{
    QWidget* w = widgetFromHwnd(hwnd);
    if (w == nullptr)
        return FALSE;
    // A window with an object is placed through Window::Origin, which also keeps its record up to
    // date.
    if (Window* win = GetObjectByHandle(hwnd)) {
        win->Origin(POINT{x, y});
        return TRUE;
    }
    // A bare window of the layer: the same frame, taken from its parent's canvas or the screen.
    QWidget* parent = w->parentWidget();
    QRect ref;
    if (parent != nullptr) {
        RECT c{};
        GetCanvasRect(hwndFromWidget(parent), &c);
        ref = QRect(c.left, c.top, c.right - c.left, c.bottom - c.top);
        // For a top-level window with a parent, the parent's canvas is moved into screen
        // coordinates.
        if (w->isWindow())
            ref.moveTopLeft(parent->mapToGlobal(ref.topLeft()));
    } else {
        const RECT screen = PrimaryScreenArea();
        ref = QRect(screen.left, screen.top, screen.right - screen.left, screen.bottom - screen.top);
    }
    const int outerHeight = outerGeometry(w).height();
    // y counts upward from the bottom of the reference: with a reference at (0,0) 600 high, y 0
    // and an outer height of 100, the window's top goes to 500, so its lower edge is at 600.
    w->move(ref.x() + x, ref.y() + ref.height() - y - outerHeight);
    return TRUE;
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    QWidget* w = widgetFromHwnd(hwnd);
    if (w == nullptr)
        return FALSE;
    const bool activate = (flags & SWP_NOACTIVATE) == 0;
    if ((flags & SWP_NOSIZE) == 0) {
        // The size asked for is the outer size; Qt sizes the client area.
        QSize frame(0, 0);
        // The frame is the outer size minus the client size: for cx 400 with an outer 410x330
        // around a 400x300 client, the frame is 10x30 and the width asked becomes 390.
        if (w->isWindow())
            frame = outerGeometry(w).size() - w->geometry().size();
        const QSize outer(cx, cy);
        notePlacementBeforeFrame(w, &outer, nullptr, nullptr);
        // Negative results are clamped to 0.
        w->resize(std::max(0, cx - frame.width()), std::max(0, cy - frame.height()));
    }
    if ((flags & SWP_NOMOVE) == 0)
    {
        // A window with an object keeps the position asked for in its record.
        if (Window* win = GetObjectByHandle(hwnd); win != nullptr && win->Record() != nullptr) {
            win->Record()->expectedPos = QPoint(x, y);
            win->Record()->posKnown = true;
        }
        const QPoint framePos(x, y);
        notePlacementBeforeFrame(w, nullptr, nullptr, &framePos);
        w->move(x, y); // for a top-level window the position of its frame
    }
    if ((flags & SWP_HIDEWINDOW) != 0)
        w->hide();
    bool shown = false;
    // Only a hidden window is shown, and only then does the call count as having shown it.
    if ((flags & SWP_SHOWWINDOW) != 0 && !w->isVisible()) {
        showWidget(w, activate);
        shown = true;
    }
    bool raised = false;
    if ((flags & SWP_NOZORDER) == 0) {
        if (insertAfter == HWND_TOP) {
            w->raise();
            raised = true;
        } else if (insertAfter == HWND_BOTTOM) {
            w->lower();
        } else if (QWidget* above = widgetFromHwnd(insertAfter);
                   above != nullptr && above != w && above->parentWidget() == w->parentWidget()) {
            w->stackUnder(above);
        }
    }
    // Only top-level windows that this call showed or raised to the top are activated.
    if (activate && (shown || raised) && w->isWindow() && w->isVisible())
        w->activateWindow();
    if ((flags & SWP_NOREDRAW) == 0)
        w->update();
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint)
{
    // Never changes the window order or the active window.
    return SetWindowPos(hwnd, nullptr, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0U : SWP_NOREDRAW));
}

BOOL ShowWindow(HWND hwnd, int command)
{
    QWidget* w = widgetFromHwnd(hwnd);
    if (w == nullptr)
        return FALSE;
    // The result is the visibility before the command, not success.
    BOOL wasVisible = w->isVisible() ? TRUE : FALSE;
    switch (command) {
    case SW_HIDE:
        w->hide();
        break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
        w->showMinimized();
        break;
    case SW_SHOWMAXIMIZED:
        w->showMaximized();
        break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
        w->showNormal();
        break;
    case SW_SHOWNOACTIVATE:
        // Minimised or maximised state is cleared first, so the window comes back at its normal
        // size without activation.
        if (w->isMinimized() || w->isMaximized())
            w->setWindowState(w->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
        showWidget(w, false);
        break;
    case SW_SHOWNA:
        showWidget(w, false);
        break;
    // Every other command, SW_SHOW among them, is a plain show.
    default:
        w->show();
        break;
    }
    return wasVisible;
}

BOOL IsIconic(HWND hwnd)
{
    QWidget* w = widgetFromHwnd(hwnd);
    return w != nullptr && w->isMinimized() ? TRUE : FALSE;
}

// Weak: the window layer's own definition, where it has one, takes precedence.
HWND GetPlacementOwner(HWND hwnd)
{
    QWidget* w = widgetFromHwnd(hwnd);
    // The widget's parent, or null for a widget without one.
    return w != nullptr ? hwndFromWidget(w->parentWidget()) : nullptr;
}

LONG GetWindowStyleBits(HWND hwnd)
{
    QWidget* w = widgetFromHwnd(hwnd);
    if (w == nullptr)
        return 0;
    QVariant v = w->property(kStyleProperty);
    if (v.isValid())
        return static_cast<LONG>(v.toInt());
    // Without a stored value a top-level window has both caption bits and a child window none.
    return w->isWindow() ? (WS_SYSMENU | WS_MINIMIZEBOX) : 0;
}

void SetWindowStyleBits(HWND hwnd, LONG bits, BOOL on)
{
    QWidget* w = widgetFromHwnd(hwnd);
    if (w == nullptr)
        return;
    LONG style = GetWindowStyleBits(hwnd);
    // For example, starting from both bits and turning WS_SYSMENU off leaves only WS_MINIMIZEBOX.
    style = on ? (style | bits) : (style & ~bits);
    w->setProperty(kStyleProperty, static_cast<int>(style));
    // The guard is added on the first change, so a window whose bits were never set has no filter.
    if (guardOf(w) == nullptr)
        new CaptionGuard(w);
}

BOOL GetWindowTextExtent(HWND hwnd, const std::string& text, SIZE* size)
{
    QWidget* w = widgetFromHwnd(hwnd);
    if (w == nullptr || size == nullptr)
        return FALSE;
    QFontMetrics fm(w->font());
    // The text is taken as UTF-8.
    QString t = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    size->cx = fm.horizontalAdvance(t);
    size->cy = fm.height();
    return TRUE;
}
