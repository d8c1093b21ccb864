/*
 * Runs tasks in forked child processes, as many at once as the settings allow, and turns what they
 * send through pipes into terminal lines and summary rows. The parent sits in one poll loop: it
 * starts jobs, waits on their pipes and on a wake pipe that its signal handler writes to, and
 * passes decoded messages to handle. At the end of a pipe it reaps the child, completes its row
 * and records it. The child runs its task and exits without returning to the parent's code. A stop
 * asks with SIGTERM first and uses SIGKILL after a grace time.
 */
#include "runner.h"

#include "child_process.h"
#include "engine_job.h"
#include "progress.h"
#include "protocol.h"
#include "summary.h"
#include "summary_table.h"

#include "atomic_file.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <list>
#include <map>
#include <optional>
#include <poll.h>
#include <set>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace console {

namespace {

using Clock = std::chrono::steady_clock;

// How long stopped jobs get to end on their own before they are killed.
constexpr auto kStopGrace = std::chrono::seconds(10);
constexpr auto kRedrawEvery = std::chrono::milliseconds(100);

// Written by the handlers of parent and job, hence the type. fork copies it, so a signal the
// parent took just before starting a job also ends that job at its first yield.
volatile std::sig_atomic_t g_signal = 0;
// The parent's self-pipe, so that a signal ends its wait at once.
int g_wakeReadFd = -1;
int g_wakeFd = -1;

void onParentSignal(int signal) {
    g_signal = signal;
    const char byte = 0;
    // write may be called in a handler, and the pipe is non-blocking, so a full one cannot hang
    // it; the dropped byte is not missed, as unread ones already wake poll.
    [[maybe_unused]] const ssize_t written = ::write(g_wakeFd, &byte, 1);
}

void onJobSignal(int signal) {
    g_signal = signal;
}

void handleStopSignals(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

void setStopSignalsBlocked(bool blocked) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    ::sigprocmask(blocked ? SIG_BLOCK : SIG_UNBLOCK, &set, nullptr);
}

void writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

// The job's side: everything goes to the pipe; a stop request ends the process at the next
// moment the engine is between reports.
class PipeEvents : public JobEvents {
public:
    explicit PipeEvents(int fd) : fd_(fd) {}
    void progress(int32_t percent, int32_t wip) override {
        send({Message::Kind::Progress, percent, wip, {}, {}});
    }
    void status(const std::string& text) override { send({Message::Kind::Status, 0, 0, text, {}}); }
    void yield() override {
        // _exit leaves alone the stdio buffers and static objects copied from the parent; exit
        // would flush and destroy the copies.
        if (g_signal != 0)
            ::_exit(128 + g_signal);
    }
    void send(const Message& message) { writeAll(fd_, encodeMessage(message)); }

private:
    int fd_;
};

[[noreturn]] void runJobProcess(const Task& task, const std::string& engineFolder, int fd) {
    // The job's handler must be in place before the signals are let through below; the inherited
    // one would write to the parent's wake pipe.
    handleStopSignals(&onJobSignal);
    // A job outlives no parent: without it nobody would record its row.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    setStopSignalsBlocked(false);
    PipeEvents events(fd);
    RunRow row;
    try {
        row = runTask(task, engineFolder, events);
    } catch (const std::exception& e) {
        // A failure still yields a row, which carries the reason as text; the exit status alone
        // could not.
        row = rowOf(task);
        row.error = e.what();
    }
    events.send({Message::Kind::Row, 0, 0, {}, row});
    ::_exit(row.ok ? 0 : 1);
}

int terminalColumns() {
    winsize size{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 1)
        return size.ws_col;
    return 80;
}

// Standard output and standard error, with one live line at the bottom of a terminal that
// every other line first clears.
class Display {
public:
    Display(bool liveLine, bool quiet) : live_(liveLine && !quiet), quiet_(quiet) {}

    bool showsLiveLine() const { return live_; }
    bool quiet() const { return quiet_; }

    void line(std::FILE* stream, const std::string& text) {
        clear();
        std::fputs((text + "\n").c_str(), stream);
        std::fflush(stream);
    }

    void draw(const std::string& text, bool force) {
        if (!live_ || (!force && Clock::now() - lastDraw_ < kRedrawEvery))
            return;
        lastDraw_ = Clock::now();
        // One column stays free, as a cursor at the right edge may wrap and \r returns only to the
        // start of the current row. The closing erase removes what a longer earlier line left
        // behind.
        const std::string shown =
            fitWidth(text, static_cast<std::size_t>(std::max(1, terminalColumns() - 1)));
        std::fputs(("\r" + shown + "\x1b[K").c_str(), stdout);
        std::fflush(stdout);
        drawn_ = true;
    }

