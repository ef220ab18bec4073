#pragma once

// A ratio goal that holds on a busy machine: the two sides (A, the reference, and B, the measured) are
// timed interleaved in one run, A B B A A B ..., so that a burst of load from elsewhere falls on both sides
// of a pair alike. Each side of a pair is a block of samples (its median), taken after the side was entered
// (a database opened, an application started) and warmed by one untimed sample; the pair's ratio is B / A,
// and the goal is compared with the median of the pairs' ratios, which a few disturbed pairs do not move.
//
// A benchmark measures one with `measurePairedRatio` in a single iteration and reports it with
// `reportPairedRatio`; `pairedRatioAtMost` is its goal (see RatioReporter.h).

#include "support/RatioReporter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <vector>

struct PairedSide {
    // Makes the side current (opens its database, starts its application); called again only after the
    // other side was entered. May be empty.
    std::function<void()> enter;
    // Times one sample in seconds; negative when it failed.
    std::function<double()> sample;
};

struct PairedRatio {
    double median = 0; // the median of the pairs' ratios B / A
    double aMs = 0; // the median of A's block medians
    double bMs = 0;
    std::vector<double> ratios;
    bool failed = false;
};

inline double pairedMedian(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// A sample of `runs` runs of `one` (seconds each, negative on failure), in seconds per run: for work whose
// single run is one commit, whose wait on the disk would make a pair's ratio that wait's rather than the
// work's.
inline std::function<double()> perRunOf(int runs, std::function<double()> one)
{
    return [runs, one = std::move(one)] {
        double seconds = 0;
        for (int n = 0; n < runs; ++n) {
            const double s = one();
            if (s < 0)
                return -1.0;
            seconds += s;
        }
        return seconds / runs;
    };
}

// `pairs` pairs of blocks of `perBlock` samples each, the order of A and B swapped every pair.
inline PairedRatio measurePairedRatio(int pairs, int perBlock, const PairedSide& a, const PairedSide& b)
{
    PairedRatio out;
    const PairedSide* current = nullptr;
    std::vector<double> aBlocks, bBlocks;
    auto block = [&](const PairedSide& side) -> double {
        if (current != &side) {
            if (side.enter)
                side.enter();
            current = &side;
            if (side.sample() < 0) // warm: the first sample after entering reads from disk
                return -1;
        }
        std::vector<double> samples;
        for (int i = 0; i < perBlock; ++i) {
            const double s = side.sample();
            if (s < 0)
                return -1;
            samples.push_back(s);
        }
        return pairedMedian(samples);
    };
    for (int p = 0; p < pairs && !out.failed; ++p) {
        const bool aFirst = p % 2 == 0;
        const double first = block(aFirst ? a : b);
        const double second = first < 0 ? -1 : block(aFirst ? b : a);
        if (first < 0 || second < 0) {
            out.failed = true;
            break;
        }
        const double aS = aFirst ? first : second;
        const double bS = aFirst ? second : first;
        aBlocks.push_back(aS);
        bBlocks.push_back(bS);
        out.ratios.push_back(aS > 0 ? bS / aS : 0);
    }
    out.median = pairedMedian(out.ratios);
    out.aMs = pairedMedian(aBlocks) * 1e3;
    out.bMs = pairedMedian(bBlocks) * 1e3;
    return out;
}

// The counters a paired goal reads: the median ratio, both sides' medians and the number of pairs.
inline void reportPairedRatio(benchmark::State& state, const PairedRatio& r)
{
    if (r.failed) {
        state.SkipWithError("a side of the comparison failed");
        return;
    }
    state.counters["ratio"] = r.median;
    state.counters["A_ms"] = r.aMs;
    state.counters["B_ms"] = r.bMs;
    state.counters["pairs"] = double(r.ratios.size());
    // Every pair's ratio beside the run, to see how much the machine moved them.
    std::string label = "B/A per pair:";
    char one[16];
    for (double x : r.ratios) {
        std::snprintf(one, sizeof one, x < 0.1 ? " %.3g" : " %.2f", x);
        label += one;
    }
    state.SetLabel(label);
}

// Runs the comparison once (a single iteration, timed as the whole comparison took) and reports it.
inline void runPairedRatio(benchmark::State& state, int pairs, int perBlock, const PairedSide& a, const PairedSide& b)
{
    PairedRatio r;
    for (auto _ : state)
        r = measurePairedRatio(pairs, perBlock, a, b);
    reportPairedRatio(state, r);
}

inline BenchGoal pairedRatioAtMost(std::string run, double limit)
{
    return {BenchGoal::PairedRatio, std::move(run), "ratio", limit};
}

// A paired ratio printed beside the goals, with no limit of its own: a screen against the reference workload,
// whose figure moves from one machine to another (the gate compares the screen's time with the base's instead).
inline BenchGoal pairedRatioReported(std::string run)
{
    return {BenchGoal::PairedRatio, std::move(run), "ratio", std::numeric_limits<double>::infinity()};
}
