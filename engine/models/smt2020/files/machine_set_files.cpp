/*
 * Turns a testbed into two CR LF text files for the front end, one with tool counts and one with
 * the limits for each count. The two text functions build the contents from the tool groups alone
 * and touch no disk, both through recordFile, so their layout stays the same. writeMachineSetFiles
 * checks the name and the folder first, then passes each text to writeNew, which leaves an
 * existing file as it is and notes only the paths it wrote.
 */
#include "machine_set_files.h"

#include "corvex5.h"
#include "table_file.h"

#include "atomic_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace corvex::smt2020 {
namespace {

namespace fs = std::filesystem;

constexpr int32_t kMaxToolCount = CORVEX_MAX_MACHINES;

// Matches the location exactly; toolCountLimitsText pins the count of such a group and prices it
// at 0.
bool isWaitingPlace(const ToolGroup& group) {
    return group.location == "Delay";
}

// Heading, count, column names, then one record per tool group; every field ends with a TAB.
std::string recordFile(const std::string& heading, const std::string& columns,
                       const std::vector<std::vector<std::string>>& records) {
    // Each record brings its own line end in front, so the column names need none here and the
    // last record gets its own at the return.
    std::string text = heading + "\r\n" + std::to_string(records.size()) + "\r\n" + columns;
    for (const auto& record : records) {
        text += "\r\n";
        for (const std::string& field : record)
            text += field + '\t';
    }
    return text + "\r\n";
}

void writeNew(const fs::path& path, const std::string& text, std::vector<std::string>& written) {
    const int error = platform::writeFileAtomically(path.string(), text, platform::Existing::Keep);
    // With Existing::Keep a file that is already there comes back as EEXIST; that is a normal
    // outcome, and the path stays out of the returned list.
    if (error == EEXIST)
        return;
    if (error != 0)
        throw TestbedError(path.string() + ": cannot be written: " + std::strerror(error));
    written.push_back(path.string());
}

} // namespace

std::string machineSetText(const Testbed& testbed) {
    std::vector<std::vector<std::string>> records;
    for (const ToolGroup& g : testbed.tool_groups)
        records.push_back({g.name, std::to_string(g.tools), "0", "0", "0"});
    return recordFile("Corvex5 machine set: " + testbed.name + " (tool counts of tool.txt.1l)",
                      "name\tmachines\tdispatch type\tmean time between failures\t"
                      "mean time to repair\t",
                      records);
}

std::string toolCountLimitsText(const Testbed& testbed) {
    std::vector<std::vector<std::string>> records;
    for (const ToolGroup& g : testbed.tool_groups) {
        const bool fixed = isWaitingPlace(g);
        // A group of 3 tools gets the range 1 to 6; a waiting place with 3 gets 3 to 3.
        const int32_t maximum = fixed ? g.tools : std::min(2 * g.tools, kMaxToolCount);
        records.push_back({g.name, std::to_string(fixed ? g.tools : 1), std::to_string(maximum),
                           std::to_string(g.tools),
                           std::to_string(fixed ? 0 : kPlaceholderToolPrice)});
    }
    return recordFile("Corvex5 tool-count limits: " + testbed.name + " (placeholder prices)",
                      "name\tminimum\tmaximum\tstart count\tmachine price\t", records);
}

std::vector<std::string> writeMachineSetFiles(const Testbed& testbed, const std::string& folder,
                                              const std::string& name) {
    // Refusing separators and dots also keeps both files inside the folder, as a name like ".."
    // cannot pass.
    if (name.empty() || name.find_first_of("./\\:") != std::string::npos)
        throw TestbedError(TableRow::quoted(name) + " is no plain file name without a dot");
    std::error_code ec;
    // The overload with an error code returns false instead of throwing, so a folder that cannot
    // be examined also ends in a TestbedError.
    if (!fs::is_directory(folder, ec))
        throw TestbedError(folder + ": no such folder");
    std::vector<std::string> written;
    // If the second file fails, the first stays on disk; a later call keeps it and writes just the
    // one still absent.
    writeNew(fs::path(folder) / (name + ".mset"), machineSetText(testbed), written);
    writeNew(fs::path(folder) / (name + ".opti"), toolCountLimitsText(testbed), written);
    return written;
}

} // namespace corvex::smt2020
