/*
 * Tests the summary of simulation runs from single numbers up to the shared file on disk. Rows
 * built by a helper go through summaryCsv and readSummaryCsv, which must be exact inverses, and
 * through statisticsCsv and pairedCsv, whose cells are compared with values worked out by hand.
 * The later tests use SummaryTable on a real folder: it appends rows to summary.csv, rewrites the
 * file when a row needs a new column or replaces an old one, and has to keep it whole when
 * programs write at once, a write fails or the last line is incomplete.
 */
#include "csv.h"
#include "summary.h"
#include "summary_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using console::RunRow;

// Turns a read error of whatever kind into an empty optional, so a test can tell a file that could
// not be read from one that is empty. The move is spelled out because file.text is a member, which
// a return statement would otherwise copy.
std::optional<std::string> wholeText(const std::string& path) {
    console::PlainFile file = console::readPlainFile(path, console::kMaxSummaryBytes);
    if (!file.error.empty())
        return std::nullopt;
    return std::move(file.text);
}

// Builds a row with fixed origin fields. The seed depends on the replication alone, so replication
// 2 has seed 102 in each job, as a paired comparison needs. The error of a failed row and the
// command line hold commas and quotes on purpose: a writer that did not quote them would break the
// round trips below.
RunRow row(int job, int replication, bool ok, std::map<std::string, double> figures) {
    RunRow r;
    r.runId = "run-a";
    r.time = "2024-05-01T12:00:00Z";
    r.host = "node1";
    r.job = job;
    r.replication = replication;
    r.seed = 100 + static_cast<uint64_t>(replication);
    r.ok = ok;
    r.error = ok ? "" : "the engine refused the job: x, \"y\"";
    r.commandLine = "-t 5, -seed " + std::to_string(r.seed);
    r.inputFolder = "/in";
    r.outputFolder = "/out/job" + std::to_string(job);
    r.figures = std::move(figures);
    return r;
}

TEST(ConsoleSummary, FiguresAreKeptAsTheyAreWritten) {
    const struct {
        std::string name;
        double value;
        const char* text;
    } cases[] = {
        {"lots_out", 12, "12"},
        {"product_2_cycle_time_p95_days", 52.125, "52.125"},
        {"wip_mean_lots", 2267.625, "2267.625"},
        {"wall_time_s", 0.123456789012, "0.123456789"},
        {"wip_mean_lots", -0.0, "0"},
        {"late_pct", 1.0 / 3, "0.3333333333"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(console::figureText(c.name, c.value), c.text);
        RunRow r;
        console::setFigure(r, c.name, c.value);
        // setFigure stores the number that the written text stands for, not the one it was given.
        // A row in memory therefore equals the same row read back from the table, and statistics
        // agree whichever of the two they are made from.
        EXPECT_EQ(r.figures.at(c.name), std::stod(c.text));
    }
}

TEST(ConsoleSummary, StatisticsOverReplications) {
    // The sum is 40, so the mean is 5. The squared deviations 9, 1, 1, 1, 0, 0, 4 and 16 add up to
    // 32, which is divided by n - 1 = 7; the half-width uses the t quantile for 7 degrees of
    // freedom.
    const auto s = console::statisticsOf({2, 4, 4, 4, 5, 5, 7, 9});
    EXPECT_EQ(s.count, 8);
    EXPECT_DOUBLE_EQ(s.mean, 5);
    ASSERT_TRUE(s.standardDeviation && s.halfWidth95);
    EXPECT_NEAR(*s.standardDeviation, std::sqrt(32.0 / 7), 1e-12);
    EXPECT_NEAR(*s.halfWidth95, 2.364624252 * std::sqrt(32.0 / 7) / std::sqrt(8.0), 1e-9);

    // A single value has a mean but no spread, as n - 1 is zero; the optionals stay empty rather
    // than hold a zero that would look like perfect agreement.
    const auto one = console::statisticsOf({3});
    EXPECT_EQ(one.mean, 3);
    EXPECT_FALSE(one.standardDeviation);
    EXPECT_FALSE(one.halfWidth95);
    EXPECT_EQ(console::statisticsOf({}).count, 0);
}

TEST(ConsoleSummary, StudentQuantiles) {
    // From printed tables of the t distribution.
    const struct {
        int df;
        double t;
    } cases[] = {{1, 12.7062}, {4, 2.7764},  {30, 2.0423},  {31, 2.0395},
                 {40, 2.0211}, {60, 2.0003}, {120, 1.9799}, {100000, 1.9600}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.df);
        // The reference values have four decimals and may be off by 0.00005 through rounding
        // alone, so the tolerance is just above that.
        EXPECT_NEAR(console::tQuantile975(c.df), c.t, 6e-5);
    }
}

