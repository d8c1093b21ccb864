#include "summary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <unistd.h>

namespace {

using console::RunRow;

RunRow row(int job, int replication, bool ok, std::map<std::string, double> figures) {
    RunRow r;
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
        EXPECT_EQ(r.figures.at(c.name), std::stod(c.text));
    }
}

TEST(ConsoleSummary, StatisticsOverReplications) {
    const auto s = console::statisticsOf({2, 4, 4, 4, 5, 5, 7, 9});
    EXPECT_EQ(s.count, 8);
    EXPECT_DOUBLE_EQ(s.mean, 5);
    ASSERT_TRUE(s.standardDeviation && s.halfWidth95);
    EXPECT_NEAR(*s.standardDeviation, std::sqrt(32.0 / 7), 1e-12);
    EXPECT_NEAR(*s.halfWidth95, 2.364624252 * std::sqrt(32.0 / 7) / std::sqrt(8.0), 1e-9);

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
        EXPECT_NEAR(console::tQuantile975(c.df), c.t, 6e-5);
    }
}

TEST(ConsoleSummary, CsvFieldsSurviveQuotesCommasAndLineEnds) {
    const std::vector<std::string> fields = {"plain", "a,b", "say \"hi\"", "two\nlines", "", "\r"};
    const std::string text = console::csvRecord(fields) + "\r\n" + console::csvRecord({"x"}) + "\n";
    const auto records = console::csvRecords(text);
    ASSERT_TRUE(records);
    ASSERT_EQ(records->size(), 2u);
    EXPECT_EQ((*records)[0], fields);
    EXPECT_EQ((*records)[1], std::vector<std::string>{"x"});
    EXPECT_FALSE(console::csvRecords("a,\"open\n"));
    EXPECT_EQ(console::csvRecords(",")->front(), (std::vector<std::string>{"", ""}));
}

TEST(ConsoleSummary, RowsReadBackAsTheyWereWritten) {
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
    ASSERT_EQ(read.rows.size(), 3u); // the statistics rows of job 1 are left out
    EXPECT_EQ(read.rows[0].job, 1);
    EXPECT_EQ(read.rows[0].replication, 1);
    EXPECT_FALSE(read.rows[0].ok);
    EXPECT_EQ(read.rows[0].error, rows[1].error);
    EXPECT_TRUE(read.rows[0].figures.empty());
    EXPECT_EQ(read.rows[1].figures, rows[2].figures);
    EXPECT_EQ(read.rows[1].commandLine, rows[2].commandLine);
    EXPECT_EQ(read.rows[2].figures, rows[0].figures);
    EXPECT_EQ(console::summaryCsv(read.rows), csv);

    // Products in number order after the run figures, the wall time last.
    const std::string heading = csv.substr(0, csv.find('\n'));
    EXPECT_NE(heading.find("lots_out,wip_mean_lots,product_2_cycle_time_p95_days,"
                           "product_10_cycle_time_mean_days,wall_time_s"),
              std::string::npos)
        << heading;
}

TEST(ConsoleSummary, StatisticsRowsFollowTheRunsOfEachJob) {
    const std::vector<RunRow> rows = {
        row(1, 3, true, {{"lots out", 30}, {"mean WIP", 3}}),
        row(1, 1, true, {{"lots out", 10}, {"mean WIP", 1}}),
        row(1, 2, true, {{"lots out", 20}}),
        row(1, 4, false, {}),
        row(2, 1, true, {{"lots out", 5}}),
    };
    const auto records = console::csvRecords(console::summaryCsv(rows));
    ASSERT_TRUE(records);
    ASSERT_EQ(records->size(), 1u + 4 + 3 + 1);
    const auto& head = (*records)[0];
    const auto column = [&](const char* name) {
        return static_cast<std::size_t>(std::find(head.begin(), head.end(), name) - head.begin());
    };
    const std::size_t lots = column("lots out"), wip = column("mean WIP");
    EXPECT_EQ((*records)[1][1], "1");
    EXPECT_EQ((*records)[3][1], "3");
    const auto& mean = (*records)[5];
    const auto& sd = (*records)[6];
    const auto& ci = (*records)[7];
    EXPECT_EQ(mean[2], "mean");
    EXPECT_EQ(mean[3], "3"); // the failed run does not count
    EXPECT_EQ(mean[lots], "20");
    EXPECT_EQ(sd[2], "sd");
    EXPECT_EQ(sd[lots], "10");
    EXPECT_EQ(ci[2], "ci95 half-width");
    EXPECT_NEAR(std::stod(ci[lots]), 4.302652730 * 10 / std::sqrt(3.0), 1e-4);
    EXPECT_EQ(mean[wip], "2");        // over the two runs that have the figure
    EXPECT_EQ((*records)[8][0], "2"); // a job with one row gets no statistics
}

TEST(ConsoleSummary, ReadingRefusesWhatIsNoSummary) {
    EXPECT_EQ(console::readSummaryCsv("").error, "it is empty");
    EXPECT_NE(console::readSummaryCsv("a,b\n").error.find("not the heading"), std::string::npos);
    const std::string heading = console::summaryCsv({row(1, 1, true, {{"lots out", 1}})});
    const std::string first = heading.substr(0, heading.find('\n') + 1);
    EXPECT_NE(console::readSummaryCsv(first + "1,1,run\n").error.find("line 2 has 3 fields"),
              std::string::npos);
    EXPECT_NE(console::readSummaryCsv(first + "1,1,run,1,5,ok,,c,i,o,many\n")
                  .error.find("\"many\" in column \"lots out\" is not a number"),
              std::string::npos);
    EXPECT_NE(console::readSummaryCsv(first + "x,1,run,1,5,ok,,c,i,o,1\n")
                  .error.find("line 2 does not name"),
              std::string::npos);
}

TEST(ConsoleSummary, LineForStandardOutput) {
    EXPECT_EQ(console::summaryLine(row(3, 2, true, {{"wip_mean_lots", 4.5}, {"lots out", 9}})),
              "summary job=3 replication=2 status=ok seed=102 lots_out=9 wip_mean_lots=4.5");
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
    EXPECT_EQ(console::readWholeFile(path), "new text");
    EXPECT_FALSE(std::filesystem::exists(path + ".part"));

    const std::string nowhere = (folder / "gone" / "summary.csv").string();
    EXPECT_NE(console::writeFileWhole(nowhere, "x").find("Cannot write " + nowhere),
              std::string::npos);
    EXPECT_FALSE(console::readWholeFile(nowhere));
    std::filesystem::remove_all(folder);
}

} // namespace
