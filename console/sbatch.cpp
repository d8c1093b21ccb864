#include "sbatch.h"

namespace console {

namespace {

// sbatch reads an #SBATCH value up to the first blank unless it stands in double quotes.
std::string directiveValue(const std::string& text) {
    return text.find_first_of(" \t") == std::string::npos ? text : "\"" + text + "\"";
}

} // namespace

std::string shellQuoted(std::string_view text) {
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

std::string taskSummaryFolderOf(const std::string& slurmFolder) {
    return slurmFolder + "/tasks";
}

std::string expectedTasksFileOf(const std::string& slurmFolder) {
    return slurmFolder + "/tasks.txt";
}

std::string scriptFileOf(const std::string& slurmFolder) {
    return slurmFolder + "/corvex5.sbatch";
}

std::string sbatchScript(const ArrayJob& job) {
    const int tasks = job.jobs * job.replications;
    const std::string r = std::to_string(job.replications);
    std::string script = "#!/bin/bash\n";
    script += "# Corvex5 array job: " + std::to_string(job.jobs) + " jobs of " + job.batchFile +
              " times " + r + (job.replications == 1 ? " replication" : " replications") +
              ", one task each.\n";
    script += "# Merge the summaries afterwards with: Corvex5 --collect " + job.outputFolder + "\n";
    script += "#SBATCH --job-name=corvex5\n";
    script += "#SBATCH --array=1-" + std::to_string(tasks) + "\n";
    script += "#SBATCH --ntasks=1\n";
    script += "#SBATCH --cpus-per-task=1\n";
    script += "#SBATCH --chdir=" + directiveValue(job.workingFolder) + "\n";
    script += "#SBATCH --output=" + directiveValue(job.slurmFolder + "/task-%a.log") + "\n";
    script += "set -eu\n";
    script += "task=$((SLURM_ARRAY_TASK_ID - 1))\n";
    script += "exec " + shellQuoted(job.program) + " --batch " + shellQuoted(job.batchFile) +
              " --in " + shellQuoted(job.inputFolder) + " --out " + shellQuoted(job.outputFolder) +
              " \\\n    --replications " + r + " --job $((task / " + r +
              " + 1)) --replication $((task % " + r + " + 1)) \\\n    --task-summary " +
              shellQuoted(taskSummaryFolderOf(job.slurmFolder)) + "\n";
    return script;
}

Words splitArguments(std::string_view text) {
    Words result;
    std::string word;
    bool inWord = false;
    char quote = 0;
    for (char c : text) {
        if (quote != 0) {
            if (c == quote)
                quote = 0;
            else
                word += c;
        } else if (c == '\'' || c == '"') {
            quote = c;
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
    const auto end = sbatchOutput.find_first_of(";\r\n");
    std::string_view id = sbatchOutput.substr(0, end);
    while (!id.empty() && id.front() == ' ')
        id.remove_prefix(1);
    while (!id.empty() && id.back() == ' ')
        id.remove_suffix(1);
    return std::string(id);
}

} // namespace console
