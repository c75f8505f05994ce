/*
 * Emulates an MDI frame: a toolkit MDI area fills the frame's client area, its viewport copies the
 * frame's drawing surface, and each adopted child gets a sub-window. Paint requests fold into one
 * zero-delay timer that sends WM_ERASEBKGND and WM_PAINT through the client's procedure.
 * ValidateRect finds the client through a registry of live clients and marks the paint done; an
 * unvalidated paint is queued again after WM_EXITSIZEMOVE.
 */
#include "platform/gui/shellWindow.h"

#include "platform/gui/window_qt.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QIcon>
#include <QPainter>
#include <QPaintEvent>
#include <QPointer>
#include <QTimer>

#include <vector>

namespace {

// Registry of every live frame's client, searched by ValidateRect to map a handle to its client;
// the destructor removes its entry.
std::vector<ShellWindow::Client*>& clients()
{
    static std::vector<ShellWindow::Client*> all;
    return all;
}

} // namespace

struct ShellWindow::Client : public QObject
{
    ShellWindow* shell = nullptr;
    QPointer<QMdiArea> area;
    WNDPROC proc = nullptr;
    // scheduled: a delivery is queued; erase: the next delivery sends WM_ERASEBKGND first;
    // validated: set by ValidateRect during WM_PAINT; unvalidated: the last WM_PAINT was not
    // validated.
    bool scheduled = false;
    bool erase = false;
    bool unvalidated = false;
    bool validated = false;

    HWND handle() const { return area.isNull() ? nullptr : hwndFromWidget(area.data()); }

    void schedule(bool withErase)
    {
        // Erase requests accumulate. Several calls before the timer fires give one delivery, and
        // that delivery erases if any of the calls asked for it.
        erase = erase || withErase;
        if (scheduled)
            return;
        scheduled = true;
        QTimer::singleShot(0, this, [this]() { deliver(); });
    }

    void deliver()
    {
        scheduled = false;
        HWND h = handle();
        // Nothing is sent while the area is gone or hidden, or while the frame has no handle; the
        // erase flag then waits for the next delivery.
        if (h == nullptr || !area->isVisible() || shell->Handle() == nullptr)
            return;
        WNDPROC p = proc != nullptr ? proc : &ShellWindow::ClientClassProc;
        if (erase) {
            erase = false;
            CallWindowProc(p, h, WM_ERASEBKGND, 0, 0);
        }
        // Cleared just before WM_PAINT, so only a ValidateRect made while handling that paint
        // counts.
        validated = false;
        CallWindowProc(p, h, WM_PAINT, 0, 0);
        unvalidated = !validated;
    }

    // The client shows the frame's surface; its own paint and erase come from the event loop.
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (area.isNull() || watched != area->viewport())
            return false;
        switch (e->type()) {
        case QEvent::Paint: {
            WindowWidget* frame = surfaceWidgetOf(*shell);
            if (frame == nullptr)
                return true;
            QPainter p(area->viewport());
            const QRect dirty = static_cast<QPaintEvent*>(e)->rect();
            const QImage& surface = frame->surface();
            // The frame's background fills the dirty part first and shows wherever the surface
            // image does not reach; the surface is then copied to the same spot.
            p.fillRect(dirty, shell->Record()->background);
            p.drawImage(dirty.topLeft(), surface, dirty);
            return true;
        }
        case QEvent::Show:
        case QEvent::Resize:
            schedule(true);
            // Returning false lets the toolkit still handle Show and Resize after the erasing
            // repaint is queued.
            return false;
        default:
            return false;
        }
    }
};

namespace {

// The frame's widget: its MDI client fills its client area.
class ShellWidget : public WindowWidget
{
  public:
    ShellWidget(Window* window, QMdiArea* area) : WindowWidget(window, nullptr, Qt::Window), _area(area)
    {
        // The viewport is opaque and not auto-filled, since the paint filter covers every dirty
        // pixel itself.
        area->setParent(this);
        area->setFrameShape(QFrame::NoFrame);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->viewport()->setAutoFillBackground(false);
        area->viewport()->setAttribute(Qt::WA_OpaquePaintEvent, true);
        area->setGeometry(clientRect());
    }

  protected:
    void resizeEvent(QResizeEvent* e) override
    {
        WindowWidget::resizeEvent(e);
        if (!_area.isNull())
            _area->setGeometry(clientRect());
    }

