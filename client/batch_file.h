// The rules of a batch file written for the engine's console programs: which lines are jobs,
// which set the input and output folders, and how an engine line becomes the engine's command
// line. Plain C++, shared by the front end's batch run and the console program.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace batch {

enum class LineKind { Engine, InputFolder, OutputFolder, Other };

// Engine: the first six characters are exactly "Corvex". Otherwise InputFolder: the first three
// are exactly "set" and the line contains "CORVEX_IN_DIR"; otherwise OutputFolder: the same
// with "CORVEX_OUT_DIR". Input is tested before output.
LineKind classifyLine(std::string_view line);

// Everything after the first "=", blanks kept; empty when the line has no "=".
std::string folderValue(std::string_view line);

// Cut at the first ">" (an output redirection), drop what stands before the first "-" (the
// program name; a line without "-" becomes "-in_strt lot_sequence.strt"), and append
// " -in_strt lot_sequence.strt" when the line does not name a lot-start file.
std::string engineCommandLine(std::string_view line);

// A folder of a set line as a job uses it: a relative one is taken from the batch file's
// folder, not from wherever the program was started; an empty one stays empty.
std::string folderFrom(const std::string& value, const std::string& batchFolder);

// A line that is no engine line but looks like one that was meant to be (another case,
// blanks before it, or behind "REM", "::" or "@"): worth a warning, since it is skipped.
bool looksLikeEngineLine(std::string_view line);

struct Job {
    std::string commandLine;
    std::string inputFolder;  // from the last input-folder line before the job; empty if none
    std::string outputFolder; // likewise
    int number;               // 1-based position among the engine lines
    std::size_t lineIndex;    // 0-based index of the engine line in the file
};
std::vector<Job> jobsOf(const std::vector<std::string>& lines);

struct FileLines {
    std::vector<std::string> lines;
    std::string error; // names the file; empty when the lines were read
};

// Larger files are refused before they are read: a batch file of hundreds of jobs is a few
// hundred kilobytes, and a mistaken path to a big data file should not be read whole.
constexpr std::size_t kMaxFileBytes = 16u << 20;

// The whole file in lines (text::readTextFile, text::splitLines), or the reader's error.
FileLines readLines(const std::string& path);

// The text of a file named `path` as lines, or the error for a NUL byte in it.
FileLines linesOfText(std::string_view text, const std::string& path);

} // namespace batch
