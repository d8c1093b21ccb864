/*
 * Reads a batch file of limited size and turns its text into a list of engine jobs. readLines
 * loads the bytes, linesOfText refuses binary content and splitLines cuts the rest into lines.
 * jobsOf then classifies each line and carries the folder settings forward to the engine calls
 * after them. Reading errors come back as a message beside an empty list of lines.
 */
#include "batch_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace batch {

namespace {

constexpr std::string_view kDefaultLotStarts = "-in_strt lot_sequence.strt";

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

std::string cannotRead(const std::string& path, std::string_view reason) {
    return "Cannot read the batch file " + path + ": " + std::string(reason);
}

// Closes the descriptor on every way out.
struct FileDescriptor {
    // A failed open leaves a negative value, which is not closed. A copy of this struct would
    // close the same descriptor twice.
    int fd;
    ~FileDescriptor() {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

// The tests are case-sensitive and start at the first column, so an indented line or one with
// "SET" counts as Other.
LineKind classifyLine(std::string_view line) {
    if (line.starts_with("Corvex"))
        return LineKind::Engine;
    if (!line.starts_with("set"))
        return LineKind::Other;
    if (contains(line, "CORVEX_IN_DIR"))
        return LineKind::InputFolder;
    if (contains(line, "CORVEX_OUT_DIR"))
        return LineKind::OutputFolder;
    return LineKind::Other;
}

// Takes everything after the first equals sign unchanged, spaces and quotes included: "set X=a=b"
// gives "a=b". Without an equals sign the result is empty, which clears the folder for the jobs
// that follow.
std::string folderValue(std::string_view line) {
    const auto equals = line.find('=');
    return equals == std::string_view::npos ? std::string() : std::string(line.substr(equals + 1));
}

std::string engineCommandLine(std::string_view line) {
    // Cuts off an output redirection; without one, find gives npos and the whole line stays. "prog
    // -t 5>log" ends up as "-t 5 -in_strt lot_sequence.strt".
    line = line.substr(0, line.find('>'));
    const auto dash = line.find('-');
    std::string result = dash == std::string_view::npos ? std::string(kDefaultLotStarts)
                                                        : std::string(line.substr(dash));
    if (!contains(result, "-in_strt"))
        result += " " + std::string(kDefaultLotStarts);
    return result;
}

std::vector<Job> jobsOf(const std::vector<std::string>& lines) {
    std::vector<Job> jobs;
    std::string inputFolder;
    std::string outputFolder;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        switch (classifyLine(lines[i])) {
        case LineKind::Engine:
            // A job takes the folders as set so far, so a later set line changes only later jobs.
            // Job numbers count from 1, while the stored line index counts from 0.
            jobs.push_back({engineCommandLine(lines[i]), inputFolder, outputFolder,
                            static_cast<int>(jobs.size()) + 1, i});
            break;
        case LineKind::InputFolder:
            inputFolder = folderValue(lines[i]);
            break;
        case LineKind::OutputFolder:
            outputFolder = folderValue(lines[i]);
            break;
        case LineKind::Other:
            break;
        }
    }
    return jobs;
}

std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        const auto end = text.find_first_of("\r\n");
        lines.emplace_back(text.substr(0, end));
        if (end == std::string_view::npos)
            break;
        // CR LF has to be removed as one break, or an empty line would appear after each line.
        const bool crlf = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
        text.remove_prefix(end + (crlf ? 2 : 1));
    }
    return lines;
}

FileLines linesOfText(std::string_view text, const std::string& path) {
    if (const auto nul = text.find('\0'); nul != std::string_view::npos)
        return {{},
                cannotRead(path, "it holds a NUL byte at offset " + std::to_string(nul) +
                                     ", so it is a binary file, not a batch file")};
    return {splitLines(text), {}};
}

FileLines readLines(const std::string& path) {
    // Non-blocking, so that a named pipe in place of the file cannot hang the open.
    FileDescriptor file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    if (file.fd < 0)
        return {{}, cannotRead(path, std::strerror(errno))};
    struct stat status {};
    // Asks about the open descriptor, not the path, so the file tested is the one read even if the
    // path is replaced meanwhile.
    if (::fstat(file.fd, &status) != 0)
        return {{}, cannotRead(path, std::strerror(errno))};
    if (S_ISDIR(status.st_mode))
        return {{}, cannotRead(path, "it is a folder")};
    if (!S_ISREG(status.st_mode))
        return {{}, cannotRead(path, "it is not a regular file")};
    const auto tooLarge = [&] {
        return FileLines{
            {},
            cannotRead(path, "it is larger than " + std::to_string(kMaxFileBytes >> 20) + " MiB")};
    };
    if (static_cast<std::size_t>(status.st_size) > kMaxFileBytes)
        return tooLarge();

    // Read up to one byte past the limit: a file that grew after the size check, or one whose
    // size the system does not report, is still bounded.
    std::string text;
    std::size_t filled = 0;
    for (;;) {
        // Keeps up to 64 KiB free for the next read, but never grows past one byte over the limit.
        if (text.size() - filled < 65536)
            text.resize(std::min(filled + 65536, kMaxFileBytes + 1));
        // No room left means that the extra byte was filled. The test must precede the read, since
        // a read of length 0 returns 0 and would pass for the end of the file.
        if (filled == text.size())
            return tooLarge();
        const ssize_t got = ::read(file.fd, text.data() + filled, text.size() - filled);
        // A signal interrupted the read before any data came; it is simply repeated.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return {{}, cannotRead(path, std::strerror(errno))};
        if (got == 0)
            break;
        filled += static_cast<std::size_t>(got);
    }
    // Drops the unused tail, whose zero bytes linesOfText would take for binary content.
    text.resize(filled);
    return linesOfText(text, path);
}

} // namespace batch
