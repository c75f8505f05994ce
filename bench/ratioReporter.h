// For the benchmarks that compare two ways of doing one job: a console reporter that keeps each
// benchmark's time (a single run, or the median of repeated runs with --benchmark_repetitions on a
// busy machine), and a main that runs them on the offscreen platform and then prints the ratios.
#pragma once

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration || r.aggregate_name == "median")
                times[r.run_name.function_name] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    // The time of the benchmark whose name begins with prefix; 0 when it did not run.
    double time(const std::string& prefix) const
    {
        for (const auto& [name, t] : times)
            if (name.rfind(prefix, 0) == 0)
                return t;
        return 0;
    }
    // Prints "what: a / b (goal: ...)" when both ran.
    void ratio(const char* what, const std::string& a, const std::string& b, const char* goal) const
    {
        const double ta = time(a), tb = time(b);
        if (ta > 0 && tb > 0)
            std::printf("%s: %.2f (goal: %s)\n", what, ta / tb, goal);
    }
    std::map<std::string, double> times;
};

// Runs the benchmarks named on the command line (all by default), then hands the times to report.
inline int runBenchmarks(int argc, char** argv, const std::function<void(const RatioReporter&)>& report)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    report(reporter);
    benchmark::Shutdown();
    return 0;
}
