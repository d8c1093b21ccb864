#include "result_tables.h"

#include "csv.h"
#include "text_file.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <span>

namespace results {

namespace {

constexpr std::string_view kSummarySuffix = "_summary.csv";
enum Table { SummaryTable, ProductsTable, LotsTable, ToolsetsTable, WipTable };
constexpr std::array<std::string_view, 5> kSuffixes{"_summary.csv", "_products.csv", "_lots.csv",
                                                    "_toolsets.csv", "_wip.csv"};
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::size_t kQuotedLength = 40;

using Fields = std::vector<std::string>;

// Why a row is set aside.
struct RowProblem {
    std::string what;
};

// The records of a table's text one at a time, split at the line ends outside quotes (every
// quote toggles, as in csv::records) and each read by csv::records: only one record is held at
// a time, and each is known by its first line.
class Records {
public:
    explicit Records(std::string_view text) : text_(text) {
        if (text_.starts_with(kByteOrderMark))
            text_.remove_prefix(kByteOrderMark.size());
    }

    // The next record that is not blank and its first line; false at the end. A record that
    // does not read throws RowProblem, and the next call goes on after it.
    bool next(Fields& fields, std::size_t& line) {
        for (;;) {
            if (at_ >= text_.size())
                return false;
            line = line_;
            const std::size_t start = at_;
            bool inQuotes = false;
            std::size_t end = at_;
            for (; end < text_.size(); ++end) {
                const char c = text_[end];
                if (c == '"') {
                    inQuotes = !inQuotes;
                } else if (c == '\n' || c == '\r') {
                    if (!inQuotes)
                        break;
                    if (c == '\n' || !follows(end, '\n'))
                        ++line_;
                }
            }
            at_ = end;
            if (at_ < text_.size()) {
                if (text_[at_] == '\r' && follows(at_, '\n'))
                    ++at_;
                ++at_;
                ++line_;
            }
            const std::string_view record = text_.substr(start, end - start);
            if (inQuotes)
                throw RowProblem{"a quoted field is not closed"};
            if (record.empty())
                continue;
            if (record.size() > kMaxRecordBytes)
                throw RowProblem{"the row is longer than " + std::to_string(kMaxRecordBytes >> 10) +
                                 " KB"};
            auto parsed = csv::records(record);
            if (!parsed || parsed->size() != 1)
                throw RowProblem{"the row does not read as CSV"};
            fields = std::move(parsed->front());
            return true;
        }
    }

private:
    bool follows(std::size_t at, char c) const {
        return at + 1 < text_.size() && text_[at + 1] == c;
    }

