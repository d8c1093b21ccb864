// CSV as the clients write and read it: "," between fields, a field quoted where it holds a
// comma, a quote or a line end, quotes doubled inside.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace csv {

// The fields of one record, without a line end.
std::string record(const std::vector<std::string>& fields);
// The records of a CSV text, lines ending in LF or CR LF; nullopt when a quote is not closed.
// A UTF-8 byte-order mark before the first record and empty lines are skipped, so that the
// records take memory and time in proportion to the fields of the text. `lines`, when given,
// gets the line (from 1) on which each record begins.
std::optional<std::vector<std::vector<std::string>>>
records(std::string_view text, std::vector<std::size_t>* lines = nullptr);

} // namespace csv
