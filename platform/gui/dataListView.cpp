/*
 * Presents a data server's records in a QTreeWidget that acts as a flat report list with single,
 * whole-row selection. Server stores the server, AutoLayout rebuilds the column objects from its
 * fields, and Refresh reloads all rows. Each column finds its server field by its field-spec name,
 * so column order and field order may differ. The column objects in _aColumns hold the captions,
 * and every change to that vector is followed by rewriting the tree's header from it. Methods that
 * touch the widget reach it through the control's handle and skip that work, or return an empty
 * value, when no tree is attached.
 */
#include "platform/gui/dataListView.h"

#include "platform/gdi/gdi_qt.h"
#include "platform/gui/handle_qt.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QTreeWidget>

namespace {

// Null when the handle has no widget or the widget is not a QTreeWidget; every caller checks for
// that.
QTreeWidget* treeOf(const DataListView& view) { return qobject_cast<QTreeWidget*>(widgetFromHwnd(view.Handle())); }

// The column count is set before the labels so that setHeaderLabels fits; an empty vector leaves a
// header with no columns.
void setHeader(QTreeWidget* tree, const std::vector<std::unique_ptr<ListViewColumn>>& columns)
{
    tree->setColumnCount(static_cast<int>(columns.size()));
    QStringList captions;
    for (const auto& column : columns)
        captions << QString::fromStdString(column->Caption());
    tree->setHeaderLabels(captions);
}

} // namespace

// The field spec takes the label's symbol as its name and the width as its length, so a column
// built only from a label still matches a server field of that name.
ListViewColumn::ListViewColumn(int widthChars, const HyperLabel& label)
    : _nWidth(widthChars), _cCaption(label.Caption), _oHyperLabel(label)
{
    _oFieldSpec.Name = label.NameSym;
    _oFieldSpec.Length = widthChars;
    _oFieldSpec.Label = label;
}

DataListView::DataListView(Window* owner, int id, POINT origin, SIZE size)
    : Control(owner, id, origin, size, {}, "DataListView")
{
    // Flat rows with no expand decoration, and whole-row single selection; the last column does
    // not stretch, so widths set by SetColumnWidth stand.
    auto* tree = new QTreeWidget;
    tree->setRootIsDecorated(false);
    tree->setUniformRowHeights(true);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    tree->header()->setStretchLastSection(false);
    tree->setColumnCount(0);
    Create(tree);
}

DataListView::~DataListView() = default;

// Layout runs before Refresh because Refresh maps the existing columns to fields and must see the
// columns built for the new server. A null server keeps the old columns (AutoLayout returns
// early), but Refresh still clears the rows.
void DataListView::Server(std::shared_ptr<DataServer> server)
{
    _pServer = std::move(server);
    AutoLayout();
    Refresh();
}

void DataListView::AutoLayout()
{
    if (!_pServer)
        return;
    SuspendUpdate();
    DeleteAll();
    DeleteAllColumns();
    // Width of one "x" in pixels, at least 1, so every column gets a nonzero width.
    const int average = std::max(1, GetStringWidth("x"));
    for (int i = 1; i <= _pServer->FCount(); ++i) {
        const DataField* field = _pServer->GetDataField(i);
        if (field == nullptr)
            continue;
        // The column is built from the field's length and label, then its spec and caption are
        // replaced by the field's spec and that spec's label caption. The header therefore shows
        // Spec.Label.Caption, not Label.Caption.
        auto column = std::make_unique<ListViewColumn>(field->Spec.Length, field->Label);
        column->SetFieldSpec(field->Spec);
        column->Caption(field->Spec.Label.Caption);
        const int pos = AddColumn(std::move(column));
        // AddColumn returns a 1-based position, while SetColumnWidth counts from 0. Example: a
        // length of 8 with an "x" 7 pixels wide gives 56 pixels; a length of 0 or less counts as
        // 1.
        SetColumnWidth(pos - 1, std::max(field->Spec.Length, 1) * average);
    }
    RestoreUpdate();
}

void DataListView::SuspendUpdate()
{
    if (QWidget* w = widgetFromHwnd(Handle()))
        w->setUpdatesEnabled(false);
}

void DataListView::RestoreUpdate()
{
    if (QWidget* w = widgetFromHwnd(Handle())) {
        w->setUpdatesEnabled(true);
        w->update();
    }
}

void DataListView::DeleteAll()
{
    if (QTreeWidget* tree = treeOf(*this))
        tree->clear();
}

void DataListView::DeleteAllColumns()
{
    _aColumns.clear();
    if (QTreeWidget* tree = treeOf(*this)) {
        // The rows go as well, since they were filled for the old columns.
        tree->clear();
        setHeader(tree, _aColumns);
    }
}

