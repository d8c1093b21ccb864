/*
 * Turns the text columns that results::readColumns cuts from a CSV text into integer, real or text
 * columns. typedColumns hands each column to typed, which scans the fields to choose the kind and
 * then converts them for good, so a single field can decide the type of its whole column.
 */
#include "tables.h"

#include "result_tables.h"

#include <charconv>
#include <limits>

namespace corvex::python {

namespace {

// Names, not figures: an output name "2024" stays a text.
bool isNameColumn(std::string_view name) {
    for (std::string_view n : {"model", "name", "warning", "lot", "class"})
        if (name == n)
            return true;
    return false;
}

bool readInteger(const std::string& field, int64_t& out) {
    const char* end = field.data() + field.size();
    const auto [at, ec] = std::from_chars(field.data(), end, out);
    // Demanding at == end refuses a number with something after it: neither "12 " nor "12x" is an
    // integer.
    return !field.empty() && ec == std::errc() && at == end;
}

bool readReal(const std::string& field, double& out) {
    const char* end = field.data() + field.size();
    const auto [at, ec] = std::from_chars(field.data(), end, out);
    return !field.empty() && ec == std::errc() && at == end;
}

Column typed(std::string name, std::vector<std::string> fields) {
    Column c;
    c.name = std::move(name);
    // A column without rows is no integer column and so ends as Real, or as Text if its name is in
    // the list.
    bool integers = !fields.empty();
    bool numbers = true;
    if (isNameColumn(c.name))
        numbers = false;
    for (std::size_t i = 0; i < fields.size() && numbers; ++i) {
        int64_t whole = 0;
        double real = 0;
        if (integers && readInteger(fields[i], whole))
            continue;
        // Once a field fails as int64_t, the later ones are tried as reals alone: "1", "", "2.5"
        // becomes 1, NaN, 2.5, and 9223372036854775808, one too large, makes a Real column.
        integers = false;
        numbers = fields[i].empty() || readReal(fields[i], real);
    }
    if (!numbers) {
        c.kind = Column::Kind::Text;
        c.texts = std::move(fields);
    } else if (integers) {
        c.kind = Column::Kind::Integer;
        c.integers.resize(fields.size());
        for (std::size_t i = 0; i < fields.size(); ++i)
            readInteger(fields[i], c.integers[i]);
    } else {
        c.kind = Column::Kind::Real;
        c.reals.resize(fields.size());
        for (std::size_t i = 0; i < fields.size(); ++i)
            if (!readReal(fields[i], c.reals[i]))
                c.reals[i] = std::numeric_limits<double>::quiet_NaN();
    }
    return c;
}

} // namespace

std::size_t Column::size() const {
    switch (kind) {
    case Kind::Integer:
        return integers.size();
    case Kind::Real:
        return reals.size();
    case Kind::Text:
        return texts.size();
    }
    return 0;
}

std::vector<Column> typedColumns(std::string_view csv_text, const std::string& file) {
    std::vector<Column> columns;
    for (::results::TextColumn& column : ::results::readColumns(csv_text, file))
        columns.push_back(typed(std::move(column.name), std::move(column.fields)));
    return columns;
}

} // namespace corvex::python
