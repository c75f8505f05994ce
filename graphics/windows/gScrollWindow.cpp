/*
 * Shows a canvas that can be larger or smaller than the client area that displays it, with scroll
 * bars only in the directions where it does not fit. The constructor sizes the canvas and creates
 * its Graphics. Scroll events turn thumb positions from 0 to 100 into pixel offsets in that
 * Graphics and copy the visible box again. Expose redraws in full on the first call and otherwise
 * resets the thumbs from the offsets and copies only the exposed box. paintNew can resize the
 * canvas, calls paint(), and fills the area beyond the canvas with the background. Dispatch
 * records sizing drags and passes on the timer.
 */
#include "graphics/windows/gScrollWindow.h"

#include <algorithm>

// Each canvas size comes from its argument or, if that is missing, from the visible size in that
// direction. A canvas given as 2000 x 1500 keeps that size whatever the window's size.
GScrollWindow::GScrollWindow(Window* owner, std::optional<double> canvasWidth, std::optional<double> canvasHeight)
    : ChildAppWindow(owner, true)
{
    const SIZE visible = visibleSize();
    _nCanvasWidth = canvasWidth ? whole(*canvasWidth) : visible.cx;
    _nCanvasHeight = canvasHeight ? whole(*canvasHeight) : visible.cy;
    _nDeviceTyp = 0;
    _oCanvasDc.attach(Handle());
    _oGraphics = new Graphics(this, _nCanvasWidth, _nCanvasHeight);
    _lSizing = false;
    _lPainted = false;
    _nVScrollPos = 0;
    _nHScrollPos = 0;
}

GScrollWindow::~GScrollWindow() { releaseKit(); }

void GScrollWindow::releaseKit()
{
    releaseState(_oGraphics, Handle());
    _oHScrollBar = nullptr;
    _oVScrollBar = nullptr;
}

SIZE GScrollWindow::visibleSize() const
{
    const RECT r = CanvasArea();
    return SIZE{r.right - r.left, r.bottom - r.top};
}

BoundingBox GScrollWindow::canvasArea() const
{
    const SIZE v = visibleSize();
    return BoundingBox(0, 0, v.cx, v.cy);
}

void GScrollWindow::draw(ObjectShape& object)
{
    const SIZE v = visibleSize();
    object.drawWith(_oCanvasDc.dc(v.cx, v.cy));
}

void GScrollWindow::setBackground(COLORREF color)
{
    if (_lInPaintNew)
        return;
    // Background() is called only on the first call or when the colour differs from the last one
    // set. Calls made while a paintNew runs are dropped.
    if (!_lBackgroundSet || color != _nBackground) {
        _lBackgroundSet = true;
        _nBackground = color;
        Background(color);
    }
}

void GScrollWindow::toggleScrollBars()
{
    if (!_oGraphics)
        return;
    const SIZE visible = visibleSize();
    if (_nCanvasWidth > visible.cx) {
        // A new horizontal bar starts at thumb 0, the canvas's left edge. A new vertical bar
        // starts at 100, the bottom, because the canvas counts y upward.
        if (_oHScrollBar == nullptr) {
            _oHScrollBar = EnableHorizontalScroll(true);
            if (_oHScrollBar)
                _oHScrollBar->ThumbPosition(0);
        }
        if (_oHScrollBar)
            _oHScrollBar->Show();
    } else if (_oHScrollBar != nullptr) {
        // Removing a bar sets that direction's offset back to 0, so the canvas is shown again from
        // its left edge or its bottom.
        _oHScrollBar = EnableHorizontalScroll(false);
        _oGraphics->_nScrollOffsX = 0;
    }
    if (_nCanvasHeight > visible.cy) {
        if (_oVScrollBar == nullptr) {
            _oVScrollBar = EnableVerticalScroll(true);
            if (_oVScrollBar)
                _oVScrollBar->ThumbPosition(100);
        }
        if (_oVScrollBar)
            _oVScrollBar->Show();
    } else if (_oVScrollBar != nullptr) {
        _oVScrollBar = EnableVerticalScroll(false);
        _oGraphics->_nScrollOffsY = 0;
    }
}

