// The summary of runs: one row per engine run with the figures it produced (summary.csv), and
// over the replications of a job of a run the mean, the standard deviation and the 95 %
// confidence half-width of every figure (summary_stats.csv), so that every column of either
// table holds one kind of value. Array tasks write one row each and --collect merges them.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace console {

// Figure names are also the CSV column headings: the engine's own (its NAME_summary.csv
// columns, "product_N_..." for its products), and the console's wall time.
inline constexpr std::string_view kWallSeconds = "wall_time_s";

// A figure as it is written: whole numbers without decimals, others with ten significant
// digits, "." as decimal separator. A row holds the written value, so that a summary computed
// from rows read back is the same.
std::string figureText(std::string_view name, double value);

// What made a row, as the engine's NAME_summary.csv names it: text columns after the figures.
inline constexpr std::array<std::string_view, 9> kProvenanceColumns = {
    "version",    "revision", "input_sha256", "model",  "reading",
    "warmup_min", "end_min",  "window_days",  "warning"};
bool isProvenanceColumn(std::string_view name);

struct RunRow {
    std::string runId; // the console call (or Slurm submission) that ran it
    std::string time;  // when it ended, UTC, "2024-05-01T12:34:56Z"
    std::string host;
    int job = 0;
    int replication = 0;
    uint64_t seed = 0;
    bool ok = false;
    std::string error; // why the run failed
    std::string commandLine;
    std::string inputFolder;
    std::string outputFolder;
    std::map<std::string, double> figures; // by figure name; a figure the run lacks is absent
    // The job's values of the --vary flags, each in a column named after its flag ("-rank").
    std::vector<std::pair<std::string, std::string>> varied;
    std::map<std::string, std::string, std::less<>> provenance; // by kProvenanceColumns name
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

// The summary.csv text: a heading and the rows in the order given. After the columns that
// name the run come the varied flags of all rows, in the order they first appear, then the
// figures of all rows.
std::string summaryCsv(const std::vector<RunRow>& rows);
// The heading's fields, and one row's record under a heading (figures it lacks stay empty;
// the heading must hold every figure of the row).
std::vector<std::string> summaryHeading(const std::vector<RunRow>& rows);
std::string summaryRecord(const RunRow& row, const std::vector<std::string>& heading);
// Whether a heading read back is one of a summary.csv.
bool isSummaryHeading(const std::vector<std::string>& heading);

// The summary_stats.csv text: for every run id and job with more than one row, in order of
// their first row, the "mean", "sd" and "ci95 half-width" of every figure over the rows that
// ran, with the number of replications they cover, the number of rows of the job and the
// job's varied values.
std::string statisticsCsv(const std::vector<RunRow>& rows);

// The summary_paired.csv text: for every run id whose jobs vary flags, each job after its first
// against the first, over the replications that share a seed (common random numbers): per
// figure the "mean difference" (job minus first job), its "sd", "ci95 half-width" and the
// number of "pairs". A replication that failed in either job drops its pair; the "dropped"
// column names the replications dropped.
std::string pairedCsv(const std::vector<RunRow>& rows);

// The rows of a summary.csv text, or an error. A last line without its line end that does not
// read as a row (a write cut short) is no error: it is set aside in `torn`.
struct ReadRows {
    std::vector<RunRow> rows;
    std::string error;
    std::string torn;
};
ReadRows readSummaryCsv(std::string_view text);

// One line for standard output: "summary job=3 replication=2 status=ok seed=... lots_out=..."
// with every figure as name=value (blanks in names become '_').
std::string summaryLine(const RunRow& row);

// platform::writeFileAtomically: the file is always whole, the old one or the new one.
// Returns an error text naming the file, empty on success.
std::string writeFileWhole(const std::string& path, std::string_view content);
// The whole content of a plain file of at most `maxBytes` (platform::readPlainFile; a link, a
// FIFO or a device is refused, not read); else why not, and whether the file is absent.
struct PlainFile {
    std::string text;
    std::string error;
    bool missing = false;
};
PlainFile readPlainFile(const std::string& path, std::size_t maxBytes);

} // namespace console
