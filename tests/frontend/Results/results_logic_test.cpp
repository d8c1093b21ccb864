// Reading a run's result tables and the figures of the results window, with hand-made tables of
// two short runs of the same fab ("fifo" and "cr"; "cr" has its columns in another order and
// columns the reader does not know).
#include "Results/result_figures.h"
#include "Results/result_table.h"
#include "Results/result_tables.h"
#include "Results/results_place.h"
#include "Results/results_settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using namespace results;

const std::string kFixtures = RESULTS_FIXTURES;

RunResults open(const std::string& name) {
    std::string error;
    auto run = openRun(kFixtures + name + "_summary.csv", error);
    EXPECT_TRUE(run) << error;
    return run ? std::move(*run) : RunResults{};
}

const std::vector<Cell>* findRow(const FigureTable& table, const std::vector<std::string>& key) {
    for (const auto& row : table.rows) {
        bool same = true;
        for (std::size_t i = 0; i < key.size(); ++i)
            same = same && row[i].text == key[i];
        if (same)
            return &row;
    }
    return nullptr;
}

TEST(ResultTables, ReadColumnsByNameAndKeepEmptyFieldsAbsent) {
    const RunResults fifo = open("fifo");
    EXPECT_EQ(fifo.name, "fifo");
    EXPECT_EQ(fifo.summary.model, "SMT2020_HVLM");
    EXPECT_EQ(fifo.summary.warmupMin, 1440);
    EXPECT_EQ(fifo.summary.lotsOut, 7);
    EXPECT_EQ(fifo.summary.wipMeanLots, 6.5);
    EXPECT_EQ(fifo.summary.warning, "");
    ASSERT_EQ(fifo.products.size(), 6u);
    EXPECT_EQ(fifo.products[5].product, "P2");
    EXPECT_EQ(fifo.products[5].lotClass, "hot");
    ASSERT_EQ(fifo.lots.size(), 7u);
    EXPECT_EQ(fifo.lots[6].cycleTimeDays, 7.5);
    ASSERT_EQ(fifo.toolsets.size(), 4u);
    EXPECT_EQ(fifo.toolsets[1].name, "Etch");
    EXPECT_FALSE(fifo.toolsets[1].setupPct.has_value()); // empty: not 0
    ASSERT_EQ(fifo.wip.size(), 8u);
    EXPECT_TRUE(fifo.wip[0].warmup);
    EXPECT_FALSE(fifo.wip[1].warmup);

    // Other column order and unknown columns read the same.
    const RunResults cr = open("cr");
    EXPECT_EQ(cr.summary.name, "cr");
    EXPECT_EQ(cr.summary.lotsOut, 6);
    ASSERT_EQ(cr.products.size(), 5u);
    EXPECT_EQ(cr.products[0].product, "P1");
    EXPECT_EQ(cr.products[0].lotClass, "all");
    EXPECT_EQ(cr.products[0].cycleTimeMeanDays, 3.5);
}

TEST(ResultTables, CsvFieldsQuotedAndLinesCounted) {
    const CsvTable table =
        parseCsv("a,b\r\n\"x, \"\"y\"\"\",2\r\n\r\n\"two\nlines\",\nlast,3", "t.csv");
    ASSERT_EQ(table.rows.size(), 3u);
    EXPECT_EQ(table.rows[0][0], "x, \"y\"");
    EXPECT_EQ(table.rows[1][0], "two\nlines");
    EXPECT_EQ(table.rows[1][1], "");
    EXPECT_EQ(table.rows[2][1], "3");
    EXPECT_EQ(table.lines, (std::vector<std::size_t>{2, 4, 6}));
    EXPECT_EQ(table.column("b"), 1u);
    EXPECT_FALSE(table.column("c"));
}