TEST(ConsoleSummary, RowsReadBackAsTheyWereWritten) {
    // The rows are out of order and have different figures. The columns are the union of the
    // figures, and the order of the rows is kept.
    const std::vector<RunRow> rows = {
        row(2, 1, true,
            {{"lots_out", 10}, {"product_10_cycle_time_mean_days", 5.5}, {"wall_time_s", 1.5}}),
        row(1, 1, false, {}),
        row(1, 2, true,
            {{"lots_out", 7}, {"product_2_cycle_time_p95_days", 99}, {"wip_mean_lots", 3.25}}),
    };
    const std::string csv = console::summaryCsv(rows);
    const auto read = console::readSummaryCsv(csv);
    ASSERT_EQ(read.error, "");
    ASSERT_EQ(read.rows.size(), 3u);
    EXPECT_EQ(read.rows[1].job, 1);
    EXPECT_EQ(read.rows[1].replication, 1);
    EXPECT_FALSE(read.rows[1].ok);
    EXPECT_EQ(read.rows[1].error, rows[1].error);
    // A figure that a row lacks is an empty cell, and it must come back as absent, not as zero, or
    // it would enter the means.
    EXPECT_TRUE(read.rows[1].figures.empty());
    EXPECT_EQ(read.rows[2].figures, rows[2].figures);
    EXPECT_EQ(read.rows[2].commandLine, rows[2].commandLine);
    EXPECT_EQ(read.rows[0].figures, rows[0].figures);
    EXPECT_EQ(read.rows[0].runId, "run-a");
    EXPECT_EQ(read.rows[0].time, "2024-05-01T12:00:00Z");
    EXPECT_EQ(read.rows[0].host, "node1");
    // Writing the rows that were read gives the same text, byte for byte, which also covers the
    // fields not compared one by one above.
    EXPECT_EQ(console::summaryCsv(read.rows), csv);

    // Products in number order after the run figures, the wall time last.
    const std::string heading = csv.substr(0, csv.find('\n'));
    // Sorted as text, product_10 would come before product_2; the numbers are compared as numbers.
    EXPECT_NE(heading.find("lots_out,wip_mean_lots,product_2_cycle_time_p95_days,"
                           "product_10_cycle_time_mean_days,wall_time_s"),
              std::string::npos)
        << heading;
}

TEST(ConsoleSummary, StatisticsPerRunAndJobInATableOfTheirOwn) {
    // Job 1 of run-a has three good replications, given out of order, and a failed one. Job 2 has
    // one row, too few for statistics, and the last two rows become a run of their own through the
    // run id set below.
    std::vector<RunRow> rows = {
        row(1, 3, true, {{"lots out", 30}, {"mean WIP", 3}}),
        row(1, 1, true, {{"lots out", 10}, {"mean WIP", 1}}),
        row(1, 2, true, {{"lots out", 20}}),
        row(1, 4, false, {}),
        row(2, 1, true, {{"lots out", 5}}),
        row(1, 1, true, {{"lots out", 99}}),
        row(1, 2, true, {{"lots out", 101}}),
    };
    rows[5].runId = rows[6].runId = "run-b";
    // The run table holds run rows only, whatever the number of replications.
    EXPECT_EQ(csv::records(console::summaryCsv(rows))->size(), 1u + 7);

    const auto records = csv::records(console::statisticsCsv(rows));
    ASSERT_TRUE(records);
    // The heading, then three lines (mean, sd and half-width) for each of the two groups with
    // enough rows: job 1 of run-a and job 1 of run-b.
    ASSERT_EQ(records->size(), 1u + 3 + 3);
    const auto& head = (*records)[0];
    EXPECT_EQ(head, (std::vector<std::string>{"run id", "job", "statistic", "replications", "rows",
                                              "lots out", "mean WIP"}));
    const auto& mean = (*records)[1];
    const auto& sd = (*records)[2];
    const auto& ci = (*records)[3];
    EXPECT_EQ(mean[0], "run-a");
    EXPECT_EQ(mean[2], "mean");
    EXPECT_EQ(mean[3], "3"); // the failed run does not count
    EXPECT_EQ(mean[4], "4");
    // (30 + 10 + 20) / 3 = 20. The deviations 10, -10 and 0 give 200 / 2 = 100 and so an sd of 10.
    EXPECT_EQ(mean[5], "20");
    EXPECT_EQ(sd[2], "sd");
    EXPECT_EQ(sd[5], "10");
    EXPECT_EQ(ci[2], "ci95 half-width");
    // 4.3027 is the t quantile for 3 - 1 = 2 degrees of freedom.
    EXPECT_NEAR(std::stod(ci[5]), 4.302652730 * 10 / std::sqrt(3.0), 1e-4);
    EXPECT_EQ(mean[6], "2"); // over the two runs that have the figure
    // Job 2 has one row and no statistics; run-b's job 1 has its own.
    EXPECT_EQ((*records)[4][0], "run-b");
    EXPECT_EQ((*records)[4][5], "100");
}