  private:
    QPointer<QMdiArea> _area;
};

} // namespace

ShellWindow::ShellWindow(Window* owner) : Window(owner), _pClient(std::make_unique<Client>())
{
    auto* area = new QMdiArea;
    _pClient->shell = this;
    _pClient->area = area;
    auto* w = new ShellWidget(this, area);
    w->resize(640, 480);
    guiAttachWidget(*this, w, true);
    Record()->expectedSize = w->size();
    area->viewport()->installEventFilter(_pClient.get());
    clients().push_back(_pClient.get());
    // The guarded pointer makes the adopt callback do nothing once the area has been deleted.
    QPointer<QMdiArea> guard(area);
    Record()->adoptChild = [guard](QWidget* child) {
        if (guard.isNull())
            return;
        QMdiSubWindow* sub = guard->addSubWindow(child);
        // A child without an icon of its own shows its frame's (the program's) icon in its caption,
        // not the toolkit's logo; with no icon anywhere the place stays empty.
        if (!child->testAttribute(Qt::WA_SetWindowIcon)) {
            QIcon icon = guard->window()->windowIcon();
            if (icon.isNull()) {
                QPixmap blank(16, 16);
                blank.fill(Qt::transparent);
                icon = QIcon(blank);
            }
            sub->setWindowIcon(icon);
        }
        // The frame goes with its child window (a destroyed window deletes its widget).
        QObject::connect(child, &QObject::destroyed, sub, [sub]() { sub->deleteLater(); });
    };
}

ShellWindow::~ShellWindow()
{
    auto& all = clients();
    // Leaves the registry and the viewport's filter before Destroy, so no ValidateRect or paint
    // event reaches this client while the frame is torn down.
    all.erase(std::remove(all.begin(), all.end(), _pClient.get()), all.end());
    if (!_pClient->area.isNull())
        _pClient->area->viewport()->removeEventFilter(_pClient.get());
    Destroy();
}

HWND ShellWindow::ClientHandle() const
{
    return Handle() == nullptr ? nullptr : _pClient->handle();
}

std::vector<Window*> ShellWindow::GetAllChildren() const
{
    std::vector<Window*> children;
    // Empty once the area is gone or the frame has no handle; sub-windows whose widget maps to no
    // window object are skipped.
    if (_pClient->area.isNull() || Handle() == nullptr)
        return children;
    for (QMdiSubWindow* sub : _pClient->area->subWindowList(QMdiArea::CreationOrder))
        if (Window* w = windowFromWidget(sub->widget()))
            children.push_back(w);
    return children;
}

void ShellWindow::SetClientWindowProc(WNDPROC proc)
{
    _pClient->proc = proc;
}

void ShellWindow::InvalidateClient(bool erase)
{
    _pClient->schedule(erase);
}

LRESULT ShellWindow::Dispatch(Event& event)
{
    const LRESULT result = Window::Dispatch(event);
    // A paint left pending during a drag comes again once the drag is over (and its handlers ran).
    if (event.uMsg == WM_EXITSIZEMOVE && _pClient->unvalidated)
        _pClient->schedule(false);
    return result;
}

LRESULT ShellWindow::ClientClassProc(HWND client, UINT message, WPARAM, LPARAM)
{
    // Validating here marks the paint done, so the class procedure never leaves a paint pending.
    if (message == WM_PAINT)
        ValidateRect(client, nullptr);
    if (message == WM_ERASEBKGND) {
        // The frame is the client's parent. Erasing fills the frame's whole surface with its
        // background and asks the widget to repaint.
        if (Window* frame = GetObjectByHandle(GetParent(client)))
            if (WindowWidget* w = surfaceWidgetOf(*frame)) {
                w->surface().fill(frame->Record()->background);
                w->update();
            }
    }
    return 0;
}

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return proc == nullptr ? 0 : proc(hwnd, message, wParam, lParam);
}

BOOL ValidateRect(HWND hwnd, const RECT*)
{
    // Marks every registered client whose handle matches; a null handle marks none and gives
    // FALSE.
    for (ShellWindow::Client* c : clients())
        if (c->handle() == hwnd && hwnd != nullptr)
            c->validated = true;
    return hwnd != nullptr ? TRUE : FALSE;
}
