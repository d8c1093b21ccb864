// The two ends of a Slurm run: submission writes the script and the list of expected tasks
// into OUTDIR/slurm and calls sbatch; collection merges the rows the tasks left there.
#pragma once

#include "job_plan.h"
#include "sbatch.h"
#include "summary.h"

#include <string>
#include <vector>

namespace console {

// Writes the script and tasks.txt, and empties the task-summary folder of an earlier
// submission, so that --collect sees only this one. Returns an error text, empty on success.
std::string prepareSubmission(const ArrayJob& job, const std::vector<Task>& tasks);

struct Submitted {
    std::string jobId;
    std::string error;
};
// Runs `sbatch --parsable ARGS SCRIPT`.
Submitted submit(const std::string& script, const std::vector<std::string>& sbatchArguments);

struct Collected {
    std::vector<RunRow> rows;
    std::vector<std::string> missing; // labels of tasks that left no summary
    std::string error;
};
Collected collectTasks(const std::string& slurmFolder);

} // namespace console
