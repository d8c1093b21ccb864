// Corvex5 --optimise: the tool-count optimiser of Brindale's specialties window, on the engine
// library beside the program, with the window's parameters as options and its files.
#pragma once

#include "job_plan.h"
#include "options.h"

namespace console {

// Runs the search on the one task of the command line, whose flags and folders have been
// checked; returns the exit status.
int runOptimisation(const Options& options, const Task& task);

} // namespace console
