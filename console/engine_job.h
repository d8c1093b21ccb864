// One task run in this process through the engine library, as the front end runs a batch job:
// Initialize, one Simulate over the whole time, Final output, Reset.
#pragma once

#include "job_plan.h"
#include "summary.h"

#include <string>

namespace console {

class JobEvents {
public:
    virtual ~JobEvents() = default;
    virtual void progress(int32_t percent, int32_t wip) = 0;
    virtual void status(const std::string& text) = 0;
    // The engine's yield message, and the moments between the engine calls: where a job that
    // is asked to stop can end without leaving a half-written report.
    virtual void yield() = 0;
};

// A row naming the task and its folders, with no figures and not yet ok.
RunRow rowOf(const Task& task);

// Loads libCorvex5.so from `engineFolder` (absolute, ending in '/'), runs the task and returns
// its summary row; a failed row's error holds the engine's reason.
RunRow runTask(const Task& task, const std::string& engineFolder, JobEvents& events);

// The absolute folder of the running program, ending in '/'.
std::string programFolder();

} // namespace console
