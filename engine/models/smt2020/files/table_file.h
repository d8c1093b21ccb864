// The testbed's file format: tab-separated text with a header row naming the columns. A
// reader asks for its columns by name, so their order does not matter and further columns are
// ignored; every refusal names the file, the line and the column.
#pragma once

#include "testbed.h"

#include <cstdint>
#include <initializer_list>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvex::smt2020 {

// A testbed file that cannot be used; what() names the file, the line and the column.
class TestbedError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

constexpr std::size_t kMaxTestbedLine = 1000;       // the official files stay under 250
constexpr std::size_t kMaxTestbedFile = 16u << 20u; // the largest official file has 183 kB
constexpr double kMaxTestbedMinutes = 1.0e8;        // about 190 years

// Name to index, for the references between files.
using NameIndex = std::map<std::string, int32_t, std::less<>>;

class Table;

// One record line; a column index is the position of its name in the reader's list.
class TableRow {
public:
    TableRow(const Table& table, int line, std::vector<std::string_view> fields)
        : table_(table), line_(line), fields_(std::move(fields)) {}

    int line() const { return line_; }
    // The field without surrounding blanks; empty when the line ends before it.
    std::string_view text(int column) const;
    // The field, which must not be empty.
    std::string_view required(int column) const;
    // A decimal number such as "12" or "0.906": digits with at most one point.
    double number(int column, double min, double max) const;
    // A whole number; "9.0" reads as 9, as the tool file writes its counts.
    int32_t whole(int column, int32_t min, int32_t max) const;
    // A value column and a unit column ("sec", "min", "hr", "day") as ticks.
    Ticks duration(int value, int unit) const;
    // A distribution ("constant", "uniform", "exponential"), its mean and, for "uniform", its
    // second parameter (spread < 0: the file has no such column), all in the unit column's unit.
    TimeSpec timeSpec(int kind, int mean, int spread, int unit) const;
    // The field must be one of the given words; returns the value paired with it.
    template <typename T>
    T choice(int column, std::initializer_list<std::pair<std::string_view, T>> words) const {
        return word(column, text(column), words);
    }
    // The same for a part of the field, such as one entry of a list.
    template <typename T>
    T word(int column, std::string_view part,
           std::initializer_list<std::pair<std::string_view, T>> words) const {
        for (const auto& [name, value] : words)
            if (part == name)
                return value;
        failChoice(column, part, wordList(words));
    }

    // The field as a new entry of `index`, at `position`; a name seen before is refused.
    std::string newName(int column, NameIndex& index, int32_t position) const;
    // The entry of `index` the field names; `what` says what kind of name it is.
    int32_t lookup(int column, const NameIndex& index, std::string_view what) const;

    [[noreturn]] void fail(int column, const std::string& what) const;
    // A field shown inside an error text: short, printable, and without '='.
    static std::string quoted(std::string_view text);

private:
    template <typename T>
    static std::string wordList(std::initializer_list<std::pair<std::string_view, T>> words) {
        std::string list;
        for (const auto& word : words)
            list += (list.empty() ? "" : ", ") + quoted(word.first);
        return list;
    }
    [[noreturn]] void failChoice(int column, std::string_view field,
                                 const std::string& allowed) const;

    const Table& table_;
    int line_;
    std::vector<std::string_view> fields_; // by the reader's column index
};

class Table {
public:
    // Splits the text into lines and reads the header; every name in `columns` must be there.
    Table(std::string_view text, std::string file, std::vector<std::string_view> columns);

    const std::string& file() const { return file_; }
    std::string_view columnName(int column) const {
        return columns_[static_cast<std::size_t>(column)];
    }
    int headerPosition(int column) const {
        return positions_[static_cast<std::size_t>(column)] + 1;
    }
    std::size_t size() const { return lines_.size(); }
    TableRow row(std::size_t i) const;

    [[noreturn]] void fail(int line, const std::string& what) const;

private:
    struct Line {
        int number;
        std::string_view text;
    };
    std::string file_;
    std::vector<std::string_view> columns_;
    std::vector<int> positions_; // of each wanted column in the header, from 0
    int header_columns_ = 0;
    std::vector<Line> lines_; // the records, blank lines left out
};

// Reads a whole testbed file; `display_name` is what error texts call it.
std::string readTestbedFile(const std::string& path, const std::string& display_name);

} // namespace corvex::smt2020
