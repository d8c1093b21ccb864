// The result tables of a data set after a half year's warm-up, read back as a user reads them:
// Little's law from the lots and the WIP series against the summary, and the per-lot and
// per-interval tables adding up to the headline figures.
#include "fab_files.h"
#include "models/smt2020/testbed_run.h"
#include "published_data.h"
#include "trace_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace corvex;

using corvex_test::num;
using corvex_test::readTable;
using corvex_test::Table;

// Runs a data set to its end and writes its final output into out. The data set is linked into
// an input folder of the test's own, which takes the machine-set files a first run writes.
void runDataSet(const Options& options, const corvex_test::TempFolder& in,
                const corvex_test::TempFolder& out) {
    std::filesystem::create_directory_symlink(smt2020::publishedFolder(options.testbed),
                                              in.file(options.testbed));
    auto run = TestbedRun::create(options, in.path(), out.path(), Messenger());
    while (run->simulate(options.total_minutes) > 0) {
    }
    ASSERT_TRUE(run->writeFinalOutput());
}

TEST(DataSetResults, LittlesLawHoldsInTheTablesOfHvLm) {
    READ_PUBLISHED_OR_SKIP(model, "SMT2020_HVLM");
    (void)model;
    Options options;
    options.testbed = "SMT2020_HVLM";
    options.output_name = "hv";
    options.warmup_minutes = 180 * 1440;
    options.total_minutes = 540 * 1440;
    corvex_test::TempFolder in, out;
    runDataSet(options, in, out);
    if (HasFatalFailure())
        return;

    const Table summary = readTable(out.read("hv_summary.csv"));
    const Table lots = readTable(out.read("hv_lots.csv"));
    const Table wip = readTable(out.read("hv_wip.csv"));
    const Table toolsets = readTable(out.read("hv_toolsets.csv"));
    ASSERT_EQ(summary.at("model").size(), 1u);
    const auto figure = [&](const char* column) { return num(summary.at(column)[0]); };

    // The lots table holds exactly the lots out, and their mean cycle time.
    const auto& cycle = lots.at("cycle_time_days");
    ASSERT_EQ(static_cast<double>(cycle.size()), figure("lots_out"));
    double cycle_sum = 0;
    for (const std::string& c : cycle)
        cycle_sum += num(c);
    EXPECT_NEAR(cycle_sum / static_cast<double>(cycle.size()), figure("cycle_time_mean_days"),
                1e-3);

    // The WIP series after the warm-up gives the summary's time average and lots out.
    double lot_minutes = 0, minutes = 0, out_after = 0;
    for (std::size_t i = 0; i < wip.at("start_min").size(); ++i) {
        if (wip.at("warmup")[i] == "1")
            continue;
        const double length = num(wip.at("end_min")[i]) - num(wip.at("start_min")[i]);
        lot_minutes += num(wip.at("wip_mean_lots")[i]) * length;
        minutes += length;
        out_after += num(wip.at("lots_out")[i]);
    }
    EXPECT_DOUBLE_EQ(minutes, (540 - 180) * 1440.0);
    EXPECT_NEAR(lot_minutes / minutes / figure("wip_mean_lots"), 1.0, 1e-4);
    EXPECT_NEAR(out_after, figure("lots_out"), 1.0);

    // Little's law: WIP = throughput x cycle time.
    const double littles =
        figure("lots_out_per_day") * cycle_sum / static_cast<double>(cycle.size());
    EXPECT_NEAR(littles / figure("wip_mean_lots"), 1.0, 0.02);

    // Every tool group's shares add to 100.
    ASSERT_EQ(toolsets.at("name").size(), 106u);
    for (std::size_t g = 0; g < 106; ++g) {
        SCOPED_TRACE(toolsets.at("name")[g]);
        double sum = 0;
        for (const char* share :
             {"busy_pct", "setup_pct", "down_pct", "maintenance_pct", "idle_pct"})
            sum += num(toolsets.at(share)[g]);
        EXPECT_NEAR(sum, 100, 0.03);
        EXPECT_NEAR(num(toolsets.at("utilisation_pct")[g]), 100 - num(toolsets.at("idle_pct")[g]),
                    0.011);
    }
    EXPECT_EQ(summary.at("warning")[0], "");
}

// Batches, setups, breakdowns and maintenance in the trace of a data set, against its tables.
TEST(DataSetResults, TracesOfLvHmAgreeWithItsTables) {
    READ_PUBLISHED_OR_SKIP(model, "SMT2020_LVHM");
    (void)model;
    Options options;
    options.testbed = "SMT2020_LVHM";
    options.output_name = "lv";
    options.warmup_minutes = 20 * 1440;
    options.total_minutes = 60 * 1440;
    options.trace.steps = options.trace.tools = true;
    options.trace.from = minutesToTicks(options.warmup_minutes);
    corvex_test::TempFolder in, out;
    runDataSet(options, in, out);
    if (HasFatalFailure())
        return;
    const Table steps = readTable(out.read("lv_steps.csv"));
    const Table states = readTable(out.read("lv_tool_states.csv"));
    corvex_test::expectTracesMatchToolsets(readTable(out.read("lv_toolsets.csv")), steps, states,
                                           40 * 1440);
    std::map<std::string, int> batch_lots;
    for (const std::string& batch : steps.at("batch"))
        ++batch_lots[batch];
    std::size_t largest = 0;
    for (const auto& [batch, lots] : batch_lots)
        largest = std::max<std::size_t>(largest, static_cast<std::size_t>(lots));
    EXPECT_GE(largest, 3u) << "batches of several lots share their id";
    EXPECT_EQ(std::to_string(readTable(out.read("lv_unfinished.csv")).at("lot").size()),
              readTable(out.read("lv_summary.csv")).at("wip_end_lots")[0]);
}

} // namespace
