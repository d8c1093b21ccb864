// The lot-status file that the load-data window imports, and the flow-factor conversion of
// its lot row. Plain C++: the window passes the system's decimal separator in.
//
// File: line 2 holds the status-file number; lines 3 to 5 are headings; from line 6 on, one lot
// per line unless the line contains "ready" or "scrap". A lot line is split at TABs, a separator
// being a TAB with every following character below 33; fields 2 to 8 are start time, priority,
// process, product, wafers, attribute and step, field 10 the flow factor, and each of the
// fields 1 to 10 is followed by a separator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lotstatus {

// What _Corvex_LoadLot takes besides the status-file number and the save flag.
struct Lot {
    int32_t startTime = 0;
    int32_t priority = 0;
    int32_t process = 0;
    int32_t product = 0;
    int32_t wafers = 0;
    int32_t attribute = 0;
    int32_t step = 0;
    int32_t flowFactorX10 = 0;
    bool operator==(const Lot&) const = default;
};

// A real number with the system's decimal separator, or with a point where that separator is
// a comma; times 10, rounded to the nearest integer with a half to the even neighbour (1.25
// gives 12, 0.75 gives 8). nullopt when the text does not convert or the result leaves the
// 32-bit range.
std::optional<int32_t> flowFactorTimes10(std::string_view text, char decimalSeparator);
// "'abc' is not a valid floating point value"
std::string notAFlowFactorMessage(std::string_view text);
// The flow factor of a value times 10 as a real-number text, as the lot row shows it: 12 gives
// "1.2", 30 gives "3", -5 gives "-0.5".
std::string flowFactorText(int32_t flowFactorX10, char decimalSeparator);

// Lines that describe finished lots; exact, case-sensitive.
bool isFinishedLot(std::string_view line);

struct LineReading {
    std::optional<Lot> lot;
    std::string error; // which field failed and why, when lot is empty
};
LineReading readLotLine(std::string_view line, char decimalSeparator);

// Lot-status files of the largest fabs are a few megabytes.
constexpr std::size_t kMaxFileBytes = 64u << 20;
// Line 6, counted from 0.
constexpr std::size_t kFirstLotLine = 5;

struct Reading {
    int32_t statusFileNumber = 0;
    std::vector<Lot> lots; // from the lot lines before the first bad one, in file order
    std::string error;     // the first bad line or a missing number, naming the file
};
// The lots of a file's text; `path` only names the file in the error.
Reading readLotStatus(std::string_view text, std::string_view path, char decimalSeparator);

} // namespace lotstatus
