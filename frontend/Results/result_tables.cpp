/*
 * Reads the five CSV tables of a run into typed rows, from files on disk or from texts already in
 * memory. openRun() derives the five paths from that of the summary and loads them, readRun()
 * takes the texts as they are, and both end in build(). There each text goes through parseCsv()
 * and then to its own read function, which finds its columns by name through a Reader. Faults in a
 * table are thrown as TableError with the file and line; openRun() turns them into its error text,
 * while readRun() passes them on to the caller.
 */
#include "result_tables.h"

#include <array>
#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

namespace results {

namespace {

constexpr std::string_view kSummarySuffix = "_summary.csv";
// The order is shared with build() and readRun(), which find the tables by index: 0 is the
// summary, 1 the products, 2 the lots, 3 the toolsets, 4 the WIP.
constexpr std::array<std::string_view, 5> kSuffixes{"_summary.csv", "_products.csv", "_lots.csv",
                                                    "_toolsets.csv", "_wip.csv"};

// Reads one table's columns by name; a missing required column is an error on the header line.
class Reader {
public:
    Reader(const CsvTable& table, const std::string& file) : table_(table), file_(file) {}

    std::size_t require(std::string_view name) const {
        if (auto index = table_.column(name))
            return *index;
        throw TableError(file_, 1, "the column \"" + std::string(name) + "\" is missing");
    }
    std::optional<std::size_t> optional(std::string_view name) const { return table_.column(name); }

