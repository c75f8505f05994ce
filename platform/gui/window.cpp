/*
 * Binds the layer's Window objects to Qt widgets. A registry maps each attached widget to its
 * Window, so a handle (a widget) leads back to its object: sent messages go straight through
 * Dispatch, and posted messages and coalesced expose requests travel as custom QEvents to the
 * widget and are dispatched when the event loop delivers them. Dispatch fans window messages out
 * to virtual handlers with empty or forwarding defaults. Destroy releases the records of the
 * window and of every window inside it at once, and leaves the deletion of the widgets and of
 * self-deleting windows to the event loop or DeleteDestroyedWindows. The geometry calls convert
 * between the platform's lower-left, y-upward origins and Qt's top-left coordinates.
 */
#include "platform/gui/window_qt.h"

#include "platform/gdi/windowSurface_qt.h"
#include "platform/gui/application.h"
#include "platform/gui/menu.h"
#include "platform/gui/screen.h"
#include "platform/sys/asciiCase.h"

#include <QBitmap>
#include <QCoreApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QHash>
#include <QLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QRegion>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <utility>

namespace {

// Registered windows by widget.
QHash<const QWidget*, Window*>& registry()
{
    // Entries are added by guiAttachWidget and removed by WindowRecord::release; the Window
    // pointers are not owned.
    static QHash<const QWidget*, Window*> map;
    return map;
}

// A queued window message.
const QEvent::Type kMessageEvent = static_cast<QEvent::Type>(QEvent::User + 0x4D1);
// A queued expose request.
const QEvent::Type kExposeEvent = static_cast<QEvent::Type>(QEvent::User + 0x4D2);

// Carries a copy of the posted Event until the widget receives it.
class MessageEvent : public QEvent
{
  public:
    explicit MessageEvent(const Event& e) : QEvent(kMessageEvent), message(e) {}
    Event message;
};

std::function<void(HWND, const Event&, bool)>& messageSpy()
{
    // Empty until SetMessageSpy. It sees each sent (false) and posted (true) message before it is
    // dispatched or queued.
    static std::function<void(HWND, const Event&, bool)> spy;
    return spy;
}

// The image the gdi layer draws into: a surface widget's own surface, or for an owner-drawn window
// an image kept in its record; null for any other window.
QImage* surfaceHook(HWND hwnd)
{
    Window* window = GetObjectByHandle(hwnd);
    if (window == nullptr)
        return nullptr;
    if (WindowWidget* w = surfaceWidgetOf(*window))
        return &w->surface();
    WindowRecord* r = window->Record();
    if (r->ownerDraw && !r->widget.isNull()) {
        const QSize size = r->widget->size().expandedTo(QSize(1, 1));
        // The owner-draw image is made anew, filled with the button colour and at least 1x1,
        // whenever the widget size changes, so earlier drawing is dropped.
        if (r->ownSurface.size() != size) {
            QImage next(size, QImage::Format_RGB32);
            next.fill(r->widget->palette().color(QPalette::Button));
            r->ownSurface = next;
        }
        return &r->ownSurface;
    }
    return nullptr;
}

void changedHook(HWND hwnd, const RECT* area)
{
    Window* window = GetObjectByHandle(hwnd);
    if (window == nullptr || window->Record()->widget.isNull())
        return;
    QWidget* w = window->Record()->widget.data();
    const QRect client = window->Record()->clientRect();
    // Hook areas are in client coordinates with exclusive right and bottom: {0,0,10,10} with the
    // client at (0,30) repaints a 10x10 square at (0,30).
    if (area == nullptr)
        w->update(client);
    else
        w->update(QRect(QPoint(area->left, area->top), QPoint(area->right - 1, area->bottom - 1))
                      .translated(client.topLeft()));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Command table

void CommandTable::Add(const std::string& name, std::function<void()> handler)
{
    // Names are matched case-insensitively through their ASCII upper case. Adding a name already
    // present replaces its handler and keeps its place.
    const std::string key = asciiUpper(name);
    for (Entry& e : _aEntries) {
        if (e.name == key) {
            e.handler = std::move(handler);
            return;
        }
    }
    _aEntries.push_back(Entry{key, std::move(handler)});
}

bool CommandTable::Has(const std::string& name) const
{
    const std::string key = asciiUpper(name);
    return std::any_of(_aEntries.begin(), _aEntries.end(), [&](const Entry& e) { return e.name == key; });
}

bool CommandTable::Call(const std::string& name) const
{
    const std::string key = asciiUpper(name);
    for (const Entry& e : _aEntries) {
        // An entry with an empty handler counts as present for Has but is never called: Call goes
        // on and returns false.
        if (e.name == key && e.handler) {
            const std::function<void()> handler = e.handler; // the command may change the table
            handler();
            return true;
        }
    }
    return false;
}

std::vector<std::string> CommandTable::Names() const
{
    std::vector<std::string> names;
    // The names come back upper-cased, in the order they were first added.
    for (const Entry& e : _aEntries)
        names.push_back(e.name);
    return names;
}

// ---------------------------------------------------------------------------------------------
// Registry and helpers

Window* windowFromWidget(const QWidget* widget)
{
    // null for a null or unregistered widget.
    return widget == nullptr ? nullptr : registry().value(widget, nullptr);
}

QWidget* widgetOf(const Window& window)
{
    WindowRecord* r = window.Record();
    // After Destroy this is null at once, though the widget itself lives on until deleteLater
    // runs.
    return (r == nullptr || r->destroyed) ? nullptr : r->widget.data();
}

WindowWidget* surfaceWidgetOf(const Window& window)
{
    WindowRecord* r = window.Record();
    if (r == nullptr || r->destroyed || r->widget.isNull())
        return nullptr;
    // null for a window whose widget is not a WindowWidget.
    return r->surfaceWidget;
}

QWidget* placedWidgetOf(QWidget* widget)
{
    // A top-level widget or a child outside an MDI sub-window is placed itself; a child inside a
    // QMdiSubWindow is placed through that frame.
    if (widget == nullptr || widget->isWindow())
        return widget;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(widget->parentWidget()))
        return sub;
    return widget;
}

const QWidget* placedWidgetOf(const QWidget* widget)
{
    return placedWidgetOf(const_cast<QWidget*>(widget));
}

QWidget* childParentOf(Window* owner)
{
    return owner == nullptr ? nullptr : widgetOf(*owner);
}

// A null window gets nothing and yields 0.
LRESULT dispatchTo(Window* window, Event& event)
{
    if (window == nullptr)
        return 0;
    return window->Dispatch(event);
}

void guiInstallSurfaceHooks()
{
    // The hooks are installed once for the whole run.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    WindowSurfaceHooks hooks;
    hooks.surface = &surfaceHook;
    hooks.changed = &changedHook;
    gdiSetWindowSurfaceHooks(hooks);
}

namespace {

// F1 that no shortcut took (shortcuts are tried before the key press is delivered) becomes a help
// request of the nearest window of the widget that has the keyboard focus.
class HelpKeyFilter : public QObject
{
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // Installed on the application, the filter sees every object's events; only key presses to
        // widgets are looked at.
        if (e->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        const auto* key = static_cast<QKeyEvent*>(e);
        // The keypad flag is ignored; F1 with any other modifier passes through untouched.
        if (key->key() != Qt::Key_F1 || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        // The parent chain is walked to the first registered window that is not destroyed.
        for (auto* w = static_cast<QWidget*>(watched); w != nullptr; w = w->parentWidget()) {
            Window* window = windowFromWidget(w);
            if (window == nullptr || window->Record() == nullptr || window->Record()->destroyed)
                continue;
            // Auto-repeated presses are consumed without a message, so holding F1 asks for help
            // once.
            if (!key->isAutoRepeat()) {
                Event ev(WM_HELP, 0, 0);
                dispatchTo(window, ev);
            }
            // Consumed: the widget never sees the F1.
            return true;
        }
        return false;
    }
};

void installHelpKeyFilter()
{
    // Held in a QPointer, so the filter is installed once and again only if it was deleted with
    // its application.
    static QPointer<HelpKeyFilter> filter;
    if (!filter.isNull() || QCoreApplication::instance() == nullptr)
        return;
    filter = new HelpKeyFilter(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(filter);
}

} // namespace

void guiAttachWidget(Window& window, void* widgetPtr, bool topLevel)
{
    // The surface hooks and the help key filter are set up with the first window attached.
    guiInstallSurfaceHooks();
    installHelpKeyFilter();
    auto* widget = static_cast<QWidget*>(widgetPtr);
    WindowRecord* r = window._pRecord.get();
    r->widget = widget;
    // null for a widget that is not a WindowWidget; the surface functions treat such windows as
    // plain widgets.
    r->surfaceWidget = dynamic_cast<WindowWidget*>(widget);
    r->topLevel = topLevel;
    registry().insert(widget, &window);
    // A top-level window exists for the window system from the start, so that its frame is known
    // where the system tells it early (origin and outer size count the frame).
    if (widget->isWindow())
        (void)widget->winId();
    // A widget deleted by its parent takes the window's handle with it.
    r->destroyedConnection =
        QObject::connect(widget, &QObject::destroyed, [r, widget]() { r->release(widget); });
}

void WindowRecord::release(QWidget* w)
{
    // Runs once per record, whether reached through the widget's destroyed signal or through
    // Destroy.
    if (released)
        return;
    released = true;
    destroyed = true;
    // Disconnected first, so the later deletion of the widget does not call release again through
    // the signal.
    QObject::disconnect(destroyedConnection);
    registry().remove(w);
    // Timers are keyed by the handle, which is still derived from the widget pointer here.
    timersForgetWindow(hwndFromWidget(w));
    if (surfaceWidget != nullptr)
        surfaceWidget->detach();
    for (QPointer<QObject>& helper : helpers)
        delete helper.data();
    helpers.clear();
    std::vector<std::function<void()>> hooks;
    // The hooks are swapped out before they run, so each runs once and a hook added while they run
    // is kept rather than run.
    hooks.swap(onDestroy);
    for (auto& hook : hooks)
        hook();
}

QRect WindowRecord::clientRect() const
{
    // The surface widget's client rectangle leaves out its bars; a plain widget gives its whole
    // rectangle, and a deleted one an empty one.
    if (surfaceWidget != nullptr)
        return surfaceWidget->clientRect();
    return widget.isNull() ? QRect() : widget->rect();
}

bool guiHandleLayerEvent(Window* window, QEvent* e)
{
    // Both layer events are consumed (true); any other event is left to the caller's normal
    // handling.
    if (e->type() == kMessageEvent) {
        // A copy, so handlers may change the event they are given.
        Event ev = static_cast<MessageEvent*>(e)->message;
        dispatchTo(window, ev);
        return true;
    }
    if (e->type() == kExposeEvent) {
        if (window != nullptr && window->Record() != nullptr)
            window->Record()->deliverExpose();
        return true;
    }
    return false;
}

void WindowRecord::queueExpose(const QRect& area)
{
    // Only windows with a surface or drawn by their owner get WM_PAINT; the others ignore the
    // request.
    if (destroyed || widget.isNull() || (surfaceWidget == nullptr && !ownerDraw))
        return;
    const QRect all(QPoint(0, 0), clientRect().size());
    const QRect a = area.isNull() ? all : (area & all);
    // Requests before delivery are merged: (0,0) 10x10 and then (20,0) 10x10 give one WM_PAINT for
    // the 30x10 rectangle at (0,0).
    exposeArea = exposePending ? (exposeArea | a) : a;
    if (!exposePending) {
        exposePending = true;
        // One event per batch, posted to the widget so guiHandleLayerEvent delivers it from the
        // event loop.
        QCoreApplication::postEvent(widget.data(), new QEvent(kExposeEvent));
    }
}

void WindowRecord::deliverExpose()
{
    if (!exposePending)
        return;
    // Cleared first, so the WM_PAINT handler may queue a new expose.
    exposePending = false;
    // A hidden or destroyed window drops the pending area rather than keeping it for later.
    if (destroyed || widget.isNull() || !widget->isVisible())
        return;
    Event ev(WM_PAINT, 0, 0);
    // RECT right and bottom are exclusive: left plus width.
    ev.rcArea = RECT{exposeArea.left(), exposeArea.top(), exposeArea.left() + exposeArea.width(),
                     exposeArea.top() + exposeArea.height()};
    dispatchTo(window, ev);
}

// ---------------------------------------------------------------------------------------------
// Window

Window::Window(Window* owner) : _pOwner(owner), _pRecord(std::make_unique<WindowRecord>())
{
    _pRecord->window = this;
}

namespace {

// Windows destroyed that delete themselves, until the event loop (or the quit) deletes them.
std::vector<Window*>& deletionsDue()
{
    static std::vector<Window*> due;
    return due;
}

void forgetDeletion(Window* window)
{
    std::vector<Window*>& due = deletionsDue();
    due.erase(std::remove(due.begin(), due.end(), window), due.end());
}

} // namespace

Window::~Window()
{
    // Set false so that Destroy does not schedule another deletion of a window already being
    // deleted.
    _lDeleteOnDestroy = false; // being deleted already
    // Removed from the due list, so DeleteDestroyedWindows does not delete it a second time.
    forgetDeletion(this);
    Window::Destroy();
}

HWND Window::Handle() const
{
    QWidget* w = widgetOf(*this);
    return w == nullptr ? nullptr : hwndFromWidget(w);
}

LRESULT Window::Dispatch(Event& e)
{
    // Most messages return 0; WM_HELP returns 1, and WM_CLOSE returns 1 only when the window was
    // destroyed.
    switch (e.uMsg) {
    case WM_PAINT:
        Expose(e);
        return 0;
    case WM_SIZE:
        Resize(e);
        return 0;
    case WM_MOVE:
        Move(e);
        return 0;
    case WM_ACTIVATE:
        if (e.wParam == WA_INACTIVE)
            Deactivate(e);
        else
            Activate(e);
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        FocusChange(e);
        return 0;
    case WM_MOUSEMOVE:
        MouseMove(e);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        MouseButtonDown(e);
        return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
        MouseButtonUp(e);
        return 0;
    case WM_LBUTTONDBLCLK:
        MouseButtonDoubleClick(e);
        return 0;
    case WM_KEYDOWN:
        KeyDown(e);
        return 0;
    case WM_HELP:
        HelpRequest(e);
        return 1;
    case WM_COMMAND: {
        // lParam 0 marks a menu command; otherwise lParam is the control's handle.
        if (e.lParam == 0) {
            MenuCommand(e);
            return 0;
        }
        if (e.pControl == nullptr)
            e.pControl = GetObjectByHandle(reinterpret_cast<HWND>(e.lParam));
        // The notification code sits in the high word of wParam.
        switch (static_cast<UINT>((e.wParam >> 16) & 0xFFFF)) {
        case 0: // BN_CLICKED
            ButtonClick(e);
            break;
        case 1: // LBN_SELCHANGE
            ListBoxSelect(e);
            break;
        case 0x0100: // EN_SETFOCUS
            e.lGotFocus = true;
            EditFocusChange(e);
            break;
        case 0x0200: // EN_KILLFOCUS
            e.lGotFocus = false;
            EditFocusChange(e);
            break;
        case 0x0300: // EN_CHANGE
            EditChange(e);
            break;
        default:
            break;
        }
        return 0;
    }
    case WM_HSCROLL:
        // Without a control this is the window's own horizontal scroll bar; with one it is a
        // slider control.
        if (e.pControl == nullptr && e.lParam == 0) {
            HorizontalScroll(e);
            return 0;
        }
        if (e.pControl == nullptr)
            e.pControl = GetObjectByHandle(reinterpret_cast<HWND>(e.lParam));
        HorizontalSlide(e);
        return 0;
    case WM_VSCROLL:
        // A vertical scroll message from a control is ignored.
        if (e.pControl == nullptr && e.lParam == 0)
            VerticalScroll(e);
        return 0;
    case WM_NOTIFY:
        if (e.lParam == TCN_SELCHANGE)
            TabSelect(e);
        return 0;
    case WM_CLOSE: {
        // With the close box disabled, or when QueryClose refuses, WM_CLOSE is ignored and the
        // window stays; EndWindow reads that from the handle remaining.
        if (!_pRecord->closeBox)
            return 0;
        if (!QueryClose(e))
            return 0;
        Close(e);
        Destroy();
        return 1;
    }
    default:
        return 0;
    }
}

void Window::Expose(Event&) {}
// Controls registered by TabControl::OwnerAlignment get the client rectangle; entries whose widget
// has been deleted are skipped.
void Window::Resize(Event&)
{
    // Controls that follow the client area take its size.
    const QRect client = _pRecord->clientRect();
    for (QPointer<QWidget>& w : _pRecord->fillClient)
        if (!w.isNull())
            w->setGeometry(client);
}
void Window::Move(Event&) {}
bool Window::QueryClose(Event&)
{
    return true;
}
void Window::Close(Event&) {}
void Window::Activate(Event&) {}
void Window::Deactivate(Event&) {}
void Window::FocusChange(Event&) {}
void Window::MouseMove(Event&) {}
void Window::MouseButtonDown(Event&) {}
void Window::MouseButtonUp(Event&) {}
void Window::MouseButtonDoubleClick(Event&) {}
void Window::KeyDown(Event&) {}
void Window::HelpRequest(Event& e)
{
    // By default help requests climb the owner chain until a window overrides HelpRequest or the
    // chain ends at a destroyed or missing owner.
    if (_pOwner != nullptr && _pOwner->Record() != nullptr && !_pOwner->Record()->destroyed)
        dispatchTo(_pOwner, e);
}
void Window::EditChange(Event&) {}
void Window::EditFocusChange(Event&) {}
void Window::HorizontalSlide(Event&) {}
void Window::HorizontalScroll(Event&) {}
void Window::VerticalScroll(Event&) {}
void Window::TabSelect(Event&) {}
void Window::ListBoxSelect(Event&) {}
void Window::MenuCommand(Event& e)
{
    // The name is looked up in the window's command table; an unknown name does nothing.
    if (!e.NameSym().empty())
        _oCommands.Call(e.NameSym());
}

void Window::ButtonClick(Event& e)
{
    // A button runs the command named after the control.
    if (e.Control() != nullptr)
        _oCommands.Call(e.Control()->NameSym());
}

void Window::StatusDescription(const std::string& text)
{
    // The text goes to the nearest window up the owner chain that has a status bar.
    if (StatusBar* bar = GetWindowStatusBar(*this))
        bar->MenuText(text);
    else if (_pOwner != nullptr)
        _pOwner->StatusDescription(text);
}

void Window::Show()
{
    if (QWidget* w = widgetOf(*this)) {
        // An MDI child shows its sub-window frame as well as itself.
        w->show();
        if (QWidget* placed = placedWidgetOf(w); placed != w)
            placed->show();
    }
}

void Window::Hide()
{
    if (QWidget* w = widgetOf(*this)) {
        // The frame is hidden before the widget, the reverse of Show.
        if (QWidget* placed = placedWidgetOf(w); placed != w)
            placed->hide();
        w->hide();
    }
}

bool Window::IsVisible() const
{
    const QWidget* w = widgetOf(*this);
    return w != nullptr && w->isVisible();
}

void Window::Enable()
{
    if (QWidget* w = widgetOf(*this))
        w->setEnabled(true);
}

void Window::Disable()
{
    if (QWidget* w = widgetOf(*this))
        w->setEnabled(false);
}

void Window::ChangeFont(const Font& font)
{
    // The font is kept even without a widget; WM_SETFONT with lParam 1 goes out only when there is
    // one.
    _oFont = font;
    if (QWidget* w = widgetOf(*this)) {
        w->setFont(qtFontOf(font));
        Event ev(WM_SETFONT, 0, 1);
        dispatchTo(this, ev);
    }
}

bool Window::IsEnabled() const
{
    const QWidget* w = widgetOf(*this);
    return w != nullptr && w->isEnabled();
}

void Window::Minimize()
{
    QWidget* w = widgetOf(*this);
    // Only a top-level window with its minimise box enabled is minimised, and its maximised state
    // is dropped.
    if (w != nullptr && w->isWindow() && _pRecord->minBox)
        w->setWindowState((w->windowState() & ~Qt::WindowMaximized) | Qt::WindowMinimized);
}

void Window::Restore()
{
    QWidget* w = widgetOf(*this);
    if (w == nullptr)
        return;
    QWidget* placed = placedWidgetOf(w);
    // An MDI child is restored through its frame; any other child window is left as it is.
    if (placed != w)
        placed->showNormal();
    else if (w->isWindow())
        w->setWindowState(w->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
}

bool Window::IsIconic() const
{
    const QWidget* w = widgetOf(*this);
    if (w == nullptr)
        return false;
    const QWidget* placed = placedWidgetOf(w);
    // A plain child window is never iconic or zoomed: only top-level windows and MDI frames count.
    return (placed->isWindow() || placed != w) && placed->isMinimized();
}

bool Window::IsZoomed() const
{
    const QWidget* w = widgetOf(*this);
    if (w == nullptr)
        return false;
    const QWidget* placed = placedWidgetOf(w);
    return (placed->isWindow() || placed != w) && placed->isMaximized();
}

void Window::Maximize()
{
    QWidget* w = widgetOf(*this);
    if (w == nullptr)
        return;
    QWidget* placed = placedWidgetOf(w);
    // An MDI child is maximised through its frame; other child windows ignore the call.
    if (placed != w)
        placed->showMaximized();
    else if (w->isWindow())
        w->setWindowState((w->windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
}

void Window::Update()
{
    // A pending expose is delivered first, then the widget is repainted at once rather than
    // scheduled.
    _pRecord->deliverExpose();
    if (QWidget* w = widgetOf(*this))
        w->repaint();
}

void Window::ToTop()
{
    if (QWidget* w = widgetOf(*this)) {
        w->raise();
        // Only a top-level window is activated; a child is just raised among its siblings.
        if (w->isWindow())
            w->activateWindow();
    }
}

void Window::SetFocus()
{
    QWidget* w = widgetOf(*this);
    if (w == nullptr)
        return;
    // A control of this window that has the keyboard, or gets it when its top-level window becomes
    // active, keeps it: the window has the keyboard already. A click into a control of an inactive
    // window gives that control the focus before the window manager's activation arrives, and the
    // shell gives the tools window the keyboard on every activation; the keys belong to the control
    // the user clicked, not to the panel around it.
    const QWidget* inner = w->window()->focusWidget();
    if (inner != nullptr && inner != w && w->isAncestorOf(inner) && inner->isVisible() && inner->isEnabled())
        return;
    w->setFocus(Qt::OtherFocusReason);
}

bool Window::HasFocus() const
{
    const QWidget* w = widgetOf(*this);
    return w != nullptr && w->hasFocus();
}

std::string Window::Caption() const
{
    const QWidget* w = widgetOf(*this);
    return w == nullptr ? std::string() : w->windowTitle().toStdString();
}

void Window::Caption(const std::string& text)
{
    if (QWidget* w = widgetOf(*this))
        w->setWindowTitle(QString::fromStdString(text));
}

namespace {
// The area a window's origin counts from, in the coordinates of its outer rectangle: the client area
// of its parent (child windows), the client area of its owner on the screen (top-level windows with
// an owner window), else the primary screen.
QRect referenceArea(const Window& window, const QWidget* w)
{
    // Child windows count from their parent's client area, in the parent's coordinates; the parent
    // of an MDI child is taken through its frame.
    if (!w->isWindow()) {
        const QWidget* parent = placedWidgetOf(w)->parentWidget();
        const auto* pw = dynamic_cast<const WindowWidget*>(parent);
        return pw != nullptr ? pw->clientRect() : (parent != nullptr ? parent->rect() : QRect());
    }
    if (const Window* owner = window.Owner()) {
        if (const QWidget* ow = widgetOf(*owner)) {
            const QRect client = owner->Record()->clientRect();
            // The owner's client area is mapped to screen coordinates, the frame of a top-level
            // window's outer rectangle.
            return QRect(ow->mapToGlobal(client.topLeft()), client.size());
        }
    }
    const RECT screen = PrimaryScreenArea();
    return QRect(screen.left, screen.top, screen.right - screen.left, screen.bottom - screen.top);
}
} // namespace

POINT Window::Origin() const
{
    const QWidget* w = widgetOf(*this);
    if (w == nullptr)
        return POINT{};
    // Placed but not yet framed by the window manager: the place asked for is the window's.
    if (_pRecord->wantedPlace == WindowRecord::WantedPlace::Origin)
        return _pRecord->wantedOrigin;
    const QRect outer = outerRect(w);
    const QRect ref = referenceArea(*this, w);
    // y upward: with a reference of (0,0) 800x600 and an outer rectangle at (50,400) 150 high, the
    // origin is (50, 600-400-150) = (50,50).
    return POINT{outer.x() - ref.x(), ref.y() + ref.height() - outer.y() - outer.height()};
}

void Window::Origin(POINT point)
{
    QWidget* w = widgetOf(*this);
    if (w == nullptr)
        return;
    const QRect outer = outerRect(w);
    const QRect ref = referenceArea(*this, w);
    // The inverse of Origin(): the point (50,50) under the same reference and height puts the
    // top-left corner at (50,400).
    const QPoint to(ref.x() + point.x, ref.y() + ref.height() - point.y - outer.height());
    notePlacementBeforeFrame(w, nullptr, &point, nullptr);
    _pRecord->expectedPos = to;
    _pRecord->posKnown = true;
    // The placed widget moves, which for an MDI child is its frame.
    placedWidgetOf(w)->move(to);
}

SIZE Window::Size() const
{
    const QWidget* w = widgetOf(*this);
    if (w == nullptr)
        return SIZE{};
    if (_pRecord->wantOuterSize)
        return SIZE{_pRecord->wantedOuterSize.width(), _pRecord->wantedOuterSize.height()};
    const QRect outer = outerRect(w);
    return SIZE{outer.width(), outer.height()};
}

void Window::Size(SIZE size)
{
    QWidget* w = widgetOf(*this);
    if (w == nullptr)
        return;
    // The lower-left corner stays where it is, as the platform's upward coordinates expect.
    const POINT origin = Origin();
    const QSize outerSize(static_cast<int>(size.cx), static_cast<int>(size.cy));
    notePlacementBeforeFrame(w, &outerSize, nullptr, nullptr);
    const QRect outer = outerRect(w);
    if (QWidget* placed = placedWidgetOf(w); placed != w) {
        // An MDI child: the size is that of its sub-window frame, which keeps its upper-left corner
        // (the MDI client places its children from the top; before the frame is shown its client
        // area has no size to count a lower-left corner from).
        _pRecord->expectedSize = w->size();
        placed->resize(std::max<LONG>(0, size.cx), std::max<LONG>(0, size.cy));
        return;
    }
    const int frameW = outer.width() - w->width();
    const int frameH = outer.height() - w->height();
    // The frame is the outer minus the client size: an asked 400x300 with a frame of 8x30 gives a
    // 392x270 client; negatives clamp to 0.
    const QSize client(std::max(0, static_cast<int>(size.cx) - frameW),
                       std::max(0, static_cast<int>(size.cy) - frameH));
    _pRecord->expectedSize = client;
    w->resize(client);
    // Setting the old origin again keeps the lower edge in place, so the window grows or shrinks
    // at its top.
    Origin(origin);
}

void Window::CanvasSize(SIZE size)
{
    QWidget* w = widgetOf(*this);
    if (w == nullptr)
        return;
    if (QWidget* placed = placedWidgetOf(w); placed != w && placed->layout() != nullptr)
        placed->layout()->activate(); // an MDI child not shown yet: its place in its frame
    const RECT c = CanvasArea();
    // The bars around the canvas are added back: a 400x300 widget with a 400x260 canvas asked for
    // a 300x200 canvas becomes 300x240.
    const QSize client(std::max<LONG>(0, size.cx + (w->width() - (c.right - c.left))),
                       std::max<LONG>(0, size.cy + (w->height() - (c.bottom - c.top))));
    if (QWidget* placed = placedWidgetOf(w); placed != w) {
        // An MDI child: its sub-window frame grows with it (upper-left corner kept).
        _pRecord->expectedSize = w->size();
        // The frame grows by the same amount as the client.
        placed->resize(placed->size() + (client - w->size()));
        return;
    }
    const POINT origin = Origin();
    // An outer size still waiting for the frame would shrink the client area again when it comes.
    _pRecord->wantOuterSize = false;
    _pRecord->expectedSize = client;
    w->resize(client);
    Origin(origin);
}

RECT Window::CanvasArea() const
{
    if (const WindowWidget* w = surfaceWidgetOf(*this)) {
        const QRect c = w->clientRect();
        return RECT{0, 0, c.width(), c.height()};
    }
    const QWidget* w = widgetOf(*this);
    return w == nullptr ? RECT{} : RECT{0, 0, w->width(), w->height()};
}

RECT Window::WindowArea() const
{
    // The outer size with its origin at 0,0.
    const SIZE s = Size();
    return RECT{0, 0, s.cx, s.cy};
}

void Window::Repaint()
{
    // The whole client area is queued for windows that paint themselves; other windows get the Qt
    // update only.
    _pRecord->queueExpose(QRect());
    if (QWidget* w = widgetOf(*this))
        w->update();
}

// true only when the close went through and the window has no widget any more; false also for a
// window already ended.
bool Window::EndWindow()
{
    if (widgetOf(*this) == nullptr)
        return false;
    Event ev(WM_CLOSE, 0, 0);
    dispatchTo(this, ev);
    return widgetOf(*this) == nullptr;
}

void Window::Destroy()
{
    WindowRecord* r = _pRecord.get();
    // Destroy runs once per record; a window that never had a widget is only marked destroyed.
    if (r == nullptr || r->destroyed)
        return;
    QWidget* w = r->widget.data();
    r->destroyed = true;
    if (w == nullptr)
        return;
    // The window and every window inside it lose their handles now; the widgets themselves go once
    // the event loop is back (a window may be destroyed from inside one of its own handlers).
    for (QWidget* child : w->findChildren<QWidget*>()) {
        if (Window* inner = windowFromWidget(child)) {
            inner->Record()->release(child);
            child->disconnect();
        }
    }
    r->release(w);
    w->disconnect();
    w->hide();
    w->deleteLater();
    // The record forgets the widget, so Handle is null from now on.
    r->widget = nullptr;
    r->surfaceWidget = nullptr;
    if (_lDeleteOnDestroy) {
        _lDeleteOnDestroy = false;
        // Deleted from the event loop, unless someone deletes it first (the token goes with it).
        Window* self = this;
        // Listed as well, so DeleteDestroyedWindows deletes the window if the event loop never
        // runs the timer.
        deletionsDue().push_back(self);
        QTimer::singleShot(0, r->lifeToken.get(), [self]() { delete self; });
    }
}

void Window::EnableCloseBox(bool enable)
{
    // Read by Dispatch when WM_CLOSE arrives.
    _pRecord->closeBox = enable;
}
bool Window::IsCloseBoxEnabled() const
{
    return _pRecord->closeBox;
}
void Window::EnableMinBox(bool enable)
{
    // Read by Minimize.
    _pRecord->minBox = enable;
}

void Window::EnableMaxBox(bool enable)
{
    QWidget* w = widgetOf(*this);
    // Only a top-level window has a maximise button to switch.
    if (w != nullptr && w->isWindow())
        w->setWindowFlag(Qt::WindowMaximizeButtonHint, enable);
}

SIZE Window::SizeText(const std::string& text) const
{
    const QWidget* w = widgetOf(*this);
    // Without a widget the application's default font is measured.
    const QFontMetrics fm = w != nullptr ? w->fontMetrics() : QFontMetrics(QFont());
    const QString s = QString::fromStdString(text);
    // A text control lays its lines out as text drawn into a rectangle is laid out, whose line height
    // may be a pixel more than the font's rounded height (the ascent and descent rounded each).
    const int line = fm.boundingRect(QRect(0, 0, 1 << 20, 1 << 20), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Ag")).height();
    // The width is the text's advance; the height is the larger of the rectangle layout's line and
    // the font height.
    return SIZE{fm.horizontalAdvance(s), std::max(line, fm.height())};
}

void Window::Background(COLORREF color, bool fillNow)
{
    // Only the red, green and blue parts of the COLORREF are used.
    _pRecord->background = QColor(GetRValue(color), GetGValue(color), GetBValue(color));
    if (WindowWidget* w = surfaceWidgetOf(*this)) {
        // On a surface the colour is only remembered unless fillNow asks to paint it now; a plain
        // widget takes it as its auto-filled palette background.
        if (fillNow) {
            w->surface().fill(_pRecord->background);
            w->update();
        }
    } else if (QWidget* cw = widgetOf(*this)) {
        QPalette pal = cw->palette();
        pal.setColor(QPalette::Window, _pRecord->background);
        cw->setPalette(pal);
        cw->setAutoFillBackground(true);
    }
}

bool Window::SetIconFile(const std::string& path)
{
    QWidget* w = widgetOf(*this);
    const QIcon icon(QString::fromStdString(path));
    // An icon with no available sizes, as from a file that cannot be read, counts as a failure.
    if (w == nullptr || icon.isNull() || icon.availableSizes().isEmpty())
        return false;
    w->setWindowIcon(icon);
    return true;
}

bool Window::SetIconData(const std::string& bytes)
{
    QWidget* w = widgetOf(*this);
    QPixmap pixmap;
    // The image format is detected from the bytes themselves.
    if (w == nullptr ||
        !pixmap.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<uint>(bytes.size())))
        return false;
    w->setWindowIcon(QIcon(pixmap));
    return true;
}

void Window::SetPointer(int standardPointer)
{
    QWidget* w = widgetOf(*this);
    if (w == nullptr)
        return;
    switch (standardPointer) {
    case IDC_IBEAM:
        w->setCursor(Qt::IBeamCursor);
        break;
    case IDC_WAIT:
        w->setCursor(Qt::WaitCursor);
        break;
    case IDC_CROSS:
        w->setCursor(Qt::CrossCursor);
        break;
    case IDC_HAND:
        w->setCursor(Qt::PointingHandCursor);
        break;
    // Any other pointer id drops the widget's own cursor, so it inherits its parent's.
    default:
        w->unsetCursor();
        break;
    }
}

// The widget and the cursor it had, so the destructor can put them back.
struct BusyPointerScope::Saved {
    QPointer<QWidget> widget;
    bool hadOwn = false;
    QCursor cursor;
};

BusyPointerScope::BusyPointerScope(Window* window)
{
    QWidget* w = window ? widgetOf(*window) : nullptr;
    if (w == nullptr)
        return;
    _pSaved = std::make_unique<Saved>();
    _pSaved->widget = w;
    // WA_SetCursor tells whether the widget had a cursor of its own, so the destructor restores
    // that cursor or unsets it to inherit again.
    _pSaved->hadOwn = w->testAttribute(Qt::WA_SetCursor);
    _pSaved->cursor = w->cursor();
    w->setCursor(Qt::WaitCursor);
}

BusyPointerScope::~BusyPointerScope()
{
    // Nothing is restored when there was no widget or it has been deleted meanwhile.
    if (!_pSaved || !_pSaved->widget)
        return;
    if (_pSaved->hadOwn)
        _pSaved->widget->setCursor(_pSaved->cursor);
    else
        _pSaved->widget->unsetCursor();
}

bool Window::SetPointerFile(const std::string& path, int hotX, int hotY)
{
    QWidget* w = widgetOf(*this);
    QPixmap pixmap;
    if (w == nullptr || !pixmap.load(QString::fromStdString(path)))
        return false;
    w->setCursor(QCursor(pixmap, hotX, hotY));
    return true;
}

void Window::SetShape(ShapeKind kind, RECT box, int cornerWidth, int cornerHeight)
{
    QWidget* w = widgetOf(*this);
    if (w == nullptr)
        return;
    // The box has exclusive right and bottom, so one is taken off each for the inclusive QRect.
    const QRect r(QPoint(box.left, box.top), QPoint(box.right - 1, box.bottom - 1));
    switch (kind) {
    case ShapeRectangle:
        w->setMask(QRegion(r));
        break;
    case ShapeEllipse:
        w->setMask(QRegion(r, QRegion::Ellipse));
        break;
    case ShapeRoundRect: {
        // The mask covers the whole widget: everything outside the rounded box is cut away.
        QBitmap mask(w->size());
        mask.fill(Qt::color0);
        QPainter p(&mask);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::color1);
        QPainterPath path;
        // The corner sizes are diameters, halved into radii: cornerWidth 20 gives a 10 pixel
        // radius. The box is widened by one pixel so the path reaches its last row and column.
        path.addRoundedRect(QRectF(r.adjusted(0, 0, 1, 1)), cornerWidth / 2.0, cornerHeight / 2.0);
        p.drawPath(path);
        p.end();
        w->setMask(mask);
        break;
    }
    default:
        // Any other shape removes the mask.
        w->clearMask();
        break;
    }
}

void SetMessageSpy(std::function<void(HWND, const Event&, bool)> spy)
{
    messageSpy() = std::move(spy);
}

void ProcessPendingMessages()
{
    // Once window messages have ended, no further events are processed.
    if (WindowMessagesEnded())
        return;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void GuiEventHook(void*)
{
    ProcessPendingMessages();
}

void DeleteDestroyedWindows()
{
    // A deletion may destroy further windows (which then wait here too): until none is left.
    while (!deletionsDue().empty()) {
        Window* window = deletionsDue().back();
        deletionsDue().pop_back();
        delete window;
    }
    // Widgets waiting on deleteLater are deleted now as well, without waiting for the event loop.
    if (QCoreApplication::instance() != nullptr)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// ---------------------------------------------------------------------------------------------
// Handle functions

Window* GetObjectByHandle(HWND hwnd)
{
    return windowFromWidget(widgetFromHwnd(hwnd));
}

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    Window* window = GetObjectByHandle(hwnd);
    if (window == nullptr)
        return 0;
    Event ev(message, wParam, lParam);
    // Sent messages are handled synchronously, and the handler's result is returned.
    if (messageSpy())
        messageSpy()(hwnd, ev, false);
    return dispatchTo(window, ev);
}

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    Window* window = GetObjectByHandle(hwnd);
    if (window == nullptr)
        return FALSE;
    if (messageSpy())
        messageSpy()(hwnd, Event(message, wParam, lParam), true);
    // Qt drops events posted to a widget deleted before delivery, so such a message is never
    // dispatched.
    QCoreApplication::postEvent(widgetFromHwnd(hwnd), new MessageEvent(Event(message, wParam, lParam)));
    return TRUE;
}

HWND GetWindow(HWND hwnd, UINT relation)
{
    QWidget* w = widgetFromHwnd(hwnd);
    if (windowFromWidget(w) == nullptr)
        return nullptr;
    // Walks the parent's children in order, skipping top-level widgets and those not registered as
    // windows, and returns the first such window after after (or the first at all when after is
    // null).
    auto nextWindowChild = [](QWidget* parent, QWidget* after) -> HWND {
        bool passed = after == nullptr;
        for (QObject* o : parent->children()) {
            auto* child = qobject_cast<QWidget*>(o);
            if (child == nullptr || child->isWindow())
                continue;
            if (!passed) {
                passed = child == after;
                continue;
            }
            if (windowFromWidget(child) != nullptr)
                return hwndFromWidget(child);
        }
        return nullptr;
    };
    switch (relation) {
    case GW_CHILD:
        return nextWindowChild(w, nullptr);
    case GW_HWNDNEXT:
        // A top-level window has no next sibling.
        return (w->isWindow() || w->parentWidget() == nullptr) ? nullptr
                                                               : nextWindowChild(w->parentWidget(), w);
    case GW_OWNER: {
        Window* owner = windowFromWidget(w)->Owner();
        return owner == nullptr ? nullptr : owner->Handle();
    }
    default:
        return nullptr;
    }
}

HWND GetParent(HWND hwnd)
{
    QWidget* w = widgetFromHwnd(hwnd);
    if (w == nullptr)
        return nullptr;
    // A widget with no window object reports its nearest registered ancestor.
    if (windowFromWidget(w) == nullptr) {
        // A window of the layer without an object of its own (an MDI frame's client area).
        for (QWidget* p = w->parentWidget(); p != nullptr; p = p->parentWidget())
            if (windowFromWidget(p) != nullptr)
                return hwndFromWidget(p);
        return nullptr;
    }
    if (w->isWindow())
        return GetWindow(hwnd, GW_OWNER);
    for (QWidget* p = w->parentWidget(); p != nullptr; p = p->parentWidget())
        if (windowFromWidget(p) != nullptr)
            return hwndFromWidget(p);
    return nullptr;
}

BOOL IsWindow(HWND hwnd)
{
    return GetObjectByHandle(hwnd) != nullptr ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd)
{
    if (Window* window = GetObjectByHandle(hwnd))
        return window->IsVisible() ? TRUE : FALSE;
    // A plain widget of the layer without a window object (the start-up's stand-in windows).
    QWidget* w = widgetFromHwnd(hwnd);
    return w != nullptr && w->isVisible() ? TRUE : FALSE;
}

BOOL InvalidateRect(HWND hwnd, const RECT* area, BOOL erase)
{
    Window* window = GetObjectByHandle(hwnd);
    if (window == nullptr)
        return FALSE;
    QWidget* w = widgetFromHwnd(hwnd);
    const QRect r = area == nullptr
                        ? QRect()
                        : QRect(QPoint(area->left, area->top), QPoint(area->right - 1, area->bottom - 1));
    if (WindowWidget* sw = surfaceWidgetOf(*window)) {
        // The area is moved from client to widget coordinates; erase also queues a WM_PAINT for
        // it.
        sw->update(r.isNull() ? sw->clientRect() : r.translated(sw->clientRect().topLeft()));
        if (erase)
            window->Record()->queueExpose(r);
    } else {
        // An owner-drawn control draws itself again, as a window with a surface does.
        if (erase && window->Record()->ownerDraw)
            window->Record()->queueExpose(r);
        w->update();
    }
    return TRUE;
}

BOOL RedrawWindow(HWND hwnd, const RECT* area, HRGN, UINT flags)
{
    // Without RDW_INVALIDATE nothing is redrawn; the result only tells whether the handle is a
    // window.
    if ((flags & RDW_INVALIDATE) == 0)
        return IsWindow(hwnd);
    return InvalidateRect(hwnd, area, (flags & RDW_ERASE) != 0 ? TRUE : FALSE);
}