TEST(ConsoleSummary, VariedFlagsHaveAColumnEach) {
    std::vector<RunRow> rows = {
        row(1, 1, true, {{"lots out", 10}}), row(1, 2, true, {{"lots out", 20}}),
        row(2, 1, true, {{"lots out", 1}}),  row(2, 2, true, {{"lots out", 3}}),
        row(3, 1, true, {{"lots out", 7}}),
    };
    // The first two jobs vary the same flags with different values, and the third varies another
    // one, so the table needs three flag columns and leaves cells empty in each row. The comma in
    // a value checks that it is quoted.
    rows[0].varied = rows[1].varied = {{"-rank", "fifo"}, {"-in_mset", "a,b.mset"}};
    rows[2].varied = rows[3].varied = {{"-rank", "cr"}, {"-in_mset", "a,b.mset"}};
    rows[4].varied = {{"-t", "500"}}; // a run that varied another flag
    const std::string csv = console::summaryCsv(rows);
    const auto records = csv::records(csv);
    ASSERT_TRUE(records);
    // What made each row comes last, after the varied flags and the figures.
    const auto made = static_cast<std::ptrdiff_t>(console::kProvenanceColumns.size());
    // Counted from the end of the heading: the last cells are the provenance columns, and the four
    // before them are three flags and one figure. The flags stand in the order in which the rows
    // first name them, not in alphabetical order.
    const std::vector<std::string> tail((*records)[0].end() - made - 4, (*records)[0].end() - made);
    EXPECT_EQ(tail, (std::vector<std::string>{"-rank", "-in_mset", "-t", "lots out"}));
    EXPECT_EQ(std::vector<std::string>((*records)[0].end() - made, (*records)[0].end()),
              std::vector<std::string>(console::kProvenanceColumns.begin(),
                                       console::kProvenanceColumns.end()));
    // Record 3 is the first replication of job 2, as record 0 is the heading. The count is signed
    // so that it can be negated for an index back from the end.
    EXPECT_EQ((*records)[3].end()[-made - 1], "1");
    EXPECT_EQ(
        std::vector<std::string>((*records)[3].end() - made - 4, (*records)[3].end() - made - 1),
        (std::vector<std::string>{"cr", "a,b.mset", ""}));
    const auto read = console::readSummaryCsv(csv);
    ASSERT_EQ(read.error, "");
    // An empty flag cell must not come back as a flag set to nothing; row 0 therefore has two
    // flags again and row 4 has one.
    EXPECT_EQ(read.rows[0].varied, rows[0].varied);
    EXPECT_EQ(read.rows[4].varied, rows[4].varied);
    EXPECT_EQ(console::summaryCsv(read.rows), csv);
    EXPECT_EQ(console::summaryLine(rows[4]), "summary job=3 replication=1 status=ok seed=101 "
                                             "-t=500 lots_out=7");

    // The statistics of each job, i.e. each combination, carry its values.
    const auto stats = csv::records(console::statisticsCsv(rows));
    ASSERT_TRUE(stats);
    // Job 3 has a single run and gets no lines, which leaves three each for jobs 1 and 2.
    ASSERT_EQ(stats->size(), 1u + 3 + 3);
    EXPECT_EQ((*stats)[0],
              (std::vector<std::string>{"run id", "job", "statistic", "replications", "rows",
                                        "-rank", "-in_mset", "-t", "lots out"}));
    // (10 + 20) / 2 = 15. The cell for -t is empty because this job did not vary it.
    EXPECT_EQ((*stats)[1], (std::vector<std::string>{"run-a", "1", "mean", "2", "2", "fifo",
                                                     "a,b.mset", "", "15"}));
    EXPECT_EQ((*stats)[4], (std::vector<std::string>{"run-a", "2", "mean", "2", "2", "cr",
                                                     "a,b.mset", "", "2"}));
}

