// Readers of the flags that the front end takes from the engine command line. A flag counts
// wherever it stands, also at the end of a longer word, as long as a blank follows it; the
// first such occurrence wins.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace flags {

template <typename T> struct FlagValue {
    T value;
    // Set when the flag was found but its value could not be read; value is then the default
    // and message the text to show the user.
    std::string message;
    bool unreadable() const { return !message.empty(); }
};

FlagValue<int32_t> totalSimulationTime(std::string_view commandLine); // -t, default 200000
FlagValue<int32_t> warmUpTime(std::string_view commandLine);          // -use, default 0
FlagValue<std::string> machineSetFile(std::string_view commandLine);  // -in_mset, default ""
FlagValue<std::string> outputName(std::string_view commandLine);      // -out, default ""

constexpr int32_t kDefaultTotalSimulationTime = 200000;

} // namespace flags
