// The fab's statistics, kept from the state changes the fab reports: the busy, down and
// maintenance clocks of every machine, the machine time of every toolset, two usage windows
// (since the end of the warm-up, since the start of the last interval), the lots finished, and
// the run's results (lots in and out, WIP, queues), which the reports are written from.
#pragma once

#include "kernel/sim_time.h"
#include "results/run_figures.h"
#include "results/run_observer.h"
#include "results/trace.h"

#include <cstdint>
#include <vector>

namespace corvex {

class FabStatistics {
public:
    FabStatistics(std::size_t toolsets, Ticks warmup_end, Ticks sampling_interval);

    // Machines. A machine is used while it processes or is down: a breakdown stops the busy
    // clock, so busy time alone would hide a toolset whose repairs make it the bottleneck.
    void machineCountChanged(int32_t toolset, int32_t count, Ticks now);
    // Inline: each event makes one or two of these calls.
    void busyStarted(int32_t toolset, int32_t machine, Ticks now) {
        clock(toolset, machine).busy.start(now);
        if (trace_)
            trace_->toolEnters(toolset, machine, results::ToolState::Busy, now);
    }
    void busyEnded(int32_t toolset, int32_t machine, Ticks now) {
        clock(toolset, machine).busy.end(now);
        if (trace_)
            trace_->toolEnters(toolset, machine, results::ToolState::Idle, now);
    }
    // Down for a repair (a breakdown) or for a maintenance.
    void downStarted(int32_t toolset, int32_t machine, bool repair, Ticks now) {
        MachineClock& c = clock(toolset, machine);
        (repair ? c.down : c.maintenance).start(now);
        if (trace_)
            trace_->toolEnters(toolset, machine,
                               repair ? results::ToolState::Down : results::ToolState::Maintenance,
                               now);
    }
    void downEnded(int32_t toolset, int32_t machine, Ticks now) {
        MachineClock& c = clock(toolset, machine);
        (c.down.running ? c.down : c.maintenance).end(now);
        if (trace_)
            trace_->toolEnters(toolset, machine, results::ToolState::Idle, now);
    }
    // The tools' states go to this trace from now on; none: to no trace.
    void traceTo(results::Trace* trace) { trace_ = trace; }
    void queueLength(int32_t toolset, int32_t length, Ticks now) {
        results_.queueLength(static_cast<std::size_t>(toolset), length, now);
    }
    void lotProcessed(int32_t toolset, Ticks now) {
        results_.lotProcessed(static_cast<std::size_t>(toolset), now);
    }

    // Lots. A lot that starts partway, or before now, was in the fab before it entered: it is
    // WIP brought in, not a lot in.
    void lotEntered(int32_t wafers, bool brought_in, Ticks now) {
        if (brought_in) {
            results_.startingLot(now);
            brought_in_ += now == 0;
        } else {
            results_.lotEntered(now, wafers);
        }
    }
    void lotScrapped(int32_t wafers, Ticks now) { results_.lotLeft(now, wafers, false); }
    void lotFinished(int32_t index, int32_t wafers, Ticks now) {
        finished_.push_back(index);
        results_.lotLeft(now, wafers, true);
    }

    // The starts of the usage windows.
    void warmupEnded(Ticks now);
    void intervalStarted(Ticks now);

    int32_t wip() const { return static_cast<int32_t>(results_.wip()); }
    int32_t outLots() const { return clampToInt32(results_.window().lots_out); }
    int32_t outWafers() const { return clampToInt32(results_.window().wafers_out); }
    const results::RunObserver& results() const { return results_; }
    int64_t broughtInAtStart() const { return brought_in_; } // lots brought in at time 0
    // A toolset's machine time since the end of the warm-up (none before it).
    results::ToolsetTimes windowTimes(int32_t toolset, Ticks now) const;
    const std::vector<int32_t>& finishedLots() const { return finished_; } // lot indexes
    // Used time as a share of machine time in percent, 0 to 100, rounded; 0 for a toolset or
    // machine the fab does not have. Since the warm-up (0 until it ends), since the start of the
    // interval, and one machine's since the start of the interval.
    int32_t lastUse(int32_t toolset, Ticks now) const;
    int32_t recentUse(int32_t toolset, Ticks now) const;
    int32_t recentMachineUse(int32_t toolset, int32_t machine, Ticks now) const;

private:
    // Time in one state: closed periods and the open one.
    struct Stopwatch {
        bool running = false;
        Ticks since = 0;
        Ticks total = 0;

        void start(Ticks now) {
            running = true;
            since = now;
        }
        void end(Ticks now) {
            running = false;
            total += now - since;
        }
        Ticks upTo(Ticks now) const { return total + (running ? now - since : 0); }
    };
    struct MachineClock {
        Stopwatch busy;
        Stopwatch down; // for a repair
        Stopwatch maintenance;
        Ticks recent_used = 0; // used time at the start of the interval

        Ticks usedUpTo(Ticks now) const {
            return busy.upTo(now) + down.upTo(now) + maintenance.upTo(now);
        }
    };
    struct ToolsetClock {
        std::vector<MachineClock> machines; // every machine it ever had
        int32_t count = 0;
        Ticks capacity_total = 0; // machine time up to capacity_since
        Ticks capacity_since = 0;
        // At the end of the warm-up.
        Ticks warm_busy = 0, warm_down = 0, warm_maintenance = 0, warm_capacity = 0;
        Ticks recent_used = 0, recent_capacity = 0;

        Ticks capacityUpTo(Ticks now) const {
            return capacity_total + count * (now - capacity_since);
        }
        Ticks usedUpTo(Ticks now) const;
    };

    MachineClock& clock(int32_t toolset, int32_t machine) {
        return toolsets_[static_cast<std::size_t>(toolset)]
            .machines[static_cast<std::size_t>(machine)];
    }
    const ToolsetClock* toolset(int32_t t) const;

    std::vector<ToolsetClock> toolsets_;
    Ticks warmup_end_ = 0;
    Ticks recent_since_ = 0;
    std::vector<int32_t> finished_;
    results::RunObserver results_;
    int64_t brought_in_ = 0;
    results::Trace* trace_ = nullptr;
};

} // namespace corvex
