/*
 * Builds the panes as nested toolkit splitters: one vertical splitter of rows, each row a
 * horizontal splitter with one holder widget per pane. A pane's client is reparented into its
 * holder's layout, and Resize keeps the splitter tree over the client area. Each split bar reports
 * a left-button release to the split view, whose MouseButtonUp runs the extension set by
 * SetSplitViewMouseUpExtension.
 */
#include "platform/gui/splitWindow.h"

#include "platform/gui/window_qt.h"

#include <QMouseEvent>
#include <QPointer>
#include <QSplitter>
#include <QVBoxLayout>

#include <vector>

namespace {

std::function<void(SplitView&, Event&)>& mouseUpExtension()
{
    static std::function<void(SplitView&, Event&)> extension;
    return extension;
}

// A split bar that tells the split view when the mouse is let go, after it has moved its panes.
class SplitBar : public QSplitterHandle
{
  public:
    SplitBar(Qt::Orientation orientation, QSplitter* parent, SplitView* view)
        : QSplitterHandle(orientation, parent), _view(view)
    {
    }

  protected:
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // The base runs first, so the bar has moved its panes before the view hears of it; the
        // point is in the bar's own coordinates.
        QSplitterHandle::mouseReleaseEvent(e);
        if (_view == nullptr || e->button() != Qt::LeftButton)
            return;
        Event ev(WM_LBUTTONUP, 0, 0);
        const QPoint p = e->position().toPoint();
        ev.point = POINT{p.x(), p.y()};
        _view->MouseButtonUp(ev);
    }

  private:
    SplitView* _view;
};

class Splitter : public QSplitter
{
  public:
    Splitter(Qt::Orientation orientation, SplitView* view, bool draggable) : QSplitter(orientation), _view(view)
    {
        // Without opaque resize, panes keep their size during a drag and move on release; panes
        // also cannot collapse to nothing.
        setOpaqueResize(false);
        setChildrenCollapsible(false);
        _draggable = draggable;
    }

  protected:
    QSplitterHandle* createHandle() override
    {
        auto* bar = new SplitBar(orientation(), this, _view);
        // A disabled bar ignores the mouse, which is how a drag direction is turned off.
        bar->setEnabled(_draggable);
        return bar;
    }

  private:
    SplitView* _view;
    bool _draggable = true;
};

} // namespace

struct SplitWindow::Panes
{
    QPointer<QSplitter> rows; // vertical: one horizontal splitter per row
    // holders and clients run parallel in pane order, row by row, so pane n is index n-1.
    std::vector<QPointer<QWidget>> holders;
    std::vector<Window*> clients;
    SIZE layout{0, 0};
    bool horizontalDrag = true;
    bool verticalDrag = true;
};

void SetSplitViewMouseUpExtension(std::function<void(SplitView&, Event&)> extension)
{
    mouseUpExtension() = std::move(extension);
}

void SplitView::MouseButtonUp(Event& event)
{
    if (mouseUpExtension())
        mouseUpExtension()(*this, event);
}

SplitWindow::SplitWindow(Window* owner, bool horizontalDrag, bool verticalDrag, int alignment)
    : ChildAppWindow(owner, true), _pView(std::make_unique<SplitView>(this)), _pPanes(std::make_unique<Panes>()),
      _nAlignment(alignment)
{
    _pPanes->horizontalDrag = horizontalDrag;
    _pPanes->verticalDrag = verticalDrag;
}

SplitWindow::~SplitWindow() = default;

void SplitWindow::Layout(SIZE panes)
{
    WindowWidget* host = surfaceWidgetOf(*this);
    if (host == nullptr)
        return;
    // Counts below 1 become 1, so SIZE{0,0} gives a single pane. The old splitter tree is deleted
    // together with its holders, and every pane starts empty.
    const int columns = std::max<LONG>(1, panes.cx);
    const int rowCount = std::max<LONG>(1, panes.cy);
    delete _pPanes->rows.data();
    _pPanes->holders.clear();
    // 3 columns by 2 rows gives six slots; pane 4 is the first pane of the second row.
    _pPanes->clients.assign(static_cast<std::size_t>(columns * rowCount), nullptr);
    _pPanes->layout = SIZE{columns, rowCount};
    auto* rows = new Splitter(Qt::Vertical, _pView.get(), _pPanes->verticalDrag);
    rows->setParent(host);
    for (int r = 0; r < rowCount; ++r) {
        auto* row = new Splitter(Qt::Horizontal, _pView.get(), _pPanes->horizontalDrag);
        for (int c = 0; c < columns; ++c) {
            auto* holder = new QWidget;
            auto* layout = new QVBoxLayout(holder);
            layout->setContentsMargins(0, 0, 0, 0);
            row->addWidget(holder);
            _pPanes->holders.emplace_back(holder);
        }
        rows->addWidget(row);
    }
    _pPanes->rows = rows;
    rows->setGeometry(host->clientRect());
    rows->show();
}

SIZE SplitWindow::Layout() const
{
    return _pPanes->layout;
}

void SplitWindow::SetPaneClient(Window* client, int pane)
{
    // Pane numbers outside 1 to the pane count, and holders already deleted, are ignored.
    if (pane < 1 || pane > static_cast<int>(_pPanes->holders.size()) || _pPanes->holders[pane - 1].isNull())
        return;
    QWidget* holder = _pPanes->holders[pane - 1];
    // A different previous client is only taken out of the holder's layout; it is not reparented
    // or destroyed here.
    if (Window* old = _pPanes->clients[pane - 1]; old != nullptr && old != client)
        if (QWidget* ow = widgetOf(*old))
            holder->layout()->removeWidget(ow);
    _pPanes->clients[pane - 1] = client;
    if (client == nullptr)
        return;
    if (QWidget* w = widgetOf(*client)) {
        w->setParent(holder);
        holder->layout()->addWidget(w);
        w->show();
    }
}

Window* SplitWindow::GetPaneClient(int pane) const
{
    if (pane < 1 || pane > static_cast<int>(_pPanes->clients.size()))
        return nullptr;
    Window* client = _pPanes->clients[pane - 1];
    // A client whose window no longer has a handle counts as an empty pane.
    return client != nullptr && client->Handle() != nullptr ? client : nullptr;
}

void SplitWindow::Resize(Event& event)
{
    ChildAppWindow::Resize(event);
    // Before the first Layout there is no splitter tree, and only the base Resize runs.
    if (WindowWidget* host = surfaceWidgetOf(*this); host != nullptr && !_pPanes->rows.isNull())
        _pPanes->rows->setGeometry(host->clientRect());
}
