// The results model on hand-made runs whose figures are worked out by hand: the WIP's time
// average and series, the window after the warm-up, nearest-rank percentiles, toolset shares,
// and the tables' columns and numbers.
#include "results/result_tables.h"
#include "results/run_figures.h"
#include "results/run_observer.h"

#include <gtest/gtest.h>

#include <clocale>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace corvex;
using namespace corvex::results;

// Checks the results model against figures worked out on paper. handMadeRun feeds a RunObserver
// with lot events in time order, handMadeFigures joins that observer to hand-filled RunFacts
// through computeFigures, and the table tests render the result as CSV text. The helpers csv and
// cell take such text apart again, so that an expectation can name a column instead of a position.
// Times are written in minutes and turned into ticks by min, which drops any fraction of a tick.
Ticks min(double minutes) {
    return static_cast<Ticks>(minutes * kTicksPerMinute);
}

// Splits by toggling a flag at each quote character: a comma inside quotes stays in its field and
// the quotes themselves are dropped, so "Litho, 1" in quotes comes back as one field. Lines are
// cut before quotes are looked at, so a quoted field must not contain a line break.
std::vector<std::vector<std::string>> csv(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> fields;
        std::string field;
        bool quoted = false;
        for (const char c : line) {
            if (c == '"')
                quoted = !quoted;
            else if (c == ',' && !quoted) {
                fields.push_back(field);
                field.clear();
            } else
                field += c;
        }
        // The last field has no comma after it, so it is added here. A line ending in a comma thus
        // yields a final empty field, which the checks on row width rely on.
        fields.push_back(field);
        rows.push_back(fields);
    }
    return rows;
}

// The value of a column of a table's row (1 = the first record).
std::string cell(const std::string& table, std::size_t row, const std::string& column) {
    // The at() calls on rows throw std::out_of_range when the table is empty or lacks the row,
    // which fails the test.
    const auto rows = csv(table);
    for (std::size_t c = 0; c < rows.at(0).size(); ++c)
        if (rows[0][c] == column)
            return rows.at(row).at(c);
    // Without this failure a missing column would look like an empty cell, and the tests that
    // expect "" would pass on a misspelt name.
    ADD_FAILURE() << "no column " << column;
    return {};
}

TEST(LevelClock, SplitsItsAreaAtTheWarmup) {
    LevelClock clock(min(100));
    clock.set(2, min(50));  // 2 from 50
    clock.set(1, min(150)); // 1 from 150
    // Before the warm-up nothing lies in the window; after it 2 x 50 + 1 x 50.
    EXPECT_EQ(clock.windowArea(min(80)), 0);
    EXPECT_EQ(clock.windowArea(min(200)), min(150));
    // The area up to a time ignores the warm-up: 2 x 100 from 50 to 150 plus 1 x 50 up to 200. The
    // level counts as 0 until the first set.
    EXPECT_EQ(clock.areaUpTo(min(200)), min(250));
}

// The run the figures below are worked out on, warm-up 100 minutes, report at 300:
//   lot A enters at 0 (25 wafers), finishes at 90 (before the warm-up: not counted)
//   lot B enters at 0 (25), finishes at 200
//   lot C enters at 150 (20), finishes at 300
//   lot D enters at 150 (10), is scrapped at 250
// WIP: 2 on [0,90), 1 on [90,150), 3 on [150,200), 2 on [200,250), 1 on [250,300).
RunObserver handMadeRun() {
    // Warm-up and sampling interval are both 100 minutes, so the warm-up ends exactly on a
    // boundary of the WIP series.
    RunObserver o(min(100), min(100), 1);
    o.lotEntered(0, 25);
    o.lotEntered(0, 25);
    o.lotLeft(min(90), 25, true);
    o.lotEntered(min(150), 20);
    o.lotEntered(min(150), 10);
    o.lotLeft(min(200), 25, true);
    // False marks a lot that leaves without finishing: the WIP drops from 2 to 1, but lots_out and
    // wafers_out stay as they are.
    o.lotLeft(min(250), 10, false);
    o.lotLeft(min(300), 20, true);
    return o;
}

