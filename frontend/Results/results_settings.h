// The results window's one setting in the program's settings file: whether it opens by itself
// after an interactive Final output (section "Results", key "OpenAfterFinalOutput", "1" or "0";
// on when absent).
#pragma once

#include <string>

namespace results {

bool openAfterFinalOutput(const std::string& settingsFile);
// Returns false with the system's reason in `error`.
bool setOpenAfterFinalOutput(const std::string& settingsFile, bool on, std::string& error);

} // namespace results
