// Speed of the NTv2 engine against the reference tools, measured side by side in one run on a
// synthetic grid of 4 million nodes (2000 x 2000, 18" spacing):
//   - ASCII -> binary against `wc -w` on the same ASCII file (goal: at most 3 x);
//   - binary -> ASCII against `wc -w` on the ASCII file it writes (goal: at most 2 x), with
//     `od -An -tf4` on the binary file for scale;
//   - getntvheader on a 1 GB file (goal: milliseconds);
//   - convntvbin2area over the whole extent against `gdal_translate -of NTv2` (goal: not slower);
//   - coordtrans4 against PROJ's proj_trans_array with +proj=hgridshift on the same points, sorted by
//     grid cell and in random order (goal: at least 2 x PROJ's points per second, sorted);
//   - the peak memory of the two conversions (goal: does not grow with the file).
// The ratios are printed at the end. Reference tools that are missing are skipped.
#include "ntv2_io.h"
#include "pravix.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <functional>
#include <filesystem>
#include <map>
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

std::string shellQuoted(const std::string& s)
{
    return "'" + s + "'";
}

// Wall time of a shell command, best of `runs`.
double commandSeconds(const std::string& command, int runs = 3)
{
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0)
            return -1;
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
}

bool haveTool(const char* name)
{
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Peak resident memory (kB) of a fresh process (this program, started anew) that runs one conversion:
// the child reports the high-water mark of its own address space (VmHWM), which starts anew at exec.
long conversionPeakKb(const char* kind, const std::string& source, const std::string& target)
{
    std::string command = "/proc/" + std::to_string(::getpid()) + "/exe --convert " + kind + " '" + source + "' '" +
                          target + "'";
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

struct Ratio {
    double ours = 0, reference = 0;
    std::string what, goal;
};
std::map<std::string, Ratio>& ratios()
{
    static std::map<std::string, Ratio> r;
    return r;
}

double secondsPerIteration(const benchmark::State& state, std::chrono::steady_clock::duration total)
{
    return std::chrono::duration<double>(total).count() / double(state.iterations());
}

// ---------------------------------------------------------------------------------------------
void BM_AsciiToBinary(benchmark::State& state)
{
    Files& f = files();
    std::string target = (f.dir / "from-ascii.gsb").string();
    auto total = std::chrono::steady_clock::duration::zero();
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        if (convntvascii2bin(f.gsa.c_str(), target.c_str()) == 0)
            state.SkipWithError("conversion failed");
        total += std::chrono::steady_clock::now() - t0;
    }
    double ours = secondsPerIteration(state, total);
    double wc = commandSeconds("wc -w " + shellQuoted(f.gsa) + " >/dev/null");
    state.counters["wc_w_s"] = wc;
    state.counters["ratio_vs_wc"] = ours / wc;
    ratios()["1 ASCII -> binary"] = {ours, wc, "ASCII -> binary / wc -w on the ASCII file", "<= 3"};
}
BENCHMARK(BM_AsciiToBinary)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BinaryToAscii(benchmark::State& state)
{
    Files& f = files();
    std::string target = (f.dir / "from-binary.gsa").string();
    auto total = std::chrono::steady_clock::duration::zero();
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        if (convntvbin2ascii(f.gsb.c_str(), target.c_str()) == 0)
            state.SkipWithError("conversion failed");
        total += std::chrono::steady_clock::now() - t0;
    }
    double ours = secondsPerIteration(state, total);
    double wc = commandSeconds("wc -w " + shellQuoted(target) + " >/dev/null");
    double od = commandSeconds("od -An -tf4 " + shellQuoted(f.gsb) + " >/dev/null", 1);
    state.counters["wc_w_s"] = wc;
    state.counters["od_s"] = od;
    state.counters["ratio_vs_wc"] = ours / wc;
    ratios()["2 binary -> ASCII"] = {ours, wc, "binary -> ASCII / wc -w on the ASCII file written", "<= 2"};
    ratios()["2b od"] = {od, wc, "(scale) od -An -tf4 on the binary file / wc -w", "~20"};
}
BENCHMARK(BM_BinaryToAscii)->Unit(benchmark::kMillisecond)->Iterations(3);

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
    std::string target = (f.dir / "area.gsb").string();
    double north = f.south + (f.rows - 1) * f.inc / 3600, west = f.east - (f.cols - 1) * f.inc / 3600;
    auto total = std::chrono::steady_clock::duration::zero();
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        if (convntvbin2area(f.gsb.c_str(), target.c_str(), west, f.east, f.south, north) == 0)
            state.SkipWithError("extraction failed");
        total += std::chrono::steady_clock::now() - t0;
    }
    double ours = secondsPerIteration(state, total);
    if (haveTool("gdal_translate")) {
        std::string gdalOut = (f.dir / "gdal.gsb").string();
        double gdal = commandSeconds("gdal_translate -q -of NTv2 " + shellQuoted(f.gsb) + " " + shellQuoted(gdalOut) +
                                     " >/dev/null 2>&1");
        state.counters["gdal_translate_s"] = gdal;
        state.counters["ratio_vs_gdal"] = ours / gdal;
        ratios()["3 area"] = {ours, gdal, "convntvbin2area (whole extent) / gdal_translate -of NTv2", "<= 1"};
    }
}
BENCHMARK(BM_AreaWholeExtent)->Unit(benchmark::kMillisecond)->Iterations(3);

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

