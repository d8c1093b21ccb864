// The summary table of an output folder: summary.csv keeps the rows of every run into the
// folder. A run adds its rows one at a time under a lock that every Corvex5 respects, usually by
// appending one line; a row of the same run id, job and replication is replaced, nothing else.
// An append that fails (a full disk) is cut back; a last line that a crash cut short is set
// aside in summary.csv.torn. summary_stats.csv is computed from the whole table at the end of
// a run.
#pragma once

#include "summary.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace console {

// An exclusive lock on the first byte of a folder's summary.csv.lock while it lives, which every
// Corvex5 takes before it reads or changes the folder's table or decides where its reports go.
// Open file description locks, so that two threads or two descriptors of one process exclude
// each other too, and which NFS carries to the server.
class TableLock {
public:
    explicit TableLock(const std::string& path);
    ~TableLock();
    TableLock(const TableLock&) = delete;
    TableLock& operator=(const TableLock&) = delete;
    int error() const { return error_; }

private:
    int fd_ = -1;
    int error_ = 0;
};

// A run's hold on the second byte of that lock file, taken without waiting and kept for the
// run's life (its forked jobs share it): while one run holds it, no other writes its reports
// straight into the folder.
class FolderHold {
public:
    explicit FolderHold(const std::string& lockPath);
    ~FolderHold();
    FolderHold(FolderHold&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FolderHold(const FolderHold&) = delete;
    FolderHold& operator=(const FolderHold&) = delete;
    FolderHold& operator=(FolderHold&&) = delete;
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// The lock file of the summary table in a folder.
std::string tableLockOf(const std::string& folder);

// A summary of a hundred thousand rows of a few hundred figures; a bigger file is no table of
// this program's.
constexpr std::size_t kMaxSummaryBytes = 256u << 20;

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
    // Rewrites summary_stats.csv and summary_paired.csv from summary.csv; nothing when there is no
    // summary.csv.
    std::string writeStatistics();
    // What check() and add() had to repair (a last line cut short), once each.
    std::vector<std::string> takeWarnings() { return std::exchange(warnings_, {}); }

private:
    std::string repairEnd(int fd);

    std::string path_;
    std::string statisticsPath_;
    std::string pairedPath_;
    std::string lockPath_;
    std::string runId_;
    std::vector<std::string> warnings_;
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
