/*
 * Keeps a CSV table of run rows that several processes may add to at once, and derives two
 * statistics files from it. check(), add() and writeStatistics() each take a TableLock on a
 * separate lock file first, so that reading, repairing and writing are one step for all who take
 * that lock. check() mends an unfinished last line and notes in earlier_ which rows of this run id
 * are already there. add() runs it until a table has been scanned, then either appends one line or
 * writes the table anew. Problems come back as text, empty on success.
 */
#include "summary_table.h"
#include "csv.h"

#include "atomic_file.h"
#include "plain_file.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace console {

namespace {

// The byte a run locks for a moment to use the table, and the one it holds for its life while
// it writes reports straight into the folder.
constexpr off_t kTableByte = 0;
constexpr off_t kFolderByte = 1;

int lockByte(int fd, off_t byte, bool wait) {
    // The braces zero l_pid, which open file description locks require to be 0.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = byte;
    lock.l_len = 1;
    // A signal can interrupt the wait, so EINTR starts the call again. Without wait, a byte held
    // elsewhere comes back at once as an error.
    while (::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock) != 0)
        if (errno != EINTR)
            return errno;
    return 0;
}

struct Opened {
    int fd = -1;
    int error = 0;
    ~Opened() {
        if (fd >= 0)
            ::close(fd);
    }
};