    // A column that is absent reads as an empty field. The shared empty string gives the returned
    // reference something that lasts, and a column index fits each row because parseCsv() refuses
    // rows of another length than the header.
    const std::string& text(std::size_t row, std::optional<std::size_t> column) const {
        static const std::string empty;
        return column ? table_.rows[row][*column] : empty;
    }
    // An absent column and an empty field both give no figure, while a field with anything else in
    // it must be a number from its first to its last character.
    Figure figure(std::size_t row, std::optional<std::size_t> column) const {
        const std::string& field = text(row, column);
        if (field.empty())
            return std::nullopt;
        double value = 0;
        const char* end = field.data() + field.size();
        // from_chars ignores the locale and stops at the first character it cannot use: "1,5"
        // stops at the comma and is refused. It also accepts "inf" and "nan", which the isfinite
        // test turns away.
        const auto [stop, error] = std::from_chars(field.data(), end, value);
        if (error != std::errc() || stop != end || !std::isfinite(value))
            throw TableError(file_, table_.lines[row],
                             "\"" + field + "\" in column \"" + table_.header[*column] +
                                 "\" is not a number");
        return value;
    }
    double number(std::size_t row, std::size_t column) const {
        if (const Figure value = figure(row, column))
            return *value;
        throw TableError(file_, table_.lines[row],
                         "the column \"" + table_.header[column] + "\" is empty");
    }

private:
    const CsvTable& table_;
    const std::string& file_;
};

Summary readSummary(const CsvTable& table, const std::string& file) {
    if (table.rows.size() != 1)
        throw TableError(file, table.rows.empty() ? 2 : table.lines[1],
                         "a summary holds exactly one row");
    const Reader r(table, file);
    // The figures that place the run in time are required; the rest may be absent.
    const std::size_t warmup = r.require("warmup_min");
    const std::size_t end = r.require("end_min");
    Summary s;
    s.model = r.text(0, r.optional("model"));
    s.name = r.text(0, r.optional("name"));
    s.warning = r.text(0, r.optional("warning"));
    const auto f = [&](std::string_view name) { return r.figure(0, r.optional(name)); };
    s.seed = f("seed");
    s.warmupMin = r.number(0, warmup);
    s.endMin = r.number(0, end);
    s.windowDays = f("window_days");
    s.lotsIn = f("lots_in");
    s.wafersIn = f("wafers_in");
    s.lotsOut = f("lots_out");
    s.wafersOut = f("wafers_out");
    s.lotsInPerDay = f("lots_in_per_day");
    s.wafersInPerDay = f("wafers_in_per_day");
    s.lotsOutPerDay = f("lots_out_per_day");
    s.wafersOutPerDay = f("wafers_out_per_day");
    s.wipMeanLots = f("wip_mean_lots");
    s.wipEndLots = f("wip_end_lots");
    s.cycleTimeMeanDays = f("cycle_time_mean_days");
    s.cycleTimeP5Days = f("cycle_time_p5_days");
    s.cycleTimeMedianDays = f("cycle_time_median_days");
    s.cycleTimeP95Days = f("cycle_time_p95_days");
    s.flowFactorMean = f("flow_factor_mean");
    s.flowFactorP5 = f("flow_factor_p5");
    s.flowFactorMedian = f("flow_factor_median");
    s.flowFactorP95 = f("flow_factor_p95");
    s.lateLots = f("late_lots");
    s.latePct = f("late_pct");
    s.timeLimitChecks = f("time_limit_checks");
    s.timeLimitViolations = f("time_limit_violations");
    // Both were set by number(), so they hold values. Equal times pass and make a window of no
    // length.
    if (*s.endMin < *s.warmupMin)
        throw TableError(file, table.lines[0], "end_min lies before warmup_min");
    return s;
}

std::vector<ProductRow> readProducts(const CsvTable& table, const std::string& file) {
    const Reader r(table, file);
    const std::size_t product = r.require("product");
    const std::size_t lotClass = r.require("class");
    const auto c = [&](std::string_view name) { return r.optional(name); };
    const auto lotsOut = c("lots_out"), wafersOut = c("wafers_out"),
               raw = c("raw_process_time_days"), ctMean = c("cycle_time_mean_days"),
               ctMin = c("cycle_time_min_days"), ctP5 = c("cycle_time_p5_days"),
               ctMedian = c("cycle_time_median_days"), ctP95 = c("cycle_time_p95_days"),
               ctMax = c("cycle_time_max_days"), ffMean = c("flow_factor_mean"),
               ffP5 = c("flow_factor_p5"), ffMedian = c("flow_factor_median"),
               ffP95 = c("flow_factor_p95"), late = c("late_lots");
    std::vector<ProductRow> rows;
    rows.reserve(table.rows.size());
    // The values are listed in the order of the fields of ProductRow; as the figures share one
    // type, two swapped entries would compile and go unnoticed.
    for (std::size_t i = 0; i < table.rows.size(); ++i)
        rows.push_back(
            {r.text(i, product), r.text(i, lotClass), r.figure(i, lotsOut), r.figure(i, wafersOut),
             r.figure(i, raw), r.figure(i, ctMean), r.figure(i, ctMin), r.figure(i, ctP5),
             r.figure(i, ctMedian), r.figure(i, ctP95), r.figure(i, ctMax), r.figure(i, ffMean),
             r.figure(i, ffP5), r.figure(i, ffMedian), r.figure(i, ffP95), r.figure(i, late)});
    return rows;
}

std::vector<LotRow> readLots(const CsvTable& table, const std::string& file) {
    const Reader r(table, file);
    const std::size_t product = r.require("product");
    const std::size_t lotClass = r.require("class");
    // The column must exist, but a single lot may leave it empty, and distribution() then passes
    // over that lot for the cycle time.
    const std::size_t cycleTime = r.require("cycle_time_days");
    const auto raw = r.optional("raw_process_time_days");
    const auto flowFactor = r.optional("flow_factor");
    std::vector<LotRow> rows;
    rows.reserve(table.rows.size());
    for (std::size_t i = 0; i < table.rows.size(); ++i)
        rows.push_back({r.text(i, product), r.text(i, lotClass), r.figure(i, cycleTime),
                        r.figure(i, raw), r.figure(i, flowFactor)});
    return rows;
}

std::vector<ToolsetRow> readToolsets(const CsvTable& table, const std::string& file) {
    const Reader r(table, file);
    const std::size_t name = r.require("name");
    const auto toolset = r.optional("toolset");
    const auto c = [&](std::string_view column) { return r.optional(column); };
    const auto tools = c("tools"), busy = c("busy_pct"), setup = c("setup_pct"),
               down = c("down_pct"), maintenance = c("maintenance_pct"), idle = c("idle_pct"),
               utilisation = c("utilisation_pct"), lots = c("lots_processed"),
               queue = c("queue_mean_lots");
    std::vector<ToolsetRow> rows;
    rows.reserve(table.rows.size());
    for (std::size_t i = 0; i < table.rows.size(); ++i) {
        // The name column must exist; where a row leaves it empty, the label comes from the
        // toolset column, or stays empty without one.
        std::string label = r.text(i, name);
        if (label.empty())
            label = r.text(i, toolset);
        rows.push_back({std::move(label), r.figure(i, tools), r.figure(i, busy), r.figure(i, setup),
                        r.figure(i, down), r.figure(i, maintenance), r.figure(i, idle),
                        r.figure(i, utilisation), r.figure(i, lots), r.figure(i, queue)});
    }
    return rows;
}

std::vector<WipRow> readWip(const CsvTable& table, const std::string& file) {
    const Reader r(table, file);
    const std::size_t start = r.require("start_min");
    const std::size_t end = r.require("end_min");
    const std::size_t warmup = r.require("warmup");
    const auto wipMean = r.optional("wip_mean_lots");
    const auto lotsIn = r.optional("lots_in");
    const auto lotsOut = r.optional("lots_out");
    std::vector<WipRow> rows;
    rows.reserve(table.rows.size());
    // Any number but 0 in the warmup column marks the row as warm-up; an empty field there is an
    // error, as are empty times.
    for (std::size_t i = 0; i < table.rows.size(); ++i)
        rows.push_back({r.number(i, start), r.number(i, end), r.number(i, warmup) != 0,
                        r.figure(i, wipMean), r.figure(i, lotsIn), r.figure(i, lotsOut)});
    return rows;
}

// The tables are read in turn and the first fault ends the work, so a caller gets a whole run or
// none. Each file name is passed along for the error messages alone.
RunResults build(const std::string& name, const std::array<std::string, 5>& files,
                 const std::array<std::string_view, 5>& texts) {
    RunResults run;
    run.name = name;
    run.summary = readSummary(parseCsv(texts[0], files[0]), files[0]);
    run.products = readProducts(parseCsv(texts[1], files[1]), files[1]);
    run.lots = readLots(parseCsv(texts[2], files[2]), files[2]);
    run.toolsets = readToolsets(parseCsv(texts[3], files[3]), files[3]);
    run.wip = readWip(parseCsv(texts[4], files[4]), files[4]);
    return run;
}

} // namespace

std::optional<std::size_t> CsvTable::column(std::string_view name) const {
    for (std::size_t i = 0; i < header.size(); ++i)
        if (header[i] == name)
            return i;
    return std::nullopt;
}

TableError::TableError(std::string file, std::size_t line, std::string what)
    : message_(file + ", line " + std::to_string(line) + ": " + what) {}

// Goes through the text once, character by character. Inside quotes, commas and newlines are
// content. Of the two line numbers, line follows the position and recordLine stays at the start of
// the record, as a quoted field can span lines. The input a,"b ""c""" gives the fields a and b
// "c".
CsvTable parseCsv(std::string_view text, const std::string& file) {
    CsvTable table;
    std::vector<std::string> fields;
    std::string field;
    std::size_t line = 1;
    std::size_t recordLine = 1;
    bool quoted = false;
    bool fieldStarted = false;
    const auto endRecord = [&] {
        fields.push_back(std::move(field));
        field.clear();
        fieldStarted = false;
        // A lone empty field is a blank line and is dropped, even when written as two quotes, so a
        // table of one column cannot hold an empty value.
        if (fields.size() == 1 && fields.front().empty()) {
            fields.clear();
            return; // an empty line
        }
        // The first record that is not blank becomes the header; the ones after it must have as
        // many fields.
        if (table.header.empty()) {
            table.header = std::move(fields);
        } else {
            if (fields.size() != table.header.size())
                throw TableError(file, recordLine,
                                 std::to_string(fields.size()) + " fields where the header has " +
                                     std::to_string(table.header.size()));
            table.rows.push_back(std::move(fields));
            table.lines.push_back(recordLine);
        }
        fields.clear();
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"') {
                if (i + 1 < text.size() && text[i + 1] == '"') {
                    field += '"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                if (c == '\n')
                    ++line;
                field += c;
            }
            continue;
        }
        switch (c) {
        case '"':
            // A quote may open a field but not follow other characters; after a closing quote
            // fieldStarted is still set, so a later one in the same field is refused too.
            if (fieldStarted)
                throw TableError(file, line, "a quote inside an unquoted field");
            quoted = true;
            fieldStarted = true;
            break;
        case ',':
            fields.push_back(std::move(field));
            field.clear();
            fieldStarted = false;
            break;
        case '\r':
            // A carriage return before a newline is skipped and the newline ends the record; one
            // on its own ends the record itself.
            if (i + 1 < text.size() && text[i + 1] == '\n')
                break;
            [[fallthrough]];
        case '\n':
            endRecord();
            ++line;
            recordLine = line;
            break;
        default:
            field += c;
            fieldStarted = true;
        }
    }
    // Names the line where the record began, as the search for the closing quote has run to the
    // end of the text.
    if (quoted)
        throw TableError(file, recordLine, "a quoted field is not closed");
    // Ends a last record without a newline. After a trailing comma fields is not empty, so the
    // empty last field is still added.
    if (fieldStarted || !fields.empty())
        endRecord();
    if (table.header.empty())
        throw TableError(file, 1, "the table is empty; a header line was expected");
    return table;
}