int DataListView::AddColumn(std::unique_ptr<ListViewColumn> column)
{
    if (!column)
        return 0;
    _aColumns.push_back(std::move(column));
    if (QTreeWidget* tree = treeOf(*this))
        setHeader(tree, _aColumns);
    // After the push, this is the new column's 1-based position.
    return ColumnCount();
}

ListViewColumn* DataListView::GetColumn(int columnNumber) const
{
    if (columnNumber < 1 || columnNumber > ColumnCount())
        return nullptr;
    return _aColumns[static_cast<std::size_t>(columnNumber - 1)].get();
}

void DataListView::Refresh()
{
    QTreeWidget* tree = treeOf(*this);
    if (tree == nullptr)
        return;
    // Rows are cleared even when no server is attached, so detaching the server empties the list.
    tree->clear();
    if (!_pServer)
        return;
    // Resolved once per refresh: one field number per column, 0 when the server has no field of
    // the column's name, and those cells stay empty.
    std::vector<int> fieldOfColumn;
    for (const auto& column : _aColumns)
        fieldOfColumn.push_back(_pServer->FieldPos(column->GetFieldSpec().Name));
    // Items are collected first and then added in a single call.
    QList<QTreeWidgetItem*> items;
    for (int r = 1; r <= _pServer->RecCount(); ++r) {
        auto* item = new QTreeWidgetItem;
        for (std::size_t c = 0; c < fieldOfColumn.size(); ++c)
            if (fieldOfColumn[c] > 0)
                item->setText(static_cast<int>(c), QString::fromStdString(_pServer->FieldValue(r, fieldOfColumn[c])));
        items << item;
    }
    tree->addTopLevelItems(items);
}

int DataListView::ItemCount() const
{
    const QTreeWidget* tree = treeOf(*this);
    return tree == nullptr ? 0 : tree->topLevelItemCount();
}

std::string DataListView::GetItemText(int rowNumber, int columnNumber) const
{
    const QTreeWidget* tree = treeOf(*this);
    if (tree == nullptr || rowNumber < 1 || rowNumber > tree->topLevelItemCount() || columnNumber < 1 ||
        columnNumber > ColumnCount())
        return {};
    return tree->topLevelItem(rowNumber - 1)->text(columnNumber - 1).toStdString();
}

int DataListView::GetStringWidth(const std::string& text) const
{
    const QWidget* w = widgetFromHwnd(Handle());
    if (w == nullptr)
        return 0;
    return QFontMetrics(w->font()).horizontalAdvance(QString::fromStdString(text));
}

bool DataListView::SetColumnWidth(int columnIndex, int pixels)
{
    QTreeWidget* tree = treeOf(*this);
    if (tree == nullptr || columnIndex < 0 || columnIndex >= ColumnCount())
        return false;
    // Negative widths are clamped to 0.
    tree->setColumnWidth(columnIndex, std::max(0, pixels));
    return true;
}

int DataListView::GetColumnWidth(int columnIndex) const
{
    const QTreeWidget* tree = treeOf(*this);
    if (tree == nullptr || columnIndex < 0 || columnIndex >= ColumnCount())
        return 0;
    return tree->columnWidth(columnIndex);
}

void DataListView::RescaleToFont(HFONT font)
{
    QWidget* w = widgetFromHwnd(Handle());
    const QFont* f = gdiFontOf(font);
    if (w == nullptr || f == nullptr)
        return;
    const QFontMetrics before(w->font());
    const QFontMetrics after(*f);
    const SIZE size = Size();
    // Integer ratio that truncates. Example: a width of 200 with average widths going from 6 to 7
    // gives 200*7/6 = 233. A zero metric in the current font leaves that dimension unchanged.
    const int cx = before.averageCharWidth() > 0 ? size.cx * after.averageCharWidth() / before.averageCharWidth() : size.cx;
    const int cy = before.height() > 0 ? size.cy * after.height() / before.height() : size.cy;
    // Only the size changes here; the font itself is applied by WM_SETFONT in Dispatch.
    Size(SIZE{cx, cy});
}

LRESULT DataListView::Dispatch(Event& event)
{
    // A zero wParam passes through untouched, and a nonzero lParam also repaints. In every case
    // the message goes on to Control::Dispatch.
    if (event.uMsg == WM_SETFONT && event.wParam != 0) {
        QWidget* w = widgetFromHwnd(Handle());
        const QFont* f = gdiFontOf(reinterpret_cast<HFONT>(event.wParam));
        if (w != nullptr && f != nullptr) {
            w->setFont(*f);
            if (event.lParam != 0)
                w->update();
        }
    }
    return Control::Dispatch(event);
}
