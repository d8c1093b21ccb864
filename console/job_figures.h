// The figures of one engine run, taken from what the engine gives through its entry points:
// the progress reports (WIP), the lots-ready texts (cycle time of every lot), the out counts,
// and the products block of the final output NAME.out.
#pragma once

#include "run_logic.h"
#include "summary.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace console {

// "Lot 12 product 3 ready at 4567 min, cycle time 890 min"
struct ReadyLot {
    int32_t product = 0;
    int64_t finishMinute = 0;
    int64_t cycleMinutes = 0;
};
std::optional<ReadyLot> parseReadyLot(std::string_view text);

// A product row of the final output: lots out after the warm-up and their mean cycle time.
struct FinalProduct {
    int32_t product = 0;
    int32_t lotsOut = 0;
    double meanCycleTime = 0;
};
// The "products" block of NAME.out; nullopt when the text has none that reads.
std::optional<std::vector<FinalProduct>> parseFinalOutputProducts(std::string_view text);

// The nearest-rank 95th percentile: the smallest value that at least 95 % of the values do not
// exceed. Needs at least one value.
int64_t percentile95(std::vector<int64_t> values);

// Collects the figures while the job runs.
class JobFigures {
public:
    JobFigures(int32_t warmUpMinutes, int32_t totalMinutes);

    // A progress report: its WIP counts towards the mean once the warm-up share has passed.
    void progress(int32_t percent, int32_t wip);
    void lotReady(std::string_view text);

    // Lots and wafers out come from the engine's counters; per product, the mean cycle time is
    // the final output's and the 95th percentile is over the lots that finished at or after
    // the end of the warm-up, in the whole minutes of the lots-ready texts.
    void fill(RunRow& row, int32_t lotsOut, int32_t wafersOut,
              const std::vector<FinalProduct>& products) const;

    // Lots-ready texts of another shape, whose lots the percentiles lack.
    int unreadLotTexts() const { return unreadLotTexts_; }

private:
    int32_t warmUpMinutes_;
    run::WipStatistics wip_;
    int reportsPastWarmUp_ = 0;
    int unreadLotTexts_ = 0;
    std::map<int32_t, std::vector<int64_t>> cycleTimes_; // by product
};

} // namespace console