// The first line of the file without its line end; nullopt when the file is absent or empty.
std::optional<std::string> firstLine(int fd) {
    std::string line;
    char bytes[4096];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(fd, bytes, sizeof bytes, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        const std::string_view chunk(bytes, static_cast<std::size_t>(n));
        const auto end = chunk.find('\n');
        // Without a line end in the chunk, end is npos and the whole chunk is taken, so a heading
        // longer than 4096 bytes is put together over several reads.
        line.append(chunk.substr(0, end));
        if (end != std::string_view::npos)
            break;
        at += n;
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (line.empty())
        return std::nullopt;
    return line;
}

// A write that fails half-way (a full disk) is cut back, so that no torn row stays behind.
int appendLine(int fd, std::string_view record) {
    // The size before the write is the point to cut back to. It holds only while the caller has
    // the table lock: another program's row could otherwise land behind it and be cut off too.
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return errno;
    std::string_view rest = record;
    while (!rest.empty()) {
        const ssize_t n = ::write(fd, rest.data(), rest.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : EIO;
            [[maybe_unused]] const int cut = ::ftruncate(fd, info.st_size);
            return error;
        }
        rest.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

std::optional<std::string> readAll(int fd) {
    std::string text;
    char bytes[65536];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(fd, bytes, sizeof bytes, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            return text;
        text.append(bytes, static_cast<std::size_t>(n));
        at += n;
    }
}

// The table's text; else "Cannot read FILE: why".
std::string readTable(const std::string& path, std::string& text) {
    platform::PlainFile file =
        platform::readPlainFile(path, kMaxSummaryBytes, platform::Links::Refuse);
    if (file.problem == platform::ReadProblem::None) {
        text = std::move(file.text);
        return {};
    }
    return "Cannot read " + path + ": " +
           (file.error != 0
                ? std::strerror(file.error)
                : platform::refusal(file, "is larger than " +
                                              std::to_string(kMaxSummaryBytes >> 20) + " MB"));
}

} // namespace

TableLock::TableLock(const std::string& path) {
    // A write lock needs a descriptor open for writing, hence O_RDWR although nothing is written
    // to the file. O_NOFOLLOW refuses a symbolic link in its place.
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    error_ = fd_ < 0 ? errno : lockByte(fd_, kTableByte, true);
}

TableLock::~TableLock() {
    if (fd_ >= 0)
        ::close(fd_);
}

FolderHold::FolderHold(const std::string& lockPath) {
    fd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    // A byte held by another run and a file that cannot be opened both end as fd_ == -1, which
    // held() reports as false. This byte differs from kTableByte, so a long hold does not stop
    // others from adding rows.
    if (fd_ >= 0 && lockByte(fd_, kFolderByte, false) != 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

FolderHold::~FolderHold() {
    if (fd_ >= 0)
        ::close(fd_);
}

std::string tableLockOf(const std::string& folder) {
    // The SummaryTable constructor builds the same name for lockPath_; the two must stay alike, or
    // callers would lock different files.
    return folder + "/summary.csv.lock";
}

// A last line without its line end: kept when it reads as a row, else moved to summary.csv.torn
// so that the rows before it stay readable and the next row starts on a line of its own.
std::string SummaryTable::repairEnd(int fd) {
    // Only a table whose last byte is no line end is read whole: every row added passes here.
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return "Cannot read " + path_ + ": " + std::strerror(errno);
    char last = '\n';
    if (info.st_size > 0 && ::pread(fd, &last, 1, info.st_size - 1) != 1)
        return "Cannot read " + path_ + ": " + std::strerror(errno);
    if (last == '\n')
        return {};
    const std::optional<std::string> text = readAll(fd);
    if (!text)
        return "Cannot read " + path_ + ": " + std::strerror(errno);
    if (text->empty() || text->back() == '\n')
        return {};
    // readSummaryCsv decides what the last line is: with torn empty it counts as a row and lacks
    // just its line end, otherwise torn holds the piece to move out.
    const ReadRows read = readSummaryCsv(*text);
    if (!read.error.empty())
        return "Cannot add to " + path_ + ": " + read.error + " (move it away to start a new one)";
    if (read.torn.empty()) {
        // The offset matters for check(), whose descriptor does not append. The one from add() has
        // O_APPEND, where Linux writes at the end whatever the offset, which is the same place.
        if (::pwrite(fd, "\n", 1, static_cast<off_t>(text->size())) != 1)
            return "Cannot write " + path_ + ": " + std::strerror(errno);
        return {};
    }
    const std::string tornPath = path_ + ".torn";
    // The piece is stored before the table is cut, so a failure here leaves it in the table.
    // O_APPEND keeps pieces set aside earlier.
    const int torn =
        ::open(tornPath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    const std::string line = read.torn + "\n";
    const bool kept =
        torn >= 0 && ::write(torn, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    // Saved now because close may change errno.
    const int error = errno;
    if (torn >= 0)
        ::close(torn);
    if (!kept)
        return "Cannot write " + tornPath + ": " + std::strerror(error);
    // A text of 1000 bytes with a torn piece of 40 is cut to 960, just behind the line end before
    // the piece.
    if (::ftruncate(fd, static_cast<off_t>(text->size() - read.torn.size())) != 0)
        return "Cannot write " + path_ + ": " + std::strerror(errno);
    warnings_.push_back("the last line of " + path_ +
                        " was cut short (no line end; a full disk or a killed program) and is "
                        "set aside in " +
                        tornPath);
    return {};
}

SummaryTable::SummaryTable(std::string folder, std::string runId)
    : path_(folder + "/summary.csv"), statisticsPath_(folder + "/summary_stats.csv"),
      pairedPath_(folder + "/summary_paired.csv"), lockPath_(folder + "/summary.csv.lock"),
      runId_(std::move(runId)) {}

std::string SummaryTable::check() {
    const TableLock lock(lockPath_);
    if (lock.error() != 0)
        return "Cannot lock " + path_ + " (" + lockPath_ + "): " + std::strerror(lock.error());
    struct stat info {};
    // lstat looks at a link itself, so a symbolic link fails the S_ISREG test below. An absent
    // table is no problem, as add() creates it.
    if (::lstat(path_.c_str(), &info) != 0)
        return errno == ENOENT ? std::string()
                               : "Cannot read " + path_ + ": " + std::strerror(errno);
    if (!S_ISREG(info.st_mode))
        return path_ + " is not a plain file; the summary cannot be written";
    if (info.st_size > static_cast<off_t>(kMaxSummaryBytes))
        return path_ + " has more than " + std::to_string(kMaxSummaryBytes >> 20) +
               " MB; move it away to start a new one";
    // Opened for writing, so that a table that cannot take rows is named before any job runs.
    Opened file;
    file.fd = ::open(path_.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (file.fd < 0)
        return "Cannot write " + path_ + ": " + std::strerror(errno);
    if (std::string problem = repairEnd(file.fd); !problem.empty())
        return problem;
    const std::optional<std::string> text = readAll(file.fd);
    if (!text)
        return "Cannot read " + path_ + ": " + std::strerror(errno);
    // An empty or absent table leaves scanned_ false, so the next add() checks again.
    if (text->empty())
        return {};
    const ReadRows read = readSummaryCsv(*text);
    if (!read.error.empty())
        return "Cannot add to " + path_ + ": " + read.error + " (move it away to start a new one)";
    // Done once only: a later check() must not put back pairs that add() has taken out of earlier_
    // after replacing their rows.
    if (!scanned_) {
        for (const RunRow& row : read.rows)
            if (row.runId == runId_)
                earlier_.insert({row.job, row.replication});
        scanned_ = true;
    }
    return {};
}

std::string SummaryTable::add(const RunRow& row) {
    // Must come before the lock below. check() takes the same lock through another descriptor, and
    // such locks exclude each other even within one process, so calling it under the lock would
    // wait forever.
    if (!scanned_)
        if (std::string problem = check(); !problem.empty())
            return problem;
    const TableLock lock(lockPath_);
    if (lock.error() != 0)
        return "Cannot lock " + path_ + " (" + lockPath_ + "): " + std::strerror(lock.error());

    Opened file;
    // No O_CREAT: a missing table leaves fd at -1 and goes on to the rewrite at the end, which
    // makes the whole file.
    file.fd = ::open(path_.c_str(), O_RDWR | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    if (file.fd < 0 && errno != ENOENT)
        return "Cannot write " + path_ + ": " + std::strerror(errno);
    if (file.fd >= 0)
        if (std::string problem = repairEnd(file.fd); !problem.empty())
            return problem;
    const std::optional<std::string> line = file.fd >= 0 ? firstLine(file.fd) : std::nullopt;
    if (line) {
        const auto records = csv::records(*line);
        if (!records || records->empty() || !isSummaryHeading(records->front()))
            return "Cannot add to " + path_ + ": its first line is not the heading of a summary";
        const std::vector<std::string>& heading = records->front();
        // Appending is possible only when no old row must go and the heading has a column for
        // everything in the row. With {3, 1} in earlier_, job 3 replication 1 of this run forces a
        // rewrite, while job 3 replication 2 can be appended.
        bool fits = !earlier_.contains({row.job, row.replication}) || row.runId != runId_;
        for (const auto& [name, value] : row.figures)
            fits = fits && std::find(heading.begin(), heading.end(), name) != heading.end();
        for (const auto& [flag, value] : row.varied)
            fits = fits && std::find(heading.begin(), heading.end(), flag) != heading.end();
        for (const std::string_view column : kProvenanceColumns)
            fits = fits && std::find(heading.begin(), heading.end(), column) != heading.end();
        if (fits) {
            // The record follows the heading already in the file, which may have more columns than
            // this row has figures.
            if (const int error = appendLine(file.fd, summaryRecord(row, heading)); error != 0)
                return "Cannot write " + path_ + ": " + std::strerror(error);
            return {};
        }
    }

    // A new table, a row to replace or a figure the heading lacks: the table is written anew.
    std::vector<RunRow> rows;
    if (line) {
        std::string text;
        if (std::string problem = readTable(path_, text); !problem.empty())
            return problem;
        ReadRows read = readSummaryCsv(text);
        if (!read.error.empty())
            return "Cannot add to " + path_ + ": " + read.error;
        rows = std::move(read.rows);
        std::erase_if(rows, [&](const RunRow& r) {
            return r.runId == row.runId && r.job == row.job && r.replication == row.replication;
        });
    }
    rows.push_back(row);
    if (std::string problem = writeFileWhole(path_, summaryCsv(rows)); !problem.empty())
        return problem;
    // Only after the write has succeeded: on a failure the old row is still in the table, and
    // another try must replace it again.
    if (row.runId == runId_)
        earlier_.erase({row.job, row.replication});
    return {};
}

std::string SummaryTable::writeStatistics() {
    const TableLock lock(lockPath_);
    if (lock.error() != 0)
        return "Cannot lock " + path_ + " (" + lockPath_ + "): " + std::strerror(lock.error());
    std::error_code ec;
    if (!std::filesystem::exists(path_, ec))
        return {};
    std::string text;
    if (std::string problem = readTable(path_, text); !problem.empty())
        return problem;
    const ReadRows read = readSummaryCsv(text);
    if (!read.error.empty())
        return "Cannot read " + path_ + ": " + read.error;
    // Both files come from one set of rows read under the lock, so they describe the same state of
    // the table. If the first cannot be written, the second is not touched.
    if (std::string problem = writeFileWhole(statisticsPath_, statisticsCsv(read.rows));
        !problem.empty())
        return problem;
    return writeFileWhole(pairedPath_, pairedCsv(read.rows));
}

std::string utcTimeNow() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    // With a four-digit year the text has 20 characters and its end mark, so 32 bytes are enough.
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

std::string hostName() {
    char name[256] = {};
    // The last byte stays 0 whatever gethostname writes, so a name cut short still ends properly.
    if (::gethostname(name, sizeof name - 1) != 0)
        return "unknown";
    return name;
}

std::string newRunId() {
    std::string time = utcTimeNow();
    std::erase_if(time, [](char c) { return c == '-' || c == ':'; });
    std::string host = hostName();
    host = host.substr(0, host.find('.'));
    std::string id = time + "-" + host + "-" + std::to_string(::getpid());
    // These are the characters isRunId() accepts, so that a generated id passes it; change both
    // together, and the length of 64 too. The cast is needed because isalnum is undefined for most
    // negative values.
    for (char& c : id)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.')
            c = '_';
    return id.substr(0, 64);
}

bool isRunId(std::string_view text) {
    if (text.empty() || text.size() > 64)
        return false;
    for (char c : text)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.')
            return false;
    return true;
}

} // namespace console