// A copy of the "fifo" tables with one file changed gives a message naming that file and line.
TEST(ResultTables, BadTablesAreNamedWithFileAndLine) {
    struct Case {
        const char* table; // suffix of the file replaced, or removed when text is null
        const char* text;
        const char* message; // expected after the folder
    };
    const Case cases[] = {
        {"_summary.csv", "model,end_min\ndemo,100\n",
         "run_summary.csv, line 1: the column \"warmup_min\" is missing"},
        {"_summary.csv", "warmup_min,end_min\n0,100\n0,200\n",
         "run_summary.csv, line 3: a summary holds exactly one row"},
        {"_summary.csv", "warmup_min,end_min\n500,100\n",
         "run_summary.csv, line 2: end_min lies before warmup_min"},
        {"_lots.csv", "lot,product,class,cycle_time_days\nL1,P1,regular,3\nL2,P1,regular\n",
         "run_lots.csv, line 3: 3 fields where the header has 4"},
        {"_toolsets.csv", "toolset,name,busy_pct\n0,Litho,busy\n",
         "run_toolsets.csv, line 2: \"busy\" in column \"busy_pct\" is not a number"},
        {"_wip.csv", "start_min,end_min,warmup\n0,\"1440,1\n",
         "run_wip.csv, line 2: a quoted field is not closed"},
        {"_wip.csv", "start_min,end_min,warmup\n0,,1\n",
         "run_wip.csv, line 2: the column \"end_min\" is empty"},
        {"_products.csv", "",
         "run_products.csv, line 1: the table is empty; a header line was expected"},
        {"_wip.csv", nullptr,
         "run_wip.csv: cannot be read (a run's tables are written by Final output)"},
    };
    for (const Case& c : cases) {
        const fs::path folder = fs::temp_directory_path() / "results_bad_tables";
        fs::remove_all(folder);
        fs::create_directories(folder);
        for (const char* suffix :
             {"_summary.csv", "_products.csv", "_lots.csv", "_toolsets.csv", "_wip.csv"})
            fs::copy_file(kFixtures + "fifo" + suffix, folder / (std::string("run") + suffix));
        const fs::path changed = folder / (std::string("run") + c.table);
        if (c.text)
            std::ofstream(changed, std::ios::binary) << c.text;
        else
            fs::remove(changed);
        std::string error;
        EXPECT_FALSE(openRun((folder / "run_summary.csv").string(), error));
        EXPECT_EQ(error, (folder / c.message).string()) << c.message;
        fs::remove_all(folder);
    }
    std::string error;
    EXPECT_FALSE(openRun(kFixtures + "fifo_lots.csv", error));
    EXPECT_EQ(error, kFixtures + "fifo_lots.csv: not a run's summary table (NAME_summary.csv)");
}

TEST(ResultFigures, HistogramBinsAreRoundAndHoldEveryValue) {
    struct Case {
        double low, high;
        std::size_t target;
        BinLayout bins;
    };
    const Case cases[] = {
        {0, 10, 5, {0, 2, 5}}, // the top value closes the last bin
        {3, 7.5, 5, {3, 1, 5}},       {3, 7.5, 10, {3, 0.5, 9}},
        {0.3, 0.9, 3, {0.2, 0.2, 4}}, {2.3, 2.3, 20, {2, 1, 1}}, // one value
        {10, 1010, 4, {0, 250, 5}},                              // 1010 opens a fifth bin
    };
    for (const Case& c : cases) {
        const BinLayout bins = binLayout(c.low, c.high, c.target);
        EXPECT_DOUBLE_EQ(bins.start, c.bins.start) << c.low << ".." << c.high;
        EXPECT_DOUBLE_EQ(bins.width, c.bins.width) << c.low << ".." << c.high;
        EXPECT_EQ(bins.count, c.bins.count) << c.low << ".." << c.high;
    }

    const RunResults fifo = open("fifo");
    const std::vector<double> ct = distribution(fifo, Measure::CycleTime, {});
    EXPECT_EQ(ct.size(), 7u);
    const BinLayout bins = binLayout(std::span(&ct, 1), 5);
    EXPECT_EQ(bins, (BinLayout{3, 1, 5}));
    EXPECT_EQ(histogram(ct, bins), (std::vector<std::size_t>{1, 3, 1, 1, 1}));
    // Outside the layout: left out.
    EXPECT_EQ(histogram(std::vector<double>{-1, 0, 2, 2.5, 3, 9}, BinLayout{0, 1, 3}),
              (std::vector<std::size_t>{1, 0, 3}));
}

TEST(ResultFigures, BoxFiguresWithWhiskersAndOutliers) {
    const auto box = boxFigures({5, 1, 4, 2, 3, 100});
    ASSERT_TRUE(box);
    EXPECT_EQ(box->count, 6u);
    EXPECT_DOUBLE_EQ(box->lowerQuartile, 2.25);
    EXPECT_DOUBLE_EQ(box->median, 3.5);
    EXPECT_DOUBLE_EQ(box->upperQuartile, 4.75);
    EXPECT_EQ(box->lowerWhisker, 1);
    EXPECT_EQ(box->upperWhisker, 5); // 100 lies beyond 4.75 + 1.5 * 2.5
    EXPECT_EQ(box->maximum, 100);
    EXPECT_DOUBLE_EQ(box->mean, 115.0 / 6);
    EXPECT_FALSE(boxFigures({}));
}

