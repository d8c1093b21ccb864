/*
 * Prepares a run for Slurm, hands it to sbatch, waits for its end and gathers its rows.
 * prepareSubmission and collectTasks meet only in files: the task list the first writes tells the
 * second which CSV files to open and which run id their rows must carry. The script has to be
 * written before submit passes it on, and waitForArrayJob takes a job id such as submit returns.
 * The Slurm commands go through runCommand, which captures their standard output, and failures
 * come back as texts in the results.
 */
#include "cluster.h"

#include "batch_file.h"
#include "numbers.h"
#include "text_file.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace console {

std::string prepareSubmission(const ArrayJob& job, const std::vector<Task>& tasks) {
    const std::string taskFolder = taskSummaryFolderOf(job.slurmFolder);
    std::error_code ec;
    std::filesystem::create_directories(taskFolder, ec);
    if (ec)
        return "Cannot make " + taskFolder + ": " + ec.message();
    // Rows left by an earlier submission under this run id would carry the right id and pass the
    // checks of collectTasks, so they go before the new tasks start.
    for (const auto& entry : std::filesystem::directory_iterator(taskFolder, ec))
        if (entry.path().extension() == ".csv")
            std::filesystem::remove(entry.path(), ec);

    // The format collectTasks reads back: the run id first, then label, job and replication with
    // one blank between, as in "a 3 2". A label therefore must not contain a blank.
    std::string labels = "run-id " + job.runId + "\n";
    for (const Task& task : tasks)
        labels += task.label + " " + std::to_string(task.job) + " " +
                  std::to_string(task.replication) + "\n";
    if (std::string problem = writeFileWhole(expectedTasksFileOf(job.slurmFolder), labels);
        !problem.empty())
        return problem;
    // Checked before the script is written, so a refused job leaves no new script, though its task
    // list is already in place.
    if (std::string problem = scriptProblem(job); !problem.empty())
        return problem;
    return writeFileWhole(scriptFileOf(job.slurmFolder), sbatchScript(job));
}