    void clear() {
        if (!drawn_)
            return;
        std::fputs("\r\x1b[K", stdout);
        std::fflush(stdout);
        drawn_ = false;
    }

private:
    bool live_;
    bool quiet_;
    bool drawn_ = false;
    Clock::time_point lastDraw_{};
};

// The parent's record of one child. `fd` turns -1 once the pipe has ended, which marks the entry
// for removal; `task` points into the caller's vector; `row` stays empty until the job reports its
// result.
struct Running {
    pid_t pid = -1;
    int fd = -1;
    const Task* task = nullptr;
    LineBuffer buffer;
    JobProgress progress;
    Clock::time_point started;
    int loggedTenths = 0;
    std::optional<RunRow> row;
    bool killed = false;
    std::set<std::string> warnings; // shown once each, though the engine may repeat them
};

SummaryTable& tableOf(std::map<std::string, SummaryTable>& tables, const std::string& folder,
                      const std::string& runId) {
    // The first argument is the key; the others go to the table's constructor, which runs only for
    // a new folder. Map nodes stay in place, so the reference survives later insertions.
    return tables.try_emplace(folder, folder, runId).first->second;
}

class Runner {
public:
    Runner(const std::vector<Task>& tasks, const RunSettings& settings)
        : tasks_(tasks), settings_(settings), display_(settings.liveLine, settings.quiet) {}

    int run();

private:
    bool start(const Task& task);
    void read(Running& job);
    void handle(Running& job, const Message& message);
    void finish(Running& job, int status);
    void record(const RunRow& row);
    void removeTemporaryFiles(const Running& job) const;
    void stopAll();
    void redraw(bool force);
    std::string prefix(const Running& job) const {
        return tasks_.size() > 1 ? job.task->label + ": " : "";
    }

    const std::vector<Task>& tasks_;
    const RunSettings& settings_;
    Display display_;
    // A list, so that ended entries can be dropped without moving the others.
    std::list<Running> running_;
    std::vector<RunRow> rows_;
    int failed_ = 0;
    int unrecorded_ = 0;
    std::map<std::string, SummaryTable> tables_; // by folder
    std::string host_ = hostName();
    int stoppedUnfinished_ = 0;
    bool stopping_ = false;
    Clock::time_point began_ = Clock::now();
    Clock::time_point killAt_{};
};

bool Runner::start(const Task& task) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return false;
    // Blocked across fork, so that a signal cannot run the parent's handler inside the child; it
    // stays pending until the child has set its own.
    setStopSignalsBlocked(true);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ends[0]);
        ::close(g_wakeReadFd);
        ::close(g_wakeFd);
        runJobProcess(task, settings_.engineFolder, ends[1]);
    }
    // The close below drops the parent's write end before a later fork can hand it on. While a
    // copy stays open somewhere, read does not see the end of the pipe.
    setStopSignalsBlocked(false);
    ::close(ends[1]);
    if (pid < 0) {
        ::close(ends[0]);
        return false;
    }
    Running& job = running_.emplace_back();
    job.pid = pid;
    job.fd = ends[0];
    job.task = &task;
    job.progress = {task.label, 0, 0, task.totalMinutes, 0};
    job.started = Clock::now();
    return true;
}

void Runner::handle(Running& job, const Message& message) {
    switch (message.kind) {
    case Message::Kind::Progress: {
        job.progress.percent = message.percent;
        job.progress.wip = message.wip;
        job.progress.wallSeconds =
            std::chrono::duration<double>(Clock::now() - job.started).count();
        // A log gets a plain line at every tenth of a single job instead of the live line;
        // for many jobs their summary lines tell the progress.
        if (!display_.quiet() && !display_.showsLiveLine() && tasks_.size() == 1 &&
            message.percent / 10 > job.loggedTenths) {
            // A jump from 19% to 31% gives a single line: 3 > 1, and 3 is then stored.
            job.loggedTenths = message.percent / 10;
            display_.line(stdout, jobLine(job.progress));
        }
        redraw(false);
        break;
    }
    case Message::Kind::Status:
        if (message.text.starts_with("Warning: ") && !job.warnings.insert(message.text).second)
            break;
        if (!display_.quiet())
            display_.line(stdout, prefix(job) + shownText(message.text, 2000));
        // Forced, because a printed line has wiped the live one and the throttle could delay its
        // return.
        redraw(true);
        break;
    case Message::Kind::Row:
        job.row = message.row;
        break;
    }
}

