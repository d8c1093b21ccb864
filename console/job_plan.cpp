#include "job_plan.h"

#include "flag_readers.h"
#include "numbers.h"

#include <filesystem>
#include <map>
#include <optional>
#include <utility>

namespace console {

namespace {

constexpr std::string_view kSeedFlag = "-seed";

// Where the value of a flag stands: after the first occurrence of the flag that a blank
// follows, and after further blanks, up to the next blank. The engine reads its flags so.
std::optional<std::pair<std::size_t, std::size_t>> valueSpan(std::string_view text,
                                                             std::string_view flag) {
    for (std::size_t at = text.find(flag); at != std::string_view::npos;
         at = text.find(flag, at + 1)) {
        const std::size_t after = at + flag.size();
        if (after < text.size() && text[after] == ' ') {
            std::size_t begin = text.find_first_not_of(' ', after);
            if (begin == std::string_view::npos)
                begin = text.size();
            const std::size_t end = std::min(text.find(' ', begin), text.size());
            return std::pair{begin, end};
        }
    }
    return std::nullopt;
}

std::string labelOf(int job, int replication, int replications) {
    std::string label = "job" + std::to_string(job);
    if (replications > 1)
        label += "-rep" + std::to_string(replication);
    return label;
}

} // namespace

uint64_t engineSeed(std::string_view commandLine) {
    const auto span = valueSpan(commandLine, kSeedFlag);
    if (!span)
        return kDefaultSeed;
    return wholeNumber<uint64_t>(commandLine.substr(span->first, span->second - span->first))
        .value_or(kDefaultSeed);
}

std::string withSeed(std::string_view commandLine, uint64_t seed) {
    const std::string value = std::to_string(seed);
    const auto span = valueSpan(commandLine, kSeedFlag);
    if (!span) {
        // Appended after a trailing "-seed", that one would become the first the engine finds.
        if (commandLine.ends_with(kSeedFlag))
            return std::string(kSeedFlag) + " " + value + " " + std::string(commandLine);
        return std::string(commandLine) + " " + std::string(kSeedFlag) + " " + value;
    }
    std::string result(commandLine);
    result.replace(span->first, span->second - span->first, value);
    return result;
}

std::string absoluteFolder(const std::string& folder, const std::string& workingFolder) {
    std::filesystem::path path(folder);
    if (path.is_relative())
        path = std::filesystem::path(workingFolder) / path;
    std::string text = path.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

Folders runFolders(const std::string& inputOption, const std::string& outputOption,
                   const char* inputVariable, const char* outputVariable,
                   const std::string& workingFolder) {
    const auto pick = [&](const std::string& option, const char* variable, const char* fallback) {
        if (!option.empty())
            return absoluteFolder(option, workingFolder);
        if (variable != nullptr && *variable != '\0')
            return absoluteFolder(variable, workingFolder);
        return absoluteFolder(fallback, workingFolder);
    };
    return {pick(inputOption, inputVariable, "IN"), pick(outputOption, outputVariable, "OUT")};
}

Plan planTasks(const std::vector<batch::Job>& jobs, const Folders& folders, int replications,
               const std::string& workingFolder) {
    Plan plan;
    for (const batch::Job& job : jobs) {
        const uint64_t baseSeed = engineSeed(job.commandLine);
        const auto total = flags::totalSimulationTime(job.commandLine);
        const auto warmUp = flags::warmUpTime(job.commandLine);
        const auto name = flags::outputName(job.commandLine);
        for (int r = 1; r <= replications; ++r) {
            Task task;
            task.job = job.number;
            task.replication = r;
            task.replications = replications;
            task.label = labelOf(job.number, r, replications);
            // Unsigned arithmetic: a seed near the top wraps around instead of overflowing.
            task.seed = baseSeed + static_cast<uint64_t>(r - 1);
            task.commandLine = r == 1 ? job.commandLine : withSeed(job.commandLine, task.seed);
            task.inputFolder = job.inputFolder.empty()
                                   ? folders.input
                                   : absoluteFolder(job.inputFolder, workingFolder);
            task.outputFolder = job.outputFolder.empty()
                                    ? folders.output
                                    : absoluteFolder(job.outputFolder, workingFolder);
            task.outputName = name.value.empty() ? std::string(kDefaultOutputName) : name.value;
            task.totalMinutes = total.value;
            task.warmUpMinutes = warmUp.value;
            for (const std::string* message : {&total.message, &warmUp.message, &name.message})
                if (!message->empty())
                    task.flagMessages.push_back(*message);
            plan.tasks.push_back(std::move(task));
        }
    }

    std::map<std::pair<std::string, std::string>, int> writers;
    for (const Task& task : plan.tasks)
        ++writers[{task.outputFolder, task.outputName}];
    for (Task& task : plan.tasks) {
        if (writers[{task.outputFolder, task.outputName}] > 1) {
            task.outputFolder += "/" + task.label;
            task.ownFolder = true;
        }
    }
    return plan;
}

Plan selectTasks(Plan plan, int onlyJob, int onlyReplication) {
    if (onlyJob == 0 && onlyReplication == 0)
        return plan;
    Plan selected;
    for (Task& task : plan.tasks)
        if ((onlyJob == 0 || task.job == onlyJob) &&
            (onlyReplication == 0 || task.replication == onlyReplication))
            selected.tasks.push_back(std::move(task));
    if (selected.tasks.empty()) {
        int jobs = 0;
        for (const Task& task : plan.tasks)
            jobs = std::max(jobs, task.job);
        selected.error = "There is no job " + std::to_string(onlyJob) + "; the batch file has " +
                         std::to_string(jobs) + (jobs == 1 ? " engine line" : " engine lines");
    }
    return selected;
}

std::string checkLengths(const Plan& plan) {
    for (const Task& task : plan.tasks) {
        const auto tooLong = [&](const char* what, const std::string& text) {
            return task.label + ": the " + what + " \"" + text + "\" has " +
                   std::to_string(text.size()) + " characters; the engine takes at most " +
                   std::to_string(kLongestEngineText);
        };
        if (task.commandLine.size() > kLongestEngineText)
            return tooLong("command line", task.commandLine);
        if (task.inputFolder.size() > kLongestEngineText)
            return tooLong("model folder", task.inputFolder);
        if (task.outputFolder.size() > kLongestEngineText)
            return tooLong("output folder", task.outputFolder);
    }
    return {};
}

std::string checkFolders(const Plan& plan) {
    std::map<std::string, bool> checked;
    const auto problem = [&](const Task& task, const char* what,
                             const std::string& folder) -> std::string {
        if (checked.contains(folder))
            return {};
        checked[folder] = true;
        std::error_code ec;
        if (std::filesystem::is_directory(folder, ec))
            return {};
        const bool exists = std::filesystem::exists(folder, ec);
        return task.label + ": the " + what + " \"" + folder + "\" " +
               (exists ? "is not a folder" : "does not exist");
    };
    for (const Task& task : plan.tasks) {
        // A subfolder of its own is made by the task; its parent must be there.
        const std::string output =
            task.ownFolder ? std::filesystem::path(task.outputFolder).parent_path().string()
                           : task.outputFolder;
        for (std::string message : {problem(task, "model folder", task.inputFolder),
                                    problem(task, "output folder", output)})
            if (!message.empty())
                return message;
    }
    return {};
}

} // namespace console
