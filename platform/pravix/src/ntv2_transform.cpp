// Point transformation through a loaded NTv2 file.
//
// Grid choice: the first top-level grid (file order) that contains the point, then recursively the
// first child (file order) that contains it; all edges inclusive, with a tolerance of 1e-5 of the
// increments so that points on an edge computed with rounding still count as inside.
// Interpolation: bilinear in the cell whose south-east node is (floor(y), floor(x)), with x counted
// westward from E_LONG and y northward from S_LAT; points on the last row or column use the cell
// before it.
#include "ntv2_io.h"

#include <algorithm>
#include <cmath>

namespace pravix {

std::unique_ptr<Transformer> Transformer::load(const std::string& path, Error& error)
{
    LoadedFile loaded;
    if (!loadFile(path, FileKind::Binary, true, loaded, error))
        return nullptr;
    return fromLoaded(std::move(loaded));
}

std::unique_ptr<Transformer> Transformer::fromLoaded(LoadedFile&& loaded)
{
    std::unique_ptr<Transformer> t(new Transformer());
    const GridFile& file = loaded.file;
    t->_fToDegrees = file.toDegrees();
    const double toSeconds = file.shiftToSeconds();
    t->_aGrids.resize(file.grids.size());
    for (size_t i = 0; i < file.grids.size(); ++i) {
        const SubGrid& s = file.grids[i];
        Grid& g = t->_aGrids[i];
        g.south = s.sLat;
        g.north = s.nLat;
        g.east = s.eLong;
        g.west = s.wLong;
        g.latInc = s.latInc;
        g.longInc = s.longInc;
        g.rows = s.rows;
        g.cols = s.cols;
        const std::vector<Node>& nodes = loaded.nodes[i];
        g.shifts.resize(nodes.size() * 2);
        g.valid.resize(nodes.size());
        for (size_t k = 0; k < nodes.size(); ++k) {
            g.shifts[2 * k] = float(nodes[k].v[0] * toSeconds);
            g.shifts[2 * k + 1] = float(nodes[k].v[1] * toSeconds);
            g.valid[k] = nodeHasData(nodes[k]) ? 1 : 0;
        }
        std::vector<Node>().swap(loaded.nodes[i]);
        if (s.parentIndex >= 0)
            t->_aGrids[size_t(s.parentIndex)].children.push_back(int(i));
        else
            t->_aTop.push_back(int(i));
    }
    return t;
}

static inline bool contains(double south, double north, double east, double west, double latInc, double longInc,
                            double lonWest, double lat)
{
    const double eps = (latInc + longInc) * 1e-5;
    return lat >= south - eps && lat <= north + eps && lonWest >= east - eps && lonWest <= west + eps;
}

int Transformer::findGrid(double lonWest, double lat) const
{
    for (int top : _aTop) {
        const Grid& t = _aGrids[size_t(top)];
        if (!contains(t.south, t.north, t.east, t.west, t.latInc, t.longInc, lonWest, lat))
            continue;
        int current = top;
        for (;;) {
            int next = -1;
            for (int c : _aGrids[size_t(current)].children) {
                const Grid& g = _aGrids[size_t(c)];
                if (contains(g.south, g.north, g.east, g.west, g.latInc, g.longInc, lonWest, lat)) {
                    next = c;
                    break;
                }
            }
            if (next < 0)
                return current;
            current = next;
        }
    }
    return -1;
}

bool Transformer::shiftAt(double lon, double lat, double& dLat, double& dLonWest, bool checkValidity) const
{
    const double latU = lat / _fToDegrees;
    const double lonWestU = -lon / _fToDegrees;
    if (!std::isfinite(latU) || !std::isfinite(lonWestU))
        return false;
    int index = findGrid(lonWestU, latU);
    if (index < 0)
        return false;
    const Grid& g = _aGrids[size_t(index)];
    double x = (lonWestU - g.east) / g.longInc;
    double y = (latU - g.south) / g.latInc;
    double fx0 = std::floor(x), fy0 = std::floor(y);
    int32_t ix = int32_t(std::clamp(fx0, 0.0, double(g.cols - 2)));
    int32_t iy = int32_t(std::clamp(fy0, 0.0, double(g.rows - 2)));
    double fx = std::clamp(x - ix, 0.0, 1.0);
    double fy = std::clamp(y - iy, 0.0, 1.0);
    const size_t n1 = size_t(iy) * size_t(g.cols) + size_t(ix); // south-east node of the cell
    const size_t n2 = n1 + 1;                                   // south-west
    const size_t n3 = n1 + size_t(g.cols);                      // north-east
    const size_t n4 = n3 + 1;                                   // north-west
    if (checkValidity && !(g.valid[n1] && g.valid[n2] && g.valid[n3] && g.valid[n4]))
        return false;
    const float* s = g.shifts.data();
    for (int k = 0; k < 2; ++k) {
        double f1 = s[2 * n1 + k], f2 = s[2 * n2 + k], f3 = s[2 * n3 + k], f4 = s[2 * n4 + k];
        double v = f1 + (f2 - f1) * fx + (f3 - f1) * fy + (f1 + f4 - f2 - f3) * fx * fy;
        (k == 0 ? dLat : dLonWest) = v;
    }
    return std::isfinite(dLat) && std::isfinite(dLonWest);
}

bool Transformer::forward(double lon, double lat, double& lonOut, double& latOut, bool checkValidity) const
{
    double dLat, dLonWest;
    if (!shiftAt(lon, lat, dLat, dLonWest, checkValidity))
        return false;
    latOut = lat + dLat / 3600.0;
    lonOut = lon - dLonWest / 3600.0;
    return true;
}

bool Transformer::inverse(double lon, double lat, double& lonOut, double& latOut, bool checkValidity) const
{
    // Fixed point of p = target - shift(p), the grid found anew at every step.
    double dLat, dLonWest;
    if (!shiftAt(lon, lat, dLat, dLonWest, checkValidity))
        return false;
    double x = lon + dLonWest / 3600.0, y = lat - dLat / 3600.0;
    for (int i = 0; i < 50; ++i) {
        if (!shiftAt(x, y, dLat, dLonWest, checkValidity))
            return false;
        double nx = lon + dLonWest / 3600.0, ny = lat - dLat / 3600.0;
        double d = std::fabs(nx - x) + std::fabs(ny - y);
        x = nx;
        y = ny;
        if (d < 1e-13)
            break;
    }
    lonOut = x;
    latOut = y;
    return true;
}

} // namespace pravix
