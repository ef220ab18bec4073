#pragma once

// TAMEIO_BENCH_TWICE=<path>: the timed path of that name does its work twice in each sample, the 2x slowdown
// the benchmark gate must catch (docs/DEVELOPING.md lists the names).

#include "support/PairedRatio.h"

#include <QByteArray>

#include <functional>

// Whether TAMEIO_BENCH_TWICE names `path`.
inline bool benchTwice(const char* path)
{
    static const QByteArray named = qgetenv("TAMEIO_BENCH_TWICE");
    return !named.isEmpty() && named == path;
}

// One sample of the timed path `path` (seconds, negative on failure), taken twice and added when
// TAMEIO_BENCH_TWICE names it.
inline double timedPath(const char* path, const std::function<double()>& sample)
{
    const double first = sample();
    if (first < 0 || !benchTwice(path))
        return first;
    const double second = sample();
    return second < 0 ? -1.0 : first + second;
}

// A screen's side of a paired ratio against the reference, with its timed path named for the switch. A path
// of well under a millisecond is sampled `runs` times a sample (seconds per run), so that a sample is long
// enough for the machine's hiccups not to make it.
inline PairedSide namedPath(const char* path, PairedSide side, int runs = 1)
{
    std::function<double()> once = [path, sample = std::move(side.sample)] { return timedPath(path, sample); };
    return {std::move(side.enter), runs > 1 ? perRunOf(runs, std::move(once)) : std::move(once)};
}
