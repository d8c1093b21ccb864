// The machine-set file and the tool-count limits file for a testbed, so that the front end's
// tool-count optimiser and its readers work on it unchanged: one line per tool group, in the
// order of tool.txt.1l, with its tool count. Both files have CR LF line ends, like every file
// the front end reads.
#pragma once

#include "testbed.h"

#include <cstdint>
#include <string>
#include <vector>

namespace corvex::smt2020 {

// The tool counts only: dispatch type 0 and no breakdowns, as the testbed's own rules and
// calendars apply to it.
std::string machineSetText(const Testbed& testbed);

// Minimum 1, maximum twice the count (at most 999), start count the count, and a price of
// kPlaceholderToolPrice per tool, as the testbed publishes no prices. Waiting places (location
// "Delay") are no tools: their count stays and costs nothing.
constexpr int32_t kPlaceholderToolPrice = 1000000;
std::string toolCountLimitsText(const Testbed& testbed);

// Writes NAME.mset and NAME.opti into `folder`, each only when it does not exist yet, so that
// counts a user has edited survive; returns the paths written. NAME must be a plain name
// without a dot, as the optimiser finds the limits file by cutting the machine-set file's
// name at its first dot. Throws TestbedError when it is not, or when a file cannot be written.
std::vector<std::string> writeMachineSetFiles(const Testbed& testbed, const std::string& folder,
                                              const std::string& name);

} // namespace corvex::smt2020