void GScrollWindow::Resize(Event& event)
{
    ChildAppWindow::Resize(event);
    // The bars are reconsidered after the base handling, so they follow the new visible size.
    toggleScrollBars();
}

void GScrollWindow::HorizontalScroll(Event& event)
{
    ChildAppWindow::HorizontalScroll(event);
    // One line left is left to the bar alone.
    if (!_oGraphics || !event.IsWindowScroll() || event.ScrollType() == SB_LINELEFT)
        return;
    const LONG p = event.ScrollPosition();
    // A repeated position does nothing, which skips a second refresh for the same thumb.
    if (p == _nHScrollPos)
        return;
    const SIZE visible = visibleSize();
    // Example: a canvas 2000 wide, a view 500 wide and the thumb at 40 give an offset of (2000 -
    // 500) * 40 / 100 = 600 pixels.
    _oGraphics->_nScrollOffsX = whole(static_cast<double>((_nCanvasWidth - visible.cx) * p) / 100.0);
    _oGraphics->internRefresh(BoundingBox(0, 0, visible.cx, visible.cy));
    _nHScrollPos = p;
}

void GScrollWindow::VerticalScroll(Event& event)
{
    ChildAppWindow::VerticalScroll(event);
    // One line up is left to the bar alone.
    if (!_oGraphics || !event.IsWindowScroll() || event.ScrollType() == SB_LINEUP)
        return;
    // The thumb counts from the top but the offset counts from the bottom. Example: a canvas 1500
    // high, a view 500 high and the thumb at 30 give q = 70 and an offset of 1000 * 70 / 100 =
    // 700.
    const LONG q = 100 - event.ScrollPosition();
    if (q == _nVScrollPos)
        return;
    const SIZE visible = visibleSize();
    _oGraphics->_nScrollOffsY = whole(static_cast<double>((_nCanvasHeight - visible.cy) * q) / 100.0);
    _oGraphics->internRefresh(BoundingBox(0, 0, visible.cx, visible.cy));
    _nVScrollPos = q;
}

void GScrollWindow::clipToCanvasAndView(SIZE visible)
{
    _oGraphics->setClipRegion(0, 0, std::max(_nCanvasWidth, visible.cx), std::max(_nCanvasHeight, visible.cy), 0);
}

void GScrollWindow::Expose(Event& event)
{
    ChildAppWindow::Expose(event);
    if (isSizing() || !_oGraphics)
        return;
    // The first expose, or one without a refresh memory context, redraws in full. Later exposes
    // only copy from the backing bitmap.
    if (_oGraphics->_pRefreshMemDc == nullptr || !_lPainted) {
        paintNew();
        _lPainted = true;
        return;
    }
    const SIZE visible = visibleSize();
    // A bar over a direction without scroll range (the canvas fits) keeps its thumb.
    const LONG rangeX = _nCanvasWidth - visible.cx;
    if (_oHScrollBar != nullptr && rangeX > 0) {
        // The thumb is set back from the offset: an offset of 600 over a range of 1500 gives 40.
        // An offset past the range is capped at the range with the thumb at 100; this happens when
        // the view grew or the canvas shrank.
        LONG p = whole(_oGraphics->_nScrollOffsX * 100.0 / rangeX);
        if (p > 100) {
            p = 100;
            _oGraphics->_nScrollOffsX = rangeX;
        }
        _oHScrollBar->ThumbPosition(p);
    }
    const LONG rangeY = _nCanvasHeight - visible.cy;
    if (_oVScrollBar != nullptr && rangeY > 0) {
        // The same in reverse: an offset of 700 over a range of 1000 gives thumb 30. An offset at
        // or past the range gives thumb 0 and is set to the range.
        LONG p = whole(100.0 - _oGraphics->_nScrollOffsY * 100.0 / rangeY);
        if (p <= 0) {
            p = 0;
            _oGraphics->_nScrollOffsY = rangeY;
        }
        _oVScrollBar->ThumbPosition(p);
    }
    clipToCanvasAndView(visible);
    _oGraphics->internRefresh(gwindow::exposedBox(event, visible.cy));
}

