// The colour ramp of the kit's gradients (the gradient canvas and the gradient area): one-pixel
// bands from a start colour towards an end colour, in 32-bit floats.
#pragma once

#include "platform/gdi/gdi.h"

// The stretch of the ramp for an intensity already limited to 0.1 ... 20: from 4.96 (slow) down
// to 0.1 (the end colour reached at a tenth of the bands).
float gradientStretch(float intensity);

class GradientRamp {
public:
    // bands: the number of bands the gradient is laid out over; stretch from gradientStretch.
    GradientRamp(COLORREF start, COLORREF end, float stretch, long bands);
    // Back to the start colour (a new pass).
    void restart();
    // The colour of band i (1, 2, ... in order): each channel moves by its share of i / (stretch x
    // bands) of the way and stops once it has reached or passed its end value.
    COLORREF step(long i);

private:
    int _aStart[3], _aEnd[3], _aNow[3];
    float _fSpan;
};
