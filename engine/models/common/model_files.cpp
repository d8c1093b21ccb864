/*
 * Turns the text of model files into toolsets, steps and release rules. Each reader builds a
 * RecordFile, which splits the text and checks the announced count, then a Record per line, which
 * cuts out the fields and converts them within given ranges. The first problem ends the reading
 * with a ModelFileError, so a caller gets a complete result or none. Lines and fields are views
 * into the caller's text, which must stay alive until the reader returns. parseMinutes and
 * parseFlowFactor report failure by returning false instead.
 */
#include "models/common/model_files.h"

#include "plain_file.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace corvex {
namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Shown inside an error text: short, printable, and without '=' (which the front end would
// take for a progress report).
std::string quoted(std::string_view s) {
    std::string out = "'";
    // Works byte by byte, so a two-byte UTF-8 letter shows as two question marks.
    for (char c : s.substr(0, 24)) {
        const auto u = static_cast<unsigned char>(c);
        out += (u < 32 || u > 126 || c == '=') ? '?' : c;
    }
    if (s.size() > 24)
        out += "...";
    return out + "'";
}

// The text is a view without its line end; the number is kept for error texts.
struct Line {
    int number; // from 1
    std::string_view text;
};

// Splits a model file into lines, refusing what would make a record ambiguous or unsafe.
std::vector<Line> splitLines(std::string_view text, const std::string& file) {
    std::vector<Line> lines;
    std::size_t begin = 0;
    int number = 1;
    auto fail = [&](const std::string& what) {
        throw ModelFileError(file + " line " + std::to_string(number) + ": " + what);
    };
    // Runs one position past the text and treats that as a line feed, so a last line without a
    // line end is stored too.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        const bool end = i == text.size();
        const char c = end ? '\n' : text[i];
        if (c == '\0')
            fail("contains a NUL byte");
        if (c == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))
            fail("line ends with CR alone; use LF or CR LF line ends");
        if (c != '\n')
            continue;
        std::size_t stop = i;
        // The CR of a CR LF pair is dropped before the length is measured, so it does not count
        // towards the limit.
        if (stop > begin && text[stop - 1] == '\r')
            --stop;
        if (stop - begin > static_cast<std::size_t>(kMaxLineLength))
            fail("longer than " + std::to_string(kMaxLineLength) + " characters");
        // A line feed at the very end opens no further line: "a\nb\n" gives two lines, and an
        // empty text gives none.
        if (!(end && begin == text.size()))
            lines.push_back({number, text.substr(begin, stop - begin)});
        begin = i + 1;
        ++number;
    }
    return lines;
}

// The records of a file: line 2 holds their count, they start on line 4.
class RecordFile {
public:
    // file_ must stay declared before lines_: members are initialised in that order, and
    // splitLines needs the name for its error texts.
    RecordFile(std::string_view text, std::string file, int32_t max_count)
        : file_(std::move(file)), lines_(splitLines(text, file_)) {
        if (lines_.size() < 2)
            throw ModelFileError(file_ + " line 2: record count missing");
        const std::string_view count_text = trim(lines_[1].text);
        if (!parseInt32(count_text, count_) || count_ < 0)
            throw ModelFileError(file_ + " line 2: record count " + quoted(count_text) +
                                 " is not a whole number of 0 or more");
        if (count_ > max_count)
            throw ModelFileError(file_ + " line 2: record count " + std::to_string(count_) +
                                 " is over the limit of " + std::to_string(max_count));
        const std::size_t needed = 3 + static_cast<std::size_t>(count_);
        if (lines_.size() < needed)
            throw ModelFileError(file_ + " line " + std::to_string(lines_.size() + 1) +
                                 ": file ends after " +
                                 std::to_string(lines_.size() < 3 ? 0 : lines_.size() - 3) +
                                 " records, line 2 announces " + std::to_string(count_));
        // Blank lines after the last record are accepted; anything else there means that the count
        // and the records disagree.
        for (std::size_t i = needed; i < lines_.size(); ++i)
            if (!trim(lines_[i].text).empty())
                throw ModelFileError(file_ + " line " + std::to_string(lines_[i].number) +
                                     ": more records than the count of " + std::to_string(count_) +
                                     " on line 2");
    }

    int32_t count() const { return count_; }
    const std::string& file() const { return file_; }
    const Line& record(int32_t i) const { return lines_[3 + static_cast<std::size_t>(i)]; }

private:
    std::string file_;
    std::vector<Line> lines_;
    int32_t count_ = 0;
};

// Digits with an optional fraction: no sign, no exponent.
bool parseDecimal(std::string_view text, double& out) {
    if (text.empty())
        return false;
    // from_chars alone would also take a leading minus, "inf" and "nan". A second point gets
    // through this loop, but then from_chars stops early and the end check below refuses it.
    for (char c : text)
        if ((c < '0' || c > '9') && c != '.')
            return false;
    const auto [end, ec] =
        std::from_chars(text.data(), text.data() + text.size(), out, std::chars_format::fixed);
    return ec == std::errc() && end == text.data() + text.size();
}

