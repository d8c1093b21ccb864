// Corvex5 on the command line: one engine job, a batch file of jobs, replications, or a batch
// run as a Slurm array job. The engine is the library beside the program, as for Brindale.
#include "batch_file.h"
#include "cluster.h"
#include "engine_job.h"
#include "job_plan.h"
#include "options.h"
#include "runner.h"
#include "sbatch.h"
#include "summary.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sched.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace console;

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

int collect(const std::string& folder) {
    const std::string output = absoluteFolder(folder, std::filesystem::current_path().string());
    const Collected collected = collectTasks(slurmFolderOf(output));
    if (!collected.error.empty())
        return badInput(collected.error);
    const std::string summary = output + "/summary.csv";
    if (std::string problem = writeFileWhole(summary, summaryCsv(collected.rows)); !problem.empty())
        return badInput(problem);
    int failed = static_cast<int>(collected.missing.size());
    for (const RunRow& row : collected.rows) {
        std::printf("%s\n", summaryLine(row).c_str());
        failed += row.ok ? 0 : 1;
    }
    for (const std::string& label : collected.missing)
        std::fprintf(stderr, "Corvex5: %s left no summary (still running, or see its log in %s)\n",
                     label.c_str(), slurmFolderOf(output).c_str());
    std::printf("Collected %zu of %zu task summaries into %s\n", collected.rows.size(),
                collected.rows.size() + collected.missing.size(), summary.c_str());
    return std::min(failed, kMaxFailedExit);
}

int submitArrayJob(const Options& options, const std::vector<Task>& tasks, const Folders& folders,
                   const std::string& workingFolder, int jobs) {
    if (static_cast<int>(tasks.size()) > kMaxArrayTasks)
        return badInput(std::to_string(tasks.size()) + " array tasks are more than the " +
                        std::to_string(kMaxArrayTasks) +
                        " a Slurm cluster takes by default; split the batch file");
    const Words sbatchArguments = splitArguments(options.sbatchArguments.value_or(""));
    if (!sbatchArguments.error.empty())
        return badInput(sbatchArguments.error);

    ArrayJob job;
    job.program = programFolder() + "Corvex5";
    job.batchFile = absoluteFolder(options.batchFile, workingFolder);
    job.inputFolder = folders.input;
    job.outputFolder = folders.output;
    job.workingFolder = workingFolder;
    job.slurmFolder = slurmFolderOf(folders.output);
    job.jobs = jobs;
    job.replications = options.replications;
    if (std::string problem = prepareSubmission(job, tasks); !problem.empty())
        return badInput(problem);
    const Submitted submitted = submit(scriptFileOf(job.slurmFolder), sbatchArguments.words);
    if (!submitted.error.empty())
        return badInput(submitted.error);
    std::printf("Submitted Slurm array job %s (%zu tasks; script and logs in %s)\n",
                submitted.jobId.c_str(), tasks.size(), job.slurmFolder.c_str());
    std::printf("When it has ended: Corvex5 --collect %s\n", folders.output.c_str());
    return 0;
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
    if (options.mode == Mode::Collect)
        return collect(options.collectFolder);

    std::error_code ec;
    const std::string workingFolder = std::filesystem::current_path(ec).string();
    if (ec)
        return badInput("cannot tell the working folder: " + ec.message());
    const Folders folders =
        runFolders(options.inputFolder.value_or(""), options.outputFolder.value_or(""),
                   std::getenv("CORVEX_IN_DIR"), std::getenv("CORVEX_OUT_DIR"), workingFolder);

    std::vector<batch::Job> jobs;
    if (options.mode == Mode::Batch) {
        const batch::FileLines file = batch::readLines(options.batchFile);
        if (!file.error.empty())
            return badInput(file.error);
        jobs = batch::jobsOf(file.lines);
        if (jobs.empty())
            return badInput("no engine line (a line starting with \"Corvex\") in the batch file " +
                            options.batchFile);
    } else {
        // The arguments as a batch line would give them, so that a shell call and a line of a
        // batch file run the same job.
        std::string line = "Corvex5";
        for (const std::string& argument : options.engineArguments)
            line += " " + argument;
        jobs.push_back({batch::engineCommandLine(line), {}, {}, 1, 0});
    }

    Plan plan = planTasks(jobs, folders, options.replications, workingFolder);
    plan = selectTasks(std::move(plan), options.onlyJob, options.onlyReplication);
    if (!plan.error.empty())
        return badInput(plan.error);
    if (std::string problem = checkLengths(plan); !problem.empty())
        return badInput(problem);
    if (std::string problem = checkFolders(plan); !problem.empty())
        return badInput(problem);
    if (!std::filesystem::is_directory(folders.output, ec))
        return badInput("the output folder \"" + folders.output +
                        "\" for summary.csv does not exist");

    if (options.slurm)
        return submitArrayJob(options, plan.tasks, folders, workingFolder,
                              static_cast<int>(jobs.size()));

    RunSettings settings;
    settings.parallelJobs = options.parallelJobs > 0 ? options.parallelJobs : coreCount();
    settings.quiet = options.quiet;
    settings.liveLine = ::isatty(STDOUT_FILENO) == 1;
    settings.engineFolder = programFolder();
    if (!options.taskSummaryFolder.empty())
        settings.taskSummaryFolder = absoluteFolder(options.taskSummaryFolder, workingFolder);
    else
        settings.summaryFile = folders.output + "/summary.csv";
    return runTasks(plan.tasks, settings);
}
