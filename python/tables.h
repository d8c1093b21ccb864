// A result table's CSV text as typed columns, for numpy: numbers typed as pandas.read_csv types
// them, so that a table read here and one read from the written file compare equal; names stay
// text even where they look like numbers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvex::python {

struct Column {
    // Integer: every field a whole number. Real: numbers, an empty field as NaN. Text: the rest,
    // and the columns that hold names whatever they look like.
    enum class Kind { Integer, Real, Text };
    std::string name;
    Kind kind = Kind::Real;
    std::vector<int64_t> integers;
    std::vector<double> reals;
    std::vector<std::string> texts;

    std::size_t size() const;
};

// The columns as results::readColumns reads them, `file` naming the table in its messages;
// throws results::TableError.
std::vector<Column> typedColumns(std::string_view csv_text, const std::string& file);

} // namespace corvex::python