TEST(ResultFigures, SelectionsAndRawProcessMarks) {
    const RunResults fifo = open("fifo");
    const RunResults cr = open("cr");
    const std::vector<const RunResults*> runs{&cr, &fifo}; // cr lacks P2 hot
    EXPECT_EQ(selections(runs), (std::vector<Selection>{{},
                                                        {"P1", ""},
                                                        {"P1", "regular"},
                                                        {"P1", "hot"},
                                                        {"P2", ""},
                                                        {"P2", "regular"},
                                                        {"P2", "hot"}}));
    EXPECT_EQ(distribution(fifo, Measure::CycleTime, {"P1", "regular"}),
              (std::vector<double>{4, 4.5, 5}));
    EXPECT_EQ(distribution(fifo, Measure::FlowFactor, {"P2", ""}),
              (std::vector<double>{1.5, 2, 2.5}));
    EXPECT_EQ(rawProcessMarks(fifo, Measure::CycleTime, {}), (std::vector<double>{2, 3}));
    EXPECT_EQ(rawProcessMarks(fifo, Measure::CycleTime, {"P2", "hot"}), (std::vector<double>{3}));
    EXPECT_EQ(rawProcessMarks(fifo, Measure::FlowFactor, {"P2", "hot"}), (std::vector<double>{1}));
    EXPECT_EQ(selectionText({"P2", "hot"}), "P2 hot");
    EXPECT_EQ(selectionText({}), "all products");
}

TEST(ResultFigures, ToolGroupsRankedByUtilisation) {
    const RunResults fifo = open("fifo");
    EXPECT_EQ(rankByUtilisation(fifo.toolsets), (std::vector<std::size_t>{2, 0, 3, 1}));
    // Without a utilisation column, 100 - idle; without either, last; ties in model order.
    std::vector<ToolsetRow> groups(4);
    groups[0].idlePct = 50;
    groups[2].idlePct = 20;
    groups[3].utilisationPct = 50;
    EXPECT_EQ(rankByUtilisation(groups), (std::vector<std::size_t>{2, 0, 3, 1}));
    EXPECT_EQ(utilisation(groups[2]), 80);
    EXPECT_FALSE(utilisation(groups[1]));
}

TEST(ResultFigures, ToolsetTipNamesTheGroupAndItsFigures) {
    const RunResults fifo = open("fifo");
    EXPECT_EQ(toolsetTip(fifo.toolsets[1]),
              "Etch: 2 tools, utilisation 60.0 %, busy 50.0 %, setup \u2013 %, down 10.0 %, "
              "maintenance 0.0 %, idle 40.0 %, 30 lots processed, queue 1.0 lots");
}

TEST(ResultFigures, WarmUpWindow) {
    const RunResults fifo = open("fifo");
    EXPECT_EQ(windowText(fifo.summary), "days 1.0 to 8.0 (7.0 days after a warm-up of 1.0 days)");
    EXPECT_DOUBLE_EQ(warmupEndDays(fifo.wip), 1.0);
    EXPECT_DOUBLE_EQ(figureWindow(fifo.summary).days(), 7.0);
    Summary whole;
    whole.warmupMin = 0;
    whole.endMin = 2160;
    EXPECT_EQ(windowText(whole), "days 0 to 1.5 (the whole run, no warm-up)");
    EXPECT_EQ(warmupEndDays({}), 0);
}

TEST(ResultTable, OneRunPerProductAndClass) {
    const RunResults fifo = open("fifo");
    const FigureTable table = runTable(fifo);
    ASSERT_EQ(table.rows.size(), 7u);
    EXPECT_EQ(table.headers[4], "Lots out [1/d]");
    const auto* fab = findRow(table, {"all products", "all"});
    ASSERT_NE(fab, nullptr);
    EXPECT_EQ((*fab)[4].value, 1.0);
    EXPECT_EQ((*fab)[6].value, 6.5); // mean WIP
    EXPECT_FALSE((*fab)[10].value);  // no raw process time for the fab
    EXPECT_EQ(cellText((*fab)[10], '.'), "");
    const auto* p1 = findRow(table, {"P1", "all"});
    ASSERT_NE(p1, nullptr);
    EXPECT_DOUBLE_EQ(*(*p1)[4].value, 4.0 / 7); // per day over the 7-day window
    EXPECT_FALSE((*p1)[6].value);               // WIP is the fab's
    EXPECT_EQ(formatFigure((*p1)[6].value, 1), "\u2013");
}

