/*
 * Builds the Slurm scripts for array jobs and optimiser rounds as strings, and takes apart two
 * related texts: extra sbatch arguments and sbatch's answer. Folder and file names enter a script
 * through directiveValue on #SBATCH lines and through shellQuoted in the command. An #SBATCH value
 * cannot carry every character, so scriptProblem has to pass a job before sbatchScript is called
 * for it. The folder functions only join names and touch no file.
 */
#include "sbatch.h"

#include "progress.h"

namespace console {

std::string directiveValue(std::string_view text, bool pattern) {
    // Quotes and backslashes go in as they are, which is why scriptProblem refuses them in
    // directive folders. As a pattern, "/a%b" becomes "/a%%b", which Slurm reads as a plain '%'.
    std::string out = "\"";
    for (char c : text) {
        out += c;
        if (pattern && c == '%')
            out += '%';
    }
    return out + "\"";
}

std::string scriptProblem(const ArrayJob& job) {
    const struct {
        const char* what;
        const std::string* text;
        bool directive;
    } values[] = {{"program", &job.program, false},
                  {"batch file", &job.batchFile, false},
                  {"model folder", &job.inputFolder, false},
                  {"output folder", &job.outputFolder, true},
                  {"working folder", &job.workingFolder, true},
                  {"slurm folder", &job.slurmFolder, true},
                  {"run id", &job.runId, false}};
    for (const auto& v : values) {
        for (char c : *v.text) {
            const unsigned char u = static_cast<unsigned char>(c);
            // Shell quoting does not help here: some of these values also stand in the script's
            // comment lines, where a line end would turn the rest into a command.
            if (u < 0x20 || u == 0x7f)
                return std::string("The ") + v.what + " " + shownText(*v.text) +
                       " holds a control character (a line end or the like), which cannot go "
                       "safely into a Slurm script; rename it";
            if (v.directive && (c == '"' || c == '\\'))
                return std::string("The ") + v.what + " " + shownText(*v.text) + " holds a " + c +
                       ", which an #SBATCH line cannot carry; use a folder without it";
        }
    }
    return {};
}

std::string shellQuoted(std::string_view text) {
    // Nothing can be escaped inside single quotes, so a quote in the text closes them, adds an
    // escaped quote and opens them again: it's becomes 'it'\''s'.
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

std::string slurmFolderOf(const std::string& outputFolder) {
    return outputFolder + "/slurm";
}

std::string submissionFolderOf(const std::string& outputFolder, const std::string& runId) {
    return slurmFolderOf(outputFolder) + "/" + runId;
}

std::string latestSubmissionFileOf(const std::string& outputFolder) {
    return slurmFolderOf(outputFolder) + "/latest";
}

std::string taskSummaryFolderOf(const std::string& slurmFolder) {
    return slurmFolder + "/tasks";
}

std::string expectedTasksFileOf(const std::string& slurmFolder) {
    return slurmFolder + "/tasks.txt";
}

std::string scriptFileOf(const std::string& slurmFolder) {
    return slurmFolder + "/corvex5.sbatch";
}

namespace {

// One process on one core per task, started in the working folder, its log beside the others.
std::string taskDirectives(const std::string& workingFolder, const std::string& logFolder,
                           const char* logName) {
    std::string lines = "#SBATCH --ntasks=1\n";
    lines += "#SBATCH --cpus-per-task=1\n";
    lines += "#SBATCH --chdir=" + directiveValue(workingFolder, false) + "\n";
    // The folder's own '%' doubled, the array index's kept.
    std::string logs = directiveValue(logFolder, true);
    // Inserted in front of the closing quote, after the doubling, so that Slurm still replaces its
    // %a: "/x%%y" becomes "/x%%y/task-%a.log".
    logs.insert(logs.size() - 1, logName);
    return lines + "#SBATCH --output=" + logs + "\n";
}

} // namespace

std::string roundScript(const std::string& program, const std::string& roundFile,
                        const std::string& workingFolder, const std::string& roundFolder) {
    std::string script = "#!/bin/bash\n";
    script += "# A round of Corvex5 --optimise: task i evaluates line i of the round file.\n";
    script += "#SBATCH --job-name=corvex5-opt\n";
    // sbatch stops looking for #SBATCH lines at the first command, so they come before set. %A,
    // the array's job id, keeps the logs of repeated submissions apart.
    script += taskDirectives(workingFolder, roundFolder, "/task-%a-%A.log");
    script += "set -eu\n";
    // exec puts the program in the place of bash, so signals and the exit status need no passing
    // on. The task id is left for the shell to fill in.
    script += "exec " + shellQuoted(program) + " --evaluate " + shellQuoted(roundFile) +
              " --task \"$SLURM_ARRAY_TASK_ID\"\n";
    return script;
}

std::string sbatchScript(const ArrayJob& job) {
    const int tasks = job.jobs * job.replications;
    const std::string r = std::to_string(job.replications);
    std::string script = "#!/bin/bash\n";
    script += "# Corvex5 array job " + job.runId + ": " + std::to_string(job.jobs) + " jobs of " +
              shellQuoted(job.batchFile) + " times " + r +
              (job.replications == 1 ? " replication" : " replications") + ", one task each.\n";
    script += "# Merge the summaries afterwards with: Corvex5 --collect " +
              shellQuoted(job.outputFolder) + " --run-id " + job.runId + "\n";
    script += "#SBATCH --job-name=corvex5\n";
    script += "#SBATCH --array=1-" + std::to_string(tasks) + "\n";
    script += taskDirectives(job.workingFolder, job.slurmFolder, "/task-%a.log");
    script += "set -eu\n";
    // The array counts from 1, the arithmetic below from 0. With 3 replications, id 5 gives task
    // 4, hence job 4 / 3 + 1 = 2 and replication 4 % 3 + 1 = 2. Replications must be at least 1,
    // or the script would divide by zero.
    script += "task=$((SLURM_ARRAY_TASK_ID - 1))\n";
    // A folder takes one of two forms: an option after the program, or a variable set in front of
    // exec, which bash passes into the program's environment.
    std::string environment;
    std::string folders;
    (job.inputOption ? folders : environment) +=
        job.inputOption ? " --in " + shellQuoted(job.inputFolder)
                        : "CORVEX_IN_DIR=" + shellQuoted(job.inputFolder) + " ";
    (job.outputOption ? folders : environment) +=
        job.outputOption ? " --out " + shellQuoted(job.outputFolder)
                         : "CORVEX_OUT_DIR=" + shellQuoted(job.outputFolder) + " ";
    for (const std::string& text : job.varyTexts)
        folders += " --vary " + shellQuoted(text);
    script += environment + "exec " + shellQuoted(job.program) + " --batch " +
              shellQuoted(job.batchFile) + folders + " \\\n    --run-id " + shellQuoted(job.runId) +
              (job.lenient ? " --lenient" : "") + " --replications " + r + " --job $((task / " + r +
              " + 1)) --replication $((task % " + r + " + 1)) \\\n    --task-summary " +
              shellQuoted(taskSummaryFolderOf(job.slurmFolder)) + "\n";
    return script;
}

Words splitArguments(std::string_view text) {
    Words result;
    std::string word;
    bool inWord = false;
    // The quote character now open, or 0 outside quotes. Backslashes have no special meaning, and
    // quoted parts join what touches them: a"b c"d is the one word ab cd.
    char quote = 0;
    for (char c : text) {
        if (quote != 0) {
            if (c == quote)
                quote = 0;
            else
                word += c;
        } else if (c == '\'' || c == '"') {
            quote = c;
            // Set at the quote itself, so that '' yields an empty word instead of none.
            inWord = true;
        } else if (c == ' ' || c == '\t' || c == '\n') {
            if (inWord)
                result.words.push_back(std::move(word));
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (quote != 0)
        return {{}, std::string("--sbatch-args: a ") + quote + " quote is not closed"};
    if (inWord)
        result.words.push_back(std::move(word));
    return result;
}

std::string jobIdOf(std::string_view sbatchOutput) {
    // The id ends at the first ';' or line end, so "1234;cluster" gives "1234". With neither, find
    // returns npos and substr takes the whole text.
    const auto end = sbatchOutput.find_first_of(";\r\n");
    std::string_view id = sbatchOutput.substr(0, end);
    while (!id.empty() && id.front() == ' ')
        id.remove_prefix(1);
    while (!id.empty() && id.back() == ' ')
        id.remove_suffix(1);
    return std::string(id);
}

} // namespace console
