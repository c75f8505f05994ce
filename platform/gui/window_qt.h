// Private to the platform layer: the Qt side of window records.
#pragma once

#include "platform/gui/formLayout.h"
#include "platform/gui/handle_qt.h"
#include "platform/gui/window.h"

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class Control;
class QFont;
class Font;
#include <QMenuBar>
#include <QScrollBar>
#include <QStatusBar>

// The widget of a window that draws on its own surface (top-level, child and form windows). Its
// client area is the contents rectangle (below a menu bar, above a status bar); the surface image
// covers exactly the client area and is what the paint event shows.
class WindowWidget : public QWidget
{
  public:
    WindowWidget(Window* window, QWidget* parent, Qt::WindowFlags flags);
    ~WindowWidget() override;

    QImage& surface() { return _surface; }
    QRect clientRect() const { return contentsRect(); }
    void setMenuBar(QMenuBar* bar);
    void setStatusBar(QStatusBar* bar);
    QMenuBar* menuBar() const { return _menuBar; }
    QStatusBar* statusBar() const { return _statusBar; }
    // The window's own scroll bars (null: none); they take their room off the client area.
    void setScrollBar(Qt::Orientation orientation, QScrollBar* bar);
    QScrollBar* scrollBar(Qt::Orientation orientation) const
    {
        return orientation == Qt::Horizontal ? _hBar.data() : _vBar.data();
    }
    void layoutBars();
    void detach() { _window = nullptr; }

  protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

  private:
    void resizeSurface();
    Window* _window;
    QImage _surface;
    QPointer<QMenuBar> _menuBar;
    QPointer<QStatusBar> _statusBar;
    QPointer<QScrollBar> _hBar;
    QPointer<QScrollBar> _vBar;
    bool _lPlacingBar = false;
};

// The layer's part of every window.
struct WindowRecord
{
    Window* window = nullptr;
    QPointer<QWidget> widget;
    WindowWidget* surfaceWidget = nullptr; // the widget when it is a WindowWidget
    bool topLevel = false;
    bool closeBox = true;
    bool minBox = true;
    bool destroyed = false;
    bool exposePending = false;
    QRect exposeArea; // client coordinates, union of pending exposes
    bool firstShown = false;
    QMetaObject::Connection destroyedConnection;
    bool released = false;
    std::unique_ptr<QObject> lifeToken = std::make_unique<QObject>(); // lives as long as the window object
    // The layer's per-widget helper (controls), and what to undo when the window goes.
    std::vector<QPointer<QObject>> helpers; // event filters that refer to the window object
    std::vector<std::function<void()>> onDestroy;
    // Marks the window destroyed: no handle, no timers, hooks run. Safe to call more than once.
    void release(QWidget* w);

    // Owner-drawn controls: the image the control shows.
    bool ownerDraw = false;
    QImage ownSurface;
    // Form windows: the layout, the controls by id, the controls the window owns, the ids a control
    // was bound to that the layout lacks.
    std::shared_ptr<FormLayout> layout;
    std::map<int, Control*> controlsById;
    std::vector<std::unique_ptr<Window>> owned;
    std::vector<int> missingIds;
    bool toolTips = false;
    QColor background = Qt::white;
    QSize expectedSize; // the size the layer itself last asked for (a drag differs from it)
    QPoint expectedPos; // the position the layer itself last asked for or first showed the window at
    bool posKnown = false;
    bool inSizeMove = false;
    // A top-level window placed while its frame is not known yet (before a window manager framed
    // it): the outer size and the place asked for, applied again once the frame is known, so the
    // frame does not add to the size nor shift the window.
    bool wantOuterSize = false;
    QSize wantedOuterSize;
    enum class WantedPlace { None, Origin, FramePos } wantedPlace = WantedPlace::None;
    POINT wantedOrigin{};   // the window's lower-left corner (Window::Origin)
    QPoint wantedFramePos;  // the frame's top-left corner on the screen (SetWindowPos)
    bool frameWatch = false; // the check for the frame is running
    // An MDI frame: takes a new child application window in as one of its MDI children.
    std::function<void(QWidget* child)> adoptChild;
    // Controls whose size follows the client area (owner alignment), placed by the base Resize.
    std::vector<QPointer<QWidget>> fillClient;

    // The area the window's surface covers, in widget coordinates.
    QRect clientRect() const;

    // Queues an expose of the area (client coordinates; null rect = all) unless one is pending, in
    // which case the areas are united.
    void queueExpose(const QRect& area);
    void deliverExpose();
};

// Notes a top-level widget's outer size or place asked for while its frame is unknown (see
// WindowRecord); a widget whose frame is known, or that is not a top-level window, is left alone.
void notePlacementBeforeFrame(QWidget* w, const QSize* outerSize, const POINT* origin, const QPoint* framePos);
// Outer rectangle of a widget: for a top-level widget its frame where the window system reports
// one (screen coordinates), else its geometry in its parent.
QRect outerGeometry(const QWidget* w);
// Outer rectangle of a top-level widget (frame included where the window system reports one); of an
// MDI child, its sub-window frame.
QRect outerRect(const QWidget* w);
// TRUE when the window system has told the frame of the top-level widget (or it has none to wait for).
bool frameKnown(const QWidget* w);

// The window object of a widget (the widget of a window or of a control); null for other widgets.
Window* windowFromWidget(const QWidget* widget);
// The widget of a window; null once destroyed.
QWidget* widgetOf(const Window& window);
// The window's surface widget, or null for controls.
WindowWidget* surfaceWidgetOf(const Window& window);

// Makes the widget the window's widget and registers the handle. Top-level: positions use the
// screen. The widget is deleted with the window.
void guiAttachWidget(Window& window, void* widget, bool topLevel);

// The widget that child windows of the window are placed in (the window's widget).
QWidget* childParentOf(Window* owner);

// The widget that stands for a window among its siblings: the MDI sub-window frame of an MDI child,
// else the widget itself.
QWidget* placedWidgetOf(QWidget* widget);
const QWidget* placedWidgetOf(const QWidget* widget);

// Dispatches an event to a window guarded against the window being deleted while it runs.
LRESULT dispatchTo(Window* window, Event& event);

// Handles the layer's own queued events (posted messages, exposes) for any window widget; TRUE when
// the event was one of them.
bool guiHandleLayerEvent(Window* window, QEvent* event);

// The Windows virtual-key code of a Qt key.
UINT virtualKeyOfQt(int key);

// The Qt font of a platform font.
QFont qtFontOf(const Font& font);

// Installs the gdi surface hooks once (idempotent).
void guiInstallSurfaceHooks();

// Called by the timer code when a window's widget goes away.
void timersForgetWindow(HWND hwnd);
