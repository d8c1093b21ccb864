/*
 * Turns the text of a tab-separated file into typed, checked field values. The Table constructor
 * scans the text once, keeps a view of each record line and maps the wanted columns to their
 * places in the header. row() splits a line only when asked and hands its fields to a TableRow in
 * the reader's order, not the file's. The readers of a row build on each other, from text() over
 * required() and number() up to timeSpec(), and a refusal is thrown as TestbedError. Lines and
 * fields are views into the caller's text, so that text must outlive the Table and its rows.
 */
#include "table_file.h"

#include "plain_file.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <sstream>

namespace corvex::smt2020 {
namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

// Tabs count as blank here, so a record line of nothing but tabs is dropped rather than read as a
// row of empty fields.
bool isBlank(std::string_view line) {
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

// Empty fields are kept so that later ones hold their position: "a", tab, tab, "b" gives three
// fields. An empty line gives one empty field.
std::vector<std::string_view> splitTabs(std::string_view line) {
    std::vector<std::string_view> fields;
    for (;;) {
        const auto tab = line.find('\t');
        fields.push_back(trim(line.substr(0, tab)));
        if (tab == std::string_view::npos)
            return fields;
        line.remove_prefix(tab + 1);
    }
}

} // namespace

std::string TableRow::quoted(std::string_view text) {
    std::string out = "'";
    for (char c : text.substr(0, 24)) {
        const auto u = static_cast<unsigned char>(c);
        // Works byte by byte, so a UTF-8 character of two bytes shows as two question marks.
        out += (u < 32 || u > 126 || c == '=') ? '?' : c;
    }
    if (text.size() > 24)
        out += "...";
    return out + "'";
}

std::string_view TableRow::text(int column) const {
    return fields_[static_cast<std::size_t>(column)];
}

std::string_view TableRow::required(int column) const {
    const std::string_view field = text(column);
    if (field.empty())
        fail(column, "missing");
    return field;
}

double TableRow::number(int column, double min, double max) const {
    // Digits and a single point are checked first, then from_chars must consume the whole field. A
    // value out of range for double leaves an error code and is refused as unreadable too.
    const std::string_view field = required(column);
    // from_chars alone would take a sign, "inf" or "nan"
    bool readable = field.find_first_not_of("0123456789.") == std::string_view::npos &&
                    field.find('.') == field.rfind('.') && field != ".";
    double value = 0;
    const char* end = field.data() + field.size();
    if (readable) {
        const auto result = std::from_chars(field.data(), end, value, std::chars_format::fixed);
        readable = result.ec == std::errc() && result.ptr == end;
    }
    if (!readable)
        fail(column, quoted(field) + " is not a number");
    if (value < min || value > max) {
        std::ostringstream range;
        range << quoted(field) << " is outside " << min << " to " << max;
        fail(column, range.str());
    }
    return value;
}

int32_t TableRow::whole(int column, int32_t min, int32_t max) const {
    // The range check in number() comes before the cast, so the value is known to fit int32_t.
    const double value = number(column, min, max);
    if (value != std::floor(value))
        fail(column, quoted(text(column)) + " is not a whole number");
    return static_cast<int32_t>(value);
}

Ticks TableRow::duration(int value, int unit) const {
    const double minutes_per_unit =
        choice<double>(unit, {{"sec", 1.0 / 60.0}, {"min", 1.0}, {"hr", 60.0}, {"day", 1440.0}});
    // The limit is converted to the column's unit, so the product stays within kMaxTestbedMinutes:
    // for "hr" the amount may reach 1.0e8 / 60. Rounding happens once, at the end: 1.5 hr becomes
    // 90 minutes, then 90 * kTicksPerMinute ticks.
    const double amount = number(value, 0, kMaxTestbedMinutes / minutes_per_unit);
    return std::llround(amount * minutes_per_unit * static_cast<double>(kTicksPerMinute));
}

TimeSpec TableRow::timeSpec(int kind, int mean, int spread, int unit) const {
    TimeSpec times;
    times.kind = choice<TimeSpec::Kind>(kind, {{"constant", TimeSpec::Kind::Constant},
                                               {"uniform", TimeSpec::Kind::Uniform},
                                               {"exponential", TimeSpec::Kind::Exponential}});
    times.mean = duration(mean, unit);
    // For the other kinds the spread column is not even read, so its content cannot cause a
    // refusal.
    if (times.kind != TimeSpec::Kind::Uniform)
        return times;
    // Must precede the use of `spread` as an index. The error names the kind column because there
    // is no spread column to point to.
    if (spread < 0)
        fail(kind, "a uniform distribution needs a second parameter, which this file has not");
    times.spread = duration(spread, unit);
    if (times.spread > times.mean)
        fail(spread, quoted(text(spread)) + " is larger than the mean; times would be negative");
    return times;
}

std::string TableRow::newName(int column, NameIndex& index, int32_t position) const {
    std::string name(required(column));
    // emplace leaves an existing entry untouched and reports false, which is how a duplicate
    // shows.
    if (!index.emplace(name, position).second)
        fail(column, quoted(name) + " is named twice");
    return name;
}

int32_t TableRow::lookup(int column, const NameIndex& index, std::string_view what) const {
    const std::string_view name = required(column);
    const auto found = index.find(name);
    if (found == index.end())
        fail(column, quoted(name) + " is no known " + std::string(what));
    return found->second;
}

// Gives the column's place in the file, counted from 1, not the reader's own column index.
void TableRow::fail(int column, const std::string& what) const {
    throw TestbedError(table_.file() + " line " + std::to_string(line_) + " column " +
                       std::to_string(table_.headerPosition(column)) + " (" +
                       std::string(table_.columnName(column)) + "): " + what);
}

void TableRow::failChoice(int column, std::string_view field, const std::string& allowed) const {
    fail(column, quoted(field) + " is none of " + allowed);
}

Table::Table(std::string_view text, std::string file, std::vector<std::string_view> columns)
    : file_(std::move(file)), columns_(std::move(columns)) {
    std::size_t begin = 0;
    int number = 1;
    std::string_view header;
    // Runs one step past the text and treats the end as a line feed, so a last line without one is
    // still taken. If the text does end in a line feed, the extra empty line is dropped as blank.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        const bool end = i == text.size();
        const char c = end ? '\n' : text[i];
        if (c == '\0')
            fail(number, "contains a NUL byte");
        // A CR as the very last character is refused as well, since no LF follows it.
        if (c == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))
            fail(number, "line ends with CR alone; use LF or CR LF line ends");
        if (c != '\n')
            continue;
        std::size_t stop = i;
        if (stop > begin && text[stop - 1] == '\r')
            --stop;
        // Measured without the line end, and applied to the header and to blank lines too.
        if (stop - begin > kMaxTestbedLine)
            fail(number, "longer than " + std::to_string(kMaxTestbedLine) + " characters");
        const std::string_view line = text.substr(begin, stop - begin);
        if (number == 1)
            header = line;
        else if (!isBlank(line))
            lines_.push_back({number, line});
        begin = i + 1;
        // Blank lines are counted although they are not stored, so error texts match the line
        // numbers of the file.
        ++number;
    }
    if (isBlank(header))
        fail(1, "the header row naming the columns is missing");
    const std::vector<std::string_view> names = splitTabs(header);
    header_columns_ = static_cast<int>(names.size());
    for (std::string_view wanted : columns_) {
        int found = -1;
        // Goes on after a match to detect a second one. Only wanted columns are checked; an
        // ignored column may appear twice.
        for (int k = 0; k < header_columns_; ++k) {
            if (names[static_cast<std::size_t>(k)] != wanted)
                continue;
            if (found >= 0)
                fail(1, "column " + std::string(wanted) + " appears twice in the header");
            found = k;
        }
        if (found < 0)
            fail(1, "the header has no column " + std::string(wanted));
        positions_.push_back(found);
    }
}

