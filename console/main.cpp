// Corvex5 on the command line: one engine job, a batch file of jobs, replications, or a batch
// run as a Slurm array job. The engine is the library beside the program, as for Brindale.
#include "batch_file.h"
#include "brindale_version.h"
#include "cluster.h"
#include "command_line.h"
#include "engine_job.h"
#include "job_plan.h"
#include "optimise.h"
#include "options.h"
#include "progress.h"
#include "runner.h"
#include "sbatch.h"
#include "shared_library.h"
#include "summary.h"
#include "summary_table.h"
#include "work_folders.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <sched.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace console;

// --slurm --wait asks the queue this often, for at most a week.
constexpr int kWaitPollSeconds = 5;
// That is 604800 seconds, which an int holds. If waitForArrayJob reports a problem, submitArrayJob
// returns without collecting.
constexpr int kWaitLimitSeconds = 7 * 24 * 3600;

// Returns the exit status, so that a caller can report a problem and leave in one statement. The
// message is printed unchanged, so any shownText treatment has to happen at the call.
int badInput(const std::string& message) {
    std::fprintf(stderr, "Corvex5: %s\n", message.c_str());
    return kExitBadInput;
}

// Counts the cores this process may run on, not those of the machine: a process bound to 4 cores
// of a 64-core node gets 4. runHere takes the number when the options give no count of parallel
// jobs.
int coreCount() {
    cpu_set_t cores;
    // Process id 0 means the caller itself. The call fails when the kernel's mask does not fit a
    // cpu_set_t, and then jobs run one at a time.
    if (::sched_getaffinity(0, sizeof cores, &cores) == 0)
        return std::max(1, CPU_COUNT(&cores));
    return 1;
}

// collect calls this after the table's check and again at the end, so that warnings that come up
// while rows and statistics are written are shown too.
void warn(SummaryTable& table) {
    for (const std::string& warning : table.takeWarnings())
        std::fprintf(stderr, "Corvex5: warning: %s\n", shownText(warning, 1000).c_str());
}

// The submission of run `runId`, else the latest one into the folder.
int collect(const std::string& folder, bool partial, std::string runId) {
    const std::string output = absoluteFolder(folder, std::filesystem::current_path().string());
    // submitArrayJob leaves the run id in this file. The text read goes through isRunId before it
    // becomes part of a path.
    if (runId.empty())
        runId = readPlainFile(latestSubmissionFileOf(output), 100).text;
    // A folder without "latest" may hold the one submission of an earlier version.
    const std::string slurm =
        isRunId(runId) ? submissionFolderOf(output, runId) : slurmFolderOf(output);
    const Collected collected = collectTasks(slurm);
    if (!collected.error.empty())
        return badInput(shownText(collected.error));
    // The table takes the run id found by the collection, because runId may still be empty or no
    // run id at all when the folder names no latest submission.
    SummaryTable table(output, collected.runId);
    if (std::string problem = table.check(); !problem.empty())
        return badInput(shownText(problem, 1000));
    warn(table);
    int failed = 0;
    // Every collected row is printed, even one the table then refuses. A row of a failed run that
    // cannot be added counts twice, once for each problem.
    for (const RunRow& row : collected.rows) {
        std::printf("%s\n", shownText(summaryLine(row), 100000).c_str());
        failed += row.ok ? 0 : 1;
        if (std::string problem = table.add(row); !problem.empty()) {
            std::fprintf(stderr, "Corvex5: %s\n", shownText(problem).c_str());
            ++failed;
        }
    }
    // The statistics come after the loop so that they can take in the rows just added.
    if (std::string problem = table.writeStatistics(); !problem.empty()) {
        std::fprintf(stderr, "Corvex5: %s\n", shownText(problem).c_str());
        ++failed;
    }
    // Pairs each list of labels with the text that explains it. The entries refer to the vectors
    // inside `collected`, which therefore has to outlive them.
    const struct {
        const std::vector<std::string>& labels;
        const char* what;
    } problems[] = {
        {collected.missing, "left no summary (still running, or see its log in the slurm folder)"},
        {collected.empty, "left a summary without a row (see its log in the slurm folder)"},
        {collected.duplicated, "left more than one row; none of them is taken"},
        {collected.foreign, "left the row of another task or submission; it is not taken"},
        {collected.unreadable, "left no plain file of at most 1 MB; it is not taken"},
    };
    // Kept apart from `failed`, because --partial forgives tasks without a usable row but not rows
    // of failed runs.
    int incomplete = 0;
    for (const auto& p : problems)
        for (const std::string& label : p.labels) {
            std::fprintf(stderr, "Corvex5: %s %s\n", shownText(label).c_str(), p.what);
            ++incomplete;
        }
    warn(table);
    if (collected.rows.empty())
        std::printf("Collected 0 of %d task summaries of run %s; %s is left as it was\n",
                    collected.expected, shownText(collected.runId).c_str(),
                    shownText(table.path(), 1000).c_str());
    else
        std::printf("Collected %zu of %d task summaries of run %s into %s (statistics in %s)\n",
                    collected.rows.size(), collected.expected, shownText(collected.runId).c_str(),
                    shownText(table.path(), 1000).c_str(),
                    shownText(table.statisticsPath(), 1000).c_str());
    // With 8 good rows, 1 failed row and 1 missing task the result is 2, or 1 with --partial.
    if (incomplete > 0 && !partial) {
        std::fprintf(stderr, "Corvex5: the collection is incomplete (--partial accepts it)\n");
        failed += incomplete;
    }
    // A process hands on only the low 8 bits of its exit status, so an unlimited count of 256
    // would look like success.
    return std::min(failed, kMaxFailedExit);
}