namespace {

struct CommandResult {
    // Tells that the fork worked, not that the program was found: a failed exec shows as status
    // 127.
    bool started = false;
    int status = -1; // the exit status; -1 when it did not end normally
    std::string output;
    std::string error;
};

// Runs a program found in PATH with the words as arguments, never through a shell.
CommandResult runCommand(std::vector<std::string> words, bool quietErrors) {
    // The pointers lead into words, which is taken by value because execvp wants writable strings
    // and must stay unchanged until the exec.
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    CommandResult result;
    int ends[2];
    if (::pipe(ends) != 0) {
        result.error = std::string("Cannot start ") + words[0] + ": " + std::strerror(errno);
        return result;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(ends[1], STDOUT_FILENO);
        ::close(ends[0]);
        ::close(ends[1]);
        // Done before the exec, so the message for a program that cannot be run is silenced as
        // well.
        if (quietErrors) {
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, STDERR_FILENO);
        }
        ::execvp(argv[0], argv.data());
        std::fprintf(stderr, "Corvex5: cannot run %s: %s\n", argv[0], std::strerror(errno));
        ::_exit(127);
    }
    ::close(ends[1]);
    if (pid < 0) {
        ::close(ends[0]);
        result.error = std::string("Cannot start ") + words[0] + ": " + std::strerror(errno);
        return result;
    }
    result.started = true;
    std::string& output = result.output;
    char bytes[4096];
    // Reading to the end comes before waiting: a program that fills the pipe would block, and
    // waitpid would never return.
    for (ssize_t n; (n = ::read(ends[0], bytes, sizeof bytes)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        output.append(bytes, static_cast<std::size_t>(n));
    }
    ::close(ends[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

} // namespace

Submitted submit(const std::string& script, const std::vector<std::string>& sbatchArguments) {
    std::vector<std::string> words = {"sbatch", "--parsable"};
    words.insert(words.end(), sbatchArguments.begin(), sbatchArguments.end());
    words.push_back(script);
    const CommandResult ran = runCommand(words, false);
    // Two kinds of failure: without a process the error text is ours, while a nonzero status means
    // the reason already went to standard error, which is not silenced here.
    if (!ran.started)
        return {{}, ran.error};
    if (ran.status != 0)
        return {{}, "sbatch did not take the job (its message is above)"};
    std::string id = jobIdOf(ran.output);
    if (id.empty())
        return {{}, "sbatch printed no job id"};
    return {std::move(id), {}};
}

Collected collectTasks(const std::string& slurmFolder) {
    Collected collected;
    const std::string expected = expectedTasksFileOf(slurmFolder);
    const PlainFile labels = readPlainFile(expected, kMaxTaskListBytes);
    const std::vector<std::string> lines =
        labels.error.empty() ? text::splitLines(labels.text) : std::vector<std::string>{};
    // A list that could not be read arrives here as no lines, so one check covers a missing, an
    // empty and a foreign file.
    if (lines.empty() || !lines.front().starts_with("run-id ")) {
        collected.error = "No Slurm submission in " + slurmFolder + ": " + expected + " " +
                          (labels.error.empty() ? "is not a list of tasks" : labels.error);
        return collected;
    }
    // Seven is the length of "run-id " with its blank: "run-id r1" gives "r1".
    collected.runId = lines.front().substr(7);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (lines[i].empty())
            continue;
        // Each blank separates, so two in a row make an empty word; "a 3  2" has four words and is
        // refused below.
        const std::vector<std::string> words = [&] {
            std::vector<std::string> w;
            std::size_t at = 0;
            for (std::size_t blank; (blank = lines[i].find(' ', at)) != std::string::npos;
                 at = blank + 1)
                w.push_back(lines[i].substr(at, blank - at));
            w.push_back(lines[i].substr(at));
            return w;
        }();
        const auto job = words.size() == 3 ? wholeNumber<int>(words[1]) : std::nullopt;
        const auto replication = words.size() == 3 ? wholeNumber<int>(words[2]) : std::nullopt;
        if (!job || !replication) {
            // A damaged list ends the collection, with the rows found so far left in the result.
            // complete() looks at the label lists alone, so error has to be read first.
            collected.error = expected + " line " + std::to_string(i + 1) + " is no task";
            return collected;
        }
        const std::string& label = words[0];
        // Counted before the file is opened, so expected equals the rows plus the labels of the
        // five lists.
        ++collected.expected;
        const std::string path = taskSummaryFolderOf(slurmFolder) + "/" + label + ".csv";
        const PlainFile file = readPlainFile(path, kMaxTaskFileBytes);
        if (!file.error.empty()) {
            (file.missing ? collected.missing : collected.unreadable).push_back(label);
            continue;
        }
        ReadRows read = readSummaryCsv(file.text);
        // Text that does not parse as a summary is filed with the files that have no row.
        if (!read.error.empty() || read.rows.empty()) {
            collected.empty.push_back(label);
            continue;
        }
        // Two rows give no way to tell which one counts, so neither is taken.
        if (read.rows.size() > 1) {
            collected.duplicated.push_back(label);
            continue;
        }
        const RunRow& row = read.rows.front();
        // The file name alone proves little; the row must name the same job, replication and run
        // id as the task list.
        if (row.job != *job || row.replication != *replication || row.runId != collected.runId) {
            collected.foreign.push_back(label);
            continue;
        }
        collected.rows.push_back(row);
    }
    return collected;
}

std::string waitForArrayJob(const std::string& jobId, int pollSeconds, int limitSeconds) {
    // The steady clock keeps the limit right when the system time is changed during the wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limitSeconds);
    int unanswered = 0;
    for (;;) {
        const CommandResult queue = runCommand({"squeue", "-h", "-j", jobId, "-o", "%i"}, true);
        bool ended = false;
        bool answered = queue.started && queue.status == 0;
        if (answered) {
            // A successful squeue that prints nothing but blanks has no task of the job left in
            // the queue.
            ended = queue.output.find_first_not_of(" \n") == std::string::npos;
        } else {
            // squeue forgets a job soon after it ends; the accounting remembers it.
            const CommandResult account =
                runCommand({"sacct", "-n", "-X", "-P", "-j", jobId, "-o", "State"}, true);
            // sacct can succeed and print nothing for a job it does not know, so empty output is
            // no answer rather than an end.
            answered = account.started && account.status == 0 &&
                       account.output.find_first_not_of(" \n") != std::string::npos;
            // One waiting or running task is enough to go on: "COMPLETED" and "RUNNING" together
            // do not count as ended.
            ended = answered && account.output.find("PENDING") == std::string::npos &&
                    account.output.find("RUNNING") == std::string::npos;
        }
        // Only rounds without an answer in a row add up; a single answer starts the count again,
        // so short outages of Slurm are ridden out.
        unanswered = answered ? 0 : unanswered + 1;
        if (ended)
            return {};
        if (unanswered >= 5)
            return "Neither squeue nor sacct tells the state of array job " + jobId;
        // Gives up when the next question would fall after the deadline, without sleeping first.
        // With a poll of 30 s and a limit of 100 s the last question comes at about 90 s.
        if (std::chrono::steady_clock::now() + std::chrono::seconds(pollSeconds) > deadline)
            return "Array job " + jobId + " has not ended within " + std::to_string(limitSeconds) +
                   " s; collect it later with --collect";
        std::this_thread::sleep_for(std::chrono::seconds(pollSeconds));
    }
}

} // namespace console
