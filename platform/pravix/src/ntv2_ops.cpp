// Conversions and operations on whole files: ASCII <-> binary, area extraction, sub-grid export and
// import, shift range. Every writer streams its nodes and goes through a temporary target file.
#include "ntv2_io.h"

#include <algorithm>
#include <cmath>

namespace pravix {

// ---------------------------------------------------------------------------------------------
// Binary -> ASCII.
bool convertBinaryToAscii(const std::string& source, const std::string& target, Error& error)
{
    auto input = FileSource::open(source, error);
    if (!input)
        return false;
    GridFile file;
    if (!readBinaryHeaders(*input, file, error) || !checkTarget(source, target, error))
        return false;
    BinaryNodeProvider provider(*input, file);
    return writeAscii(target, file, provider, error);
}

// ---------------------------------------------------------------------------------------------
// ASCII -> binary: the nodes go to the target as they are read.
namespace {

class BinaryWriterSink final : public AsciiSink {
public:
    explicit BinaryWriterSink(TargetFile& out) : _oOut(out) {}
    bool overview(const GridFile& file, Error& error) override
    {
        std::string head = binaryOverviewBytes(file, file.overview.numFile);
        return _oOut.write(head.data(), head.size(), error);
    }
    bool gridHeader(const GridFile& file, size_t grid, Error& error) override
    {
        std::string head = binaryGridBytes(file.grids[grid]);
        return _oOut.write(head.data(), head.size(), error);
    }
    bool nodes(const GridFile&, size_t, const Node* nodes, size_t count, Error& error) override
    {
        _aChunk.assign(nodes, nodes + count);
        nodesToLittleEndian(_aChunk.data(), count);
        return _oOut.write(_aChunk.data(), count * sizeof(Node), error);
    }

private:
    TargetFile& _oOut; // owned by the caller
    std::vector<Node> _aChunk;
};

} // namespace

bool convertAsciiToBinary(const std::string& source, const std::string& target, Error& error)
{
    if (!checkTarget(source, target, error))
        return false;
    GridFile file;
    TargetFile out;
    if (!out.open(target, error))
        return false;
    {
        BinaryWriterSink sink(out);
        if (!readAscii(source, file, sink, error))
            return false;
        if (file.isCanonicalOrder()) {
            return out.write(binaryEndBytes().data(), binaryEndBytes().size(), error) && out.commit(error);
        }
    }
    // Children before their parents: read once more into memory and write in canonical order.
    LoadedFile loaded;
    if (!out.restart(error) || !loadFile(source, FileKind::Ascii, true, loaded, error))
        return false;
    MemoryNodeProvider provider(loaded.nodes);
    return writeBinary(out, loaded.file, provider, error);
}

// ---------------------------------------------------------------------------------------------
// Node provider for a window of rows and columns of source sub-grids.
namespace {

struct Window {
    size_t sourceGrid;
    int32_t row0, col0; // first source row and column
    int32_t cols;       // columns of the window
};

class WindowProvider final : public NodeProvider {
public:
    WindowProvider(ByteSource& source, const GridFile& file, std::vector<Window> windows)
        : _oSource(source), _oFile(file), _aWindows(std::move(windows))
    {
    }
    bool nodes(size_t grid, uint64_t first, size_t count, Node* out, Error& error) override
    {
        const Window& w = _aWindows[grid];
        const uint64_t sourceCols = uint64_t(_oFile.grids[w.sourceGrid].cols);
        while (count > 0) {
            uint64_t r = first / uint64_t(w.cols), c = first % uint64_t(w.cols);
            size_t n = size_t(std::min<uint64_t>(count, uint64_t(w.cols) - c));
            uint64_t at = (uint64_t(w.row0) + r) * sourceCols + uint64_t(w.col0) + c;
            if (!readBinaryNodes(_oSource, _oFile, w.sourceGrid, at, n, out, error))
                return false;
            out += n;
            first += n;
            count -= n;
        }
        return true;
    }

private:
    ByteSource& _oSource;   // owned by the caller
    const GridFile& _oFile; // owned by the caller
    std::vector<Window> _aWindows;
};

std::string upperName(const std::string& s)
{
    std::string t = trimmed(s);
    for (char& c : t)
        if (c >= 'a' && c <= 'z')
            c = char(c - 32);
    return t;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Area extraction.
bool extractArea(const std::string& source, const std::string& target, double west, double east, double south,
                 double north, Error& error)
{
    if (!std::isfinite(west) || !std::isfinite(east) || !std::isfinite(south) || !std::isfinite(north) ||
        !(west < east) || !(south < north))
        return error.set(Code::AreaInvalid);
    auto input = FileSource::open(source, error);
    if (!input)
        return false;
    GridFile file;
    if (!readBinaryHeaders(*input, file, error) || !checkTarget(source, target, error))
        return false;
    const double f = file.toDegrees();
    // The area in file units, longitudes positive west.
    struct Box {
        double s, n, e, w;
    };
    const Box area{south / f, north / f, -east / f, -west / f};
    const double eps = 1e-9;

    GridFile out;
    out.overview = file.overview;
    out.units = file.units;
    std::vector<Window> windows;
    std::vector<int> newIndex(file.grids.size(), -1);
    std::vector<Box> cut(file.grids.size());
    for (size_t i : file.canonicalOrder()) {
        const SubGrid& g = file.grids[i];
        Box box = area;
        if (g.parentIndex >= 0) {
            if (newIndex[size_t(g.parentIndex)] < 0)
                continue; // its parent is not kept: a child is cut inside its cut parent
            const Box& p = cut[size_t(g.parentIndex)];
            box = {std::max(box.s, p.s), std::min(box.n, p.n), std::max(box.e, p.e), std::min(box.w, p.w)};
            if (!(box.s < box.n) || !(box.e < box.w))
                continue;
        }
        auto clampIndex = [](double v, int32_t last) { return int32_t(std::clamp(v, 0.0, double(last))); };
        int32_t r0 = clampIndex(std::floor((box.s - g.sLat) / g.latInc + eps), g.rows - 1);
        int32_t r1 = clampIndex(std::ceil((box.n - g.sLat) / g.latInc - eps), g.rows - 1);
        int32_t c0 = clampIndex(std::floor((box.e - g.eLong) / g.longInc + eps), g.cols - 1);
        int32_t c1 = clampIndex(std::ceil((box.w - g.eLong) / g.longInc - eps), g.cols - 1);
        if (r1 - r0 < 1 || c1 - c0 < 1)
            continue;
        // A node's coordinate start + k * increment, without the last-bit error of the arithmetic
        // (3012.4999999999995 for 3012.5): snapped to whole billionths of the unit when that is
        // within a few units in the last place, so no real digit is ever changed.
        auto node = [](double start, int32_t k, double inc) {
            const double v = start + k * inc;
            if (!(std::abs(v) < 1e6))
                return v;
            const double r = std::round(v * 1e9) / 1e9;
            const double ulp = std::nextafter(std::abs(v), HUGE_VAL) - std::abs(v);
            return std::abs(r - v) <= 4 * ulp ? r : v;
        };
        SubGrid n = g;
        n.sLat = r0 == 0 ? g.sLat : node(g.sLat, r0, g.latInc);
        n.nLat = r1 == g.rows - 1 ? g.nLat : node(g.sLat, r1, g.latInc);
        n.eLong = c0 == 0 ? g.eLong : node(g.eLong, c0, g.longInc);
        n.wLong = c1 == g.cols - 1 ? g.wLong : node(g.eLong, c1, g.longInc);
        n.rows = r1 - r0 + 1;
        n.cols = c1 - c0 + 1;
        n.gsCount = n.rows * n.cols;
        n.parentIndex = g.parentIndex >= 0 ? newIndex[size_t(g.parentIndex)] : -1;
        cut[i] = {n.sLat, n.nLat, n.eLong, n.wLong};
        newIndex[i] = int(out.grids.size());
        out.grids.push_back(n);
        windows.push_back({i, r0, c0, n.cols});
    }
    if (out.grids.empty())
        return error.set(Code::AreaNothing);
    out.overview.numFile = int32_t(out.grids.size());
    WindowProvider provider(*input, file, std::move(windows));
    return writeBinary(target, out, provider, error);
}

// ---------------------------------------------------------------------------------------------
// Sub-grid export: one sub-grid as a file of its own.
namespace {

// The start of an operation that takes sub-grid `grid` (from 1) of a binary source and writes
// `target`: opens the source, reads its headers into `file`, checks the grid number and that the
// target may be written. Null on failure, with the error set.
std::unique_ptr<FileSource> openGridSource(const std::string& source, const std::string& target, unsigned grid,
                                           GridFile& file, Error& error)
{
    auto input = FileSource::open(source, error);
    if (!input || !readBinaryHeaders(*input, file, error))
        return nullptr;
    if (grid < 1 || grid > file.grids.size()) {
        error.set(Code::GridNumber, std::to_string(grid), std::to_string(file.grids.size()));
        return nullptr;
    }
    if (!checkTarget(source, target, error))
        return nullptr;
    return input;
}

} // namespace

bool exportGrid(const std::string& source, const std::string& target, unsigned grid, Error& error)
{
    GridFile file;
    auto input = openGridSource(source, target, grid, file, error);
    if (!input)
        return false;
    GridFile out;
    out.overview = file.overview;
    out.overview.numFile = 1;
    out.units = file.units;
    SubGrid g = file.grids[grid - 1];
    g.parent = "NONE    ";
    g.parentIndex = -1;
    out.grids.push_back(g);
    WindowProvider provider(*input, file, {Window{grid - 1, 0, 0, g.cols}});
    return writeBinary(target, out, provider, error);
}

// ---------------------------------------------------------------------------------------------
// Sub-grid import: the sub-grid must lie inside existing grids (it becomes a child of the densest
// grid that contains it) or outside every top-level grid; a partial overlap or a name the target
// already has fails. The target is rewritten through a temporary file.
namespace {

class ImportProvider final : public NodeProvider {
public:
    ImportProvider(ByteSource& target, const GridFile& targetFile, ByteSource& source, const GridFile& sourceFile,
                   std::vector<std::pair<bool, size_t>> origin)
        : _oTarget(target), _oTargetFile(targetFile), _oSource(source), _oSourceFile(sourceFile),
          _aOrigin(std::move(origin))
    {
    }
    bool nodes(size_t grid, uint64_t first, size_t count, Node* out, Error& error) override
    {
        auto [fromSource, index] = _aOrigin[grid];
        return fromSource ? readBinaryNodes(_oSource, _oSourceFile, index, first, count, out, error)
                          : readBinaryNodes(_oTarget, _oTargetFile, index, first, count, out, error);
    }

private:
    ByteSource& _oTarget;         // owned by the caller
    const GridFile& _oTargetFile; // owned by the caller
    ByteSource& _oSource;         // owned by the caller
    const GridFile& _oSourceFile; // owned by the caller
    std::vector<std::pair<bool, size_t>> _aOrigin; // per output grid: from the source?, index there
};

} // namespace

bool importGrid(const std::string& source, const std::string& target, unsigned grid, unsigned& newGrid, Error& error)
{
    newGrid = 0;
    GridFile sourceFile;
    auto input = openGridSource(source, target, grid, sourceFile, error);
    if (!input)
        return false;
    // Locked from before the target is read until the new one is in place: an import running at the
    // same time waits and then reads what this one wrote.
    TargetFile output;
    if (!output.open(target, error))
        return false;
    auto receiver = FileSource::adopt(output.readOld(), target, error);
    if (!receiver)
        return false;
    GridFile targetFile;
    if (!readBinaryHeaders(*receiver, targetFile, error))
        return false;
    if (targetFile.units != sourceFile.units)
        return error.set(Code::ImportUnits);
    if (targetFile.grids.size() >= size_t(kMaxGrids))
        return error.set(Code::BinaryNumFile, std::to_string(targetFile.grids.size() + 1));
    SubGrid g = sourceFile.grids[grid - 1];
    const std::string name = upperName(g.name);
    for (const SubGrid& t : targetFile.grids)
        if (upperName(t.name) == name)
            return error.set(Code::ImportDuplicate, printableValue(g.name));

    // Where does it go?
    int parent = -1;
    for (size_t i = 0; i < targetFile.grids.size(); ++i) {
        const SubGrid& t = targetFile.grids[i];
        const double tol = 1e-6 * std::min(t.latInc, t.longInc);
        bool overlaps = std::min(g.nLat, t.nLat) - std::max(g.sLat, t.sLat) > tol &&
                        std::min(g.wLong, t.wLong) - std::max(g.eLong, t.eLong) > tol;
        if (!overlaps)
            continue;
        bool inside = g.sLat >= t.sLat - tol && g.nLat <= t.nLat + tol && g.eLong >= t.eLong - tol &&
                      g.wLong <= t.wLong + tol;
        if (!inside)
            return error.set(Code::ImportOverlap, std::to_string(i + 1) + " (" + printableValue(t.name) + ")");
        if (parent < 0)
            parent = int(i);
        else {
            const SubGrid& p = targetFile.grids[size_t(parent)];
            if (t.latInc * t.longInc <= p.latInc * p.longInc)
                parent = int(i);
        }
    }

    // Output order: the target's canonical order with the new grid after its parent's last
    // descendant, or at the end as a top-level grid.
    std::vector<size_t> order = targetFile.canonicalOrder();
    size_t insertAt = order.size();
    if (parent >= 0) {
        auto descends = [&](size_t i) {
            for (int p = int(i); p >= 0; p = targetFile.grids[size_t(p)].parentIndex)
                if (p == parent)
                    return true;
            return false;
        };
        for (size_t k = 0; k < order.size(); ++k)
            if (descends(order[k]))
                insertAt = k + 1;
    }
    GridFile out;
    out.overview = targetFile.overview;
    out.units = targetFile.units;
    std::vector<std::pair<bool, size_t>> origin;
    std::vector<int> newIndex(targetFile.grids.size(), -1);
    for (size_t k = 0; k <= order.size(); ++k) {
        if (k == insertAt) {
            SubGrid n = g;
            n.parent = parent >= 0 ? targetFile.grids[size_t(parent)].name : std::string("NONE    ");
            n.parentIndex = parent >= 0 ? newIndex[size_t(parent)] : -1;
            newGrid = unsigned(out.grids.size() + 1);
            out.grids.push_back(n);
            origin.push_back({true, grid - 1});
        }
        if (k == order.size())
            break;
        SubGrid t = targetFile.grids[order[k]];
        t.parentIndex = t.parentIndex >= 0 ? newIndex[size_t(t.parentIndex)] : -1;
        newIndex[order[k]] = int(out.grids.size());
        out.grids.push_back(t);
        origin.push_back({false, order[k]});
    }
    out.overview.numFile = int32_t(out.grids.size());
    ImportProvider provider(*receiver, targetFile, *input, sourceFile, std::move(origin));
    if (!writeBinary(output, out, provider, error)) {
        newGrid = 0;
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Range of the shift sizes.
namespace {

struct RangeSink final : AsciiSink {
    unsigned wanted; // 0 = all
    double factor = 1;
    double low = INFINITY, high = -INFINITY;
    explicit RangeSink(unsigned w) : wanted(w) {}
    void add(const Node* n, size_t count)
    {
        for (size_t i = 0; i < count; ++i) {
            if (!nodeHasData(n[i]))
                continue;
            double s = std::hypot(double(n[i].v[0]), double(n[i].v[1])) * factor;
            low = std::min(low, s);
            high = std::max(high, s);
        }
    }
    bool overview(const GridFile& file, Error&) override
    {
        factor = file.shiftToSeconds();
        return true;
    }
    bool nodes(const GridFile&, size_t grid, const Node* n, size_t count, Error&) override
    {
        if (wanted == 0 || grid + 1 == wanted)
            add(n, count);
        return true;
    }
};

} // namespace

bool minMaxShift(const std::string& path, FileKind kind, unsigned grid, double& low, double& high, Error& error)
{
    RangeSink sink(grid);
    GridFile file;
    if (kind == FileKind::Binary) {
        auto input = FileSource::open(path, error);
        if (!input || !readBinaryHeaders(*input, file, error))
            return false;
        if (grid > file.grids.size())
            return error.set(Code::GridNumber, std::to_string(grid), std::to_string(file.grids.size()));
        sink.factor = file.shiftToSeconds();
        BinaryNodeProvider provider(*input, file);
        std::vector<Node> chunk;
        for (size_t i = 0; i < file.grids.size(); ++i) {
            if (grid != 0 && i + 1 != grid)
                continue;
            const bool read =
                streamGridNodes(provider, i, uint64_t(file.grids[i].gsCount), chunk, error, [&](Node* nodes, size_t n) {
                    sink.add(nodes, n);
                    return true;
                });
            if (!read)
                return false;
        }
    } else {
        if (!readAscii(path, file, sink, error))
            return false;
        if (grid > file.grids.size())
            return error.set(Code::GridNumber, std::to_string(grid), std::to_string(file.grids.size()));
    }
    if (!(sink.low <= sink.high))
        return error.set(Code::GridNoData);
    low = sink.low;
    high = sink.high;
    return true;
}

} // namespace pravix