void GScrollWindow::eraseOutsideCanvas(SIZE visible)
{
    // Client coordinates, y downward: the canvas lies in the lower-left corner of the view.
    HDC dc = GetDC(Handle());
    if (!dc)
        return;
    HBRUSH brush = CreateSolidBrush(_oGraphics->_nBackgrColor);
    // Example: with a view of 800 x 600 and a canvas of 500 x 400, the right strip is x 500 to 800
    // over the full height. The top strip is x 0 to 500, y 0 to 200.
    if (visible.cx > _nCanvasWidth) {
        const RECT right{_nCanvasWidth, 0, visible.cx, visible.cy};
        FillRect(dc, &right, brush);
    }
    if (visible.cy > _nCanvasHeight) {
        const RECT top{0, 0, std::min(_nCanvasWidth, visible.cx), visible.cy - _nCanvasHeight};
        FillRect(dc, &top, brush);
    }
    DeleteObject(brush);
    ReleaseDC(Handle(), dc);
}

void GScrollWindow::paintNew(std::optional<double> width, std::optional<double> height)
{
    const SIZE visible = visibleSize();
    // A view of 10 pixels or less in either direction is not painted at all.
    if (visible.cx <= 10 || visible.cy <= 10 || !_oGraphics)
        return;
    if (paintNewRunning())
        return;
    // This is taken before a size change resets the offsets. A window that was scrolled therefore
    // still gets its visible box refreshed after paint().
    const bool scrolled = _oGraphics->_nScrollOffsX > 0 || _oGraphics->_nScrollOffsY > 0;
    bool changed = false;
    if (width && *width > 0 && whole(*width) != _nCanvasWidth) {
        _nCanvasWidth = whole(*width);
        _oGraphics->_nWidth = _nCanvasWidth;
        changed = true;
    }
    if (height && *height > 0 && whole(*height) != _nCanvasHeight) {
        _nCanvasHeight = whole(*height);
        _oGraphics->_nHeight = _nCanvasHeight;
        changed = true;
    }
    // After a new size the bars are reconsidered, and both thumbs and offsets return to the
    // lower-left corner before the clip is set for the new size.
    if (changed) {
        toggleScrollBars();
        if (_oHScrollBar)
            _oHScrollBar->ThumbPosition(0);
        if (_oVScrollBar)
            _oVScrollBar->ThumbPosition(100);
        _oGraphics->_nScrollOffsX = 0;
        _oGraphics->_nScrollOffsY = 0;
        _nHScrollPos = 0;
        _nVScrollPos = 0;
        clipToCanvasAndView(visibleSize());
    }
    _oGraphics->internSetDevPar();
    // paintNewEnds is reached whatever the visibility test gives, so each paintNewBegins has its
    // end.
    paintNewBegins();
    if (!IsIconic() && IsVisible()) {
        const SIZE now = visibleSize();
        paint();
        if (scrolled)
            _oGraphics->internRefresh(BoundingBox(0, 0, now.cx, now.cy));
        // What lies beyond the canvas gets the background; the picture itself stays.
        if (now.cx > _nCanvasWidth || now.cy > _nCanvasHeight)
            eraseOutsideCanvas(now);
    }
    if (paintNewEnds()) {
        _lPainted = false; // asked for again while painting: the next expose paints in full
        Repaint();
    }
}

LRESULT GScrollWindow::Dispatch(Event& event)
{
    const LRESULT result = ChildAppWindow::Dispatch(event);
    switch (event.uMsg) {
    case WM_SIZING:
        _lSizing = true;
        break;
    case WM_EXITSIZEMOVE:
        // Only a sizing drag leads to a repaint at its end. A plain move leaves _lSizing false.
        if (_lSizing)
            Repaint();
        _lSizing = false;
        break;
    case WM_SYSCOMMAND:
        if (event.wParam == SC_RESTORE || event.wParam == SC_MAXIMIZE)
            Repaint();
        break;
    case WM_TIMER:
        // Only timer id 1 with an interval above 0 is passed on to timerEvent.
        if (event.wParam == 1 && _nTimerInterval > 0)
            timerEvent(_nTimerInterval);
        break;
    default:
        break;
    }
    return result;
}

void GScrollWindow::Destroy()
{
    // The kit state is released and both bars are disabled before the base window is destroyed.
    releaseKit();
    EnableHorizontalScroll(false);
    EnableVerticalScroll(false);
    ChildAppWindow::Destroy();
}