// Turns the checked plan into an array job: the submission folder is filled first, then the run id
// is recorded as the latest, and only then is sbatch called, since it needs the finished script.
// With --wait the call stays until the array job has ended and collects its rows; otherwise it
// returns 0 once the job is submitted.
int submitArrayJob(const Options& options, const std::vector<Task>& tasks, const Folders& folders,
                   const std::string& workingFolder, int jobs, const std::string& runId) {
    if (static_cast<int>(tasks.size()) > kMaxArrayTasks)
        return badInput(std::to_string(tasks.size()) + " array tasks are more than the " +
                        std::to_string(kMaxArrayTasks) +
                        " a Slurm cluster takes by default; split the batch file");
    // Split before anything is written, so that an unreadable argument text leaves no submission
    // folder behind.
    const Words sbatchArguments = splitArguments(options.sbatchArguments.value_or(""));
    if (!sbatchArguments.error.empty())
        return badInput(sbatchArguments.error);

    ArrayJob job;
    job.program = programFolder() + "Corvex5";
    // The run id is part of the folder, which keeps the scripts and logs of several submissions
    // into one output folder apart.
    job.slurmFolder = submissionFolderOf(folders.output, runId);
    job.batchFile = absoluteFolder(options.batchFile, workingFolder);
    if (options.batchFile.empty()) {
        // A command line reaches the array tasks as the one engine line of a batch file.
        std::string line = "Corvex5";
        // The arguments are joined by single blanks without quotes, exactly as commandLineJob
        // does, so the array tasks plan the same job as this call. The arguments -t, 50000 and -d
        // give "Corvex5 -t 50000 -d".
        for (const std::string& argument : options.engineArguments) {
            // A line break inside an argument would split the line in two. The cast matters where
            // char is signed: bytes from 0x80 up, as in UTF-8 text, would be negative there and
            // count as control characters.
            if (std::any_of(argument.begin(), argument.end(),
                            [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
                return badInput("the engine flag \"" + shownText(argument) +
                                "\" holds a control character, which a batch line cannot carry");
            line += " " + argument;
        }
        job.batchFile = job.slurmFolder + "/command_line.bat";
        // With an error code the call does not throw. The folder has to be there before the batch
        // file is written into it.
        std::error_code ec;
        std::filesystem::create_directories(job.slurmFolder, ec);
        if (std::string problem = writeFileWhole(job.batchFile, line + "\n"); !problem.empty())
            return badInput(problem);
    }
    job.inputFolder = folders.input;
    job.outputFolder = folders.output;
    // The tasks need to know whether the folders came from --in and --out, because only then do
    // they win over the set lines of the batch file.
    job.inputOption = folders.inputOption;
    job.outputOption = folders.outputOption;
    job.workingFolder = workingFolder;
    job.jobs = jobs;
    job.replications = options.replications;
    job.runId = runId;
    job.lenient = options.lenient;
    job.varyTexts = options.varyTexts;
    if (std::string problem = prepareSubmission(job, tasks); !problem.empty())
        return badInput(problem);
    // This is the file collect reads when it is given no run id, so a later submission into the
    // same output folder takes its place.
    if (std::string problem = writeFileWhole(latestSubmissionFileOf(folders.output), runId);
        !problem.empty())
        return badInput(problem);
    const Submitted submitted = submit(scriptFileOf(job.slurmFolder), sbatchArguments.words);
    if (!submitted.error.empty())
        return badInput(submitted.error);
    std::printf("Submitted Slurm array job %s (%zu tasks of run %s; script and logs in %s)\n",
                shownText(submitted.jobId).c_str(), tasks.size(), runId.c_str(),
                shownText(job.slurmFolder, 1000).c_str());
    // The printed command names the run id, so it still finds this submission after others have
    // gone into the same folder. The folder is quoted so that the line can be pasted into a shell.
    if (!options.wait) {
        std::printf("When it has ended: Corvex5 --collect %s --run-id %s\n",
                    shellQuoted(folders.output).c_str(), runId.c_str());
        return 0;
    }
    // Into a pipe or a file, stdout is written in blocks, so without this the job id could stay
    // unseen for the whole wait.
    std::fflush(stdout);
    if (std::string problem = waitForArrayJob(submitted.jobId, kWaitPollSeconds, kWaitLimitSeconds);
        !problem.empty()) {
        std::fprintf(stderr, "Corvex5: %s\n", problem.c_str());
        return kMaxFailedExit;
    }
    // The run id is passed on, so the file naming the latest submission is not consulted and
    // another submission made during the wait cannot be collected by mistake.
    return collect(folders.output, options.partial, runId);
}

// -d loads the dispatch plug-in beside the engine when a job starts; one that cannot be loaded is
// named before any job runs.
std::string pluginProblem(bool used) {
    // Without -d the plug-in is not needed, and its absence must not stop the run.
    if (!used)
        return {};
    platform::SharedLibrary plugin;
    if (!plugin.open(programFolder() + "libTesmarin.so"))
        return "-d dispatches with the plug-in beside the engine, which cannot be loaded: " +
               shownText(plugin.error(), 300);
    // The opening was only a trial, so nothing stays loaded in this process on its account.
    plugin.close();
    return {};
}

// The demo fab beside the program, and its batch file, as a working folder of the user's own.
int copyDemo(const std::string& folder) {
    namespace fs = std::filesystem;
    const fs::path program = programFolder();
    const fs::path target = folder;
    std::error_code ec;
    // One of the two is enough to refuse, so neither a model nor a batch file of the user is
    // overwritten.
    if (fs::exists(target / "IN", ec) || fs::exists(target / "brindale.bat", ec))
        return badInput(shownText(folder) + " already holds an IN or brindale.bat; nothing copied");
    // A folder that already exists is no error here, so the demo can go into one that holds other
    // files. Each later step runs only while `ec` is clear, and the first failure is the one
    // reported.
    fs::create_directories(target, ec);
    if (!ec)
        fs::copy(program / "IN", target / "IN", fs::copy_options::recursive, ec);
    if (!ec)
        fs::copy_file(program / "brindale.bat", target / "brindale.bat", ec);
    if (ec)
        return badInput("cannot copy the demo fab from " + shownText(program.string()) + " to " +
                        shownText(folder) + ": " + ec.message());
    std::printf("The demo fab is in %s/IN, its batch file beside it; from there: Corvex5 -t 50000 "
                "-d\n",
                shownText(folder, 1000).c_str());
    return 0;
}

// Where each job's reports go, as the plan resolved the folders.
void tellReportFolders(const std::vector<Task>& tasks) {
    // Prints one line per job by comparing neighbours, which relies on the tasks of a job standing
    // next to each other in the plan.
    for (std::size_t i = 0; i < tasks.size(); ++i) {
        const Task& task = tasks[i];
        if (i > 0 && tasks[i - 1].job == task.job)
            continue;
        // True when the job has a further task in this list. After a selection of one replication
        // it is false, and the exact folder is printed instead of a pattern.
        const bool several = i + 1 < tasks.size() && tasks[i + 1].job == task.job;
        // Replications in folders of their own share one line: OUT/job3-rep1 and OUT/job3-rep2 are
        // shown as OUT/job3-rep*.
        const std::string folder =
            task.ownFolder && several
                ? std::filesystem::path(task.outputFolder).parent_path().string() + "/job" +
                      std::to_string(task.job) + "-rep*"
                : task.outputFolder;
        // The opening bracket comes with the first pair and the closing one at the printing, so -t
        // with the value 100 gives " (-t 100)" and a job without varied flags gives nothing.
        std::string varied;
        for (const auto& [flag, value] : task.varied)
            varied += (varied.empty() ? " (" : " ") + flag + " " + value;
        std::printf("job%d%s: reports in %s\n", task.job,
                    shownText(varied.empty() ? varied : varied + ")", 1000).c_str(),
                    shownText(folder, 1000).c_str());
    }
    // Empties the buffer before jobs start: text left in it could appear after their output, or a
    // second time from a forked process that inherited the buffer.
    std::fflush(stdout);
}

// Help, the version, and the modes that run no job of the command line; nullopt for the others.
std::optional<int> runWithoutJobs(const Options& options) {
    // These modes return before main looks at the working folder or builds a plan. A mode that
    // falls to the default goes on to plan jobs.
    switch (options.mode) {
    case Mode::Help:
        std::fputs(usageText().c_str(), stdout);
        return 0;
    case Mode::Version:
        // The pieces are joined at compile time, so both macros have to be string literals.
        std::puts("Corvex5 " BRINDALE_VERSION ", revision " BRINDALE_REVISION);
        return 0;
    case Mode::Collect:
        return collect(options.collectFolder, options.partial, options.runId);
    case Mode::Evaluate:
        return runEvaluationTask(options.optimise.roundFile, options.optimise.task);
    case Mode::CopyDemo:
        return copyDemo(options.demoFolder);
    default:
        return std::nullopt;
    }
}

// The jobs of the batch file, from whose folder its relative paths are taken; 0, else the exit
// status.
int readBatchJobs(const std::string& batchFile, const std::string& workingFolder,
                  std::vector<batch::Job>& jobs, std::string& batchFolder) {
    const batch::FileLines file = batch::readLines(batchFile);
    if (!file.error.empty())
        return badInput(shownText(file.error));
    // For /data/fab/jobs.bat this is /data/fab, wherever the program was started. planTasks needs
    // it absolute to resolve the folders of set lines.
    batchFolder =
        std::filesystem::path(absoluteFolder(batchFile, workingFolder)).parent_path().string();
    // Such lines do not stop the run; they are named so that a job missing from the plan can be
    // explained. The index starts at 0, the printed line number at 1.
    for (std::size_t i = 0; i < file.lines.size(); ++i)
        if (batch::looksLikeEngineLine(file.lines[i]))
            std::fprintf(stderr,
                         "Corvex5: warning: line %zu of %s looks like an engine line but is "
                         "none (an engine line starts with \"Corvex\" in its first column); "
                         "skipped: \"%s\"\n",
                         i + 1, shownText(batchFile).c_str(), shownText(file.lines[i], 80).c_str());
    jobs = batch::jobsOf(file.lines);
    // The job's command line may already carry the added lot-start file, so the line as written is
    // needed to tell what the user asked for. lineIndex counts within the same file.lines that
    // jobsOf was given.
    for (batch::Job& job : jobs)
        job.commandLine = withoutDefaultLotStarts(job.commandLine, file.lines[job.lineIndex]);
    if (jobs.empty())
        return badInput("no engine line (a line starting with \"Corvex\") in the batch file " +
                        shownText(batchFile));
    return 0;
}

// The arguments as a batch line would give them, so that a shell call and a line of a batch
// file run the same job.
batch::Job commandLineJob(const Options& options) {
    // The joining has to match the one in submitArrayJob, or an array task would plan a different
    // job from its submitter.
    std::string line = "Corvex5";
    for (const std::string& argument : options.engineArguments)
        line += " " + argument;
    return {withoutDefaultLotStarts(batch::engineCommandLine(line), line), {}, {}, 1, 0};
}

// The folders of the options and the environment, or Brindale's when there is no IN here; 0,
// else the exit status.
int chooseFolders(const Options& options, const std::vector<batch::Job>& jobs,
                  const std::string& workingFolder, Folders& folders) {
    const std::string inputOption = options.inputFolder.value_or("");
    const std::string outputOption = options.outputFolder.value_or("");
    // getenv gives a null pointer for an unset variable, and it is passed on as such.
    const char* inputVariable = std::getenv("CORVEX_IN_DIR");
    const char* outputVariable = std::getenv("CORVEX_OUT_DIR");
    // Set before the test below, so that the early return leaves `folders` filled.
    folders = runFolders(inputOption, outputOption, inputVariable, outputVariable, workingFolder);
    if (!takesBrindaleFolders(inputOption, outputOption, inputVariable, outputVariable, jobs,
                              workingFolder))
        return 0;
    const std::string program = programFolder();
    const work::WorkFolders brindale =
        work::workFolders(program, work::folderWritable(program), work::userEnvironment());
    if (!brindale.problem.empty())
        return badInput("no IN in the working folder, and " + brindale.problem);
    // Brindale's folders are passed as if they were --in and --out. That overrides nothing,
    // because takesBrindaleFolders holds only when no option, variable or set line names a folder.
    // The names are appended directly, so `work` has to end in a separator.
    folders =
        runFolders(brindale.work + "IN", brindale.work + "OUT", nullptr, nullptr, workingFolder);
    if (!options.quiet)
        std::printf("No IN here: the model from %s, reports to %s (Brindale's folders)\n",
                    shownText(folders.input, 1000).c_str(),
                    shownText(folders.output, 1000).c_str());
    return 0;
}

// The tasks of the jobs, their lengths, folders, engine flags and plug-in checked before any
// runs; 0, else the exit status.
int planChecked(const Options& options, const std::vector<batch::Job>& jobs, const Folders& folders,
                const std::string& batchFolder, Plan& plan) {
    // --optimise repeats its evaluations itself.
    plan = planTasks(jobs, folders, options.mode == Mode::Optimise ? 1 : options.replications,
                     batchFolder, options.variations);
    // Selection comes after the whole plan is made, so a chosen task keeps the label, seed and
    // folder it has in the full run. An array task for job 3, replication 2 would otherwise not
    // see that its reports collide with those of replication 1.
    plan = selectTasks(std::move(plan), options.onlyJob, options.onlyReplication);
    if (!plan.error.empty())
        return badInput(plan.error);
    // Lengths come first because checkFolders makes output folders, and none should be made for a
    // plan that is refused anyway.
    if (std::string problem = checkLengths(plan); !problem.empty())
        return badInput(problem);
    if (std::string problem = checkFolders(plan); !problem.empty())
        return badInput(problem);
    // An empty file name makes the messages speak of the command line instead of a line of a batch
    // file.
    const FlagCheck flagCheck = checkEngineFlags(
        plan, options.mode == Mode::Batch ? options.batchFile : std::string(), options.lenient);
    for (const std::string& warning : flagCheck.warnings)
        std::fprintf(stderr, "Corvex5: warning: %s\n", warning.c_str());
    // All errors are printed before the return, so that a batch file can be corrected in one go.
    for (const std::string& error : flagCheck.errors)
        std::fprintf(stderr, "Corvex5: %s\n", error.c_str());
    if (!flagCheck.errors.empty())
        return kExitBadInput;
    // Comes last because only the flag check tells whether some job uses -d.
    if (std::string problem = pluginProblem(flagCheck.usesPlugin); !problem.empty())
        return badInput(problem);
    return 0;
}

// A table that cannot take the rows is named before anything runs; 0, else the exit status.
int checkSummaryTables(const Options& options, const Plan& plan, const Folders& folders,
                       const std::string& runId) {
    // Remembers the folders already seen: a hundred tasks with one summary folder need one check,
    // and its warnings appear once.
    std::map<std::string, bool> checked;
    for (const Task& task : plan.tasks) {
        // The rows of an array job are gathered by collect into the table of the run's output
        // folder, so with --slurm that table counts and not those of the single jobs.
        const std::string& folder = options.slurm ? folders.output : task.summaryFolder;
        if (checked.contains(folder))
            continue;
        checked[folder] = true;
        SummaryTable table(folder, runId);
        if (std::string problem = table.check(); !problem.empty())
            return badInput(shownText(problem, 1000));
        warn(table);
    }
    return 0;
}

// Where this run's reports go when a folder holds other runs' reports.
void tellClaims(const FolderClaims& claims) {
    // The folder passed in is the subfolder chosen for this run; its parent is the one that holds
    // the other reports. For OUT/ID the message speaks of OUT and then names OUT/ID.
    const auto tell = [](const std::string& folder, const char* why) {
        std::printf("%s %s; this run's reports go to %s\n",
                    shownText(std::filesystem::path(folder).parent_path().string(), 1000).c_str(),
                    why, shownText(folder, 1000).c_str());
    };
    for (const std::string& folder : claims.earlierRuns)
        tell(folder, "holds reports of an earlier run");
    for (const std::string& folder : claims.busy)
        tell(folder, "is being written by another run now");
}

// The tasks run in this program's processes.
int runHere(const Options& options, const std::vector<Task>& tasks, const std::string& runId,
            const std::string& workingFolder) {
    RunSettings settings;
    // Zero or less stands for one job per usable core.
    settings.parallelJobs = options.parallelJobs > 0 ? options.parallelJobs : coreCount();
    settings.quiet = options.quiet;
    // A line that is rewritten in place makes sense only on a terminal, not in a file or a pipe.
    settings.liveLine = ::isatty(STDOUT_FILENO) == 1;
    settings.engineFolder = programFolder();
    settings.runId = runId;
    // An array task leaves its row in this folder for collect and does not write the shared
    // summary table, into which many tasks would otherwise write at once.
    if (!options.taskSummaryFolder.empty()) {
        settings.taskSummaryFolder = absoluteFolder(options.taskSummaryFolder, workingFolder);
        settings.summary = false;
    }
    return runTasks(tasks, settings);
}

} // namespace

// Everything that can be refused beforehand is checked before report folders are claimed, and the
// claims come before any job starts. After that the call ends in one of three ways: the search,
// the submission, or the run in this program's own processes.
int main(int argc, char** argv) {
    const ParsedOptions parsed = parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.error.empty())
        return badInput(parsed.error);
    const Options& options = parsed.options;
    // Tests whether there is a status, not its value: --help gives 0 and still has to end here.
    if (const std::optional<int> status = runWithoutJobs(options))
        return *status;

    std::error_code ec;
    const std::string workingFolder = std::filesystem::current_path(ec).string();
    if (ec)
        return badInput("cannot tell the working folder: " + ec.message());
    std::vector<batch::Job> jobs;
    // Relative paths of a command line job start from the working folder; readBatchJobs replaces
    // this for a batch file.
    std::string batchFolder = workingFolder;
    if (options.mode != Mode::Batch)
        jobs.push_back(commandLineJob(options));
    else if (const int status = readBatchJobs(options.batchFile, workingFolder, jobs, batchFolder);
             status != 0)
        return status;
    Folders folders;
    if (const int status = chooseFolders(options, jobs, workingFolder, folders); status != 0)
        return status;
    Plan plan;
    if (const int status = planChecked(options, jobs, folders, batchFolder, plan); status != 0)
        return status;

    const std::string runId = options.runId.empty() ? newRunId() : options.runId;
    // The task summary folder is tested first, as it marks an array task, which must follow its
    // submitter's choice of report folders instead of making one.
    const Claimant claimant = !options.taskSummaryFolder.empty() ? Claimant::ArrayTask
                              : options.slurm                    ? Claimant::Submission
                                                                 : Claimant::Run;
    // Array tasks are left out because they do not write the table; it was checked when the job
    // was submitted.
    if (claimant != Claimant::ArrayTask && options.mode != Mode::Optimise)
        if (const int status = checkSummaryTables(options, plan, folders, runId); status != 0)
            return status;
    // Held until the program ends, by its job processes too.
    const FolderClaims claims = claimReportFolders(plan, runId, claimant);
    if (!claims.error.empty())
        return badInput(claims.error);
    // Checked again because a claim can lengthen an output folder by the run id. A folder of 250
    // characters passes the first time, but with a slash and a run id of 10 characters it has 261,
    // over the limit of 255.
    if (std::string problem = checkLengths(plan); !problem.empty())
        return badInput(problem);
    if (claimant != Claimant::ArrayTask)
        tellClaims(claims);
    // The search starts from a single task, which is why planChecked plans one replication for
    // this mode.
    if (options.mode == Mode::Optimise)
        return runOptimisation(options, plan.tasks.front());
    // The plan holds jobs times replications, so 12 tasks with 3 replications are 4 jobs.
    if (options.slurm)
        return submitArrayJob(options, plan.tasks, folders, workingFolder,
                              static_cast<int>(plan.tasks.size()) / options.replications, runId);
    if (claimant == Claimant::Run && !options.quiet)
        std::printf("Run %s (--run-id %s continues it)\n", runId.c_str(), runId.c_str());
    if (!options.quiet)
        tellReportFolders(plan.tasks);
    return runHere(options, plan.tasks, runId, workingFolder);
}
