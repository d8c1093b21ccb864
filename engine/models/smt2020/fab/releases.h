// Releases: each order starts its lots at its start time and then every interval, so many
// times, each lot due after the order's allowance; the initial WIP enters at time 0 waiting for
// its current step.
#pragma once

#include "models/smt2020/files/testbed.h"

#include <string>
#include <vector>

namespace corvex::testbed {

struct ReleasePlan {
    std::string lot_name;
    int32_t part = 0, priority = 10, wafers = 0, lots_per_release = 1;
    Ticks first = 0, interval = 0, allowance = 0;
    int32_t repeats = 0;
    int32_t done = 0; // releases so far

    Ticks nextTime() const { return first + static_cast<Ticks>(done) * interval; }
    bool more() const { return done < repeats; }
    // The name of the i-th lot (from 0) of the current release.
    std::string lotName(int32_t i) const;
};

std::vector<ReleasePlan> planReleases(const smt2020::Testbed& model);

// The allowance of a lot of `part` and `priority` entered by hand: that of the part's first
// order of that priority, else of its first order, else its raw process time three times.
Ticks allowanceFor(const std::vector<ReleasePlan>& plans, int32_t part, int32_t priority,
                   double raw_minutes);

} // namespace corvex::testbed
