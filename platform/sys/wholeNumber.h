// The one rounding to a whole number of the program's drawing (the kit's whole() and wholeWide(),
// the metafile player and writer): to the nearest, halves away from zero, held within +-limit.
// Not-a-number gives 0, and so do the infinities unless holdInfinity (then they are held there too).
#pragma once

#include <algorithm>
#include <cmath>

inline long long wholeWithin(double v, double limit, bool holdInfinity)
{
    if (std::isnan(v) || (!holdInfinity && std::isinf(v)))
        return 0;
    return std::llround(std::clamp(v, -limit, limit));
}
