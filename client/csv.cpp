/*
 * Joins fields into one CSV line, and splits a CSV text into records in a single pass over its
 * characters. The reader switches between a quoted and an unquoted state, and endRecord moves the
 * finished field and record out and resets both.
 */
#include "csv.h"

namespace csv {

std::string record(const std::vector<std::string>& fields) {
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += ',';
        const std::string& f = fields[i];
        if (f.find_first_of(",\"\r\n") == std::string::npos) {
            line += f;
            continue;
        }
        line += '"';
        for (char c : f) {
            if (c == '"')
                line += '"';
            line += c;
        }
        line += '"';
    }
    return line;
}

std::optional<std::vector<std::vector<std::string>>> records(std::string_view text,
                                                             std::vector<std::size_t>* lines) {
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (text.starts_with(kByteOrderMark))
        text.remove_prefix(kByteOrderMark.size());
    if (lines != nullptr)
        lines->clear();
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> record;
    std::string field;
    bool quoted = false;
    // Tells an empty field from no field at all: a line holding just "" gives a record with one
    // empty field, an empty line gives no record.
    bool fieldStarted = false;
    std::size_t line = 1;
    std::size_t recordLine = 1;
    const auto endRecord = [&] {
        record.push_back(std::move(field));
        records.push_back(std::move(record));
        if (lines != nullptr)
            lines->push_back(recordLine);
        field.clear();
        record.clear();
        fieldStarted = false;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c != '"') {
                line += c == '\n' ? 1 : 0;
                field += c;
            } else if (i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else {
                quoted = false;
            }
        } else if (c == '"') {
            quoted = true;
            fieldStarted = true;
        } else if (c == ',') {
            record.push_back(std::move(field));
            field.clear();
            // A comma promises another field, so "a," gives two fields, the second empty.
            fieldStarted = true;
        } else if (c == '\n' || c == '\r') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            if (fieldStarted || !record.empty())
                endRecord();
            recordLine = ++line;
        } else {
            field += c;
            fieldStarted = true;
        }
    }
    if (quoted)
        return std::nullopt;
    // The last record may lack a line end.
    if (fieldStarted || !record.empty())
        endRecord();
    return records;
}

} // namespace csv
