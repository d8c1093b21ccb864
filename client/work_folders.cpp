/*
 * Decides which folders hold the settings and the work files, and makes them where needed. The
 * caller passes in the environment and whether the program folder is writable, so workFolders
 * itself reads neither. It settles the base folders, creates its own below them, copies the
 * starting files in, and switches the result over once every step has worked.
 */
#include "work_folders.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <unistd.h>

namespace work {

namespace {

namespace fs = std::filesystem;

constexpr const char* kBatchFile = "brindale.bat";

std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// An XDG base folder: the variable when it names an absolute path, else HOME/fallback.
std::string baseFolder(const std::string& variable, const std::string& home, const char* fallback) {
    // A relative path counts as unset and falls through to HOME.
    if (!variable.empty() && fs::path(variable).is_absolute())
        return variable;
    return home.empty() ? std::string() : home + "/" + fallback;
}

} // namespace

UserEnvironment userEnvironment() {
    return {variable("XDG_CONFIG_HOME"), variable("XDG_DATA_HOME"), variable("HOME")};
}

bool folderWritable(const std::string& folder) {
    // access checks against the real user id, not the effective one.
    return ::access(folder.c_str(), W_OK) == 0;
}

WorkFolders workFolders(const std::string& program, bool programWritable,
                        const UserEnvironment& environment) {
    // Both folders start as the program's, so each early return below still hands back a usable
    // pair.
    WorkFolders folders{program, program, {}};
    if (programWritable)
        return folders;
    const std::string config = baseFolder(environment.configHome, environment.home, ".config");
    const std::string data = baseFolder(environment.dataHome, environment.home, ".local/share");
    if (config.empty() || data.empty()) {
        folders.problem = "neither XDG_CONFIG_HOME and XDG_DATA_HOME nor HOME is set, so the "
                          "settings and the IN and OUT folders stay in " +
                          program;
        return folders;
    }
    const fs::path settings = fs::path(config) / "Brindale";
    const fs::path work = fs::path(data) / "Brindale";
    // One error code runs through the steps: each goes on only while it is clear, so the first
    // failure stops the rest and its message is the one reported.
    std::error_code ec;
    fs::create_directories(settings, ec);
    if (!ec)
        fs::create_directories(work / "OUT", ec);
    // An IN folder that exists is left alone, which keeps the user's changes on later starts. The
    // plain joining of names relies on the trailing separator of program.
    if (!ec && !fs::exists(work / "IN", ec) && fs::is_directory(program + "IN", ec))
        fs::copy(program + "IN", work / "IN", fs::copy_options::recursive, ec);
    // The demo batch file takes its folders from its own, so it runs only from there.
    if (!ec && !fs::exists(work / kBatchFile, ec) && fs::is_regular_file(program + kBatchFile, ec))
        fs::copy_file(program + kBatchFile, work / kBatchFile, ec);
    if (ec) {
        folders.problem = "cannot make the user's folders " + settings.string() + " and " +
                          work.string() + ": " + ec.message();
        return folders;
    }
    // Callers append file names directly, hence the separators.
    folders.settings = settings.string() + "/";
    folders.work = work.string() + "/";
    return folders;
}

} // namespace work
