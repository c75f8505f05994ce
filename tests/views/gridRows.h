// A binary NTv2 file of many sub-grids for the map tests, written from the public format: 16-byte
// records (8-character key, 8-byte value; integers as int32 and 4 zero bytes), little-endian, nodes
// of four float32 (latitude shift, longitude shift positive west, two accuracies) from the south-east
// corner westward along each row, rows northward, then "END".
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

// Writes `count` top-level sub-grids of 1 x 1 degree, eight to a row from 0 E 40 N eastward, rows
// northward, each of `meshes` x `meshes` meshes. The shifts grow smoothly with latitude and longitude
// (about 0.5 to 8 arc seconds), and every node has data. With the defaults: 57 sub-grids, 14,592
// meshes in the validity map and 16,473 cells in the shift map.
inline void schreibeGitterReihen(const std::string& path, int count = 57, int meshes = 16)
{
    std::string out;
    auto key = [&](const char* k) { out += (std::string(k) + "        ").substr(0, 8); };
    auto i32 = [&](const char* k, std::int32_t v) {
        key(k);
        out.append(reinterpret_cast<const char*>(&v), 4);
        out.append(4, '\0');
    };
    auto str = [&](const char* k, const std::string& v) {
        key(k);
        out += (v + "        ").substr(0, 8);
    };
    auto dbl = [&](const char* k, double v) {
        key(k);
        out.append(reinterpret_cast<const char*>(&v), 8);
    };
    auto f32 = [&](double v) {
        const float f = static_cast<float>(v);
        out.append(reinterpret_cast<const char*>(&f), 4);
    };
    i32("NUM_OREC", 11);
    i32("NUM_SREC", 11);
    i32("NUM_FILE", count);
    str("GS_TYPE", "SECONDS");
    str("VERSION", "ROWS");
    str("SYSTEM_F", "FROM");
    str("SYSTEM_T", "TO");
    dbl("MAJOR_F", 6377397.155);
    dbl("MINOR_F", 6356078.963);
    dbl("MAJOR_T", 6378137.0);
    dbl("MINOR_T", 6356752.314);
    const double inc = 3600.0 / meshes;
    for (int i = 0; i < count; ++i) {
        const double south = 40.0 + i / 8, west = i % 8;
        str("SUB_NAME", "R" + std::to_string(i));
        str("PARENT", "NONE");
        str("CREATED", "20260101");
        str("UPDATED", "");
        dbl("S_LAT", south * 3600.0);
        dbl("N_LAT", (south + 1.0) * 3600.0);
        dbl("E_LONG", -(west + 1.0) * 3600.0);
        dbl("W_LONG", -west * 3600.0);
        dbl("LAT_INC", inc);
        dbl("LONG_INC", inc);
        i32("GS_COUNT", (meshes + 1) * (meshes + 1));
        for (int r = 0; r <= meshes; ++r) {
            const double lat = south + r * inc / 3600.0;
            for (int c = 0; c <= meshes; ++c) {
                const double lon = west + 1.0 - c * inc / 3600.0;
                f32(0.5 + 0.5 * (lat - 40.0) + 0.25 * lon);
                f32(-(0.25 + 0.25 * (lat - 40.0) + 0.5 * lon));
                f32(0.125);
                f32(0.25);
            }
        }
    }
    key("END");
    out.append(8, '\0');
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(out.data(), static_cast<std::streamsize>(out.size()));
}
