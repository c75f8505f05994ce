// The widget behind every platform window (WindowWidget): its bars and surface, the Qt events it
// turns into window messages, and the watch over window frames and the user's size and move drags.
#include "platform/gui/window_qt.h"

#include <QCloseEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStatusBar>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

namespace {

// End of a size or move drag by the user: no further drag event for this long.
constexpr UINT kSizeMoveIdle = 200;
constexpr std::uintptr_t kSizeMoveTimer = 0x7FFF0001;

void sizeMoveEnded(HWND hwnd, UINT, std::uintptr_t id, DWORD)
{
    KillTimer(hwnd, id);
    Window* window = GetObjectByHandle(hwnd);
    if (window == nullptr || !window->Record()->inSizeMove)
        return;
    window->Record()->inSizeMove = false;
    Event ev(WM_EXITSIZEMOVE, 0, 0);
    dispatchTo(window, ev);
}

// A resize or move the window system reports without the layer having asked for it is the user's
// drag: WM_SIZING for each size step, and WM_EXITSIZEMOVE once the drag has rested.
void noteDrag(Window* window, QWidget* w, bool sizing)
{
    WindowRecord* r = window->Record();
    r->inSizeMove = true;
    if (sizing) {
        Event ev(WM_SIZING, 0, 0);
        dispatchTo(window, ev);
    }
    SetTimer(hwndFromWidget(w), kSizeMoveTimer, kSizeMoveIdle, &sizeMoveEnded);
}


// Platforms without window frames have nothing to wait for.
bool framesExpected()
{
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

constexpr int kFrameWatchStep = 15;  // ms between two looks at the frame
constexpr int kFrameWatchSteps = 200; // about 3 s: no window manager frames the window after that
constexpr int kFrameStable = 2;       // looks without a change before the frame counts as settled
constexpr int kFrameCorrections = 2;  // moves that make up for a window manager's own placing

// Applies the placement asked for before the frame was known, now that it is. Returns the frame's
// top-left corner and outer size asked for (an empty size and a null point when not asked for).
std::pair<std::optional<QPoint>, std::optional<QSize>> placeAgain(Window* window, QWidget* w)
{
    WindowRecord* r = window->Record();
    const bool size = r->wantOuterSize;
    const QSize outer = r->wantedOuterSize;
    const WindowRecord::WantedPlace place = r->wantedPlace;
    const POINT origin = r->wantedOrigin;
    const QPoint framePos = r->wantedFramePos;
    r->wantOuterSize = false;
    r->wantedPlace = WindowRecord::WantedPlace::None;
    std::pair<std::optional<QPoint>, std::optional<QSize>> wanted;
    if (size) {
        window->Size(SIZE{outer.width(), outer.height()});
        wanted.second = outer;
    }
    if (place == WindowRecord::WantedPlace::Origin) {
        window->Origin(origin);
        wanted.first = r->expectedPos; // where Origin put the frame's top-left corner
    } else if (place == WindowRecord::WantedPlace::FramePos) {
        r->expectedPos = framePos;
        r->posKnown = true;
        w->move(framePos);
        wanted.first = framePos;
    }
    return wanted;
}

// Watches a shown top-level window placed before its frame was known: once the window manager has
// framed it and the frame has settled, the window is placed again with the frame counted; a window
// manager that then puts the frame elsewhere than asked (one that places the client where the frame
// was asked for) is made up for by moving the window by the difference.
void watchFrame(Window* window, QWidget* w)
{
    WindowRecord* r = window->Record();
    if (r == nullptr || r->frameWatch || !w->isVisible())
        return;
    if (r->wantedPlace == WindowRecord::WantedPlace::None && !r->wantOuterSize)
        return;
    if (!framesExpected())
        return;
    r->frameWatch = true;
    struct Watch {
        int steps = 0;
        int stable = 0;
        int corrections = 0;
        bool placed = false;
        QRect last;
        std::optional<QPoint> pos;
        std::optional<QSize> size;
    };
    auto watch = std::make_shared<Watch>();
    auto* timer = new QTimer(w);
    timer->setInterval(kFrameWatchStep);
    QPointer<QWidget> guard(w);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, guard, watch] {
        Window* win = guard ? windowFromWidget(guard) : nullptr;
        WindowRecord* rec = win != nullptr ? win->Record() : nullptr;
        auto finish = [&] {
            timer->stop();
            timer->deleteLater();
            if (rec != nullptr) {
                rec->frameWatch = false;
                rec->wantOuterSize = false;
                rec->wantedPlace = WindowRecord::WantedPlace::None;
            }
        };
        if (rec == nullptr || !guard->isVisible() || ++watch->steps > kFrameWatchSteps) {
            finish();
            return;
        }
        const QRect outer = outerGeometry(guard);
        if (outer == guard->geometry())
            return; // not framed yet
        watch->stable = outer == watch->last ? watch->stable + 1 : 0;
        watch->last = outer;
        if (watch->stable < kFrameStable)
            return;
        if (!watch->placed) {
            watch->placed = true;
            watch->stable = 0;
            const auto wanted = placeAgain(win, guard);
            watch->pos = wanted.first;
            watch->size = wanted.second;
            return;
        }
        bool moved = false;
        if (watch->corrections < kFrameCorrections) {
            if (watch->size && outer.size() != *watch->size) {
                const QSize client = guard->size() + (*watch->size - outer.size());
                rec->expectedSize = client;
                guard->resize(client);
                moved = true;
            }
            if (watch->pos && outer.topLeft() != *watch->pos) {
                guard->move(guard->pos() + (*watch->pos - outer.topLeft()));
                rec->expectedPos = *watch->pos;
                rec->posKnown = true;
                moved = true;
            }
        }
        if (moved) {
            ++watch->corrections;
            watch->stable = 0;
            return;
        }
        finish();
    });
    timer->start();
}

