/*
 * Turns the engine lines of a call into the list of tasks to run, and checks that list before
 * anything starts. Lines are multiplied by the --vary combinations and the replications, and each
 * task gets its own command line, seed, label and folders. planTasks builds the plan, selectTasks
 * narrows it, and claimReportFolders may redirect its output so that reports of other runs are not
 * overwritten. Problems come back as texts rather than exceptions, an empty text meaning that none
 * was found. Command lines are edited as text, by the same rule for finding a flag's value
 * throughout.
 */
#include "job_plan.h"

#include "command_line.h"
#include "flag_readers.h"
#include "numbers.h"
#include "progress.h"
#include "summary.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <optional>
#include <unistd.h>
#include <utility>

namespace console {

namespace {

constexpr std::string_view kSeedFlag = "-seed";

// Where the value of a flag stands: after the first occurrence of the flag that a blank
// follows, and after further blanks, up to the next blank. The engine reads its flags so.
std::optional<std::pair<std::size_t, std::size_t>> valueSpan(std::string_view text,
                                                             std::string_view flag) {
    // A match without a blank after it belongs to a longer word and is passed over: in "-seedling
    // 5 -seed 7" the search for "-seed" skips the first word and finds the 7.
    for (std::size_t at = text.find(flag); at != std::string_view::npos;
         at = text.find(flag, at + 1)) {
        const std::size_t after = at + flag.size();
        if (after < text.size() && text[after] == ' ') {
            // In "-seed  7" the flag ends at 5, begin is 7 and end is 8. When only blanks follow
            // the flag, both become the text's size, an empty span at the end where a value can be
            // inserted.
            std::size_t begin = text.find_first_not_of(' ', after);
            if (begin == std::string_view::npos)
                begin = text.size();
            // find gives npos for a value that ends the text, and the minimum brings that back to
            // the text's size.
            const std::size_t end = std::min(text.find(' ', begin), text.size());
            return std::pair{begin, end};
        }
    }
    return std::nullopt;
}

// Gives "job3" for a single replication and "job3-rep2" for the second of several. planTasks uses
// the label as a folder name, so it has to differ between any two tasks of a plan.
std::string labelOf(int job, int replication, int replications) {
    std::string label = "job" + std::to_string(job);
    if (replications > 1)
        label += "-rep" + std::to_string(replication);
    return label;
}

} // namespace

// A missing flag and a value that does not read both give the default seed, as the engine itself
// keeps its default for such a value.
uint64_t engineSeed(std::string_view commandLine) {
    const auto span = valueSpan(commandLine, kSeedFlag);
    if (!span)
        return kDefaultSeed;
    return wholeNumber<uint64_t>(commandLine.substr(span->first, span->second - span->first))
        .value_or(kDefaultSeed);
}

std::string withSeed(std::string_view commandLine, uint64_t seed) {
    return withFlagValue(commandLine, kSeedFlag, std::to_string(seed));
}

// Replication 1 keeps the line untouched, even when it names no seed. Later ones count up from the
// line's seed: with "-seed 7", replication 3 runs with "-seed 9". The result depends only on the
// line and the number, so any replication can be repeated alone.
std::string replicationCommandLine(std::string_view commandLine, int replication) {
    if (replication == 1)
        return std::string(commandLine);
    // Unsigned arithmetic: a seed near the top wraps around instead of overflowing.
    return withSeed(commandLine, engineSeed(commandLine) + static_cast<uint64_t>(replication - 1));
}

// Replaces the value that valueSpan finds, or adds the flag when there is none: "-t 1000 -d" with
// -t and 500 becomes "-t 500 -d". A line "-d -t" has no span and ends with the flag, so it becomes
// "-t 500 -d -t", where the first -t has the wanted value. Only the first occurrence with a blank
// after it is changed.
std::string withFlagValue(std::string_view commandLine, std::string_view flag,
                          std::string_view value) {
    const auto span = valueSpan(commandLine, flag);
    if (!span) {
        // Appended after a trailing flag, that one would become the first the engine finds.
        if (commandLine.ends_with(flag))
            return std::string(flag) + " " + std::string(value) + " " + std::string(commandLine);
        return std::string(commandLine) + " " + std::string(flag) + " " + std::string(value);
    }
    std::string result(commandLine);
    result.replace(span->first, span->second - span->first, value);
    return result;
}

// Removes the lot-start flag from the end of commandLine when line does not name one itself and a
// -smt value is present, since a data set run does not read it. So "-smt X -in_strt
// lot_sequence.strt" becomes "-smt X" if line was "-smt X". A flag that line holds stays, even
// with the same file name.
std::string withoutDefaultLotStarts(std::string commandLine, std::string_view line) {
    constexpr std::string_view kAdded = " -in_strt lot_sequence.strt";
    if (line.find("-in_strt") == std::string_view::npos && commandLine.ends_with(kAdded) &&
        corvex::readFlagValue(commandLine, "-smt"))
        commandLine.resize(commandLine.size() - kAdded.size());
    return commandLine;
}

// Splits FLAG=VALUE1,VALUE2 at the first '=', so later ones belong to the values. A failure can
// leave the variation partly filled beside the error; callers must test the error first.
ParsedVariation parseVariation(std::string_view text) {
    ParsedVariation parsed;
    const auto fail = [&](const std::string& why) {
        parsed.error = "--vary \"" + shownText(text, 80) + "\": " + why;
        return parsed;
    };
    for (char c : text)
        if (c == ' ' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return fail("it holds a blank or a control character; the engine splits its flags at "
                        "blanks");
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos)
        return fail("give FLAG=VALUE1,VALUE2,..., e.g. \"-rank=fifo,cr\"");
    Variation& v = parsed.variation;
    v.flag = std::string(text.substr(0, equals));
    // Letters, digits and '_' only: the flag names a column of the summary.
    if (v.flag.size() < 2 || v.flag[0] != '-' ||
        !std::all_of(v.flag.begin() + 1, v.flag.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
        }))
        return fail("the flag before '=' must be one engine flag, e.g. -t or -rank");
    // The digit search starts behind "-p", so "-p7" and a bare "-p" are both refused here, while a
    // longer word such as "-px" is not.
    if (v.flag == "-d" || (v.flag.starts_with("-p") &&
                           v.flag.find_first_not_of("0123456789", 2) == std::string::npos))
        return fail(v.flag + " takes no value after a blank, so every job would run alike; "
                             "compare runs with and without it as engine lines of a batch file");
    std::string value;
    // Checks the value collected so far and moves it into the list; an empty return means that it
    // was accepted.
    const auto take = [&]() -> std::string {
        if (value.empty())
            return "a value is empty";
        // Only the first character matters, so a value such as "transport=off" passes.
        if (std::string_view("=+-@").find(value.front()) != std::string_view::npos)
            return "the value \"" + shownText(value, 40) + "\" begins with " + value.front() +
                   ", which a spreadsheet would take for a formula in summary.csv";
        if (std::find(v.values.begin(), v.values.end(), value) != v.values.end())
            return "the value \"" + shownText(value, 40) + "\" is given twice";
        v.values.push_back(std::move(value));
        // A moved-from string has no specified content, so it is cleared before the next value is
        // collected.
        value.clear();
        return {};
    };
    // Commas separate values and "\," puts a comma into one. The text
    // "-reading=transport=off\,uniform_whole_width=on,transport=on" gives two values,
    // "transport=off,uniform_whole_width=on" and "transport=on".
    for (std::size_t i = equals + 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\') {
            if (i + 1 == text.size() || (text[i + 1] != ',' && text[i + 1] != '\\'))
                return fail("a backslash goes before a comma (\\,) or a backslash (\\\\) only");
            // Stepping i over the escaped character keeps the next round from reading it as a
            // separator or as a new escape.
            value += text[++i];
        } else if (c == ',') {
            if (std::string problem = take(); !problem.empty())
                return fail(problem);
        } else {
            value += c;
        }
    }
    // No comma follows the last value, so it is taken here. This also refuses "-t=" and a comma at
    // the end, which leave an empty value.
    if (std::string problem = take(); !problem.empty())
        return fail(problem);
    return parsed;
}

