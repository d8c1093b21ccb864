#include "cluster.h"

#include "batch_file.h"
#include "text_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

namespace console {

std::string prepareSubmission(const ArrayJob& job, const std::vector<Task>& tasks) {
    const std::string taskFolder = taskSummaryFolderOf(job.slurmFolder);
    std::error_code ec;
    std::filesystem::create_directories(taskFolder, ec);
    if (ec)
        return "Cannot make " + taskFolder + ": " + ec.message();
    for (const auto& entry : std::filesystem::directory_iterator(taskFolder, ec))
        if (entry.path().extension() == ".csv")
            std::filesystem::remove(entry.path(), ec);

    std::string labels;
    for (const Task& task : tasks)
        labels += task.label + "\n";
    if (std::string problem = writeFileWhole(expectedTasksFileOf(job.slurmFolder), labels);
        !problem.empty())
        return problem;
    return writeFileWhole(scriptFileOf(job.slurmFolder), sbatchScript(job));
}

Submitted submit(const std::string& script, const std::vector<std::string>& sbatchArguments) {
    std::vector<std::string> words = {"sbatch", "--parsable"};
    words.insert(words.end(), sbatchArguments.begin(), sbatchArguments.end());
    words.push_back(script);
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    int ends[2];
    if (::pipe(ends) != 0)
        return {{}, std::string("Cannot start sbatch: ") + std::strerror(errno)};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(ends[1], STDOUT_FILENO);
        ::close(ends[0]);
        ::close(ends[1]);
        ::execvp("sbatch", argv.data());
        std::fprintf(stderr, "Corvex5: cannot run sbatch: %s\n", std::strerror(errno));
        ::_exit(127);
    }
    ::close(ends[1]);
    if (pid < 0) {
        ::close(ends[0]);
        return {{}, std::string("Cannot start sbatch: ") + std::strerror(errno)};
    }
    std::string output;
    char bytes[4096];
    for (ssize_t n; (n = ::read(ends[0], bytes, sizeof bytes)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        output.append(bytes, static_cast<std::size_t>(n));
    }
    ::close(ends[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {{}, "sbatch did not take the job (its message is above)"};
    std::string id = jobIdOf(output);
    if (id.empty())
        return {{}, "sbatch printed no job id"};
    return {std::move(id), {}};
}

Collected collectTasks(const std::string& slurmFolder) {
    Collected collected;
    const std::string expected = expectedTasksFileOf(slurmFolder);
    const std::optional<std::string> labels = readWholeFile(expected);
    if (!labels) {
        collected.error =
            "No Slurm submission in " + slurmFolder + ": " + expected + " cannot be read";
        return collected;
    }
    for (const std::string& label : text::splitLines(*labels)) {
        if (label.empty())
            continue;
        const std::string path = taskSummaryFolderOf(slurmFolder) + "/" + label + ".csv";
        const std::optional<std::string> text = readWholeFile(path);
        if (!text) {
            collected.missing.push_back(label);
            continue;
        }
        ReadRows read = readSummaryCsv(*text);
        if (!read.error.empty()) {
            collected.error = "Cannot read " + path + ": " + read.error;
            return collected;
        }
        for (RunRow& row : read.rows)
            collected.rows.push_back(std::move(row));
    }
    return collected;
}

} // namespace console