TEST(ResultTable, TwoRunsSideBySideWithTheirDifference) {
    const RunResults fifo = open("fifo");
    const RunResults cr = open("cr");
    const std::vector<const RunResults*> two{&fifo, &cr};
    const FigureTable table = comparisonTable(two);
    EXPECT_EQ(table.headers,
              (std::vector<std::string>{"Product", "Class", "Figure", "fifo", "cr", "Difference"}));
    const auto* out = findRow(table, {"all products", "all", "Lots out [1/d]"});
    ASSERT_NE(out, nullptr);
    EXPECT_EQ((*out)[3].value, 1.0);
    EXPECT_EQ((*out)[4].value, 0.857143);
    EXPECT_DOUBLE_EQ(*(*out)[5].value, 0.857143 - 1.0);
    // A class only one run has: the other's figure and the difference are absent.
    const auto* hot = findRow(table, {"P2", "hot", "Lots out"});
    ASSERT_NE(hot, nullptr);
    EXPECT_EQ((*hot)[3].value, 1.0);
    EXPECT_FALSE((*hot)[4].value);
    EXPECT_FALSE((*hot)[5].value);
    EXPECT_EQ(findRow(table, {"P1", "all", "Mean WIP [lots]"}), nullptr);

    const std::vector<const RunResults*> three{&fifo, &cr, &fifo};
    EXPECT_EQ(comparisonTable(three).headers,
              (std::vector<std::string>{"Product", "Class", "Figure", "fifo", "cr", "fifo (2)"}));
}

TEST(ResultTable, CsvAndTabText) {
    FigureTable table;
    table.headers = {"Product", "Cycle time [d]"};
    table.rows = {{Cell::ofText("P1, \"new\""), Cell::ofFigure(2.345, 2)},
                  {Cell::ofText("P2"), Cell::ofFigure({}, 2)}};
    EXPECT_EQ(csvText(table), "Product,Cycle time [d]\n\"P1, \"\"new\"\"\",2.35\nP2,\n");
    EXPECT_EQ(tabText(table, ','), "Product\tCycle time [d]\nP1, \"new\"\t2,35\nP2\t\n");
}

// The main window where it opens at program start, with its frame.
constexpr placement::Rect kMainWindow{106, 96, 498, 430};

TEST(ResultsPlace, NeverOverTheMainWindow) {
    struct Case {
        const char* name;
        placement::Rect screen;
        std::vector<placement::Rect> others;
        Size size;
        bool clearOfAll;
    };
    const Case cases[] = {
        {"1280x800", {0, 0, 1280, 800}, {}, {668, 720}, true},
        {"1920x1080", {0, 0, 1920, 1080}, {}, {960, 720}, true},
        // The control panel beside the main window: on the small screen it may be covered, on
        // the large one the window narrows to fit beside it.
        {"1280x800 with the panel", {0, 0, 1280, 800}, {{612, 96, 420, 520}}, {668, 720}, false},
        {"1920x1080 with the panel", {0, 0, 1920, 1080}, {{612, 96, 420, 520}}, {880, 720}, true},
    };
    for (const Case& c : cases) {
        const placement::Rect place =
            resultsPlace(c.screen, kMainWindow, c.others, {960, 720}, {560, 400});
        EXPECT_EQ(place.width, c.size.width) << c.name;
        EXPECT_EQ(place.height, c.size.height) << c.name;
        EXPECT_FALSE(placement::overlap(place, kMainWindow)) << c.name;
        EXPECT_GE(place.left, c.screen.left) << c.name;
        EXPECT_GE(place.top, c.screen.top) << c.name;
        EXPECT_LE(place.right(), c.screen.right()) << c.name;
        EXPECT_LE(place.bottom(), c.screen.bottom()) << c.name;
        if (c.clearOfAll) {
            for (const placement::Rect& other : c.others)
                EXPECT_FALSE(placement::overlap(place, other)) << c.name;
        }
    }
    // A screen without room beside the main window: the window still fits on the screen.
    const placement::Rect small =
        resultsPlace({0, 0, 700, 500}, kMainWindow, {}, {960, 720}, {560, 400});
    EXPECT_EQ(small.width, 700);
    EXPECT_EQ(small.height, 500);
}

TEST(ResultsSettings, AutomaticOpeningKeptInTheSettingsFile) {
    const fs::path file = fs::temp_directory_path() / "results_settings_test.ini";
    fs::remove(file);
    EXPECT_TRUE(openAfterFinalOutput(file.string())); // on without a settings file
    std::ofstream(file) << "[BatchFile]\nFile=my.bat\n";
    std::string error;
    ASSERT_TRUE(setOpenAfterFinalOutput(file.string(), false, error)) << error;
    EXPECT_FALSE(openAfterFinalOutput(file.string()));
    std::ifstream in(file);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(text, "[BatchFile]\nFile=my.bat\n[Results]\nOpenAfterFinalOutput=0\n");
    ASSERT_TRUE(setOpenAfterFinalOutput(file.string(), true, error)) << error;
    EXPECT_TRUE(openAfterFinalOutput(file.string()));
    fs::remove(file);
}

} // namespace
