// The console program's own command line: its options start with "--"; every other argument
// belongs to the engine's command line, in the order given.
#pragma once

#include "job_plan.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace console {

enum class Mode { SingleJob, Batch, Collect, Help, Version, Optimise, Evaluate, CopyDemo };

// --optimise: the tool-count optimiser's parameters, with the specialties window's defaults.
struct OptimiseOptions {
    int32_t iterations = 500;
    int32_t revenuePerWafer = 1000;
    int32_t depreciation = 2628000; // minutes
    int32_t temperature = 1000000;  // the annealing constant
    bool constantTemperature = false;
    bool annealingOnly = false;
    int32_t minPercent = 25;
    int32_t midPercent = 40;
    int32_t maxPercent = 65;
    std::optional<uint32_t> seed; // else from the clock
    bool given = false;           // one of the parameters above was given
    std::string roundFile;        // --evaluate: an array task of --optimise --slurm
    int task = 0;                 // --task, of that round
};

struct Options {
    Mode mode = Mode::SingleJob;
    std::vector<std::string> engineArguments; // one job: the engine's flags
    std::string batchFile;                    // --batch
    std::string collectFolder;                // --collect
    std::string demoFolder;                   // --copy-demo
    std::optional<std::string> inputFolder;   // --in
    std::optional<std::string> outputFolder;  // --out
    int parallelJobs = 0;                     // --jobs; 0: one per core
    int replications = 1;                     // --replications
    int onlyJob = 0;                          // --job; 0: every job
    int onlyReplication = 0;                  // --replication; 0: every replication
    bool quiet = false;
    bool slurm = false;
    bool lenient = false; // engine flags it would ignore only give warnings
    bool wait = false;    // --slurm --wait: wait for the array job and collect
    bool partial = false; // --collect: an incomplete collection is no error
    std::string runId;    // --run-id: the rows to add to or replace; empty: a new one
    std::optional<std::string> sbatchArguments; // --sbatch-args
    std::string taskSummaryFolder;              // --task-summary, written by an array task
    OptimiseOptions optimise;
    std::vector<std::string> varyTexts; // --vary as given, for the array tasks' command line
    std::vector<Variation> variations;  // --vary
};

struct ParsedOptions {
    Options options;
    std::string error; // a message for the user; empty when the options can be used
};

ParsedOptions parseOptions(const std::vector<std::string>& arguments);

std::string usageText();

constexpr int kMaxParallelJobs = 256;
constexpr int kMaxReplications = 10000;
constexpr int kMaxVaryCombinations = 10000;

} // namespace console
