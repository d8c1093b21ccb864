// The two ends of a Slurm run: submission writes the script and the list of expected tasks
// into its own folder OUTDIR/slurm/RUNID and calls sbatch; collection merges the rows the tasks
// left there.
#pragma once

#include "job_plan.h"
#include "sbatch.h"
#include "summary.h"

#include <string>
#include <vector>

namespace console {

// Writes the script and tasks.txt, and empties the task-summary folder of an earlier
// submission of the same run id, so that --collect sees only this one. Returns an error text,
// empty on success.
std::string prepareSubmission(const ArrayJob& job, const std::vector<Task>& tasks);

struct Submitted {
    std::string jobId;
    std::string error;
};
// Runs `sbatch --parsable ARGS SCRIPT`.
Submitted submit(const std::string& script, const std::vector<std::string>& sbatchArguments);

// What --collect found in the task summaries of a submission. A task's file must hold exactly
// one row, of its own job and replication and of the submission's run id.
struct Collected {
    std::string runId;
    int expected = 0;
    std::vector<RunRow> rows;
    std::vector<std::string> missing;    // labels of tasks that left no file
    std::vector<std::string> empty;      // a file without a row
    std::vector<std::string> duplicated; // more than one row
    std::vector<std::string> foreign;    // a row of another task or another submission
    std::vector<std::string> unreadable; // no plain file of at most kMaxTaskFileBytes
    std::string error;                   // nothing could be collected
    bool complete() const {
        return missing.empty() && empty.empty() && duplicated.empty() && foreign.empty() &&
               unreadable.empty();
    }
};
Collected collectTasks(const std::string& slurmFolder);
// A task's file holds one row of a few kilobytes; the list of tasks a line per task.
constexpr std::size_t kMaxTaskFileBytes = 1u << 20;
constexpr std::size_t kMaxTaskListBytes = 16u << 20;

// Waits until the array job has left the queue, asking squeue (and sacct when squeue does not
// know the job) every `pollSeconds`, at most `limitSeconds`. An error text, or empty.
std::string waitForArrayJob(const std::string& jobId, int pollSeconds, int limitSeconds);

} // namespace console