// Why a field is not a decimal number from 0 to max: not a number at all, negative, or too
// large. what names the kind of number; unit follows the limit.
std::string numberProblem(std::string_view text, double max, const char* what, const char* unit) {
    std::string copy(text);
    if (const auto comma = copy.find(','); comma != std::string::npos)
        copy[comma] = '.';
    // The sign is taken off before the trial parse, so "-5" is reported as negative but "-x" as
    // not a number.
    const std::string_view digits = copy.starts_with('-') ? std::string_view(copy).substr(1) : copy;
    double ignored = 0;
    if (!parseDecimal(digits, ignored))
        return quoted(text) + " is not " + what;
    if (copy.starts_with('-'))
        return quoted(text) + " is negative";
    return quoted(text) + " is over the limit of " + std::to_string(static_cast<int64_t>(max)) +
           unit;
}

// The named fields of one record line, each of which must be followed by a TAB.
class Record {
public:
    Record(const RecordFile& file, const Line& line, std::initializer_list<const char*> names)
        : file_(file), line_(line), names_(names) {
        std::string_view rest = line.text;
        for (std::size_t i = 0; i < names_.size(); ++i) {
            const auto tab = rest.find('\t');
            // The last named field needs its TAB as well. An empty rest means that the line ended
            // before this field; otherwise the text is there but nothing closes it. fail can
            // already be called here because file_, line_ and names_ are set before the body runs.
            if (tab == std::string_view::npos)
                fail(static_cast<int>(i), rest.empty() ? "missing" : "not followed by a TAB");
            fields_.push_back(rest.substr(0, tab));
            rest.remove_prefix(tab + 1);
        }
    }

    // Blanks around a value are dropped, so padded columns are accepted. The field index counts
    // from 0 and must be below the number of names.
    std::string_view text(int field) const {
        return trim(fields_[static_cast<std::size_t>(field)]);
    }

    int32_t integer(int field, int32_t min, int32_t max) const {
        int32_t value = 0;
        if (!parseInt32(text(field), value))
            fail(field, quoted(text(field)) + " is not a whole number");
        if (value < min || value > max)
            fail(field, std::to_string(value) + " is outside " + std::to_string(min) + " to " +
                            std::to_string(max));
        return value;
    }

    // The limit is given in minutes, but the result is in ticks.
    Ticks minutes(int field, double max_minutes) const {
        Ticks value = 0;
        if (!parseMinutes(text(field), max_minutes, value))
            fail(field, numberProblem(text(field), max_minutes, "a number of minutes", " minutes"));
        return value;
    }

    // Returns tenths, so a field of "1.5" gives 15.
    int32_t flowFactor(int field) const {
        int32_t value = 0;
        if (!parseFlowFactor(text(field), value))
            fail(field, numberProblem(text(field), kMaxFlowFactor, "a flow factor", ""));
        return value;
    }

    // Fields count from 0 in the code and from 1 in the text: fail(4, ...) on a machine-set record
    // reports field 5, the mean time to repair.
    [[noreturn]] void fail(int field, const std::string& what) const {
        throw ModelFileError(file_.file() + " line " + std::to_string(line_.number) + " field " +
                             std::to_string(field + 1) + " (" +
                             names_[static_cast<std::size_t>(field)] + "): " + what);
    }

private:
    // Both are references, so the RecordFile must outlive the Record; the readers' loops make a
    // new Record for each line.
    const RecordFile& file_;
    const Line& line_;
    std::vector<const char*> names_;
    std::vector<std::string_view> fields_;
};

// In ticks this is 1.0e12, far inside the 64 bits of Ticks.
constexpr double kMaxModelMinutes = 1.0e9;

} // namespace

bool parseMinutes(std::string_view text, double max_minutes, Ticks& out) {
    double value = 0;
    if (!parseDecimal(text, value) || !(value <= max_minutes))
        return false;
    // Rounds to the nearest tick: "0.0126" is 12.6 and becomes 13, while "0.0004" becomes 0. out
    // is written only on success.
    out = std::llround(value * static_cast<double>(kTicksPerMinute));
    return true;
}

bool parseFlowFactor(std::string_view text, int32_t& out_x10) {
    std::string copy(text);
    // Only the first comma is replaced, so "1,2,3" still holds a comma and is refused by the
    // parse.
    if (const auto comma = copy.find(','); comma != std::string::npos)
        copy[comma] = '.';
    Ticks thousandths = 0;
    // Borrows the minutes parser: with 1000 ticks to the minute, its result is the factor in
    // thousandths.
    if (!parseMinutes(copy, kMaxFlowFactor, thousandths))
        return false;
    // thousandths / 100, half to even
    Ticks tenths = thousandths / 100;
    const Ticks rest = thousandths % 100;
    // "1.25" gives 1250, so 12 tenths and a rest of 50; 12 is even and stays. "1.35" gives 13 and
    // a rest of 50; 13 is odd and becomes 14.
    if (rest > 50 || (rest == 50 && tenths % 2 == 1))
        ++tenths;
    // Cannot overflow: the limit of 1.0e6 gives 10000000 tenths, which is kMaxFlowFactorX10.
    out_x10 = static_cast<int32_t>(tenths);
    return true;
}

