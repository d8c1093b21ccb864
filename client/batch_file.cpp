/*
 * Turns the text of a batch file into the list of engine runs it asks for. linesOfText and
 * readLines yield either lines or an error; jobsOf walks such lines in order, sorts them with
 * classifyLine and gives each engine line the folders last set above it. Folder values stay as
 * written until folderFrom resolves them against the batch file's folder. No state is kept between
 * calls.
 */
#include "batch_file.h"

#include "text_file.h"

#include <algorithm>
#include <cctype>

namespace batch {

namespace {

constexpr std::string_view kDefaultLotStarts = "-in_strt lot_sequence.strt";

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// The reader's error names the file first.
std::string cannotRead(const std::string& error) {
    return "Cannot read the batch file: " + error;
}

} // namespace

// Matches case and the very start of the line, so an indented or lower-case line is Other. A set
// line naming both folders counts as the input folder.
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

// Takes what follows the first '=', blanks included; without one the result is empty.
std::string folderValue(std::string_view line) {
    const auto equals = line.find('=');
    return equals == std::string_view::npos ? std::string() : std::string(line.substr(equals + 1));
}

// "IN2" in "/fab" becomes "/fab/IN2". An empty value stays empty and doesn't turn into the batch
// folder.
std::string folderFrom(const std::string& value, const std::string& batchFolder) {
    if (value.empty() || value.front() == '/' || batchFolder.empty())
        return value;
    return batchFolder.back() == '/' ? batchFolder + value : batchFolder + "/" + value;
}

// Finds near misses that classifyLine rejects: indented, in other case or commented out, such as
// "REM corvex5 -t 9".
bool looksLikeEngineLine(std::string_view line) {
    if (classifyLine(line) == LineKind::Engine)
        return false;
    const auto lower = [](std::string_view text) {
        std::string out(text);
        for (char& c : out)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return out;
    };
    std::string rest = lower(line);
    const auto dropBlanks = [&] {
        rest.erase(0, std::min(rest.find_first_not_of(" \t"), rest.size()));
    };
    dropBlanks();
    // Only one prefix is dropped, so "@rem corvex" is not recognised.
    for (std::string_view prefix : {"rem ", "rem\t", "::", "@"})
        if (rest.starts_with(prefix)) {
            rest.erase(0, prefix.size());
            dropBlanks();
            break;
        }
    return rest.starts_with("corvex");
}

std::string engineCommandLine(std::string_view line) {
    // The redirection goes first, so that a dash in a log file's name isn't taken for an option:
    // "Corvex5 >run-1.log" yields just the default.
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
            // Jobs are numbered from 1, while the last field is the line's index from 0. The
            // folders carry over to later jobs until set again.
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

// The path serves only the error message; nothing is read from disk here.
FileLines linesOfText(std::string_view text, const std::string& path) {
    if (std::string error = text::binaryError(text, path); !error.empty())
        return {{}, cannotRead(error)};
    return {text::splitLines(text), {}};
}

FileLines readLines(const std::string& path) {
    text::FileText file = text::readTextFile(path, kMaxFileBytes);
    if (!file.error.empty())
        return {{}, cannotRead(file.error)};
    return {text::splitLines(file.text), {}};
}

} // namespace batch
