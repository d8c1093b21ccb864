// An SMT2020 data set run through the entry points, as the front end and the console run it:
// -smt, the tool counts of -in_mset, the files written for the optimiser, progress, lots-ready
// texts, usage figures, reports, and the operations a testbed does not offer.
#include "fab_files.h"
#include "loaded_engine.h"
#include "smt2020/mini_data_set.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

namespace {

using corvex::smt2020::DataSetFiles;
using corvex::smt2020::miniDataSet;
using corvex_test::Engine;
using corvex_test::TempFolder;

// An input folder holding the data set as folder "mini".
struct MiniInput {
    explicit MiniInput(const DataSetFiles& files = miniDataSet()) {
        // The folder has to exist before the files go into it. The member `in` is already set up
        // here, because members are built before the constructor's body runs.
        std::filesystem::create_directory(in.file("mini"));
        for (const auto& [name, text] : files)
            in.write("mini/" + name, text);
    }
    TempFolder in, out;
};

// Each inner list is one toolset: its name, its number of tools, its dispatch type and the two
// breakdown figures.
std::string machineSet(const std::vector<std::vector<std::string>>& toolsets) {
    return corvex_test::modelFile(toolsets);
}

TEST(TestbedLibrary, RunsADataSetLikeTheDemoFab) {
    MiniInput files;
    Engine e;
    ASSERT_EQ(e.init("-smt mini -t 3000 -out tb", files.in.path(), files.out.path()), 0)
        << e.messages.status.back();
    EXPECT_EQ(e._Corvex_GetToolsetCount(), 4);
    EXPECT_TRUE(e.messages.statusContains("Corvex5 ready: 4 toolsets of mini, 3000 minutes"));
    // Both files are written to the input folder, beside the data set and not in the output
    // folder.
    EXPECT_TRUE(std::filesystem::exists(files.in.file("mini.mset")));
    EXPECT_TRUE(std::filesystem::exists(files.in.file("mini.opti")));
    EXPECT_TRUE(e.messages.statusContains("Wrote " + files.in.path()));

    EXPECT_EQ(e.sim(1000), 1000);
    // A call returns the minutes it really advanced. With 1000 of 3000 minutes gone, a request for
    // 5000 gives the 2000 that are left, and at the end a call gives 0 without failing.
    EXPECT_EQ(e.sim(5000), 2000);
    EXPECT_EQ(e.sim(10), 0);
    // Progress texts are recognised by their '='. The whole run gives 100 of them, here spread
    // over several calls, so cutting a run into pieces neither repeats nor loses any.
    int progress = 0;
    for (const std::string& s : e.messages.status)
        progress += s.find('=') != std::string::npos;
    EXPECT_EQ(progress, 100);
    EXPECT_TRUE(e.messages.statusContains("End of the simulation time at minute 3000"));

    // Lots release every two hours and take about four: some are out, some in the fab.
    const int32_t zero = 0;
    const int32_t finished = e._Corvex_GetOutput(&zero);
    EXPECT_GT(finished, 5);
    // The ready texts outnumber the lots out by exactly one, so a text sent twice or left out
    // shows here. The cast avoids comparing signed with unsigned.
    EXPECT_EQ(static_cast<std::size_t>(finished) + 1, e.messages.ready.size());
    EXPECT_EQ(e.messages.ready.back(), e.messages.ready.front());
    EXPECT_EQ(e._Corvex_GetOutLotCount(), finished);
    EXPECT_EQ(e._Corvex_GetOutWafCount(), 25 * finished);
    EXPECT_GT(e._Corvex_GetWip(), 0);
    // Buffers hold waiting lots. Lots on a tool or between groups are in no buffer, so the sum may
    // be below the WIP but never above it.
    int32_t waiting = 0;
    for (int32_t t = 0; t < 4; ++t)
        waiting += e._Corvex_GetBufferSize(&t);
    EXPECT_LE(waiting, e._Corvex_GetWip());
    const int32_t furnace = 0;
    EXPECT_GT(e._Corvex_GetLastUse(&furnace), 0);
    EXPECT_LE(e._Corvex_GetLastUse(&furnace), 100);
    const int32_t first = 1;
    EXPECT_EQ(e._Corvex_FindLot(&first), 9998);

    EXPECT_EQ(e._Corvex_GetFinalOutput(), 0);
    EXPECT_EQ(e._Corvex_PrintLotStat(), 0);
    EXPECT_EQ(e._Corvex_PrintFabStat(), 0);
    const int32_t product = 1;
    EXPECT_EQ(e._Corvex_PrintProductStat(&product), 0);
    EXPECT_NE(files.out.read("tb.out").find("\nproduct classes\t"), std::string::npos)
        << files.out.read("tb.out");
    // The tool count follows the name. The tabs on both sides keep a longer name or number from
    // matching.
    EXPECT_NE(files.out.read("tb.fab").find("\tFurnace_1\t3\t"), std::string::npos);
    EXPECT_NE(files.out.read("tb_prod1.txt").find("Init_1"), std::string::npos);
    // The lot status file keeps its own name, while the reports above take theirs from -out.
    EXPECT_TRUE(std::filesystem::exists(files.out.file("corvex_0.lstat")));
}

// The first line of each result table, and the fields of the first record under their column
// names.
struct Table {
    // The columns keep their order in the file, which the comparison of the two models relies on;
    // the map below sorts by name and serves for looking up one field.
    std::vector<std::string> columns;
    std::map<std::string, std::string> first;
};
Table table(const std::string& text) {
    const auto split = [](const std::string& line) {
        // Beginning with one empty field and adding one at each comma keeps empty fields: "a,,b"
        // gives three, the middle one empty. Quotes have no meaning here, so a comma inside a
        // value would split it.
        std::vector<std::string> fields(1);
        for (const char c : line) {
            if (c == ',')
                fields.emplace_back();
            else
                fields.back().push_back(c);
        }
        return fields;
    };
    Table t;
    const std::size_t end = text.find('\n');
    t.columns = split(text.substr(0, end));
    // The record runs from behind the first line break to the next one. If the text ends without a
    // second break, the length becomes so large that substr stops at the end of the text.
    const std::string record = text.substr(end + 1, text.find('\n', end + 1) - end - 1);
    const auto fields = split(record);
    // The loop stops at the shorter of the two lists. A record with too few fields therefore gives
    // a map smaller than the columns, which the size checks in the next test notice.
    for (std::size_t c = 0; c < fields.size() && c < t.columns.size(); ++c)
        t.first[t.columns[c]] = fields[c];
    return t;
}

TEST(TestbedLibrary, BothModelsWriteTheSameTablesBesideTheirReport) {
    MiniInput files;
    Engine testbed;
    ASSERT_EQ(testbed.init("-smt mini -t 3000 -use 600 -out tb", files.in.path(), files.out.path()),
              0);
    testbed.sim(3000);
    ASSERT_EQ(testbed._Corvex_GetFinalOutput(), 0);
    EXPECT_TRUE(testbed.messages.statusContains("Written: tb_summary.csv, tb_products.csv, "
                                                "tb_lots.csv, tb_toolsets.csv, tb_wip.csv"));
    // The figures the entry points give are the table's.
    const Table summary = table(files.out.read("tb_summary.csv"));
    EXPECT_EQ(summary.first.at("lots_out"), std::to_string(testbed._Corvex_GetOutLotCount()));
    EXPECT_EQ(summary.first.at("wafers_out"), std::to_string(testbed._Corvex_GetOutWafCount()));
    EXPECT_EQ(summary.first.at("warmup_min"), "600");
    EXPECT_EQ(summary.first.at("warning"), "");
    testbed._Corvex_UndoInit(); // one model per loaded library: the demo's comes next

    corvex_test::TempFolder demo_out;
    Engine demo;
    ASSERT_EQ(demo.init("-in_strt lot_sequence.strt -t 20000 -use 5000 -out demo",
                        corvex_test::binFolder() + "IN", demo_out.path()),
              0);
    demo.sim(20000);
    ASSERT_EQ(demo._Corvex_GetFinalOutput(), 0);

    for (const char* kind : {"summary", "products", "lots", "toolsets", "wip"}) {
        SCOPED_TRACE(kind);
        const Table a = table(files.out.read(std::string("tb_") + kind + ".csv"));
        const Table b = table(demo_out.read(std::string("demo_") + kind + ".csv"));
        // Names and order must agree, so that one reader can take the tables of either model. The
        // check for more than eight columns keeps two empty files from passing as equal.
        EXPECT_EQ(a.columns, b.columns);
        EXPECT_GT(a.columns.size(), 8u);
        // The map has one entry for each different column name, so equal sizes mean that no name
        // occurs twice and that the record fills every column.
        EXPECT_EQ(a.first.size(), a.columns.size());
        EXPECT_EQ(b.first.size(), b.columns.size());
    }
    // What the demo fab does not have is empty, not 0.
    const Table demo_lots = table(demo_out.read("demo_lots.csv"));
    EXPECT_EQ(demo_lots.first.at("due_min"), "");
    EXPECT_EQ(demo_lots.first.at("late"), "");
    EXPECT_EQ(table(demo_out.read("demo_toolsets.csv")).first.at("setup_pct"), "");
    const Table tb_lots = table(files.out.read("tb_lots.csv"));
    EXPECT_NE(tb_lots.first.at("due_min"), "");
    EXPECT_NE(table(files.out.read("tb_toolsets.csv")).first.at("setup_pct"), "");
}

TEST(TestbedLibrary, AWarmupThatLeavesNoFiguresOrCountsTheStartingWipIsWarnedOf) {
    // Without -use the counting starts at minute 0, together with the lots already in the fab.
    // With -use 1000 the warm-up is as long as the run, so no time is left to count.
    const struct {
        const char* flags;
        const char* warning; // empty: none
    } cases[] = {
        {"-t 1000 -use 100", ""},
        {"-t 1000", "the run starts with"},
        {"-t 1000 -use 1000", "not shorter than the run"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        MiniInput files;
        Engine e;
        ASSERT_EQ(
            e.init(std::string("-smt mini -out w ") + c.flags, files.in.path(), files.out.path()),
            0);
        e.sim(1000);
        ASSERT_EQ(e._Corvex_GetFinalOutput(), 0);
        const std::string report = files.out.read("w.out");
        const std::string summary = files.out.read("w_summary.csv");
        if (*c.warning == '\0') {
            EXPECT_FALSE(e.messages.statusContains("Warning: "));
            EXPECT_EQ(table(summary).first.at("warning"), "");
            continue;
        }
        // The warning has to reach all three places: the summary table, the status texts and the
        // report. Its first word has a capital in the status text and a small letter in the
        // report.
        EXPECT_NE(summary.find(c.warning), std::string::npos);
        EXPECT_TRUE(e.messages.statusContains(std::string("Warning: ") + "the"));
        EXPECT_TRUE(e.messages.statusContains(c.warning));
        EXPECT_NE(report.find(std::string("warning: ")), std::string::npos);
        EXPECT_NE(report.find(c.warning), std::string::npos);
    }
}

TEST(TestbedLibrary, ChangesThatATestbedTakesAndThoseItRefuses) {
    MiniInput files;
    Engine e;
    ASSERT_EQ(e.init("-smt mini -t 3000", files.in.path(), files.out.path()), 0);
    struct Count {
        int32_t toolset, count, result;
    };
    // The data set has toolsets 0 to 3, so 4 and -1 are refused, as are the counts 0 and 1000.
    // TestbedFab::setToolCount itself accepts 0, so that bound belongs to the entry point.
    for (const Count c :
         {Count{1, 5, 0}, Count{1, 0, -2}, Count{4, 1, -2}, Count{-1, 1, -2}, Count{0, 1000, -2}})
        EXPECT_EQ(e._Corvex_MachineCount(&c.toolset, &c.count), c.result)
            << c.toolset << " " << c.count;
    e.sim(600);
    ASSERT_EQ(e._Corvex_PrintFabStat(), 0);
    // Toolset 1 is Implant_1 and shows the accepted count of 5; the refused call with 0 for the
    // same toolset left it alone.
    EXPECT_NE(files.out.read("corvex.fab").find("\tImplant_1\t5\t"), std::string::npos);

    // Lots entered by command text follow route_1.txt; three at its last step, which has one
    // tool, so that the last of them waits.
    const int32_t wip = e._Corvex_GetWip();
    // A call for zero minutes still carries out its command text, so the lots are in the fab at
    // once and the WIP can be compared without any lot having left. Step 4 is the route's last,
    // since steps count from 0.
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(e.sim(0, "1 1 1 25 0 10 4 1.0"), 0);
    EXPECT_EQ(e._Corvex_GetWip(), wip + 3);
    const std::string entered = e.messages.status.back();
    ASSERT_EQ(entered.substr(0, 4), "Lot ") << entered;
    // The text reads "Lot " and then the number, so the digits begin at position 4 and stoi stops
    // at the first character that is no digit. After the loop this is the third lot.
    const int32_t lot = std::stoi(entered.substr(4));
    const int32_t hot = 20, odd = 15;
    // The answer is the toolset where the lot waits, so the lot can still change its priority
    // below.
    EXPECT_EQ(e._Corvex_FindLot(&lot), 2);
    e._Corvex_ChangePrio(&lot, &odd);
    EXPECT_TRUE(e.messages.statusContains("Priority not changed: lot " + std::to_string(lot)));
    // A change that works is silent. The number of texts before and after the call shows it, while
    // the refusal of 15 above did send one.
    const std::size_t before = e.messages.status.size();
    e._Corvex_ChangePrio(&lot, &hot);
    EXPECT_EQ(e.messages.status.size(), before);

    e._Corvex_StoreLot(&lot);
    EXPECT_TRUE(e.messages.statusContains("not available on the SMT2020 data set mini"));
    const int32_t process = 1;
    EXPECT_EQ(e._Corvex_LoadRunSheet(&process), -1);
    // A refused lot does not stop the clock: the call still advances its minute and returns 1.
    EXPECT_EQ(e.sim(1, "1 7 1 25 0 10 0 1.0"), 1);
    EXPECT_TRUE(e.messages.statusContains("Lot refused: mini has no route_7.txt"));
}

TEST(TestbedLibrary, StopPointsEndACallAsOnTheDemoFab) {
    struct Case {
        // The meaning of a and b depends on the mode: lot and step for 1, process and step for 2,
        // toolset and number of waiting lots for 3. Mode 0 sets no stop.
        int32_t mode, a, b;
        const char* met; // empty: the run is not stopped
    };
    for (const Case c :
         {Case{1, 2, 3, "lot 2 reached step 3"}, Case{2, 1, 4, " of process 1 reached step 4"},
          Case{3, 1, 1, "the buffer of toolset 1 reached 1 lots"}, Case{1, 2, 99, ""},
          Case{0, 0, 0, ""}}) {
        SCOPED_TRACE(c.met);
        MiniInput files;
        Engine e;
        ASSERT_EQ(e.init("-smt mini -t 3000", files.in.path(), files.out.path()), 0);
        // The run is already at minute 10 when the point is set, so 2990 minutes are left. It also
        // makes the minute in the text, 10 + first, differ from the value the call returns.
        ASSERT_EQ(e.sim(10), 10);
        EXPECT_EQ(e._Corvex_SetStop(&c.mode, &c.a, &c.b), 0);
        const int32_t first = e.sim(3000);
        // A step that the lot never reaches behaves like no stop point at all: the call runs to
        // the end and reports nothing.
        if (std::string(c.met).empty()) {
            EXPECT_EQ(first, 2990);
            EXPECT_FALSE(e.messages.statusContains("Stop point met"));
            continue;
        }
        // Strictly below 2990 proves that the call was cut short; running on to the end would give
        // exactly 2990.
        ASSERT_LT(first, 2990);
        EXPECT_TRUE(e.messages.statusContains("Stop point met at minute " +
                                              std::to_string(10 + first) + ": "));
        EXPECT_TRUE(e.messages.statusContains(c.met));
        // The point is cleared: the next call goes on to the end.
        EXPECT_EQ(e.sim(3000), 2990 - first);
    }
    MiniInput files;
    Engine e;
    ASSERT_EQ(e.init("-smt mini -t 3000", files.in.path(), files.out.path()), 0);
    const int32_t unknown = 4, zero = 0;
    // An unknown mode still returns 0 and shows only in the status text. No point is set, so the
    // run goes through all 3000 minutes.
    EXPECT_EQ(e._Corvex_SetStop(&unknown, &zero, &zero), 0);
    EXPECT_TRUE(e.messages.statusContains("Stop mode 4 unknown; use 1, 2, 3 or 0"));
    EXPECT_EQ(e.sim(3000), 3000);
}

TEST(TestbedLibrary, MachineSetFileOverridesCountsByName) {
    struct Case {
        const char* name;
        std::string mset;    // empty: no file
        // A refusal names the toolset by its place in the file: of two entries for the same group,
        // the second is the one reported.
        std::string refusal; // empty: initialises
        std::string fab_line;
    };
    const Case cases[] = {
        {"counts by name", machineSet({{"Implant_2", "4", "0", "0", "0"}}), "", "\tImplant_2\t4\t"},
        {"file absent", "", "", "\tImplant_2\t1\t"},
        {"unknown group", machineSet({{"Stepper_9", "4", "0", "0", "0"}}),
         "x.mset toolset 1 (Stepper_9): no tool group of mini has this name", ""},
        {"named twice",
         machineSet({{"Implant_2", "4", "0", "0", "0"}, {"Implant_2", "2", "0", "0", "0"}}),
         "x.mset toolset 2 (Implant_2): the tool group is named twice", ""},
        {"testbed dispatch type", machineSet({{"Implant_2", "4", "11", "0", "0"}}), "",
         "\tImplant_2\t4\t"},
        {"plug-in dispatch", machineSet({{"Implant_2", "4", "2", "0", "0"}}), "",
         "\tImplant_2\t4\t"},
        {"another dispatch type", machineSet({{"Implant_2", "4", "3", "0", "0"}}),
         "x.mset toolset 1 (Implant_2): a testbed tool group takes dispatch type 0 (as "
         "tool.txt.1l says), 1 or 2 (the plug-in's, with -d), 10, 11 or 12, not 3",
         ""},
        {"breakdowns", machineSet({{"Implant_2", "4", "0", "100", "10"}}),
         "x.mset toolset 1 (Implant_2): a testbed tool group takes no breakdowns", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MiniInput files;
        // Without a file the flag still names x.mset. That is no error: a status text says so and
        // Implant_2 keeps the one tool that the data set gives it.
        if (!c.mset.empty())
            files.in.write("x.mset", c.mset);
        Engine e;
        const int32_t result =
            e.init("-smt mini -in_mset x.mset -t 100", files.in.path(), files.out.path());
        // A refused file makes the whole initialisation fail with 1. There is then no model to
        // report on, so the loop goes on before the fab report.
        if (!c.refusal.empty()) {
            EXPECT_EQ(result, 1);
            EXPECT_TRUE(e.messages.statusContains(c.refusal)) << e.messages.status.back();
            continue;
        }
        ASSERT_EQ(result, 0) << e.messages.status.back();
        if (c.mset.empty()) {
            EXPECT_TRUE(e.messages.statusContains("x.mset not found"));
        }
        // The report is taken before the clock has moved, so the tool count in it comes from the
        // initialisation alone.
        ASSERT_EQ(e._Corvex_PrintFabStat(), 0);
        EXPECT_NE(files.out.read("corvex.fab").find(c.fab_line), std::string::npos);
    }
}

// -d loads the plug-in for the groups that the machine-set file gives dispatch type 1 or 2.
TEST(TestbedLibrary, TheMachineSetFileGivesGroupsToThePlugin) {
    const struct {
        const char* name;
        // Two things have to meet before the plug-in orders a queue: -d on the command line and a
        // group of type 1 or 2 in the file. The second case has only the first, the third only the
        // second, and both still initialise.
        std::string flags;
        std::string mset;
        std::string status;
    } cases[] = {
        {"groups of type 1 and 2", "-d -p3",
         machineSet({{"Furnace_1", "3", "1", "0", "0"}, {"Implant_2", "1", "2", "0", "0"}}),
         "dispatch plug-in loaded"},
        {"no group of type 1 or 2", "-d", machineSet({{"Furnace_1", "3", "0", "0", "0"}}),
         "Warning: no tool group of mini has dispatch type 1 or 2 (-in_mset): the dispatch "
         "plug-in orders no queue"},
        {"types 1 and 2 without -d", "",
         machineSet({{"Furnace_1", "3", "1", "0", "0"}, {"Implant_2", "1", "2", "0", "0"}}),
         "Corvex5 ready"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MiniInput files;
        files.in.write("x.mset", c.mset);
        Engine e;
        ASSERT_EQ(e.init("-smt mini -in_mset x.mset -t 3000 " + c.flags, files.in.path(),
                         files.out.path()),
                  0)
            << e.messages.status.back();
        EXPECT_TRUE(e.messages.statusContains(c.status));
        // The full length and the finished lots show that lots keep moving whichever way the
        // queues are ordered.
        EXPECT_EQ(e.sim(3000), 3000);
        EXPECT_GT(e._Corvex_GetOutLotCount(), 5);
    }
}

TEST(TestbedLibrary, RefusesWhatCannotRun) {
    MiniInput files;
    Engine e;
    EXPECT_EQ(e.init("-smt absent", files.in.path(), files.out.path()), 1);
    EXPECT_TRUE(e.messages.statusContains("Initialisation failed: "));
    // No toolsets after a failure: nothing of the rejected model remains to be asked for.
    EXPECT_EQ(e._Corvex_GetToolsetCount(), 0);

    DataSetFiles broken = miniDataSet();
    corvex::smt2020::setField(broken["order.txt"], 2, "PIECES", "many");
    MiniInput bad(broken);
    // The same engine is initialised again after its failure, so one failed attempt must not
    // affect the next.
    EXPECT_EQ(e.init("-smt mini", bad.in.path(), bad.out.path()), 1);
    EXPECT_TRUE(e.messages.statusContains("order.txt line 2 column 4 (PIECES)"))
        << e.messages.status.back();
}

// A lot entered by _Corvex_LoadLot: the demo fab's range table on both models, then what a
// data set adds (its classes, its products, its routes).
TEST(TestbedLibrary, LoadedLotsHaveTheDemoFabsRangesAndTheDataSetsClasses) {
    struct Values {
        // The defaults describe a lot that both models can enter, and a case names just the fields
        // it changes. Whatever is refused is then refused because of those fields.
        int32_t process = 1, product = 1, wafers = 25, priority = 10, step = 0, start = 0,
                flow = 10;
    };
    struct Case {
        const char* what;
        Values values;
        std::string refusal; // after "Lot refused: "; empty: entered
        // Cases marked here run on both models and must give the same text after the prefix. The
        // others depend on what a data set adds, such as its three classes and its routes.
        bool demo = false;   // the demo fab gives the same text after "Lot not entered: "
    };
    // The bound follows from the end of the run: 1000 - (-2147482647) = 2147483647, the largest
    // 32-bit number. An earlier start would make the age overflow, and a different -t would change
    // the minute in this text.
    const std::string age = "the start time lies before minute -2147482647; the lot's age at the "
                            "end of the run would not fit a lot-status file";
    const Case cases[] = {
        {"as the route makes it", {}, ""},
        {"started before now, 1000 wafers", {.wafers = 1000, .start = -50}, ""},
        {"negative product", {.product = -5}, "the product must be 0 or more", true},
        {"no wafers", {.wafers = 0}, "the wafer count must be 1 to 1000", true},
        {"1001 wafers", {.wafers = 1001}, "the wafer count must be 1 to 1000", true},
        {"lowest priority",
         {.priority = INT32_MIN},
         "the priority must be -2147483647 or more",
         true},
        {"negative flow factor", {.flow = -1}, "the flow factor must be 0 to 1000000", true},
        {"huge flow factor", {.flow = 2000000000}, "the flow factor must be 0 to 1000000", true},
        {"start in the future", {.start = 99999999}, "the start time lies after minute 10", true},
        {"start too old", {.start = INT32_MIN}, age, true},
        {"priority between classes",
         {.priority = 15},
         "the priority must be 10, 20 or 30 (regular, hot, super hot)"},
        {"another product", {.product = 999}, "route 1 makes product 1, not 999"},
        {"step beyond the route", {.step = 5}, "route 1 has no step 5"},
        {"no such route", {.process = 4}, "mini has no route_4.txt"},
    };
    const int32_t attribute = 0, file = 0;
    const uint8_t save = 0;
    // The entry point takes addresses, so the values are passed by copy and the addresses of that
    // copy are handed on. The attribute, the file and the save flag are 0 in every case.
    auto load = [&](Engine& e, Values v) {
        return e._Corvex_LoadLot(&v.process, &v.product, &attribute, &v.wafers, &v.priority,
                                 &v.step, &v.start, &file, &v.flow, &save);
    };
    MiniInput files;
    {
        Engine testbed;
        ASSERT_EQ(testbed.init("-smt mini -t 1000", files.in.path(), files.out.path()), 0);
        // The clock stands at 10 when the lots are loaded, which gives the "after minute 10" in
        // the refusal and lets a start of -50 lie in the past. The demo fab below is brought to
        // the same minute for that reason.
        ASSERT_EQ(testbed.sim(10), 10);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            // Read again for each case, because the lots that are accepted stay in the fab. A
            // refusal must return 0 and leave this figure as it was.
            const int32_t wip = testbed._Corvex_GetWip();
            const int32_t lot = load(testbed, c.values);
            if (c.refusal.empty()) {
                EXPECT_GT(lot, 0) << testbed.messages.status.back();
                EXPECT_EQ(testbed._Corvex_GetWip(), wip + 1);
                continue;
            }
            EXPECT_EQ(lot, 0);
            EXPECT_EQ(testbed._Corvex_GetWip(), wip);
            EXPECT_EQ(testbed.messages.status.back(), "Lot refused: " + c.refusal);
        }
    }
    Engine demo; // one model per loaded engine: the demo fab after the data set
    ASSERT_EQ(demo.init("-t 1000", corvex_test::binFolder() + "IN", files.out.path()), 0);
    const int32_t demo_process = 512;
    // The demo fab needs the run sheet of the process loaded before a lot can follow it. Without
    // it the refusals might concern the process instead of the field under test.
    ASSERT_EQ(demo._Corvex_LoadRunSheet(&demo_process), 0);
    ASSERT_EQ(demo.sim(10), 10);
    for (const Case& c : cases) {
        if (!c.demo)
            continue;
        SCOPED_TRACE(c.what);
        Values v = c.values;
        // Process 1 belongs to the data set, so the case is copied and given the demo's process,
        // with its other values unchanged.
        v.process = demo_process;
        EXPECT_EQ(load(demo, v), 0);
        EXPECT_EQ(demo.messages.status.back(), "Lot not entered: " + c.refusal);
    }
}

// Lots move between tool groups after most steps: at no minute is one of them unknown.
TEST(TestbedLibrary, FindLotFindsLotsInTransport) {
    MiniInput files;
    Engine e;
    ASSERT_EQ(e.init("-smt mini -t 2000", files.in.path(), files.out.path()), 0);
    int32_t placed_at_a_group = 0;
    // One minute at a time, since a move between two groups can begin and end within a longer call
    // and would then go unseen.
    for (int minute = 0; minute < 600; ++minute) {
        ASSERT_EQ(e.sim(1), 1);
        const int32_t zero = 0;
        // Lots are numbered from 1 without gaps, so those in the fab and those that have left add
        // up to the highest number given out.
        const int32_t lots = e._Corvex_GetWip() + e._Corvex_GetOutput(&zero);
        for (int32_t lot = 1; lot <= lots; ++lot) {
            const int32_t found = e._Corvex_FindLot(&lot);
            ASSERT_NE(found, 9999) << "lot " << lot << " at minute " << minute + 1;
            // The data set has four toolsets, so an answer below 4 is one of them and larger
            // answers are codes. The total must end above 0, or the loop would also pass if no lot
            // were ever placed at a group.
            placed_at_a_group += found < 4;
        }
    }
    EXPECT_GT(placed_at_a_group, 0);
}

TEST(TestbedLibrary, AProductReportNeedsAProductNumberOfZeroOrMore) {
    MiniInput files;
    const std::string models[] = {"-smt mini -t 100 -out tb", "-t 100 -out demo"};
    for (const std::string& command : models) {
        SCOPED_TRACE(command);
        Engine e;
        ASSERT_EQ(
            e.init(command,
                   command.starts_with("-smt") ? files.in.path() : corvex_test::binFolder() + "IN",
                   files.out.path()),
            0);
        // INT32_MIN has no positive counterpart in 32 bits, so a check that turned the sign round
        // would overflow on it. The text must repeat the number exactly as it was given.
        for (const int32_t product : {-1, INT32_MIN}) {
            EXPECT_EQ(e._Corvex_PrintProductStat(&product), -1);
            EXPECT_EQ(e.messages.status.back(),
                      "No product report: the product must be 0 or more, not " +
                          std::to_string(product));
        }
        // Product 0 is the lowest number accepted, so the bound lies between -1 and 0.
        const int32_t product = 0;
        EXPECT_EQ(e._Corvex_PrintProductStat(&product), 0);
    }
    // Both models write to this folder. A report for a negative product would carry the minus sign
    // in its name, as in tb_prod-1.txt, so the search shows that the refusals wrote no file.
    for (const auto& entry : std::filesystem::directory_iterator(files.out.path()))
        EXPECT_EQ(entry.path().filename().string().find("_prod-"), std::string::npos)
            << entry.path();
}

TEST(TestbedLibrary, FilesWithoutRecordsAreWarnedOf) {
    const std::string attach = "Warning: attach.txt of mini has no records: no tool breaks down "
                               "or is maintained";
    const std::string fromto = "Warning: fromto.txt of mini has no records: lots move between "
                               "tool groups in no time";
    struct Case {
        const char* what;
        std::vector<std::string> emptied;
        std::string command;
        // Each warning has its own flag, and the checks compare in both directions: a warning that
        // appears without cause fails as surely as one that is missing. With transport switched
        // off, an empty fromto.txt changes nothing and draws no warning.
        bool attach_warned, fromto_warned;
    };
    const Case cases[] = {
        {"both files hold records", {}, "-smt mini", false, false},
        {"attach.txt", {"attach.txt"}, "-smt mini", true, false},
        {"fromto.txt", {"fromto.txt"}, "-smt mini", false, true},
        {"fromto.txt without transport",
         {"fromto.txt"},
         "-smt mini -reading transport=off",
         false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from the full data set, so a file emptied in one case holds its
        // records again in the next.
        DataSetFiles data = miniDataSet();
        for (const std::string& name : c.emptied)
            data[name] = data[name].substr(0, data[name].find('\n') + 1); // the header alone
        MiniInput files(data);
        Engine e;
        ASSERT_EQ(e.init(c.command, files.in.path(), files.out.path()), 0)
            << e.messages.status.back();
        EXPECT_EQ(e.messages.statusContains(attach), c.attach_warned);
        EXPECT_EQ(e.messages.statusContains(fromto), c.fromto_warned);
    }
}

// Each reading setting reaches the run and its report's heading; the demo fab refuses them.
TEST(TestbedLibrary, ReadingSettingsChangeTheRunAndAreNamedInItsReport) {
    // A time limit of an hour from step 2 (about 50 minutes) to step 3: met when counted from
    // the end of step 2, missed now and then when counted from its start.
    DataSetFiles data = miniDataSet();
    corvex::smt2020::setField(data["route_1.txt"], 3, "CQT", "1");
    MiniInput files(data);
    // Each call has an engine of its own, which is gone before the next one starts. The runs
    // overwrite the same tb.out, so the report is returned as text and stays comparable later.
    auto report = [&](const std::string& reading) {
        Engine e;
        EXPECT_EQ(
            e.init("-smt mini -t 30000 -out tb " + reading, files.in.path(), files.out.path()), 0)
            << e.messages.status.back();
        e.sim(30000);
        EXPECT_EQ(e._Corvex_GetFinalOutput(), 0);
        return files.out.read("tb.out");
    };
    // The heading names the settings and so differs between any two of these runs. Comparing what
    // follows the first line shows whether the results changed too.
    auto heading = [](const std::string& text) { return text.substr(0, text.find('\n')); };
    auto body = [](const std::string& text) { return text.substr(text.find('\n')); };
    const std::string standard = report("");
    EXPECT_NE(heading(standard).find(
                  ", settings: ranking as the tool file, breakdowns_interrupt off, "
                  "uniform_whole_width on, time_limit_from_step_end off, transport on"),
              std::string::npos)
        << heading(standard);
    // Each setting is the opposite of the one in the standard heading above, so each case moves
    // exactly one of the four away from its default.
    for (const std::string setting : {"breakdowns_interrupt=on", "uniform_whole_width=off",
                                      "time_limit_from_step_end=on", "transport=off"}) {
        SCOPED_TRACE(setting);
        const std::string other = report("-rank cr -reading " + setting);
        // The flag is written with '=' and the heading with a space: "transport=off" is looked for
        // as "transport off".
        std::string named = setting;
        named.replace(named.find('='), 1, " ");
        EXPECT_NE(heading(other).find("settings: ranking cr, "), std::string::npos)
            << heading(other);
        EXPECT_NE(heading(other).find(named), std::string::npos) << heading(other);
        // The run compared with has -rank cr as well, so a difference can come only from the
        // reading setting and not from the ranking.
        EXPECT_NE(body(other), body(report("-rank cr"))) << "the setting changes nothing";
    }

    Engine e;
    EXPECT_EQ(
        e.init("-t 100 -reading transport=off", corvex_test::binFolder() + "IN", files.out.path()),
        1);
    EXPECT_EQ(e.messages.status.back(),
              "Initialisation failed: The -reading flag applies to an SMT2020 data set (-smt) "
              "only: the demo fab's files leave no such choice");
    // An unknown name fails the initialisation instead of being passed over, so a misspelt setting
    // cannot lead to a run with the defaults. The text lists the names that are known.
    EXPECT_EQ(e.init("-smt mini -reading scrap=on", files.in.path(), files.out.path()), 1);
    EXPECT_EQ(e.messages.status.back(),
              "Initialisation failed: The -reading flag knows breakdowns_interrupt, "
              "uniform_whole_width, time_limit_from_step_end or transport, not \"scrap\"");
}

TEST(TestbedLibrary, PublishedDataSetRunsMonitored) {
    const std::filesystem::path data = std::filesystem::path(SMT2020_DATA_DIR) / "SMT2020_HVLM";
    // The data set may be absent from a machine; the test is then skipped and does not count as
    // failed.
    if (!std::filesystem::is_directory(data))
        GTEST_SKIP() << "SMT2020 data set not found at " << data << "; skipped";
    TempFolder in, out;
    // The link makes the data set appear in a temporary input folder. The machine-set file checked
    // at the end is written beside the link, so the real data folder gets no new file.
    std::filesystem::create_directory_symlink(data, in.file("SMT2020_HVLM"));
    Engine e;
    ASSERT_EQ(e.init("-smt SMT2020_HVLM -t 2880", in.path(), out.path()), 0);
    EXPECT_EQ(e._Corvex_GetToolsetCount(), 106);
    const int32_t initial_wip = e._Corvex_GetWip();
    EXPECT_GT(initial_wip, 1000);
    // The front end's monitored run: short intervals, every buffer read after each.
    int32_t advanced = 0;
    // 48 calls of 60 minutes make the 2880 of -t, so the sum below fails if any call stops short.
    for (int i = 0; i < 48; ++i) {
        advanced += e.sim(60);
        for (int32_t t = 0; t < 106; ++t)
            ASSERT_GE(e._Corvex_GetBufferSize(&t), 0);
    }
    EXPECT_EQ(advanced, 2880);
    EXPECT_GT(e._Corvex_GetWip(), 0);
    const int32_t zero = 0;
    EXPECT_GT(e._Corvex_GetOutput(&zero), 0);
    EXPECT_TRUE(std::filesystem::exists(in.file("SMT2020_HVLM.mset")));
}

} // namespace
