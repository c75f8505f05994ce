// The one source of random numbers of the graphics kit (random shape colours, chart values,
// fractal start values). It is process-wide: every caller draws from the same sequence.
#pragma once

#include <functional>

class KitRandom {
public:
    // Seeds the real generator with the seconds since midnight (local time).
    static void seedFromClock();
    // The next number from 0 (inclusive) to 1 (exclusive).
    static double next();
    // Replaces the source (tests inject a fixed sequence); an empty function restores the real
    // generator, which keeps its state.
    static void setSource(std::function<double()> source);
};
