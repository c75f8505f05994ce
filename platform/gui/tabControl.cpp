/*
 * Keeps a Qt tab widget and the owner's page windows in step. The tab widget holds only empty
 * placeholder pages, and the real pages are windows of the owner laid over the display area of the
 * selected tab. The shared Tabs record keeps the tab names and page windows by tab index. The
 * widget's resize and move hook and its currentChanged signal reach that record through a weak
 * pointer, so they do nothing once the control is gone. On each layout or selection change,
 * placePage shows and raises the current page and hides the rest; a change to a new index is then
 * reported to the owner as WM_NOTIFY with TCN_SELCHANGE.
 */
#include "platform/gui/tabControl.h"

#include "platform/gui/window_qt.h"

#include <QEvent>
#include <QMoveEvent>
#include <QResizeEvent>

#include <functional>
#include <QTabWidget>

// names and pages are parallel vectors in the widget's tab order: AppendTab pushes one entry to
// each and adds one tab, so index i of both means tab i.
struct TabControl::Tabs
{
    TabControl* control = nullptr;
    QPointer<QTabWidget> widget;
    std::vector<std::string> names;
    std::vector<Window*> pages;
    // The index last reported to the owner (-1 before any tab), so a currentChanged for the index
    // already reported sends no second notification.
    int shown = -1;

    // The display area in the coordinates of the control's parent.
    QRect displayArea() const
    {
        // The widget is held through a QPointer, so it reads as null once Qt has deleted it; the
        // area is then empty.
        if (widget.isNull())
            return QRect();
        QWidget* page = widget->currentWidget();
        // No tab yet: the whole control serves as the display area.
        if (page == nullptr)
            return widget->geometry();
        // The placeholder page's offset inside the tab widget, added to the control's place in the
        // parent: a control at (10,20) whose page sits at (2,25) inside it gives an area at
        // (12,45) of the page's size.
        const QPoint topLeft = page->mapTo(widget.data(), QPoint(0, 0));
        return QRect(widget->geometry().topLeft() + topLeft, page->size());
    }

    void placePage()
    {
        // With no widget the index is -1, so every page is hidden.
        const int index = widget.isNull() ? -1 : widget->currentIndex();
        for (std::size_t i = 0; i < pages.size(); ++i) {
            Window* page = pages[i];
            // Null pages and pages whose window no longer has a handle are skipped, neither shown
            // nor hidden.
            if (page == nullptr || page->Handle() == nullptr)
                continue;
            QWidget* w = widgetOf(*page);
            if (static_cast<int>(i) == index) {
                // The page is a sibling of the tab widget in the owner, so it is raised to lie
                // over the placeholder rather than under it.
                w->setGeometry(displayArea());
                w->show();
                w->raise();
            } else {
                w->hide();
            }
        }
    }

};

namespace {
// The control's widget: once it has laid its tabs out anew (resized) or moved, the selected page
// follows its display area.
class TabWidget : public QTabWidget
{
  public:
    // Set by the TabControl constructor; while it is empty the events only do the base layout.
    std::function<void()> laidOut;

  protected:
    void resizeEvent(QResizeEvent* e) override
    {
        // The base class lays the tabs out first, so displayArea reads the placeholder's new
        // geometry.
        QTabWidget::resizeEvent(e);
        if (laidOut)
            laidOut();
    }
    void moveEvent(QMoveEvent* e) override
    {
        QTabWidget::moveEvent(e);
        if (laidOut)
            laidOut();
    }
};
} // namespace

TabControl::TabControl(Window* owner, int id, POINT origin, SIZE size, DWORD style)
    : Control(owner, id, origin, size, "", "TabControl"), _pTabs(std::make_shared<Tabs>())
{
    // The widget is handed to Create; the layer then owns it, and the TabWidget reaches the record
    // only through the weak pointer below.
    auto* tabs = new TabWidget;
    _pTabs->control = this;
    _pTabs->widget = tabs;
    Create(tabs);
    SetStyle(style);
    // The lambdas live in the widget and may outlive the control, so they hold the record weakly
    // and skip the work once it has gone.
    std::weak_ptr<Tabs> weak = _pTabs;
    tabs->laidOut = [weak]() {
        if (auto t = weak.lock())
            t->placePage();
    };
    QObject::connect(tabs, &QTabWidget::currentChanged, tabs, [weak](int index) {
        auto t = weak.lock();
        // After the control is destroyed (no handle), a selection change neither places pages nor
        // notifies anyone.
        if (!t || t->control->Handle() == nullptr)
            return;
        t->placePage();
        // placePage runs before this test, so even an unchanged index puts the current page back
        // on the display area.
        if (index == t->shown)
            return;
        t->shown = index;
        if (Window* owner = t->control->Owner()) {
            // wParam carries the control id and lParam TCN_SELCHANGE, which Window::Dispatch
            // routes to TabSelect; pControl tells the handler which control changed.
            Event ev(WM_NOTIFY, static_cast<WPARAM>(t->control->ControlID()), TCN_SELCHANGE);
            ev.pControl = t->control;
            dispatchTo(owner, ev);
        }
    });
}

