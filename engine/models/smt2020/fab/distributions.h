// The testbed's durations as the kernel's distributions. A uniform distribution's second
// parameter is its whole width or a half-width, as the run's settings say; the mean is the
// file's either way.
#pragma once

#include "kernel/random.h"
#include "models/smt2020/files/testbed.h"

#include <algorithm>

namespace corvex::testbed {

inline Distribution toDistribution(const smt2020::TimeSpec& given, bool whole_width) {
    switch (given.kind) {
    case smt2020::TimeSpec::Kind::Constant:
        return Distribution::constant(given.mean);
    case smt2020::TimeSpec::Kind::Exponential:
        return Distribution::exponential(given.mean);
    case smt2020::TimeSpec::Kind::Uniform: {
        // Kept symmetric about the mean and never below zero.
        const Ticks half = std::min(whole_width ? given.spread / 2 : given.spread, given.mean);
        return Distribution::uniform(given.mean - half, given.mean + half);
    }
    }
    return Distribution::constant(given.mean);
}

} // namespace corvex::testbed