WPARAM keyStateOf(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods)
{
    WPARAM state = 0;
    if (buttons & Qt::LeftButton)
        state |= MK_LBUTTON;
    if (buttons & Qt::RightButton)
        state |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton)
        state |= MK_MBUTTON;
    if (mods & Qt::ShiftModifier)
        state |= MK_SHIFT;
    if (mods & Qt::ControlModifier)
        state |= MK_CONTROL;
    return state;
}

} // namespace

// Outer rectangle of a top-level widget (frame included where the window system reports one); of an
// MDI child, its sub-window frame.
QRect outerRect(const QWidget* w)
{
    if (w->isWindow())
        return outerGeometry(w);
    return placedWidgetOf(w)->geometry();
}


QRect outerGeometry(const QWidget* w)
{
    if (!w->isWindow())
        return w->geometry();
    const QRect frame = w->frameGeometry();
    if (frame != w->geometry())
        return frame;
    // Under X the widget's own copy of the frame may lag behind the window manager's framing until
    // the window moves again: ask the window system for the frame as it is now.
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        if (const QWindow* h = w->windowHandle(); h != nullptr && w->isVisible())
            return w->geometry().marginsAdded(h->frameMargins());
    return frame;
}

bool frameKnown(const QWidget* w)
{
    return w == nullptr || !w->isWindow() || outerGeometry(w) != w->geometry();
}

void notePlacementBeforeFrame(QWidget* w, const QSize* outerSize, const POINT* origin, const QPoint* framePos)
{
    Window* window = windowFromWidget(w);
    WindowRecord* r = window != nullptr ? window->Record() : nullptr;
    if (r == nullptr || !w->isWindow() || !framesExpected())
        return;
    if (frameKnown(w)) {
        // Placed with its frame: what was asked for before is done with.
        r->wantOuterSize = false;
        r->wantedPlace = WindowRecord::WantedPlace::None;
        return;
    }
    // A size asked for that is the window's size already (a move or centring that keeps the size,
    // read back before the frame was known) asks for nothing: taken as outer size once the frame
    // came, it would cut the frame's height and width off the client area.
    if (outerSize != nullptr && *outerSize != w->size()) {
        r->wantOuterSize = true;
        r->wantedOuterSize = *outerSize;
    }
    if (origin != nullptr) {
        r->wantedPlace = WindowRecord::WantedPlace::Origin;
        r->wantedOrigin = *origin;
    } else if (framePos != nullptr) {
        r->wantedPlace = WindowRecord::WantedPlace::FramePos;
        r->wantedFramePos = *framePos;
    }
    watchFrame(window, w);
}

