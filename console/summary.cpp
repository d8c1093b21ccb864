/*
 * Turns rows of engine runs into CSV text and back, and computes the statistics written beside
 * them. The three writers take their columns from summaryHeading(), which gathers them from the
 * rows given, so a table can only be written once its rows are known. A record is laid out by
 * position in its first eleven fields and by heading name after them, and readRows() relies on the
 * same layout. Figures pass through figureText() and number(), texts through guarded() and
 * unguarded(), so that what is read back equals what was written. Absent values are empty cells
 * throughout and are left out of the statistics rather than counted as 0.
 */
#include "summary.h"

#include "atomic_file.h"
#include "csv.h"
#include "numbers.h"
#include "plain_file.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <tuple>

namespace console {

namespace {

// The digits after this prefix are the product number that FigureOrder sorts by.
constexpr std::string_view kProductPrefix = "product_";

// The order is part of the format: summaryRecord() fills these fields by position and readRows()
// takes them by index, f[3] being the job and f[6] the status. A change here needs the same change
// in both, and makes isSummaryHeading() refuse files written before it.
constexpr std::array<std::string_view, 11> kIdentityColumns = {
    "run id", "time",  "host",         "job",          "replication",  "seed",
    "status", "error", "command line", "input folder", "output folder"};
// statisticsCsv() starts each record with five fields in this order; the varied flags and the
// figures follow.
constexpr std::array<std::string_view, 5> kStatisticsColumns = {"run id", "job", "statistic",
                                                                "replications", "rows"};

// Figures in the order of the columns: the run's figures by name, then per product in product
// order, then the wall time.
struct FigureOrder {
    // The rank of a name: 0 for the run's figures, 1 for a product's, 2 for the wall time, with
    // the product number as second part. Comparing numbers puts "product_2_x" before
    // "product_10_x", which comparing texts would not.
    static std::tuple<int, int64_t> key(const std::string& name) {
        if (name == kWallSeconds)
            return {2, 0};
        if (name.starts_with(kProductPrefix)) {
            int64_t product = 0;
            const char* begin = name.data() + kProductPrefix.size();
            // Parsing stops at the first character that is no digit, so "product_10_x" gives 10. A
            // name without a number after the prefix falls through to the run's figures.
            if (std::from_chars(begin, name.data() + name.size(), product).ec == std::errc())
                return {1, product};
        }
        return {0, 0};
    }
    // The name itself breaks ties. Without it a set in this order would take two figures of the
    // same rank and product for one and drop the second.
    bool operator()(const std::string& a, const std::string& b) const {
        return std::pair(key(a), a) < std::pair(key(b), b);
    }
};

// A varied flag's column is named after the flag; no figure's name starts with '-'.
bool isVariedColumn(std::string_view name) {
    return name.starts_with('-');
}

// Empty when the row lacks the flag, which gives an empty cell; readRows() skips such cells, so an
// empty value and an absent flag read back alike.
std::string variedValue(const RunRow& row, std::string_view flag) {
    for (const auto& [name, value] : row.varied)
        if (name == flag)
            return value;
    return {};
}

// A text a spreadsheet would take for a formula (=, +, -, @ first) is written behind a "'",
// which the spreadsheet shows as text and a reader here takes away again; so is one that
// begins with "'" itself.
std::string guarded(const std::string& text) {
    // For example "-5" becomes "'-5" and "'a" becomes "''a". Guarding a leading "'" too is what
    // makes the way back unambiguous.
    if (text.empty() || std::string_view("=+-@'").find(text.front()) == std::string_view::npos)
        return text;
    return "'" + text;
}

// Takes away exactly one "'", the one guarded() put there: "''a" gives "'a".
std::string unguarded(const std::string& field) {
    return field.starts_with('\'') ? field.substr(1) : field;
}

// Accepts a text only if the whole of it is one finite number: "12abc", "inf", "nan" and the empty
// text give nothing. std::from_chars ignores the locale, so "." is the decimal separator
// everywhere.
std::optional<double> number(const std::string& text) {
    if (text.empty())
        return std::nullopt;
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Columns that hold no figure: the run's identity, varied flags, what made it.
bool isFigureColumn(std::string_view name) {
    return !isVariedColumn(name) && !isProvenanceColumn(name);
}

// The varied flags' and the figures' columns of a heading, in its order.
std::pair<std::vector<std::string>, std::vector<std::string>>
variedAndFigureColumns(const std::vector<std::string>& heading) {
    std::pair<std::vector<std::string>, std::vector<std::string>> columns;
    // Starts behind the identity columns, so the heading must have at least those. Provenance
    // columns go into neither list, which keeps them out of the statistics tables.
    for (auto name = heading.begin() + kIdentityColumns.size(); name != heading.end(); ++name)
        if (isVariedColumn(*name))
            columns.first.push_back(*name);
        else if (isFigureColumn(*name))
            columns.second.push_back(*name);
    return columns;
}

} // namespace

bool isProvenanceColumn(std::string_view name) {
    return std::find(kProvenanceColumns.begin(), kProvenanceColumns.end(), name) !=
           kProvenanceColumns.end();
}

std::string figureText(std::string_view, double value) {
    if (!std::isfinite(value))
        return "";
    char text[64];
    // The bound is tested first so that the cast to int64_t below is in range; below 1e15 a double
    // also holds each whole number exactly. Whole numbers take this way because ten significant
    // digits would cut them: 1234567890123 would become 1.23456789e+12.
    const bool whole = std::fabs(value) < 1e15 && value == std::floor(value);
    const auto [end, ec] =
        whole ? std::to_chars(text, text + sizeof text, static_cast<int64_t>(value))
              : std::to_chars(text, text + sizeof text, value, std::chars_format::general, 10);
    const std::string written(text, ec == std::errc() ? end : text);
    // "-0" reads back as 0 and would make two equal rows look different.
    return written.find_first_not_of("-0.") == std::string::npos ? "0" : written;
}

// Rounds by writing the value and reading it again: 1.0 / 3 is stored as 0.3333333333. Statistics
// of fresh rows and of rows read from a file therefore start from the same numbers. Expects a
// finite value.
void setFigure(RunRow& row, std::string_view name, double value) {
    row.figures[std::string(name)] = *number(figureText(name, value));
}

// Looks up 1 to 30 degrees of freedom in the table, entry n - 1 for n, and computes the quantile
// beyond that. Below 1 there is no such distribution and the result is NaN.
double tQuantile975(int degreesOfFreedom) {
    static constexpr double kTable[] = {
        12.706204736, 4.302652730, 3.182446305, 2.776445105, 2.570581836, 2.446911851,
        2.364624252,  2.306004135, 2.262157163, 2.228138852, 2.200985160, 2.178812830,
        2.160368656,  2.144786688, 2.131449546, 2.119905299, 2.109815578, 2.100922040,
        2.093024054,  2.085963447, 2.079613845, 2.073873068, 2.068657610, 2.063898562,
        2.059538553,  2.055529439, 2.051830516, 2.048407142, 2.045229642, 2.042272456};
    if (degreesOfFreedom < 1)
        return NAN;
    if (degreesOfFreedom <= 30)
        return kTable[degreesOfFreedom - 1];
    // Cornish-Fisher expansion around the normal quantile; below 1e-6 off from 31 on.
    const double z = 1.959963984540054;
    // A double, because the products below outgrow an int at once: for 31 degrees of freedom 92160
    // * v * v * v * v is already about 8.5e10.
    const double v = degreesOfFreedom;
    const double z2 = z * z;
    // Each term corrects the normal quantile by a higher power of 1 / v, so the result falls
    // towards z as v grows. For v = 31 it is about 2.0395, continuing the table's last entry of
    // 2.0423.
    return z + z * (z2 + 1) / (4 * v) + z * ((5 * z2 + 16) * z2 + 3) / (96 * v * v) +
           z * (((3 * z2 + 19) * z2 + 17) * z2 - 15) / (384 * v * v * v) +
           z * ((((79 * z2 + 776) * z2 + 1482) * z2 - 1920) * z2 - 945) / (92160 * v * v * v * v);
}

Statistics statisticsOf(const std::vector<double>& values) {
    Statistics s;
    s.count = static_cast<int>(values.size());
    // Returns before the division by the count; callers must look at count to tell this mean of 0
    // from a real one.
    if (values.empty())
        return s;
    double sum = 0;
    for (double v : values)
        sum += v;
    s.mean = sum / s.count;
    // One value has a mean but no spread: the divisor count - 1 would be 0. The two optionals stay
    // empty and become empty cells.
    if (s.count < 2)
        return s;
    double squares = 0;
    for (double v : values)
        squares += (v - s.mean) * (v - s.mean);
    s.standardDeviation = std::sqrt(squares / (s.count - 1));
    s.halfWidth95 = tQuantile975(s.count - 1) * *s.standardDeviation / std::sqrt(s.count);
    return s;
}

std::vector<std::string> summaryHeading(const std::vector<RunRow>& rows) {
    // The set both removes names that several rows share and puts them in column order.
    std::set<std::string, FigureOrder> figureNames;
    std::vector<std::string> heading(kIdentityColumns.begin(), kIdentityColumns.end());
    for (const RunRow& row : rows) {
        for (const auto& [name, value] : row.figures)
            figureNames.insert(name);
        // Flags are appended as they are met, not sorted, so the order of the rows decides the
        // order of these columns.
        for (const auto& [flag, value] : row.varied)
            if (std::find(heading.begin(), heading.end(), flag) == heading.end())
                heading.push_back(flag);
    }
    heading.insert(heading.end(), figureNames.begin(), figureNames.end());
    // Written even if no row has provenance, so the end of the heading is the same for any set of
    // rows.
    heading.insert(heading.end(), kProvenanceColumns.begin(), kProvenanceColumns.end());
    return heading;
}

// Checks only the leading columns, since the ones behind them vary from run to run. The size is
// tested first because std::equal reads as many fields from the heading as there are identity
// columns.
bool isSummaryHeading(const std::vector<std::string>& heading) {
    return heading.size() >= kIdentityColumns.size() &&
           std::equal(kIdentityColumns.begin(), kIdentityColumns.end(), heading.begin());
}

// The first eleven fields follow kIdentityColumns. Texts are guarded; numbers and the status are
// written as they are, as readRows() expects them.
std::string summaryRecord(const RunRow& row, const std::vector<std::string>& heading) {
    std::vector<std::string> fields = {guarded(row.runId),
                                       guarded(row.time),
                                       guarded(row.host),
                                       std::to_string(row.job),
                                       std::to_string(row.replication),
                                       std::to_string(row.seed),
                                       row.ok ? "ok" : "failed",
                                       guarded(row.error),
                                       guarded(row.commandLine),
                                       guarded(row.inputFolder),
                                       guarded(row.outputFolder)};
    // Adds one field for each further column, empty if the row has no value for it. The record
    // thus has as many fields as the heading, without which readRows() would refuse it.
    for (std::size_t c = kIdentityColumns.size(); c < heading.size(); ++c) {
        if (isVariedColumn(heading[c])) {
            fields.push_back(guarded(variedValue(row, heading[c])));
            continue;
        }
        if (isProvenanceColumn(heading[c])) {
            const auto made = row.provenance.find(heading[c]);
            fields.push_back(made == row.provenance.end() ? "" : guarded(made->second));
            continue;
        }
        const auto found = row.figures.find(heading[c]);
        fields.push_back(found == row.figures.end() ? "" : figureText(heading[c], found->second));
    }
    return csv::record(fields) + "\n";
}

std::string summaryCsv(const std::vector<RunRow>& rows) {
    // The heading is made from all rows before the first is written, because a figure that only
    // the last row has still needs its column in the first.
    const std::vector<std::string> heading = summaryHeading(rows);
    std::string text = csv::record(heading) + "\n";
    for (const RunRow& row : rows)
        text += summaryRecord(row, heading);
    return text;
}

// Groups the rows by run id and job, then writes three lines per group, one for each kind of
// statistic. Rows of one job need not stand together.
std::string statisticsCsv(const std::vector<RunRow>& rows) {
    const std::vector<std::string> heading = summaryHeading(rows);
    const auto [variedNames, figureNames] = variedAndFigureColumns(heading);
    std::vector<std::string> statisticsHeading(kStatisticsColumns.begin(),
                                               kStatisticsColumns.end());
    statisticsHeading.insert(statisticsHeading.end(), variedNames.begin(), variedNames.end());
    statisticsHeading.insert(statisticsHeading.end(), figureNames.begin(), figureNames.end());
    std::string text = csv::record(statisticsHeading) + "\n";

    // Groups by run id and job, in the order of their first row.
    std::vector<std::pair<std::string, int>> order;
    // The groups point into `rows`, which stays unchanged during the call. A map alone would sort
    // the jobs, so `order` keeps the sequence in which they appeared.
    std::map<std::pair<std::string, int>, std::vector<const RunRow*>> groups;
    for (const RunRow& row : rows) {
        auto& group = groups[{row.runId, row.job}];
        if (group.empty())
            order.emplace_back(row.runId, row.job);
        group.push_back(&row);
    }
    for (const auto& key : order) {
        const std::vector<const RunRow*>& runs = groups[key];
        // Counts rows, not successes. A job with two rows of which one failed still gets its
        // lines: "replications" 1, "rows" 2, a mean, and empty cells for sd and half-width.
        if (runs.size() < 2)
            continue;
        std::vector<const RunRow*> ran;
        for (const RunRow* row : runs)
            if (row->ok)
                ran.push_back(row);
        const char* kinds[] = {"mean", "sd", "ci95 half-width"};
        for (int kind = 0; kind < 3; ++kind) {
            std::vector<std::string> fields = {guarded(key.first), std::to_string(key.second),
                                               kinds[kind], std::to_string(ran.size()),
                                               std::to_string(runs.size())};
            // The first row speaks for the job, failed or not: the varied values are taken to be
            // the same in all rows of a job.
            for (const std::string& flag : variedNames)
                fields.push_back(guarded(variedValue(*runs.front(), flag)));
            for (const std::string& name : figureNames) {
                // A row without this figure is left out instead of counting as 0, so two figures
                // on one line can rest on different numbers of values.
                std::vector<double> values;
                for (const RunRow* row : ran)
                    if (const auto found = row->figures.find(name); found != row->figures.end())
                        values.push_back(found->second);
                const Statistics s = statisticsOf(values);
                // No values give an empty cell for each kind; a single value gives a mean, but
                // leaves the other two empty.
                const std::optional<double> value = s.count == 0 ? std::nullopt
                                                    : kind == 0  ? std::optional<double>(s.mean)
                                                    : kind == 1  ? s.standardDeviation
                                                                 : s.halfWidth95;
                fields.push_back(value ? figureText(name, *value) : "");
            }
            text += csv::record(fields) + "\n";
        }
    }
    return text;
}

// Matches the rows of two jobs by seed and takes the statistics of the differences within the
// pairs, not of each job by itself. What a seed does to both jobs alike cancels out in the
// difference.
std::string pairedCsv(const std::vector<RunRow>& rows) {
    const std::vector<std::string> heading = summaryHeading(rows);
    const auto [variedNames, figureNames] = variedAndFigureColumns(heading);
    std::vector<std::string> pairedHeading = {"run id", "job", "compared with job", "statistic",
                                              "dropped"};
    pairedHeading.insert(pairedHeading.end(), variedNames.begin(), variedNames.end());
    pairedHeading.insert(pairedHeading.end(), figureNames.begin(), figureNames.end());
    std::string text = csv::record(pairedHeading) + "\n";

    // The jobs of each run id that varies flags, in order of their first row.
    std::vector<std::string> runIds;
    std::map<std::string, std::vector<int>> jobsOf;
    std::map<std::pair<std::string, int>, std::vector<const RunRow*>> rowsOf;
    for (const RunRow& row : rows) {
        // A row without varied values takes no part, so a run that varies nothing adds no lines.
        if (row.varied.empty())
            continue;
        // Must come before the job is added below, since adding it creates the entry of jobsOf
        // that this test looks for.
        if (!jobsOf.contains(row.runId))
            runIds.push_back(row.runId);
        auto& job = rowsOf[{row.runId, row.job}];
        // An empty list means that the job is met for the first time, so each job is listed once,
        // and no listed job is without rows.
        if (job.empty())
            jobsOf[row.runId].push_back(row.job);
        job.push_back(&row);
    }
    for (const std::string& runId : runIds) {
        const std::vector<int>& jobs = jobsOf[runId];
        // The first job, by order of rows and not by number, is the one the others are compared
        // with. If two of its rows have the same seed, the later one stands.
        std::map<uint64_t, const RunRow*> firstBySeed;
        for (const RunRow* row : rowsOf[{runId, jobs.front()}])
            firstBySeed[row->seed] = row;
        // Starts at the second job; a run with a single job has nothing to compare and gets no
        // lines.
        for (std::size_t j = 1; j < jobs.size(); ++j) {
            const std::vector<const RunRow*>& compared = rowsOf[{runId, jobs[j]}];
            std::vector<std::pair<const RunRow*, const RunRow*>> pairs;
            // A set, so that the replications come out in ascending order and each once, even if
            // both jobs report the same one.
            std::set<int> dropped;
            std::set<uint64_t> seeds;
            for (const RunRow* row : compared) {
                // Noted before the row is judged: a seed whose row failed here is dropped by the
                // branch below and must not be taken for missing in the loop after it.
                seeds.insert(row->seed);
                const auto first = firstBySeed.find(row->seed);
                if (first != firstBySeed.end() && first->second->ok && row->ok)
                    pairs.emplace_back(first->second, row);
                else
                    dropped.insert(row->replication);
            }
            // Finds the replications of the first job that have no counterpart. With seeds 10, 11
            // and 12 as replications 1 to 3 there, and only 1 and 2 here of which 2 failed, one
            // pair remains and "dropped" reads "2 3".
            for (const auto& [seed, row] : firstBySeed)
                if (!seeds.contains(seed))
                    dropped.insert(row->replication);
            std::string droppedText;
            for (const int replication : dropped)
                droppedText += (droppedText.empty() ? "" : " ") + std::to_string(replication);

            const char* kinds[] = {"mean difference", "sd", "ci95 half-width", "pairs"};
            for (int kind = 0; kind < 4; ++kind) {
                std::vector<std::string> fields = {guarded(runId), std::to_string(jobs[j]),
                                                   std::to_string(jobs.front()), kinds[kind],
                                                   droppedText};
                // There is a front row, because a job enters the list together with its first row.
                for (const std::string& flag : variedNames)
                    fields.push_back(guarded(variedValue(*compared.front(), flag)));
                for (const std::string& name : figureNames) {
                    // Job minus first job: 100 in the first and 104 here give 4. A pair counts for
                    // a figure only if both rows have it, so the number of pairs can differ
                    // between columns.
                    std::vector<double> differences;
                    for (const auto& [first, row] : pairs) {
                        const auto a = first->figures.find(name);
                        const auto b = row->figures.find(name);
                        if (a != first->figures.end() && b != row->figures.end())
                            differences.push_back(b->second - a->second);
                    }
                    const Statistics d = statisticsOf(differences);
                    // "pairs" is decided first so that a figure without any pair shows 0 there,
                    // while its other three cells stay empty.
                    const std::optional<double> value = kind == 3 ? std::optional<double>(d.count)
                                                        : d.count == 0 ? std::nullopt
                                                        : kind == 0 ? std::optional<double>(d.mean)
                                                        : kind == 1 ? d.standardDeviation
                                                                    : d.halfWidth95;
                    fields.push_back(value ? figureText(name, *value) : "");
                }
                text += csv::record(fields) + "\n";
            }
        }
    }
    return text;
}

namespace {

// Reads all or nothing: the first bad record ends the reading with an error that names its line,
// and no rows are returned.
ReadRows readRows(std::string_view text) {
    ReadRows result;
    // Builds a fresh result, so the rows read before the error are not handed out with it.
    const auto fail = [](std::string error) {
        ReadRows failed;
        failed.error = std::move(error);
        return failed;
    };
    std::vector<std::size_t> lines;
    // The parser reports the line of each record, because a quoted field can contain line breaks
    // and a record's number then is not its line number.
    const auto records = csv::records(text, &lines);
    if (!records)
        return fail("a quoted field is not closed");
    if (records->empty())
        return fail("it is empty");
    const std::vector<std::string>& header = records->front();
    if (!isSummaryHeading(header))
        return fail("its first line is not the heading of a Corvex5 summary");

    for (std::size_t r = 1; r < records->size(); ++r) {
        const std::vector<std::string>& f = (*records)[r];
        const std::string where = "line " + std::to_string(lines[r]);
        // Checked before any field is taken by index. As the heading has at least the eleven
        // identity columns, f[3] to f[10] exist from here on.
        if (f.size() != header.size())
            return fail(where + " has " + std::to_string(f.size()) + " fields, the heading " +
                        std::to_string(header.size()));
        RunRow row;
        const auto job = wholeNumber<int>(f[3]);
        const auto replication = wholeNumber<int>(f[4]);
        const auto seed = wholeNumber<uint64_t>(f[5]);
        // A row must name its job, replication, seed and status, since the tables group and pair
        // by them; there is no default for a missing one.
        if (!job || !replication || !seed || (f[6] != "ok" && f[6] != "failed"))
            return fail(where + " does not name a job, replication, seed and status");
        row.runId = unguarded(f[0]);
        row.time = unguarded(f[1]);
        row.host = unguarded(f[2]);
        row.job = *job;
        row.replication = *replication;
        row.seed = *seed;
        row.ok = f[6] == "ok";
        row.error = unguarded(f[7]);
        row.commandLine = unguarded(f[8]);
        row.inputFolder = unguarded(f[9]);
        row.outputFolder = unguarded(f[10]);
        for (std::size_t c = kIdentityColumns.size(); c < f.size(); ++c) {
            // An empty cell means that the row has no such value. Keeping it absent here is what
            // keeps it out of the means later.
            if (f[c].empty())
                continue;
            if (isVariedColumn(header[c])) {
                row.varied.emplace_back(header[c], unguarded(f[c]));
                continue;
            }
            if (isProvenanceColumn(header[c])) {
                row.provenance[header[c]] = unguarded(f[c]);
                continue;
            }
            // A figure cell with other text is an error rather than a gap, so damaged data cannot
            // pass for a missing figure.
            const auto value = number(f[c]);
            if (!value)
                return fail(where + ": \"" + f[c] + "\" in column \"" + header[c] +
                            "\" is not a number");
            row.figures[header[c]] = *value;
        }
        result.rows.push_back(std::move(row));
    }
    return result;
}

} // namespace

// Tries the whole text first, so a last row that lacks nothing but its line end is still read as a
// row. Only if that fails is the text read again without its unfinished last line.
ReadRows readSummaryCsv(std::string_view text) {
    ReadRows whole = readRows(text);
    const std::size_t end = text.rfind('\n');
    // Returns the first result if it has no error, or if no line can be set aside: the text is
    // empty, ends with a line end, or has none at all.
    if (whole.error.empty() || text.empty() || text.back() == '\n' || end == std::string_view::npos)
        return whole;
    ReadRows before = readRows(text.substr(0, end + 1));
    // If the text fails without its last line too, the cause lies further up, and the error of the
    // first reading is the one to report.
    if (!before.error.empty())
        return whole;
    before.torn = std::string(text.substr(end + 1));
    return before;
}

std::string summaryLine(const RunRow& row) {
    std::string line = "summary job=" + std::to_string(row.job) +
                       " replication=" + std::to_string(row.replication) +
                       " status=" + (row.ok ? "ok" : "failed") +
                       " seed=" + std::to_string(row.seed);
    for (const auto& [flag, value] : row.varied)
        line += " " + flag + "=" + value;
    // Sorted anew, because the map of figures is in plain text order, with "product_10_x" before
    // "product_2_x".
    std::set<std::string, FigureOrder> names;
    for (const auto& [name, value] : row.figures)
        names.insert(name);
    for (const std::string& name : names) {
        // The blanks are replaced in a copy; the figure is still looked up under its own name.
        std::string key = name;
        std::replace(key.begin(), key.end(), ' ', '_');
        line += " " + key + "=" + figureText(name, row.figures.at(name));
    }
    // Stands last because it is free text that may contain blanks: the rest of the line belongs to
    // it.
    if (!row.ok)
        line += " error=" + row.error;
    return line;
}

std::string writeFileWhole(const std::string& path, std::string_view content) {
    // The number returned is read as an errno value; 0 means written.
    if (const int error = platform::writeFileAtomically(path, content); error != 0)
        return "Cannot write " + path + ": " + std::strerror(error);
    return {};
}

// Turns the platform's result into a text for the user. The errors are written to follow a file
// name, which the caller has to supply, unlike those of writeFileWhole().
PlainFile readPlainFile(const std::string& path, std::size_t maxBytes) {
    platform::PlainFile read = platform::readPlainFile(path, maxBytes, platform::Links::Refuse);
    PlainFile file;
    // Kept apart from the error text so that a caller can treat an absent file differently from an
    // unreadable one; such a file has an error text as well.
    file.missing = read.error == ENOENT;
    switch (read.problem) {
    case platform::ReadProblem::None:
        // The text is handed over only on success; in the other cases it stays empty and `error`
        // is set.
        file.text = std::move(read.text);
        break;
    case platform::ReadProblem::Missing:
    case platform::ReadProblem::Unopened:
    case platform::ReadProblem::Unread:
        file.error = "cannot be read: " + std::string(std::strerror(read.error));
        break;
    case platform::ReadProblem::Folder:
    case platform::ReadProblem::NamedPipe:
    case platform::ReadProblem::Device:
    case platform::ReadProblem::NotPlain:
        file.error = "is no plain file";
        break;
    case platform::ReadProblem::TooLarge:
        file.error = "has more than " + std::to_string(maxBytes) + " bytes";
        break;
    }
    return file;
}

} // namespace console
