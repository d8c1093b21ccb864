// The testbed's durations as the kernel's distributions. A uniform distribution's second
// parameter is its whole width or a half-width, as the run's settings say; the mean is the
// file's either way.
#pragma once

#include "kernel/random.h"
#include "smt2020/testbed.h"

#include <algorithm>

namespace corvex::testbed {

inline Distribution toDistribution(const smt2020::TimeSpec& spec, bool whole_width) {
    switch (spec.kind) {
    case smt2020::TimeSpec::Kind::Constant:
        return Distribution::constant(spec.mean);
    case smt2020::TimeSpec::Kind::Exponential:
        return Distribution::exponential(spec.mean);
    case smt2020::TimeSpec::Kind::Uniform: {
        // Kept symmetric about the mean and never below zero.
        const Ticks half = std::min(whole_width ? spec.spread / 2 : spec.spread, spec.mean);
        return Distribution::uniform(spec.mean - half, spec.mean + half);
    }
    }
    return Distribution::constant(spec.mean);
}

} // namespace corvex::testbed
