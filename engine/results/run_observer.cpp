/*
 * Keeps the run's counts and the WIP's integral as the model reports changes, and cuts them into
 * sampling intervals. Each lot event first closes the intervals that ended by its time, then
 * changes the level, then counts, so events must come in time order. wipSeries completes the
 * series on a copy, so a report can be made in mid-run.
 */
#include "results/run_observer.h"

#include <algorithm>

namespace corvex::results {

// A 10-day run is sampled every 144 minutes; for a 30-minute run a hundredth is 0.3 minutes, and
// the interval becomes 1.
Ticks samplingInterval(Ticks total, int32_t chosen) {
    if (chosen > 0)
        return minutesToTicks(chosen);
    constexpr Ticks kDay = minutesToTicks(1440);
    if (total >= 100 * kDay)
        return kDay;
    return std::max<Ticks>(minutesToTicks(ticksToMinutes(total / 100)), minutesToTicks(1));
}

// An interval of at least one tick keeps the loop in closeIntervals moving forward.
RunObserver::RunObserver(Ticks warmup, Ticks sampling_interval, std::size_t toolsets)
    : warmup_(warmup), interval_(std::max<Ticks>(sampling_interval, 1)), wip_(warmup),
      queues_(toolsets, LevelClock(warmup)), processed_(toolsets, 0) {
    open_.end = interval_;
}

// Runs before the level changes, so the old level holds up to the interval's end and a change
// exactly on the boundary falls into the next interval.
void RunObserver::closeIntervals(Ticks now) {
    while (now >= open_.end) {
        const int64_t area_end = wip_.areaUpTo(open_.end);
        open_.lot_ticks = area_end - open_area_start_;
        open_.wip_end = wip_.level();
        closed_.push_back(open_);
        open_area_start_ = area_end;
        const Ticks start = open_.end;
        open_ = WipInterval{};
        open_.start = start;
        open_.end = start + interval_;
    }
}

void RunObserver::lotEntered(Ticks now, int32_t wafers) {
    closeIntervals(now);
    wip_.add(1, now);
    ++open_.lots_in;
    open_.wafers_in += wafers;
    if (now >= warmup_) {
        ++window_.lots_in;
        window_.wafers_in += wafers;
    }
}

void RunObserver::startingLot(Ticks now) {
    closeIntervals(now);
    wip_.add(1, now);
}

void RunObserver::lotLeft(Ticks now, int32_t wafers, bool finished) {
    closeIntervals(now);
    wip_.add(-1, now);
    if (!finished)
        return;
    ++open_.lots_out;
    open_.wafers_out += wafers;
    if (now >= warmup_) {
        ++window_.lots_out;
        window_.wafers_out += wafers;
    }
}

double RunObserver::meanWip(Ticks now) const {
    return now > warmup_
               ? static_cast<double>(wip_.windowArea(now)) / static_cast<double>(now - warmup_)
               : 0.0;
}

double RunObserver::meanQueue(std::size_t toolset, Ticks now) const {
    return now > warmup_ ? static_cast<double>(queues_[toolset].windowArea(now)) /
                               static_cast<double>(now - warmup_)
                         : 0.0;
}

std::vector<WipInterval> RunObserver::wipSeries(Ticks now) const {
    // Every closed interval ends at or before the last change, so at or before now; after it
    // come the open interval and any that passed without a change since.
    std::vector<WipInterval> series = closed_;
    // With intervals of 60, a last change at 50 and now at 150, the loop gives 0 to 60 with the
    // open interval's counts, then 60 to 120 and 120 to 150 with none.
    WipInterval row = open_;
    int64_t area_start = open_area_start_;
    while (row.start < now) {
        row.end = std::min(row.start + interval_, now);
        row.lot_ticks = wip_.areaUpTo(row.end) - area_start;
        row.wip_end = wip_.level();
        series.push_back(row);
        area_start = wip_.areaUpTo(row.end);
        const Ticks next = row.end;
        row = WipInterval{};
        row.start = next;
    }
    return series;
}

} // namespace corvex::results
