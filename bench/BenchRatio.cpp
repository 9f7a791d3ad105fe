/*
 * Runs the selected benchmarks through a console reporter that also remembers times, then prints a
 * throughput ratio per pair. RatioReporter fills its map while the benchmarks run, and
 * runWithRatios reads it once they have ended. Pairs are matched by full benchmark name, so a name
 * that did not run yields no line.
 */
#include "bench/BenchRatio.h"

#include "platform/sys/Allocator.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <unistd.h>

namespace bench {

namespace {

// The console report, keeping each benchmark's best CPU time per iteration (in seconds).
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    // Colours only on a terminal, so that logs stay plain.
    RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            // Aggregates such as a mean and failed runs are left out, and the iteration check
            // keeps the division below from a zero divisor.
            if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations <= 0)
                continue;
            const double seconds = run.cpu_accumulated_time / double(run.iterations);
            // Repetitions share one name: times of 5, 4 and 6 ms leave 4 ms here.
            auto [it, inserted] = best.emplace(run.benchmark_name(), seconds);
            if (!inserted && seconds < it->second)
                it->second = seconds;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    std::map<std::string, double> best;
};

} // namespace

int runWithRatios(int argc, char **argv, const std::vector<Ratio> &ratios)
{
    // As the programs run, so that a ratio is what a user gets.
    zd::applyAllocatorSettings();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    bool header = false;
    for (const Ratio &r : ratios) {
        const auto c = reporter.best.find(r.candidate);
        const auto b = reporter.best.find(r.baseline);
        if (c == reporter.best.end() || b == reporter.best.end() || c->second <= 0)
            continue;
        if (!header) {
            std::printf("\nThroughput against the baseline of the same run (goal in brackets):\n");
            header = true;
        }
        // Time per unit on each side: a baseline of 2 ms for 1,000 rows and a candidate of 20 ms
        // for 10,000 give 1.00x; with equal units, 10 ms against 20 ms gives 0.50x.
        const double ratio = (b->second / r.baselineUnits) / (c->second / r.candidateUnits);
        std::printf("  %-40s %5.2fx of %-28s", r.candidate.c_str(), ratio, r.baseline.c_str());
        if (r.goal > 0)
            std::printf(" (>= %.2fx)", r.goal);
        std::printf("\n");
        if (r.budgetMs > 0)
            std::printf("  %-40s %8.3f ms per iteration (budget %.0f ms)\n", r.candidate.c_str(),
                        c->second * 1e3, r.budgetMs);
    }
    std::fflush(stdout);
    return 0;
}

} // namespace bench
