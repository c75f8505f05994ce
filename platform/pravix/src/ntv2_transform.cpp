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
#include <limits>
#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

namespace pravix {

std::unique_ptr<Transformer> Transformer::load(const std::string& path, Error& error)
{
    auto source = FileSource::open(path, error);
    if (!source)
        return nullptr;
    return read(*source, error);
}

std::unique_ptr<Transformer> Transformer::read(ByteSource& source, Error& error, size_t blockNodes)
{
    GridFile file;
    if (!readBinaryHeaders(source, file, error)) // checks, among all else, that every node is in the file
        return nullptr;
    std::unique_ptr<Transformer> t = withHeaders(file);
    const double toSeconds = file.shiftToSeconds();
    blockNodes = std::max<size_t>(blockNodes, 1);
    uint64_t largest = 0;
    for (const SubGrid& s : file.grids)
        largest = std::max(largest, uint64_t(s.gsCount));
    std::vector<Node> block(size_t(std::min<uint64_t>(largest, blockNodes)));
    for (size_t i = 0; i < file.grids.size(); ++i) {
        const size_t count = size_t(file.grids[i].gsCount);
        for (size_t first = 0; first < count; first += block.size()) {
            const size_t n = std::min(block.size(), count - first);
            if (!readBinaryNodes(source, file, i, first, n, block.data(), error))
                return nullptr;
            t->_aGrids[i].store(first, block.data(), n, toSeconds);
        }
        pulse();
    }
    return t;
}

std::unique_ptr<Transformer> Transformer::fromLoaded(LoadedFile&& loaded)
{
    std::unique_ptr<Transformer> t = withHeaders(loaded.file);
    const double toSeconds = loaded.file.shiftToSeconds();
    for (size_t i = 0; i < loaded.file.grids.size(); ++i) {
        const size_t count = size_t(loaded.file.grids[i].gsCount);
        std::vector<Node>& nodes = loaded.nodes[i];
        t->_aGrids[i].store(0, nodes.data(), std::min(nodes.size(), count), toSeconds);
        // A model without (all) its nodes: the rest carries no data.
        const Node none{{std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN(), 0, 0}};
        for (size_t k = nodes.size(); k < count; ++k)
            t->_aGrids[i].store(k, &none, 1, toSeconds);
        std::vector<Node>().swap(nodes);
    }
    return t;
}

std::unique_ptr<Transformer> Transformer::withHeaders(const GridFile& file)
{
    std::unique_ptr<Transformer> t(new Transformer());
    t->_fToDegrees = file.toDegrees();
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
        const size_t count = size_t(s.gsCount);
        g.shifts = std::make_unique_for_overwrite<float[]>(count * 2);
        g.valid = std::make_unique_for_overwrite<uint8_t[]>(count);
        if (s.parentIndex >= 0)
            t->_aGrids[size_t(s.parentIndex)].children.push_back(int(i));
        else
            t->_aTop.push_back(int(i));
    }
    return t;
}

// nodeHasData() on the bit patterns, without branches (the load's inner loop).
static inline uint8_t hasDataFlag(const Node& n)
{
    uint32_t b[4];
    std::memcpy(b, n.v, sizeof b);
    const bool finite = ((b[0] & 0x7f800000u) != 0x7f800000u) & ((b[1] & 0x7f800000u) != 0x7f800000u);
    const bool zero = ((b[0] | b[1]) & 0x7fffffffu) == 0;
    const bool negative = (n.v[2] < 0.0f) | (n.v[3] < 0.0f);
    return uint8_t(finite & !(zero & negative));
}

void Transformer::Grid::store(size_t first, const Node* nodes, size_t count, double toSeconds)
{
    float* s = shifts.get() + 2 * first;
    uint8_t* v = valid.get() + first;
    size_t k = 0;
    if (toSeconds == 1.0) {
        // Shifts in seconds: the product is the value itself, bit for bit (NaN included).
#if defined(__SSE2__)
        // Four nodes at a time: their shift pairs side by side, and the no-data rule on the
        // transposed values.
        const __m128i exponent = _mm_set1_epi32(0x7f800000), magnitude = _mm_set1_epi32(0x7fffffff);
        const __m128i one = _mm_set1_epi32(1), none = _mm_setzero_si128();
        for (; k + 4 <= count; k += 4) {
            __m128 a = _mm_loadu_ps(nodes[k].v), b = _mm_loadu_ps(nodes[k + 1].v);
            __m128 c = _mm_loadu_ps(nodes[k + 2].v), d = _mm_loadu_ps(nodes[k + 3].v);
            _mm_storeu_ps(s + 2 * k, _mm_movelh_ps(a, b));
            _mm_storeu_ps(s + 2 * k + 4, _mm_movelh_ps(c, d));
            _MM_TRANSPOSE4_PS(a, b, c, d); // a: the four latitude shifts, b: longitude, c and d: accuracies
            const __m128i lat = _mm_castps_si128(a), lon = _mm_castps_si128(b);
            const __m128i notFinite = _mm_or_si128(_mm_cmpeq_epi32(_mm_and_si128(lat, exponent), exponent),
                                                   _mm_cmpeq_epi32(_mm_and_si128(lon, exponent), exponent));
            const __m128i bothZero = _mm_cmpeq_epi32(_mm_and_si128(_mm_or_si128(lat, lon), magnitude), none);
            const __m128i negative =
                _mm_castps_si128(_mm_or_ps(_mm_cmplt_ps(c, _mm_setzero_ps()), _mm_cmplt_ps(d, _mm_setzero_ps())));
            const __m128i noData = _mm_or_si128(notFinite, _mm_and_si128(bothZero, negative));
            const __m128i flags = _mm_add_epi32(noData, one); // all ones + 1 = 0, 0 + 1 = 1
            const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(flags, none), none);
            const uint32_t four = uint32_t(_mm_cvtsi128_si32(bytes));
            std::memcpy(v + k, &four, 4);
        }
#endif
        for (; k < count; ++k) {
            s[2 * k] = nodes[k].v[0];
            s[2 * k + 1] = nodes[k].v[1];
            v[k] = hasDataFlag(nodes[k]);
        }
        return;
    }
    for (; k < count; ++k) {
        s[2 * k] = float(nodes[k].v[0] * toSeconds);
        s[2 * k + 1] = float(nodes[k].v[1] * toSeconds);
        v[k] = hasDataFlag(nodes[k]);
    }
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
    const float* s = g.shifts.get();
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
