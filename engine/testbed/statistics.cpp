/*
 * Gathers a run's figures from calls made as lots enter, leave and meet time limits, and reduces
 * them when asked. Entering and leaving first bring the WIP integral up to the event's time, so
 * events have to come in time order. Lots finished from the warm-up on add samples per product and
 * class, and the percentile methods sort copies of these, so asking changes nothing.
 */
#include "testbed/statistics.h"

#include <algorithm>
#include <cmath>

namespace corvex::testbed {

int priorityClass(int32_t priority) {
    return priority >= 30 ? 2 : priority >= 20 ? 1 : 0;
}

Percentiles summarize(std::vector<float>& values) {
    Percentiles p;
    p.count = static_cast<int64_t>(values.size());
    // Without values all figures stay zero, and the division and the ranks below are not reached.
    if (values.empty())
        return p;
    std::sort(values.begin(), values.end());
    double sum = 0;
    for (const float v : values)
        sum += v;
    p.mean = sum / static_cast<double>(values.size());
    // Nearest rank: the smallest value with at least q of the values at or below it.
    const auto rank = [&](double q) {
        // With 10 values the median takes ceil(5.0) = 5, index 4, and p95 takes ceil(9.5) = 10,
        // the largest.
        const auto k = static_cast<std::size_t>(std::ceil(q * static_cast<double>(values.size())));
        return static_cast<double>(values[std::max<std::size_t>(k, 1) - 1]);
    };
    p.p5 = rank(0.05);
    p.median = rank(0.5);
    p.p95 = rank(0.95);
    return p;
}

// The clock starts at the warm-up, so advance() skips all time before it while wip_ still counts
// the lots.
Statistics::Statistics(std::vector<std::string> products, std::vector<double> raw_minutes,
                       Ticks warmup)
    : products_(std::move(products)), raw_minutes_(std::move(raw_minutes)), warmup_(warmup),
      cycle_(products_.size()), flow_(products_.size()), last_(warmup) {}

void Statistics::advance(Ticks now) {
    if (now <= last_)
        return;
    // The count has to be the one held since last_, which is why callers advance before they
    // change wip_.
    wip_integral_ += static_cast<double>(wip_) * static_cast<double>(now - last_);
    last_ = now;
}

void Statistics::lotEntered(Ticks now) {
    advance(now);
    ++wip_;
    if (now >= warmup_)
        ++entered_lots_;
}

void Statistics::lotLeft(Ticks now, int32_t part, int32_t product, int32_t priority, int32_t wafers,
                         Ticks start, Ticks due, bool finished) {
    advance(now);
    // A lot that leaves unfinished or during the warm-up still lowers the WIP, though it gives no
    // sample.
    --wip_;
    if (!finished || now < warmup_)
        return;
    ++finished_lots_;
    finished_wafers_ += wafers;
    if (now > due)
        ++late_lots_;
    const double minutes = static_cast<double>(now - start) / kTicksPerMinute;
    cycle_sum_ += minutes;
    const int c = priorityClass(priority);
    cycle_[static_cast<std::size_t>(product)][c].push_back(static_cast<float>(minutes));
    // A part without raw time gets no flow factor, so that count can be below the cycle-time
    // count.
    const double raw = raw_minutes_[static_cast<std::size_t>(part)];
    if (raw > 0)
        flow_[static_cast<std::size_t>(product)][c].push_back(static_cast<float>(minutes / raw));
}

void Statistics::timeLimitChecked(bool violated) {
    ++limit_checks_;
    if (violated)
        ++limit_violations_;
}

double Statistics::averageWip() const {
    return last_ > warmup_ ? wip_integral_ / static_cast<double>(last_ - warmup_) : 0.0;
}

Percentiles Statistics::cycleMinutes(int32_t product, int priority_class) const {
    std::vector<float> v = cycle_.at(static_cast<std::size_t>(product))[priority_class];
    return summarize(v);
}

Percentiles Statistics::flowFactor(int32_t product, int priority_class) const {
    std::vector<float> v = flow_.at(static_cast<std::size_t>(product))[priority_class];
    return summarize(v);
}

Percentiles Statistics::cycleMinutes(int priority_class) const {
    // Percentiles of single products cannot be combined, so the samples are pooled and ranked
    // afresh.
    std::vector<float> v;
    for (const auto& per_class : cycle_)
        v.insert(v.end(), per_class[priority_class].begin(), per_class[priority_class].end());
    return summarize(v);
}

double Statistics::meanCycleMinutes() const {
    return finished_lots_ > 0 ? cycle_sum_ / static_cast<double>(finished_lots_) : 0.0;
}

} // namespace corvex::testbed