UINT virtualKeyOfQt(int key)
{
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return static_cast<UINT>('A' + (key - Qt::Key_A));
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return static_cast<UINT>('0' + (key - Qt::Key_0));
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return static_cast<UINT>(0x70 + (key - Qt::Key_F1));
    switch (key) {
    case Qt::Key_Backspace:
        return 0x08;
    case Qt::Key_Tab:
        return 0x09;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 0x0D;
    case Qt::Key_Shift:
        return 0x10;
    case Qt::Key_Control:
        return 0x11;
    case Qt::Key_Alt:
        return 0x12;
    case Qt::Key_Escape:
        return 0x1B;
    case Qt::Key_Space:
        return 0x20;
    case Qt::Key_PageUp:
        return 0x21;
    case Qt::Key_PageDown:
        return 0x22;
    case Qt::Key_End:
        return 0x23;
    case Qt::Key_Home:
        return 0x24;
    case Qt::Key_Left:
        return 0x25;
    case Qt::Key_Up:
        return 0x26;
    case Qt::Key_Right:
        return 0x27;
    case Qt::Key_Down:
        return 0x28;
    case Qt::Key_Insert:
        return 0x2D;
    case Qt::Key_Delete:
        return 0x2E;
    default:
        return static_cast<UINT>(key & 0xFFFF);
    }
}

