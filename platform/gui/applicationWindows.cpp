// The application windows of the platform layer: top-level windows, MDI frames and their children.
#include "platform/gui/window_qt.h"

#include <QPointer>

#include <algorithm>
#include <memory>

// ---------------------------------------------------------------------------------------------
// Application windows

TopAppWindow::TopAppWindow(Window* owner) : Window(owner)
{
    // The top-level window gets a free-standing Qt window widget with no parent; 400 by 300 is
    // only its starting size.
    auto* w = new WindowWidget(this, nullptr, Qt::Window);
    w->resize(400, 300);
    guiAttachWidget(*this, w, true);
    // expectedSize is read back from the widget after the resize, so it holds the size Qt actually
    // applied.
    Record()->expectedSize = w->size();
}

ChildAppWindow::ChildAppWindow(Window* owner, bool) : Window(owner)
{
    QWidget* parent = childParentOf(owner);
    WindowWidget* w = nullptr;
    // There are three cases. An owner whose record offers adoptChild (an MDI frame) receives the
    // widget through that callback instead of a Qt parent. An owner with no child parent widget
    // gets a top-level window. Any other owner gets a plain child of its client widget.
    if (parent != nullptr && owner->Record()->adoptChild) {
        // A child of an MDI frame: one of its MDI children.
        w = new WindowWidget(this, nullptr, Qt::Widget);
        w->resize(300, 200);
        // The widget is made without a Qt parent, and adoptChild decides where it lives.
        owner->Record()->adoptChild(w);
    } else {
        w = parent == nullptr ? new WindowWidget(this, nullptr, Qt::Window)
                              : new WindowWidget(this, parent, Qt::Widget);
        w->resize(300, 200);
    }
    // The window counts as top-level only when the owner has no parent widget, so an adopted MDI
    // child is not top-level even though it was made without a Qt parent.
    guiAttachWidget(*this, w, parent == nullptr);
    Record()->expectedSize = w->size();
}

ChildAppWindow::~ChildAppWindow()
{
    // The widget no longer reports to this object while its scroll bars go.
    if (WindowWidget* host = surfaceWidgetOf(*this))
        host->detach();
    // The bars are reset right after the detach, so they go before any later member or the Window
    // base is torn down.
    _oHScroll.reset();
    _oVScroll.reset();
}

namespace {

// A window's own scroll bar on Qt: range 0 to 100; user actions become WM_HSCROLL / WM_VSCROLL.
class QtWindowScrollBar : public WindowScrollBar
{
  public:
    // Builds a QScrollBar with a fixed range of 0 to 100, wires its user actions to scroll
    // messages, and hands it to the host widget.
    QtWindowScrollBar(Window* window, WindowWidget* host, Qt::Orientation orientation)
    {
        auto* bar = new QScrollBar(orientation);
        bar->setRange(0, 100);
        bar->setSingleStep(1);
        bar->setPageStep(10);
        _bar = bar;
        const UINT message = orientation == Qt::Horizontal ? WM_HSCROLL : WM_VSCROLL;
        // send always puts the slider position in nScrollPos, and also in the high word of wParam
        // for the two thumb codes. A thumb at 37 with SB_THUMBTRACK gives wParam = SB_THUMBTRACK |
        // (37 << 16).
        auto send = [window, message, bar](UINT code) {
            Event ev(message, static_cast<WPARAM>(code), 0);
            ev.nScrollPos = bar->sliderPosition();
            if (code == SB_THUMBPOSITION || code == SB_THUMBTRACK)
                ev.wParam |= static_cast<WPARAM>(ev.nScrollPos & 0xFFFF) << 16;
            dispatchTo(window, ev);
        };
        // The bar is the connection's context object, so the lambda goes with the bar. SliderMove
        // is forwarded only while the thumb is held down.
        QObject::connect(bar, &QAbstractSlider::actionTriggered, bar, [bar, send](int action) {
            switch (action) {
            case QAbstractSlider::SliderSingleStepSub:
                send(SB_LINELEFT);
                break;
            case QAbstractSlider::SliderSingleStepAdd:
                send(SB_LINERIGHT);
                break;
            case QAbstractSlider::SliderPageStepSub:
                send(SB_PAGELEFT);
                break;
            case QAbstractSlider::SliderPageStepAdd:
                send(SB_PAGERIGHT);
                break;
            case QAbstractSlider::SliderToMinimum:
                send(SB_LEFT);
                break;
            case QAbstractSlider::SliderToMaximum:
                send(SB_RIGHT);
                break;
            case QAbstractSlider::SliderMove:
                if (bar->isSliderDown())
                    send(SB_THUMBTRACK);
                break;
            default:
                break;
            }
        });
        // Letting go of the thumb after a drag sends SB_THUMBPOSITION with the final position.
        QObject::connect(bar, &QAbstractSlider::sliderReleased, bar, [send]() { send(SB_THUMBPOSITION); });
        host->setScrollBar(orientation, bar);
        bar->show();
    }
    // _bar is a QPointer, so it reads null if the bar was already deleted. Otherwise the
    // WindowWidget parent is told to drop its bar; any other parent is left alone.
    ~QtWindowScrollBar() override
    {
        if (!_bar.isNull())
            if (auto* host = dynamic_cast<WindowWidget*>(_bar->parentWidget()))
                host->setScrollBar(_bar->orientation(), nullptr);
    }
    // Once the bar is gone, this reads 0.
    int ThumbPosition() const override { return _bar.isNull() ? 0 : _bar->value(); }
    void ThumbPosition(int position) override
    {
        if (!_bar.isNull())
            _bar->setValue(std::clamp(position, 0, 100));
    }
    void Show() override
    {
        if (!_bar.isNull())
            _bar->show();
    }
    bool IsVertical() const override { return !_bar.isNull() && _bar->orientation() == Qt::Vertical; }

  private:
    QPointer<QScrollBar> _bar;
};

} // namespace

// Disabling, or having no host widget, deletes the bar and returns null. Enabling again reuses the
// existing bar, so repeated calls make at most one horizontal bar.
WindowScrollBar* ChildAppWindow::EnableHorizontalScroll(bool enable)
{
    WindowWidget* host = surfaceWidgetOf(*this);
    if (!enable || host == nullptr) {
        _oHScroll.reset();
        return nullptr;
    }
    if (!_oHScroll)
        _oHScroll = std::make_unique<QtWindowScrollBar>(this, host, Qt::Horizontal);
    return _oHScroll.get();
}

// Works like the horizontal case, keeping the single vertical bar in _oVScroll.
WindowScrollBar* ChildAppWindow::EnableVerticalScroll(bool enable)
{
    WindowWidget* host = surfaceWidgetOf(*this);
    if (!enable || host == nullptr) {
        _oVScroll.reset();
        return nullptr;
    }
    if (!_oVScroll)
        _oVScroll = std::make_unique<QtWindowScrollBar>(this, host, Qt::Vertical);
    return _oVScroll.get();
}
