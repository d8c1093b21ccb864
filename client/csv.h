// CSV as the clients write and read it: "," between fields, a field quoted where it holds a
// comma, a quote or a line end, quotes doubled inside.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace csv {

// The fields of one record, without a line end.
std::string record(const std::vector<std::string>& fields);
// The records of a CSV text, lines ending in LF or CR LF; nullopt when a quote is not closed.
std::optional<std::vector<std::vector<std::string>>> records(std::string_view text);

} // namespace csv