namespace {

void fillMouseEvent(Event& ev, const WindowWidget* w, const QPoint& widgetPos, Qt::MouseButtons buttons,
                    Qt::KeyboardModifiers mods)
{
    const QRect client = w->clientRect();
    const QPoint p = widgetPos - client.topLeft();
    ev.wParam = keyStateOf(buttons, mods);
    ev.point = POINT{p.x(), p.y()};
    ev.canvasPoint = POINT{p.x(), client.height() - 1 - p.y()};
    ev.lParam = static_cast<LPARAM>((static_cast<std::uint32_t>(p.y() & 0xFFFF) << 16) |
                                    static_cast<std::uint32_t>(p.x() & 0xFFFF));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// WindowWidget

WindowWidget::WindowWidget(Window* window, QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), _window(window)
{
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    setAttribute(Qt::WA_NoSystemBackground, true);
    setFocusPolicy(Qt::ClickFocus);
    setMouseTracking(true);
    resizeSurface();
}

WindowWidget::~WindowWidget() = default;

void WindowWidget::setMenuBar(QMenuBar* bar)
{
    if (!_menuBar.isNull() && _menuBar != bar) {
        _menuBar->hide();
        _menuBar->setParent(nullptr);
    }
    _menuBar = bar;
    if (bar != nullptr)
        bar->setParent(this);
    layoutBars();
}

void WindowWidget::setStatusBar(QStatusBar* bar)
{
    if (!_statusBar.isNull() && _statusBar != bar) {
        _statusBar->hide();
        _statusBar->setParent(nullptr);
    }
    _statusBar = bar;
    if (bar != nullptr)
        bar->setParent(this);
    layoutBars();
}

void WindowWidget::setScrollBar(Qt::Orientation orientation, QScrollBar* bar)
{
    QPointer<QScrollBar>& slot = orientation == Qt::Horizontal ? _hBar : _vBar;
    if (!slot.isNull() && slot != bar)
        delete slot.data();
    slot = bar;
    if (bar != nullptr)
        bar->setParent(this);
    const QSize before = clientRect().size();
    // New margins make Qt send a resize of the same size: not a resize of the window.
    _lPlacingBar = true;
    layoutBars();
    _lPlacingBar = false;
    // A smaller or larger client area is shown again (the window is not sent WM_SIZE: it switches
    // its bars itself, mostly while it handles one).
    if (_window != nullptr && clientRect().size() != before && isVisible() && _window->Record() != nullptr)
        _window->Record()->queueExpose(QRect());
}

void WindowWidget::layoutBars()
{
    const int top = _menuBar != nullptr ? _menuBar->sizeHint().height() : 0;
    const int bottom = _statusBar != nullptr ? _statusBar->sizeHint().height() : 0;
    const int vBar = _vBar != nullptr ? _vBar->sizeHint().width() : 0;
    const int hBar = _hBar != nullptr ? _hBar->sizeHint().height() : 0;
    setContentsMargins(0, top, vBar, bottom + hBar);
    if (_menuBar != nullptr) {
        _menuBar->setGeometry(0, 0, width(), top);
        _menuBar->show();
    }
    if (_statusBar != nullptr) {
        _statusBar->setGeometry(0, height() - bottom, width(), bottom);
        _statusBar->show();
    }
    if (_vBar != nullptr)
        _vBar->setGeometry(width() - vBar, top, vBar, std::max(0, height() - top - bottom - hBar));
    if (_hBar != nullptr)
        _hBar->setGeometry(0, height() - bottom - hBar, std::max(0, width() - vBar), hBar);
    resizeSurface();
}

void WindowWidget::resizeSurface()
{
    const QSize size = clientRect().size().expandedTo(QSize(0, 0));
    if (_surface.size() == size)
        return;
    QImage next(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    next.fill(_window != nullptr && _window->Record() != nullptr ? _window->Record()->background
                                                                 : QColor(Qt::white));
    if (!_surface.isNull()) {
        QPainter p(&next);
        p.drawImage(0, 0, _surface);
    }
    next.setDevicePixelRatio(1.0);
    _surface = next;
}

bool WindowWidget::event(QEvent* e)
{
    if (_window != nullptr) {
        if (guiHandleLayerEvent(_window, e))
            return true;
        // Only top-level windows are activated; their child windows hear nothing of it.
        if ((e->type() == QEvent::WindowActivate || e->type() == QEvent::WindowDeactivate) && isWindow()) {
            const bool active = e->type() == QEvent::WindowActivate;
            Event nc(WM_NCACTIVATE, active ? 1 : 0, 0);
            dispatchTo(_window, nc);
            Event act(WM_ACTIVATE, active ? WA_ACTIVE : WA_INACTIVE, 0);
            dispatchTo(_window, act);
        }
    }
    return QWidget::event(e);
}

void WindowWidget::paintEvent(QPaintEvent* e)
{
    // Only shows the surface: everything the window draws goes to the surface first.
    QPainter p(this);
    const QRect client = clientRect();
    const QRect dirty = e->rect() & client;
    if (!dirty.isEmpty())
        p.drawImage(dirty.topLeft(), _surface, dirty.translated(-client.topLeft()));
    // The corner between the two scroll bars.
    if (_hBar != nullptr && _vBar != nullptr)
        p.fillRect(QRect(_vBar->x(), _hBar->y(), _vBar->width(), _hBar->height()), palette().window());
}

void WindowWidget::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    if (_lPlacingBar)
        return;
    layoutBars();
    if (_window == nullptr)
        return;
    if (e->spontaneous() && isWindow() && isVisible() && size() != _window->Record()->expectedSize &&
        (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)) == 0)
        noteDrag(_window, this, true);
    Event ev(WM_SIZE, 0, 0);
    const QSize client = clientRect().size();
    ev.size = SIZE{client.width(), client.height()};
    ev.lParam = static_cast<LPARAM>((static_cast<std::uint32_t>(client.height() & 0xFFFF) << 16) |
                                    static_cast<std::uint32_t>(client.width() & 0xFFFF));
    dispatchTo(_window, ev);
    if (isVisible() && _window != nullptr && _window->Record() != nullptr)
        _window->Record()->queueExpose(QRect());
}

void WindowWidget::moveEvent(QMoveEvent* e)
{
    QWidget::moveEvent(e);
    if (_window == nullptr)
        return;
    // The window system moving the window where the layer did not put it is the user's drag (also
    // a move without a resize); the drag ends when the window rests.
    WindowRecord* r = _window->Record();
    if (e->spontaneous() && isWindow() && isVisible() &&
        (r->inSizeMove || (r->posKnown && pos() != r->expectedPos &&
                           (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)) == 0)))
        noteDrag(_window, this, false);
    if (isWindow() && isVisible()) {
        r->expectedPos = pos();
        r->posKnown = true;
    }
    Event ev(WM_MOVE, 0, 0);
    ev.point = _window->Origin();
    dispatchTo(_window, ev);
}

void WindowWidget::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (_window != nullptr && _window->Record() != nullptr) {
        if (isWindow() && !_window->Record()->posKnown) {
            _window->Record()->expectedPos = pos();
            _window->Record()->posKnown = true;
        }
        _window->Record()->firstShown = true;
        _window->Record()->queueExpose(QRect());
        if (isWindow() && !frameKnown(this))
            watchFrame(_window, this);
    }
}

void WindowWidget::closeEvent(QCloseEvent* e)
{
    // The window decides through Dispatch; a closing window destroys its widget itself.
    e->ignore();
    if (_window != nullptr) {
        Event ev(WM_CLOSE, 0, 0);
        dispatchTo(_window, ev);
    }
}

