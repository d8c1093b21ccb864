// What a run measures, kept by observing the fab's state changes: cycle times and flow
// factors per product and priority class, throughput and time-average WIP after the warm-up,
// and time-limit violations. Tool times are kept by the tools themselves.
#pragma once

#include "kernel/sim_time.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace corvex::testbed {

// Priority classes: 0 regular (10), 1 hot (20), 2 super hot (30).
constexpr int kClasses = 3;
int priorityClass(int32_t priority);

struct Percentiles {
    int64_t count = 0;
    double mean = 0, p5 = 0, median = 0, p95 = 0;
};

// Nearest-rank percentiles and the mean of `values`; sorts them.
Percentiles summarize(std::vector<float>& values);

class Statistics {
public:
    // `products` names by index; `raw_minutes[part]` the raw process time of each part.
    Statistics(std::vector<std::string> products, std::vector<double> raw_minutes, Ticks warmup);

    // Observers, called by the fab as things happen.
    void lotEntered(Ticks now);
    void lotLeft(Ticks now, int32_t part, int32_t product, int32_t priority, int32_t wafers,
                 Ticks start, Ticks due, bool finished);
    void timeLimitChecked(bool violated);
    void stepDone() { ++lot_steps_; }

    // Brings the WIP integral up to `now`.
    void advance(Ticks now);

    Ticks warmup() const { return warmup_; }
    const std::vector<std::string>& products() const { return products_; }
    // Over lots finished at or after the warm-up.
    int64_t finishedLots() const { return finished_lots_; }
    int64_t finishedWafers() const { return finished_wafers_; }
    int64_t lateLots() const { return late_lots_; }
    // Lots entering at or after the warm-up.
    int64_t enteredLots() const { return entered_lots_; }
    // Time-average lots in the fab from the warm-up to the last advance.
    double averageWip() const;
    // Cycle time in minutes and flow factor (cycle time over raw process time) of the lots of
    // one product and class that finished after the warm-up.
    Percentiles cycleMinutes(int32_t product, int priority_class) const;
    Percentiles flowFactor(int32_t product, int priority_class) const;
    // Over every product.
    Percentiles cycleMinutes(int priority_class) const;
    double meanCycleMinutes() const; // every lot after the warm-up
    int64_t timeLimitChecks() const { return limit_checks_; }
    int64_t timeLimitViolations() const { return limit_violations_; }
    int64_t lotSteps() const { return lot_steps_; }

private:
    std::vector<std::string> products_;
    std::vector<double> raw_minutes_;
    Ticks warmup_ = 0;
    // Per product and class.
    std::vector<std::array<std::vector<float>, kClasses>> cycle_, flow_;
    int64_t finished_lots_ = 0, finished_wafers_ = 0, late_lots_ = 0, entered_lots_ = 0;
    double cycle_sum_ = 0;
    int64_t limit_checks_ = 0, limit_violations_ = 0, lot_steps_ = 0;
    int32_t wip_ = 0;
    Ticks last_ = 0;
    double wip_integral_ = 0; // lot-ticks after the warm-up
};

} // namespace corvex::testbed
