// The readers on a small data set: what each column becomes, and what they refuse, with the
// file, line and column they name.
#include "mini_data_set.h"
#include "testbed_readers.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>

namespace corvex::smt2020 {
namespace {

// Checks the testbed reader from both sides: what it makes of a good small data set, and how it
// refuses a damaged one. Apart from the test of an absent folder, a test starts from the in-memory
// files of miniDataSet(), may change its own copy, and has them put into a folder whose path goes
// to readTestbed(). The good cases compare fields, where references between tables have become
// indices from 0 and times have become ticks. The refusals compare the whole text of TestbedError,
// so a reworded message or another order of checks can show up here.
constexpr Ticks kMinute = kTicksPerMinute;
constexpr Ticks kDay = 1440 * kMinute;

// The folder object is a named local, so it is still there while readTestbed() reads, and the
// Testbed goes back by value. Without an argument the unchanged small set is read.
Testbed readMini(const DataSetFiles& files = miniDataSet()) {
    const DataSetFolder folder(files);
    return readTestbed(folder.path());
}

TEST(TestbedReaders, ReadToolGroups) {
    const Testbed t = readMini();
    ASSERT_EQ(t.tool_groups.size(), 4u);
    const ToolGroup& furnace = t.tool_groups[0];
    EXPECT_EQ(furnace.name, "Furnace_1");
    EXPECT_EQ(furnace.area, "Diffusion");
    EXPECT_EQ(furnace.tools, 3);
    EXPECT_TRUE(furnace.batch_same_step);
    EXPECT_FALSE(furnace.cascading);
    // Comparing whole vectors checks the order as well as the members: HotLots has to come before
    // CriticalRatio.
    EXPECT_EQ(furnace.ranking,
              (std::vector{ToolGroup::Rank::HotLots, ToolGroup::Rank::CriticalRatio}));
    const ToolGroup& implant = t.tool_groups[1];
    EXPECT_EQ(implant.rule, ToolGroup::Rule::LeastSetupFirst);
    EXPECT_TRUE(implant.wake_least_setup);
    EXPECT_TRUE(implant.cascading);
    EXPECT_EQ(implant.load, kMinute);
    EXPECT_EQ(implant.unload, kMinute);
    // An index into setup_groups, so 0 is the first group and not "none".
    EXPECT_EQ(implant.setup_group, 0);
    EXPECT_EQ(t.tool_groups[3].location, "Delay");
    // The raw process time worked out in static_figures_test.cpp counts the wait at Delay as a
    // bare 60 minutes, which holds only if no load time is added there.
    EXPECT_EQ(t.tool_groups[3].load, 0);
}

TEST(TestbedReaders, ReadSteps) {
    const Testbed t = readMini();
    ASSERT_EQ(t.routes.size(), 1u);
    const std::vector<Step>& steps = t.routes[0].steps;
    ASSERT_EQ(steps.size(), 5u);
    EXPECT_EQ(steps[0].per, Step::Per::Batch);
    // Batch sizes go with per-batch steps only; the same kind of column on a step done per lot is
    // refused below.
    EXPECT_EQ(steps[0].batch_min_wafers, 50);
    EXPECT_EQ(steps[0].batch_max_wafers, 100);
    EXPECT_EQ(steps[0].process.kind, TimeSpec::Kind::Uniform);
    EXPECT_EQ(steps[0].process.mean, 100 * kMinute);
    // The spread is the distance to either side of the mean, so 100 and 5 minutes give times from
    // 95 to 105. That is why a spread above the mean is refused.
    EXPECT_EQ(steps[0].process.spread, 5 * kMinute);

    const Step& implant = steps[1];
    EXPECT_EQ(implant.tool_group, 1);
    EXPECT_EQ(implant.per, Step::Per::Piece);
    // In ticks, 1000 to the minute: 1.5 minutes from wafer to wafer. With it 25 wafers take 2 + 24
    // * 1.5 = 38 minutes, the figure static_figures_test.cpp expects for this step.
    EXPECT_EQ(implant.piece_interval, 1500);
    EXPECT_EQ(implant.setup, "SU_1");
    // The step names a setup but brings no time of its own for it, which the flag tells apart from
    // a given time; step 4 below is the other case.
    EXPECT_FALSE(implant.has_setup_time);
    EXPECT_EQ(implant.dedicated_step, 3); // FORSTEP 4, counted from 1 in the file
    // Counted from 0 like the dedicated step, so the limit runs to step 3 of the file, the very
    // next one. It has to end at a later step: a STEP_CQT of 1 here is refused.
    EXPECT_EQ(implant.time_limit_step, 2);
    EXPECT_EQ(implant.time_limit, 120 * kMinute);
    EXPECT_EQ(steps[2].process.kind, TimeSpec::Kind::Constant);

    const Step& again = steps[3];
    EXPECT_TRUE(again.has_setup_time);
    EXPECT_EQ(again.setup_time, 10 * kMinute);
    // Allowed because this step runs on Implant_1, which is cascading. Step 5 runs on Implant_2,
    // which is not, and the same column is refused there.
    EXPECT_EQ(again.batch_interval, 20 * kMinute);
    // Step 2 of the file. Rework has to lead back to an earlier step, so an RWKSTEP of 5 on this
    // line is refused below.
    EXPECT_EQ(again.rework_step, 1);
    EXPECT_DOUBLE_EQ(again.rework_percent, 5.0);
    EXPECT_DOUBLE_EQ(again.step_percent, 50.0);
    EXPECT_DOUBLE_EQ(steps[4].step_percent, 100.0);
    // Index 0 is a real step, the first of the route, so "no such step" needs a value outside the
    // range: -1.
    EXPECT_EQ(steps[4].dedicated_step, -1);
    EXPECT_EQ(steps[4].rework_step, -1);
}

TEST(TestbedReaders, ReadOrdersAndWipFromTimeZero) {
    const Testbed t = readMini();
    // The minutes are counted from 2000-01-01 00:00: 18 years of 365 days are 6570 days, and the
    // leap days of 2000, 2004, 2008, 2012 and 2016 make 6575. The dates checked below are ticks
    // after this moment.
    EXPECT_EQ(t.epoch_minute, (6575LL * 24) * 60); // 2018-01-01 00:00
    ASSERT_EQ(t.orders.size(), 2u);
    const Order& regular = t.orders[0];
    EXPECT_EQ(regular.start, 0);
    EXPECT_EQ(regular.interval, 120 * kMinute);
    EXPECT_EQ(regular.repeats, 1000);
    // 10 days and 12 hours after time zero, which is 2018-01-11 12:00.
    EXPECT_EQ(regular.due, 10 * kDay + 12 * 60 * kMinute);
    const Order& hot = t.orders[1];
    EXPECT_EQ(hot.priority, 20);
    // 2018-01-02 06:30: one full day, then 390 minutes.
    EXPECT_EQ(hot.start, kDay + (6 * 60 + 30) * kMinute);
    EXPECT_EQ(hot.interval, kDay);
    EXPECT_EQ(hot.lots_per_release, 2);
    EXPECT_EQ(hot.due, 4 * kDay);
    ASSERT_EQ(t.wip.size(), 1u);
    EXPECT_EQ(t.wip[0].step, 2); // CURSTEP 3
    EXPECT_EQ(t.wip[0].due, 2 * kDay);
    EXPECT_EQ(t.parts[0].route, 0);
    EXPECT_EQ(t.parts[0].product, "product_1");
}

TEST(TestbedReaders, ReadSetupsAndCalendars) {
    const Testbed t = readMini();
    ASSERT_EQ(t.setup_changes.size(), 2u);
    EXPECT_EQ(t.setup_changes[0].from, "");
    EXPECT_EQ(t.setup_changes[0].time, 30 * kMinute);
    ASSERT_EQ(t.setup_groups.size(), 1u);
    ASSERT_EQ(t.setup_groups[0].minimum_runs.size(), 2u); // the second line continues "Gas"
    EXPECT_EQ(t.setup_groups[0].minimum_runs[1].setup, "SU_2");
    EXPECT_EQ(t.setup_groups[0].minimum_runs[1].lots, 7);

    EXPECT_EQ(t.down_calendars[0].time_to_failure.kind, TimeSpec::Kind::Exponential);
    EXPECT_EQ(t.down_calendars[0].time_to_repair.mean, 600 * kMinute);
    // by_wafers says which interval field applies: interval in ticks here, interval_wafers for the
    // second calendar.
    EXPECT_FALSE(t.pm_calendars[0].by_wafers);
    EXPECT_EQ(t.pm_calendars[0].interval, 30 * kDay);
    EXPECT_EQ(t.pm_calendars[0].duration.mean, 24 * 60 * kMinute);
    EXPECT_TRUE(t.pm_calendars[1].by_wafers);
    EXPECT_EQ(t.pm_calendars[1].interval_wafers, 2000);

    ASSERT_EQ(t.attachments.size(), 3u);
    // Indices into tool_groups. An attachment that names an area is spread over the groups in it,
    // here Implant_1 and Implant_2, so code using attachments need not look areas up again.
    EXPECT_EQ(t.attachments[0].tool_groups, (std::vector<int32_t>{1, 2})); // the whole area
    EXPECT_EQ(t.attachments[0].first_time.mean, 10080 * kMinute);
    EXPECT_EQ(t.attachments[1].first_time.mean, 29 * kDay + kDay / 2);
    // A first occurrence due by wafers has a field of its own beside first_time, so a wafer count
    // is not taken for ticks.
    EXPECT_EQ(t.attachments[2].first_wafers, 2000);
    ASSERT_EQ(t.transports.size(), 1u);
    // 2.5 minutes in ticks.
    EXPECT_EQ(t.transports[0].time.spread, 2500);
}

TEST(TestbedReaders, RefuseAFolderThatIsNotThere) {
    const std::string absent = testing::TempDir() + "/smt2020_absent_data_set";
    try {
        readTestbed(absent);
        // FAIL() records the failure and returns from the test; it does not land in the catch
        // below. An exception of another type passes the catch too, and GoogleTest reports it as a
        // failure.
        FAIL() << "accepted";
    } catch (const TestbedError& e) {
        // Here the message carries the path as it was passed in, while errors about a file inside
        // the folder give the bare file name.
        EXPECT_EQ(std::string(e.what()), absent + ": no such folder");
    }
}

// HV/LM's WIP.txt has a line that leaves out its empty last columns.
TEST(TestbedReaders, AcceptLinesThatLeaveOutEmptyLastColumns) {
    DataSetFiles files = miniDataSet();
    // The header names ten columns and the row stops after eight, leaving out HOTLOT and TRACE.
    // Only short rows get this leniency: one with more fields than the header is refused below.
    files["WIP.txt"] = tsv(
        {{"LOT", "PART", "PRIOR", "PIECES", "START", "CURSTEP", "DUE", "ORDER", "HOTLOT", "TRACE"},
         {"Init_1", "part_1", "10", "25", "01/01/18 00:00:00", "3", "01/03/18 00:00:00",
          "O_Init_WIP"}});
    EXPECT_EQ(readMini(files).wip.size(), 1u);
}

// Anything but a plain file where a file of the set should be is refused by what it is, as
// the demo fab's reader refuses it, and none of them blocks the reader.
TEST(TestbedReaders, RefuseWhatIsNoFileByWhatItIs) {
    namespace fs = std::filesystem;
    // make() puts the odd object at the path it is given, in the place of the file named in file.
    struct Case {
        const char* what;
        const char* file;
        std::function<void(const fs::path&)> make;
        std::string message;
    };
    // Opening a named pipe for reading normally waits for a writer, so a reader that opened first
    // and checked later would hang the test. Links are judged by what they lead to: /dev/null
    // counts as a device, though reading it would look like an empty file, and a link to nothing
    // gets the same words as a missing file.
    const Case cases[] = {
        {"named pipe", "setup.txt",
         [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         "setup.txt: is a named pipe, not a file"},
        {"named pipe as a route file", "route_1.txt",
         [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         "route_1.txt: is a named pipe, not a file"},
        {"folder", "order.txt", [](const fs::path& p) { fs::create_directory(p); },
         "order.txt: is a folder, not a file"},
        {"loop of links", "attach.txt", [](const fs::path& p) { fs::create_symlink(p, p); },
         "attach.txt: is a loop of symbolic links"},
        {"link to a device", "fromto.txt",
         [](const fs::path& p) { fs::create_symlink("/dev/null", p); },
         "fromto.txt: is a device, not a file"},
        {"link to nothing", "tool.txt.1l",
         [](const fs::path& p) { fs::create_symlink(p.string() + ".absent", p); },
         "tool.txt.1l: no such file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DataSetFiles files = miniDataSet();
        // The name has to be free before make() runs, since mkfifo() fails on a path that exists.
        // The folder is then built without this file, and the replacement goes in last.
        files.erase(c.file);
        const DataSetFolder folder(files);
        c.make(fs::path(folder.path()) / c.file);
        try {
            readTestbed(folder.path());
            // Unlike FAIL(), this does not return, so the remaining cases still run.
            ADD_FAILURE() << "accepted";
        } catch (const TestbedError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

// One way to damage the small data set and the exact refusal expected. what also becomes the
// test's name, so it has to be unique in the list.
struct BadInput {
    const char* what;
    std::function<void(DataSetFiles&)> change;
    const char* message;
};

// GoogleTest finds this by argument-dependent lookup and prints the description instead of the raw
// bytes of the parameter.
void PrintTo(const BadInput& c, std::ostream* out) {
    *out << c.what;
}

class TestbedRefusal : public testing::TestWithParam<BadInput> {};

// Each case changes a fresh copy, so none sees another's damage. A change that breaks two rules at
// once would be reported by whichever check comes first, so a new case should break just one.
TEST_P(TestbedRefusal, NamesFileLineAndColumn) {
    DataSetFiles files = miniDataSet();
    GetParam().change(files);
    try {
        readMini(files);
        FAIL() << "accepted";
    } catch (const TestbedError& e) {
        EXPECT_EQ(std::string(e.what()), GetParam().message);
    }
}

std::function<void(DataSetFiles&)> set(std::string file, int line, std::string column,
                                       std::string value) {
    return [=](DataSetFiles& f) { setField(f[file], line, column, value); };
}

// Some values work through their side effects. The tab in "x\ty" splits one field into two, which
// makes 30 columns against 29. A thousand characters in TRACE exceed the line limit together with
// the other fields. CURSTEP 6 is one past the route's five steps, and a spread of 101 around a
// mean of 100 would reach down to -1.
INSTANTIATE_TEST_SUITE_P(
    BadInputs, TestbedRefusal,
    testing::Values(
        BadInput{"missing file", [](DataSetFiles& f) { f.erase("setup.txt"); },
                 "setup.txt: no such file"},
        BadInput{"missing route file", [](DataSetFiles& f) { f.erase("route_1.txt"); },
                 "part.txt line 2 column 4 (ROUTEFILE): route_1.txt is not in the data set's "
                 "folder"},
        BadInput{"route file elsewhere", set("part.txt", 2, "ROUTEFILE", "../route_1.txt"),
                 "part.txt line 2 column 4 (ROUTEFILE): '../route_1.txt' is not a plain file "
                 "name in the data set's folder"},
        BadInput{"route of another name", set("part.txt", 2, "ROUTE", "r_2"),
                 "part.txt line 2 column 5 (ROUTE): 'r_2', but route_1.txt holds route 'r_1'"},
        BadInput{"more columns than the header", set("route_1.txt", 3, "IGNORE", "x\ty"),
                 "route_1.txt line 3: has 30 columns, the header 29"},
        BadInput{"column missing from the header", set("route_1.txt", 1, "PTIME", "PTIM"),
                 "route_1.txt line 1: the header has no column PTIME"},
        BadInput{"column twice in the header", set("order.txt", 1, "ORDER", "PART"),
                 "order.txt line 1: column PART appears twice in the header"},
        BadInput{"empty file", [](DataSetFiles& f) { f["fromto.txt"] = ""; },
                 "fromto.txt line 1: the header row naming the columns is missing"},
        BadInput{"not a number", set("route_1.txt", 2, "PTIME", "1O0"),
                 "route_1.txt line 2 column 6 (PTIME): '1O0' is not a number"},
        BadInput{"a sign", set("tool.txt.1l", 2, "STNQTY", "-3"),
                 "tool.txt.1l line 2 column 13 (STNQTY): '-3' is not a number"},
        BadInput{"an exponent", set("pmcal.txt", 2, "MTBPM", "3e1"),
                 "pmcal.txt line 2 column 3 (MTBPM): '3e1' is not a number"},
        BadInput{"not whole", set("tool.txt.1l", 2, "STNQTY", "2.5"),
                 "tool.txt.1l line 2 column 13 (STNQTY): '2.5' is not a whole number"},
        BadInput{"too many tools", set("tool.txt.1l", 2, "STNQTY", "1000"),
                 "tool.txt.1l line 2 column 13 (STNQTY): '1000' is outside 1 to 999"},
        BadInput{"required field empty", set("WIP.txt", 2, "START", ""),
                 "WIP.txt line 2 column 5 (START): missing"},
        BadInput{"unknown tool group", set("route_1.txt", 2, "STNFAM", "Furnace_9"),
                 "route_1.txt line 2 column 4 (STNFAM): 'Furnace_9' is no known tool group of "
                 "tool.txt.1l"},
        BadInput{"unknown part in an order", set("order.txt", 3, "PART", "part_9"),
                 "order.txt line 3 column 2 (PART): 'part_9' is no known part of part.txt"},
        BadInput{"unknown part in the WIP", set("WIP.txt", 2, "PART", "part_9"),
                 "WIP.txt line 2 column 2 (PART): 'part_9' is no known part of part.txt"},
        BadInput{"WIP step beyond the route", set("WIP.txt", 2, "CURSTEP", "6"),
                 "WIP.txt line 2 column 6 (CURSTEP): '6' is outside 1 to 5"},
        BadInput{"unknown setup group", set("tool.txt.1l", 3, "SETUPGRP", "Gass"),
                 "tool.txt.1l line 3 column 18 (SETUPGRP): 'Gass' is no known setup group"},
        BadInput{"unknown calendar", set("attach.txt", 2, "CALNAME", "BREAK_X"),
                 "attach.txt line 2 column 1 (CALNAME): 'BREAK_X' is no known calendar of "
                 "downcal.txt"},
        BadInput{"unknown area", set("attach.txt", 2, "RESNAME", "Etch"),
                 "attach.txt line 2 column 4 (RESNAME): 'Etch' is no area (STNGRP)"},
        BadInput{"unknown location", set("fromto.txt", 2, "TOLOC", "Fab2"),
                 "fromto.txt line 2 column 2 (TOLOC): 'Fab2' is no known location of "
                 "tool.txt.1l (STNFAMLOC)"},
        BadInput{"tool group named twice", set("tool.txt.1l", 4, "STNFAM", "Implant_1"),
                 "tool.txt.1l line 4 column 1 (STNFAM): 'Implant_1' is named twice"},
        BadInput{"steps out of order", set("route_1.txt", 3, "STEP", "3"),
                 "route_1.txt line 3 column 2 (STEP): steps must be numbered 1, 2, 3 ... in "
                 "order; expected 2"},
        BadInput{"rework forwards", set("route_1.txt", 5, "RWKSTEP", "5"),
                 "route_1.txt line 5 column 22 (RWKSTEP): step 5 is not before this step"},
        BadInput{"dedication to another group", set("route_1.txt", 3, "FORSTEP", "5"),
                 "route_1.txt line 3 column 17 (FORSTEP): step 5 runs on another tool group"},
        BadInput{"time limit backwards", set("route_1.txt", 3, "STEP_CQT", "1"),
                 "route_1.txt line 3 column 26 (STEP_CQT): step 1 is not after this step"},
        BadInput{"unknown unit", set("route_1.txt", 2, "PTUNITS", "mins"),
                 "route_1.txt line 2 column 8 (PTUNITS): 'mins' is none of 'sec', 'min', 'hr', "
                 "'day'"},
        BadInput{"unknown distribution", set("route_1.txt", 2, "PDIST", "normal"),
                 "route_1.txt line 2 column 5 (PDIST): 'normal' is none of 'constant', "
                 "'uniform', 'exponential'"},
        BadInput{"uniform wider than its mean", set("route_1.txt", 2, "PTIME2", "101"),
                 "route_1.txt line 2 column 7 (PTIME2): '101' is larger than the mean; times "
                 "would be negative"},
        BadInput{"interval on a plain tool", set("route_1.txt", 6, "BatchInterval", "5"),
                 "route_1.txt line 6 column 18 (BatchInterval): tool group Implant_2 is not "
                 "cascading (STNCAP)"},
        BadInput{"batch sizes on a lot step", set("route_1.txt", 6, "BATCHMX", "50"),
                 "route_1.txt line 6 column 11 (BATCHMX): batch sizes belong to per_batch steps "
                 "only"},
        BadInput{"date out of range", set("order.txt", 2, "START", "13/01/18 00:00:00"),
                 "order.txt line 2 column 5 (START): '13/01/18 00:00:00' is no date and time "
                 "of day"},
        BadInput{"date in another form", set("order.txt", 2, "DUE", "2018-01-11 12:00"),
                 "order.txt line 2 column 11 (DUE): '2018-01-11 12:00' is not a date MM/DD/YY "
                 "HH:MM:SS"},
        BadInput{"NUL byte",
                 [](DataSetFiles& f) {
                     std::string& text = f["order.txt"];
                     text.insert(text.find('\n', text.find('\n') + 1) + 3, 1, '\0');
                 },
                 "order.txt line 3: contains a NUL byte"},
        BadInput{"overlong line", set("WIP.txt", 2, "TRACE", std::string(1000, 'x')),
                 "WIP.txt line 2: longer than 1000 characters"},
        BadInput{"CR alone", [](DataSetFiles& f) { f["fromto.txt"].back() = '\r'; },
                 "fromto.txt line 2: line ends with CR alone; use LF or CR LF line ends"},
        BadInput{"order priority between the classes", set("order.txt", 2, "PRIOR", "15"),
                 "order.txt line 2 column 3 (PRIOR): '15' is none of '10', '20', '30'"},
        BadInput{"WIP priority of no class", set("WIP.txt", 2, "PRIOR", "0"),
                 "WIP.txt line 2 column 3 (PRIOR): '0' is none of '10', '20', '30'"}),
    [](const auto& test) {
        // GoogleTest takes only letters, digits and underscores in these names, so "not a number"
        // becomes not_a_number. A description with other punctuation needs another replacement
        // here.
        std::string name = test.param.what;
        std::replace(name.begin(), name.end(), ' ', '_');
        std::replace(name.begin(), name.end(), '\'', '_');
        return name;
    });

} // namespace
} // namespace corvex::smt2020