void Runner::read(Running& job) {
    char bytes[65536];
    for (;;) {
        // One successful read per call: the pipe blocks, and poll has announced only this much.
        // What is left shows up in the next poll.
        const ssize_t n = ::read(job.fd, bytes, sizeof bytes);
        if (n < 0 && errno == EINTR)
            continue;
        if (n > 0) {
            job.buffer.append({bytes, static_cast<std::size_t>(n)});
            while (const auto line = job.buffer.next())
                if (const auto message = decodeMessage(*line))
                    handle(job, *message);
            return;
        }
        // End of the pipe: the job's process has ended or is ending.
        ::close(job.fd);
        job.fd = -1;
        int status = 0;
        // Collects the child, so that no zombie stays, and gets the status that finish needs.
        while (::waitpid(job.pid, &status, 0) < 0 && errno == EINTR) {
        }
        finish(job, status);
        return;
    }
}

void Runner::finish(Running& job, int status) {
    const Task& task = *job.task;
    if (job.killed || WIFSIGNALED(status))
        removeTemporaryFiles(job);
    // Without a row, a job cut short by a signal counts as stopped, not as failed, and nothing is
    // recorded for it. A job that sent its row before ending is recorded as usual, even during a
    // stop.
    if (!job.row && (stopping_ || g_signal != 0 || job.killed)) {
        ++stoppedUnfinished_;
        return;
    }
    // The job's own row goes before its exit status, which is put into words only when the process
    // ended without sending one, after a crash for instance.
    RunRow row = job.row ? *job.row : rowOf(task);
    if (!job.row)
        row.error = describeEnd(status);
    row.runId = settings_.runId;
    row.time = utcTimeNow();
    row.host = host_;
    if (!row.ok) {
        ++failed_;
        display_.line(stderr, "Corvex5: " + task.label + " failed: " + shownText(row.error, 2000));
    }
    display_.line(stdout, shownText(summaryLine(row), 100000));
    rows_.push_back(std::move(row));
    record(rows_.back());
}

void Runner::record(const RunRow& row) {
    const Task& task = *std::find_if(tasks_.begin(), tasks_.end(), [&](const Task& t) {
        return t.job == row.job && t.replication == row.replication;
    });
    std::string problem;
    // The per-task folder goes before the shared summary. With neither set, nothing is written and
    // the row does not count as unrecorded.
    if (!settings_.taskSummaryFolder.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(settings_.taskSummaryFolder, ec);
        problem = writeFileWhole(settings_.taskSummaryFolder + "/" + task.label + ".csv",
                                 summaryCsv({row}));
    } else if (settings_.summary) {
        SummaryTable& table = tableOf(tables_, task.summaryFolder, settings_.runId);
        problem = table.add(row);
        for (const std::string& warning : table.takeWarnings())
            display_.line(stderr, "Corvex5: warning: " + shownText(warning, 1000));
    }
    if (!problem.empty()) {
        ++unrecorded_;
        display_.line(stderr, "Corvex5: " + task.label + " not recorded: " + shownText(problem));
    }
}

// Only files of the names the killed process made exclusively (NAME.<pid>-<k>.part) and not
// older than the job: another file of such a name would have made the process take the next k.
void Runner::removeTemporaryFiles(const Running& job) const {
    const std::string infix = std::string(".").append(std::to_string(job.pid)).append("-");
    // Carries the start over from the steady clock to the system clock that file times use. The
    // two seconds allow for st_mtime, which holds whole seconds: a file made at 10.9 reads 10.
    const auto startedAt =
        std::chrono::system_clock::now() - (Clock::now() - job.started) - std::chrono::seconds(2);
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(job.task->outputFolder, ec)) {
        const std::string name = entry.path().filename().string();
        const auto at = name.rfind(infix);
        if (at == std::string::npos || !name.ends_with(".part"))
            continue;
        // The 5 is the length of ".part". For pid 1234 and "report.csv.1234-2.part", `at` is 10
        // and the infix 6 long, which leaves 22 - 10 - 6 - 5 = 1 character, the "2". The length
        // cannot go below zero: the infix ends in '-', which ".part" lacks, so the two cannot
        // overlap.
        const std::string_view attempt(name.data() + at + infix.size(),
                                       name.size() - at - infix.size() - 5);
        if (attempt.empty() || attempt.find_first_not_of("0123456789") != std::string_view::npos)
            continue;
        struct stat info {};
        if (::lstat(entry.path().c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
            std::chrono::system_clock::from_time_t(info.st_mtime) < startedAt)
            continue;
        std::filesystem::remove(entry.path(), ec);
    }
}

// The pids in running_ must be of children not yet reaped, or the signal could hit a stranger with
// a reused pid. run keeps to this by dropping ended jobs at the end of a round.
void Runner::stopAll() {
    stopping_ = true;
    killAt_ = Clock::now() + kStopGrace;
    for (Running& job : running_)
        ::kill(job.pid, SIGTERM);
}