void WindowWidget::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    if (_window != nullptr && e->type() == QEvent::EnabledChange) {
        Event ev(WM_ENABLE, isEnabled() ? 1 : 0, 0);
        dispatchTo(_window, ev);
        return;
    }
    if (_window == nullptr || e->type() != QEvent::WindowStateChange)
        return;
    WindowRecord* r = _window->Record();
    const auto* sc = static_cast<QWindowStateChangeEvent*>(e);
    const bool wasMin = (sc->oldState() & Qt::WindowMinimized) != 0;
    const bool isMin = (windowState() & Qt::WindowMinimized) != 0;
    if (isMin && !wasMin && r != nullptr && !r->minBox) {
        // A busy window cannot be minimised.
        QTimer::singleShot(0, this, [this]() { setWindowState(windowState() & ~Qt::WindowMinimized); });
        return;
    }
    WPARAM code = 0;
    if (isMin && !wasMin)
        code = SC_MINIMIZE;
    else if (!isMin && wasMin)
        code = SC_RESTORE;
    else if ((windowState() & Qt::WindowMaximized) && !(sc->oldState() & Qt::WindowMaximized))
        code = SC_MAXIMIZE;
    else if (!(windowState() & Qt::WindowMaximized) && (sc->oldState() & Qt::WindowMaximized))
        code = SC_RESTORE;
    if (code != 0) {
        Event sys(WM_SYSCOMMAND, code, 0);
        dispatchTo(_window, sys);
        Event size(WM_SIZE, isMin ? 1 : ((windowState() & Qt::WindowMaximized) ? 2 : 0), 0);
        const QSize client = clientRect().size();
        size.size = SIZE{client.width(), client.height()};
        dispatchTo(_window, size);
        if (!isMin && r != nullptr)
            r->queueExpose(QRect());
    }
}

void WindowWidget::mouseMoveEvent(QMouseEvent* e)
{
    if (_window == nullptr)
        return;
    Event ev(WM_MOUSEMOVE, 0, 0);
    fillMouseEvent(ev, this, e->position().toPoint(), e->buttons(), e->modifiers());
    dispatchTo(_window, ev);
}

void WindowWidget::mousePressEvent(QMouseEvent* e)
{
    if (_window == nullptr)
        return;
    const UINT msg = e->button() == Qt::RightButton
                         ? WM_RBUTTONDOWN
                         : (e->button() == Qt::MiddleButton ? WM_MBUTTONDOWN : WM_LBUTTONDOWN);
    Event ev(msg, 0, 0);
    fillMouseEvent(ev, this, e->position().toPoint(), e->buttons(), e->modifiers());
    dispatchTo(_window, ev);
    QWidget::mousePressEvent(e);
}

void WindowWidget::mouseReleaseEvent(QMouseEvent* e)
{
    if (_window == nullptr)
        return;
    const UINT msg = e->button() == Qt::RightButton
                         ? WM_RBUTTONUP
                         : (e->button() == Qt::MiddleButton ? WM_MBUTTONUP : WM_LBUTTONUP);
    Event ev(msg, 0, 0);
    fillMouseEvent(ev, this, e->position().toPoint(), e->buttons(), e->modifiers());
    dispatchTo(_window, ev);
}

void WindowWidget::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (_window == nullptr)
        return;
    Event ev(WM_LBUTTONDBLCLK, 0, 0);
    fillMouseEvent(ev, this, e->position().toPoint(), e->buttons(), e->modifiers());
    dispatchTo(_window, ev);
}

void WindowWidget::keyPressEvent(QKeyEvent* e)
{
    if (_window == nullptr) {
        QWidget::keyPressEvent(e);
        return;
    }
    Event ev(WM_KEYDOWN, virtualKeyOfQt(e->key()), 0);
    dispatchTo(_window, ev);
    QWidget::keyPressEvent(e);
}

void WindowWidget::focusInEvent(QFocusEvent* e)
{
    QWidget::focusInEvent(e);
    if (_window == nullptr)
        return;
    Event ev(WM_SETFOCUS, 0, 0);
    ev.lGotFocus = true;
    dispatchTo(_window, ev);
}

void WindowWidget::focusOutEvent(QFocusEvent* e)
{
    QWidget::focusOutEvent(e);
    if (_window == nullptr)
        return;
    Event ev(WM_KILLFOCUS, 0, 0);
    ev.lGotFocus = false;
    dispatchTo(_window, ev);
}
