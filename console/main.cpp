// Corvex5 on the command line: one engine job, a batch file of jobs, replications, or a batch
// run as a Slurm array job. The engine is the library beside the program, as for Brindale.
#include "batch_file.h"
#include "brindale_version.h"
#include "cluster.h"
#include "engine_job.h"
#include "job_plan.h"
#include "optimise.h"
#include "options.h"
#include "progress.h"
#include "runner.h"
#include "sbatch.h"
#include "summary.h"
#include "summary_table.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sched.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace console;

// --slurm --wait asks the queue this often, for at most a week.
constexpr int kWaitPollSeconds = 5;
constexpr int kWaitLimitSeconds = 7 * 24 * 3600;

int badInput(const std::string& message) {
    std::fprintf(stderr, "Corvex5: %s\n", message.c_str());
    return kExitBadInput;
}

int coreCount() {
    cpu_set_t cores;
    if (::sched_getaffinity(0, sizeof cores, &cores) == 0)
        return std::max(1, CPU_COUNT(&cores));
    return 1;
}

int collect(const std::string& folder, bool partial) {
    const std::string output = absoluteFolder(folder, std::filesystem::current_path().string());
    const std::string slurm = slurmFolderOf(output);
    const Collected collected = collectTasks(slurm);
    if (!collected.error.empty())
        return badInput(shownText(collected.error));
    SummaryTable table(output, collected.runId);
    if (std::string problem = table.check(); !problem.empty())
        return badInput(shownText(problem));
    int failed = 0;
    for (const RunRow& row : collected.rows) {
        std::printf("%s\n", shownText(summaryLine(row), 100000).c_str());
        failed += row.ok ? 0 : 1;
        if (std::string problem = table.add(row); !problem.empty()) {
            std::fprintf(stderr, "Corvex5: %s\n", shownText(problem).c_str());
            ++failed;
        }
    }
    if (std::string problem = table.writeStatistics(); !problem.empty()) {
        std::fprintf(stderr, "Corvex5: %s\n", shownText(problem).c_str());
        ++failed;
    }
    const struct {
        const std::vector<std::string>& labels;
        const char* what;
    } problems[] = {
        {collected.missing, "left no summary (still running, or see its log in the slurm folder)"},
        {collected.empty, "left a summary without a row (see its log in the slurm folder)"},
        {collected.duplicated, "left more than one row; none of them is taken"},
        {collected.foreign, "left the row of another task or submission; it is not taken"},
    };
    int incomplete = 0;
    for (const auto& p : problems)
        for (const std::string& label : p.labels) {
            std::fprintf(stderr, "Corvex5: %s %s\n", shownText(label).c_str(), p.what);
            ++incomplete;
        }
    std::printf("Collected %zu of %d task summaries of run %s into %s (statistics in %s)\n",
                collected.rows.size(), collected.expected, collected.runId.c_str(),
                table.path().c_str(), table.statisticsPath().c_str());
    if (incomplete > 0 && !partial) {
        std::fprintf(stderr, "Corvex5: the collection is incomplete (--partial accepts it)\n");
        failed += incomplete;
    }
    return std::min(failed, kMaxFailedExit);
}

