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
#include <new>
#include <sys/mman.h>
#include <unistd.h>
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

namespace {

constexpr size_t kHugePage = size_t(2) << 20;

// The node memory of one loaded file: mapped from the system for this load and returned to it when
// the file is unloaded, so that no load runs in what an earlier one left behind, and asked for in
// huge pages (transparent huge pages, where the system gives them on request): a load into fresh
// memory spends most of its time on the first touch of every page, 512 times fewer when a page is
// 2 MiB. Where huge pages are off the advice is ignored and the memory comes in small pages.
// Throws std::bad_alloc when the system refuses.
void* mapNodeMemory(size_t& bytes)
{
    const size_t page = size_t(::sysconf(_SC_PAGESIZE));
    bytes = (bytes + page - 1) / page * page;
    const bool huge = bytes >= kHugePage;
    const size_t total = huge ? bytes + kHugePage : bytes; // room to start on a huge page
    void* raw = ::mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        throw std::bad_alloc();
    if (!huge)
        return raw;
    char* const first = static_cast<char*>(raw);
    char* const start = first + (kHugePage - reinterpret_cast<uintptr_t>(first) % kHugePage) % kHugePage;
    if (start > first)
        ::munmap(first, size_t(start - first));
    if (first + total > start + bytes)
        ::munmap(start + bytes, size_t(first + total - (start + bytes)));
#if defined(MADV_HUGEPAGE)
    ::madvise(start, bytes, MADV_HUGEPAGE);
#endif
    return start;
}

} // namespace

Transformer::~Transformer()
{
    if (_pNodeMemory)
        ::munmap(_pNodeMemory, _nNodeMemory);
}

std::unique_ptr<Transformer> Transformer::withHeaders(const GridFile& file)
{
    std::unique_ptr<Transformer> t(new Transformer());
    t->_fToDegrees = file.toDegrees();
    t->_aGrids.resize(file.grids.size());
    // One mapping for the shifts of every grid, each grid's part on cache lines of its own. The
    // reader has checked that the file holds every node (16 bytes each): this is at most half the
    // file's size.
    std::vector<size_t> offsets(file.grids.size());
    size_t bytes = 0;
    for (size_t i = 0; i < file.grids.size(); ++i) {
        offsets[i] = bytes;
        bytes += (size_t(file.grids[i].gsCount) * 2 * sizeof(float) + 63) / 64 * 64;
    }
    if (bytes > 0) {
        t->_pNodeMemory = mapNodeMemory(bytes);
        t->_nNodeMemory = bytes;
    }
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
        g.shifts = reinterpret_cast<float*>(static_cast<char*>(t->_pNodeMemory) + offsets[i]);
        if (s.parentIndex >= 0)
            t->_aGrids[size_t(s.parentIndex)].children.push_back(int(i));
        else
            t->_aTop.push_back(int(i));
    }
    return t;
}

// Both shifts exactly zero with a negative accuracy: no data, although the shifts are finite.
static inline bool noDataAtZero(const Node& n)
{
    uint32_t b[2];
    std::memcpy(b, n.v, sizeof b);
    return ((b[0] | b[1]) & 0x7fffffffu) == 0 && ((n.v[2] < 0.0f) | (n.v[3] < 0.0f));
}

void Transformer::Grid::markZeroNoData(size_t node)
{
    if (!zeroNoData)
        zeroNoData = std::make_unique<uint64_t[]>((size_t(rows) * size_t(cols) + 63) / 64); // zeroed
    zeroNoData[node >> 6] |= uint64_t(1) << (node & 63);
}

void Transformer::Grid::store(size_t first, const Node* nodes, size_t count, double toSeconds)
{
    float* s = shifts + 2 * first;
    size_t k = 0;
    if (toSeconds == 1.0) {
        // Shifts in seconds: the product is the value itself, bit for bit (NaN included).
#if defined(__SSE2__)
        // Four nodes at a time: their shift pairs side by side, and the zero no-data rule on the
        // transposed values.
        const __m128i magnitude = _mm_set1_epi32(0x7fffffff), none = _mm_setzero_si128();
        for (; k + 4 <= count; k += 4) {
            __m128 a = _mm_loadu_ps(nodes[k].v), b = _mm_loadu_ps(nodes[k + 1].v);
            __m128 c = _mm_loadu_ps(nodes[k + 2].v), d = _mm_loadu_ps(nodes[k + 3].v);
            _mm_storeu_ps(s + 2 * k, _mm_movelh_ps(a, b));
            _mm_storeu_ps(s + 2 * k + 4, _mm_movelh_ps(c, d));
            _MM_TRANSPOSE4_PS(a, b, c, d); // a: the four latitude shifts, b: longitude, c and d: accuracies
            const __m128i bothZero = _mm_cmpeq_epi32(
                _mm_and_si128(_mm_or_si128(_mm_castps_si128(a), _mm_castps_si128(b)), magnitude), none);
            const __m128 negative = _mm_or_ps(_mm_cmplt_ps(c, _mm_setzero_ps()), _mm_cmplt_ps(d, _mm_setzero_ps()));
            if (const int marks = _mm_movemask_ps(_mm_and_ps(_mm_castsi128_ps(bothZero), negative)))
                for (int j = 0; j < 4; ++j)
                    if (marks & (1 << j))
                        markZeroNoData(first + k + size_t(j));
        }
#endif
        for (; k < count; ++k) {
            s[2 * k] = nodes[k].v[0];
            s[2 * k + 1] = nodes[k].v[1];
            if (noDataAtZero(nodes[k]))
                markZeroNoData(first + k);
        }
        return;
    }
    for (; k < count; ++k) {
        s[2 * k] = float(nodes[k].v[0] * toSeconds);
        s[2 * k + 1] = float(nodes[k].v[1] * toSeconds);
        if (noDataAtZero(nodes[k]))
            markZeroNoData(first + k);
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
    // A node whose shift is not finite makes the result not finite below, with or without the check.
    if (checkValidity && g.zeroNoData && !(g.hasData(n1) && g.hasData(n2) && g.hasData(n3) && g.hasData(n4)))
        return false;
    const float* s = g.shifts;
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
