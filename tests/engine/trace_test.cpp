// The traces of the demo fab: what they hold against the run's tables, their limits, the
// compressed form, and the refusals that name the file.
#include "fab_files.h"
#include "models/demo/fab.h"
#include "status_log.h"
#include "trace_tables.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace corvex;
using corvex_test::num;
using corvex_test::readTable;

// The trace starts at the warm-up's end, so the traces and the tables cover the same 80000 - 10000
// = 70000 minutes. That is the window handed to expectTracesMatchToolsets below; change one of
// these numbers and the other has to follow.
Options tracedDemo(bool gz = false) {
    Options o;
    o.lot_start_file = "lot_sequence.strt";
    o.output_name = "demo";
    o.total_minutes = 80000;
    o.warmup_minutes = 10000;
    o.trace.steps = o.trace.tools = true;
    o.trace.steps_gz = o.trace.tools_gz = gz;
    o.trace.from = minutesToTicks(o.warmup_minutes);
    return o;
}

// One call asks for far more minutes than the 80000 of the run. The loop goes on until simulate
// reports no progress, so the tests do not rely on a single call reaching the end.
void runToTheEnd(Simulation& run) {
    while (run.simulate(1000000) > 0) {
    }
}

// Reads in blocks until gzread returns 0 at the end or a negative number on an error. A function
// with a return value cannot use ASSERT, so the null checks keep a failed open from reaching
// gzread and gzclose.
std::string gunzip(const std::string& path) {
    gzFile file = gzopen(path.c_str(), "rb");
    EXPECT_NE(file, nullptr) << path;
    std::string text;
    char block[65536];
    for (int n; file != nullptr && (n = gzread(file, block, sizeof block)) > 0;)
        text.append(block, static_cast<std::size_t>(n));
    if (file != nullptr) {
        // After a read that stopped inside a gzip stream gzclose returns Z_BUF_ERROR, which is how
        // a trace that was not finished shows up here.
        EXPECT_EQ(gzclose(file), Z_OK) << path << " ends early";
    }
    return text;
}

using corvex_test::StatusLog;

TEST(Trace, StepsAndToolStatesAgreeWithTheTables) {
    corvex_test::TempFolder out;
    auto fab = Fab::create(tracedDemo(), CORVEX_DEMO_DIR, out.path(), Messenger());
    runToTheEnd(*fab);
    ASSERT_TRUE(fab->writeFinalOutput());
    const auto steps = readTable(out.read("demo_steps.csv"));
    const auto states = readTable(out.read("demo_tool_states.csv"));
    // Guards the loops below, which would pass without checking anything on an empty trace.
    ASSERT_GT(steps.at("lot").size(), 1000u);
    // Lots in the fab at the end: the WIP at the end, each younger than the run.
    const auto unfinished = readTable(out.read("demo_unfinished.csv"));
    const auto summary = readTable(out.read("demo_summary.csv"));
    EXPECT_EQ(std::to_string(unfinished.at("lot").size()), summary.at("wip_end_lots")[0]);
    // The run lasts 80000 / 1440 = 55.6 days, and the ages are in days.
    for (const std::string& age : unfinished.at("age_days"))
        EXPECT_LT(num(age), 80000 / 1440.0);
    corvex_test::expectTracesMatchToolsets(readTable(out.read("demo_toolsets.csv")), steps, states,
                                           70000);
    for (std::size_t i = 0; i < steps.at("lot").size(); ++i) {
        // Equal times are allowed here, for a lot that starts the moment it arrives; the
        // processing itself must take some time.
        ASSERT_LE(num(steps.at("queue_entry_min")[i]), num(steps.at("start_min")[i]));
        ASSERT_LT(num(steps.at("start_min")[i]), num(steps.at("end_min")[i]));
        ASSERT_EQ(steps.at("batch")[i], "") << "the demo fab has no batches";
        ASSERT_EQ(steps.at("setup_min")[i], "") << "nor setups";
    }
    // The demo fab's machines break down: the trace shows it.
    std::size_t down = 0;
    for (const std::string& state : states.at("state"))
        down += state == "down";
    EXPECT_GT(down, 0u);
}

TEST(Trace, CompressedWhenItsNameEndsInGz) {
    corvex_test::TempFolder plain, packed;
    // The same options run twice, differing in the gz flags alone, so the unpacked text can be
    // compared byte for byte with the plain one. The pairs hold pointers so that the loop fills
    // the two folders themselves.
    for (const auto& [folder, gz] : {std::pair{&plain, false}, std::pair{&packed, true}}) {
        auto fab = Fab::create(tracedDemo(gz), CORVEX_DEMO_DIR, folder->path(), Messenger());
        runToTheEnd(*fab);
        ASSERT_TRUE(fab->writeFinalOutput());
    }
    for (const char* name : {"demo_steps.csv", "demo_tool_states.csv"}) {
        const std::string packed_name = packed.file(std::string(name) + ".gz");
        EXPECT_LT(std::filesystem::file_size(packed_name),
                  std::filesystem::file_size(plain.file(name)) / 3);
        EXPECT_EQ(gunzip(packed_name), plain.read(name)) << name;
    }
}