std::vector<ToolsetSpec> parseMachineSet(std::string_view text, const std::string& file_name) {
    const RecordFile file(text, file_name, kMaxToolsets);
    if (file.count() == 0)
        throw ModelFileError(file_name + " line 2: a fab needs at least one toolset");
    std::vector<ToolsetSpec> toolsets;
    for (int32_t i = 0; i < file.count(); ++i) {
        const Record r(file, file.record(i),
                       {"name", "machine count", "dispatch type", "mean time between failures",
                        "mean time to repair"});
        ToolsetSpec t;
        // Copied, because the field is only a view into the caller's text.
        t.name = std::string(r.text(0));
        if (t.name.empty())
            r.fail(0, "empty");
        t.machines = r.integer(1, 1, kMaxMachinesPerToolset);
        t.dispatch_type = r.integer(2, -999, 999);
        t.mean_time_between_failures = r.minutes(3, kMaxModelMinutes);
        t.mean_time_to_repair = r.minutes(4, kMaxModelMinutes);
        // Both times are compared in ticks, after rounding. A time between failures of "0.0004"
        // counts as 0, which means never fails, and then any repair time passes.
        if (t.mean_time_between_failures > 0 && t.mean_time_to_repair == 0)
            r.fail(4, "must be above 0 when the toolset fails");
        toolsets.push_back(std::move(t));
    }
    return toolsets;
}

std::vector<StepSpec> parseRunSheet(std::string_view text, const std::string& file_name,
                                    int32_t toolset_count) {
    const RecordFile file(text, file_name, kMaxSteps);
    if (file.count() == 0)
        throw ModelFileError(file_name + " line 2: a run sheet needs at least one step");
    std::vector<StepSpec> steps;
    for (int32_t i = 0; i < file.count(); ++i) {
        const Record r(
            file, file.record(i),
            {"step number", "toolset", "minutes per lot", "minutes per wafer", "scrap per mille"});
        // Makes a step's number equal to its index in the result; a gap, a duplicate or a swapped
        // pair of lines is refused.
        if (r.integer(0, 0, kMaxSteps - 1) != i)
            r.fail(0, "steps must be numbered 0, 1, 2 ... in order; expected " + std::to_string(i));
        StepSpec s;
        // The machine set must be read first to know the count. With 3 toolsets, 0 to 2 are
        // accepted.
        s.toolset = r.integer(1, 0, toolset_count - 1);
        s.per_lot = r.minutes(2, 1.0e6);
        // Even for a lot of kMaxWafers wafers this limit comes to 1.0e11 ticks, well within range.
        s.per_wafer = r.minutes(3, 1.0e5);
        s.scrap_per_mille = r.integer(4, 0, 1000);
        steps.push_back(s);
    }
    return steps;
}

std::vector<ReleaseRule> parseLotStarts(std::string_view text, const std::string& file_name) {
    // No check for a count of 0 here: a file without release rules is valid and gives an empty
    // result.
    const RecordFile file(text, file_name, kMaxReleaseRules);
    std::vector<ReleaseRule> rules;
    for (int32_t i = 0; i < file.count(); ++i) {
        const Record r(file, file.record(i),
                       {"first start time", "interval", "number of lots", "process", "product",
                        "wafers", "priority", "attribute", "flow factor"});
        ReleaseRule rule;
        rule.first_start = r.minutes(0, kMaxModelMinutes);
        rule.interval = r.minutes(1, kMaxModelMinutes);
        rule.lots = r.integer(2, 0, 10000000);
        // 0 lots means releasing until the end of the run, so that case needs an interval too;
        // only a single lot may have less than a minute, even 0.
        if (rule.lots != 1 && rule.interval < kTicksPerMinute)
            r.fail(1, "must be at least 1 minute when more than one lot is released");
        rule.process = r.integer(3, 0, kMaxProcess);
        rule.product = r.integer(4, 0, 2147483647);
        rule.wafers = r.integer(5, 1, kMaxWafers);
        rule.priority = r.integer(6, kMinPriority, 2147483647);
        // The lowest int32 is written as a difference because 2147483648 by itself does not fit an
        // int.
        rule.attribute = r.integer(7, -2147483647 - 1, 2147483647);
        rule.flow_factor_x10 = r.flowFactor(8);
        rules.push_back(rule);
    }
    return rules;
}

std::string readModelFile(const std::string& path, const std::string& display_name) {
    // A model file is a few kilobytes; a huge one is a mistake, not a model.
    platform::PlainFile file = platform::readPlainFile(path, kMaxModelFileBytes);
    // The size in the text is fixed, so it has to change together with kMaxModelFileBytes.
    if (file.problem != platform::ReadProblem::None)
        throw ModelFileError(display_name + ": " + platform::refusal(file, "larger than 4 MB"));
    // Without the move, returning a member of a local object would copy the whole text.
    return std::move(file.text);
}

} // namespace corvex
