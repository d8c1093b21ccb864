// Corvex5 --optimise: the tool-count optimiser of Brindale's specialties window, on the engine
// library beside the program, with the window's parameters as options and its files.
#pragma once

#include "job_plan.h"
#include "options.h"

namespace console {

// Runs the search on the one task of the command line, whose flags and folders have been
// checked; returns the exit status.
int runOptimisation(const Options& options, const Task& task);

// One array task of a round of --optimise --slurm: line `task` of the round file evaluated, its
// figures (or why there are none) in the round's results folder. 0 when it has figures.
int runEvaluationTask(const std::string& roundFile, int task);

} // namespace console