// Every value of one variation meets every value of the others, and the last variation changes
// fastest: -rank=fifo,cr with -t=100,200 gives fifo 100, fifo 200, cr 100, cr 200. The job numbers
// follow from this order.
std::vector<VariedValues> combinationsOf(const std::vector<Variation>& variations) {
    // One empty combination to start from: without variations it remains, so that each line still
    // makes one job.
    std::vector<VariedValues> combinations = {{}};
    for (const Variation& variation : variations) {
        std::vector<VariedValues> longer;
        for (const VariedValues& combination : combinations)
            for (const std::string& value : variation.values) {
                longer.push_back(combination);
                longer.back().emplace_back(variation.flag, value);
            }
        combinations = std::move(longer);
    }
    return combinations;
}

// Works on the text alone: ".." is resolved without looking at the disk or following links. With
// the working folder "/work", "runs/../OUT/" becomes "/work/OUT", and an empty folder becomes
// "/work" itself.
std::string absoluteFolder(const std::string& folder, const std::string& workingFolder) {
    std::filesystem::path path(folder);
    if (path.is_relative())
        path = std::filesystem::path(workingFolder) / path;
    std::string text = path.lexically_normal().string();
    // One spelling for each path matters because folders are later compared as strings. The size
    // test keeps the root "/" whole.
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

Folders runFolders(const std::string& inputOption, const std::string& outputOption,
                   const char* inputVariable, const char* outputVariable,
                   const std::string& workingFolder) {
    // The option wins over the environment variable, and that over the fallback; a variable that
    // is null or empty counts as unset.
    const auto pick = [&](const std::string& option, const char* variable, const char* fallback) {
        if (!option.empty())
            return absoluteFolder(option, workingFolder);
        if (variable != nullptr && *variable != '\0')
            return absoluteFolder(variable, workingFolder);
        return absoluteFolder(fallback, workingFolder);
    };
    // The two flags record that an option named the folder, which planTasks needs in order to let
    // it override the folders of the engine lines.
    return {pick(inputOption, inputVariable, "IN"), pick(outputOption, outputVariable, "OUT"),
            !inputOption.empty(), !outputOption.empty()};
}

// True only when no option, no variable and no job names a folder and the working folder has no
// IN. One named folder is enough for false, even if it is only the output folder.
bool takesBrindaleFolders(const std::string& inputOption, const std::string& outputOption,
                          const char* inputVariable, const char* outputVariable,
                          const std::vector<batch::Job>& jobs, const std::string& workingFolder) {
    const auto set = [](const char* variable) { return variable != nullptr && *variable != '\0'; };
    if (!inputOption.empty() || !outputOption.empty() || set(inputVariable) || set(outputVariable))
        return false;
    for (const batch::Job& job : jobs)
        if (!job.inputFolder.empty() || !job.outputFolder.empty())
            return false;
    std::error_code ec;
    // With an error code given, exists does not throw, and an IN that cannot be looked up counts
    // as absent.
    return !std::filesystem::exists(std::filesystem::path(workingFolder) / "IN", ec);
}

// Makes one task for each line, combination and replication, in that nesting order. Neither the
// disk nor the environment is consulted, so the same arguments give the same labels and folders in
// every process that plans the run.
Plan planTasks(const std::vector<batch::Job>& lines, const Folders& folders, int replications,
               const std::string& batchFolder, const std::vector<Variation>& variations) {
    Plan plan;
    // An option for the whole call beats the line's own folder, and that beats the run's folder. A
    // line's relative folder is taken from the batch file's folder, not from the working folder.
    const auto folderOf = [&](bool option, const std::string& setLine, const std::string& run) {
        return option || setLine.empty()
                   ? run
                   : absoluteFolder(batch::folderFrom(setLine, batchFolder), batchFolder);
    };
    uint64_t combinationCount = 1;
    for (const Variation& variation : variations)
        combinationCount *= variation.values.size();
    const uint64_t taskCount =
        lines.size() * combinationCount * static_cast<uint64_t>(std::max(1, replications));
    // The size is worked out before any job is built, so that an oversized call costs neither time
    // nor memory. Two lines, six combinations and ten replications count as 120 runs.
    if (taskCount > kMaxTasks) {
        plan.error = std::to_string(lines.size()) +
                     (lines.size() == 1 ? " engine line" : " engine lines") + " times " +
                     std::to_string(combinationCount) + " --vary combinations times " +
                     std::to_string(replications) + " replications make " +
                     std::to_string(taskCount) + " engine runs, more than the " +
                     std::to_string(kMaxTasks) + " one call runs; split the work";
        return plan;
    }
    std::vector<batch::Job> jobs;
    std::vector<VariedValues> variedOf;
    const std::vector<VariedValues> combinations = combinationsOf(variations);
    for (const batch::Job& line : lines)
        for (const VariedValues& combination : combinations) {
            batch::Job job = line;
            job.number = static_cast<int>(jobs.size()) + 1;
            for (const auto& [flag, value] : combination)
                job.commandLine = withFlagValue(job.commandLine, flag, value);
            jobs.push_back(std::move(job));
            // Kept in step with jobs, so that index j below names a job and its combination.
            variedOf.push_back(combination);
        }
    for (std::size_t j = 0; j < jobs.size(); ++j) {
        const batch::Job& job = jobs[j];
        // Read once per job, since its replications differ only in the seed. The messages of all
        // three are handed to every replication, as each may run in a process of its own.
        const auto total = flags::totalSimulationTime(job.commandLine);
        const auto warmUp = flags::warmUpTime(job.commandLine);
        const auto name = flags::outputName(job.commandLine);
        for (int r = 1; r <= replications; ++r) {
            Task task;
            task.job = job.number;
            task.replication = r;
            task.replications = replications;
            task.label = labelOf(job.number, r, replications);
            task.commandLine = replicationCommandLine(job.commandLine, r);
            task.seed = engineSeed(task.commandLine);
            task.inputFolder = folderOf(folders.inputOption, job.inputFolder, folders.input);
            task.outputFolder = folderOf(folders.outputOption, job.outputFolder, folders.output);
            // Stays at the shared folder when outputFolder gets a subfolder below, so that the
            // rows of all tasks can be gathered in one place.
            task.summaryFolder = task.outputFolder;
            task.lineIndex = job.lineIndex;
            task.outputName = name.value.empty() ? std::string(kDefaultOutputName) : name.value;
            task.totalMinutes = total.value;
            task.warmUpMinutes = warmUp.value;
            task.varied = variedOf[j];
            for (const std::string* message : {&total.message, &warmUp.message, &name.message})
                if (!message->empty())
                    task.flagMessages.push_back(*message);
            plan.tasks.push_back(std::move(task));
        }
    }

    // Counts the tasks that would write reports of the same name in the same folder. The count has
    // to be complete before any folder changes, or the first task of a clash would look alone.
    std::map<std::pair<std::string, std::string>, int> writers;
    for (const Task& task : plan.tasks)
        ++writers[{task.outputFolder, task.outputName}];
    for (Task& task : plan.tasks) {
        // Every task of a clash moves, the first included: two replications of job 1 in /w/OUT go
        // to /w/OUT/job1-rep1 and /w/OUT/job1-rep2. Jobs with different -out names can share the
        // folder and stay.
        if (writers[{task.outputFolder, task.outputName}] > 1) {
            task.outputFolder += "/" + task.label;
            task.ownFolder = true;
        }
    }
    return plan;
}

// Narrows a finished plan, with 0 meaning no restriction. Labels and folders were settled for the
// whole plan, so a task picked out alone writes to the place it would have in the full run.
Plan selectTasks(Plan plan, int onlyJob, int onlyReplication) {
    if (!plan.error.empty() || (onlyJob == 0 && onlyReplication == 0))
        return plan;
    Plan selected;
    for (Task& task : plan.tasks)
        if ((onlyJob == 0 || task.job == onlyJob) &&
            (onlyReplication == 0 || task.replication == onlyReplication))
            selected.tasks.push_back(std::move(task));
    if (selected.tasks.empty()) {
        int jobs = 0;
        // Nothing was selected, so no task has been moved out and the plan can still be read. Jobs
        // count up from 1, which makes the highest number their count.
        for (const Task& task : plan.tasks)
            jobs = std::max(jobs, task.job);
        const bool varied = !plan.tasks.empty() && !plan.tasks.front().varied.empty();
        selected.error = "There is no job " + std::to_string(onlyJob) + "; the batch file has " +
                         std::to_string(jobs) +
                         (varied      ? " jobs (engine lines times --vary combinations)"
                          : jobs == 1 ? " engine line"
                                      : " engine lines");
    }
    return selected;
}

namespace {

std::string earlierReport(const Task& task) {
    return task.outputFolder + "/" + task.outputName + ".out";
}

// A search without -out names its files "_opt.*", as the window does.
std::string earlierSearch(const Task& task) {
    // The name is read again from the command line because task.outputName already has the default
    // filled in.
    return task.outputFolder + "/" + flags::outputName(task.commandLine).value + "_opt.data";
}

} // namespace

// Compares each row recorded under this run id with the plan's task of the same job number and
// reports the first difference in flags. Rows of other runs, and of jobs outside the plan, are
// passed over.
std::string continuedRunProblem(const Plan& plan, const std::vector<RunRow>& rows,
                                const std::string& runId) {
    // Replications differ only in their seeds.
    const auto withoutSeed = [](const std::string& commandLine) {
        // Setting the seed also adds it where a line has none, so "-t 100" and its replication "-t
        // 100 -seed 9" both become "-t 100 -seed 0" and count as equal.
        return withSeed(commandLine, 0);
    };
    for (const RunRow& row : rows) {
        if (row.runId != runId)
            continue;
        const auto task = std::find_if(plan.tasks.begin(), plan.tasks.end(),
                                       [&](const Task& t) { return t.job == row.job; });
        if (task == plan.tasks.end() ||
            withoutSeed(task->commandLine) == withoutSeed(row.commandLine))
            continue;
        return "run " + runId + " ran job " + std::to_string(row.job) + " as \"" +
               shownText(row.commandLine, 120) + "\"; this call would run it as \"" +
               shownText(task->commandLine, 120) +
               "\". A continued run takes the flags it ran with (without --run-id: a new run)";
    }
    return {};
}

// Decides for each summary folder whether the run may write there or has to use a subfolder named
// by its run id, and rewrites the tasks' output folders at the end. It stops at the first error,
// with the plan's folders still unchanged. The holds it took are returned in the claims, so the
// caller must keep those for as long as the folders are to stay claimed.
FolderClaims claimReportFolders(Plan& plan, const std::string& runId, Claimant claimant) {
    FolderClaims claims;
    std::vector<std::string> folders; // summary folders, in the order of their first task
    for (const Task& task : plan.tasks)
        if (std::find(folders.begin(), folders.end(), task.summaryFolder) == folders.end())
            folders.push_back(task.summaryFolder);
    std::map<std::string, bool> moves;
    for (const std::string& folder : folders) {
        std::error_code ec;
        const std::string runFolder = folder + "/" + runId;
        // The run's own folder exists already, so an earlier call or the submission of the same
        // run has moved there; this one follows without claiming anew.
        if (std::filesystem::is_directory(runFolder, ec)) {
            moves[folder] = true;
            continue;
        }
        // An array task only follows what was decided before it and neither locks nor claims.
        // Without a run folder it writes to the planned place.
        if (claimant == Claimant::ArrayTask)
            continue;
        // Lives to the end of this round of the loop, so the reading, the checks and the claim of
        // one folder happen under a single lock. It is released before the next folder's lock is
        // taken.
        const TableLock lock(tableLockOf(folder));
        if (lock.error() != 0) {
            claims.error =
                "Cannot lock " + tableLockOf(folder) + ": " + std::strerror(lock.error());
            return claims;
        }
        const ReadRows read =
            readSummaryCsv(readPlainFile(folder + "/summary.csv", kMaxSummaryBytes).text);
        // Tested before anything is made or claimed in this folder, so that a refused continuation
        // leaves it as it was.
        if (std::string problem = continuedRunProblem(plan, read.rows, runId); !problem.empty()) {
            claims.error = folder + "/summary.csv: " + problem;
            return claims;
        }
        // The run's own folder is made under the lock, so that it is claimed before another
        // run can look.
        const auto move = [&](std::vector<std::string>& why) {
            // Moves the run to its own folder and notes that path in the list for the reason;
            // false means that the folder could not be made.
            moves[folder] = true;
            why.push_back(runFolder);
            std::filesystem::create_directories(runFolder, ec);
            if (ec)
                claims.error = "the output folder \"" + shownText(runFolder) +
                               "\" cannot be made: " + ec.message();
            return claims.error.empty();
        };
        FolderHold hold(tableLockOf(folder));
        // Without the hold the folder counts as busy, whatever reports lie in it.
        if (!hold.held()) {
            if (!move(claims.busy))
                return claims;
            continue;
        }
        // Rows of this run id show that the reports found here may be its own, so a continued run
        // stays instead of moving away from them.
        const bool continued = std::any_of(read.rows.begin(), read.rows.end(),
                                           [&](const RunRow& row) { return row.runId == runId; });
        bool earlier = false;
        // Looks for the report or search file of each task that belongs to this folder, in the
        // place where that task would write, which may be its own subfolder.
        for (const Task& task : plan.tasks)
            earlier = earlier || (task.summaryFolder == folder &&
                                  (std::filesystem::exists(earlierReport(task), ec) ||
                                   std::filesystem::exists(earlierSearch(task), ec)));
        if (earlier && !continued) {
            if (!move(claims.earlierRuns))
                return claims;
            continue;
        }
        // A submission ends before its tasks run, so it leaves an empty report file for each. A
        // later call with another run id then finds an earlier report and goes to its own folder,
        // even before the first task has written anything.
        if (claimant == Claimant::Submission)
            for (const Task& task : plan.tasks) {
                if (task.summaryFolder != folder)
                    continue;
                std::filesystem::create_directories(task.outputFolder, ec);
                // O_EXCL creates the file only if it is not there, so the report of a continued
                // run is not emptied. Failure to create it is no error here.
                const int marker = ::open(earlierReport(task).c_str(),
                                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
                if (marker >= 0)
                    ::close(marker);
            }
        // Moving the hold into the claims lets it outlast the table lock, which ends with this
        // round.
        claims.holds.push_back(std::move(hold));
    }
    // Built again from summaryFolder, so that the run id comes before the label: /w/OUT/job1-rep1
    // becomes /w/OUT/RUNID/job1-rep1. Looking up a folder that did not move gives false and leaves
    // its task alone.
    for (Task& task : plan.tasks)
        if (moves[task.summaryFolder])
            task.outputFolder = task.summaryFolder + "/" + runId +
                                (task.ownFolder ? "/" + task.label : std::string());
    return claims;
}

// claimReportFolders can lengthen the output folder by the run id, so the final paths are covered
// only if this runs after it. Lengths are counted in bytes, and a text of exactly the limit
// passes.
std::string checkLengths(const Plan& plan) {
    for (const Task& task : plan.tasks) {
        const auto tooLong = [&](const char* what, const std::string& text) {
            return task.label + ": the " + what + " \"" + shownText(text, 120) + "\" has " +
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

// Requires each model folder to exist and makes missing output folders, parents included. The
// first problem ends the check, so folders later in the plan may not have been looked at or made.
std::string checkFolders(const Plan& plan) {
    std::map<std::string, bool> checked;
    const auto problem = [&](const Task& task, const char* what, const std::string& folder,
                             bool make) -> std::string {
        // Many tasks share their folders, and each is examined once. An empty answer is right for
        // a repeat, because a problem found for an earlier task would have ended the check.
        if (checked.contains(folder))
            return {};
        checked[folder] = true;
        std::error_code ec;
        if (std::filesystem::is_directory(folder, ec))
            return {};
        // Tells a file standing in the folder's place from a path with nothing there, since only
        // the latter can be made.
        const bool exists = std::filesystem::exists(folder, ec);
        if (!exists && make) {
            std::filesystem::create_directories(folder, ec);
            if (!ec)
                return {};
            return task.label + ": the " + what + " \"" + shownText(folder) +
                   "\" cannot be made: " + ec.message();
        }
        return task.label + ": the " + what + " \"" + shownText(folder) + "\" " +
               (exists ? "is not a folder" : "does not exist");
    };
    for (const Task& task : plan.tasks) {
        // A subfolder of its own is made by the task; its parent must be there.
        for (std::string message : {problem(task, "model folder", task.inputFolder, false),
                                    problem(task, "output folder", task.summaryFolder, true)})
            if (!message.empty())
                return message;
    }
    return {};
}

namespace {

constexpr std::string_view kEngineFlags =
    "-in_strt FILE, -in_mset FILE, -out NAME, -t MINUTES, -use MINUTES, -d, -pN, -seed N, "
    "-smt DATA_SET, -rank fifo|cr, -reading NAME=on|off";

// The engine flag nearest to a mistyped one, by edit distance; empty when none is near.
std::string nearestFlag(std::string_view word) {
    // The candidates for a suggestion. They are kept apart from the text above, so a new flag has
    // to be added to both to be listed and suggested.
    static constexpr std::string_view kNames[] = {
        "-in_strt", "-in_mset", "-out", "-t", "-use", "-d", "-seed", "-smt", "-rank", "-reading"};
    std::string best;
    // One more than the largest distance accepted, so at most two edits count as near. Among
    // equally near names the first in the list wins, because only a smaller distance replaces it.
    std::size_t bestDistance = 3;
    for (std::string_view name : kNames) {
        // A flag glued to its value ("-t1000") is the flag.
        const bool glued =
            name.size() > 1 && word.starts_with(name) &&
            word.substr(name.size()).find_first_not_of("0123456789,._") == std::string_view::npos;
        // A glued value would otherwise count as edits: "-t1000" is four characters away from
        // "-t", yet it is clearly that flag.
        const std::size_t distance = glued ? 0 : editDistance(word, name);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = std::string(name);
        }
    }
    return best;
}

// Tells three cases apart by the flag's name: a number that does not read, a name that is missing,
// and a word the engine does not know.
std::string flagAdvice(const corvex::NotedFlag& noted) {
    const std::string flag = shownText(noted.flag, 40);
    if (noted.flag == "-t" || noted.flag == "-use")
        return "the value \"" + shownText(noted.value, 40) + "\" of " + flag +
               " is no whole number of minutes (digits only, e.g. " + flag + " 50000)";
    if (noted.flag == "-seed")
        return "the value \"" + shownText(noted.value, 40) +
               "\" of -seed is no whole number of 0 or more (e.g. -seed 7)";
    for (std::string_view named : {"-in_strt", "-in_mset", "-out", "-smt"})
        if (noted.flag == named)
            return flag + " needs a name after a blank";
    std::string text = "unknown flag " + flag;
    const std::string nearest = nearestFlag(noted.flag);
    // The nearest name is a true prefix here, so the rest is offered as its value: "-t1000" brings
    // up "-t 1000". A misspelling such as "-rnk" gets only the name "-rank".
    if (!nearest.empty() && noted.flag.starts_with(nearest) && noted.flag.size() > nearest.size())
        text += "; did you mean " + nearest + " " +
                shownText(noted.flag.substr(nearest.size()), 40) + " (a blank after the flag)?";
    else if (!nearest.empty())
        text += "; did you mean " + nearest + "?";
    return text + " The engine's flags: " + std::string(kEngineFlags);
}

} // namespace

// Goes through the plan and sorts what it finds into errors and warnings. With lenient, ignored
// flags and a warm-up that is too long become warnings; parse errors, control characters in names
// and missing data sets stay errors.
FlagCheck checkEngineFlags(const Plan& plan, const std::string& batchFile, bool lenient) {
    FlagCheck check;
    std::map<int, bool> jobsChecked;
    std::map<std::string, bool> dataSetsChecked;
    // The jobs of one line differ only in their varied values: a fault is told once a line.
    std::map<std::pair<std::size_t, std::string>, bool> told;
    for (const Task& task : plan.tasks) {
        // The key is the line and the text without where, so the place shown is that of the first
        // job of the line with this fault.
        const auto tell = [&](std::vector<std::string>& to, const std::string& where,
                              const std::string& text) {
            if (!told.contains({task.lineIndex, text})) {
                told[{task.lineIndex, text}] = true;
                to.push_back(where + ": " + text);
            }
        };
        std::string where = batchFile.empty() ? "the engine flags"
                                              : "job " + std::to_string(task.job) + " (line " +
                                                    std::to_string(task.lineIndex + 1) + " of " +
                                                    shownText(batchFile, 120) + ")";
        // With --vary the job number would not show which value is at fault, so the place names
        // the line and the varied flags instead.
        if (!task.varied.empty()) {
            where = batchFile.empty() ? "the engine flags with"
                                      : "line " + std::to_string(task.lineIndex + 1) + " of " +
                                            shownText(batchFile, 120) + " with";
            for (const auto& [flag, value] : task.varied)
                where.append(" ")
                    .append(shownText(flag, 40))
                    .append(" ")
                    .append(shownText(value, 60));
            where += " (--vary)";
        }
        const corvex::ParsedCommandLine parsed = corvex::parseCommandLine(task.commandLine);
        check.usesPlugin = check.usesPlugin || parsed.options.use_plugin;
        // Replications of a job share all flags but the seed, so only the first task of each job
        // is examined in detail.
        if (!jobsChecked.contains(task.job)) {
            jobsChecked[task.job] = true;
            if (!parsed.error.empty()) {
                std::string text = shownText(parsed.error, 300);
                // "-smt /data/SMT2020_HVLM": the folder belongs to --in.
                const std::optional<std::string> dataSet =
                    corvex::readFlagValue(task.commandLine, "-smt");
                // The path is split at its last folder: "-smt /data/SMT2020_HVLM" brings the
                // advice "--in /data -smt SMT2020_HVLM".
                if (dataSet && dataSet->find('/') != std::string::npos) {
                    const std::filesystem::path path(*dataSet);
                    text += "; give the folder that holds the data set to --in and its name to "
                            "-smt: --in " +
                            shownText(path.parent_path().string(), 120) + " -smt " +
                            shownText(path.filename().string(), 80);
                }
                tell(check.errors, where, text);
            }
            for (std::string_view flag : {"-out", "-in_strt", "-in_mset", "-smt"}) {
                const std::optional<std::string> name =
                    corvex::readFlagValue(task.commandLine, flag);
                // Names end up in file paths and messages, so a control character is refused even
                // with --lenient.
                if (name && std::any_of(name->begin(), name->end(), [](char c) {
                        return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
                    }))
                    tell(check.errors, where,
                         "the name \"" + shownText(*name, 80) + "\" of " + std::string(flag) +
                             " holds a control character; give a name without one");
            }
            for (const corvex::NotedFlag& noted : parsed.noted) {
                const std::string advice = flagAdvice(noted);
                if (lenient)
                    tell(check.warnings, where, advice + " (ignored: --lenient)");
                else
                    tell(check.errors, where,
                         advice + " (--lenient runs it as the engine would, ignoring it)");
            }
            const corvex::Options& o = parsed.options;
            // Equal times are refused too: "-use 1000" with "-t 1000" leaves no minute to count.
            // After a parse error the options are not compared.
            if (parsed.error.empty() && o.warmup_minutes >= o.total_minutes) {
                const std::string text = "-use " + std::to_string(o.warmup_minutes) +
                                         " is not shorter than -t " +
                                         std::to_string(o.total_minutes) +
                                         ": no figure would be gathered after the warm-up; give "
                                         "-use below -t";
                tell(lenient ? check.warnings : check.errors, where, text);
            }
        }
        if (!parsed.options.testbed.empty() && parsed.error.empty()) {
            const std::string dataSet = task.inputFolder + "/" + parsed.options.testbed;
            // Keyed by the full path, because lines can name the same data set in different model
            // folders. The test stands outside the check per job and looks at each folder once.
            if (!dataSetsChecked.contains(dataSet)) {
                dataSetsChecked[dataSet] = true;
                std::error_code ec;
                if (!std::filesystem::is_directory(dataSet, ec))
                    check.errors.push_back(where + ": -smt " + shownText(parsed.options.testbed) +
                                           ": there is no data set folder " + shownText(dataSet) +
                                           " (place the SMT2020 data set's folder in the model "
                                           "folder, or give --in the folder that holds it)");
            }
        }
    }
    return check;
}

} // namespace console
