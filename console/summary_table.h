// The summary table of an output folder: summary.csv keeps the rows of every run into the
// folder. A run adds its rows one at a time under a lock that every Corvex5 respects, usually by
// appending one line; a row of the same run id, job and replication is replaced, nothing else.
// summary_stats.csv is computed from the whole table at the end of a run.
#pragma once

#include "summary.h"

#include <set>
#include <string>
#include <utility>

namespace console {

class SummaryTable {
public:
    SummaryTable(std::string folder, std::string runId);

    const std::string& path() const { return path_; }
    const std::string& statisticsPath() const { return statisticsPath_; }
    const std::string& pairedPath() const { return pairedPath_; }

    // Whether the table can be read and written: an error text naming the file, or empty.
    std::string check();
    // Adds or replaces the row; an error text naming the file, or empty.
    std::string add(const RunRow& row);
    // Rewrites summary_stats.csv and summary_paired.csv from summary.csv.
    std::string writeStatistics();

private:
    std::string path_;
    std::string statisticsPath_;
    std::string pairedPath_;
    std::string lockPath_;
    std::string runId_;
    bool scanned_ = false;
    // Jobs and replications of this run id that the table held before this program added any.
    std::set<std::pair<int, int>> earlier_;
};

// The time of now as the summary writes it.
std::string utcTimeNow();
// The name of this machine.
std::string hostName();
// A run id nobody else is likely to have: the UTC time, the host and the process id.
std::string newRunId();
// Letters, digits, '.', '_' and '-', at most 64 characters.
bool isRunId(std::string_view text);

} // namespace console