TEST(ConsoleSummary, EveryRowSaysWhatMadeIt) {
    std::vector<RunRow> rows = {row(1, 1, true, {{"lots out", 10}}), row(1, 2, false, {})};
    // The values are kept as text: "365.0000" would lose its zeros if it were read as a number,
    // and the warning holds a comma. The second row has no provenance, so it is written with empty
    // cells.
    rows[0].provenance = {{"version", "0.5.0"},        {"revision", "v0.5.0-3-gabc"},
                          {"input_sha256", "4aac17"},  {"model", "SMT2020_HVLM"},
                          {"reading", "transport on"}, {"warmup_min", "0"},
                          {"window_days", "365.0000"}, {"warning", "no warm-up, but WIP"}};
    const std::string csv = console::summaryCsv(rows);
    const auto read = console::readSummaryCsv(csv);
    ASSERT_EQ(read.error, "");
    EXPECT_EQ(read.rows[0].provenance.at("warning"), "no warm-up, but WIP");
    EXPECT_EQ(read.rows[0].provenance.at("window_days"), "365.0000");
    EXPECT_EQ(console::summaryCsv(read.rows), csv);
    // Neither a figure of the statistics nor of the paired comparison.
    EXPECT_EQ(console::statisticsCsv(rows).find("input_sha256"), std::string::npos);

    // A table of before these columns reads on; its rows say nothing of what made them.
    std::string old = console::summaryCsv({row(1, 1, true, {{"lots out", 1}})});
    // Makes a table without the provenance columns by cutting each line at its last comma, once
    // per column. This works because the cells to be cut are empty in the row and hold no comma in
    // the heading. The text must end with a line feed, as the loop steps from one line end to the
    // next.
    const auto cut = [&](std::string text) {
        std::string out;
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t end = text.find('\n', at);
            std::string line = text.substr(at, end - at);
            for (std::size_t k = 0; k < console::kProvenanceColumns.size(); ++k)
                line.erase(line.rfind(','));
            out += line + "\n";
            at = end + 1;
        }
        return out;
    };
    const auto earlier = console::readSummaryCsv(cut(old));
    ASSERT_EQ(earlier.error, "");
    EXPECT_TRUE(earlier.rows[0].provenance.empty());
    EXPECT_EQ(earlier.rows[0].figures.at("lots out"), 1);
}

// Paired differences of each combination to the first over the replications of one seed; a
// failed replication drops its pair and is named.
TEST(ConsoleSummary, PairedDifferencesToTheFirstCombination) {
    // Replication 3 fails in job 2, so its pair is lost although job 1 has the run. Replication 4
    // has no "late" in either job, so the two figures rest on different numbers of pairs.
    std::vector<RunRow> rows = {
        row(1, 1, true, {{"cycle", 10}, {"late", 1}}),
        row(1, 2, true, {{"cycle", 20}, {"late", 2}}),
        row(1, 3, true, {{"cycle", 30}, {"late", 3}}),
        row(1, 4, true, {{"cycle", 40}}),
        row(2, 1, true, {{"cycle", 11}, {"late", 1}}),
        row(2, 2, true, {{"cycle", 22}, {"late", 5}}),
        row(2, 3, false, {}),
        row(2, 4, true, {{"cycle", 43}}),
    };
    // The flags mark the jobs as combinations of one sweep. Job 1 comes first and is the one that
    // job 2 is compared with.
    for (RunRow& r : rows)
        r.varied = {{"-rank", r.job == 1 ? "fifo" : "cr"}};
    const auto table = csv::records(console::pairedCsv(rows));
    ASSERT_TRUE(table);
    // The heading and four lines for job 2: mean difference, sd, half-width and number of pairs.
    // The first combination gets no lines, as it would be compared with itself.
    ASSERT_EQ(table->size(), 1u + 4);
    EXPECT_EQ((*table)[0],
              (std::vector<std::string>{"run id", "job", "compared with job", "statistic",
                                        "dropped", "-rank", "cycle", "late"}));
    // cycle: differences 1, 2, 3 over replications 1, 2, 4; late: 0 and 3 over 1 and 2.
    const double sd = 1, half = console::tQuantile975(2) * sd / std::sqrt(3.0);
    // The 3 under "dropped" is the number of the lost replication, not a count. The mean for cycle
    // is (1 + 2 + 3) / 3 = 2 and for late (0 + 3) / 2 = 1.5.
    EXPECT_EQ((*table)[1], (std::vector<std::string>{"run-a", "2", "1", "mean difference", "3",
                                                     "cr", "2", "1.5"}));
    // For late, both differences lie 1.5 from the mean: 2 * 2.25 / 1 = 4.5, whose root is 3 /
    // sqrt(2).
    EXPECT_EQ((*table)[2], (std::vector<std::string>{"run-a", "2", "1", "sd", "3", "cr", "1",
                                                     console::figureText("", 3 / std::sqrt(2.0))}));
    EXPECT_EQ((*table)[3][6], console::figureText("", half));
    // The number of pairs is given per figure, three for cycle and two for late, since a figure
    // may be absent from a run that did not fail.
    EXPECT_EQ((*table)[4],
              (std::vector<std::string>{"run-a", "2", "1", "pairs", "3", "cr", "3", "2"}));

    // Without varied flags (a batch of different jobs) nothing is paired.
    for (RunRow& r : rows)
        r.varied.clear();
    EXPECT_EQ(csv::records(console::pairedCsv(rows))->size(), 1u);
}

