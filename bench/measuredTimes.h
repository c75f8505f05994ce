// For the benchmarks that time their work themselves: the seconds per run by name, and the ratio of
// two of them printed at the end.
#pragma once

#include <cstdio>
#include <map>
#include <string>

inline std::map<std::string, double> gTimes;

// Prints "ratio a / b = ..." when both were measured.
inline void printRatio(const char* a, const char* b)
{
    if (gTimes.count(a) && gTimes.count(b) && gTimes[b] > 0)
        std::printf("ratio %s / %s = %.3f\n", a, b, gTimes[a] / gTimes[b]);
}
