// Which engine runs a console call makes: every job of a batch file (or the one job of the
// command line) times its replications, with the seed, the folders and the report name of each.
// The plan depends only on its inputs, so an array task finds the same plan as its submitter.
#pragma once

#include "batch_file.h"
#include "summary.h"
#include "summary_table.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace console {

// The engine's seed when the command line gives none, or none it can read.
constexpr uint64_t kDefaultSeed = 20201;
// The engine's name for its reports when the command line has no readable -out.
constexpr std::string_view kDefaultOutputName = "corvex";
// The engine runs of one call at most: engine lines times --vary combinations times
// replications; a plan of them takes a few hundred megabytes.
constexpr uint64_t kMaxTasks = 100000;
// The engine's text buffers hold 255 characters and the terminating NUL.
constexpr std::size_t kLongestEngineText = 255;

// The seed the engine takes from a command line: the value after the first "-seed" that a
// blank follows, read as an unsigned 64-bit number.
uint64_t engineSeed(std::string_view commandLine);
// The command line with that value replaced by `seed`, or " -seed N" appended when it has none.
std::string withSeed(std::string_view commandLine, uint64_t seed);
// The command line of replication `replication` (from 1): the first keeps its seed, the others
// run with the seeds after it.
std::string replicationCommandLine(std::string_view commandLine, int replication);
// The same as withSeed for any flag that takes a value.
std::string withFlagValue(std::string_view commandLine, std::string_view flag,
                          std::string_view value);

// --vary "FLAG=V1,V2,...": an engine flag and the values it takes in turn. A value holds a
// comma as "\," and a backslash as "\\".
struct Variation {
    std::string flag;
    std::vector<std::string> values;
};
struct ParsedVariation {
    Variation variation;
    std::string error;
};
ParsedVariation parseVariation(std::string_view text);
// The flag and value of each variation, one combination of the cross product.
using VariedValues = std::vector<std::pair<std::string, std::string>>;
// Every combination, the first variation's values changing slowest.
std::vector<VariedValues> combinationsOf(const std::vector<Variation>& variations);

// batch::engineCommandLine adds the demo fab's lot-start file to a line that names none; the
// command line without it when the job runs a data set (-smt), which reads no such file.
std::string withoutDefaultLotStarts(std::string commandLine, std::string_view line);

struct Folders {
    std::string input;
    std::string output;
    bool inputOption = false; // --in given: it wins over set lines
    bool outputOption = false;
};

// --in / --out, else CORVEX_IN_DIR / CORVEX_OUT_DIR, else IN and OUT in the working folder;
// relative folders are made absolute against `workingFolder`.
Folders runFolders(const std::string& inputOption, const std::string& outputOption,
                   const char* inputVariable, const char* outputVariable,
                   const std::string& workingFolder);

// Nothing names a folder (no --in or --out, no CORVEX_IN_DIR or CORVEX_OUT_DIR, no set line of a
// job) and the working folder has no IN: the jobs take Brindale's IN and OUT instead, so that
// one model folder serves both programs.
bool takesBrindaleFolders(const std::string& inputOption, const std::string& outputOption,
                          const char* inputVariable, const char* outputVariable,
                          const std::vector<batch::Job>& jobs, const std::string& workingFolder);

// An absolute, lexically normal path without a trailing '/'.
std::string absoluteFolder(const std::string& folder, const std::string& workingFolder);

struct Task {
    int job = 1;         // the engine line's place among the engine lines; 1 for one job
    int replication = 1; // 1 .. replications
    int replications = 1;
    std::string label; // "job3", or "job3-rep2" with replications
    std::string commandLine;
    uint64_t seed = kDefaultSeed;
    std::string inputFolder;   // absolute
    std::string outputFolder;  // absolute; a subfolder named after the label when reports collide
    bool ownFolder = false;    // outputFolder is that subfolder, made by the task
    std::string summaryFolder; // the job's output folder without that subfolder
    std::size_t lineIndex = 0; // of the engine line in the batch file
    std::string outputName;    // NAME of the report NAME.out
    int32_t totalMinutes = 0;  // -t, the length of the one Simulate
    int32_t warmUpMinutes = 0;
    std::vector<std::string> flagMessages; // flag values that cannot be read
    VariedValues varied;                   // this job's values of the --vary flags
};

struct Plan {
    std::vector<Task> tasks;
    std::string error;
};

// Every job times every replication, in job order. With variations every engine line is one
// job per combination, numbered on through the lines. --in and --out win; else a job's set-line
// folders (relative ones from `batchFolder`, which is absolute); else the run's folders. Two
// tasks that would write the same NAME.out into one folder each get a subfolder. Replication 1
// keeps the job's command line; replication i runs with the seed + i - 1.
Plan planTasks(const std::vector<batch::Job>& jobs, const Folders& runFolders, int replications,
               const std::string& batchFolder, const std::vector<Variation>& variations = {});

// Who decides where reports go: a run on this machine (a plain run or a search), the
// submitter of an array job, or one of its array tasks, which only follows the submitter.
enum class Claimant { Run, Submission, ArrayTask };

// Where a run's reports go, decided under each summary folder's lock so that no two runs ever
// write the same report file. A run writes straight into the folder when no other run is
// writing there now (it keeps a FolderHold for its life) and the folder holds no report of an
// earlier run that it would replace (NAME.out, or a search's NAME_opt.data), unless
// summary.csv has rows of this run id (a continued run). Otherwise the run's tasks of that
// summary folder write into the subfolder named after the run id; a folder of that name already
// there is taken as the run's own. A submitter, which ends before its array tasks write, marks
// the reports it claims with empty NAME.out files, so that later runs keep away from them.
struct FolderClaims {
    std::vector<FolderHold> holds;
    std::vector<std::string> earlierRuns; // subfolders chosen beside an earlier run's reports
    std::vector<std::string> busy;        // subfolders chosen beside a run writing now
    std::string error;
};
FolderClaims claimReportFolders(Plan& plan, const std::string& runId, Claimant claimant);

// A run continued with --run-id runs its jobs as they ran before: an error naming the first job
// whose engine flags (apart from the seed of its replication) differ from those of its rows.
std::string continuedRunProblem(const Plan& plan, const std::vector<RunRow>& rows,
                                const std::string& runId);

// Only the K-th job and the I-th replication (0: all), or an error when there is none such.
Plan selectTasks(Plan plan, int onlyJob, int onlyReplication);

// Texts the engine could not take: command lines and folders over its buffers.
std::string checkLengths(const Plan& plan);
// Model folders that do not exist or are no folders; output folders are made with their
// parents, or named when they cannot be.
std::string checkFolders(const Plan& plan);

// The engine flags of every job read by the engine's own reader, before anything runs. Errors
// name the job, its line of the batch file (`batchFile` empty: the command line), the flag and
// what would work; with `lenient` what the engine would ignore is only warned about.
struct FlagCheck {
    std::vector<std::string> errors;
    std::vector<std::string> warnings;
    bool usesPlugin = false; // some job dispatches with the plug-in (-d)
};
FlagCheck checkEngineFlags(const Plan& plan, const std::string& batchFile, bool lenient);

} // namespace console
