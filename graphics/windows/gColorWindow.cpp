/*
 * A colour picker window that paints the colour table as a grid of numbered cells and fills the
 * rest of the last row with the current colour, GNCOLORNUMBER. paint records each cell's rectangle
 * in _aCells. A left click is hit-tested against those rectangles, and the chosen number is stored
 * in the global, shown in the caption, repainted in the current box alone through _lCurrentOnly,
 * and reported through colorChanged.
 */
#include "graphics/windows/gColorWindow.h"

#include <cmath>
#include <string>

// The current colour number, shared by every colour window and read by each paint.
std::uint16_t GNCOLORNUMBER = 16;

GColorWindow::GColorWindow(Window* owner) : GChildAppWindow(owner)
{
    Size(SIZE{512, 383});
    _lCurrentOnly = false;
    showCaption();
}

void GColorWindow::showCaption() { Caption("Color Window - Current color number is " + std::to_string(GNCOLORNUMBER)); }

void GColorWindow::paint(Graphics* graphics)
{
    if (IsIconic())
        return;
    Graphics* g = graphics ? graphics : _oGraphics;
    if (!g)
        return;
    const LONG W = g->getDeviceWidth();
    const LONG H = g->getDeviceHeight();
    g->setStringFont(FontArg(32.0), 6.0, 12.0, 2.0, 0.0, 0.0);
    g->setStringShadow(2, 7, 7);
    g->setLineColor(16);
    if (_lCurrentOnly) {
        paintCurrent(*g);
        _lCurrentOnly = false;
        return;
    }
    const LONG n = static_cast<LONG>(gaFarbTabelle().size());
    // Grid size for n colours: columns = floor(sqrt n), then rows and, if needed, columns grow by
    // one. For n = 20 that gives 4 columns and 5 rows. An empty table gives 0 columns, so nothing
    // is drawn.
    LONG columns = static_cast<LONG>(std::floor(std::sqrt(static_cast<double>(n))));
    LONG rows = columns;
    if (rows * columns < n)
        ++rows;
    if (rows * columns < n)
        ++columns;
    if (columns < 1 || rows < 1)
        return;
    // The leftover pixels of W and H widen the first columns and rows by one, and the last column
    // and row stretch to the canvas edge. Rows run downward from top = H - 1.
    const LONG w = W / columns;
    const LONG h = H / rows;
    const LONG restW = W - w * columns;
    const LONG restH = H - h * rows;
    _aCells.clear();
    LONG top = H - 1;
    LONG x = 0;
    LONG rowHeight = 0;
    LONG k = 1;
    for (LONG row = 1;; ++row) {
        rowHeight = row == rows ? top : (row < restH ? h + 1 : h);
        x = 0;
        bool stopped = false;
        for (LONG column = 1; column <= columns; ++column) {
            // Stopping here leaves x at the end of the final cell, so the current-colour box takes
            // whatever of the last row remains to the right.
            if (k > n) {
                stopped = true;
                break;
            }
            const LONG columnWidth = column == columns ? W - x - 1 : (column < restW ? w + 1 : w);
            g->setFillColor(static_cast<int>(k));
            g->paintRectangle(x, top, columnWidth + 1, rowHeight + 1, 1, 2);
            g->paintString(x + columnWidth / 2, top - rowHeight / 2, std::to_string(k), 10);
            // Cells are stored in table order, so index i holds colour i + 1, which MouseButtonUp
            // relies on.
            _aCells.push_back(ColorCell{x, top, columnWidth + 1, rowHeight + 1});
            x += columnWidth;
            ++k;
        }
        if (stopped || row >= rows)
            break;
        top -= rowHeight;
    }
    _nCurrentX = x;
    _nCurrentY = top;
    _nCurrentWidth = W - x - 1;
    _nCurrentHeight = rowHeight;
    paintCurrent(*g);
}

void GColorWindow::paintCurrent(Graphics& g)
{
    g.setFillColor(static_cast<int>(GNCOLORNUMBER));
    g.paintRectangle(_nCurrentX, _nCurrentY, _nCurrentWidth + 1, _nCurrentHeight + 1, 1, 2);
    const std::string label = "Current Color";
    // The label is drawn only if it fits inside the box.
    if (_nCurrentWidth > g.getStringWidth(label))
        g.paintStringShadow(_nCurrentX + _nCurrentWidth / 2, _nCurrentY - _nCurrentHeight / 2, label, 10);
}

void GColorWindow::MouseButtonUp(Event& event)
{
    GChildAppWindow::MouseButtonUp(event);
    if (event.uMsg != WM_LBUTTONUP)
        return;
    const POINT p = event.CanvasPosition();
    int number = 0;
    for (std::size_t i = 0; i < _aCells.size(); ++i) {
        const ColorCell& c = _aCells[i];
        // The hit test matches how paint lays out cells downward from their top edge: the left and
        // top edges count as inside, the right and bottom edges do not.
        if (c.left <= p.x && p.x < c.left + c.width && c.top - c.height < p.y && p.y <= c.top) {
            number = static_cast<int>(i) + 1;
            break;
        }
    }
    // A click outside all cells, or on the colour already current, changes nothing.
    if (number == 0 || number == GNCOLORNUMBER)
        return;
    GNCOLORNUMBER = static_cast<std::uint16_t>(number);
    showCaption();
    // paint reads this flag and clears it, then draws only the current-colour box instead of the
    // whole grid.
    _lCurrentOnly = true;
    paintNew();
    colorChanged(number);
}

void GColorWindow::Destroy()
{
    _aCells.clear();
    GChildAppWindow::Destroy();
}
