// Speed of the NTv2 engine against the reference tools, measured side by side in interleaved pairs
// in one run on a synthetic grid of 4 million nodes (2000 x 2000, 18" spacing, 64 MB):
//   - ASCII -> binary against `wc -w` on the same ASCII file (goal: at most 3 x);
//   - binary -> ASCII against `wc -w` on the ASCII file it writes (goal: at most 1 x in wall time,
//     the writer's sync of the file included), with the processor times, `od -An -tf4` on the
//     binary file, and the node values' text against std::to_chars on the same values for scale;
//   - getntvheader on a 1 GB file (goal: milliseconds);
//   - convntvbin2area over the whole extent against `gdal_translate -of NTv2` (goal: not slower);
//   - coordtrans4 against PROJ's proj_trans_array with +proj=hgridshift on the same points, sorted by
//     grid cell and in random order (goal: at least 2 x PROJ's points per second, sorted);
//   - in fresh processes, as a user's run meets them (each run a process of its own, its memory never
//     touched before): the grid load (setntvbinaryfile) against a plain sequential read of the file
//     (goal: at most 3 x); the load and one pass over 100k and over 1M sorted points against PROJ's
//     proj_create and the same pass (goals: not slower, and at most 0.5 x);
//   - the peak memory of the two conversions (goal: does not grow with the file).
// Each ratio is the median of the per-pair ratios, printed with their range at the end. Reference
// tools that are missing are skipped.
#include "floatText.h"
#include "ntv2_io.h"
#include "pravix.h"

#include "pairedRatio.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <functional>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace pravix;

