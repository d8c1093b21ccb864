// Reading a run's result tables and the figures of the results window, with hand-made tables of
// two short runs of the same fab ("fifo" and "cr"; "cr" has its columns in another order and
// columns the reader does not know).
#include "Results/result_figures.h"
#include "Results/result_table.h"
#include "Results/results_place.h"
#include "Results/results_settings.h"
#include "result_tables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numeric>

namespace {

namespace fs = std::filesystem;
using namespace results;

// File names are joined to it directly, so RESULTS_FIXTURES has to end with a path separator.
const std::string kFixtures = RESULTS_FIXTURES;

// Passes the path of the summary table, from which openRun finds the run's other tables. On
// failure the message is reported and an empty run returned, so the caller goes on to its own
// checks instead of reading an empty result.
RunResults open(const std::string& name) {
    std::string error;
    auto run = openRun(kFixtures + name + "_summary.csv", error);
    EXPECT_TRUE(run) << error;
    return run ? std::move(*run) : RunResults{};
}

// Compares the leading cells of a row with key by their text and returns the first row that
// matches, or null. A key may be shorter than a row but not longer. The pointer leads into table
// and is valid as long as the table lives unchanged.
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
    // ASSERT leaves the test here, where EXPECT would go on and index past the end.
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
    Notes notes;
    const auto lots = readLots("\xEF\xBB\xBFproduct,class,cycle_time_days\r\n"
                               "\"P, \"\"1\"\"\",hot,2\r\n\r\n"
                               "\"two\nlines\",regular,\n"
                               "P3,low,x\n"
                               "last,hot,3",
                               "t.csv", notes);
    ASSERT_EQ(lots.size(), 3u);
    EXPECT_EQ(lots[0].product, "P, \"1\"");
    EXPECT_EQ(lots[1].product, "two\nlines");
    // An empty figure is absent and keeps its row, while the unreadable "x" costs the row.
    EXPECT_FALSE(lots[1].cycleTimeDays);
    EXPECT_EQ(lots[2].cycleTimeDays, 3);
    // The row after the two-line field is on line 6.
    EXPECT_EQ(notes, (Notes{"t.csv, line 6: \"x\" in column \"cycle_time_days\" is not a "
                            "number; the row is set aside"}));
}