    std::string_view text_;
    std::size_t at_ = 0;
    std::size_t line_ = 1;
};

bool readNumber(std::string_view field, double& value) {
    const char* end = field.data() + field.size();
    const auto [stop, error] = std::from_chars(field.data(), end, value);
    return error == std::errc() && stop == end && std::isfinite(value);
}

// A figure column and where a row keeps it.
template <class Row> using FigureColumn = std::pair<std::string_view, Figure Row::*>;

// The summary's columns that hold figures; other columns that do not hold a number are texts of
// a later engine.
constexpr FigureColumn<Summary> kSummaryFigures[] = {
    {"seed", &Summary::seed},
    {"warmup_min", &Summary::warmupMin},
    {"end_min", &Summary::endMin},
    {"window_days", &Summary::windowDays},
    {"lots_in", &Summary::lotsIn},
    {"wafers_in", &Summary::wafersIn},
    {"lots_out", &Summary::lotsOut},
    {"wafers_out", &Summary::wafersOut},
    {"lots_in_per_day", &Summary::lotsInPerDay},
    {"wafers_in_per_day", &Summary::wafersInPerDay},
    {"lots_out_per_day", &Summary::lotsOutPerDay},
    {"wafers_out_per_day", &Summary::wafersOutPerDay},
    {"wip_mean_lots", &Summary::wipMeanLots},
    {"wip_end_lots", &Summary::wipEndLots},
    {"cycle_time_mean_days", &Summary::cycleTimeMeanDays},
    {"cycle_time_p5_days", &Summary::cycleTimeP5Days},
    {"cycle_time_median_days", &Summary::cycleTimeMedianDays},
    {"cycle_time_p95_days", &Summary::cycleTimeP95Days},
    {"flow_factor_mean", &Summary::flowFactorMean},
    {"flow_factor_p5", &Summary::flowFactorP5},
    {"flow_factor_median", &Summary::flowFactorMedian},
    {"flow_factor_p95", &Summary::flowFactorP95},
    {"late_lots", &Summary::lateLots},
    {"late_pct", &Summary::latePct},
    {"time_limit_checks", &Summary::timeLimitChecks},
    {"time_limit_violations", &Summary::timeLimitViolations},
};
constexpr FigureColumn<ProductRow> kProductFigures[] = {
    {"lots_out", &ProductRow::lotsOut},
    {"wafers_out", &ProductRow::wafersOut},
    {"raw_process_time_days", &ProductRow::rawProcessTimeDays},
    {"cycle_time_mean_days", &ProductRow::cycleTimeMeanDays},
    {"cycle_time_median_days", &ProductRow::cycleTimeMedianDays},
    {"cycle_time_p95_days", &ProductRow::cycleTimeP95Days},
    {"flow_factor_mean", &ProductRow::flowFactorMean},
    {"flow_factor_median", &ProductRow::flowFactorMedian},
    {"flow_factor_p95", &ProductRow::flowFactorP95},
    {"late_lots", &ProductRow::lateLots},
};
constexpr FigureColumn<ToolsetRow> kToolsetFigures[] = {
    {"tools", &ToolsetRow::tools},
    {"busy_pct", &ToolsetRow::busyPct},
    {"setup_pct", &ToolsetRow::setupPct},
    {"down_pct", &ToolsetRow::downPct},
    {"maintenance_pct", &ToolsetRow::maintenancePct},
    {"idle_pct", &ToolsetRow::idlePct},
    {"utilisation_pct", &ToolsetRow::utilisationPct},
    {"lots_processed", &ToolsetRow::lotsProcessed},
    {"queue_mean_lots", &ToolsetRow::queueMeanLots},
};

// A table's header, and its rows handed on one at a time.
class TableReader {
public:
    TableReader(std::string_view text, const std::string& file) : records_(text), file_(file) {
        try {
            if (!records_.next(header_, headerLine_))
                throw TableError(file_, 1, "the table is empty; a header line was expected");
        } catch (const RowProblem& problem) {
            throw TableError(file_, headerLine_, problem.what);
        }
    }

    std::size_t columns() const { return header_.size(); }
    const std::string& heading(std::size_t column) const { return header_[column]; }
    std::optional<std::size_t> optional(std::string_view name) const {
        for (std::size_t i = 0; i < header_.size(); ++i)
            if (header_[i] == name)
                return i;
        return std::nullopt;
    }
    std::size_t require(std::string_view name) const {
        if (auto index = optional(name))
            return *index;
        throw TableError(file_, headerLine_, "the column " + quote(name) + " is missing");
    }

    // Calls `read(fields, line)` for each row. A row that does not read, or that `read` throws
    // RowProblem for, is set aside in `notes`; without notes it ends the reading as a
    // TableError.
    template <class Read> void rows(Read&& read, Notes* notes) {
        std::size_t setAside = 0;
        Fields fields;
        std::size_t line = headerLine_;
        for (;;) {
            try {
                if (!records_.next(fields, line))
                    break;
                if (fields.size() != header_.size())
                    throw RowProblem{std::to_string(fields.size()) +
                                     " fields where the header has " +
                                     std::to_string(header_.size())};
                read(fields, line);
            } catch (const RowProblem& problem) {
                if (!notes)
                    throw TableError(file_, line, problem.what);
                if (setAside++ < kNotesPerTable)
                    notes->push_back(
                        TableError(file_, line, problem.what + "; the row is set aside").what());
            }
        }
        if (setAside > kNotesPerTable)
            notes->push_back(file_ + ": " + std::to_string(setAside - kNotesPerTable) +
                             " more rows set aside");
    }

