// What a run measures as it goes, whichever model runs: lots and wafers in and out, the WIP
// over time (as a series of sampling intervals for the whole run, and as a time average after
// the warm-up), each toolset's queue length and lots processed, and time-limit checks. The
// models tell it of every change; the result tables are computed from it and the lot table at
// the moment of the report.
#pragma once

#include "kernel/sim_time.h"
#include "results/level_clock.h"

#include <cstdint>
#include <vector>

namespace corvex::results {

// One sampling interval of the WIP series.
struct WipInterval {
    Ticks start = 0, end = 0;
    int64_t lot_ticks = 0; // the WIP's integral over the interval
    int64_t wip_end = 0;
    int64_t lots_in = 0, lots_out = 0, wafers_in = 0, wafers_out = 0;
};

// Counts of what entered or left; lots out are finished lots only (scrapped lots leave the WIP
// but are no output).
struct Flow {
    int64_t lots_in = 0, wafers_in = 0, lots_out = 0, wafers_out = 0;
};

// The WIP series' interval for a run of `total` ticks: `chosen` minutes when above 0, else a
// day, or a hundredth of a run shorter than 100 days, in whole minutes.
Ticks samplingInterval(Ticks total, int32_t chosen = 0);

class RunObserver {
public:
    RunObserver(Ticks warmup, Ticks sampling_interval, std::size_t toolsets);

    Ticks warmup() const { return warmup_; }

    // Lots. A lot that enters counts as in when it enters at or after the warm-up; out when it
    // finishes at or after it.
    void lotEntered(Ticks now, int32_t wafers);
    void lotLeft(Ticks now, int32_t wafers, bool finished);
    // A lot of the WIP the run starts with: in the fab, but not in.
    void startingLot(Ticks now);

    // Toolsets.
    void queueLength(std::size_t toolset, int32_t length, Ticks now) {
        queues_[toolset].set(length, now);
    }
    void lotProcessed(std::size_t toolset, Ticks now) {
        if (now >= warmup_)
            ++processed_[toolset];
    }

    // A time limit reached at `now`, counted when that lies after the warm-up.
    void timeLimitChecked(Ticks now, bool violated) {
        if (now < warmup_)
            return;
        ++limit_checks_;
        limit_violations_ += violated;
    }

    int64_t wip() const { return wip_.level(); }
    // In and out after the warm-up.
    const Flow& window() const { return window_; }
    // The time-average WIP from the end of the warm-up to now; 0 before it.
    double meanWip(Ticks now) const;
    double meanQueue(std::size_t toolset, Ticks now) const;
    int64_t lotsProcessed(std::size_t toolset) const { return processed_[toolset]; }
    int64_t timeLimitChecks() const { return limit_checks_; }
    int64_t timeLimitViolations() const { return limit_violations_; }
    // The series from time 0, the last interval ending at now (when now lies inside it).
    std::vector<WipInterval> wipSeries(Ticks now) const;

private:
    // Closes every sampling interval that ends at or before now.
    void closeIntervals(Ticks now);

    Ticks warmup_;
    Ticks interval_;
    LevelClock wip_;
    Flow window_;
    std::vector<WipInterval> closed_;
    WipInterval open_;
    int64_t open_area_start_ = 0; // the WIP's integral at the start of the open interval
    std::vector<LevelClock> queues_;
    std::vector<int64_t> processed_;
    int64_t limit_checks_ = 0, limit_violations_ = 0;
};

} // namespace corvex::results
