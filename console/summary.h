// The summary of a run: one row per engine run with the figures it produced, and over the
// replications of a job the mean, the standard deviation and the 95 % confidence half-width
// of every figure. Written as CSV; array tasks write one row each and --collect merges them.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace console {

// Figure names are also the CSV column headings: the engine's own (its NAME_summary.csv
// columns, "product_N_..." for its products), and the console's wall time.
inline constexpr std::string_view kWallSeconds = "wall_time_s";

// A figure as it is written: whole numbers without decimals, others with ten significant
// digits, "." as decimal separator. A row holds the written value, so that a summary computed
// from rows read back is the same.
std::string figureText(std::string_view name, double value);

struct RunRow {
    int job = 0;
    int replication = 0;
    uint64_t seed = 0;
    bool ok = false;
    std::string error; // why the run failed
    std::string commandLine;
    std::string inputFolder;
    std::string outputFolder;
    std::map<std::string, double> figures; // by figure name; a figure the run lacks is absent
};

// Sets a figure to its written value.
void setFigure(RunRow& row, std::string_view name, double value);

struct Statistics {
    int count = 0;
    double mean = 0;
    std::optional<double> standardDeviation; // sample deviation; needs two values
    std::optional<double> halfWidth95;       // t quantile times the standard error
};
Statistics statisticsOf(const std::vector<double>& values);
// The two-sided 95 % quantile of Student's t distribution.
double tQuantile975(int degreesOfFreedom);

// The summary.csv text: the rows by job and replication; after the rows of every job with
// more than one row, its "mean", "sd" and "ci95 half-width" rows over the rows that ran.
std::string summaryCsv(std::vector<RunRow> rows);
// The run rows of a summary.csv text (statistics rows are left out), or an error.
struct ReadRows {
    std::vector<RunRow> rows;
    std::string error;
};
ReadRows readSummaryCsv(std::string_view text);

// One line for standard output: "summary job=3 replication=2 status=ok seed=... lots_out=..."
// with every figure as name=value (blanks in names become '_').
std::string summaryLine(const RunRow& row);

// CSV fields of one record, quoted where a field holds a comma, a quote or a line end.
std::string csvRecord(const std::vector<std::string>& fields);
// The records of a CSV text; nullopt when a quote is not closed.
std::optional<std::vector<std::vector<std::string>>> csvRecords(std::string_view text);

// Writes beside the target and renames over it, so that the file is always whole: the old
// one or the new one. Returns an error text naming the file, empty on success.
std::string writeFileWhole(const std::string& path, std::string_view content);
// The whole content of a file; nullopt when it cannot be read.
std::optional<std::string> readWholeFile(const std::string& path);

} // namespace console
