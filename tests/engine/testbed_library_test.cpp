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
        std::filesystem::create_directory(in.file("mini"));
        for (const auto& [name, text] : files)
            in.write("mini/" + name, text);
    }
    TempFolder in, out;
};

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
    EXPECT_TRUE(std::filesystem::exists(files.in.file("mini.mset")));
    EXPECT_TRUE(std::filesystem::exists(files.in.file("mini.opti")));
    EXPECT_TRUE(e.messages.statusContains("Wrote " + files.in.path()));

    EXPECT_EQ(e.sim(1000), 1000);
    EXPECT_EQ(e.sim(5000), 2000);
    EXPECT_EQ(e.sim(10), 0);
    int progress = 0;
    for (const std::string& s : e.messages.status)
        progress += s.find('=') != std::string::npos;
    EXPECT_EQ(progress, 100);
    EXPECT_TRUE(e.messages.statusContains("End of the simulation time at minute 3000"));

    // Lots release every two hours and take about four: some are out, some in the fab.
    const int32_t zero = 0;
    const int32_t finished = e._Corvex_GetOutput(&zero);
    EXPECT_GT(finished, 5);
    EXPECT_EQ(static_cast<std::size_t>(finished) + 1, e.messages.ready.size());
    EXPECT_EQ(e.messages.ready.back(), e.messages.ready.front());
    EXPECT_EQ(e._Corvex_GetOutLotCount(), finished);
    EXPECT_EQ(e._Corvex_GetOutWafCount(), 25 * finished);
    EXPECT_GT(e._Corvex_GetWip(), 0);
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
    EXPECT_NE(files.out.read("tb.fab").find("\tFurnace_1\t3\t"), std::string::npos);
    EXPECT_NE(files.out.read("tb_prod1.txt").find("Init_1"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(files.out.file("corvex_0.lstat")));
}

// The first line of each result table, and the fields of the first record under their column
// names.
struct Table {
    std::vector<std::string> columns;
    std::map<std::string, std::string> first;
};
Table table(const std::string& text) {
    const auto split = [](const std::string& line) {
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
    const std::string record = text.substr(end + 1, text.find('\n', end + 1) - end - 1);
    const auto fields = split(record);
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
        EXPECT_EQ(a.columns, b.columns);
        EXPECT_GT(a.columns.size(), 8u);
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
    for (const Count c :
         {Count{1, 5, 0}, Count{1, 0, -2}, Count{4, 1, -2}, Count{-1, 1, -2}, Count{0, 1000, -2}})
        EXPECT_EQ(e._Corvex_MachineCount(&c.toolset, &c.count), c.result)
            << c.toolset << " " << c.count;
    e.sim(600);
    ASSERT_EQ(e._Corvex_PrintFabStat(), 0);
    EXPECT_NE(files.out.read("corvex.fab").find("\tImplant_1\t5\t"), std::string::npos);

    // Lots entered by command text follow route_1.txt; three at its last step, which has one
    // tool, so that the last of them waits.
    const int32_t wip = e._Corvex_GetWip();
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(e.sim(0, "1 1 1 25 0 10 4 1.0"), 0);
    EXPECT_EQ(e._Corvex_GetWip(), wip + 3);
    const std::string entered = e.messages.status.back();
    ASSERT_EQ(entered.substr(0, 4), "Lot ") << entered;
    const int32_t lot = std::stoi(entered.substr(4));
    const int32_t hot = 20, odd = 15;
    EXPECT_EQ(e._Corvex_FindLot(&lot), 2);
    e._Corvex_ChangePrio(&lot, &odd);
    EXPECT_TRUE(e.messages.statusContains("Priority not changed: lot " + std::to_string(lot)));
    const std::size_t before = e.messages.status.size();
    e._Corvex_ChangePrio(&lot, &hot);
    EXPECT_EQ(e.messages.status.size(), before);

    e._Corvex_StoreLot(&lot);
    EXPECT_TRUE(e.messages.statusContains("not available on the SMT2020 data set mini"));
    const int32_t process = 1;
    EXPECT_EQ(e._Corvex_LoadRunSheet(&process), -1);
    EXPECT_EQ(e.sim(1, "1 7 1 25 0 10 0 1.0"), 1);
    EXPECT_TRUE(e.messages.statusContains("Lot refused: mini has no route_7.txt"));
}

TEST(TestbedLibrary, MachineSetFileOverridesCountsByName) {
    struct Case {
        const char* name;
        std::string mset;    // empty: no file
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
        {"plug-in dispatch", machineSet({{"Implant_2", "4", "1", "0", "0"}}),
         "x.mset toolset 1 (Implant_2): a testbed tool group takes dispatch type 0 (as "
         "tool.txt.1l says), 10, 11 or 12, not 1",
         ""},
        {"breakdowns", machineSet({{"Implant_2", "4", "0", "100", "10"}}),
         "x.mset toolset 1 (Implant_2): a testbed tool group takes no breakdowns", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MiniInput files;
        if (!c.mset.empty())
            files.in.write("x.mset", c.mset);
        Engine e;
        const int32_t result =
            e.init("-smt mini -in_mset x.mset -t 100", files.in.path(), files.out.path());
        if (!c.refusal.empty()) {
            EXPECT_EQ(result, 1);
            EXPECT_TRUE(e.messages.statusContains(c.refusal)) << e.messages.status.back();
            continue;
        }
        ASSERT_EQ(result, 0) << e.messages.status.back();
        if (c.mset.empty()) {
            EXPECT_TRUE(e.messages.statusContains("x.mset not found"));
        }
        ASSERT_EQ(e._Corvex_PrintFabStat(), 0);
        EXPECT_NE(files.out.read("corvex.fab").find(c.fab_line), std::string::npos);
    }
}

TEST(TestbedLibrary, RefusesWhatCannotRun) {
    MiniInput files;
    Engine e;
    EXPECT_EQ(e.init("-smt mini -d", files.in.path(), files.out.path()), 1);
    EXPECT_TRUE(e.messages.statusContains("the dispatch plug-in (-d) does not dispatch"));
    EXPECT_EQ(e.init("-smt absent", files.in.path(), files.out.path()), 1);
    EXPECT_TRUE(e.messages.statusContains("Initialisation failed: "));
    EXPECT_EQ(e._Corvex_GetToolsetCount(), 0);

    DataSetFiles broken = miniDataSet();
    corvex::smt2020::setField(broken["order.txt"], 2, "PIECES", "many");
    MiniInput bad(broken);
    EXPECT_EQ(e.init("-smt mini", bad.in.path(), bad.out.path()), 1);
    EXPECT_TRUE(e.messages.statusContains("order.txt line 2 column 4 (PIECES)"))
        << e.messages.status.back();
}

TEST(TestbedLibrary, PublishedDataSetRunsMonitored) {
    const std::filesystem::path data = std::filesystem::path(SMT2020_DATA_DIR) / "SMT2020_HVLM";
    if (!std::filesystem::is_directory(data))
        GTEST_SKIP() << "SMT2020 data set not found at " << data << "; skipped";
    TempFolder in, out;
    std::filesystem::create_directory_symlink(data, in.file("SMT2020_HVLM"));
    Engine e;
    ASSERT_EQ(e.init("-smt SMT2020_HVLM -t 2880", in.path(), out.path()), 0);
    EXPECT_EQ(e._Corvex_GetToolsetCount(), 106);
    const int32_t initial_wip = e._Corvex_GetWip();
    EXPECT_GT(initial_wip, 1000);
    // The front end's monitored run: short intervals, every buffer read after each.
    int32_t advanced = 0;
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
