// The arithmetic of an interactive run, kept apart from the windows: how a monitored interval
// is split into engine calls, how a status text is read, the WIP statistics, and the size of
// the buffer-levels table.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace run {

// A monitored interval: `steps` calls of `length` minutes, then one call of `remainder`
// minutes when it is above 0. Up to 2000 steps (intervals of up to 100 000 minutes go in steps
// of 50), so the WIP chart gets at most 2000 points per interval.
struct StepPlan {
    int32_t steps;
    int32_t length;
    int32_t remainder;
};
StepPlan splitInterval(int32_t interval);

// Progress percentage after which the WIP statistics collect: the warm-up share of the total
// time in percent, truncated. A total time of 0 or less has no share; nothing is collected.
int32_t statisticsThreshold(int32_t warmUpTime, int32_t totalSimulationTime);

// What a status text from the engine says. A text with "=" is a progress report: the
// four-character percentage field two characters after the first "=", then the WIP after
// "wip ... =" up to ";". Fields are filled in order as far as they convert; `error` holds
// the conversion message for the first one that does not.
struct StatusText {
    bool progress = false;
    std::string percentField;           // shown as it is: title and first status panel
    std::optional<int32_t> percent;     // the percentage, when it converts
    std::optional<std::string> wipText; // the WIP text between "=" and ";", when it converts
    std::optional<int32_t> wip;
    std::string error;
};
StatusText parseStatusText(std::string_view text);

// The WIP statistics of a run, fed by progress reports past the threshold. The divisor is the
// number of percentage points past the threshold, not the number of reports.
class WipStatistics {
public:
    // Initialize clears all but the spread, which keeps its last value until it is computed again.
    void restart(int32_t threshold);
    void report(int32_t percent, int32_t wip);

    int32_t threshold() const { return threshold_; }
    int32_t sum() const { return sum_; }
    double mean() const { return mean_; }
    double squaredDeviationSum() const { return squaredDeviationSum_; }
    double spread() const { return spread_; }

private:
    int32_t threshold_ = 100;
    int32_t sum_ = 0;
    double mean_ = 0;
    double squaredDeviationSum_ = 0;
    double spread_ = 0;
};

// The buffer-levels table holds 256 toolsets.
constexpr int32_t kMaxToolsets = 256;
int32_t monitoredToolsets(int32_t reported);

} // namespace run