void Runner::redraw(bool force) {
    if (!display_.showsLiveLine() || running_.empty())
        return;
    const double wall = std::chrono::duration<double>(Clock::now() - began_).count();
    if (tasks_.size() == 1) {
        JobProgress progress = running_.front().progress;
        progress.wallSeconds =
            std::chrono::duration<double>(Clock::now() - running_.front().started).count();
        display_.draw(jobLine(progress), force);
        return;
    }
    std::vector<JobProgress> progress;
    for (const Running& job : running_)
        progress.push_back(job.progress);
    display_.draw(runLine(static_cast<int>(rows_.size()), failed_, static_cast<int>(tasks_.size()),
                          progress, wall),
                  force);
}

int Runner::run() {
    int wake[2];
    // Non-blocking for both ends: the handler must not wait on a full pipe, and the draining loop
    // below has to stop at an empty one.
    if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::perror("Corvex5: pipe");
        return kExitBadInput;
    }
    g_wakeReadFd = wake[0];
    g_wakeFd = wake[1];
    handleStopSignals(&onParentSignal);

    const std::size_t parallel = static_cast<std::size_t>(std::max(1, settings_.parallelJobs));
    std::size_t next = 0;
    while (true) {
        // `next` moves only after a successful start, so at the end it tells how many tasks were
        // never started.
        while (!stopping_ && g_signal == 0 && running_.size() < parallel && next < tasks_.size()) {
            if (!start(tasks_[next])) {
                display_.line(stderr, std::string("Corvex5: cannot start a job process: ") +
                                          std::strerror(errno));
                stopAll();
                break;
            }
            ++next;
        }
        if (running_.empty())
            break;

        // Slot 0 is the wake pipe and the jobs follow in list order. running_ must not change
        // until the results are used below, or `index` would meet the wrong job.
        std::vector<pollfd> watched = {{wake[0], POLLIN, 0}};
        for (const Running& job : running_)
            watched.push_back({job.fd, POLLIN, 0});
        // The timeout keeps the live line's clock moving and limits how late the kill deadline is
        // noticed.
        const int timeout = display_.showsLiveLine() ? 100 : 500;
        if (::poll(watched.data(), watched.size(), timeout) < 0 && errno != EINTR)
            break;

        if (g_signal != 0 && !stopping_) {
            char drained[16];
            while (::read(wake[0], drained, sizeof drained) > 0) {
            }
            stopAll();
        }
        // A job that does not reach a yield cannot act on SIGTERM. SIGKILL closes its pipe, and
        // reading that end reaps it as usual.
        if (stopping_ && Clock::now() >= killAt_) {
            for (Running& job : running_) {
                if (!job.killed)
                    ::kill(job.pid, SIGKILL);
                job.killed = true;
            }
        }
        std::size_t index = 1;
        for (Running& job : running_) {
            // Tested for non-zero, not for POLLIN, since a closed pipe may report POLLHUP alone.
            if (watched[index++].revents != 0)
                read(job);
        }
        running_.remove_if([](const Running& job) { return job.fd < 0; });
        redraw(false);
    }
    display_.clear();
    // Jobs that could not be started count as failed.
    if (g_signal == 0)
        failed_ += static_cast<int>(tasks_.size() - next);

    std::string summaries;
    // Comes before the test for an interruption, so that the statistics are written in that case
    // too.
    for (auto& [folder, table] : tables_) {
        if (std::string problem = table.writeStatistics(); !problem.empty()) {
            display_.line(stderr, "Corvex5: " + shownText(problem));
            ++unrecorded_;
        }
        summaries += (summaries.empty() ? "" : ", ") + table.path();
    }
    const int total = static_cast<int>(tasks_.size());
    if (g_signal != 0) {
        display_.line(stderr, "Corvex5: interrupted; " + std::to_string(rows_.size()) + " of " +
                                  std::to_string(total) +
                                  " jobs finished and kept their reports and summary rows, " +
                                  std::to_string(stoppedUnfinished_) + " stopped unfinished; " +
                                  "run " + settings_.runId + " (--run-id " + settings_.runId +
                                  " with --job/--replication runs the rest into it)");
        return 128 + g_signal;
    }
    if (total > 1 && !display_.quiet())
        display_.line(
            stdout, std::to_string(total - failed_) + " of " + std::to_string(total) + " jobs ran" +
                        (summaries.empty() ? std::string() : "; summary in " + summaries));
    // An exit status keeps only 8 bits, so 256 would read as success. The cap also stays clear of
    // 125 and of the signal statuses, 130 for SIGINT and 143 for SIGTERM.
    return std::min(failed_ + unrecorded_, kMaxFailedExit);
}

} // namespace

// The signal flag and the wake pipe are global to the process, so two runs must not overlap.
int runTasks(const std::vector<Task>& tasks, const RunSettings& settings) {
    Runner runner(tasks, settings);
    return runner.run();
}

} // namespace console