std::string runName(std::string_view summaryPath) {
    const std::size_t slash = summaryPath.find_last_of('/');
    const std::string_view file =
        slash == std::string_view::npos ? summaryPath : summaryPath.substr(slash + 1);
    // A file named just "_summary.csv" has no run name and is refused; "out/A_summary.csv" gives
    // "A".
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
    // runName() has accepted the path, so it ends in the suffix and the subtraction cannot wrap.
    const std::string stem = summaryPath.substr(0, summaryPath.size() - kSummarySuffix.size());
    std::array<std::string, 5> files;
    std::array<std::string, 5> contents;
    // Views into contents, which must stay unchanged until build() has returned.
    std::array<std::string_view, 5> texts;
    for (std::size_t i = 0; i < files.size(); ++i) {
        files[i] = stem + std::string(kSuffixes[i]);
        std::ifstream in(files[i], std::ios::binary);
        if (!in) {
            error = files[i] + ": cannot be read (a run's tables are written by Final output)";
            return std::nullopt;
        }
        std::ostringstream buffer;
        buffer << in.rdbuf();
        contents[i] = std::move(buffer).str();
        texts[i] = contents[i];
    }
    try {
        RunResults run = build(name, files, texts);
        // build() does not know the path; a run from readRun() does not have it set.
        run.summaryPath = summaryPath;
        return run;
    } catch (const TableError& e) {
        error = e.what();
        return std::nullopt;
    }
}

RunResults readRun(const std::string& name, std::string_view summary, std::string_view products,
                   std::string_view lots, std::string_view toolsets, std::string_view wip) {
    // Nothing is opened here: the names serve to tell in an error which of the texts is at fault.
    std::array<std::string, 5> files;
    for (std::size_t i = 0; i < files.size(); ++i)
        files[i] = name + std::string(kSuffixes[i]);
    return build(name, files, {summary, products, lots, toolsets, wip});
}

} // namespace results