void TabControl::AppendTab(const std::string& name, const std::string& caption, Window* page)
{
    // Without a widget nothing is recorded, so names, pages and tabs keep the same count.
    if (_pTabs->widget.isNull())
        return;
    _pTabs->names.push_back(name);
    _pTabs->pages.push_back(page);
    // A new page starts hidden; placePage shows it only if its tab is the current one.
    if (page != nullptr)
        if (QWidget* w = widgetOf(*page))
            w->hide();
    const bool first = _pTabs->widget->count() == 0;
    // The control draws an empty stand-in for the page; the page itself lies over it.
    _pTabs->widget->addTab(new QWidget, QString::fromStdString(caption));
    if (first)
        _pTabs->shown = 0;
    // Adding the first tab makes it current, and this puts its page on the display area at once.
    _pTabs->placePage();
}

bool TabControl::SelectTab(const std::string& name)
{
    // With duplicate names the first tab of that name is selected. The result is true even when
    // the widget is gone and nothing changes.
    for (std::size_t i = 0; i < _pTabs->names.size(); ++i)
        if (_pTabs->names[i] == name) {
            if (!_pTabs->widget.isNull())
                _pTabs->widget->setCurrentIndex(static_cast<int>(i));
            return true;
        }
    return false;
}

std::string TabControl::SelectedTab() const
{
    const int i = _pTabs->widget.isNull() ? -1 : _pTabs->widget->currentIndex();
    // An empty string when there is no widget or no current tab.
    return i >= 0 && i < static_cast<int>(_pTabs->names.size()) ? _pTabs->names[static_cast<std::size_t>(i)]
                                                                 : std::string();
}

Window* TabControl::SelectedTabPage() const
{
    const int i = _pTabs->widget.isNull() ? -1 : _pTabs->widget->currentIndex();
    if (i < 0 || i >= static_cast<int>(_pTabs->pages.size()))
        return nullptr;
    Window* page = _pTabs->pages[static_cast<std::size_t>(i)];
    // A page without a live handle counts as no page.
    return page != nullptr && page->Handle() != nullptr ? page : nullptr;
}

int TabControl::TabCount() const
{
    return static_cast<int>(_pTabs->names.size());
}

void TabControl::OwnerAlignment(int value)
{
    Window* owner = Owner();
    if (owner == nullptr || _pTabs->widget.isNull())
        return;
    auto& fill = owner->Record()->fillClient;
    // Any earlier entry is removed first, so repeated OA_FILL_CLIENT calls do not add the widget
    // twice, and any other value just ends the following.
    fill.erase(std::remove(fill.begin(), fill.end(), QPointer<QWidget>(_pTabs->widget.data())), fill.end());
    if (value == OA_FILL_CLIENT) {
        fill.emplace_back(_pTabs->widget.data());
        // The control takes the client size at once; Window::Resize keeps it in step after that.
        _pTabs->widget->setGeometry(owner->Record()->clientRect());
    }
}

LRESULT TabControl::Dispatch(Event& event)
{
    // Only the control-to-display direction (wParam 0) with a RECT is handled here. For a control
    // at (0,0) of 200x100 whose display area is at (4,28) of 192x68, QRect right/bottom are
    // inclusive (199, 99 and 195, 95), so a RECT {0,0,200,100} becomes {4,28,196,96}.
    if (event.uMsg == TCM_ADJUSTRECT && event.wParam == 0 && event.lParam != 0 && !_pTabs->widget.isNull()) {
        // The display area keeps the same distance from each edge of the control.
        auto* r = reinterpret_cast<RECT*>(event.lParam);
        const QRect outer = _pTabs->widget->geometry();
        const QRect inner = _pTabs->displayArea();
        r->left += inner.left() - outer.left();
        r->top += inner.top() - outer.top();
        r->right -= outer.right() - inner.right();
        r->bottom -= outer.bottom() - inner.bottom();
        return 0;
    }
    return Control::Dispatch(event);
}
