// The result tables an engine writes with Final output (NAME_summary.csv and its four siblings
// NAME_lots.csv, NAME_products.csv, NAME_toolsets.csv, NAME_wip.csv), as the results window and
// the console read them: by column name, so that tables with more columns, or columns in another
// order, still read. A figure a model does not have is an empty field and stays "not
// available", never 0.
//
// The tables are not trusted: a file larger than kMaxTableBytes is refused, and a row that does
// not read (too long, torn, a field that is no finite number) is set aside with a note naming
// the file and line. Work and memory grow linearly with a table's size; of each row only the
// columns a reader needs are kept.
#pragma once

#include <cstddef>
#include <exception>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace results {

using Figure = std::optional<double>;

constexpr std::size_t kMaxTableBytes = std::size_t{512} << 20;
constexpr std::size_t kMaxRecordBytes = std::size_t{64} << 10;
// Notes kept per table; further rows set aside are counted in one more note.
constexpr std::size_t kNotesPerTable = 5;

// A table that cannot be read at all: "FILE, line N: what".
class TableError : public std::exception {
public:
    TableError(const std::string& file, std::size_t line, const std::string& what);
    explicit TableError(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

// A field or heading as the messages quote it: in double quotes, shortened, control characters
// shown as "?".
std::string quote(std::string_view text);

// The rows set aside, "FILE, line N: why" each.
using Notes = std::vector<std::string>;

struct Summary {
    std::string model;
    std::string name;
    std::string warning;
    // Every other column that holds a figure (or is empty), by name in the table's order: what
    // a reader of columns this header does not name takes. A column of a later engine that holds
    // a text is left out.
    std::vector<std::pair<std::string, Figure>> figures;
    // Every column as written, by name: what made the run (version, command line) beside it.
    std::map<std::string, std::string, std::less<>> fields;
    Figure seed, warmupMin, endMin, windowDays;
    Figure lotsIn, wafersIn, lotsOut, wafersOut;
    Figure lotsInPerDay, wafersInPerDay, lotsOutPerDay, wafersOutPerDay;
    Figure wipMeanLots, wipEndLots;
    Figure cycleTimeMeanDays, cycleTimeP5Days, cycleTimeMedianDays, cycleTimeP95Days;
    Figure flowFactorMean, flowFactorP5, flowFactorMedian, flowFactorP95;
    Figure lateLots, latePct, timeLimitChecks, timeLimitViolations;
};

// A product's "all" row or one of its classes.
struct ProductRow {
    std::size_t line = 0; // in the file, for messages
    std::string product;
    std::string lotClass;
    Figure lotsOut, wafersOut, rawProcessTimeDays;
    Figure cycleTimeMeanDays, cycleTimeMedianDays, cycleTimeP95Days;
    Figure flowFactorMean, flowFactorMedian, flowFactorP95;
    Figure lateLots;
};

struct LotRow {
    std::string product;
    std::string lotClass;
    Figure cycleTimeDays, flowFactor;
};

struct ToolsetRow {
    std::string name;
    Figure tools, busyPct, setupPct, downPct, maintenancePct, idlePct, utilisationPct;
    Figure lotsProcessed, queueMeanLots;
};

struct WipRow {
    double startMin = 0;
    double endMin = 0;
    bool warmup = false;
    Figure wipMeanLots, lotsIn, lotsOut;
};

struct RunResults {
    std::string name; // the part of the summary's file name before "_summary.csv"
    std::string summaryPath;
    Summary summary;
    std::vector<ProductRow> products;
    std::vector<LotRow> lots;
    std::vector<ToolsetRow> toolsets;
    std::vector<WipRow> wip;
    Notes notes;
};

// Each reads one table's text, `file` naming it in messages. A table without a header or
// without a column the reader needs throws TableError, as does a summary without exactly one
// row that reads; other rows that do not read are set aside in `notes`.
Summary readSummary(std::string_view text, const std::string& file);
std::vector<ProductRow> readProducts(std::string_view text, const std::string& file, Notes& notes);
std::vector<LotRow> readLots(std::string_view text, const std::string& file, Notes& notes);
std::vector<ToolsetRow> readToolsets(std::string_view text, const std::string& file, Notes& notes);
std::vector<WipRow> readWip(std::string_view text, const std::string& file, Notes& notes);

// Every column of a table as written, by name in the table's order: for a reader that takes
// all of them (the Python module). A row that does not read throws TableError.
struct TextColumn {
    std::string name;
    std::vector<std::string> fields;
};
std::vector<TextColumn> readColumns(std::string_view text, const std::string& file);

// The text of a table file; throws TableError naming the file when it cannot be read, is not a
// regular file or is larger than kMaxTableBytes.
std::string readTableFile(const std::string& path);

// "NAME" of ".../NAME_summary.csv"; empty when the path does not end so.
std::string runName(std::string_view summaryPath);

// Reads a run's five tables from the folder of `summaryPath`. On failure returns nullopt with a
// message naming the file (and the line, for a bad field) in `error`.
std::optional<RunResults> openRun(const std::string& summaryPath, std::string& error);

// The same from the tables' texts, for tests and tools that hold them in memory; `name` is the
// run's name used in messages as the tables' file names. Throws TableError.
RunResults readRun(const std::string& name, std::string_view summary, std::string_view products,
                   std::string_view lots, std::string_view toolsets, std::string_view wip);

} // namespace results