TEST(RunObserver, CountsTheWindowAndAveragesTheWipOverTime) {
    const RunObserver o = handMadeRun();
    // Only C and D enter inside the window, with 20 + 10 wafers; A and B came in at 0.
    EXPECT_EQ(o.window().lots_in, 2);
    EXPECT_EQ(o.window().wafers_in, 30);
    EXPECT_EQ(o.window().lots_out, 2); // B and C; D was scrapped
    EXPECT_EQ(o.window().wafers_out, 45);
    // (1 x 50 + 3 x 50 + 2 x 50 + 1 x 50) / 200
    EXPECT_DOUBLE_EQ(o.meanWip(min(300)), 1.75);
    // At 50 the window has not opened yet, so there is no time to average over and the mean is 0
    // instead of a division by nothing.
    EXPECT_DOUBLE_EQ(o.meanWip(min(50)), 0.0);
}

TEST(RunObserver, SamplesTheWholeRunIncludingTheWarmup) {
    const RunObserver o = handMadeRun();
    // The report at 330 falls 30 minutes into the fourth interval. An event on a boundary belongs
    // to the interval that starts there, so the second one still ends with 3 lots although B
    // leaves at 200.
    const auto series = o.wipSeries(min(330));
    // Must stop the test on a mismatch, because the loop below indexes expected with the series'
    // own size.
    ASSERT_EQ(series.size(), 4u);
    const struct {
        double start, end, mean;
        int64_t wip_end, in, out;
    } expected[] = {
        {0, 100, (2 * 90 + 1 * 10) / 100.0, 1, 2, 1},
        {100, 200, (1 * 50 + 3 * 50) / 100.0, 3, 2, 0}, // B leaves at 200: next interval
        {200, 300, (2 * 50 + 1 * 50) / 100.0, 1, 0, 1},
        {300, 330, 0.0, 0, 0, 1}, // the last, short one; C left at 300
    };
    for (std::size_t i = 0; i < series.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(series[i].start, min(expected[i].start));
        EXPECT_EQ(series[i].end, min(expected[i].end));
        // The series holds areas in lot-ticks, so the mean divides by the interval's actual
        // length; for the last one that is 30 minutes, not 100.
        EXPECT_DOUBLE_EQ(static_cast<double>(series[i].lot_ticks) /
                             static_cast<double>(series[i].end - series[i].start),
                         expected[i].mean);
        EXPECT_EQ(series[i].wip_end, expected[i].wip_end);
        EXPECT_EQ(series[i].lots_in, expected[i].in);
        EXPECT_EQ(series[i].lots_out, expected[i].out);
    }
}

TEST(RunObserver, SamplingIntervalIsADayOrAHundredthOfAShortRun) {
    // A hundredth of the run, held between one minute and one day: 200000 / 100 = 2000 is cut to
    // 1440, 144000 gives exactly 1440, 50000 gives 500, and 50 would give half a minute and is
    // raised to 1.
    EXPECT_EQ(samplingInterval(min(200000)), min(1440));
    EXPECT_EQ(samplingInterval(min(144000)), min(1440));
    EXPECT_EQ(samplingInterval(min(50000)), min(500));
    EXPECT_EQ(samplingInterval(min(50)), min(1));
    // An interval given explicitly, in plain minutes and not ticks, replaces the computed one.
    EXPECT_EQ(samplingInterval(min(200000), 60), min(60)); // -wip_interval
}

TEST(RunFigures, NearestRankPercentiles) {
    // Filled from 100 down to 1, so the percentiles come out right only if the order of the input
    // does not matter. With a hundred values the nearest rank of p percent is the value p itself;
    // the median is therefore 50, not the interpolated 50.5.
    std::vector<double> values;
    for (int i = 100; i >= 1; --i)
        values.push_back(i);
    const Distribution d = distributionOf(values);
    EXPECT_EQ(d.count, 100);
    EXPECT_DOUBLE_EQ(d.mean, 50.5);
    EXPECT_DOUBLE_EQ(d.p5, 5);
    EXPECT_DOUBLE_EQ(d.median, 50);
    EXPECT_DOUBLE_EQ(d.p95, 95);
    EXPECT_DOUBLE_EQ(d.min, 1);
    EXPECT_DOUBLE_EQ(d.max, 100);
    // With one value each rank falls on it, so even p5 is 7; an empty input must give a count of
    // 0.
    std::vector<double> one{7};
    EXPECT_DOUBLE_EQ(distributionOf(one).p5, 7);
    std::vector<double> none;
    EXPECT_EQ(distributionOf(none).count, 0);
}

// Takes its times in minutes and uses the product number as the process too. Wafers are fixed at
// 25, so C has 25 here while the observer was told 20; the summary's 45 wafers out therefore come
// from the observer and not from these lots.
FinishedLot lot(std::string name, int32_t product, LotClass c, double release, double finish,
                double raw, std::optional<double> due) {
    FinishedLot l;
    l.name = std::move(name);
    l.product = product;
    l.process = product;
    l.lot_class = c;
    l.priority = c == LotClass::Hot ? 20 : 10;
    l.wafers = 25;
    l.release = min(release);
    l.finish = min(finish);
    l.raw_process = min(raw);
    if (due)
        l.due = min(*due);
    return l;
}

