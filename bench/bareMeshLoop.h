// The reference both map benchmarks measure against: the bare coordtrans4 loop over the mesh centres
// of one sub-grid, with the validity check on.
#pragma once

#include "views/gridArray.h"

#include "pravix.h"

#include <string>

// g: the sub-grid's row of the grid array (S, N, E, W, lat and long increment). Returns the number of
// mesh centres the library transforms.
inline long bareValidityLoop(const std::string& file, const GitterZeile& g)
{
    setntvbinaryfile(file.c_str());
    setntvpolyvalid(1);
    long valid = 0;
    const int cols = static_cast<int>((g[2] - g[3]) / g[5] + 0.5), rows = static_cast<int>((g[1] - g[0]) / g[4] + 0.5);
    for (int c = 1; c <= cols; ++c)
        for (int r = 1; r <= rows; ++r) {
            double x = 0, y = 0;
            valid += coordtrans4(g[3] + (c - 0.5) * g[5], g[0] + (r - 0.5) * g[4], 6, 208, &x, &y, 6, 209, 0) != 0;
        }
    setntvbinaryfile("");
    return valid;
}
