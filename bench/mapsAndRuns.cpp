// Speed of the map drawing loops and of an operation run against the bare library work.
//  - validity map of 1000 x 1000 meshes vs the bare coordtrans4 loop over the same mesh centres
//  - shift map of the same grid vs the bare loop over its cells
//  - ASCII-to-binary conversion of a 4-million-node file through the run vs convntvascii2bin alone
// The drawing target counts the rectangles (the painting itself belongs to the drawing context).
// Run by hand: bench_mapsAndRuns; the ratios (median of interleaved pairs, with their range) are
// printed at the end.
#include "foundation/programState.h"
#include "operations/operationRun.h"
#include "views/gridArray.h"
#include "views/mapDrawing.h"
#include "views/mapWorld.h"

#include "pravix.h"

#include "bareMeshLoop.h"
#include "benchGrid.h"

#include "pairedRatio.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>

namespace {

class CountingTarget : public KartenZiel {
public:
    void setWorldSystem(double, double) override {}
    void setWorldOrigin(double, double) override {}
    void setLineColor(COLORREF c) override { last ^= c; }
    void setFillColor(COLORREF c) override { last ^= c; }
    void paintRectangle(double x, double y, double, double, bool, int) override
    {
        ++rects;
        sum += x + y;
    }
    void paintRectangleAligned(double, double, double, double, bool) override { ++rects; }
    long rects = 0;
    double sum = 0;
    COLORREF last = 0;
};

// A binary grid of rows x cols nodes, 36" increments, from 40 N / 0 E.
std::string writeGrid(int rows, int cols)
{
    const std::string path = "/tmp/mvk_bench_" + std::to_string(rows) + "x" + std::to_string(cols) + ".gsb";
    if (::access(path.c_str(), F_OK) == 0)
        return path;
    writeBenchGrid(path, rows, cols);
    return path;
}

KartenLauf& polyLauf()
{
    static KartenLauf lauf = [] {
        KartenLauf l(KartenArt::Poly);
        const std::string f = writeGrid(1001, 1001);
        GitterArray a;
        std::string err;
        if (!ladeGitterArray(f, false, a, err))
            std::fprintf(stderr, "grid: %s\n", err.c_str());
        l.setGitter(a);
        l.setDatei(f);
        return l;
    }();
    return lauf;
}


// The bare loop over the mesh centres of the grid's sub-grid (it loads the grid itself).
pairs::Side bareSide(KartenLauf& l)
{
    const GitterZeile g = l.gitter().aZeilen[1];
    return {[&l, g] { benchmark::DoNotOptimize(bareValidityLoop(l.datei(), g)); }};
}

void BM_ValidityMapVsBareLoop(benchmark::State& st)
{
    KartenLauf& l = polyLauf();
    const KartenWelt w = berechneWelt(l.gitter(), 1000, 1000, 20);
    const pairs::Side map{[&] {
        CountingTarget t;
        KartenZahlen n = malePolyKarte(l, w, t);
        benchmark::DoNotOptimize(n);
    }};
    pairs::comparePairs(st, "validity map / bare coordtrans4 loop", 0, "for scale", map, bareSide(l), {.pairs = 5});
}

void BM_ShiftMapVsBareLoop(benchmark::State& st)
{
    KartenLauf& l = polyLauf();
    const KartenWelt w = berechneWelt(l.gitter(), 1000, 1000, 74);
    const pairs::Side map{[&] {
        CountingTarget t;
        KartenZahlen n = maleShiftKarte(l, w, 1000, 1000, 24, 50, t);
        benchmark::DoNotOptimize(n);
    }};
    pairs::comparePairs(st, "shift map / bare coordtrans4 loop", 0, "for scale", map, bareSide(l), {.pairs = 5});
}

const std::string& asciiSource()
{
    static const std::string path = [] {
        const std::string gsa = "/tmp/mvk_bench_2000x2000.gsa";
        if (::access(gsa.c_str(), F_OK) != 0)
            convntvbin2ascii(writeGrid(2000, 2000).c_str(), gsa.c_str());
        return gsa;
    }();
    return path;
}

void BM_ConvertRunVsLibrary(benchmark::State& st)
{
    const std::string& src = asciiSource();
    LaufUmgebung u;
    u.fragen = [](const std::string&) { return true; };
    u.zeigeErgebnis = [](const std::string& t) { benchmark::DoNotOptimize(t.size()); };
    std::vector<std::string> texte(100, "text #");
    const pairs::Side run{[&] {
        OperationRun r(Operation::Ascii);
        benchmark::DoNotOptimize(r.aktualisieren(LaufParameter::paar(src, "/tmp/mvk_bench_out_run.gsb"), texte, u));
    }};
    const pairs::Side library{
        [&] { benchmark::DoNotOptimize(convntvascii2bin(src.c_str(), "/tmp/mvk_bench_out_lib.gsb")); }};
    pairs::comparePairs(st, "ASCII -> binary through the run / library alone", 0, "for scale", run, library,
                        {.pairs = 5});
}

} // namespace

BENCHMARK(BM_ValidityMapVsBareLoop)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ShiftMapVsBareLoop)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ConvertRunVsLibrary)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv)
{
    setdllinit();
    return pairs::runPairedBenchmarks(argc, argv);
}
