// The geometry of Arc, Chord and Pie, shared by the drawing calls and metafile playback.
//
// The figure lies on the ellipse inscribed in the box. It starts where the ray from the centre
// through the start point meets the ellipse and ends where the ray through the end point meets it
// (equal rays: the whole ellipse), and it runs counter-clockwise as the screen shows it, whatever
// the mapping: in device pixels (y downward) from the start ray to the end ray with the visible
// angle growing.
#pragma once

#include "platform/sys/wintypes.h"

#include <vector>

struct ArcSpan {
    double cx = 0, cy = 0; // centre
    double a = 0, b = 0;   // half axes along x and y (not negative)
    // Orientation of the coordinates against the screen: +1 where a coordinate grows to the right
    // (x) or upward (y) on the screen, -1 where it grows the other way.
    int sx = 1, sy = -1;
    // Parametric angles (radians) of the ellipse x = cx + sx a cos t, y = cy + sy b sin t: the start
    // and the sweep (0 < sweep <= 2 pi), counter-clockwise on the screen.
    double start = 0, sweep = 0;
    // The point of parameter t.
    double x(double t) const;
    double y(double t) const;
};

// The arc in coordinates whose axes lie on the screen as sx and sy say (device pixels: 1, -1).
ArcSpan arcSpan(double left, double top, double right, double bottom, double xs, double ys, double xe, double ye,
                int sx, int sy);

// The arc's points from the start ray to the end ray, rounded to whole units, close enough that no
// point lies more than about a quarter unit off; repeated points are left out.
std::vector<POINT> arcSpanPoints(const ArcSpan& span);

// The one bounding rule of every arc, for Arc, ArcTo, Chord and Pie alike, drawn directly or played
// back from a metafile: the box (logical units) is taken to device pixels and normalised there, its
// right column and bottom row left out as of every rectangle; the curve lies on the ellipse through
// the centres of the box's outer pixels, between the rays from its centre through the device points
// of the start and the end point.
struct DeviceArc {
    RECT box{};   // device pixels; right and bottom exclusive
    ArcSpan span; // device pixels (y downward)
    bool empty() const { return box.right <= box.left || box.bottom <= box.top; }
};
DeviceArc gdiDeviceArc(HDC hdc, int left, int top, int right, int bottom, int xs, int ys, int xe, int ye);

// The curve of the arc as a one-pixel polyline in device pixels (none for an empty box; an arc of one
// pixel still shows that pixel).
std::vector<POINT> deviceArcPoints(const DeviceArc& arc);

// The same polyline in the DC's logical units, for drawing through the logical calls (the pixels are
// those of the direct call wherever a logical unit is one pixel); with toCentre the centre follows
// the curve's end, closing a pie.
std::vector<POINT> gdiArcPoints(HDC hdc, int left, int top, int right, int bottom, int xs, int ys, int xe, int ye,
                                bool toCentre = false);