// The run is the usual one of 80000 minutes; the limits cut down what the trace holds. The span
// starts long after the warm-up, so there are lots in work at both of its edges.
TEST(Trace, LimitedToToolsetsAndASpan) {
    corvex_test::TempFolder out;
    Options o = tracedDemo();
    o.trace.groups = {"stepper", "cmp"};
    o.trace.from = minutesToTicks(50000);
    o.trace.to = minutesToTicks(60000);
    auto fab = Fab::create(o, CORVEX_DEMO_DIR, out.path(), Messenger());
    runToTheEnd(*fab);
    ASSERT_TRUE(fab->writeFinalOutput());
    const auto steps = readTable(out.read("demo_steps.csv"));
    const auto states = readTable(out.read("demo_tool_states.csv"));
    ASSERT_FALSE(steps.at("lot").empty());
    for (std::size_t i = 0; i < steps.at("lot").size(); ++i) {
        EXPECT_TRUE(steps.at("name")[i] == "stepper" || steps.at("name")[i] == "cmp");
        // A step is placed by its end. Its start is left unchecked, since it may lie before minute
        // 50000.
        EXPECT_GE(num(steps.at("end_min")[i]), 50000);
        EXPECT_LE(num(steps.at("end_min")[i]), 60000);
    }
    // Each tool's intervals cover the span once: 6 steppers and 4 polishers, 10000 minutes.
    std::map<std::string, double> covered;
    for (std::size_t i = 0; i < states.at("name").size(); ++i) {
        // State intervals, unlike steps, must lie inside the span at both ends, so one that
        // crosses an edge has to be cut there.
        EXPECT_GE(num(states.at("start_min")[i]), 50000);
        EXPECT_LE(num(states.at("end_min")[i]), 60000);
        covered[states.at("name")[i]] +=
            num(states.at("end_min")[i]) - num(states.at("start_min")[i]);
    }
    // 6 x 10000 = 60000 and 4 x 10000 = 40000 tool minutes. The maps are compared exactly, so a
    // gap, an overlap or a toolset that was not asked for fails the test.
    EXPECT_EQ(covered, (std::map<std::string, double>{{"cmp", 40000}, {"stepper", 60000}}));
}

TEST(Trace, AFileThatCannotBeWrittenIsNamed) {
    corvex_test::TempFolder out;
    Options unknown = tracedDemo();
    unknown.trace.groups = {"litho"};
    try {
        // The refusal has to come from create, before any minute is simulated; the line after it
        // is reached only if nothing was thrown.
        Fab::create(unknown, CORVEX_DEMO_DIR, out.path(), Messenger());
        ADD_FAILURE() << "an unknown toolset is refused";
    } catch (const ModelFileError& e) {
        EXPECT_STREQ(e.what(),
                     "The -trace_groups flag names \"litho\", which is no toolset of the model");
    }

    // A folder with the trace's name makes the open itself fail, with EISDIR.
    std::filesystem::create_directory(out.file("demo_steps.csv"));
    try {
        Fab::create(tracedDemo(), CORVEX_DEMO_DIR, out.path(), Messenger());
        ADD_FAILURE() << "a folder in the trace's place is refused";
    } catch (const ModelFileError& e) {
        EXPECT_EQ(e.what(), "Could not open the trace " + out.file("demo_steps.csv") + ": " +
                                std::strerror(EISDIR));
    }
    // The last part needs this name free again, for the steps trace that must succeed there.
    std::filesystem::remove(out.file("demo_steps.csv"));

    // A full disk: the run's reports are all written, and the run fails naming the trace.
    std::filesystem::create_symlink("/dev/full", out.file("demo_tool_states.csv"));
    // Opening /dev/full works and each write to it fails with ENOSPC, so create passes and the
    // error comes out at the final output.
    StatusLog log;
    auto fab = Fab::create(tracedDemo(), CORVEX_DEMO_DIR, out.path(), Messenger(log.window));
    runToTheEnd(*fab);
    EXPECT_FALSE(fab->writeFinalOutput());
    EXPECT_EQ(log.texts.back(), "Could not write the trace " + out.file("demo_tool_states.csv") +
                                    ": " + std::strerror(ENOSPC) +
                                    "; the run's trace is not whole");
    // The steps trace is in this list too: the failure of one trace must not spoil the other.
    for (const char* report :
         {"demo.out", "demo_summary.csv", "demo_toolsets.csv", "demo_steps.csv"})
        EXPECT_GT(std::filesystem::file_size(out.file(report)), 100u) << report;
}

} // namespace
