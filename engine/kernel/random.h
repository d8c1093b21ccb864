// Random numbers and time distributions. Every stream (one per lot, one per machine) is
// seeded from the run's seed and its owner's identity, so a change in one part of the fab
// does not shift the draws of another: runs repeat exactly and compare fairly.
#pragma once

#include "kernel/sim_time.h"

#include <cmath>
#include <cstdint>

namespace corvex {

// SplitMix64: eight bytes of state, good enough for simulation and fast.
class RandomStream {
public:
    RandomStream() = default;
    explicit RandomStream(uint64_t seed) : state_(seed) {}
    RandomStream(uint64_t seed, uint64_t a, uint64_t b)
        : state_(mix(mix(seed ^ 0x9E3779B97F4A7C15ull) + a) ^ mix(b + 0xD1B54A32D192ED03ull)) {}

    uint64_t next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        return mix(z);
    }
    // Uniform in [0, 1).
    double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

private:
    static uint64_t mix(uint64_t z) {
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    uint64_t state_ = 0;
};

// std::llround, without the call into the maths library, for the durations drawn below: every
// one is a tick count well inside the range where the fraction x - trunc(x) is exact.
inline Ticks roundToTicks(double x) {
    if (!(x >= 0 && x < 0x1.0p62))
        return std::llround(x);
    const auto whole = static_cast<Ticks>(x);
    return whole + (x - static_cast<double>(whole) >= 0.5 ? 1 : 0);
}

// A duration: constant (what the model files give today), exponential (breakdowns), or
// uniform. Process times go through this type so that measured distributions can replace
// the constants without touching the event loop.
struct Distribution {
    enum class Kind : uint8_t { Constant, Exponential, Uniform };
    Kind kind = Kind::Constant;
    Ticks a = 0; // constant value, exponential mean, uniform low end
    Ticks b = 0; // uniform high end

    static Distribution constant(Ticks v) { return {Kind::Constant, v, 0}; }
    static Distribution exponential(Ticks mean) { return {Kind::Exponential, mean, 0}; }
    static Distribution uniform(Ticks low, Ticks high) { return {Kind::Uniform, low, high}; }

    bool isConstant() const { return kind == Kind::Constant; }

    Ticks sample(RandomStream& rng) const {
        switch (kind) {
        case Kind::Constant:
            return a;
        case Kind::Exponential:
            return roundToTicks(-static_cast<double>(a) * std::log1p(-rng.uniform()));
        case Kind::Uniform:
            return a + roundToTicks(rng.uniform() * static_cast<double>(b - a));
        }
        return a;
    }

    double mean() const {
        return kind == Kind::Uniform ? (static_cast<double>(a) + static_cast<double>(b)) / 2
                                     : static_cast<double>(a);
    }
};

} // namespace corvex
