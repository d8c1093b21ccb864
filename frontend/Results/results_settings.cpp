/*
 * Reads and writes one on/off flag in a settings file; the setter loads the file first, so that
 * its other entries are there to be saved again.
 */
#include "results_settings.h"

#include "profile_file.h"

namespace results {

namespace {
constexpr const char* kSection = "Results";
constexpr const char* kKey = "OpenAfterFinalOutput";
} // namespace

bool openAfterFinalOutput(const std::string& settingsFile) {
    const auto value = platform::ProfileFile::load(settingsFile).value(kSection, kKey);
    // An absent value, or one other than "0", counts as on.
    return !value || *value != "0";
}

bool setOpenAfterFinalOutput(const std::string& settingsFile, bool on, std::string& error) {
    platform::ProfileFile file = platform::ProfileFile::load(settingsFile);
    file.setValue(kSection, kKey, on ? "1" : "0");
    return file.save(settingsFile, error);
}

} // namespace results
