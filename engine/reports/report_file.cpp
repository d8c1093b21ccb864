#include "report_file.h"

#include "results/result_tables.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvex {

namespace {

// Names tried for a report's temporary file before giving up.
constexpr int kTemporaryNameAttempts = 100;

} // namespace

std::string outputFolderProblem(const std::string& folder) {
    const std::string shown = folder.empty() ? "the current folder" : "the output folder " + folder;
    const std::string path = folder.empty() ? "." : folder;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return errno == ENOENT ? shown + " does not exist"
                               : shown + " cannot be reached: " + std::strerror(errno);
    if (!S_ISDIR(info.st_mode))
        return shown + " is not a folder";
    if (::access(path.c_str(), W_OK | X_OK) != 0)
        return shown + " cannot be written: " + std::strerror(errno);
    return {};
}

// Written beside the target and renamed over it, so a failed write never leaves a
// half-written report where the previous one was. The temporary file is created exclusively
// under a name of this process, so it is never one of the user's files, and only it is ever
// removed.
std::string writeReportFile(const std::string& path, const std::string& content) {
    auto failed = [&](int error) {
        return "Could not write " + path + ": " + std::strerror(error);
    };
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        temporary =
            path + "." + std::to_string(::getpid()) + "-" + std::to_string(attempt) + ".part";
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && (errno != EEXIST || attempt == kTemporaryNameAttempts - 1))
            return failed(errno);
    }
    auto discard = [&](int error) {
        ::unlink(temporary.c_str());
        return failed(error);
    };
    for (std::size_t written = 0; written < content.size();) {
        const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            return discard(error);
        }
        written += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0)
        return discard(errno);
    if (::rename(temporary.c_str(), path.c_str()) != 0)
        return discard(errno);
    return {};
}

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

} // namespace corvex
