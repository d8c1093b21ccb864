// Readers for the model files: the machine-set file, run sheets and the lot-start file.
//
// Every file has a heading on line 1, a record count on line 2 and a heading on line 3, then
// one record per line. A record's named fields are each followed by a TAB; further fields are
// ignored. The readers take the whole text, so they are tested and fuzzed without files.
#pragma once

#include "kernel/sim_time.h"
#include "models/common/limits.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace corvex {

// A model file that cannot be used; what() names the file, the line and the field.
class ModelFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

constexpr int32_t kMaxLineLength = 255;
constexpr int32_t kMaxProcess = 999999;
constexpr int32_t kMaxReleaseRules = 10000;
constexpr double kMaxFlowFactor = 1.0e6;
// A lot's values have one range whichever way the lot comes in: the lot-start file, a lot
// command, a loaded lot or a priority change.
constexpr int32_t kMinPriority = -2147483647;
constexpr int32_t kMaxFlowFactorX10 = 10000000;
constexpr std::size_t kMaxModelFileBytes = std::size_t{4} << 20;

struct ToolsetSpec {
    std::string name;
    int32_t machines = 1;
    int32_t dispatch_type = 0;
    Ticks mean_time_between_failures = 0; // 0: never fails
    Ticks mean_time_to_repair = 0;
};

struct StepSpec {
    int32_t toolset = 0;
    Ticks per_lot = 0;
    Ticks per_wafer = 0;
    int32_t scrap_per_mille = 0;
};

struct ReleaseRule {
    Ticks first_start = 0;
    Ticks interval = 0;
    int32_t lots = 0; // 0: until the end of the run
    int32_t process = 0;
    int32_t product = 0;
    int32_t wafers = 25;
    int32_t priority = 0;
    int32_t attribute = 0;
    int32_t flow_factor_x10 = 0;
};

std::vector<ToolsetSpec> parseMachineSet(std::string_view text, const std::string& file_name);
// toolset_count bounds the toolset of every step.
std::vector<StepSpec> parseRunSheet(std::string_view text, const std::string& file_name,
                                    int32_t toolset_count);
std::vector<ReleaseRule> parseLotStarts(std::string_view text, const std::string& file_name);

// Reads a whole model file of at most kMaxModelFileBytes; display_name is what error texts
// call it. Anything but a plain file is refused by what it is.
std::string readModelFile(const std::string& path, const std::string& display_name);

// Minutes given as text (a decimal number with an optional fraction) to ticks; false when the
// text is not such a number or lies outside 0..max_minutes.
bool parseMinutes(std::string_view text, double max_minutes, Ticks& out);
// A whole number in int32 range: optional sign and decimal digits, nothing else.
bool parseInt32(std::string_view text, int32_t& out);
// A flow factor such as "1.5" (a comma also serves as the decimal separator) in tenths,
// rounded half to even; false when not a number or negative.
bool parseFlowFactor(std::string_view text, int32_t& out_x10);

} // namespace corvex
