// The result tables an engine writes with Final output (NAME_summary.csv and its four siblings
// NAME_lots.csv, NAME_products.csv, NAME_toolsets.csv, NAME_wip.csv), read by column name so
// that tables with more columns, or columns in another order, still read. A figure a model does
// not have is an empty field and stays "not available", never 0.
#pragma once

#include <cstddef>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace results {

using Figure = std::optional<double>;

// One CSV table: its header and its rows, each row as many fields as the header.
struct CsvTable {
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;
    std::vector<std::size_t> lines; // the file line of each row, for messages

    std::optional<std::size_t> column(std::string_view name) const;
};

// Fields separated by ",", quoted with '"' when they hold a comma, quote or line end; LF or
// CR LF line ends; empty lines skipped. Throws TableError naming `file` and the line.
CsvTable parseCsv(std::string_view text, const std::string& file);

class TableError : public std::exception {
public:
    TableError(std::string file, std::size_t line, std::string what);
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

struct Summary {
    std::string model;
    std::string name;
    std::string warning;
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
    std::string product;
    std::string lotClass;
    Figure lotsOut, wafersOut, rawProcessTimeDays;
    Figure cycleTimeMeanDays, cycleTimeMinDays, cycleTimeP5Days, cycleTimeMedianDays,
        cycleTimeP95Days, cycleTimeMaxDays;
    Figure flowFactorMean, flowFactorP5, flowFactorMedian, flowFactorP95;
    Figure lateLots;
};

struct LotRow {
    std::string product;
    std::string lotClass;
    Figure cycleTimeDays, rawProcessTimeDays, flowFactor;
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
};

// "NAME" of ".../NAME_summary.csv"; empty when the path does not end so.
std::string runName(std::string_view summaryPath);

// Reads a run's five tables from the folder of `summaryPath`. On failure returns nullopt with a
// message naming the file (and the line, for a bad field) in `error`.
std::optional<RunResults> openRun(const std::string& summaryPath, std::string& error);

// The same from the tables' texts, for tests and tools that hold them in memory; `name` is the
// run's name used in messages as the tables' file names.
RunResults readRun(const std::string& name, std::string_view summary, std::string_view products,
                   std::string_view lots, std::string_view toolsets, std::string_view wip);

} // namespace results
