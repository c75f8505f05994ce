// Speed of the two long maps painted for real: the validity-area map and the shift map of one
// sub-grid of 1000 x 1000 meshes, drawn through the drawing context on a 1000 x 1000 memory canvas
// (with the pending messages handed on once per mesh column, as on the screen), against the bare
// coordtrans4 loop over the same mesh centres, in interleaved pairs. Run by hand: bench_mapsPainted;
// the ratios (median of the pairs, with their range) are printed at the end (goal: at most 10 each).
#include "foundation/programState.h"
#include "graphics/canvases/gMemory.h"
#include "platform/gui/application.h"
#include "views/gridArray.h"
#include "views/mapPaint.h"

#include "pravix.h"

#include "bareMeshLoop.h"
#include "benchGrid.h"

#include "pairedRatio.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>

namespace {

// One binary sub-grid of (n + 1) x (n + 1) nodes, 36" increments, from 40 N / 0 E: n x n meshes.
std::string writeGrid(int n)
{
    const std::string path = "/tmp/mvk_bench_painted_" + std::to_string(n) + ".gsb";
    if (::access(path.c_str(), F_OK) == 0)
        return path;
    writeBenchGrid(path, n + 1, n + 1);
    return path;
}

KartenLauf laufFuer(KartenArt art)
{
    KartenLauf l(art);
    const std::string f = writeGrid(1000);
    GitterArray a;
    std::string err;
    if (!ladeGitterArray(f, false, a, err))
        std::fprintf(stderr, "grid: %s\n", err.c_str());
    l.setGitter(a);
    l.setDatei(f);
    return l;
}

class Leinwand : public GMemory {
public:
    explicit Leinwand(KartenLauf& l) : GMemory(2, 1000, 1000, false), _f(l) { _f.texte = {"", "", "", "", "g", "m"}; }
    void paint() override { zahlen = kartenPaint(_f, *_oGraphics).zahlen; }
    KartenZahlen zahlen;

private:
    KartenFenster _f;
};


void paintPairs(benchmark::State& st, KartenArt art, const char* what)
{
    KartenLauf l = laufFuer(art);
    Leinwand canvas(l);
    KartenLauf bareLauf = laufFuer(KartenArt::Poly);
    const GitterZeile g = bareLauf.gitter().aZeilen[1];
    const pairs::Side paint{[&] {
        canvas.paintNew();
        benchmark::DoNotOptimize(canvas.zahlen);
    }};
    const pairs::Side bare{[&] { benchmark::DoNotOptimize(bareValidityLoop(bareLauf.datei(), g)); }};
    pairs::comparePairs(st, what, 10.0, "at most 10.00", paint, bare, {.pairs = 5});
    st.counters["meshes"] = canvas.zahlen.fMaschen;
}

void BM_ValidityMapPaintedVsBareLoop(benchmark::State& st)
{
    paintPairs(st, KartenArt::Poly, "validity map painted / bare coordtrans4 loop");
}
void BM_ShiftMapPaintedVsBareLoop(benchmark::State& st)
{
    paintPairs(st, KartenArt::Shift, "shift map painted / bare coordtrans4 loop");
}

} // namespace

BENCHMARK(BM_ValidityMapPaintedVsBareLoop)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ShiftMapPaintedVsBareLoop)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    App app(argc, argv);
    setdllinit();
    state.gaFarben[3] = RGB(222, 240, 222);
    return pairs::runPairedBenchmarks(argc, argv);
}
