// The gradients' colour ramp (built without fused multiply-add: see CMakeLists.txt).
#include "graphics/gradientRamp.h"

#include "graphics/graphicsTypes.h"

#include <algorithm>

// Two linear pieces that meet at intensity 10: 0.1 gives 5 - 0.04 = 4.96, 10 gives 1.0, and 20
// gives 1 - 10 × 0.09 = 0.1.
float gradientStretch(float intensity)
{
    return intensity <= 10.0f ? 5.0f - intensity * 0.4f : 1.0f - (intensity - 10.0f) * 0.09f;
}

GradientRamp::GradientRamp(COLORREF start, COLORREF end, float stretch, long bands)
    : _fSpan(stretch * static_cast<float>(bands))
{
    for (int k = 0; k < 3; ++k) {
        _aStart[k] = static_cast<int>((start >> (8 * k)) & 0xff);
        _aEnd[k] = static_cast<int>((end >> (8 * k)) & 0xff);
    }
    restart();
}

void GradientRamp::restart() { std::copy(_aStart, _aStart + 3, _aNow); }

COLORREF GradientRamp::step(long i)
{
    for (int k = 0; k < 3; ++k) {
        const int s = _aStart[k], e = _aEnd[k], p = _aNow[k];
        // A channel with equal ends, or one already at or past its end, is skipped, so once it
        // arrives it stays put for the rest of the pass.
        if (s == e || (s < e && p >= e) || (s > e && p <= e))
            continue;
        // t is i / span. With stretch 1, 200 bands and i = 50, t = 0.25, so a channel going from 0
        // to 200 moves to 50.
        const float t = 1.0f - (_fSpan - static_cast<float>(i)) / _fSpan;
        _aNow[k] = std::clamp(s + static_cast<int>(whole(static_cast<float>(e - s) * t)), 0, 255);
    }
    return RGB(static_cast<BYTE>(_aNow[0]), static_cast<BYTE>(_aNow[1]), static_cast<BYTE>(_aNow[2]));
}
