// Every figure of a run, computed once over one window (from the end of the warm-up to the
// moment of the report) from what a model hands over: its finished lots, its toolsets' times
// and the run observer. Every report and table is written from a RunFigures.
//
// Definitions (engine/README.md, "Run results"):
// - Lots counted: those finished in the window. Lots in: those entering in it.
// - Cycle time: finish minus release. Flow factor: cycle time over the lot's raw process time.
// - Percentiles by nearest rank: the smallest value with at least q of the values at or below.
// - Toolset shares: busy, setup, down (breakdowns), maintenance and idle as parts of the tools'
//   time in the window; they add to 100. Utilisation: 100 - idle, the time not available for
//   more work.
#pragma once

#include "kernel/sim_time.h"
#include "results/run_observer.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvex::results {

inline double ticksToDays(Ticks t) {
    return static_cast<double>(t) / (1440.0 * kTicksPerMinute);
}

// Classes by priority: the testbed's 10, 20, 30 are regular, hot and super hot; the demo fab's
// 0 is regular, above 0 hot, below 0 low.
enum class LotClass : uint8_t { Regular, Hot, SuperHot, Low };
constexpr std::size_t kClassCount = 4;
constexpr std::array<LotClass, kClassCount> kClasses = {LotClass::Regular, LotClass::Hot,
                                                        LotClass::SuperHot, LotClass::Low};
const char* className(LotClass c); // "regular", "hot", "super_hot", "low"

// A finished lot as a model hands it over.
struct FinishedLot {
    std::string name;
    int32_t product = 0, process = 0, priority = 0, wafers = 0;
    LotClass lot_class = LotClass::Regular;
    Ticks release = 0, finish = 0;
    Ticks raw_process = 0;    // process time without waiting: the flow factor's divisor
    std::optional<Ticks> due; // none where the model has no due dates
};

// A lot still in the fab at the report: the part of the work that no cycle time counts yet.
struct UnfinishedLot {
    std::string name;
    int32_t product = 0;
    LotClass lot_class = LotClass::Regular;
    int32_t step = 0;
    const char* state = ""; // "wait", "proc", "stored"
    Ticks release = 0;
};

// A toolset's tool time over the window.
struct ToolsetTimes {
    std::string name;
    int32_t tools = 0; // now
    Ticks busy = 0, down = 0, maintenance = 0;
    std::optional<Ticks> setup; // none where the model has no setups
    Ticks capacity = 0;         // the tools' time in the fab
};

// What a model hands over for its report.
struct RunFacts {
    std::string model; // "demo" or the data set's name
    std::string name;  // the output name
    uint64_t seed = 0;
    Ticks warmup = 0, now = 0, total = 0;
    int64_t starting_wip = 0;              // lots in the fab before the run began
    std::vector<FinishedLot> lots;         // finished in the window, in finish order
    std::vector<UnfinishedLot> unfinished; // in the fab at the report, in lot order
    std::vector<ToolsetTimes> toolsets;
    bool has_due_dates = false;
    bool has_time_limits = false;
    std::string settings;     // how the model's files were read, for the heading; empty: no choice
    std::string command_line; // the engine's, as given
    std::string input_sha256; // of the model's files (inputChecksum)
};

struct Distribution {
    int64_t count = 0;
    double mean = 0, min = 0, p5 = 0, median = 0, p95 = 0, max = 0;
};
// Nearest-rank percentiles; sorts the values.
Distribution distributionOf(std::vector<double>& values);

struct GroupFigures { // a product, a class, a product and class, or every lot
    int64_t lots_out = 0, wafers_out = 0;
    Distribution cycle_days, flow_factor;
    std::optional<int64_t> late_lots;
    double raw_process_days = 0; // mean over its lots
};

struct Summary {
    std::string model, name, warning, settings, command_line, input_sha256;
    uint64_t seed = 0;
    Ticks warmup = 0, end = 0;
    double window_days = 0;
    Flow flow;
    double wip_mean = 0;
    int64_t wip_end = 0;
    GroupFigures all;
    std::optional<int64_t> time_limit_checks, time_limit_violations;
    std::array<std::optional<GroupFigures>, kClassCount> classes; // by LotClass
    bool has_figures = false;                                     // false when the window is empty
};

struct ProductRow {
    int32_t product = 0;
    std::optional<LotClass> lot_class; // none: every class
    GroupFigures figures;
};

struct LotRow {
    const FinishedLot* lot = nullptr;
    double cycle_days = 0, raw_days = 0;
    std::optional<double> flow_factor;
    std::optional<bool> late;
};

struct ToolsetRow {
    int32_t toolset = 0;
    const ToolsetTimes* times = nullptr;
    double busy_pct = 0, down_pct = 0, maintenance_pct = 0, idle_pct = 0;
    std::optional<double> setup_pct;
    double utilisation_pct = 0;
    int64_t lots_processed = 0;
    double queue_mean = 0;
};

struct RunFigures {
    RunFacts facts;
    Summary summary;
    std::vector<ProductRow> products;
    std::vector<LotRow> lots; // point into facts.lots
    std::vector<ToolsetRow> toolsets;
    std::vector<WipInterval> wip;

    RunFigures() = default;
    RunFigures(const RunFigures&) = delete; // rows point into facts
    RunFigures& operator=(const RunFigures&) = delete;
};

// The warning a run's figures carry, empty when none: a model that starts with WIP and has no
// warm-up, a warm-up not shorter than the run.
std::string warmupWarning(Ticks warmup, Ticks total, int64_t starting_wip);

// The shares, lots processed and mean queue of each toolset; the rows point into `toolsets`.
std::vector<ToolsetRow> toolsetRows(const std::vector<ToolsetTimes>& toolsets,
                                    const RunObserver& observer, Ticks now);

// Computes every figure; `facts` moves into the result.
std::unique_ptr<RunFigures> computeFigures(RunFacts facts, const RunObserver& observer);

} // namespace corvex::results