TableRow Table::row(std::size_t i) const {
    const Line& line = lines_[i];
    const std::vector<std::string_view> fields = splitTabs(line.text);
    // A trailing tab counts as one more field, so it is refused on a line that already fills all
    // header columns. A shorter line is accepted and its absent fields read as empty.
    if (static_cast<int>(fields.size()) > header_columns_)
        fail(line.number, "has " + std::to_string(fields.size()) + " columns, the header " +
                              std::to_string(header_columns_));
    std::vector<std::string_view> wanted;
    wanted.reserve(positions_.size());
    for (int position : positions_)
        wanted.push_back(position < static_cast<int>(fields.size())
                             ? fields[static_cast<std::size_t>(position)]
                             : std::string_view());
    // The row keeps a reference to this Table for its error texts, so it must not outlive it.
    return TableRow(*this, line.number, std::move(wanted));
}

void Table::fail(int line, const std::string& what) const {
    throw TestbedError(file_ + " line " + std::to_string(line) + ": " + what);
}

std::string readTestbedFile(const std::string& path, const std::string& display_name) {
    platform::PlainFile file = platform::readPlainFile(path, kMaxTestbedFile);
    if (file.problem != platform::ReadProblem::None)
        throw TestbedError(
            display_name + ": " +
            platform::refusal(file,
                              "larger than " + std::to_string(kMaxTestbedFile >> 20u) + " MB"));
    // A member of a local object is not moved implicitly on return; without std::move the whole
    // text would be copied.
    return std::move(file.text);
}

} // namespace corvex::smt2020
