// Comparisons of two ways of doing one job (A, ours; B, the reference), measured so that the figure
// holds on a busy machine: both sides first run alike untimed (caches, page tables, lazily built
// state warm for both), then in interleaved pairs A, B, A, B, ...; the figure is the median of the
// per-pair ratios A / B, printed with their smallest and largest value. A drift of the machine's
// speed moves both runs of a pair, not the ratio.
//
// A comparison is a Google Benchmark of one iteration (so --benchmark_filter picks it) that calls
// comparePairs(); the benchmark's counters carry the figures and printPairedSummary() lists them
// after the run, one line per comparison, with its goal.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace pairs {

// Wall: elapsed time. Cpu: processor time of this process and of the children it waited for (the
// reference tools started as commands), user and system: on a loaded machine this is the work done,
// not the time spent waiting for a processor. Thread: processor time of the calling thread only.
enum class Clock { Wall, Cpu, Thread };

inline double seconds(Clock clock)
{
    if (clock == Clock::Cpu) {
        double total = 0;
        for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
            rusage u{};
            getrusage(who, &u);
            total += double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
        }
        return total;
    }
    timespec t{};
    clock_gettime(clock == Clock::Thread ? CLOCK_THREAD_CPUTIME_ID : CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// One side of a comparison: run is timed; prepare (optional) runs untimed before every run, the
// warm-up runs included. A side that times itself (a job run in a process of its own, which reports
// its time) gives timed instead of run: its result is the run's figure in seconds, in the clock of
// the comparison.
struct Side {
    std::function<void()> run;
    std::function<void()> prepare = {};
    std::function<double()> timed = {};
};

struct Options {
    int pairs = 7;   // at least 5
    int warmups = 1; // untimed runs of each side, A then B, before the pairs
    Clock clock = Clock::Cpu;
};

struct Result {
    std::vector<double> a, b, ratios; // seconds of each run, ratio of each pair
    double median = 0, min = 0, max = 0;
    double medianA() const { return medianOf(a); }
    double medianB() const { return medianOf(b); }
    static double medianOf(std::vector<double> v)
    {
        if (v.empty())
            return 0;
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }
};

inline double timedRun(const Side& side, Clock clock)
{
    if (side.prepare)
        side.prepare();
    if (side.timed)
        return side.timed();
    const double t0 = seconds(clock);
    side.run();
    benchmark::ClobberMemory();
    return seconds(clock) - t0;
}

inline Result measure(const Side& a, const Side& b, const Options& o = {})
{
    for (int i = 0; i < o.warmups; ++i) {
        timedRun(a, o.clock);
        timedRun(b, o.clock);
    }
    Result r;
    for (int i = 0; i < std::max(o.pairs, 5); ++i) {
        const double ta = timedRun(a, o.clock), tb = timedRun(b, o.clock);
        r.a.push_back(ta);
        r.b.push_back(tb);
        r.ratios.push_back(tb > 0 ? ta / tb : 0);
    }
    r.median = Result::medianOf(r.ratios);
    r.min = *std::min_element(r.ratios.begin(), r.ratios.end());
    r.max = *std::max_element(r.ratios.begin(), r.ratios.end());
    return r;
}

// The comparisons of this run, in the order they ran.
struct Line {
    std::string what, goal;
    double limit; // the goal: median at most this (0: a figure for scale, no goal)
    Result result;
    Clock clock;
};
inline std::vector<Line>& lines()
{
    static std::vector<Line> all;
    return all;
}

inline const char* clockName(Clock c)
{
    return c == Clock::Wall ? "wall" : c == Clock::Thread ? "thread CPU" : "CPU";
}

// Runs the pairs inside a benchmark of one iteration, sets its counters and keeps the line for the
// summary. what: "A / B" in words; limit: the largest median the goal allows (0: no goal).
inline Result comparePairs(benchmark::State& state, const std::string& what, double limit, const std::string& goal,
                           const Side& a, const Side& b, const Options& o = {})
{
    Result r;
    for (auto _ : state)
        r = measure(a, b, o);
    state.counters["ratio_median"] = r.median;
    state.counters["ratio_min"] = r.min;
    state.counters["ratio_max"] = r.max;
    state.counters["A_ms"] = r.medianA() * 1e3;
    state.counters["B_ms"] = r.medianB() * 1e3;
    lines().push_back(Line{what, goal, limit, r, o.clock});
    return r;
}

// One line per comparison: the median of the per-pair ratios, their range, the number of pairs, the
// two sides' median times and the goal.
inline void printPairedSummary()
{
    if (lines().empty())
        return;
    std::printf("\nRatios A / B, median of interleaved pairs [min - max]:\n");
    for (const Line& l : lines()) {
        const Result& r = l.result;
        std::printf("  %-58s %7.3f  [%.3f - %.3f]  %zu pairs, %.4g / %.4g s %s", l.what.c_str(), r.median, r.min,
                    r.max, r.ratios.size(), r.medianA(), r.medianB(), clockName(l.clock));
        if (l.limit > 0)
            std::printf("  goal %s: %s\n", l.goal.c_str(), r.median <= l.limit ? "met" : "MISSED");
        else
            std::printf("  (%s)\n", l.goal.c_str());
    }
}

// Runs the benchmarks named on the command line (all by default) and prints the summary.
inline int runPairedBenchmarks(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printPairedSummary();
    return 0;
}

} // namespace pairs