// B (product 1, regular, due 150: late) and C (product 2, hot, due 400) of the hand-made run.
std::unique_ptr<RunFigures> handMadeFigures(bool due_dates = true) {
    // These facts must agree with handMadeRun: the same warm-up of 100, and a report at 300, the
    // time of its last event. The planned total of 1000 is longer, so the report is taken partway
    // through the run.
    RunFacts facts;
    facts.model = "hand";
    facts.name = "run";
    facts.warmup = min(100);
    facts.now = min(300);
    facts.total = min(1000);
    // Has to match the lots' own due values, which are left unset when this is false.
    facts.has_due_dates = due_dates;
    facts.lots.push_back(lot("B", 1, LotClass::Regular, 0, 200, 50,
                             due_dates ? std::optional(150.0) : std::nullopt));
    facts.lots.push_back(
        lot("C", 2, LotClass::Hot, 150, 300, 200, due_dates ? std::optional(400.0) : std::nullopt));
    // Two tools over the window (400 tool-minutes): busy 200, setup 40, down 60, maintenance 20.
    ToolsetTimes t;
    // The comma makes the table writer quote this name. The four times below add up to 320 of the
    // 400 tool-minutes, which leaves 80 idle.
    t.name = "Litho, 1";
    t.tools = 2;
    t.busy = min(200);
    t.setup = min(40);
    t.down = min(60);
    t.maintenance = min(20);
    t.capacity = min(400);
    facts.toolsets.push_back(t);
    // D, hot, released at 12 and at step 3 at the report: 288 minutes old.
    facts.unfinished.push_back({"D", 2, LotClass::Hot, 3, "proc", min(12)});
    return computeFigures(std::move(facts), handMadeRun());
}

TEST(RunFigures, CycleTimesFlowFactorsAndLatenessPerGroup) {
    const auto f = handMadeFigures();
    const Summary& s = f->summary;
    EXPECT_EQ(s.all.lots_out, 2);
    // B takes 200 minutes (0 to 200) and C takes 150 (150 to 300); 1440 minutes make a day.
    EXPECT_DOUBLE_EQ(s.all.cycle_days.mean, (200 + 150) / 2.0 / 1440);
    // Flow factor is cycle time over raw process time: 200 / 50 = 4 for B and 150 / 200 = 0.75 for
    // C.
    EXPECT_DOUBLE_EQ(s.all.flow_factor.mean, (4 + 0.75) / 2);
    EXPECT_DOUBLE_EQ(s.all.flow_factor.median, 0.75); // nearest rank of two: the first
    // B finishes at 200 against a due time of 150; C finishes at 300, well before 400.
    EXPECT_EQ(s.all.late_lots, 1);
    // Index 0 holds the regular lots and 1 the hot ones. A class without finished lots stays empty
    // instead of holding zeros.
    ASSERT_TRUE(s.classes[0] && s.classes[1]);
    EXPECT_FALSE(s.classes[2] || s.classes[3]);
    EXPECT_DOUBLE_EQ(s.classes[1]->flow_factor.median, 0.75);
    ASSERT_EQ(f->products.size(), 4u); // product 1: all, regular; product 2: all, hot
    EXPECT_EQ(f->products[3].product, 2);
    EXPECT_EQ(f->products[3].lot_class, LotClass::Hot);
    EXPECT_DOUBLE_EQ(f->products[3].figures.cycle_days.max, 150.0 / 1440);
}

