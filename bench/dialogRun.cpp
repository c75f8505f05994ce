// Speed of a conversion started through the ASCII conversion dialog (its window, result field,
// timer and switches) against convntvascii2bin alone, on a 2000 x 2000 = 4-million-node ASCII file.
// Runs on the offscreen platform. Run by hand: bench_dialogRun; the ratio (median of interleaved pairs,
// with their range) is printed at the end.
#include "foundation/programState.h"
#include "operations/dlgAscii.h"
#include "platform/gui/application.h"
#include "platform/gui/formLayout.h"

#include "pravix.h"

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

void BM_DialogVsLibrary(benchmark::State& st)
{
    const std::string& src = asciiQuelle();
    DlgAscii* open = nullptr;
    // The dialog is made and shown before its run and closed after it, untimed.
    auto close = [&] {
        if (open) {
            open->butBeenden(); // deletes itself when its window goes
            ProcessPendingMessages();
            open = nullptr;
        }
    };
    const pairs::Side dialog{
        [&] { benchmark::DoNotOptimize(open->aktualisieren(LaufParameter::paar(src, "/tmp/mvk_bench_dialog_run.gsb"))); },
        [&] {
            close();
            open = new DlgAscii();
            open->Show();
        }};
    const pairs::Side library{
        [&] { benchmark::DoNotOptimize(convntvascii2bin(src.c_str(), "/tmp/mvk_bench_dialog_lib.gsb")); }, close};
    pairs::comparePairs(st, "ASCII -> binary through the dialog / library alone", 0, "for scale", dialog, library,
                        {.pairs = 5});
    close();
}

} // namespace

BENCHMARK(BM_DialogVsLibrary)->Unit(benchmark::kMillisecond)->Iterations(1);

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
    return pairs::runPairedBenchmarks(argc, argv);
}
