/*
 * Turns the figures of a run into text: six CSV tables and one tab-separated report. The tables
 * are built row by row through a small record builder that places the commas, while the report is
 * streamed section by section, each with a count and a line of column names ahead of its rows.
 * Both share the number and time formatting, so that a figure is rounded by the same rules in
 * either. Headers and rows are written separately and match only by position, so a column must be
 * added, moved or removed in both. Nothing here touches the disk; the tables come back as pairs of
 * file name and content.
 */
#include "results/result_tables.h"

#include "brindale_version.h"

#include <charconv>
#include <cmath>
#include <locale>
#include <sstream>

namespace corvex::results {

namespace {

// Column order of the per-class figures of the summary.
constexpr const char* kClassColumns[] = {"lots_out", "cycle_time_mean_days",
                                         "cycle_time_median_days", "flow_factor_median"};

// One CSV record; fields already formatted.
class Record {
public:
    // The one kind of field that goes through the quoting; numbers and times are formatted here
    // without commas or quotes.
    Record& text(const std::string& value) { return add(csvField(value)); }
    Record& integer(int64_t value) { return add(std::to_string(value)); }
    Record& number(double value, int decimals) { return add(fixedText(value, decimals)); }
    Record& minutes(Ticks t) { return add(minutesText(t)); }
    // A missing value still takes its place in the row as an empty field, so later columns don't
    // shift. `decimals` counts only for floating-point types; integers ignore it.
    template <typename T> Record& optional(const std::optional<T>& value, int decimals = 0) {
        if (!value)
            return add("");
        if constexpr (std::is_integral_v<T>)
            return integer(static_cast<int64_t>(*value));
        else
            return number(*value, decimals);
    }
    Record& empty() { return add(""); }
    std::string line() const { return out_ + "\n"; }

private:
    // A flag marks the first field, because testing out_ for emptiness would fail when that field
    // is itself empty: "" followed by "5" must give ",5", not "5".
    Record& add(const std::string& field) {
        if (!first_)
            out_ += ',';
        first_ = false;
        out_ += field;
        return *this;
    }
    std::string out_;
    bool first_ = true;
};

// The line ends in a newline, which a caller that wants to append more columns has to take off
// first.
std::string headerLine(std::initializer_list<const char*> columns) {
    Record r;
    for (const char* c : columns)
        r.text(c);
    return r.line();
}

// A window without length gives 0 rather than a division by zero; 30 lots in 4 days give 7.5.
double perDay(int64_t count, double days) {
    return days > 0 ? static_cast<double>(count) / days : 0.0;
}

// The distribution's figures, empty when it has no values.
void distribution(Record& r, const Distribution& d, int decimals, bool with_min_max) {
    // A distribution without values writes empty fields, not zeros that would read as measured.
    // The number of fields is the same either way: 4, or 6 with minimum and maximum.
    const bool any = d.count > 0;
    const auto put = [&](double v) { any ? r.number(v, decimals) : r.empty(); };
    put(d.mean);
    // The minimum stands between mean and 5 % figure, and the maximum comes last, as in the header
    // of the products table.
    if (with_min_max)
        put(d.min);
    put(d.p5);
    put(d.median);
    put(d.p95);
    if (with_min_max)
        put(d.max);
}

// Three outcomes: empty when lateness is unknown, otherwise "1" for late and "0" for in time.
const char* lateText(const std::optional<bool>& late) {
    return !late ? "" : *late ? "1" : "0";
}

} // namespace

// Formats with a fixed number of decimals. Infinities and NaN become an empty text, so a CSV field
// stays empty instead of holding "nan". A result made only of zeros, point and sign loses the
// sign: -0.001 with 2 decimals is first "-0.00" and returned as "0.00".
std::string fixedText(double value, int decimals) {
    if (!std::isfinite(value))
        return "";
    char buf[64];
    // to_chars ignores the locale, so the decimal sign is a point on every machine and can't be
    // mistaken for a field separator.
    const auto [end, ec] =
        std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    std::string text(buf, ec == std::errc() ? end : buf);
    // "-0.00" reads as 0 and would make two equal figures look different.
    if (text.find_first_not_of("-0.") == std::string::npos)
        return decimals > 0 ? "0." + std::string(static_cast<std::size_t>(decimals), '0') : "0";
    return text;
}

// Quotes a field only if it holds a comma, a quote or a line break, and doubles the quotes inside:
// a,b becomes "a,b" in quotes, and a text with one quote mark in it gets two there. Other texts
// pass unchanged.
std::string csvField(std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos)
        return std::string(text);
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

// Whole minutes are written as integers, without a detour through floating point. Other times get
// up to 3 decimals with the trailing zeros cut off: 90 and a half minutes are formatted as
// "90.500" and returned as "90.5".
std::string minutesText(Ticks t) {
    if (t % kTicksPerMinute == 0)
        return std::to_string(t / kTicksPerMinute);
    std::string text = fixedText(static_cast<double>(t) / kTicksPerMinute, 3);
    while (text.back() == '0')
        text.pop_back();
    return text;
}

// Builds a header and exactly one data row. The row has the same columns whether or not there are
// figures, classes or due dates, so that summaries of different runs can be put under each other.
std::string summaryCsv(const RunFigures& f) {
    const Summary& s = f.summary;
    std::string header = headerLine({"model",
                                     "name",
                                     "seed",
                                     "warmup_min",
                                     "end_min",
                                     "window_days",
                                     "warning",
                                     "lots_in",
                                     "wafers_in",
                                     "lots_out",
                                     "wafers_out",
                                     "lots_in_per_day",
                                     "wafers_in_per_day",
                                     "lots_out_per_day",
                                     "wafers_out_per_day",
                                     "wip_mean_lots",
                                     "wip_end_lots",
                                     "cycle_time_mean_days",
                                     "cycle_time_p5_days",
                                     "cycle_time_median_days",
                                     "cycle_time_p95_days",
                                     "flow_factor_mean",
                                     "flow_factor_p5",
                                     "flow_factor_median",
                                     "flow_factor_p95",
                                     "late_lots",
                                     "late_pct",
                                     "time_limit_checks",
                                     "time_limit_violations"});
    // Takes off the newline that headerLine() added, since the class columns and the provenance
    // columns still belong to this line.
    header.pop_back();
    for (const LotClass c : kClasses)
        for (const char* column : kClassColumns)
            header += std::string(",") + className(c) + "_" + column;
    // What made the row, after the figures so that readers of the earlier columns read on.
    header += ",version,revision,input_sha256,command_line,reading\n";
    // Shared by both ways out of the function, so that a row without figures ends in the same five
    // fields as a full one.
    const auto provenance = [&](Record& r) {
        r.text(BRINDALE_VERSION).text(BRINDALE_REVISION).text(s.input_sha256);
        r.text(s.command_line).text(s.settings);
    };

    Record r;
    r.text(s.model).text(s.name).integer(static_cast<int64_t>(s.seed)).minutes(s.warmup);
    r.minutes(s.end);
    // Without figures the window length is left empty too, then the warning follows in its usual
    // column.
    if (!s.has_figures) {
        // Nothing to count: the warning says why, every figure stays empty.
        r.empty().text(s.warning);
        // 22 is the number of columns from lots_in to time_limit_violations; the class columns
        // come on top, four for each class. The number must follow when a column is added to the
        // header above, or the provenance fields slide under wrong names.
        for (int i = 0; i < 22 + static_cast<int>(kClassCount * std::size(kClassColumns)); ++i)
            r.empty();
        provenance(r);
        return header + r.line();
    }
    const double d = s.window_days;
    r.number(d, 4).text(s.warning);
    r.integer(s.flow.lots_in).integer(s.flow.wafers_in);
    r.integer(s.flow.lots_out).integer(s.flow.wafers_out);
    r.number(perDay(s.flow.lots_in, d), 3).number(perDay(s.flow.wafers_in, d), 3);
    r.number(perDay(s.flow.lots_out, d), 3).number(perDay(s.flow.wafers_out, d), 3);
    r.number(s.wip_mean, 2).integer(s.wip_end);
    // Four fields each, without minimum and maximum, matching the mean, p5, median and p95 columns
    // of the header.
    distribution(r, s.all.cycle_days, 4, false);
    distribution(r, s.all.flow_factor, 3, false);
    r.optional(s.all.late_lots);
    // The share needs both a known number of late lots and at least one finished lot, which also
    // rules out a division by zero. 3 late lots of 40 give 7.50.
    if (s.all.late_lots && s.all.lots_out > 0)
        r.number(
            100.0 * static_cast<double>(*s.all.late_lots) / static_cast<double>(s.all.lots_out), 2);
    else
        r.empty();
    r.optional(s.time_limit_checks).optional(s.time_limit_violations);
    // Goes by index, so s.classes has to keep the order of kClasses, from which the header took
    // its names.
    for (std::size_t c = 0; c < kClassCount; ++c) {
        const auto& g = s.classes[c];
        if (!g) {
            // One empty field for each entry of kClassColumns, so a class without figures keeps
            // its place and the next class stays under its own names.
            r.empty().empty().empty().empty();
            continue;
        }
        r.integer(g->lots_out).number(g->cycle_days.mean, 4).number(g->cycle_days.median, 4);
        // Tested apart from the cycle times, because the flow factor has its own count of values
        // and may have none where lots did finish.
        g->flow_factor.count > 0 ? r.number(g->flow_factor.median, 3) : r.empty();
    }
    provenance(r);
    return header + r.line();
}

// One row for each entry of f.products, in the order given. An entry without a class stands for
// the whole product and says "all" in the class column, so adding up the lots of every row would
// count them twice where both kinds are present.
std::string productsCsv(const RunFigures& f) {
    std::string out = headerLine(
        {"product", "class", "lots_out", "wafers_out", "raw_process_time_days",
         "cycle_time_mean_days", "cycle_time_min_days", "cycle_time_p5_days",
         "cycle_time_median_days", "cycle_time_p95_days", "cycle_time_max_days", "flow_factor_mean",
         "flow_factor_p5", "flow_factor_median", "flow_factor_p95", "late_lots"});
    for (const ProductRow& p : f.products) {
        Record r;
        r.integer(p.product).text(p.lot_class ? className(*p.lot_class) : "all");
        r.integer(p.figures.lots_out).integer(p.figures.wafers_out);
        r.number(p.figures.raw_process_days, 4);
        // Cycle times come with minimum and maximum, six fields, and flow factors without them,
        // four, as the header lists them.
        distribution(r, p.figures.cycle_days, 4, true);
        distribution(r, p.figures.flow_factor, 3, false);
        r.optional(p.figures.late_lots);
        out += r.line();
    }
    return out;
}

// One row for each finished lot in f.lots. The lot's own data is read through row.lot, which must
// still point to a live lot here, while the times in days, the flow factor and the lateness come
// from the row itself.
std::string lotsCsv(const RunFigures& f) {
    std::string out = headerLine({"lot", "product", "process", "class", "priority", "wafers",
                                  "release_min", "finish_min", "cycle_time_days",
                                  "raw_process_time_days", "flow_factor", "due_min", "late"});
    // Room for about 96 characters a row, so that a long table isn't copied again and again as it
    // grows. It is only an estimate; longer rows still fit.
    out.reserve(out.size() + f.lots.size() * 96);
    for (const LotRow& row : f.lots) {
        const FinishedLot& l = *row.lot;
        Record r;
        r.text(l.name).integer(l.product).integer(l.process).text(className(l.lot_class));
        r.integer(l.priority).integer(l.wafers).minutes(l.release).minutes(l.finish);
        r.number(row.cycle_days, 4).number(row.raw_days, 4).optional(row.flow_factor, 3);
        // A lot without a due time leaves the field empty, since 0 would read as due at the start.
        l.due ? r.minutes(*l.due) : r.empty();
        r.text(lateText(row.late));
        out += r.line();
    }
    return out;
}

// One row per toolset; name and number of tools are read through t.times, which must be set. The
// setup share is the only figure that may be missing, and is then an empty field.
std::string toolsetsCsv(const RunFigures& f) {
    std::string out = headerLine({"toolset", "name", "tools", "busy_pct", "setup_pct", "down_pct",
                                  "maintenance_pct", "idle_pct", "utilisation_pct",
                                  "lots_processed", "queue_mean_lots"});
    for (const ToolsetRow& t : f.toolsets) {
        Record r;
        r.integer(t.toolset).text(t.times->name).integer(t.times->tools);
        r.number(t.busy_pct, 2).optional(t.setup_pct, 2).number(t.down_pct, 2);
        r.number(t.maintenance_pct, 2).number(t.idle_pct, 2).number(t.utilisation_pct, 2);
        r.integer(t.lots_processed).number(t.queue_mean, 2);
        out += r.line();
    }
    return out;
}

std::string wipCsv(const RunFigures& f) {
    std::string out = headerLine({"start_min", "end_min", "warmup", "wip_mean_lots", "wip_end_lots",
                                  "lots_in", "lots_out", "wafers_in", "wafers_out"});
    for (const WipInterval& i : f.wip) {
        Record r;
        // The flag is 1 only if the interval lies wholly in the warm-up. With a warm-up of 100
        // minutes, the interval 50 to 100 gets 1, and 50 to 150, which reaches past the end, gets
        // 0.
        r.minutes(i.start).minutes(i.end).integer(i.end <= f.summary.warmup ? 1 : 0);
        // lot_ticks is the level summed over time, so dividing by the interval's length in ticks
        // gives the time average: 300 lot-ticks over 100 ticks are 3.00 lots.
        r.number(static_cast<double>(i.lot_ticks) / static_cast<double>(i.end - i.start), 2);
        r.integer(i.wip_end).integer(i.lots_in).integer(i.lots_out);
        r.integer(i.wafers_in).integer(i.wafers_out);
        out += r.line();
    }
    return out;
}

// One row for each lot still in the fab, with its age counted from release to the moment the facts
// were taken, not to the end of the window.
std::string unfinishedCsv(const RunFigures& f) {
    std::string out = headerLine({"lot", "product", "class", "step", "state", "age_days"});
    for (const UnfinishedLot& l : f.facts.unfinished) {
        Record r;
        r.text(l.name).integer(l.product).text(className(l.lot_class)).integer(l.step);
        r.text(l.state).number(ticksToDays(f.facts.now - l.release), 4);
        out += r.line();
    }
    return out;
}

// Each file name starts with the run's name, so tables of runs with different names can share a
// folder. A run without figures or rows still yields all six, some with only a header.
std::vector<std::pair<std::string, std::string>> resultTables(const RunFigures& f) {
    const std::string& n = f.summary.name;
    return {{n + "_summary.csv", summaryCsv(f)}, {n + "_products.csv", productsCsv(f)},
            {n + "_lots.csv", lotsCsv(f)},       {n + "_toolsets.csv", toolsetsCsv(f)},
            {n + "_wip.csv", wipCsv(f)},         {n + "_unfinished.csv", unfinishedCsv(f)}};
}

namespace {

// A report field: the figure, or "-" where the model has none.
template <typename T> std::string field(const std::optional<T>& value, int decimals = 0) {
    if (!value)
        return "-";
    // Integers are printed whole and `decimals` is ignored, as in the CSV records.
    if constexpr (std::is_integral_v<T>)
        return std::to_string(*value);
    else
        return fixedText(*value, decimals);
}

// Four fields, each followed by its own tab, so the caller goes on with the next field directly.
// Without values there are four dashes, which keep the columns in place.
std::string distributionFields(const Distribution& d, int decimals) {
    if (d.count == 0)
        return "-\t-\t-\t-\t";
    return fixedText(d.mean, decimals) + '\t' + fixedText(d.p5, decimals) + '\t' +
           fixedText(d.median, decimals) + '\t' + fixedText(d.p95, decimals) + '\t';
}

// Names for two distributionFields() calls in a row, cycle time first and flow factor second. The
// text ends in a tab like theirs, so the next column name follows directly.
constexpr const char* kDistributionColumns =
    "mean cycle time (days)\tcycle time 5 % (days)\tmedian cycle time (days)\t"
    "cycle time 95 % (days)\tmean flow factor\tflow factor 5 %\tmedian flow factor\t"
    "flow factor 95 %\t";

} // namespace

std::string finalReportText(const RunFigures& f) {
    const Summary& s = f.summary;
    std::ostringstream out;
    // A new stream takes the program's global locale, which could put thousands separators into
    // the integers; the classic one writes 12000 as plain digits.
    out.imbue(std::locale::classic());
    out << "Corvex5 final output of " << s.name << " at minute " << minutesText(s.end) << ", model "
        << s.model << ", seed " << s.seed;
    if (!s.settings.empty())
        out << ", settings: " << s.settings;
    out << "\n";
    out << "window: from the end of the warm-up at minute " << minutesText(s.warmup)
        << " to minute " << minutesText(s.end) << " (" << fixedText(s.window_days, 2)
        << " days); lots counted: those finished in the window; cycle time: finish - release; "
           "flow factor: cycle time / raw process time; percentiles by nearest rank\n";
    // The report goes on after a warning, and the sections below are written in any case.
    if (!s.warning.empty())
        out << "warning: " << s.warning << "\n";

    const double d = s.window_days;
    out << "run\t\n";
    out << "lots in\twafers in\tlots out\twafers out\tlots in per day\tlots out per day\t"
           "wafers out per day\tmean WIP (lots, time average)\tWIP at the end (lots)\t"
           "late lots\ttime limits checked\ttime limits violated\t\n";
    out << s.flow.lots_in << '\t' << s.flow.wafers_in << '\t' << s.flow.lots_out << '\t'
        << s.flow.wafers_out << '\t' << fixedText(perDay(s.flow.lots_in, d), 2) << '\t'
        << fixedText(perDay(s.flow.lots_out, d), 2) << '\t'
        << fixedText(perDay(s.flow.wafers_out, d), 2) << '\t' << fixedText(s.wip_mean, 2) << '\t'
        << s.wip_end << '\t' << field(s.all.late_lots) << '\t' << field(s.time_limit_checks) << '\t'
        << field(s.time_limit_violations) << "\t\n";

    // Rows without a class stand for whole products. They are counted first because the section's
    // count comes before its rows.
    int64_t product_count = 0;
    for (const ProductRow& p : f.products)
        product_count += !p.lot_class;
    out << "products\t" << product_count << "\t\n";
    out << "product\tlots out\twafers out\traw process time (days)\t" << kDistributionColumns
        << "min cycle time (days)\tmax cycle time (days)\tlate lots\t\n";
    // Only the whole products here; the rows of a product's classes are left to a later section.
    // Minimum and maximum follow the two distributions, unlike in the CSV table, where they stand
    // among the cycle times.
    for (const ProductRow& p : f.products) {
        if (p.lot_class)
            continue;
        const GroupFigures& g = p.figures;
        out << p.product << '\t' << g.lots_out << '\t' << g.wafers_out << '\t'
            << fixedText(g.raw_process_days, 2) << '\t' << distributionFields(g.cycle_days, 2)
            << distributionFields(g.flow_factor, 2) << fixedText(g.cycle_days.min, 2) << '\t'
            << fixedText(g.cycle_days.max, 2) << '\t' << field(g.late_lots) << "\t\n";
    }

    // The rows are collected apart, so that one pass both counts the classes present and writes
    // them, and the count can still go out first.
    std::ostringstream classes;
    int class_count = 0;
    for (std::size_t c = 0; c < kClassCount; ++c) {
        if (!s.classes[c])
            continue;
        ++class_count;
        const GroupFigures& g = *s.classes[c];
        classes << className(kClasses[c]) << '\t' << g.lots_out << '\t'
                << distributionFields(g.cycle_days, 2) << distributionFields(g.flow_factor, 2)
                << field(g.late_lots) << "\t\n";
    }
    out << "classes\t" << class_count << "\t\n";
    out << "class\tlots out\t" << kDistributionColumns << "late lots\t\n" << classes.str();

    // The rows left over once the whole products are taken off: with 6 rows, 2 of them without a
    // class, the count is 4.
    out << "product classes\t" << f.products.size() - static_cast<std::size_t>(product_count)
        << "\t\n";
    out << "product\tclass\tlots out\t" << kDistributionColumns << "late lots\t\n";
    // The second pass over the same list, now skipping the whole products, so each entry appears
    // in exactly one of the two sections.
    for (const ProductRow& p : f.products) {
        if (!p.lot_class)
            continue;
        const GroupFigures& g = p.figures;
        out << p.product << '\t' << className(*p.lot_class) << '\t' << g.lots_out << '\t'
            << distributionFields(g.cycle_days, 2) << distributionFields(g.flow_factor, 2)
            << field(g.late_lots) << "\t\n";
    }

    out << "toolsets\t" << f.toolsets.size() << "\t\n";
    out << "toolset\tname\tmachines\tbusy %\tsetup %\tdown %\tmaintenance %\tidle %\t"
           "utilisation %\tlots processed\tmean queue (lots)\t\n";
    // Shares are rounded to 1 decimal here, against 2 in the CSV table, and a missing setup share
    // shows as a dash instead of an empty field.
    for (const ToolsetRow& t : f.toolsets)
        out << t.toolset << '\t' << t.times->name << '\t' << t.times->tools << '\t'
            << fixedText(t.busy_pct, 1) << '\t' << field(t.setup_pct, 1) << '\t'
            << fixedText(t.down_pct, 1) << '\t' << fixedText(t.maintenance_pct, 1) << '\t'
            << fixedText(t.idle_pct, 1) << '\t' << fixedText(t.utilisation_pct, 1) << '\t'
            << t.lots_processed << '\t' << fixedText(t.queue_mean, 2) << "\t\n";
    return out.str();
}

} // namespace corvex::results