TEST(RunFigures, ToolsetSharesAddToAHundred) {
    const auto f = handMadeFigures();
    const ToolsetRow& t = f->toolsets.at(0);
    // Shares are of the 400 tool-minutes of capacity: 200 busy is 50 percent, and the 80 left over
    // are 20 percent idle. Utilisation is everything that is not idle, so setup, down and
    // maintenance count towards it.
    EXPECT_DOUBLE_EQ(t.busy_pct, 50);
    EXPECT_DOUBLE_EQ(*t.setup_pct, 10);
    EXPECT_DOUBLE_EQ(t.down_pct, 15);
    EXPECT_DOUBLE_EQ(t.maintenance_pct, 5);
    EXPECT_DOUBLE_EQ(t.idle_pct, 20);
    EXPECT_DOUBLE_EQ(t.utilisation_pct, 80);
    EXPECT_DOUBLE_EQ(t.busy_pct + *t.setup_pct + t.down_pct + t.maintenance_pct + t.idle_pct, 100);

    // Tools leaving a smaller toolset finish their work beyond its capacity.
    RunFacts facts;
    facts.now = min(100);
    ToolsetTimes over;
    // Taken plainly this would be 150 percent busy and -50 percent idle; the shares are expected
    // to stop at 100 and 0.
    over.busy = min(150);
    over.capacity = min(100);
    facts.toolsets.push_back(over);
    const auto g = computeFigures(std::move(facts), RunObserver(0, min(100), 1));
    EXPECT_DOUBLE_EQ(g->toolsets[0].busy_pct, 100);
    EXPECT_DOUBLE_EQ(g->toolsets[0].idle_pct, 0);
}

TEST(ResultTables, SummaryRowHoldsTheHandWorkedFigures) {
    const auto f = handMadeFigures();
    const std::string table = summaryCsv(*f);
    const auto rows = csv(table);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].size(), rows[1].size());
    // The window is 300 - 100 = 200 minutes, or 0.1389 days, and 2 lots in that time make 14.400 a
    // day. The mean cycle time is 175 / 1440 = 0.1215 days. The WIP at the end is 0 because C
    // leaves at the very minute of the report.
    const struct {
        const char* column;
        const char* value;
    } cases[] = {
        {"model", "hand"},
        {"warmup_min", "100"},
        {"end_min", "300"},
        {"window_days", "0.1389"},
        {"lots_in", "2"},
        {"lots_out", "2"},
        {"wafers_out", "45"},
        {"lots_out_per_day", "14.400"}, // 2 lots in 200 minutes
        {"wip_mean_lots", "1.75"},
        {"wip_end_lots", "0"},
        {"cycle_time_mean_days", "0.1215"},
        {"flow_factor_median", "0.750"},
        {"late_lots", "1"},
        {"late_pct", "50.00"},
        {"time_limit_checks", ""}, // the model has no time limits
        {"regular_lots_out", "1"},
        {"hot_flow_factor_median", "0.750"},
        {"super_hot_lots_out", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cell(table, 1, c.column), c.value) << c.column;
}

TEST(ResultTables, FiguresAModelLacksAreEmptyNotZero) {
    // Without due dates nobody can say whether a lot was late. The columns stay in the tables, but
    // with empty cells, so that "unknown" cannot be read as "no late lots".
    const auto f = handMadeFigures(false);
    EXPECT_EQ(cell(summaryCsv(*f), 1, "late_lots"), "");
    EXPECT_EQ(cell(lotsCsv(*f), 1, "due_min"), "");
    EXPECT_EQ(cell(lotsCsv(*f), 1, "late"), "");
    EXPECT_EQ(cell(productsCsv(*f), 1, "late_lots"), "");
}

TEST(ResultTables, EveryTableHasItsColumnsAndWholeRows) {
    const auto f = handMadeFigures();
    // Only the leading columns are compared, so new ones can be added after them without touching
    // this list. The WIP table has three records because a report at 300 ends exactly on a
    // boundary and starts no fourth interval.
    const struct {
        std::string file;
        std::vector<std::string> first_columns;
        std::size_t records;
    } cases[] = {
        {"run_summary.csv", {"model", "name", "seed", "warmup_min", "end_min"}, 1},
        {"run_products.csv", {"product", "class", "lots_out", "wafers_out"}, 4},
        {"run_lots.csv", {"lot", "product", "process", "class", "priority", "wafers"}, 2},
        {"run_toolsets.csv", {"toolset", "name", "tools", "busy_pct", "setup_pct"}, 1},
        {"run_wip.csv", {"start_min", "end_min", "warmup", "wip_mean_lots"}, 3},
        {"run_unfinished.csv", {"lot", "product", "class", "step", "state", "age_days"}, 1},
    };
    // Compared with the cases by position, so the order of the tables matters as well as their
    // names.
    const auto tables = resultTables(*f);
    ASSERT_EQ(tables.size(), std::size(cases));
    for (std::size_t i = 0; i < tables.size(); ++i) {
        SCOPED_TRACE(cases[i].file);
        EXPECT_EQ(tables[i].first, cases[i].file);
        const auto rows = csv(tables[i].second);
        ASSERT_EQ(rows.size(), cases[i].records + 1);
        for (std::size_t c = 0; c < cases[i].first_columns.size(); ++c)
            EXPECT_EQ(rows[0].at(c), cases[i].first_columns[c]);
        for (const auto& row : rows)
            EXPECT_EQ(row.size(), rows[0].size());
    }
    // A name with a comma is quoted.
    EXPECT_NE(toolsetsCsv(*f).find("\"Litho, 1\""), std::string::npos);
    EXPECT_EQ(cell(lotsCsv(*f), 1, "late"), "1");
    EXPECT_EQ(cell(lotsCsv(*f), 1, "flow_factor"), "4.000");
    // The first interval, 0 to 100, lies in the warm-up and the second starts where it ends.
    EXPECT_EQ(cell(wipCsv(*f), 1, "warmup"), "1");
    EXPECT_EQ(cell(wipCsv(*f), 2, "warmup"), "0");
    // The age is (300 - 12) / 1440 = 0.2 days, written with four decimals.
    EXPECT_EQ(csv(unfinishedCsv(*f)).at(1),
              (std::vector<std::string>{"D", "2", "hot", "3", "proc", "0.2000"}));
}

