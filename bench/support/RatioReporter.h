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