int submitArrayJob(const Options& options, const std::vector<Task>& tasks, const Folders& folders,
                   const std::string& workingFolder, int jobs, const std::string& runId) {
    if (static_cast<int>(tasks.size()) > kMaxArrayTasks)
        return badInput(std::to_string(tasks.size()) + " array tasks are more than the " +
                        std::to_string(kMaxArrayTasks) +
                        " a Slurm cluster takes by default; split the batch file");
    const Words sbatchArguments = splitArguments(options.sbatchArguments.value_or(""));
    if (!sbatchArguments.error.empty())
        return badInput(sbatchArguments.error);

    ArrayJob job;
    job.program = programFolder() + "Corvex5";
    job.slurmFolder = slurmFolderOf(folders.output);
    job.batchFile = absoluteFolder(options.batchFile, workingFolder);
    if (options.batchFile.empty()) {
        // A command line reaches the array tasks as the one engine line of a batch file.
        std::string line = "Corvex5";
        for (const std::string& argument : options.engineArguments) {
            if (std::any_of(argument.begin(), argument.end(),
                            [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
                return badInput("the engine flag \"" + shownText(argument) +
                                "\" holds a control character, which a batch line cannot carry");
            line += " " + argument;
        }
        job.batchFile = job.slurmFolder + "/command_line.bat";
        std::error_code ec;
        std::filesystem::create_directories(job.slurmFolder, ec);
        if (std::string problem = writeFileWhole(job.batchFile, line + "\n"); !problem.empty())
            return badInput(problem);
    }
    job.inputFolder = folders.input;
    job.outputFolder = folders.output;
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
    const Submitted submitted = submit(scriptFileOf(job.slurmFolder), sbatchArguments.words);
    if (!submitted.error.empty())
        return badInput(submitted.error);
    std::printf("Submitted Slurm array job %s (%zu tasks of run %s; script and logs in %s)\n",
                submitted.jobId.c_str(), tasks.size(), runId.c_str(), job.slurmFolder.c_str());
    if (!options.wait) {
        std::printf("When it has ended: Corvex5 --collect %s\n", folders.output.c_str());
        return 0;
    }
    std::fflush(stdout);
    if (std::string problem = waitForArrayJob(submitted.jobId, kWaitPollSeconds, kWaitLimitSeconds);
        !problem.empty()) {
        std::fprintf(stderr, "Corvex5: %s\n", problem.c_str());
        return kMaxFailedExit;
    }
    return collect(folders.output, options.partial);
}

// Where each job's reports go, as the plan resolved the folders.
void tellReportFolders(const std::vector<Task>& tasks) {
    for (std::size_t i = 0; i < tasks.size(); ++i) {
        const Task& task = tasks[i];
        if (i > 0 && tasks[i - 1].job == task.job)
            continue;
        const bool several = i + 1 < tasks.size() && tasks[i + 1].job == task.job;
        const std::string folder =
            task.ownFolder && several
                ? std::filesystem::path(task.outputFolder).parent_path().string() + "/job" +
                      std::to_string(task.job) + "-rep*"
                : task.outputFolder;
        std::string varied;
        for (const auto& [flag, value] : task.varied)
            varied += (varied.empty() ? " (" : " ") + flag + " " + value;
        std::printf("job%d%s: reports in %s\n", task.job,
                    shownText(varied.empty() ? varied : varied + ")", 1000).c_str(),
                    shownText(folder, 1000).c_str());
    }
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    const ParsedOptions parsed = parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.error.empty())
        return badInput(parsed.error);
    const Options& options = parsed.options;
    if (options.mode == Mode::Help) {
        std::fputs(usageText().c_str(), stdout);
        return 0;
    }
    if (options.mode == Mode::Version) {
        std::puts("Corvex5 " BRINDALE_VERSION ", revision " BRINDALE_REVISION);
        return 0;
    }
    if (options.mode == Mode::Collect)
        return collect(options.collectFolder, options.partial);
    if (options.mode == Mode::Evaluate)
        return runEvaluationTask(options.optimise.roundFile, options.optimise.task);

    std::error_code ec;
    const std::string workingFolder = std::filesystem::current_path(ec).string();
    if (ec)
        return badInput("cannot tell the working folder: " + ec.message());
    const Folders folders =
        runFolders(options.inputFolder.value_or(""), options.outputFolder.value_or(""),
                   std::getenv("CORVEX_IN_DIR"), std::getenv("CORVEX_OUT_DIR"), workingFolder);

    std::vector<batch::Job> jobs;
    std::string batchFolder = workingFolder;
    if (options.mode == Mode::Batch) {
        const batch::FileLines file = batch::readLines(options.batchFile);
        if (!file.error.empty())
            return badInput(shownText(file.error));
        batchFolder = std::filesystem::path(absoluteFolder(options.batchFile, workingFolder))
                          .parent_path()
                          .string();
        for (std::size_t i = 0; i < file.lines.size(); ++i)
            if (batch::looksLikeEngineLine(file.lines[i]))
                std::fprintf(stderr,
                             "Corvex5: warning: line %zu of %s looks like an engine line but is "
                             "none (an engine line starts with \"Corvex\" in its first column); "
                             "skipped: \"%s\"\n",
                             i + 1, shownText(options.batchFile).c_str(),
                             shownText(file.lines[i], 80).c_str());
        jobs = batch::jobsOf(file.lines);
        if (jobs.empty())
            return badInput("no engine line (a line starting with \"Corvex\") in the batch file " +
                            shownText(options.batchFile));
    } else {
        // The arguments as a batch line would give them, so that a shell call and a line of a
        // batch file run the same job.
        std::string line = "Corvex5";
        for (const std::string& argument : options.engineArguments)
            line += " " + argument;
        jobs.push_back({batch::engineCommandLine(line), {}, {}, 1, 0});
    }

    // --optimise repeats its evaluations itself.
    Plan plan = planTasks(jobs, folders, options.mode == Mode::Optimise ? 1 : options.replications,
                          batchFolder, options.variations);
    plan = selectTasks(std::move(plan), options.onlyJob, options.onlyReplication);
    if (!plan.error.empty())
        return badInput(plan.error);
    if (std::string problem = checkLengths(plan); !problem.empty())
        return badInput(problem);
    if (std::string problem = checkFolders(plan); !problem.empty())
        return badInput(problem);
    const FlagCheck flagCheck = checkEngineFlags(
        plan, options.mode == Mode::Batch ? options.batchFile : std::string(), options.lenient);
    for (const std::string& warning : flagCheck.warnings)
        std::fprintf(stderr, "Corvex5: warning: %s\n", warning.c_str());
    for (const std::string& error : flagCheck.errors)
        std::fprintf(stderr, "Corvex5: %s\n", error.c_str());
    if (!flagCheck.errors.empty())
        return kExitBadInput;

    const std::string runId = options.runId.empty() ? newRunId() : options.runId;
    const std::vector<std::string> runFolders =
        keepEarlierReports(plan, runId, !options.taskSummaryFolder.empty());
    if (std::string problem = checkLengths(plan); !problem.empty())
        return badInput(problem);
    for (const std::string& folder : runFolders) {
        std::error_code made;
        std::filesystem::create_directories(folder, made);
        if (made)
            return badInput("the output folder \"" + shownText(folder) +
                            "\" cannot be made: " + made.message());
        if (options.taskSummaryFolder.empty())
            std::printf(
                "%s holds reports of an earlier run; this run's reports go to %s\n",
                shownText(std::filesystem::path(folder).parent_path().string(), 1000).c_str(),
                shownText(folder, 1000).c_str());
    }
    if (options.mode == Mode::Optimise)
        return runOptimisation(options, plan.tasks.front());
    if (options.slurm) {
        std::error_code made;
        std::filesystem::create_directories(folders.output, made);
        if (made)
            return badInput("the output folder \"" + shownText(folders.output) +
                            "\" cannot be made: " + made.message());
        return submitArrayJob(options, plan.tasks, folders, workingFolder,
                              static_cast<int>(plan.tasks.size()) / options.replications, runId);
    }
    if (options.taskSummaryFolder.empty()) {
        std::map<std::string, bool> checked;
        for (const Task& task : plan.tasks) {
            if (checked.contains(task.summaryFolder))
                continue;
            checked[task.summaryFolder] = true;
            SummaryTable table(task.summaryFolder, runId);
            if (std::string problem = table.check(); !problem.empty())
                return badInput(shownText(problem));
        }
    }
    if (!options.quiet)
        tellReportFolders(plan.tasks);

    RunSettings settings;
    settings.parallelJobs = options.parallelJobs > 0 ? options.parallelJobs : coreCount();
    settings.quiet = options.quiet;
    settings.liveLine = ::isatty(STDOUT_FILENO) == 1;
    settings.engineFolder = programFolder();
    settings.runId = runId;
    if (!options.taskSummaryFolder.empty()) {
        settings.taskSummaryFolder = absoluteFolder(options.taskSummaryFolder, workingFolder);
        settings.summary = false;
    }
    return runTasks(plan.tasks, settings);
}