TEST(ResultTables, WarmupGuard) {
    // No warm-up is fine for a fab that starts empty, but not for one that starts with lots in it.
    // A warm-up equal to the run's length already counts as too long, since no window would be
    // left.
    const struct {
        double warmup, total;
        int64_t starting_wip;
        const char* says; // empty: no warning
    } cases[] = {
        {0, 1000, 0, ""},
        {100, 1000, 50, ""},
        {0, 1000, 50, "starts with 50 lots in the fab and has no warm-up"},
        {1000, 1000, 0, "not shorter than the run"},
        {2000, 1000, 50, "not shorter than the run"},
    };
    for (const auto& c : cases) {
        const std::string w = warmupWarning(min(c.warmup), min(c.total), c.starting_wip);
        if (*c.says == '\0')
            EXPECT_EQ(w, "");
        else
            EXPECT_NE(w.find(c.says), std::string::npos) << w;
    }

    // A run that never left its warm-up has no figures: its row says why instead.
    RunFacts facts;
    facts.model = "m";
    facts.name = "n";
    facts.warmup = min(1000);
    facts.now = min(500);
    facts.total = min(500);
    // The run stops at 500, before the warm-up of 1000 is over. The summary must still be one row
    // as wide as its header, with the reason in the warning column and the figures empty.
    const auto f = computeFigures(std::move(facts), RunObserver(min(1000), min(5), 0));
    const std::string table = summaryCsv(*f);
    EXPECT_NE(cell(table, 1, "warning").find("no figures"), std::string::npos);
    EXPECT_EQ(cell(table, 1, "lots_out"), "");
    EXPECT_EQ(csv(table)[1].size(), csv(table)[0].size());
    EXPECT_NE(finalReportText(*f).find("warning: "), std::string::npos);
}

TEST(ResultTables, DecimalPointWhateverTheLocale) {
    // Asks the C library first, because constructing a std::locale with a name the system lacks
    // would throw instead of letting the test skip.
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr)
        GTEST_SKIP() << "the locale de_DE.UTF-8 is not installed (scripts/install-deps.sh "
                        "makes it)";
    const std::locale before = std::locale::global(std::locale("de_DE.UTF-8"));
    RunFacts facts;
    facts.now = min(2000000); // thousands, which a German locale would group
    facts.total = facts.now;
    RunObserver o(0, min(1440), 0);
    // The lots never leave, so the report has to show 1500 lots and 1500 x 25 = 37500 wafers, both
    // large enough to be grouped.
    for (int i = 0; i < 1500; ++i)
        o.lotEntered(0, 25);
    const auto big = computeFigures(std::move(facts), o);
    const auto f = handMadeFigures();
    std::string all = finalReportText(*f) + finalReportText(*big) + summaryCsv(*big);
    for (const auto& [name, text] : resultTables(*f))
        all += text;
    // The texts have been built by now, so both the C++ and the C locale are put back before the
    // checks, and later tests do not inherit the German one.
    std::locale::global(before);
    std::setlocale(LC_ALL, "C");
    EXPECT_NE(all.find("1.75"), std::string::npos);
    EXPECT_NE(all.find("14.400"), std::string::npos);
    EXPECT_EQ(all.find("1,75"), std::string::npos);
    EXPECT_NE(all.find("1500\t37500\t"), std::string::npos) << all;
    // German grouping would write 1500 as 1.500, with a point, so looking for stray commas alone
    // would miss it.
    EXPECT_EQ(all.find("1.500"), std::string::npos);
}

} // namespace
