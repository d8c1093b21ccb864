/*
 * Checks the output folder, writes the reports and tables of a run into it, sums up its input
 * files and opens and closes its trace. Writing goes through writeReportFile(), which returns the
 * problem as text, empty on success; the functions above it pass that text to the messenger and
 * return a bool. An empty folder name means the current folder throughout.
 */
#include "report_file.h"

#include "atomic_file.h"
#include "models/common/model_files.h"
#include "plain_file.h"
#include "results/result_tables.h"
#include "sha256.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iterator>

#include <sys/stat.h>
#include <unistd.h>

namespace corvex {

namespace {

// An input file larger than this is no model file; its checksum says "unreadable".
constexpr std::size_t kMaxInputBytes = std::size_t{1} << 30;

} // namespace

// Returns an empty text when the folder can be used, otherwise a message ready to show.
std::string outputFolderProblem(const std::string& folder) {
    const std::string shown = folder.empty() ? "the current folder" : "the output folder " + folder;
    const std::string path = folder.empty() ? "." : folder;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return errno == ENOENT ? shown + " does not exist"
                               : shown + " cannot be reached: " + std::strerror(errno);
    if (!S_ISDIR(info.st_mode))
        return shown + " is not a folder";
    // Creating a file in a folder takes both write and search permission, so either one alone is
    // not enough.
    if (::access(path.c_str(), W_OK | X_OK) != 0)
        return shown + " cannot be written: " + std::strerror(errno);
    return {};
}

// Never a half-written report where the previous one was (platform::writeFileAtomically).
std::string writeReportFile(const std::string& path, const std::string& content) {
    // The error number comes back as the return value, so the message does not depend on errno.
    if (const int error = platform::writeFileAtomically(path, content); error != 0)
        return "Could not write " + path + ": " + std::strerror(error);
    return {};
}

// Adds a slash only where one is needed: "out" and "out/" both give "out/a.txt" for "a.txt", and
// an empty folder gives the bare name.
std::string joinPath(const std::string& folder, const std::string& name) {
    if (folder.empty())
        return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

bool writeReportAndTell(const std::string& folder, const std::string& file_name,
                        const std::string& content, const Messenger& messenger) {
    const std::string path = joinPath(folder, file_name);
    const std::string problem = writeReportFile(path, content);
    messenger.status(problem.empty() ? "Written: " + path : problem);
    return problem.empty();
}

bool writeRunResults(const std::string& folder, const results::RunFigures& figures,
                     const std::string& report, const Messenger& messenger) {
    if (!figures.summary.warning.empty())
        messenger.status("Warning: " + figures.summary.warning);
    // A folder that cannot take the report cannot take the tables: one reason is enough.
    if (!writeReportAndTell(folder, figures.summary.name + ".out", report, messenger))
        return false;
    bool written = true;
    std::string names;
    // A table that fails is reported and skipped while the others are still written; the result is
    // false if at least one failed. The written ones share a single status line.
    for (const auto& [name, content] : results::resultTables(figures)) {
        const std::string problem = writeReportFile(joinPath(folder, name), content);
        if (!problem.empty()) {
            messenger.status(problem);
            written = false;
            continue;
        }
        names += (names.empty() ? "" : ", ") + name;
    }
    if (!names.empty())
        messenger.status("Written: " + names + " in " + (folder.empty() ? "." : folder));
    return written;
}

std::string inputChecksum(const std::string& folder, std::vector<std::string> names) {
    const std::string path = folder.empty() ? "." : folder;
    std::error_code ec;
    // Without names, each regular file directly in the folder counts; subfolders are not entered.
    // If the folder cannot be opened, the loop has no entries and ec leads to "unreadable" at the
    // end.
    if (names.empty())
        for (const auto& entry : std::filesystem::directory_iterator(path, ec))
            if (entry.is_regular_file(ec))
                names.push_back(entry.path().filename().string());
    // Folder order is unspecified, so without sorting the same files could give different sums.
    std::sort(names.begin(), names.end());
    platform::Sha256 listing;
    for (const std::string& name : names) {
        const platform::PlainFile file =
            platform::readPlainFile(joinPath(folder, name), kMaxInputBytes);
        if (file.problem != platform::ReadProblem::None)
            return "unreadable";
        // Names are hashed along with the contents, so renaming a file changes the sum too.
        listing.add(platform::sha256Hex(file.text) + "  " + name + "\n");
    }
    return ec ? "unreadable" : listing.hex();
}

// Null means that no trace was asked for, while a trace that was asked for but cannot be opened
// throws.
std::unique_ptr<results::Trace> openTrace(const Options& options, const std::string& folder,
                                          const std::vector<std::string>& toolsets) {
    if (!options.trace.any())
        return nullptr;
    std::string error;
    auto trace =
        results::Trace::open(options.trace, joinPath(folder, options.output_name), toolsets, error);
    if (!trace)
        throw ModelFileError(error);
    return trace;
}

// A run without a trace counts as success, so callers can pass the pointer unchecked.
bool finishTrace(results::Trace* trace, bool at_end, const Messenger& messenger) {
    if (trace == nullptr)
        return true;
    const std::string problem = trace->flush(at_end);
    if (!problem.empty())
        messenger.status(problem + "; the run's trace is not whole");
    return problem.empty();
}

} // namespace corvex
