// Speed of a conversion started through the ASCII conversion dialog (its window, result field,
// timer and switches) against convntvascii2bin alone, on a 2000 x 2000 = 4-million-node ASCII file.
// Runs on the offscreen platform. Run by hand: bench_dialogRun; the ratio is printed at the end.
#include "foundation/programState.h"
#include "operations/dlgAscii.h"
#include "platform/gui/application.h"
#include "platform/gui/formLayout.h"

#include "pravix.h"

#include "benchGrid.h"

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

std::map<std::string, double> gZeiten;

// A binary grid of rows x columns nodes, then its ASCII twin through the library.
const std::string& asciiQuelle()
{
    static const std::string gsa = [] {
        const int rows = 2000, cols = 2000;
        const std::string gsb = "/tmp/mvk_bench_dialog.gsb";
        const std::string asc = "/tmp/mvk_bench_dialog.gsa";
        if (::access(asc.c_str(), F_OK) == 0)
            return asc;
        writeBenchGrid(gsb, rows, cols);
        convntvbin2ascii(gsb.c_str(), asc.c_str());
        return asc;
    }();
    return gsa;
}

void BM_KonvertierungBibliothek(benchmark::State& st)
{
    const std::string& src = asciiQuelle();
    double total = 0;
    for (auto _ : st) {
        auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(convntvascii2bin(src.c_str(), "/tmp/mvk_bench_dialog_lib.gsb"));
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    gZeiten["bibliothek"] = total / static_cast<double>(st.iterations());
}

void BM_KonvertierungDialog(benchmark::State& st)
{
    const std::string& src = asciiQuelle();
    double total = 0;
    for (auto _ : st) {
        auto* d = new DlgAscii(); // deletes itself when its window goes
        d->Show();
        auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(d->aktualisieren(LaufParameter::paar(src, "/tmp/mvk_bench_dialog_run.gsb")));
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        d->butBeenden();
        ProcessPendingMessages();
    }
    gZeiten["dialog"] = total / static_cast<double>(st.iterations());
}

} // namespace

BENCHMARK(BM_KonvertierungBibliothek)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_KonvertierungDialog)->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    App app(argc, argv);
    resetProgramState();
    state.gcProgPfad = std::string(MVK_SOURCE_DIR) + "/resources/lang/";
    char folder[] = "/tmp/mvk_bench_user_XXXXXX";
    if (::mkdtemp(folder) == nullptr)
        return 1;
    state.gcUserPfad = std::string(folder) + "/";
    SetLayoutFolder(std::string(MVK_SOURCE_DIR) + "/resources/layouts/");
    setdllinit();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (gZeiten["bibliothek"] > 0)
        std::printf("ratio dialog / library = %.3f\n", gZeiten["dialog"] / gZeiten["bibliothek"]);
    return 0;
}
