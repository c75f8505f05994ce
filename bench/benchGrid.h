// The synthetic binary grid file the benchmarks read: one sub-grid of rows x cols nodes with 36"
// increments from 40 N / 0 E, shifts varying slowly with row and column.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

namespace benchgrid {

// One 16-byte record: the key padded with blanks to 8 bytes, then 8 bytes of value.
inline void rec(std::string& out, const char* key, const void* value)
{
    char k[8];
    std::memset(k, ' ', 8);
    std::memcpy(k, key, std::min<size_t>(8, std::strlen(key)));
    out.append(k, 8);
    out.append(static_cast<const char*>(value), 8);
}
inline void recInt(std::string& out, const char* key, int32_t v)
{
    char b[8] = {};
    std::memcpy(b, &v, 4);
    rec(out, key, b);
}
inline void recDbl(std::string& out, const char* key, double v) { rec(out, key, &v); }
inline void recTxt(std::string& out, const char* key, const char* v)
{
    char b[8];
    std::memset(b, ' ', 8);
    std::memcpy(b, v, std::min<size_t>(8, std::strlen(v)));
    rec(out, key, b);
}

} // namespace benchgrid

// Writes the grid of rows x cols nodes to path (replacing what is there).
inline void writeBenchGrid(const std::string& path, int rows, int cols)
{
    using namespace benchgrid;
    std::string out;
    recInt(out, "NUM_OREC", 11);
    recInt(out, "NUM_SREC", 11);
    recInt(out, "NUM_FILE", 1);
    recTxt(out, "GS_TYPE", "SECONDS");
    recTxt(out, "VERSION", "NTv2.0");
    recTxt(out, "SYSTEM_F", "BENCH_A");
    recTxt(out, "SYSTEM_T", "BENCH_B");
    recDbl(out, "MAJOR_F", 6378137.0);
    recDbl(out, "MINOR_F", 6356752.314);
    recDbl(out, "MAJOR_T", 6378137.0);
    recDbl(out, "MINOR_T", 6356752.314);
    recTxt(out, "SUB_NAME", "BENCH");
    recTxt(out, "PARENT", "NONE");
    recTxt(out, "CREATED", "20260101");
    recTxt(out, "UPDATED", "20260101");
    const double inc = 36.0;
    recDbl(out, "S_LAT", 40 * 3600.0);
    recDbl(out, "N_LAT", 40 * 3600.0 + (rows - 1) * inc);
    recDbl(out, "E_LONG", -((cols - 1) * inc));
    recDbl(out, "W_LONG", 0.0);
    recDbl(out, "LAT_INC", inc);
    recDbl(out, "LONG_INC", inc);
    recInt(out, "GS_COUNT", rows * cols);
    out.reserve(out.size() + static_cast<size_t>(rows) * cols * 16 + 16);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            const float v[4] = {0.5f + 0.001f * static_cast<float>(r % 100),
                                -1.0f + 0.001f * static_cast<float>(c % 100), 0.01f, 0.01f};
            out.append(reinterpret_cast<const char*>(v), 16);
        }
    const char end[8] = {};
    rec(out, "END", end);
    std::ofstream(path, std::ios::binary) << out;
}