namespace {

// ---------------------------------------------------------------------------------------------
// Test files, made once.
struct Files {
    fs::path dir;
    std::string gsb, gsa, big;
    int32_t rows = 2000, cols = 2000;
    double south = 40.0, east = 20.0, inc = 18.0; // degrees, degrees east, arc-seconds
};

class FieldProvider final : public NodeProvider {
public:
    explicit FieldProvider(int32_t cols) : _nCols(cols) {}
    bool nodes(size_t, uint64_t first, size_t count, Node* out, Error&) override
    {
        for (size_t i = 0; i < count; ++i) {
            uint64_t k = first + i;
            double r = double(k / uint64_t(_nCols)), c = double(k % uint64_t(_nCols));
            out[i].v[0] = float(1.5 + 0.8 * std::sin(r * 0.011) + 0.3 * std::cos(c * 0.017));
            out[i].v[1] = float(-2.25 + 0.6 * std::cos(r * 0.013) - 0.4 * std::sin(c * 0.007));
            out[i].v[2] = float(0.01 + 0.001 * std::fmod(r + c, 7.0));
            out[i].v[3] = 0.02f;
        }
        return true;
    }

private:
    int32_t _nCols;
};

GridFile syntheticHeader(const Files& f, int32_t rows, int32_t cols)
{
    GridFile file;
    file.overview.numFile = 1;
    file.overview.version = "BENCH   ";
    file.overview.systemF = "SOURCE  ";
    file.overview.systemT = "TARGET  ";
    file.overview.majorF = file.overview.majorT = 6378137.0;
    file.overview.minorF = file.overview.minorT = 6356752.314;
    SubGrid g;
    g.name = "BENCH   ";
    g.sLat = f.south * 3600;
    g.nLat = g.sLat + (rows - 1) * f.inc;
    g.eLong = -f.east * 3600;
    g.wLong = g.eLong + (cols - 1) * f.inc;
    g.latInc = g.longInc = f.inc;
    g.rows = rows;
    g.cols = cols;
    g.gsCount = rows * cols;
    file.grids.push_back(g);
    return file;
}

Files& files()
{
    static Files f = [] {
        Files f;
        f.dir = fs::temp_directory_path() / ("pravix-bench-" + std::to_string(::getpid()));
        fs::create_directories(f.dir);
        f.gsb = (f.dir / "grid.gsb").string();
        f.gsa = (f.dir / "grid.gsa").string();
        f.big = (f.dir / "big.gsb").string();
        Error error;
        FieldProvider field(f.cols);
        if (!writeBinary(f.gsb, syntheticHeader(f, f.rows, f.cols), field, error) ||
            convntvbin2ascii(f.gsb.c_str(), f.gsa.c_str()) == 0) {
            std::fprintf(stderr, "cannot make the test files in %s\n", f.dir.c_str());
            std::exit(1);
        }
        // A 1 GB file: headers of a grid of 64 million nodes, the node block left sparse.
        GridFile big = syntheticHeader(f, 8192, 8192);
        std::string head = binaryOverviewBytes(big, 1) + binaryGridBytes(big.grids[0]);
        FILE* out = std::fopen(f.big.c_str(), "wb");
        std::fwrite(head.data(), 1, head.size(), out);
        std::fclose(out);
        fs::resize_file(f.big, head.size() + uint64_t(8192) * 8192 * 16 + 16);
        return f;
    }();
    return f;
}

// One word of a shell command line, whatever the path holds (a single quote as '\'').
std::string shellQuoted(const std::string& s)
{
    std::string word = "'";
    for (const char c : s)
        word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return word + "'";
}

// Runs a shell command (the reference tools); false when it fails.
bool command(const std::string& line)
{
    return std::system(line.c_str()) == 0;
}

bool haveTool(const char* name)
{
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Peak resident memory (kB) of a fresh process (this program, started anew) that runs one conversion:
// the child reports the high-water mark of its own address space (VmHWM), which starts anew at exec.
long conversionPeakKb(const char* kind, const std::string& source, const std::string& target)
{
    std::string command = "/proc/" + std::to_string(::getpid()) + "/exe --convert " + kind + " " + shellQuoted(source) +
                          " " + shellQuoted(target);
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    long kb = -1;
    if (std::fscanf(pipe, "%ld", &kb) != 1)
        kb = -1;
    return ::pclose(pipe) == 0 ? kb : -1;
}

long ownPeakKb()
{
    FILE* status = std::fopen("/proc/self/status", "r");
    char line[256];
    long kb = -1;
    while (status && std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "VmHWM: %ld", &kb) == 1)
            break;
    if (status)
        std::fclose(status);
    return kb;
}

// The peak memory figures, printed after the pairs (one measurement each: they do not vary by run).
struct MemoryRatio {
    double ours = 0, reference = 0;
    std::string what, goal;
};
std::vector<MemoryRatio>& memoryRatios()
{
    static std::vector<MemoryRatio> r;
    return r;
}

// ---------------------------------------------------------------------------------------------
void BM_AsciiToBinary(benchmark::State& state)
{
    Files& f = files();
    std::string target = (f.dir / "from-ascii.gsb").string();
    bool failed = false;
    const pairs::Side ours{[&] { failed = failed || convntvascii2bin(f.gsa.c_str(), target.c_str()) == 0; }};
    const pairs::Side wc{[&] { failed = !command("wc -w " + shellQuoted(f.gsa) + " >/dev/null") || failed; }};
    pairs::comparePairs(state, "ASCII -> binary / wc -w on the ASCII file", 3.0, "at most 3", ours, wc, {.pairs = 5});
    if (failed)
        state.SkipWithError("conversion or wc failed");
}
BENCHMARK(BM_AsciiToBinary)->Unit(benchmark::kMillisecond)->Iterations(1);

// In wall time (the writer's sync of the file included) and, for scale, in processor time.
void binaryToAscii(benchmark::State& state, pairs::Clock clock)
{
    Files& f = files();
    std::string target = (f.dir / "from-binary.gsa").string();
    bool failed = false;
    const pairs::Side ours{[&] { failed = failed || convntvbin2ascii(f.gsb.c_str(), target.c_str()) == 0; }};
    const pairs::Side wc{[&] { failed = !command("wc -w " + shellQuoted(target) + " >/dev/null") || failed; }};
    if (clock == pairs::Clock::Wall)
        pairs::comparePairs(state, "binary -> ASCII / wc -w on the ASCII file written", 1.0, "at most 1", ours, wc,
                            {.pairs = 5, .clock = clock});
    else
        pairs::comparePairs(state, "(scale) the same in processor time", 0, "about 1", ours, wc,
                            {.pairs = 5, .clock = clock});
    if (failed)
        state.SkipWithError("conversion or a reference tool failed");
}

void BM_BinaryToAscii(benchmark::State& state)
{
    binaryToAscii(state, pairs::Clock::Wall);
}
BENCHMARK(BM_BinaryToAscii)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_BinaryToAsciiCpu(benchmark::State& state)
{
    binaryToAscii(state, pairs::Clock::Cpu);
}
BENCHMARK(BM_BinaryToAsciiCpu)->Unit(benchmark::kMillisecond)->Iterations(1);

// For scale: the node values' text against the standard library's shortest text of the same
// values, the three columns that change from node to node in the grid's first million nodes.
void BM_FloatText(benchmark::State& state)
{
    std::vector<Node> nodes(1000000);
    Error error;
    FieldProvider field(files().cols);
    field.nodes(0, 0, nodes.size(), nodes.data(), error);
    std::vector<float> values;
    for (const Node& n : nodes)
        values.insert(values.end(), {n.v[0], n.v[1], n.v[2]});
    std::vector<char> out(values.size() * 32);
    size_t ourLength = 0, standardLength = 0;
    const pairs::Side ours{[&] {
        char* p = out.data();
        for (float v : values) {
            p = writeFloatText(p, v);
            *p++ = ' ';
        }
        ourLength = size_t(p - out.data());
    }};
    const pairs::Side standard{[&] {
        char* p = out.data();
        for (float v : values) {
            p = std::to_chars(p, p + 32, v).ptr;
            *p++ = ' ';
        }
        standardLength = size_t(p - out.data());
    }};
    pairs::comparePairs(state, "(scale) node value text / std::to_chars, the same values", 0, "below 1", ours, standard,
                        {.pairs = 5});
    if (ourLength != standardLength)
        state.SkipWithError("the texts differ");
}
BENCHMARK(BM_FloatText)->Unit(benchmark::kMillisecond)->Iterations(1);

// For scale: what od takes to print the binary file's numbers, against wc -w on the ASCII file.
void BM_OdVsWc(benchmark::State& state)
{
    Files& f = files();
    std::string target = (f.dir / "from-binary.gsa").string();
    if (convntvbin2ascii(f.gsb.c_str(), target.c_str()) == 0) {
        state.SkipWithError("conversion failed");
        return;
    }
    const pairs::Side od{[&] { command("od -An -tf4 " + shellQuoted(f.gsb) + " >/dev/null"); }};
    const pairs::Side wc{[&] { command("wc -w " + shellQuoted(target) + " >/dev/null"); }};
    pairs::comparePairs(state, "(scale) od -An -tf4 on the binary file / wc -w", 0, "about 20", od, wc, {.pairs = 5});
}
BENCHMARK(BM_OdVsWc)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_HeaderOf1GbFile(benchmark::State& state)
{
    Files& f = files();
    for (auto _ : state) {
        const char* text = nullptr;
        if (getntvheader(f.big.c_str(), 0, &text) == 0)
            state.SkipWithError("header failed");
        benchmark::DoNotOptimize(text);
    }
    state.counters["file_GB"] = double(fs::file_size(f.big)) / 1e9;
}
BENCHMARK(BM_HeaderOf1GbFile)->Unit(benchmark::kMillisecond);

void BM_AreaWholeExtent(benchmark::State& state)
{
    Files& f = files();
    if (!haveTool("gdal_translate")) {
        state.SkipWithError("gdal_translate is missing");
        return;
    }
    std::string target = (f.dir / "area.gsb").string(), gdalOut = (f.dir / "gdal.gsb").string();
    double north = f.south + (f.rows - 1) * f.inc / 3600, west = f.east - (f.cols - 1) * f.inc / 3600;
    bool failed = false;
    const pairs::Side ours{[&] {
        failed = failed || convntvbin2area(f.gsb.c_str(), target.c_str(), west, f.east, f.south, north) == 0;
    }};
    const pairs::Side gdal{[&] {
        failed = !command("gdal_translate -q -of NTv2 " + shellQuoted(f.gsb) + " " + shellQuoted(gdalOut) +
                          " >/dev/null 2>&1") ||
                 failed;
    }};
    pairs::comparePairs(state, "convntvbin2area (whole extent) / gdal_translate -of NTv2", 1.0, "at most 1", ours, gdal,
                        {.pairs = 5});
    if (failed)
        state.SkipWithError("extraction or gdal_translate failed");
}
BENCHMARK(BM_AreaWholeExtent)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---------------------------------------------------------------------------------------------
// PROJ through its C interface, loaded at run time (only the shared library is needed).
struct Proj {
    union Coord {
        double v[4];
    };
    void* (*contextCreate)() = nullptr;
    void (*contextDestroy)(void*) = nullptr;
    void* (*create)(void*, const char*) = nullptr;
    void* (*destroy)(void*) = nullptr;
    int (*transArray)(void*, int, size_t, Coord*) = nullptr;
    void* library = nullptr;
    bool load()
    {
        for (const char* name : {"libproj.so", "libproj.so.25", "libproj.so.22", "libproj.so.19"})
            if ((library = ::dlopen(name, RTLD_NOW)))
                break;
        if (!library)
            return false;
        contextCreate = reinterpret_cast<decltype(contextCreate)>(::dlsym(library, "proj_context_create"));
        contextDestroy = reinterpret_cast<decltype(contextDestroy)>(::dlsym(library, "proj_context_destroy"));
        create = reinterpret_cast<decltype(create)>(::dlsym(library, "proj_create"));
        destroy = reinterpret_cast<decltype(destroy)>(::dlsym(library, "proj_destroy"));
        transArray = reinterpret_cast<decltype(transArray)>(::dlsym(library, "proj_trans_array"));
        return contextCreate && contextDestroy && create && destroy && transArray;
    }
};

// n points in the grid's extent, sorted by cell or in random order (the grid's geometry only: the
// children of the fresh-process comparisons make them too).
std::vector<std::pair<double, double>> testPoints(size_t n, bool sortedByCell)
{
    const Files f;
    std::mt19937_64 random(42);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<std::pair<double, double>> points(n);
    double spanLat = (f.rows - 1) * f.inc / 3600, spanLon = (f.cols - 1) * f.inc / 3600;
    for (auto& p : points)
        p = {f.east - u(random) * spanLon, f.south + u(random) * spanLat};
    if (sortedByCell) {
        auto cell = [&](const std::pair<double, double>& p) {
            int64_t r = int64_t((p.second - f.south) * 3600 / f.inc), c = int64_t((f.east - p.first) * 3600 / f.inc);
            return r * f.cols + c;
        };
        std::sort(points.begin(), points.end(), [&](auto& a, auto& b) { return cell(a) < cell(b); });
    }
    return points;
}

// PROJ's hgridshift on the benchmark grid in a context of its own; null members when PROJ is missing.
struct ProjPipeline {
    Proj& proj;
    void* ctx = nullptr;
    void* pj = nullptr;
    explicit ProjPipeline(Proj& p) : proj(p) { ctx = proj.contextCreate(); }
    ~ProjPipeline()
    {
        drop();
        proj.contextDestroy(ctx);
    }
    ProjPipeline(const ProjPipeline&) = delete;
    ProjPipeline& operator=(const ProjPipeline&) = delete;
    bool create(const std::string& grid)
    {
        return (pj = proj.create(ctx, ("+proj=hgridshift +grids=" + grid).c_str())) != nullptr;
    }
    void drop()
    {
        if (pj)
            proj.destroy(pj);
        pj = nullptr;
    }
};

Proj* loadedProj()
{
    static Proj proj;
    static const bool ok = proj.load();
    return ok ? &proj : nullptr;
}

// One pass over the points through coordtrans4 (the grid loaded); the sum of the results.
double oursPass(const std::vector<std::pair<double, double>>& points)
{
    double sum = 0;
    for (auto [x, y] : points) {
        double ox, oy;
        if (coordtrans4(x, y, 6, 208, &ox, &oy, 6, 209, 0))
            sum += ox + oy;
    }
    return sum;
}

void toRadians(const std::vector<std::pair<double, double>>& points, std::vector<Proj::Coord>& coords)
{
    const double rad = M_PI / 180;
    coords.resize(points.size());
    for (size_t i = 0; i < points.size(); ++i)
        coords[i] = {{points[i].first * rad, points[i].second * rad, 0, 0}};
}

void transformBenchmark(benchmark::State& state, bool sorted)
{
    Files& f = files();
    Proj* proj = loadedProj();
    if (!proj) {
        state.SkipWithError("PROJ is missing");
        return;
    }
    ProjPipeline pipeline(*proj);
    if (!pipeline.create(f.gsb)) {
        state.SkipWithError("proj_create failed");
        return;
    }
    const auto points = testPoints(sorted ? 1000000 : 200000, sorted); // PROJ takes seconds for 200k in random order
    setntvbinaryfile(f.gsb.c_str());
    setntvpolyvalid(1);
    std::vector<Proj::Coord> coords;
    double sum = 0;
    const pairs::Side ours{[&] { sum += oursPass(points); }};
    const pairs::Side reference{[&] { proj->transArray(pipeline.pj, 1, coords.size(), coords.data()); },
                                [&] { toRadians(points, coords); }};
    pairs::comparePairs(state,
                        std::string("coordtrans4 / proj_trans_array hgridshift, ") +
                            (sorted ? "1M points sorted by cell" : "200k points in random order"),
                        0.5, sorted ? "at most 0.5" : "at most 0.5 (PROJ much slower here)", ours, reference);
    benchmark::DoNotOptimize(sum);
    // The same results.
    const double rad = M_PI / 180;
    double maxDiff = 0;
    for (size_t i = 0; i < points.size(); i += 997) {
        double ox, oy;
        if (coordtrans4(points[i].first, points[i].second, 6, 208, &ox, &oy, 6, 209, 0))
            maxDiff = std::max({maxDiff, std::fabs(ox - coords[i].v[0] / rad), std::fabs(oy - coords[i].v[1] / rad)});
    }
    state.counters["max_diff_deg"] = maxDiff;
    setntvbinaryfile("");
}

void BM_TransformSorted(benchmark::State& state)
{
    transformBenchmark(state, true);
}
BENCHMARK(BM_TransformSorted)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_TransformRandom(benchmark::State& state)
{
    transformBenchmark(state, false);
}
BENCHMARK(BM_TransformRandom)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---------------------------------------------------------------------------------------------
// Loads as a user meets them: every timed run is a process of its own (this program started anew
// with --fresh), so the load writes to memory the process has never touched, as the first load of a
// program's run does. A reload in one process is not measured: it may reuse pages an earlier load
// touched. The child does its set-up untimed (the points, PROJ's library and context), times its job
// and prints the wall and CPU seconds of it, its page faults and its peak resident memory; the file
// is in the page cache for both sides after the warm-up runs.
struct FreshRun {
    double wall = -1, cpu = -1;
    long faults = -1, peakKb = -1;
};

// What the children of the running comparison reported, per job, in the order they ran (the warm-up
// run first).
std::map<std::string, std::vector<FreshRun>>& freshRuns()
{
    static std::map<std::string, std::vector<FreshRun>> runs;
    return runs;
}

FreshRun freshRun(const std::string& job, const std::string& file, size_t points = 0)
{
    const std::string line = "/proc/" + std::to_string(::getpid()) + "/exe --fresh " + job + " " + shellQuoted(file) +
                             " " + std::to_string(points);
    FreshRun r;
    FILE* pipe = ::popen(line.c_str(), "r");
    if (!pipe)
        return r;
    if (std::fscanf(pipe, "%lf %lf %ld %ld", &r.wall, &r.cpu, &r.faults, &r.peakKb) != 4)
        r = FreshRun();
    if (::pclose(pipe) != 0)
        r = FreshRun();
    freshRuns()[job].push_back(r);
    return r;
}

// A side that runs job in a fresh process; the figure is the child's own processor time of the job
// (its wall time is kept for the wall-time line of the summary).
pairs::Side freshSide(const std::string& job, const std::string& file, size_t points, bool& failed)
{
    return {{}, {}, [=, &failed] {
                const FreshRun r = freshRun(job, file, points);
                failed = failed || r.wall < 0;
                return r.cpu;
            }};
}

// Runs the comparison of jobs a and b in fresh processes in processor time, adds the same pairs in
// wall time to the summary, and sets the counters: page faults of each job and peak memory of its
// process (medians).
void compareFresh(benchmark::State& state, const std::string& what, double limit, const std::string& goal,
                  const std::string& a, const std::string& b, const std::string& file, size_t points, int pairCount,
                  bool& failed)
{
    freshRuns().clear();
    const pairs::Options options{.pairs = pairCount, .warmups = 1};
    pairs::comparePairs(state, what, limit, goal, freshSide(a, file, points, failed), freshSide(b, file, points, failed),
                        options);
    const std::vector<FreshRun>& ra = freshRuns()[a];
    const std::vector<FreshRun>& rb = freshRuns()[b];
    pairs::Result wall;
    for (size_t i = size_t(options.warmups); i < ra.size() && i < rb.size(); ++i) {
        wall.a.push_back(ra[i].wall);
        wall.b.push_back(rb[i].wall);
        wall.ratios.push_back(rb[i].wall > 0 ? ra[i].wall / rb[i].wall : 0);
    }
    if (wall.ratios.empty())
        return;
    wall.median = pairs::Result::medianOf(wall.ratios);
    wall.min = *std::min_element(wall.ratios.begin(), wall.ratios.end());
    wall.max = *std::max_element(wall.ratios.begin(), wall.ratios.end());
    pairs::lines().push_back(pairs::Line{"  the same in wall time", goal, limit, wall, pairs::Clock::Wall});
    for (const auto* job : {&a, &b}) {
        std::vector<double> faults, peak;
        for (const FreshRun& r : freshRuns()[*job]) {
            faults.push_back(double(r.faults));
            peak.push_back(double(r.peakKb) / 1024);
        }
        state.counters[*job + "_faults"] = pairs::Result::medianOf(faults);
        state.counters[*job + "_peak_MB"] = pairs::Result::medianOf(peak);
    }
}

// The grid load against a plain sequential read of the same file in blocks of 1 MiB into one buffer
// (goal: at most 3 x), each in a fresh process.
void BM_FreshProcessLoadVsPlainRead(benchmark::State& state)
{
    bool failed = false;
    compareFresh(state, "fresh process: grid load (64 MB file) / plain read of it", 3.0, "at most 3", "load", "read",
                 files().gsb, 0, 9, failed);
    if (failed)
        state.SkipWithError("load or read failed");
}
BENCHMARK(BM_FreshProcessLoadVsPlainRead)->Unit(benchmark::kMillisecond)->Iterations(1);

// For scale: the grid load against reading the whole file into new memory of its size, as a loader
// that keeps the file's bytes does, each in a fresh process.
void BM_FreshProcessLoadVsReadIntoNewMemory(benchmark::State& state)
{
    bool failed = false;
    compareFresh(state, "(scale) fresh process: grid load / read of the file into new memory", 0, "for scale", "load",
                 "readnew", files().gsb, 0, 7, failed);
    if (failed)
        state.SkipWithError("load or read failed");
}
BENCHMARK(BM_FreshProcessLoadVsReadIntoNewMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

// A one-shot job in a fresh process: the grid loaded and n points sorted by cell transformed,
// against PROJ's proj_create and the same points (goals: 100k points not slower, 1M at most 0.5 x).
void freshLoadAndPoints(benchmark::State& state, size_t points, double limit, const char* goal)
{
    if (!loadedProj()) {
        state.SkipWithError("PROJ is missing");
        return;
    }
    bool failed = false;
    const std::string count =
        points >= 1000000 ? std::to_string(points / 1000000) + "M" : std::to_string(points / 1000) + "k";
    compareFresh(state, "fresh process: load + " + count + " sorted points / proj_create + the same", limit, goal,
                 "loadpoints", "projpoints", files().gsb, points, 7, failed);
    if (failed)
        state.SkipWithError("load, proj_create or a fresh process failed");
}

void BM_FreshProcessLoadAnd100kPointsVsProj(benchmark::State& state)
{
    freshLoadAndPoints(state, 100000, 1.0, "at most 1");
}
BENCHMARK(BM_FreshProcessLoadAnd100kPointsVsProj)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_FreshProcessLoadAnd1MPointsVsProj(benchmark::State& state)
{
    freshLoadAndPoints(state, 1000000, 0.5, "at most 0.5");
}
BENCHMARK(BM_FreshProcessLoadAnd1MPointsVsProj)->Unit(benchmark::kMillisecond)->Iterations(1);

// The child of a fresh-process comparison (--fresh job file points): the set-up untimed, then the
// job; prints the job's wall and CPU seconds, its page faults and the process's peak resident memory.
int freshChild(const std::string& job, const std::string& file, size_t n)
{
    std::vector<std::pair<double, double>> points;
    std::vector<Proj::Coord> coords;
    std::unique_ptr<ProjPipeline> pipeline;
    if (job == "loadpoints" || job == "projpoints")
        points = testPoints(n, true);
    if (job == "projpoints") {
        Proj* proj = loadedProj();
        if (!proj)
            return 1;
        pipeline = std::make_unique<ProjPipeline>(*proj);
        toRadians(points, coords);
    }
    auto faults = [] {
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        return u.ru_minflt + u.ru_majflt;
    };
    auto readFile = [&](bool intoNewMemory) {
        FILE* in = std::fopen(file.c_str(), "rb");
        if (!in)
            return false;
        std::setvbuf(in, nullptr, _IONBF, 0);
        const size_t size = intoNewMemory ? size_t(fs::file_size(file)) : size_t(1) << 20;
        std::unique_ptr<char[]> bytes(new char[size]);
        size_t total = 0, got;
        while ((got = std::fread(bytes.get() + (intoNewMemory ? total : 0), 1, size - (intoNewMemory ? total : 0), in)) > 0)
            total += got;
        std::fclose(in);
        benchmark::DoNotOptimize(bytes.get());
        return total == fs::file_size(file);
    };
    const long faults0 = faults();
    const double wall0 = pairs::seconds(pairs::Clock::Wall), cpu0 = pairs::seconds(pairs::Clock::Cpu);
    bool ok = false;
    double sum = 0;
    if (job == "load") {
        ok = setntvbinaryfile(file.c_str()) != 0;
    } else if (job == "read" || job == "readnew") {
        ok = readFile(job == "readnew");
    } else if (job == "loadpoints") {
        ok = setntvbinaryfile(file.c_str()) != 0;
        setntvpolyvalid(1);
        sum = oursPass(points);
    } else if (job == "projpoints") {
        ok = pipeline->create(file);
        if (ok)
            pipeline->proj.transArray(pipeline->pj, 1, coords.size(), coords.data());
    }
    benchmark::DoNotOptimize(sum);
    benchmark::ClobberMemory();
    const double wall = pairs::seconds(pairs::Clock::Wall) - wall0, cpu = pairs::seconds(pairs::Clock::Cpu) - cpu0;
    const long jobFaults = faults() - faults0;
    if (!ok)
        return 1;
    std::printf("%.9f %.9f %ld %ld\n", wall, cpu, jobFaults, ownPeakKb());
    return 0;
}

// Peak memory of the conversions: the same for a grid 16 times smaller, so it does not grow with the file.
void BM_ConversionMemory(benchmark::State& state)
{
    Files& f = files();
    std::string smallGsb = (f.dir / "small.gsb").string(), smallGsa = (f.dir / "small.gsa").string();
    Error error;
    FieldProvider field(500);
    writeBinary(smallGsb, syntheticHeader(f, 500, 500), field, error);
    long base = 0, binToAsciiBig = 0, binToAsciiSmall = 0, asciiToBinBig = 0, asciiToBinSmall = 0;
    for (auto _ : state) {
        base = conversionPeakKb("none", "-", "-");
        binToAsciiBig = conversionPeakKb("bin2ascii", f.gsb, (f.dir / "m1.gsa").string());
        binToAsciiSmall = conversionPeakKb("bin2ascii", smallGsb, smallGsa);
        asciiToBinBig = conversionPeakKb("ascii2bin", f.gsa, (f.dir / "m2.gsb").string());
        asciiToBinSmall = conversionPeakKb("ascii2bin", smallGsa, (f.dir / "m3.gsb").string());
    }
    state.counters["base_kB"] = double(base);
    state.counters["bin2ascii_4M_kB"] = double(binToAsciiBig);
    state.counters["bin2ascii_250k_kB"] = double(binToAsciiSmall);
    state.counters["ascii2bin_4M_kB"] = double(asciiToBinBig);
    state.counters["ascii2bin_250k_kB"] = double(asciiToBinSmall);
    memoryRatios() = {{double(binToAsciiBig), double(binToAsciiSmall),
                       "peak RSS of binary -> ASCII, 4M-node file / 250k-node file", "~1"},
                      {double(asciiToBinBig), double(asciiToBinSmall),
                       "peak RSS of ASCII -> binary, 4M-node file / 250k-node file", "~1"}};
}
BENCHMARK(BM_ConversionMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::string(argv[1]) == "--convert") { // child of the memory measurement
        std::string kind = argv[2];
        bool ok = kind == "bin2ascii"   ? convntvbin2ascii(argv[3], argv[4]) != 0
                  : kind == "ascii2bin" ? convntvascii2bin(argv[3], argv[4]) != 0
                                        : true;
        std::printf("%ld\n", ownPeakKb());
        return ok ? 0 : 1;
    }
    if (argc == 5 && std::string(argv[1]) == "--fresh") // child of a fresh-process comparison
        return freshChild(argv[2], argv[3], size_t(std::strtoull(argv[4], nullptr, 10)));
    const int result = pairs::runPairedBenchmarks(argc, argv);
    if (!memoryRatios().empty())
        std::printf("\nPeak memory (one measurement each):\n");
    for (const MemoryRatio& r : memoryRatios())
        std::printf("  %-62s %8.3f  (%.4g / %.4g kB; goal %s)\n", r.what.c_str(), r.ours / r.reference, r.ours,
                    r.reference, r.goal.c_str());
    std::error_code ec;
    fs::remove_all(files().dir, ec);
    return result;
}