std::vector<std::pair<double, double>> testPoints(bool sortedByCell)
{
    Files& f = files();
    const size_t n = 1000000;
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

void transformBenchmark(benchmark::State& state, bool sorted)
{
    Files& f = files();
    auto points = testPoints(sorted);
    setntvbinaryfile(f.gsb.c_str());
    setntvpolyvalid(1);
    auto total = std::chrono::steady_clock::duration::zero();
    double sum = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        for (auto [x, y] : points) {
            double ox, oy;
            if (coordtrans4(x, y, 6, 208, &ox, &oy, 6, 209, 0))
                sum += ox + oy;
        }
        total += std::chrono::steady_clock::now() - t0;
    }
    benchmark::DoNotOptimize(sum);
    double oursPerSecond = double(points.size()) / secondsPerIteration(state, total);
    state.counters["points_per_s"] = oursPerSecond;

    Proj proj;
    if (!proj.load()) {
        setntvbinaryfile("");
        return;
    }
    void* ctx = proj.contextCreate();
    void* pj = proj.create(ctx, ("+proj=hgridshift +grids=" + f.gsb).c_str());
    if (!pj) {
        proj.contextDestroy(ctx);
        setntvbinaryfile("");
        return;
    }
    const double rad = M_PI / 180;
    std::vector<Proj::Coord> coords(points.size());
    double best = 1e30, maxDiff = 0;
    for (int run = 0; run < 3; ++run) {
        for (size_t i = 0; i < points.size(); ++i)
            coords[i] = {{points[i].first * rad, points[i].second * rad, 0, 0}};
        auto t0 = std::chrono::steady_clock::now();
        proj.transArray(pj, 1, coords.size(), coords.data());
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    for (size_t i = 0; i < points.size(); i += 997) { // the same results
        double ox, oy;
        if (coordtrans4(points[i].first, points[i].second, 6, 208, &ox, &oy, 6, 209, 0))
            maxDiff = std::max({maxDiff, std::fabs(ox - coords[i].v[0] / rad), std::fabs(oy - coords[i].v[1] / rad)});
    }
    proj.destroy(pj);
    proj.contextDestroy(ctx);
    setntvbinaryfile("");
    double projPerSecond = double(points.size()) / best;
    state.counters["proj_points_per_s"] = projPerSecond;
    state.counters["speedup_vs_proj"] = oursPerSecond / projPerSecond;
    state.counters["max_diff_deg"] = maxDiff;
    ratios()[sorted ? "4 transform sorted" : "5 transform random"] = {
        1.0 / oursPerSecond, 1.0 / projPerSecond,
        std::string("coordtrans4 time per point / proj_trans_array hgridshift, points ") +
            (sorted ? "sorted by cell" : "in random order"),
        sorted ? "<= 0.5" : "<= 0.5 (PROJ much slower here)"};
}

void BM_TransformSorted(benchmark::State& state)
{
    transformBenchmark(state, true);
}
BENCHMARK(BM_TransformSorted)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TransformRandom(benchmark::State& state)
{
    transformBenchmark(state, false);
}
BENCHMARK(BM_TransformRandom)->Unit(benchmark::kMillisecond)->Iterations(3);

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
    ratios()["6 memory bin->ASCII"] = {double(binToAsciiBig), double(binToAsciiSmall),
                                       "peak RSS of binary -> ASCII, 4M-node file / 250k-node file", "~1"};
    ratios()["7 memory ASCII->bin"] = {double(asciiToBinBig), double(asciiToBinSmall),
                                       "peak RSS of ASCII -> binary, 4M-node file / 250k-node file", "~1"};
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
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nRatios, measured side by side in this run (ours / reference):\n");
    for (const auto& [key, r] : ratios())
        std::printf("  %-62s %8.3f  (%.4g / %.4g; goal %s)\n", r.what.c_str(), r.ours / r.reference, r.ours,
                    r.reference, r.goal.c_str());
    std::error_code ec;
    fs::remove_all(files().dir, ec);
    return 0;
}
