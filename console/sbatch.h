// A batch run as a Slurm array job: the sbatch script with one array task per job and
// replication, the arguments of sbatch, and the files through which the tasks' summaries meet.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace console {

// Slurm's default MaxArraySize is 1001: task indices 0 to 1000.
constexpr int kMaxArrayTasks = 1000;

struct ArrayJob {
    std::string program;      // absolute path of Corvex5
    std::string batchFile;    // absolute
    std::string inputFolder;  // absolute: the run's folders as the submitter resolved them
    std::string outputFolder; // absolute
    std::string workingFolder;
    std::string slurmFolder; // logs and task summaries
    int jobs = 0;
    int replications = 1;
    bool inputOption = true;  // the folders as --in/--out, which win over set lines; else as
    bool outputOption = true; // CORVEX_IN_DIR/CORVEX_OUT_DIR, which do not
    std::string runId;        // of the submission: every task's row carries it
    bool lenient = false;
    std::vector<std::string> varyTexts; // --vary, for the tasks to find the same jobs
};

// Why a path or value of the job cannot go into the script, or empty: a control character
// (a newline would start a command of its own) anywhere, or a '"' or '\\' in an #SBATCH value.
std::string scriptProblem(const ArrayJob& job);

// Task i (from 1) runs job (i - 1) / R + 1, replication (i - 1) % R + 1. Paths are quoted for
// the shell, #SBATCH values in double quotes with '%' doubled where sbatch expands it.
// Call only when scriptProblem() is empty.
std::string sbatchScript(const ArrayJob& job);

// A round of --optimise --slurm: array task i evaluates line i of the round file, which lies in
// `roundFolder` with the tasks' logs; the indices come with each submission (--array). Call
// only when scriptProblem() of the same paths is empty.
std::string roundScript(const std::string& program, const std::string& roundFile,
                        const std::string& workingFolder, const std::string& roundFolder);

// An #SBATCH value in double quotes; `pattern`: '%' doubled, for sbatch's file name patterns.
std::string directiveValue(std::string_view text, bool pattern);

// The slurm folder inside the output folder; the folder of one submission inside it, named
// after its run id, and the file naming the latest submission; the task-summary folder of a
// submission, the list of the labels that --collect expects, and the script.
std::string slurmFolderOf(const std::string& outputFolder);
std::string submissionFolderOf(const std::string& outputFolder, const std::string& runId);
std::string latestSubmissionFileOf(const std::string& outputFolder);
std::string taskSummaryFolderOf(const std::string& slurmFolder);
std::string expectedTasksFileOf(const std::string& slurmFolder);
std::string scriptFileOf(const std::string& slurmFolder);

// A text quoted for the shell: in single quotes, each single quote as '\''.
std::string shellQuoted(std::string_view text);

// The words of --sbatch-args: separated by blanks; single or double quotes group blanks into
// a word. An unclosed quote is an error.
struct Words {
    std::vector<std::string> words;
    std::string error;
};
Words splitArguments(std::string_view text);

// The job id from what `sbatch --parsable` prints: "1234" or "1234;cluster".
std::string jobIdOf(std::string_view sbatchOutput);

} // namespace console
