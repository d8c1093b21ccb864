// Corvex5 --optimise: the tool-count optimiser of Brindale's specialties window, on the engine
// library beside the program, with the window's parameters as options and its files.
#pragma once

#include "job_plan.h"
#include "options.h"

namespace console {

// Runs the search of the command line's engine flags in `folders`; returns the exit status.
int runOptimisation(const Options& options, const Folders& folders);

} // namespace console