    // An empty field, or a column the table does not have, is no figure; anything else must be
    // a finite number.
    Figure figure(const Fields& fields, std::optional<std::size_t> column) const {
        if (!column || fields[*column].empty())
            return std::nullopt;
        const std::string& field = fields[*column];
        double value = 0;
        if (!readNumber(field, value))
            throw RowProblem{quote(field) + " in column " + quote(header_[*column]) +
                             " is not a number"};
        return value;
    }
    double number(const Fields& fields, std::size_t column) const {
        if (const Figure value = figure(fields, column))
            return *value;
        throw RowProblem{"the column " + quote(header_[column]) + " is empty"};
    }
    static const std::string& text(const Fields& fields, std::optional<std::size_t> column) {
        static const std::string empty;
        return column ? fields[*column] : empty;
    }

private:
    Records records_;
    const std::string& file_;
    Fields header_;
    std::size_t headerLine_ = 1;
};

// The figure columns a table has, found once and filled into each row.
template <class Row> class FigureFields {
public:
    FigureFields(const TableReader& table, std::span<const FigureColumn<Row>> columns)
        : table_(table) {
        for (const auto& [name, member] : columns)
            found_.emplace_back(table.optional(name), member);
    }
    void fill(const Fields& fields, Row& row) const {
        for (const auto& [column, member] : found_)
            row.*member = table_.figure(fields, column);
    }

private:
    const TableReader& table_;
    std::vector<std::pair<std::optional<std::size_t>, Figure Row::*>> found_;
};

void readInto(RunResults& run, Table table, std::string_view text, const std::string& file) {
    switch (table) {
    case SummaryTable:
        run.summary = readSummary(text, file);
        break;
    case ProductsTable:
        run.products = readProducts(text, file, run.notes);
        break;
    case LotsTable:
        run.lots = readLots(text, file, run.notes);
        break;
    case ToolsetsTable:
        run.toolsets = readToolsets(text, file, run.notes);
        break;
    case WipTable:
        run.wip = readWip(text, file, run.notes);
        break;
    }
}

} // namespace

// Short, and without control characters that a terminal would act on.
std::string quote(std::string_view text) {
    std::string shown = "\"";
    for (const char c : text.substr(0, kQuotedLength))
        shown += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? '?' : c;
    return shown + (text.size() > kQuotedLength ? "...\"" : "\"");
}

TableError::TableError(const std::string& file, std::size_t line, const std::string& what)
    : message_(file + ", line " + std::to_string(line) + ": " + what) {}

Summary readSummary(std::string_view text, const std::string& file) {
    TableReader table(text, file);
    // The figures that place the run in time are required; the rest may be absent.
    const std::size_t warmup = table.require("warmup_min");
    const std::size_t end = table.require("end_min");
    const auto model = table.optional("model");
    const auto name = table.optional("name");
    const auto warning = table.optional("warning");
    const FigureFields<Summary> known(table, kSummaryFigures);
    Summary s;
    std::size_t rows = 0;
    table.rows(
        [&](const Fields& fields, std::size_t line) {
            if (++rows > 1)
                throw TableError(file, line, "a summary holds exactly one row");
            s.model = TableReader::text(fields, model);
            s.name = TableReader::text(fields, name);
            s.warning = TableReader::text(fields, warning);
            known.fill(fields, s);
            for (std::size_t c = 0; c < table.columns(); ++c) {
                const std::string& heading = table.heading(c);
                s.fields.emplace(heading, fields[c]);
                const bool isKnown =
                    std::ranges::find(kSummaryFigures, heading, &FigureColumn<Summary>::first) !=
                    std::end(kSummaryFigures);
                double value = 0;
                if (c != model && c != name && c != warning &&
                    (isKnown || fields[c].empty() || readNumber(fields[c], value)))
                    s.figures.emplace_back(heading, table.figure(fields, c));
            }
            if (table.number(fields, end) < table.number(fields, warmup))
                throw RowProblem{"end_min lies before warmup_min"};
        },
        nullptr);
    if (rows == 0)
        throw TableError(file, 2, "a summary holds exactly one row");
    return s;
}

std::vector<ProductRow> readProducts(std::string_view text, const std::string& file, Notes& notes) {
    TableReader table(text, file);
    const std::size_t product = table.require("product");
    const std::size_t lotClass = table.require("class");
    const FigureFields<ProductRow> figures(table, kProductFigures);
    std::vector<ProductRow> rows;
    table.rows(
        [&](const Fields& f, std::size_t line) {
            ProductRow row;
            row.line = line;
            row.product = f[product];
            row.lotClass = f[lotClass];
            figures.fill(f, row);
            rows.push_back(std::move(row));
        },
        &notes);
    return rows;
}

std::vector<LotRow> readLots(std::string_view text, const std::string& file, Notes& notes) {
    TableReader table(text, file);
    const std::size_t product = table.require("product");
    const std::size_t lotClass = table.require("class");
    const std::size_t cycleTime = table.require("cycle_time_days");
    const auto flowFactor = table.optional("flow_factor");
    std::vector<LotRow> rows;
    table.rows(
        [&](const Fields& f, std::size_t) {
            rows.push_back(
                {f[product], f[lotClass], table.figure(f, cycleTime), table.figure(f, flowFactor)});
        },
        &notes);
    return rows;
}

std::vector<ToolsetRow> readToolsets(std::string_view text, const std::string& file, Notes& notes) {
    TableReader table(text, file);
    const std::size_t name = table.require("name");
    const auto toolset = table.optional("toolset");
    const FigureFields<ToolsetRow> figures(table, kToolsetFigures);
    std::vector<ToolsetRow> rows;
    table.rows(
        [&](const Fields& f, std::size_t) {
            ToolsetRow row;
            row.name = f[name].empty() ? TableReader::text(f, toolset) : f[name];
            figures.fill(f, row);
            rows.push_back(std::move(row));
        },
        &notes);
    return rows;
}

std::vector<WipRow> readWip(std::string_view text, const std::string& file, Notes& notes) {
    TableReader table(text, file);
    const std::size_t start = table.require("start_min");
    const std::size_t end = table.require("end_min");
    const std::size_t warmup = table.require("warmup");
    const auto wipMean = table.optional("wip_mean_lots");
    const auto lotsIn = table.optional("lots_in");
    const auto lotsOut = table.optional("lots_out");
    std::vector<WipRow> rows;
    table.rows(
        [&](const Fields& f, std::size_t) {
            rows.push_back({table.number(f, start), table.number(f, end),
                            table.number(f, warmup) != 0, table.figure(f, wipMean),
                            table.figure(f, lotsIn), table.figure(f, lotsOut)});
        },
        &notes);
    return rows;
}

std::vector<TextColumn> readColumns(std::string_view text, const std::string& file) {
    TableReader table(text, file);
    std::vector<TextColumn> columns(table.columns());
    for (std::size_t i = 0; i < columns.size(); ++i)
        columns[i].name = table.heading(i);
    table.rows(
        [&](const Fields& fields, std::size_t) {
            for (std::size_t i = 0; i < columns.size(); ++i)
                columns[i].fields.push_back(fields[i]);
        },
        nullptr);
    return columns;
}

std::string readTableFile(const std::string& path) {
    text::FileText file = text::readTextFile(path, kMaxTableBytes);
    if (file.error.empty())
        return std::move(file.text);
    std::error_code ignored;
    if (!std::filesystem::exists(path, ignored))
        throw TableError(path + ": cannot be read (a run's tables are written by Final output)");
    throw TableError(file.error);
}

std::string runName(std::string_view summaryPath) {
    const std::size_t slash = summaryPath.find_last_of('/');
    const std::string_view file =
        slash == std::string_view::npos ? summaryPath : summaryPath.substr(slash + 1);
    if (file.size() <= kSummarySuffix.size() || !file.ends_with(kSummarySuffix))
        return {};
    return std::string(file.substr(0, file.size() - kSummarySuffix.size()));
}

std::optional<RunResults> openRun(const std::string& summaryPath, std::string& error) {
    const std::string name = runName(summaryPath);
    if (name.empty()) {
        error = summaryPath + ": not a run's summary table (NAME_summary.csv)";
        return std::nullopt;
    }
    const std::string stem = summaryPath.substr(0, summaryPath.size() - kSummarySuffix.size());
    RunResults run;
    run.name = name;
    run.summaryPath = summaryPath;
    try {
        // One table's text at a time, so that only the rows read stay.
        for (std::size_t i = 0; i < kSuffixes.size(); ++i) {
            const std::string file = stem + std::string(kSuffixes[i]);
            readInto(run, static_cast<Table>(i), readTableFile(file), file);
        }
    } catch (const TableError& e) {
        error = e.what();
        return std::nullopt;
    }
    return run;
}

RunResults readRun(const std::string& name, std::string_view summary, std::string_view products,
                   std::string_view lots, std::string_view toolsets, std::string_view wip) {
    RunResults run;
    run.name = name;
    const std::array<std::string_view, 5> texts{summary, products, lots, toolsets, wip};
    for (std::size_t i = 0; i < texts.size(); ++i)
        readInto(run, static_cast<Table>(i), texts[i], name + std::string(kSuffixes[i]));
    return run;
}

} // namespace results
