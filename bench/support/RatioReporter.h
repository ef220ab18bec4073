#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

// Console output as usual, then "ratio A / B: x.xx" for each pair asked, measured in the same run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(std::vector<std::pair<std::string, std::string>> pairs)
        : m_pairs(std::move(pairs))
    {
    }
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            m_times[r.benchmark_name()] = r.GetAdjustedRealTime();
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const auto& [a, b] : m_pairs) {
            if (m_times.count(a) && m_times.count(b) && m_times[b] > 0)
                std::printf("ratio %s / %s: %.2f\n", a.c_str(), b.c_str(), m_times[a] / m_times[b]);
        }
    }

    // time(a) / time(b) as measured, 0 when either did not run (a filter left it out).
    double ratio(const std::string& a, const std::string& b)
    {
        return m_times.count(a) && m_times.count(b) && m_times[b] > 0 ? m_times[a] / m_times[b] : 0.0;
    }

private:
    std::vector<std::pair<std::string, std::string>> m_pairs;
    std::map<std::string, double> m_times;
};

#define TAMEIO_BENCHMARK_MAIN_WITH_RATIOS(...)                                                         \
    int main(int argc, char** argv)                                                                    \
    {                                                                                                  \
        benchmark::Initialize(&argc, argv);                                                            \
        RatioReporter reporter(std::vector<std::pair<std::string, std::string>>{__VA_ARGS__});                                                         \
        benchmark::RunSpecifiedBenchmarks(&reporter);                                                  \
        benchmark::Shutdown();                                                                         \
        return 0;                                                                                      \
    }

// A ratio a benchmark program must reach: time(slower) / time(faster) at least `atLeast`.
struct RatioGoal {
    std::string slower;
    std::string faster;
    double atLeast;
};

// As above, and the program ends with status 1 when a goal whose two sides both ran is missed.
#define TAMEIO_BENCHMARK_MAIN_WITH_GOALS(...)                                                          \
    int main(int argc, char** argv)                                                                    \
    {                                                                                                  \
        benchmark::Initialize(&argc, argv);                                                            \
        const std::vector<RatioGoal> goals{__VA_ARGS__};                                               \
        std::vector<std::pair<std::string, std::string>> pairs;                                        \
        for (const RatioGoal& g : goals)                                                               \
            pairs.emplace_back(g.slower, g.faster);                                                    \
        RatioReporter reporter(pairs);                                                                 \
        benchmark::RunSpecifiedBenchmarks(&reporter);                                                  \
        benchmark::Shutdown();                                                                         \
        int status = 0;                                                                                \
        for (const RatioGoal& g : goals) {                                                             \
            const double r = reporter.ratio(g.slower, g.faster);                                       \
            if (r > 0 && r < g.atLeast) {                                                              \
                std::printf("goal missed: %s / %s is %.2f, below %.2f\n", g.slower.c_str(),            \
                            g.faster.c_str(), r, g.atLeast);                                           \
                status = 1;                                                                            \
            }                                                                                          \
        }                                                                                              \
        return status;                                                                                 \
    }
