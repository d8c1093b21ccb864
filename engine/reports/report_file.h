// Where reports go and how they are written: whole or not at all.
#pragma once

#include <string>

namespace corvex {

// Why reports cannot be written into folder (empty: the current folder); empty when they can.
std::string outputFolderProblem(const std::string& folder);

// Writes content to path through a temporary file renamed over it; the reason when it failed
// (empty when written).
std::string writeReportFile(const std::string& path, const std::string& content);

} // namespace corvex
