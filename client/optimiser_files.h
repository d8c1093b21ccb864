// The optimiser's files, without widgets: the machine-set file and the tool-count limits file
// it reads, the defaults and clamps that turn them into the per-toolset tables, and the
// optimisation data file and log it writes.
#pragma once

#include "optimiser_logic.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace simspec {

// An input line holds at most this many characters, its line end not counted.
constexpr std::size_t kMaxLineLength = 255;

template <class T> struct ReadResult {
    std::optional<T> value;
    std::string error; // names the file and the line
};

// The machine count (field 2) of every toolset line of the machine-set file.
ReadResult<std::vector<int32_t>> readMachineSet(std::string_view content,
                                                std::string_view fileName);

// The name (field 1) of every toolset line of the machine-set file: the tool group.
ReadResult<std::vector<std::string>> readMachineSetNames(std::string_view content,
                                                         std::string_view fileName);

// The text of the machine-set or the limits file (platform::readPlainFile); else "Cannot open
// file "PATH". why".
constexpr std::size_t kMaxInputFileBytes = std::size_t{16} << 20;
ReadResult<std::string> readInputFile(const std::string& path);

// The most machines a toolset can have (the engine's _Corvex_MachineCount takes 1 to 999).
constexpr int32_t kMaxMachineCount = 999;

struct ToolsetLimits {
    int32_t minimum;
    int32_t maximum;
    int32_t start;
    int32_t price;
};
// Fields 2 to 5 of every toolset line of the limits file.
ReadResult<std::vector<ToolsetLimits>> readLimits(std::string_view content,
                                                  std::string_view fileName);

// The limits file beside the machine-set file: its name cut after the first "." with "opti"
// appended ("mach_dat.mset" gives "mach_dat.opti"); a name without "." gets ".opti".
std::string limitsFilePath(std::string_view machineSetPath);

// Fills the count, the four limit tables and the current and candidate counts, with the
// defaults and clamps in their order. A toolset beyond the machine-set file's lines has the
// machine-set count 0.
void applyLimits(ToolsetTables& tables, std::span<const ToolsetLimits> limits,
                 std::span<const int32_t> machineSetCounts);

// The optimisation data file.
constexpr const char* kDataFileTitle = "Tool count optimization";
// "Iter.", "objective" in 10, five headings in 8, the toolset numbers in 4 each.
std::string dataFileHeading(int32_t toolsets);
struct DataRow {
    int32_t iteration;
    int32_t objective;
    int32_t wafers;
    int32_t meanWip;
    int32_t stdWip;
    int32_t accept;
    std::span<const int32_t> counts;
};
// Right-aligned in their widths; a number too long for its width is written whole.
std::vector<std::string> dataRowFields(const DataRow& row);

// Written while the run goes on: every field reaches the disk as soon as it is written, so
// the file can be followed during a long run.
class DataFile {
public:
    DataFile() = default;
    ~DataFile() { close(); }
    DataFile(const DataFile&) = delete;
    DataFile& operator=(const DataFile&) = delete;

    // Creates the file anew and writes its two heading lines.
    bool create(const std::string& path, int32_t toolsets);
    bool writeRow(const DataRow& row);
    void close();
    bool isOpen() const { return file_ != nullptr; }
    // What went wrong with the last create or write.
    const std::string& error() const { return error_; }

private:
    bool write(std::string_view text);

    std::FILE* file_ = nullptr;
    std::string path_;
    std::string error_;
};

// The optimisation log: the texts as the window's fields hold them at the end of the run.
struct LogInput {
    std::string dateTime; // short date, a blank, long time
    std::string iterations;
    std::string revenuePerWafer;
    std::string depreciation;
    std::string iterationsDone;
    std::string totalTime;
    std::string annealing;
    std::string minPercent;
    std::string midPercent;
    std::string maxPercent;
    std::vector<int32_t> startVector;
    std::string simulationDuration;
    int32_t warmUpTime = 0;
    std::string commandLine;
    bool simulatedAnnealingOnly = false;
    bool constantTemperature = false;
    // How the console evaluated configurations, when not one after another, once each.
    std::string evaluation;
};
// Fourteen lines, two more for the check boxes and one for the evaluation, each ended by CR LF.
std::string logText(const LogInput& input);
// NAME_opt.log, written whole (platform::writeFileAtomically); else "Cannot write file "PATH".
// why".
std::string writeLogFile(const std::string& path, const LogInput& input);

} // namespace simspec
