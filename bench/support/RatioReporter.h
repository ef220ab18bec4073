#pragma once

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <string>
#include <vector>

// What a benchmark program promises: a run's time (its median, when it repeats) under a limit in
// milliseconds, a counter of a run under a limit, or one run's time at most so many times another's.
// A paired ratio (support/PairedRatio.h) is the median of ratios measured interleaved in one run, the goal
// for anything compared with something else on a machine that may be busy. Each goal is checked after the runs; a goal missed, a run missing or a run that ended in an error makes
// the program end with 1, so that `./tameio bench` fails.
struct BenchGoal {
    enum Kind { Milliseconds, Counter, Ratio, PairedRatio };
    Kind kind;
    std::string run;
    std::string other; // the counter's name, or the run of the ratio's denominator
    double limit;
};
inline BenchGoal msAtMost(std::string run, double ms) { return {BenchGoal::Milliseconds, std::move(run), {}, ms}; }
inline BenchGoal counterAtMost(std::string run, std::string counter, double limit)
{
    return {BenchGoal::Counter, std::move(run), std::move(counter), limit};
}
inline BenchGoal ratioAtMost(std::string run, std::string other, double limit)
{
    return {BenchGoal::Ratio, std::move(run), std::move(other), limit};
}
// A ratio printed beside the goals, with no limit of its own.
inline BenchGoal ratioReported(std::string run, std::string other)
{
    return {BenchGoal::Ratio, std::move(run), std::move(other), std::numeric_limits<double>::infinity()};
}

// Console output as usual, then a line per goal: "goal ... : ok" or "... : MISSED".
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // `filtered`: only some runs were asked for (--benchmark_filter), so a goal without its runs is skipped.
    RatioReporter(std::vector<BenchGoal> goals, bool filtered)
        : m_goals(std::move(goals))
        , m_filtered(filtered)
    {
    }
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred) {
                std::printf("error in %s: %s\n", r.benchmark_name().c_str(), r.error_message.c_str());
                m_failed = true;
                continue;
            }
            m_ms[r.benchmark_name()] = r.GetAdjustedRealTime() * msPerUnit(r.time_unit);
            for (const auto& [name, counter] : r.counters)
                m_counters[r.benchmark_name()][name] = counter.value;
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const BenchGoal& g : m_goals) {
            if (!m_ms.count(g.run) || (g.kind == BenchGoal::Ratio && !m_ms.count(g.other))) {
                std::printf("goal %s: not run%s\n", g.run.c_str(), m_filtered ? "" : ": MISSED");
                m_failed = m_failed || !m_filtered;
                continue;
            }
            double value = 0;
            std::string what;
            switch (g.kind) {
            case BenchGoal::Milliseconds:
                value = m_ms[g.run];
                what = g.run + " (ms)";
                break;
            case BenchGoal::Counter:
                value = m_counters[g.run][g.other];
                what = g.run + " " + g.other;
                break;
            case BenchGoal::Ratio:
                value = m_ms[g.other] > 0 ? m_ms[g.run] / m_ms[g.other] : 0;
                what = "ratio " + g.run + " / " + g.other;
                break;
            case BenchGoal::PairedRatio:
                value = m_counters[g.run][g.other];
                what = "paired ratio " + g.run + " (median B/A of "
                    + std::to_string(int(m_counters[g.run]["pairs"])) + " pairs)";
                break;
            }
            if (std::isinf(g.limit)) {
                std::printf("%s: %.2f\n", what.c_str(), value);
                continue;
            }
            const bool met = value <= g.limit;
            m_failed = m_failed || !met;
            // Ratios against the reference workload are small numbers: three significant digits.
            std::printf(value < 0.1 ? "goal %s: %.3g <= %.3g: %s\n" : "goal %s: %.2f <= %.2f: %s\n", what.c_str(), value,
                        g.limit, met ? "ok" : "MISSED");
        }
        std::fflush(stdout);
    }
    bool failed() const { return m_failed; }

private:
    static double msPerUnit(benchmark::TimeUnit unit)
    {
        switch (unit) {
        case benchmark::kNanosecond: return 1e-6;
        case benchmark::kMicrosecond: return 1e-3;
        case benchmark::kMillisecond: return 1.0;
        case benchmark::kSecond: return 1e3;
        }
        return 1.0;
    }

    std::vector<BenchGoal> m_goals;
    std::map<std::string, double> m_ms;
    std::map<std::string, std::map<std::string, double>> m_counters;
    bool m_filtered = false;
    bool m_failed = false;
};

inline bool benchFiltered(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]).rfind("--benchmark_filter", 0) == 0)
            return true;
    }
    return false;
}

#define TAMEIO_BENCHMARK_MAIN_WITH_GOALS(...)                                                          \
    int main(int argc, char** argv)                                                                    \
    {                                                                                                  \
        const bool filtered = benchFiltered(argc, argv);                                               \
        benchmark::Initialize(&argc, argv);                                                            \
        RatioReporter reporter(std::vector<BenchGoal>{__VA_ARGS__}, filtered);                         \
        benchmark::RunSpecifiedBenchmarks(&reporter);                                                  \
        benchmark::Shutdown();                                                                         \
        return reporter.failed() ? 1 : 0;                                                              \
    }
