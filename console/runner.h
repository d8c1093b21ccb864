// Runs the tasks of a plan, up to a number at once, each in a process of its own, and shows
// and records what they report. A failed task does not stop the others; SIGINT and SIGTERM stop
// the running tasks and keep what the finished ones wrote.
#pragma once

#include "job_plan.h"

#include <string>
#include <vector>

namespace console {

struct RunSettings {
    int parallelJobs = 1;
    bool quiet = false;
    bool liveLine = false; // standard output is a terminal
    std::string engineFolder;
    std::string runId;             // of every row
    bool summary = true;           // rows go to summary.csv in each task's summary folder
    std::string taskSummaryFolder; // an array task's row goes to FOLDER/LABEL.csv instead
};

// The exit status: 0 when every task ran and its row was recorded, else the number of failed or
// unrecorded tasks (at most 100); 128 + the signal when interrupted.
int runTasks(const std::vector<Task>& tasks, const RunSettings& settings);

constexpr int kExitBadInput = 125;
constexpr int kMaxFailedExit = 100;

} // namespace console