TEST(ConsoleSummary, ReadingRefusesWhatIsNoSummary) {
    EXPECT_EQ(console::readSummaryCsv("").error, "it is empty");
    EXPECT_NE(console::readSummaryCsv("a,b\n").error.find("not the heading"), std::string::npos);
    const std::string heading = console::summaryCsv({row(1, 1, true, {{"lots out", 1}})});
    const std::string first = heading.substr(0, heading.find('\n') + 1);
    EXPECT_NE(console::readSummaryCsv(first + "r,t,h\n").error.find("line 2 has 3 fields"),
              std::string::npos);
    // One comma per provenance column fills the row up with empty cells. Without them it would be
    // refused for its number of fields before its values were looked at.
    const std::string made = std::string(console::kProvenanceColumns.size(), ',');
    EXPECT_NE(console::readSummaryCsv(first + "r,t,h,1,1,5,ok,,c,i,o,many" + made + "\n")
                  .error.find("\"many\" in column \"lots out\" is not a number"),
              std::string::npos);
    EXPECT_NE(console::readSummaryCsv(first + "r,t,h,x,1,5,ok,,c,i,o,1" + made + "\n")
                  .error.find("line 2 does not name"),
              std::string::npos);
}

TEST(ConsoleSummary, ALastLineCutShortIsSetAside) {
    const std::string table = console::summaryCsv({row(1, 1, true, {{"lots out", 1}})});
    const std::string second = console::summaryCsv({row(1, 2, true, {{"lots out", 2}})});
    // The second table without its heading. Both tables have the same single figure, so the row
    // fits under the heading of the first.
    const std::string secondRow = second.substr(second.find('\n') + 1);
    // A last line with too few fields or an open quote is what an interrupted write leaves: it
    // goes to torn and the rows before it stand. A last line that merely lacks its line end but
    // has its fields counts as a row. A short line with rows after it is an error for the whole
    // text, and no row is returned.
    const struct {
        const char* what;
        std::string text;
        std::size_t rows;
        std::string torn;
        std::string error;
    } cases[] = {
        {"whole", table + secondRow, 2, "", ""},
        {"no line end after a whole row", table + secondRow.substr(0, secondRow.size() - 1), 2, "",
         ""},
        {"fewer fields", table + "run-a,t,h,1,2,5,ok", 1, "run-a,t,h,1,2,5,ok", ""},
        {"in a quoted field", table + "run-a,t,h,1,2,5,failed,\"the eng", 1,
         "run-a,t,h,1,2,5,failed,\"the eng", ""},
        // A row cut short before others is no accident of the last write.
        {"before another row", table + "run-a,t,h\n" + secondRow, 0, "", "line 3 has 3 fields"},
        {"after blank lines, which are skipped", table + "\n\n" + secondRow + "\nr,t", 2, "r,t",
         ""},
        {"with a byte-order mark", "\xEF\xBB\xBF" + table, 1, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto read = console::readSummaryCsv(c.text);
        // The first check looks for the expected message, the second makes sure that an error
        // appears just where one is expected.
        EXPECT_NE(read.error.find(c.error), std::string::npos) << read.error;
        EXPECT_EQ(read.error.empty(), c.error.empty()) << read.error;
        EXPECT_EQ(read.rows.size(), c.rows);
        EXPECT_EQ(read.torn, c.torn);
    }
}

TEST(ConsoleSummary, TextsASpreadsheetWouldRunAreWrittenAsText) {
    // These texts begin with characters that a spreadsheet takes for the start of a formula: =, -
    // and @. The flag value that already begins with an apostrophe must keep it, so reading may
    // take away no more than writing put in front.
    RunRow hostile = row(1, 1, false, {});
    hostile.error = "=HYPERLINK(\"http://x\")";
    hostile.commandLine = "-t 5 -out a";
    hostile.varied = {{"-out", "@SUM(1)"}, {"-in_strt", "'quoted"}};
    const std::string text = console::summaryCsv({hostile});
    const auto records = csv::records(text);
    ASSERT_TRUE(records && records->size() == 2);
    // The test covers the whole record, not just the three texts, and looks at the first character
    // of the field after CSV quoting has been undone.
    for (const std::string& field : (*records)[1])
        EXPECT_TRUE(field.empty() || std::string_view("=+-@").find(field[0]) == std::string::npos)
            << field;
    const auto read = console::readSummaryCsv(text);
    ASSERT_EQ(read.rows.size(), 1u);
    // The protection is a matter of the file alone; a row that is read back has the original
    // texts, so a command line can be used again as it was.
    EXPECT_EQ(read.rows[0].error, hostile.error);
    EXPECT_EQ(read.rows[0].commandLine, hostile.commandLine);
    EXPECT_EQ(read.rows[0].varied, hostile.varied);
}

TEST(ConsoleSummary, LineForStandardOutput) {
    // Blanks in figure names become underscores, so that the line splits at blanks into name=value
    // pairs.
    EXPECT_EQ(console::summaryLine(row(3, 2, true, {{"wip_mean_lots", 4.5}, {"lots out", 9}})),
              "summary job=3 replication=2 status=ok seed=102 lots_out=9 wip_mean_lots=4.5");
    // The error text may hold blanks, commas and quotes and is written as it is, so it comes last,
    // where it can run to the end of the line.
    EXPECT_EQ(console::summaryLine(row(1, 1, false, {})),
              "summary job=1 replication=1 status=failed seed=101 error=the engine refused the "
              "job: x, \"y\"");
}

TEST(ConsoleSummary, FilesAreWrittenWhole) {
    const auto folder = std::filesystem::temp_directory_path() /
                        ("console_summary_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "summary.csv").string();
    EXPECT_EQ(console::writeFileWhole(path, "old"), "");
    EXPECT_EQ(console::writeFileWhole(path, "new text"), "");
    EXPECT_EQ(wholeText(path), "new text");
    // The .part name must be gone after a successful write; a file left under it would mean that
    // the text had not been moved to its final place.
    EXPECT_FALSE(std::filesystem::exists(path + ".part"));

    // The parent folder does not exist and is not created: the caller gets a message with the
    // path, and there is nothing to read afterwards.
    const std::string nowhere = (folder / "gone" / "summary.csv").string();
    EXPECT_NE(console::writeFileWhole(nowhere, "x").find("Cannot write " + nowhere),
              std::string::npos);
    EXPECT_FALSE(wholeText(nowhere));
    std::filesystem::remove_all(folder);
}

// Gives the SummaryTable tests an empty folder. It is cleared before use as well as after, because
// a test program that crashed may have left one under the same process id.
class ConsoleSummaryTable : public testing::Test {
protected:
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() /
                  ("console_table_test_" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    // Reads the table from the disk and not through a SummaryTable, so the tests see what another
    // program would find. A file that cannot be read becomes an empty text, which readSummaryCsv
    // reports as an error, and the test fails without an exception.
    std::vector<RunRow> rows() const {
        const auto read =
            console::readSummaryCsv(wholeText((folder_ / "summary.csv").string()).value_or(""));
        EXPECT_EQ(read.error, "");
        return read.rows;
    }
    std::filesystem::path folder_;
};

TEST_F(ConsoleSummaryTable, RunsAddRowsAndReplaceOnlyTheirOwn) {
    console::SummaryTable first(folder_.string(), "run-a");
    ASSERT_EQ(first.check(), "");
    EXPECT_EQ(first.add(row(1, 1, true, {{"lots out", 1}})), "");
    EXPECT_EQ(first.add(row(1, 2, true, {{"lots out", 2}})), "");
    // A figure the heading lacks widens the table; the earlier rows keep theirs.
    EXPECT_EQ(first.add(row(2, 1, true, {{"lots out", 3}, {"mean WIP", 4}})), "");

    // The same job and replication under another run id is a different row; run id, job and
    // replication together identify one.
    RunRow other = row(1, 1, true, {{"lots out", 50}});
    other.runId = "run-b";
    console::SummaryTable second(folder_.string(), "run-b");
    EXPECT_EQ(second.add(other), "");
    // The same run id again (as --run-id gives it): its row of job 1, replication 2 is replaced.
    console::SummaryTable again(folder_.string(), "run-a");
    EXPECT_EQ(again.add(row(1, 2, true, {{"lots out", 20}})), "");

    const auto kept = rows();
    // Five rows were added, but the last took the place of an earlier one: run-a's replication 2
    // now has 20 instead of 2.
    ASSERT_EQ(kept.size(), 4u);
    std::map<std::string, double> lots;
    for (const RunRow& r : kept)
        lots[r.runId + "/" + std::to_string(r.job) + "/" + std::to_string(r.replication)] =
            r.figures.at("lots out");
    EXPECT_EQ(lots, (std::map<std::string, double>{
                        {"run-a/1/1", 1}, {"run-a/1/2", 20}, {"run-a/2/1", 3}, {"run-b/1/1", 50}}));
    // Widening gives the older rows an empty cell, not a zero, so the new figure is absent from
    // them when they are read.
    for (const RunRow& r : kept)
        EXPECT_EQ(r.figures.contains("mean WIP"), r.job == 2);

    ASSERT_EQ(again.writeStatistics(), "");
    const auto stats = csv::records(*wholeText((folder_ / "summary_stats.csv").string()));
    ASSERT_EQ(stats->size(), 4u); // run-a job 1 only
    // (1 + 20) / 2 = 10.5, so the statistics are made from the table on disk with the replaced
    // row, not from what this object added itself.
    EXPECT_EQ((*stats)[1][5], "10.5");
}

TEST_F(ConsoleSummaryTable, AVariedFlagWidensTheTableOnce) {
    console::SummaryTable plain(folder_.string(), "run-a");
    EXPECT_EQ(plain.add(row(1, 1, true, {{"lots out", 1}})), "");
    console::SummaryTable sweep(folder_.string(), "run-b");
    RunRow varied = row(1, 1, true, {{"lots out", 5}});
    varied.runId = "run-b";
    varied.varied = {{"-rank", "cr"}};
    EXPECT_EQ(sweep.add(varied), "");
    // The new flag forced a rewrite with one more column; this is the text that the next add may
    // extend but not change.
    const std::string widened = wholeText((folder_ / "summary.csv").string()).value();
    // The next row of the sweep fits the heading: it is appended, the rest left as it is.
    varied.replication = 2;
    EXPECT_EQ(sweep.add(varied), "");
    const std::string appended = wholeText((folder_ / "summary.csv").string()).value();
    // The old text must be an exact prefix of the new one. A rewrite that changed even the order
    // of the columns would fail here, although the rows would still read back alike.
    EXPECT_EQ(appended.substr(0, widened.size()), widened);
    const auto kept = rows();
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_TRUE(kept[0].varied.empty());
    EXPECT_EQ(kept[0].figures.at("lots out"), 1);
    EXPECT_EQ(kept[2].varied, varied.varied);
}

TEST_F(ConsoleSummaryTable, TwoProgramsAtOnceLoseNoRow) {
    // Each child widens the table at rows 50, 100 and 150, so rewrites by one program fall among
    // the appends of the other. An append to a file that has just been replaced, or a rewrite from
    // an outdated copy, would lose rows.
    constexpr int kRows = 150;
    pid_t children[2];
    for (int c = 0; c < 2; ++c) {
        // Separate processes and not threads, because the table has to be guarded between
        // programs. Failures come back as exit codes, since an expectation that fails in a child
        // is not seen by the parent, and _exit skips the cleanup that the child inherited from the
        // test program.
        children[c] = ::fork();
        if (children[c] == 0) {
            const std::string id = "run-" + std::to_string(c);
            console::SummaryTable table(folder_.string(), id);
            for (int r = 1; r <= kRows; ++r) {
                RunRow one = row(1, r, true, {{"lots out", r}});
                one.runId = id;
                // Now and then a figure the heading lacks, so that the table is rewritten.
                if (r % 50 == 0)
                    one.figures["product " + std::to_string(c * 1000 + r) + " mean cycle time"] = 1;
                if (!table.add(one).empty())
                    ::_exit(1);
            }
            ::_exit(0);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // Counted once both children have ended: 2 * 150 = 300 rows, and rows() also checks that the
    // table still reads without an error.
    EXPECT_EQ(rows().size(), 2u * kRows);
}

// A disk that fills during an append, as a file size limit makes it: the row is cut back, the
// table stays whole, and the next row goes in once there is room.
TEST_F(ConsoleSummaryTable, AnAppendThatFailsIsCutBack) {
    console::SummaryTable table(folder_.string(), "run-a");
    ASSERT_EQ(table.add(row(1, 1, true, {{"lots out", 1}})), "");
    const std::string path = (folder_ / "summary.csv").string();
    const std::string before = wholeText(path).value();
    // The limit and the ignored signal are set in a child, as they would otherwise hold for the
    // rest of the test program; a lowered hard limit cannot normally be raised again.
    const pid_t child = ::fork();
    if (child == 0) {
        // By default this signal ends the process when a file would pass the limit. Ignored, it
        // lets the write fail with EFBIG, whose text "File too large" is looked for below.
        std::signal(SIGXFSZ, SIG_IGN);
        // Twenty bytes of room are fewer than a row takes, so the first part of it may reach the
        // file before the write fails. That is the case in which there is something to cut back.
        const rlimit limit{static_cast<rlim_t>(before.size() + 20),
                           static_cast<rlim_t>(before.size() + 20)};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        console::SummaryTable full(folder_.string(), "run-a");
        const std::string problem = full.add(row(1, 2, true, {{"lots out", 2}}));
        ::_exit(problem.find("File too large") != std::string::npos ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Byte for byte the earlier table: no part of the failed row is left, and the next add can
    // append straight after the last whole row.
    EXPECT_EQ(wholeText(path), before);
    EXPECT_EQ(table.add(row(1, 2, true, {{"lots out", 2}})), "");
    EXPECT_EQ(rows().size(), 2u);
}

TEST_F(ConsoleSummaryTable, ARowCutShortIsSetAsideOnce) {
    const std::string path = (folder_ / "summary.csv").string();
    const std::string table = console::summaryCsv({row(1, 1, true, {{"lots out", 1}})});
    // The last line has too few fields and no line end, as a program stopped in the middle of a
    // write would leave it.
    std::ofstream(path, std::ios::binary) << table << "run-a,t,h,1,2,5,o";
    console::SummaryTable next(folder_.string(), "run-b");
    EXPECT_EQ(next.check(), "");
    // The warnings are handed over once and then forgotten, so the check further down sees new
    // ones only.
    const auto warnings = next.takeWarnings();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("was cut short"), std::string::npos);
    // check() already repairs the file: the incomplete line is taken out of the table and kept
    // next to it under .torn, with a line end added. An append without this step would join the
    // new row to the remains of the old one.
    EXPECT_EQ(wholeText(path), table);
    EXPECT_EQ(wholeText(path + ".torn"), "run-a,t,h,1,2,5,o\n");
    RunRow added = row(2, 1, true, {{"lots out", 3}});
    added.runId = "run-b";
    EXPECT_EQ(next.add(added), "");
    // The table is whole again on disk, so adding a row finds nothing more to set aside.
    EXPECT_TRUE(next.takeWarnings().empty());
    EXPECT_EQ(rows().size(), 2u);
}

TEST_F(ConsoleSummaryTable, ATableThatCannotBeKeptIsAnError) {
    const struct {
        const char* name;
        // A plain function pointer is enough, because the lambdas in the table capture nothing.
        void (*make)(const std::filesystem::path&);
        const char* message;
    } cases[] = {
        {"a folder", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); },
         "is not a plain file"},
        {"another table", [](const std::filesystem::path& p) { std::ofstream(p) << "a,b\n1,2\n"; },
         "not the heading of a Corvex5 summary"},
        {"a link",
         [](const std::filesystem::path& p) {
             std::filesystem::create_symlink("/etc/hostname", p);
         },
         "is not a plain file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = folder_ / "summary.csv";
        // The cases share one path, so what the previous one made has to go first. For the link
        // this removes the link itself and not its target.
        std::filesystem::remove_all(path);
        c.make(path);
        console::SummaryTable table(folder_.string(), "run-a");
        EXPECT_NE(table.check().find(c.message), std::string::npos) << table.check();
        // add() has to refuse by itself too, or a caller that ignored check() could write over a
        // file that is no summary or through a link to another place.
        EXPECT_NE(table.add(row(1, 1, true, {})), "");
    }
}

} // namespace
