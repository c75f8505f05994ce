// OBJECTSPLINE: a smooth curve y = f(x) through or near a list of points, drawn with one vertex in
// every pixel column. The curve is a cubic smoothing spline (bound 0: the natural interpolating cubic)
// computed in device units with a banded system and a secant search for the smoothing parameter.
#pragma once
#ifndef MVK_LINKS_GRAPHICS_OBJECTS
#error "graphics/objects/ is for targets that link mvk_graphics_objects"
#endif

#include "graphics/objectShape.h"

#include <array>
#include <memory>
#include <utility>
#include <vector>

class ObjectSpline : public ObjectShape {
public:
    ObjectSpline(Graphics* g, std::vector<SplinePoint> points, double smooth = 0.0);
    void draw() override;

    // Reads the points into device units: the list ends at the first point whose device x does not
    // rise strictly. Returns the number of usable points.
    int readPoints();
    ObjectSpline& calculateSpline();
    ObjectSpline& initSpline();
    ObjectSpline& substitution(double p);
    // The curve's device y at device x (within the first and last point), as a whole pixel.
    LONG getCoordinate(double x) const;
    // The vertices drawn: one per pixel column from the first to the last point, limited to the
    // columns of the canvas (plus one on each side). Empty when fewer than two points are usable.
    std::vector<POINT> vertices() const;

    // The curve's value at x, unrounded, within interval i (1-based: between points i and i + 1).
    double valueIn(int i, double x) const;
    // The weighted residual sum of the computed curve: the sum of ((y - f(x)) / dy)^2.
    double residualSum() const;

    double _fSmooth = 0.0;
    int _nCount = 0;
    std::vector<SplinePoint> _aPoints;
    // The computation's arrays grow without being filled: every element it reads it has written
    // first, and a paint of many points would otherwise clear megabytes only to overwrite them.
    template <class T> struct UnfilledAllocator : std::allocator<T> {
        template <class U> struct rebind {
            using other = UnfilledAllocator<U>;
        };
        template <class U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
        template <class U, class... Args> void construct(U* p, Args&&... args)
        {
            ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
        }
    };
    template <class T> using Unfilled = std::vector<T, UnfilledAllocator<T>>;
    // 1-based like the computation: element 0 is unused.
    Unfilled<double> _aX, _aY, _aDy, _aValue, _aFirst, _aSecond, _aThird;
    Unfilled<std::array<double, 8>> _aWork;

private:
    double residualOfSolution() const;
    double _fP = 1.0;
};