// Every column, for a reader of all of them; a row that does not read ends the reading.
TEST(ResultTables, AllColumnsInTheTablesOrder) {
    const auto columns = readColumns("\xEF\xBB\xBFlot,class,cycle_time_days\r\n"
                                     "\"L, 1\",hot,2\r\n\r\n"
                                     "L2,regular,\n",
                                     "t_lots.csv");
    ASSERT_EQ(columns.size(), 3u);
    EXPECT_EQ(columns[0].name, "lot");
    // The blank line adds no field, so the columns stay equally long and the same index means the
    // same row in all of them.
    EXPECT_EQ(columns[0].fields, (std::vector<std::string>{"L, 1", "L2"}));
    EXPECT_EQ(columns[2].fields, (std::vector<std::string>{"2", ""}));
    // A header without rows is a valid table: named columns with nothing in them.
    EXPECT_TRUE(readColumns("lot,class\n", "t_lots.csv")[1].fields.empty());

    const std::pair<const char*, const char*> bad[] = {
        {"", "t_lots.csv, line 1: the table is empty; a header line was expected"},
        {"lot,class\nL1,hot\nL2\n", "t_lots.csv, line 3: 1 fields where the header has 2"},
        {"lot,class\nL1,\"hot\n", "t_lots.csv, line 2: a quoted field is not closed"},
    };
    for (const auto& [text, message] : bad) {
        try {
            // Returning without an exception has to be reported as a failure of its own, since the
            // check of the message would then be skipped.
            readColumns(text, "t_lots.csv");
            ADD_FAILURE() << text;
        } catch (const TableError& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
    }
}

// A copy of the "fifo" tables with one file changed: a table that cannot be read refuses the run
// with a message naming the file and line; a row that cannot be read is set aside with a note.
TEST(ResultTables, BadTablesAreNamedWithFileAndLine) {
    // The flag refused separates a run that does not open from one that opens with a single note.
    struct Case {
        const char* table; // suffix of the file replaced, or removed when text is null
        const char* text;
        const char* message; // expected after the folder
        bool refused;
    };
    // A missing table, a table without a header or a bad summary refuses the run; in the lots,
    // toolsets and wip tables a bad row is set aside instead. 1e999 is beyond the range of a
    // double and so counts as no number. The escape character in "busy" appears as ? in the
    // message, which keeps control characters out of it.
    const Case cases[] = {
        {"_summary.csv", "model,end_min\ndemo,100\n",
         "run_summary.csv, line 1: the column \"warmup_min\" is missing", true},
        {"_summary.csv", "warmup_min,end_min\n0,100\n0,200\n",
         "run_summary.csv, line 3: a summary holds exactly one row", true},
        {"_summary.csv", "warmup_min,end_min\n500,100\n",
         "run_summary.csv, line 2: end_min lies before warmup_min", true},
        {"_summary.csv", "warmup_min,end_min,lots_out\n0,100,1e999\n",
         "run_summary.csv, line 2: \"1e999\" in column \"lots_out\" is not a number", true},
        {"_summary.csv", "warmup_min,end_min,lots_out\n0,10",
         "run_summary.csv, line 2: 2 fields where", true}, // torn by a full disk
        {"_products.csv", "",
         "run_products.csv, line 1: the table is empty; a header line was expected", true},
        {"_wip.csv", nullptr,
         "run_wip.csv: cannot be read (a run's tables are written by Final output)", true},
        {"_lots.csv", "lot,product,class,cycle_time_days\nL1,P1,regular,3\nL2,P1,regular\n",
         "run_lots.csv, line 3: 3 fields where the header has 4; the row is set aside", false},
        {"_toolsets.csv", "toolset,name,busy_pct\n0,Litho,\"busy\x1b[2J\"\n",
         "run_toolsets.csv, line 2: \"busy?[2J\" in column \"busy_pct\" is not a number; the "
         "row is set aside",
         false},
        {"_wip.csv", "start_min,end_min,warmup\n0,1440,1\n0,\"1440,1\n",
         "run_wip.csv, line 3: a quoted field is not closed; the row is set aside", false},
        {"_wip.csv", "start_min,end_min,warmup\n0,,1\n",
         "run_wip.csv, line 2: the column \"end_min\" is empty; the row is set aside", false},
    };
    for (const Case& c : cases) {
        const fs::path folder = fs::temp_directory_path() / "results_bad_tables";
        // The folder may be left over from an earlier run, because the ASSERT below leaves the
        // test without removing it.
        fs::remove_all(folder);
        fs::create_directories(folder);
        // All five tables are copied under the name "run", so the one changed afterwards is the
        // sole difference from a run that reads.
        for (const char* suffix :
             {"_summary.csv", "_products.csv", "_lots.csv", "_toolsets.csv", "_wip.csv"})
            fs::copy_file(kFixtures + "fifo" + suffix, folder / (std::string("run") + suffix));
        const fs::path changed = folder / (std::string("run") + c.table);
        // Null stands for a missing table, which is not the same as the empty text of a table
        // without a header. Binary mode writes the line ends as given.
        if (c.text)
            std::ofstream(changed, std::ios::binary) << c.text;
        else
            fs::remove(changed);
        std::string error;
        const auto run = openRun((folder / "run_summary.csv").string(), error);
        // Messages begin with the full path of the table, so the folder is put in front.
        const std::string expected = (folder / c.message).string();
        if (c.refused) {
            EXPECT_FALSE(run) << c.message;
            // The beginning alone is compared, since an expected message may be cut short, like "2
            // fields where".
            EXPECT_EQ(error.substr(0, expected.size()), expected);
        } else {
            ASSERT_TRUE(run) << error;
            // The whole list is compared: one note for the changed table and none for the others.
            EXPECT_EQ(run->notes, std::vector<std::string>{expected});
        }
        fs::remove_all(folder);
    }
    std::string error;
    // The file exists and is one of a run's tables, but the path has to end in _summary.csv.
    EXPECT_FALSE(openRun(kFixtures + "fifo_lots.csv", error));
    EXPECT_EQ(error, kFixtures + "fifo_lots.csv: not a run's summary table (NAME_summary.csv)");
}

// However many rows do not read, a table gives a few notes and a count; a folder or a file
// larger than the limit is refused before it is read.
TEST(ResultTables, BoundedNotesAndFiles) {
    std::string text = "product,class,cycle_time_days\n";
    for (int i = 0; i < 1000; ++i)
        text += "P,hot\n";
    // The field alone is as long as the record limit and the text before it goes over, so this is
    // the 1001st row set aside. The short row after it still has to be read.
    text += "P,hot," + std::string(kMaxRecordBytes, '1') + "\nP,hot,4\n";
    Notes notes;
    const auto lots = readLots(text, "l.csv", notes);
    ASSERT_EQ(lots.size(), 1u);
    // The first kNotesPerTable rows get a note apiece, and one last entry counts the rest.
    ASSERT_EQ(notes.size(), kNotesPerTable + 1);
    EXPECT_EQ(notes.back(),
              "l.csv: " + std::to_string(1001 - kNotesPerTable) + " more rows set aside");

    const fs::path folder = fs::temp_directory_path() / "results_big_table";
    // A folder with a table's name: the path exists but holds no text to read.
    fs::create_directories(folder / "x_wip.csv");
    EXPECT_THROW(readTableFile((folder / "x_wip.csv").string()), TableError);
    {
        // One byte written at offset kMaxTableBytes makes the file one byte too long without
        // writing those before it. The end of the block closes the stream, so the file has its
        // full size when it is read.
        std::ofstream big(folder / "x_lots.csv", std::ios::binary);
        big.seekp(static_cast<std::streamoff>(kMaxTableBytes));
        big << '\n';
    }
    try {
        readTableFile((folder / "x_lots.csv").string());
        ADD_FAILURE() << "a table over the limit was read";
    } catch (const TableError& e) {
        EXPECT_NE(std::string(e.what()).find("is larger than 512 MB"), std::string::npos);
    }
    fs::remove_all(folder);
}

// Finite but extreme values read, and every figure and plot of them stays finite: out of the
// plots beyond kLargestPlotted, shown in scientific notation in the table.
TEST(ResultFigures, ExtremeValuesNeitherAbortNorShowWhatWasNotWritten) {
    const std::string summary =
        "model,name,warmup_min,end_min,window_days,lots_out,cycle_time_mean_days,warning\n"
        "m,x,0,1e300,4e-323,1e70,-1.7e308,\"<h1>big</h1><img src=x>\"\n";
    const std::string products =
        "product,class,lots_out,raw_process_time_days,cycle_time_mean_days\n"
        "P,all,1.7e308,1.7e308,0\nP,hot,-1.7e308,4e-323,-0\n";
    const std::string lots = "product,class,cycle_time_days,flow_factor\n"
                             "P,all,1.7e308,1.7e308\nP,hot,-1.7e308,0\nP,hot,0,4e-323\n"
                             "P,all,4e-323,-1.7e308\nP,all,1e9,1\n";
    const std::string wip = "start_min,end_min,warmup,wip_mean_lots,lots_in\n"
                            "-1.7e308,1.7e308,1,1e308,4e-323\n";
    // Reads from texts instead of files. The empty notes show that values at the edges of a double
    // are taken as numbers.
    const RunResults run = readRun("x", summary, products, lots, "name\nT\n", wip);
    EXPECT_TRUE(run.notes.empty());
    EXPECT_EQ(run.summary.warning, "<h1>big</h1><img src=x>");

    struct Case {
        Figure value;
        int decimals;
        const char* text;
    };
    // Large values such as 1e15 turn to scientific notation, the tiny 4e-323 rounds to 0.00, and
    // infinity and not-a-number show the dash of an absent figure. A request for 99 decimals is
    // capped, which bounds the length of the text.
    const Case figures[] = {
        {1e70, 0, "1e+70"},          {-1.7e308, 2, "-1.70e+308"},
        {4e-323, 2, "0.00"},         {1e15, 1, "1.0e+15"},
        {999.6, 0, "1000"},          {HUGE_VAL, 2, "\u2013"},
        {std::nan(""), 2, "\u2013"}, {1.5, 99, "1.50000000000000000"},
    };
    for (const Case& c : figures)
        EXPECT_EQ(formatFigure(c.value, c.decimals), c.text) << *c.value;

    // Every cell of the table is a finite number or absent, and its text is short.
    const std::vector<const RunResults*> two{&run, &run};
    for (const FigureTable& table : {runTable(run), comparisonTable(two)})
        for (const auto& row : table.rows)
            for (const Cell& cell : row) {
                EXPECT_TRUE(!cell.value || std::isfinite(*cell.value));
                EXPECT_LT(cellText(cell, '.').size(), 32u) << cellText(cell, '.');
            }

    for (const Measure measure : {Measure::CycleTime, Measure::FlowFactor}) {
        // Of the five cycle times the two of size 1.7e308 are left out, while 0, 4e-323 and 1e9
        // stay; the flow factors lose two in the same way. Values left out are counted, so the two
        // numbers still add up to the lots.
        const Distribution d = distribution(run, measure, {});
        EXPECT_EQ(d.values.size() + d.leftOut, 5u);
        EXPECT_EQ(d.leftOut, 2u);
        // The layout is made from one list of values per run, so that runs can share their bins;
        // the span passes a single list without a copy.
        const BinLayout bins = binLayout(std::span(&d.values, 1));
        EXPECT_TRUE(std::isfinite(bins.start) && std::isfinite(bins.end()));
        EXPECT_LE(bins.count, kMostBins);
        const auto counts = histogram(d.values, bins);
        // The counts add up to all the values, so none falls between or beyond the bins.
        EXPECT_EQ(std::accumulate(counts.begin(), counts.end(), std::size_t{0}), d.values.size());
        const auto box = boxFigures(d.values);
        ASSERT_TRUE(box);
        EXPECT_TRUE(std::isfinite(box->mean) && std::isfinite(box->upperWhisker));
    }
    // Neither 1.7e308 nor 4e-323 days of raw process time gives a mark.
    EXPECT_EQ(rawProcessMarks(run, Measure::CycleTime, {}), (std::vector<double>{}));
    EXPECT_EQ(rawProcessMarks(run, Measure::CycleTime, {"P", "hot"}), (std::vector<double>{}));
    // Values the plots cannot show lay out no bins beyond the limit.
    for (const auto& [low, high] : std::vector<std::pair<double, double>>{
             {-1.7e308, 1.7e308}, {0, 4e-323}, {4e-323, 4e-323}, {1e308, 1e308}}) {
        // The first pair lies 3.4e308 apart, more than a double can hold, and equal ends have no
        // width at all; the edges have to be finite all the same.
        const BinLayout bins = binLayout(low, high, 30);
        EXPECT_TRUE(std::isfinite(bins.start) && std::isfinite(bins.end())) << low << " " << high;
        // Leaves two bins above the 30 asked for, as moving the ends out to round values can add
        // some.
        EXPECT_LE(bins.count, 32u);
    }
}

// Freedman-Diaconis: width 2 IQR / cube root of n, rounded up to a round width.
TEST(ResultFigures, BinsFollowTheFreedmanDiaconisRule) {
    std::vector<double> even;
    for (int i = 0; i <= 1000; ++i)
        even.push_back(i / 10.0); // 0 to 100, IQR 50: width 100 / 10.0 = 10, 10 bins
    // The cube root of 1001 values is just above 10, so the width comes to 9.997 before it is
    // rounded up.
    EXPECT_EQ(binLayout(std::span(&even, 1)), (BinLayout{0, 10, 10}));
    // Equal middle half: Sturges, log2(8) + 1 = 4 bins over 0..8.
    const std::vector<double> flat{0, 4, 4, 4, 4, 4, 4, 8};
    // A middle half without width would give bins of width 0 under the first rule, hence the
    // second one.
    EXPECT_EQ(binLayout(std::span(&flat, 1)), (BinLayout{0, 2, 4}));
    // One far value cannot ask for more than kMostBins.
    std::vector<double> spike(99, 1.0);
    for (int i = 0; i < 99; ++i)
        spike[static_cast<std::size_t>(i)] += i / 1000.0;
    spike.push_back(1e6);
    // The middle half is about 0.05 wide, which asks for bins of about 0.02; over a range of 1e6
    // that would be some 47 million of them.
    EXPECT_LE(binLayout(std::span(&spike, 1)).count, kMostBins + 2);
    EXPECT_EQ(binLayout(std::span<const std::vector<double>>{}), BinLayout{});
}

TEST(ResultFigures, HistogramBinsAreRoundAndHoldEveryValue) {
    struct Case {
        double low, high;
        std::size_t target;
        BinLayout bins;
    };
    // The range divided by the target is rounded up to a round width, then the start down to a
    // multiple of it. From 3 to 7.5, a target of 5 gives 0.9 and so 1, a target of 10 gives 0.45
    // and so 0.5. From 0.3 to 0.9 the start moves down to 0.2, so a fourth bin is needed to reach
    // 0.9.
    const Case cases[] = {
        {0, 10, 5, {0, 2, 5}}, // the top value closes the last bin
        {3, 7.5, 5, {3, 1, 5}},       {3, 7.5, 10, {3, 0.5, 9}},
        {0.3, 0.9, 3, {0.2, 0.2, 4}}, {2.3, 2.3, 20, {2, 1, 1}}, // one value
        {10, 1010, 4, {0, 250, 5}},                              // 1010 opens a fifth bin
    };
    for (const Case& c : cases) {
        const BinLayout bins = binLayout(c.low, c.high, c.target);
        // Widths like 0.2 have no exact double, hence the comparison with a tolerance.
        EXPECT_DOUBLE_EQ(bins.start, c.bins.start) << c.low << ".." << c.high;
        EXPECT_DOUBLE_EQ(bins.width, c.bins.width) << c.low << ".." << c.high;
        EXPECT_EQ(bins.count, c.bins.count) << c.low << ".." << c.high;
    }

    const RunResults fifo = open("fifo");
    const std::vector<double> ct = distribution(fifo, Measure::CycleTime, {}).values;
    EXPECT_EQ(ct.size(), 7u);
    const BinLayout bins = binLayout(3, 7.5, 5);
    EXPECT_EQ(bins, (BinLayout{3, 1, 5}));
    // A value on an inner edge goes to the bin above it: 5 is counted in the third bin, 5 to 6.
    // The top edge is the exception and belongs to the last bin, as the 3 in the next check shows.
    EXPECT_EQ(histogram(ct, bins), (std::vector<std::size_t>{1, 3, 1, 1, 1}));
    // Outside the layout: left out.
    EXPECT_EQ(histogram(std::vector<double>{-1, 0, 2, 2.5, 3, 9}, BinLayout{0, 1, 3}),
              (std::vector<std::size_t>{1, 0, 3}));
}

TEST(ResultFigures, BoxFiguresWithWhiskersAndOutliers) {
    // The input need not be sorted. Quartiles are interpolated in the order 1, 2, 3, 4, 5, 100: a
    // quarter of its five gaps is position 1.25, a quarter of the way from 2 to 3, so 2.25.
    const auto box = boxFigures({5, 1, 4, 2, 3, 100});
    ASSERT_TRUE(box);
    EXPECT_EQ(box->count, 6u);
    EXPECT_DOUBLE_EQ(box->lowerQuartile, 2.25);
    EXPECT_DOUBLE_EQ(box->median, 3.5);
    EXPECT_DOUBLE_EQ(box->upperQuartile, 4.75);
    // A whisker ends at the farthest value within its limit, not at the limit: 1 rather than 2.25
    // - 3.75 = -1.5, and 5 rather than 8.5.
    EXPECT_EQ(box->lowerWhisker, 1);
    EXPECT_EQ(box->upperWhisker, 5); // 100 lies beyond 4.75 + 1.5 * 2.5
    EXPECT_EQ(box->maximum, 100);
    // Unlike the whisker, the maximum and the mean take in the outlier.
    EXPECT_DOUBLE_EQ(box->mean, 115.0 / 6);
    EXPECT_FALSE(boxFigures({}));
}

TEST(ResultFigures, SelectionsAndRawProcessMarks) {
    const RunResults fifo = open("fifo");
    const RunResults cr = open("cr");
    const std::vector<const RunResults*> runs{&cr, &fifo}; // cr lacks P2 hot
    // With cr first, the class P2 hot has to be added from the second run and still stand beside
    // its product. An empty class means all lots of the product, and an empty product the whole
    // fab.
    EXPECT_EQ(selections(runs), (std::vector<Selection>{{},
                                                        {"P1", ""},
                                                        {"P1", "regular"},
                                                        {"P1", "hot"},
                                                        {"P2", ""},
                                                        {"P2", "regular"},
                                                        {"P2", "hot"}}));
    EXPECT_EQ(distribution(fifo, Measure::CycleTime, {"P1", "regular"}).values,
              (std::vector<double>{4, 4.5, 5}));
    EXPECT_EQ(distribution(fifo, Measure::FlowFactor, {"P2", ""}).values,
              (std::vector<double>{1.5, 2, 2.5}));
    // With no product chosen, the raw process times of both products are marked. A flow factor is
    // cycle time over raw process time, so its mark lies at 1.
    EXPECT_EQ(rawProcessMarks(fifo, Measure::CycleTime, {}), (std::vector<double>{2, 3}));
    EXPECT_EQ(rawProcessMarks(fifo, Measure::CycleTime, {"P2", "hot"}), (std::vector<double>{3}));
    EXPECT_EQ(rawProcessMarks(fifo, Measure::FlowFactor, {"P2", "hot"}), (std::vector<double>{1}));
    EXPECT_EQ(selectionText({"P2", "hot"}), "P2 hot");
    EXPECT_EQ(selectionText({}), "all products");
}

TEST(ResultFigures, ToolGroupsRankedByUtilisation) {
    const RunResults fifo = open("fifo");
    // The ranking holds indexes into the toolsets, highest utilisation first; the rows themselves
    // stay in model order.
    EXPECT_EQ(rankByUtilisation(fifo.toolsets), (std::vector<std::size_t>{2, 0, 3, 1}));
    // Without a utilisation column, 100 - idle; without either, last; ties in model order.
    std::vector<ToolsetRow> groups(4);
    groups[0].idlePct = 50;
    groups[2].idlePct = 20;
    groups[3].utilisationPct = 50;
    // The utilisations are 50, none, 80 and 50: groups 0 and 3 tie, so the sort has to keep their
    // order.
    EXPECT_EQ(rankByUtilisation(groups), (std::vector<std::size_t>{2, 0, 3, 1}));
    EXPECT_EQ(utilisation(groups[2]), 80);
    EXPECT_FALSE(utilisation(groups[1]));
}

TEST(ResultFigures, ToolsetTipNamesTheGroupAndItsFigures) {
    const RunResults fifo = open("fifo");
    // The setup share is absent for this group, and the tip shows a dash for it rather than 0.0.
    EXPECT_EQ(toolsetTip(fifo.toolsets[1]),
              "Etch: 2 tools, utilisation 60.0 %, busy 50.0 %, setup \u2013 %, down 10.0 %, "
              "maintenance 0.0 %, idle 40.0 %, 30 lots processed, queue 1.0 lots");
}

TEST(ResultFigures, WarmUpWindow) {
    const RunResults fifo = open("fifo");
    EXPECT_EQ(windowText(fifo.summary), "days 1.0 to 8.0 (7.0 days after a warm-up of 1.0 days)");
    // Worked out from the WIP intervals marked as warm-up, not from the summary, so a run without
    // intervals gives 0.
    EXPECT_DOUBLE_EQ(warmupEndDays(fifo.wip), 1.0);
    EXPECT_DOUBLE_EQ(figureWindow(fifo.summary).days(), 7.0);
    Summary whole;
    // A warm-up of 0 changes the wording as well as the numbers; 2160 minutes are 1.5 days.
    whole.warmupMin = 0;
    whole.endMin = 2160;
    EXPECT_EQ(windowText(whole), "days 0 to 1.5 (the whole run, no warm-up)");
    RunResults shorter = fifo;
    shorter.name = "short";
    shorter.summary = whole;
    const std::vector<const RunResults*> runs{&fifo, &shorter};
    // Windows are listed because they differ; for runs with the same window the note is empty.
    EXPECT_EQ(windowsNote(runs), "The runs' figures cover different windows, so their counts "
                                 "differ by that alone:\nfifo: days 1.0 to 8.0 (7.0 days after a "
                                 "warm-up of 1.0 days)\nshort: days 0 to 1.5 (the whole run, no "
                                 "warm-up)");
    EXPECT_EQ(warmupEndDays({}), 0);
}

TEST(ResultTable, OneRunPerProductAndClass) {
    const RunResults fifo = open("fifo");
    const FigureTable table = runTable(fifo);
    // One row for the whole fab and the six of the products table.
    ASSERT_EQ(table.rows.size(), 7u);
    EXPECT_EQ(table.headers[4], "Lots out [1/d]");
    const auto* fab = findRow(table, {"all products", "all"});
    ASSERT_NE(fab, nullptr);
    // Cells are addressed by position, so a new column shifts these indexes. Index 4 is lots out
    // per day: 7 lots in 7 days.
    EXPECT_EQ((*fab)[4].value, 1.0);
    EXPECT_EQ((*fab)[6].value, 6.5); // mean WIP
    EXPECT_FALSE((*fab)[10].value);  // no raw process time for the fab
    // An absent figure is empty in cellText, while formatFigure shows a dash for it.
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
    // Here a row holds one figure, keyed by its first three cells, and the runs take the columns
    // after them.
    const FigureTable table = comparisonTable(two);
    EXPECT_EQ(table.headers, (std::vector<std::string>{"Product", "Class", "Figure", "fifo", "cr",
                                                       "Difference cr - fifo"}));
    const auto* out = findRow(table, {"all products", "all", "Lots out [1/d]"});
    ASSERT_NE(out, nullptr);
    EXPECT_EQ((*out)[3].value, 1.0);
    // Taken as written in the summary of cr, rounded to six places, and not worked out again as 6
    // / 7.
    EXPECT_EQ((*out)[4].value, 0.857143);
    EXPECT_DOUBLE_EQ(*(*out)[5].value, 0.857143 - 1.0);
    // A class only one run has: the other's figure and the difference are absent.
    const auto* hot = findRow(table, {"P2", "hot", "Lots out"});
    ASSERT_NE(hot, nullptr);
    EXPECT_EQ((*hot)[3].value, 1.0);
    EXPECT_FALSE((*hot)[4].value);
    EXPECT_FALSE((*hot)[5].value);
    // Mean WIP is known for the fab alone, and a figure that neither run has gets no row.
    EXPECT_EQ(findRow(table, {"P1", "all", "Mean WIP [lots]"}), nullptr);
    EXPECT_EQ(windowsNote(two), "");

    const std::vector<const RunResults*> three{&fifo, &cr, &fifo};
    // The difference is formed for two runs; with three its column is gone, and a repeated name
    // gets a number that keeps the headers apart.
    EXPECT_EQ(comparisonTable(three).headers,
              (std::vector<std::string>{"Product", "Class", "Figure", "fifo", "cr", "fifo (2)"}));
}

TEST(ResultTable, CsvAndTabText) {
    FigureTable table;
    table.headers = {"Product", "Cycle time [d]"};
    table.rows = {{Cell::ofText("P1, \"new\""), Cell::ofFigure(2.345, 2)},
                  {Cell::ofText("P2"), Cell::ofFigure({}, 2)}};
    // The CSV text quotes a field holding a comma or a quote, doubles the quotes inside and keeps
    // the decimal point. The tab text leaves fields as they are and uses the decimal separator
    // passed in. An absent figure is an empty field in both.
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
    // The main window ends at 106 + 498 = 604, and a gap of 8 is left beside it: 1280 - 604 - 8 =
    // 668, less than the 960 wanted. The panel ends at 1032: on the large screen 1920 - 1032 - 8 =
    // 880 is enough, but the small one leaves 240, below the least width of 560, so there the
    // panel is covered.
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
    // Just 106 are free to the left of the main window and 96 to its right, so the window takes
    // the whole screen and covers the main window.
    EXPECT_EQ(small.width, 700);
    EXPECT_EQ(small.height, 500);
}

TEST(ResultsSettings, AutomaticOpeningKeptInTheSettingsFile) {
    const fs::path file = fs::temp_directory_path() / "results_settings_test.ini";
    // A file left from an earlier run would hide the default checked next.
    fs::remove(file);
    EXPECT_TRUE(openAfterFinalOutput(file.string())); // on without a settings file
    // The stream is a temporary that closes at the end of the statement, so the text is in the
    // file before the setting is written.
    std::ofstream(file) << "[BatchFile]\nFile=my.bat\n";
    std::string error;
    ASSERT_TRUE(setOpenAfterFinalOutput(file.string(), false, error)) << error;
    EXPECT_FALSE(openAfterFinalOutput(file.string()));
    std::ifstream in(file);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    // The section already there is kept word for word, and the new one is added after it.
    EXPECT_EQ(text, "[BatchFile]\nFile=my.bat\n[Results]\nOpenAfterFinalOutput=0\n");
    ASSERT_TRUE(setOpenAfterFinalOutput(file.string(), true, error)) << error;
    EXPECT_TRUE(openAfterFinalOutput(file.string()));
    fs::remove(file);
}

} // namespace
