// A binary NTv2 file of many sub-grids for the map tests, made by the engine tests' builder of
// crafted files (tests/pravix/pravix_test_util.h).
#pragma once

#include "tests/pravix/pravix_test_util.h"

#include <string>

// Writes `count` top-level sub-grids of 1 x 1 degree, eight to a row from 0 E 40 N eastward, rows
// northward, each of `meshes` x `meshes` meshes. The shifts grow smoothly with latitude and longitude
// (about 0.5 to 8 arc seconds), and every node has data. With the defaults: 57 sub-grids, 14,592
// meshes in the validity map and 16,473 cells in the shift map.
inline void schreibeGitterReihen(const std::string& path, int count = 57, int meshes = 16)
{
    pravixtest::Craft file;
    file.grids.clear();
    const double inc = 3600.0 / meshes;
    for (int i = 0; i < count; ++i) {
        const double south = 40.0 + i / 8, west = i % 8;
        pravixtest::CraftGrid g;
        g.name = "R" + std::to_string(i);
        g.sLat = south * 3600.0;
        g.nLat = (south + 1.0) * 3600.0;
        g.eLong = -(west + 1.0) * 3600.0;
        g.wLong = -west * 3600.0;
        g.latInc = g.longInc = inc;
        // From the south-east corner westward along each row, rows northward.
        for (int r = 0; r <= meshes; ++r) {
            const double lat = south + r * inc / 3600.0;
            for (int c = 0; c <= meshes; ++c) {
                const double lon = west + 1.0 - c * inc / 3600.0;
                g.nodes.push_back(pravix::Node{{static_cast<float>(0.5 + 0.5 * (lat - 40.0) + 0.25 * lon),
                                                static_cast<float>(-(0.25 + 0.25 * (lat - 40.0) + 0.5 * lon)),
                                                0.125f, 0.25f}});
            }
        }
        file.grids.push_back(std::move(g));
    }
    pravixtest::writeBytes(path, file.bytes());
}
