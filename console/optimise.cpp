/*
 * Runs an optimiser over rounds of machine-count configurations, simulates them in separate
 * processes and writes a log at the end. runOptimisation reads the tables, chooses child processes
 * or a Slurm array job for the rounds, and starts the search. Rounds turns a round's
 * configurations into requests, the derived class has them carried out, and evaluateHere takes one
 * request through the engine library. Under Slurm a request travels as a line of the round file,
 * and runEvaluationTask leaves its result in a file of its own. TerminalView gives the optimiser
 * its options and gathers what the log needs; a signal reaches the code through g_stop alone.
 */
#include "optimise.h"

#include "child_process.h"
#include "cluster.h"
#include "engine_connection.h"
#include "engine_job.h"
#include "evaluation.h"
#include "flag_readers.h"
#include "optimiser.h"
#include "progress.h"
#include "runner.h"
#include "wip_statistics.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <sstream>
#include <unistd.h>

namespace console {

namespace {

// The time texts take fractions of a day: six hours are 21600 / 86400 = 0.25.
constexpr long double kSecondsPerDay = 86400.0L;

// Of a type that a signal handler may portably write. The handler does nothing but set it, so a
// stop takes effect where the flag is next read: by the optimiser through the view, or between two
// attempts of a local round.
volatile std::sig_atomic_t g_stop = 0;
void onStopSignal(int) {
    g_stop = 1;
}

// LibraryEngine and Rounds keep a reference to this, not a copy, so it must outlive them and be
// declared before them.
struct RunFiles {
    std::string commandLine, inputFolder, outputFolder;
    int32_t totalMinutes = 0;
    int32_t warmUpMinutes = 0;
};

// The engine as the main window drives it for the optimiser: loaded and initialised at every
// Initialize, released at every Reset, one Simulate over the total time; the WIP statistics
// kept from its progress reports as the window keeps them.
class LibraryEngine final : public simspec::OptimiserEngine, EngineListener {
public:
    // Listening starts before the library is loaded, so the reports of the first run already reach
    // progress() and, through it, the statistics.
    LibraryEngine(const RunFiles& run, std::string enginePath)
        : run_(run), enginePath_(std::move(enginePath)) {
        engine_.listen(*this);
    }
    // Covers an exception or early return between initialise() and reset(); after a reset the flag
    // is false and the engine is not undone twice.
    ~LibraryEngine() override {
        if (initialised_)
            reset();
    }

    // Loads the library, restarts the statistics, then initialises the engine. A failure at either
    // engine step releases the library and throws, and initialised_ stays false, so that a start
    // that failed is not followed by _Corvex_UndoInit.
    void initialise(int32_t configuration) override {
        // The reason is passed as an argument, so engine_.reasons() has been called before
        // release() lets the library go.
        const auto lost = [&](const std::string& why) {
            release();
            return simspec::OptimiserEngineLost{"The simulator could not be initialised for "
                                                "configuration " +
                                                std::to_string(configuration) + ". " + why};
        };
        std::string loaderError;
        std::vector<std::string> missing;
        // A failed load has two causes: with names in `missing` the library lacks entry points and
        // the first is told, otherwise the loader's own text is.
        if (!engine_.load(enginePath_, loaderError, missing))
            throw lost(missing.empty() ? "cannot load the engine: " + loaderError
                                       : "the engine lacks the entry point " + missing.front());
        // Restarted before the engine is initialised, so that nothing of an earlier run remains in
        // the mean and spread.
        statistics_.restart(run::statisticsThreshold(run_.warmUpMinutes, run_.totalMinutes));
        if (!engine_.initialise(run_.commandLine, run_.inputFolder, run_.outputFolder, false))
            throw lost(engine_.reasons());
        initialised_ = true;
    }
    // Toolsets are numbered from 0, in the order of the span. evaluateHere calls this after
    // initialise() and before simulate(), while the engine is loaded.
    void setMachineCounts(std::span<const int32_t> counts) override {
        const EngineConnection::Call call(engine_);
        for (int32_t i = 0; i < static_cast<int32_t>(counts.size()); ++i) {
            // The entry point takes addresses of non-const numbers, and the span's elements are
            // const, so it gets a local copy.
            int32_t count = counts[static_cast<std::size_t>(i)];
            engine_.api()._Corvex_MachineCount(&i, &count);
        }
    }
    // Simulates the whole time in one call and returns the wafers out. interval_ goes in as the
    // total minutes and afterwards holds what the call returned, which simulationInterval() then
    // reports; -1 means that the run failed.
    int32_t simulate(int32_t configuration) override {
        const std::array<char, CORVEX_COMMAND_TEXT_BUFFER> noCommand{};
        interval_ = run_.totalMinutes;
        int32_t advanced = 0;
        {
            // The inner block ends this Call before the failure path, where reset() opens one of
            // its own.
            const EngineConnection::Call call(engine_);
            advanced = engine_.api()._Corvex_Sim(&interval_, noCommand.data());
        }
        if (advanced == -1) {
            // The reasons are fetched before reset(), which releases the library they come from.
            const std::string why = engine_.reasons();
            reset();
            throw simspec::OptimiserEngineLost{"The simulation of configuration " +
                                               std::to_string(configuration) + " failed: " + why};
        }
        interval_ = advanced;
        const EngineConnection::Call call(engine_);
        return engine_.api()._Corvex_GetOutWafCount();
    }
    // Mean and spread live in this object and not in the library, so they stay readable after
    // reset().
    double wipMean() const override { return statistics_.mean(); }
    double wipSpread() const override { return statistics_.spread(); }
    int32_t simulationInterval() const override { return interval_; }
    int32_t warmUpTime() const override { return run_.warmUpMinutes; }
    void finalOutput() override {
        const EngineConnection::Call call(engine_);
        engine_.api()._Corvex_GetFinalOutput();
    }
    // The size of the span decides how many toolsets are asked for. The numbers come from the
    // engine, so they must be read before reset().
    void readLastUse(std::span<int32_t> usage) override {
        const EngineConnection::Call call(engine_);
        for (int32_t i = 0; i < static_cast<int32_t>(usage.size()); ++i)
            usage[static_cast<std::size_t>(i)] = engine_.api()._Corvex_GetLastUse(&i);
    }
    // Undoes the initialisation, then releases the library. The Call ends with the inner block,
    // before the release, and clearing the flag keeps the destructor from undoing once more.
    void reset() override {
        if (initialised_) {
            const EngineConnection::Call call(engine_);
            engine_.api()._Corvex_UndoInit();
        }
        initialised_ = false;
        release();
    }

private:
    void progress(int32_t percent, int32_t wip) override { statistics_.report(percent, wip); }
    // Every Initialize loads the library afresh, as the window does.
    void release() {
        std::string error;
        engine_.release(error);
    }

    const RunFiles& run_;
    std::string enginePath_;
    EngineConnection engine_;
    bool initialised_ = false;
    int32_t interval_ = 0;
    run::WipStatistics statistics_;
};

// One simulation of a configuration in this process, its final output in its own folder.
EvaluationResult evaluateHere(const EvaluationRequest& request) {
    // Declared before the engine, which refers to it, and so destroyed after it.
    RunFiles run{request.commandLine, request.inputFolder, request.outputFolder,
                 request.totalMinutes, request.warmUpMinutes};
    EvaluationResult result;
    std::error_code ec;
    std::filesystem::create_directories(request.outputFolder, ec);
    // The order matters: the counts go in between initialise() and simulate(), and the last use
    // and final output are taken before reset() releases the library.
    try {
        LibraryEngine engine(run, programFolder() + kEngineFile);
        engine.initialise(request.iteration);
        engine.setMachineCounts(request.counts);
        simspec::RunFigures figures;
        figures.wafers = engine.simulate(request.iteration);
        figures.wipMean = engine.wipMean();
        figures.wipSpread = engine.wipSpread();
        figures.simulationInterval = engine.simulationInterval();
        // Sized first, because readLastUse() asks for as many toolsets as the vector has places.
        figures.lastUse.resize(request.counts.size());
        engine.readLastUse(figures.lastUse);
        engine.finalOutput();
        engine.reset();
        // Set after the last step has succeeded, so figures are never partial; when the engine is
        // lost on the way they stay empty and `error` holds the reason.
        result.figures = std::move(figures);
    } catch (const simspec::OptimiserEngineLost& lost) {
        result.error = lost.message;
    }
    return result;
}

// What rounds evaluated in child processes and in Slurm array jobs share: the runs of a round
// (configuration c, replication r as run c x R + r, each in its own folder of the work
// folder), the replications' seeds, and the final output of a better configuration.
class Rounds : public simspec::RoundEngine {
public:
    // `toolsets` is the number of leading entries in use in a configuration's table; the entries
    // after them are not passed on.
    Rounds(const RunFiles& run, int32_t replications, std::string workFolder, int32_t toolsets)
        : run_(run), replications_(replications), workFolder_(std::move(workFolder)),
          toolsets_(toolsets) {}

    int32_t warmUpTime() const override { return run_.warmUpMinutes; }
    std::vector<std::vector<simspec::RunFigures>>
    evaluate(int32_t firstIteration,
             const std::vector<simspec::ToolsetTable>& configurations) override {
        // Builds the requests configuration by configuration, with the replications of one side by
        // side, so that a run's index gives both back. With 3 replications, replication 2 of the
        // second configuration has index 1 x 3 + 1 = 4 and the folder "5".
        requests_.clear();
        for (std::size_t c = 0; c < configurations.size(); ++c)
            for (int32_t r = 1; r <= replications_; ++r) {
                EvaluationRequest request;
                request.iteration = firstIteration + static_cast<int32_t>(c);
                request.replication = r;
                // Every round runs with the same seeds, so that configurations are compared on
                // common random numbers; replication 1 keeps the command line's.
                request.commandLine = replicationCommandLine(run_.commandLine, r);
                request.inputFolder = run_.inputFolder;
                // The size before push_back is the index this request is about to get.
                request.outputFolder = runFolder(requests_.size());
                request.totalMinutes = run_.totalMinutes;
                request.warmUpMinutes = run_.warmUpMinutes;
                request.counts.assign(configurations[c].begin(),
                                      configurations[c].begin() + toolsets_);
                requests_.push_back(std::move(request));
            }
        // Rounds use the same folders again. They are emptied first, so that keepFinalOutput()
        // cannot copy a file that an earlier round left.
        std::error_code ec;
        for (std::size_t i = 0; i < requests_.size(); ++i)
            std::filesystem::remove_all(runFolder(i), ec);
        const std::vector<EvaluationResult> results = runAll(requests_);
        std::vector<std::vector<simspec::RunFigures>> figures(configurations.size());
        // Relies on runAll() giving the results in the order of the requests. The first run
        // without figures ends the whole round with an exception, even when the others succeeded.
        for (std::size_t i = 0; i < results.size(); ++i) {
            const EvaluationRequest& request = requests_[i];
            if (!results[i].figures)
                throw simspec::OptimiserEngineLost{
                    "The evaluation of configuration " + std::to_string(request.iteration) +
                    ", replication " + std::to_string(request.replication) + " (seed " +
                    std::to_string(engineSeed(request.commandLine)) +
                    ") failed: " + results[i].error};
            // The whole-number division finds the configuration: with 3 replications, index 4
            // gives 4 / 3 = 1, the second one.
            figures[i / static_cast<std::size_t>(replications_)].push_back(*results[i].figures);
        }
        return figures;
    }
    // `configuration` counts from 0 within the last round, so this must be called before the next
    // evaluate() clears the folders. The files are those of replication 1, which ran with the
    // command line's own seed: with 3 replications, configuration 1 gives index 3, folder "4".
    // Subfolders are skipped, and files of the same name from an earlier better configuration are
    // overwritten.
    void keepFinalOutput(std::size_t configuration) override {
        const std::string from = runFolder(configuration * static_cast<std::size_t>(replications_));
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(from, ec))
            if (entry.is_regular_file())
                std::filesystem::copy_file(
                    entry.path(), run_.outputFolder + "/" + entry.path().filename().string(),
                    std::filesystem::copy_options::overwrite_existing, ec);
    }

protected:
    // Must return one result for each request, in the same order. A run that failed is returned
    // without figures and with its reason; evaluate() turns it into an exception.
    virtual std::vector<EvaluationResult>
    runAll(const std::vector<EvaluationRequest>& requests) = 0;
    // Indices count from 0, folder names from 1.
    std::string runFolder(std::size_t run) const {
        return workFolder_ + "/" + std::to_string(run + 1);
    }
    const std::string& workFolder() const { return workFolder_; }

private:
    const RunFiles& run_;
    int32_t replications_;
    std::string workFolder_;
    int32_t toolsets_;
    std::vector<EvaluationRequest> requests_;
};

// The runs of a round in child processes of this program, a number at once.
class LocalRounds final : public Rounds {
public:
    LocalRounds(const RunFiles& run, int32_t replications, std::string workFolder, int32_t toolsets,
                int jobs)
        : Rounds(run, replications, std::move(workFolder), toolsets), jobs_(jobs) {}

private:
    // A process lost on the way (killed, out of memory) runs once more, as a lost array task
    // does; an engine that refuses a configuration would refuse it again.
    std::vector<EvaluationResult> runAll(const std::vector<EvaluationRequest>& requests) override {
        std::vector<EvaluationResult> results(requests.size());
        // Indices of the requests still to run. Position k of an attempt belongs to request
        // pending[k]: if request 2 of four is lost, the second attempt has one child, whose k = 0
        // stands for request 2 and fills results[2].
        std::vector<std::size_t> pending(requests.size());
        for (std::size_t i = 0; i < pending.size(); ++i)
            pending[i] = i;
        // A stop request prevents the second attempt, so lost runs then keep the failure of the
        // first.
        for (int attempt = 1; attempt <= 2 && !pending.empty() && !stopRequested(); ++attempt) {
            // A child's memory is its own, so the result comes back as text and is decoded below.
            const auto outcomes = runInChildren(pending.size(), jobs_, [&](std::size_t k) {
                return encodeResult(evaluateHere(requests[pending[k]]));
            });
            std::vector<std::size_t> lost;
            for (std::size_t k = 0; k < outcomes.size(); ++k) {
                const ChildOutcome& outcome = outcomes[k];
                std::optional<EvaluationResult> result =
                    outcome.text ? decodeResult(*outcome.text) : std::nullopt;
                // Lost means that there is no text, or text that does not decode. A result that
                // decodes but carries an engine's error is not lost and is kept as it is.
                if (!result) {
                    result =
                        EvaluationResult{std::nullopt, outcome.text ? "its process gave no figures"
                                                                    : outcome.failure};
                    lost.push_back(pending[k]);
                }
                results[pending[k]] = std::move(*result);
            }
            pending = std::move(lost);
        }
        return results;
    }
    static bool stopRequested() { return g_stop != 0; }

    int jobs_;
};

std::string roundFileOf(const std::string& workFolder) {
    return workFolder + "/round.txt";
}
// Derived from the round file's path, so that the submitting process and the array task, which is
// given that path and its number, arrive at the same place: /w/round.txt and task 3 give
// /w/results/3.txt.
std::string resultFileOf(const std::string& roundFile, int task) {
    return std::filesystem::path(roundFile).parent_path().string() + "/results/" +
           std::to_string(task) + ".txt";
}

// The runs of a round as one Slurm array job; a task that leaves no figures runs once more.
class SlurmRounds final : public Rounds {
public:
    SlurmRounds(const RunFiles& run, int32_t replications, std::string workFolder, int32_t toolsets,
                std::vector<std::string> sbatchArguments)
        : Rounds(run, replications, std::move(workFolder), toolsets),
          sbatchArguments_(std::move(sbatchArguments)) {}

private:
    // Writes the round file and the batch script, submits the array and reads back a result file
    // per task. Task i + 1 takes line i + 1 of the round file, so an encoded request must be
    // exactly one line.
    std::vector<EvaluationResult> runAll(const std::vector<EvaluationRequest>& requests) override {
        std::string lines;
        for (const EvaluationRequest& request : requests)
            lines += encodeRequest(request);
        const std::string roundFile = roundFileOf(workFolder());
        const std::string script = workFolder() + "/corvex5-opt.sbatch";
        std::error_code ec;
        // Only this round's logs, so that they can be told from the rounds' before.
        for (const auto& entry : std::filesystem::directory_iterator(workFolder(), ec))
            if (entry.path().filename().string().starts_with("task-"))
                std::filesystem::remove(entry.path(), ec);
        // Task numbers repeat from round to round; a result file left here would be taken for this
        // round's when its task writes none.
        std::filesystem::remove_all(workFolder() + "/results", ec);
        std::filesystem::create_directories(workFolder() + "/results", ec);
        ArrayJob paths;
        paths.program = programFolder() + "Corvex5";
        paths.batchFile = roundFile;
        paths.workingFolder = std::filesystem::current_path(ec).string();
        paths.slurmFolder = workFolder();
        // The paths are checked before they are written into the script. Each later step runs only
        // while `problem` is empty, so the first problem is the one thrown.
        std::string problem = scriptProblem(paths);
        if (problem.empty())
            problem = writeFileWhole(roundFile, lines);
        if (problem.empty())
            problem = writeFileWhole(
                script, roundScript(paths.program, roundFile, paths.workingFolder, workFolder()));
        if (!problem.empty())
            throw simspec::OptimiserEngineLost{problem};

        std::vector<EvaluationResult> results(requests.size());
        std::vector<std::size_t> pending(requests.size());
        for (std::size_t i = 0; i < pending.size(); ++i)
            pending[i] = i;
        std::string jobId;
        for (int attempt = 1; attempt <= 2 && !pending.empty(); ++attempt) {
            // Names just the tasks still to run: pending requests 0 and 4 give "--array=1,5". The
            // round file is not rewritten for the second attempt, so the numbers still point to
            // the same lines.
            std::string array = "--array=";
            for (const std::size_t i : pending) {
                if (!array.ends_with('='))
                    array += ',';
                array += std::to_string(i + 1);
            }
            // A fresh copy for each attempt; appending to the member would carry the first
            // attempt's array into the second.
            std::vector<std::string> arguments = sbatchArguments_;
            arguments.push_back(array);
            const Submitted submitted = submit(script, arguments);
            if (!submitted.error.empty())
                throw simspec::OptimiserEngineLost{"The round could not be submitted: " +
                                                   submitted.error};
            jobId = submitted.jobId;
            problem = waitForArrayJob(jobId, kPollSeconds, kRoundLimitSeconds);
            if (!problem.empty())
                throw simspec::OptimiserEngineLost{problem};
            std::vector<std::size_t> again;
            for (const std::size_t i : pending) {
                const int task = static_cast<int>(i + 1);
                // The file may be absent when the task was killed; that is no exception here but a
                // result without figures, which names the task's log.
                const PlainFile file =
                    readPlainFile(resultFileOf(roundFile, task), kMaxTaskFileBytes);
                std::optional<EvaluationResult> result =
                    file.error.empty() ? decodeResult(file.text) : std::nullopt;
                if (!result)
                    result = EvaluationResult{
                        std::nullopt, "array task " + std::to_string(task) + " of job " + jobId +
                                          " left no figures (see " + workFolder() + "/task-" +
                                          std::to_string(task) + "-" + jobId + ".log)"};
                // Unlike in LocalRounds, a task that reported an engine's error is run again too,
                // since it also has no figures. After the second attempt the last result stands.
                if (!result->figures)
                    again.push_back(i);
                results[i] = std::move(*result);
            }
            pending = std::move(again);
        }
        return results;
    }

    static constexpr int kPollSeconds = 5;
    // Seven days, 604800 seconds, counted anew for each attempt, as each has its own wait.
    static constexpr int kRoundLimitSeconds = 7 * 24 * 3600;
    std::vector<std::string> sbatchArguments_;
};

// The parameters of the options, a progress line, and the texts the window's fields would hold
// for the log.
class TerminalView final : public simspec::OptimiserView {
public:
    // The clock starts here, so the view is to be made just before the search. On a terminal one
    // line is rewritten in place; when stderr goes elsewhere, each evaluation gets a line of its
    // own.
    TerminalView(const OptimiseOptions& options, bool quiet)
        : options_(options), quiet_(quiet), liveLine_(::isatty(STDERR_FILENO) == 1),
          started_(std::chrono::steady_clock::now()),
          annealingText_(std::to_string(options.temperature)) {}

    int32_t iterations() override { return options_.iterations; }
    simspec::Economics economics() override {
        return {options_.revenuePerWafer, options_.depreciation};
    }
    bool constantTemperature() override { return options_.constantTemperature; }
    bool annealingOnly() override { return options_.annealingOnly; }
    simspec::Thresholds thresholds() override {
        return {options_.minPercent, options_.midPercent, options_.maxPercent};
    }
    // Without a given seed the low 32 bits of the clock's count are taken, so two runs normally
    // differ.
    uint32_t seed() override {
        return options_.seed.value_or(static_cast<uint32_t>(
            std::chrono::high_resolution_clock::now().time_since_epoch().count()));
    }
    bool stopRequested() override { return g_stop != 0; }
    void passStarted(int32_t, double, double) override {}
    // Kept twice: the number for the progress line, the text for the log.
    void temperatureCooled(long double temperature) override {
        temperature_ = temperature;
        annealingText_ = simspec::temperatureText(temperature);
    }
    void rulesScanned(const simspec::RuleScan&) override {}
    // The leading line break keeps the message off the live progress line.
    void badDraw(int32_t draw) override {
        std::fprintf(stderr, "\nCorvex5: random generator error, r = %d\n", draw);
    }
    void evaluated(const simspec::Evaluation& e) override {
        iterationsDone_ = e.iteration;
        // The first configuration is taken whatever its objective: -500 becomes the best although
        // best_ starts at 0. Later ones must be strictly better, so of equal objectives the
        // earliest configuration is kept.
        if (e.iteration == 1 || e.objective > best_) {
            best_ = e.objective;
            bestIteration_ = e.iteration;
        }
        current_ = e.currentObjective;
        // The progress line shows the starting temperature until temperatureCooled() brings
        // another; the time text stands until passEnded() replaces it.
        if (e.iteration == 1) {
            temperature_ = options_.temperature;
            totalTime_ = simspec::longTimeText(days());
        }
        show();
    }
    void passEnded(int32_t) override { totalTime_ = simspec::elapsedTimeText(days()); }

    // A live line is left without a line break; this ends it before other output. Lines written to
    // a file already end with one.
    void endLine() const {
        if (!quiet_ && liveLine_ && iterationsDone_ > 0)
            std::fputc('\n', stderr);
    }
    int32_t iterationsDone() const { return iterationsDone_; }
    int32_t best() const { return best_; }
    int32_t bestIteration() const { return bestIteration_; }
    const std::string& annealingText() const { return annealingText_; }
    const std::string& totalTime() const { return totalTime_; }

private:
    // The steady clock does not jump when the system time is set.
    double seconds() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    }
    long double days() const { return seconds() / kSecondsPerDay; }
    void show() const {
        if (quiet_)
            return;
        const std::string line = optimiserLine(iterationsDone_, options_.iterations, best_,
                                               current_, temperature_, seconds());
        // The carriage return goes back to the start of the line, and the escape sequence clears
        // to its end, so that a shorter line leaves no tail of a longer one.
        if (liveLine_)
            std::fprintf(stderr, "\r%s\033[K", fitWidth(line, 200).c_str());
        else
            std::fprintf(stderr, "%s\n", line.c_str());
        std::fflush(stderr);
    }

    const OptimiseOptions& options_;
    bool quiet_;
    bool liveLine_;
    std::chrono::steady_clock::time_point started_;
    std::string annealingText_;
    // What the log shows when no configuration was evaluated and no pass ended.
    std::string totalTime_ = "0";
    long double temperature_ = 0;
    int32_t iterationsDone_ = 0;
    int32_t best_ = 0;
    int32_t bestIteration_ = 0;
    int32_t current_ = 0;
};

// The log's first line: the short date of the user's locale and the 24-hour time.
std::string logDateTime() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char date[64];
    std::strftime(date, sizeof date, "%x", &local);
    // 18:00:00 is 64800 seconds, a fraction of 64800 / 86400 = 0.75.
    const long double secondsToday = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
    return std::string(date) + " " + simspec::longTimeText(secondsToday / kSecondsPerDay);
}

// How the configurations were evaluated, for the log.
std::string evaluationText(const Options& options, int jobs, uint64_t seed) {
    const int r = options.replications;
    std::string text = std::to_string(jobs) + " configurations a round" +
                       (options.slurm ? " as one Slurm array job" : " in parallel processes") +
                       ", each ";
    if (r == 1)
        return text + "run once with seed " + std::to_string(seed);
    // The seeds are told as consecutive from the command line's: seed 10 with 3 replications reads
    // "10 to 12". The sum is made in 64 bits, so that it does not wrap at the top of the 32-bit
    // range.
    return text + "run " + std::to_string(r) + " times with seeds " + std::to_string(seed) +
           " to " + std::to_string(seed + static_cast<uint64_t>(r) - 1) +
           ", the objective the mean";
}

// Returns the status it is given, so that a caller can report and leave in one statement.
int fail(const std::string& message, int status = 1) {
    std::fprintf(stderr, "Corvex5: %s\n", shownText(message, 1000).c_str());
    return status;
}

// The machine-set file of the command line (the window's default when it names none) and its
// limits file, read into `tables`; the reason when they do not read.
std::string readToolsets(const RunFiles& run, const std::string& machineSet,
                         simspec::ToolsetTables& tables) {
    const std::string machineSetPath =
        run.inputFolder + "/" + (machineSet.empty() ? "mach_dat.mset" : machineSet);
    const std::string limitsPath = simspec::limitsFilePath(machineSetPath);
    const auto machineSetText = simspec::readInputFile(machineSetPath);
    // When the machine-set file does not read, its failed result stands in for the limits file's,
    // so the one check below returns the right error for both.
    const auto limitsText =
        machineSetText.value ? simspec::readInputFile(limitsPath) : machineSetText;
    if (!limitsText.value)
        return limitsText.error;
    // Cleared once both texts are there; loadTables() then fills them and returns its reason,
    // empty on success.
    tables.clear();
    return simspec::loadTables(tables, *machineSetText.value, machineSetPath, *limitsText.value,
                               limitsPath);
}

// Every configuration is simulated in a process of its own, also one at a time: one way of
// evaluating, whose first round stands for the window's first Initialize.
std::unique_ptr<simspec::RoundEngine> roundsOf(const Options& options, const RunFiles& run,
                                               const std::string& workFolder, int32_t toolsets,
                                               int jobs, const Words& sbatchArguments) {
    // `jobs` is not passed on here: a Slurm round submits all its runs as one array, and the
    // cluster decides how many run at once. For local rounds it limits the children.
    if (options.slurm)
        return std::make_unique<SlurmRounds>(run, options.replications, workFolder, toolsets,
                                             sbatchArguments.words);
    return std::make_unique<LocalRounds>(run, options.replications, workFolder, toolsets, jobs);
}

// Runs the search until it ends or is stopped; the exit status so far. An abort, or an engine
// lost before the first evaluation, leaves no files to write (`ended` false).
int search(simspec::Optimiser& optimiser, simspec::RoundEngine& engine, int jobs,
           const simspec::ToolsetTables& tables, int32_t temperature, const std::string& base,
           TerminalView& view, bool& ended) {
    // Set first, so that the paths returning early leave it false and the caller writes no log.
    ended = false;
    try {
        optimiser.run(engine, jobs, tables, temperature, base + "_opt.data");
    } catch (const simspec::OptimiserAbort& abort) {
        view.endLine();
        return fail(abort.message);
    } catch (const simspec::OptimiserEngineLost& lost) {
        view.endLine();
        // A model the engine refuses starts no search, as in the window.
        if (view.iterationsDone() == 0)
            return fail(lost.message);
        // The evaluations made so far are worth keeping: the caller goes on to write the log, but
        // the status stays that of a failure.
        ended = true;
        return fail(lost.message + " The optimisation ends; its files hold the configurations "
                                   "evaluated before.");
    }
    ended = true;
    return 0;
}

// What the window's fields would hold when the optimisation ends, for the log.
simspec::LogInput logInputOf(const Options& options, const RunFiles& run,
                             const simspec::ToolsetTables& tables, const TerminalView& view,
                             int jobs) {
    const OptimiseOptions& o = options.optimise;
    simspec::LogInput log;
    log.dateTime = logDateTime();
    log.iterations = std::to_string(o.iterations);
    log.revenuePerWafer = std::to_string(o.revenuePerWafer);
    log.depreciation = std::to_string(o.depreciation);
    log.iterationsDone = std::to_string(view.iterationsDone());
    log.totalTime = view.totalTime();
    log.annealing = view.annealingText();
    log.minPercent = std::to_string(o.minPercent);
    log.midPercent = std::to_string(o.midPercent);
    log.maxPercent = std::to_string(o.maxPercent);
    // The table may have more places than toolsets; the first `count` are in use.
    log.startVector.assign(tables.start.begin(), tables.start.begin() + tables.count);
    log.simulationDuration = std::to_string(run.totalMinutes);
    log.warmUpTime = run.warmUpMinutes;
    log.commandLine = run.commandLine;
    log.simulatedAnnealingOnly = o.annealingOnly;
    log.constantTemperature = o.constantTemperature;
    // One configuration at a time, run once in a local process, leaves the field as it is by
    // default.
    if (jobs > 1 || options.replications > 1 || options.slurm)
        log.evaluation = evaluationText(options, jobs, engineSeed(run.commandLine));
    return log;
}

// Goes to stdout, while progress and errors go to stderr, so the two can be redirected apart.
void tellResult(const TerminalView& view, const std::string& outputName,
                const std::string& outputFolder) {
    if (view.iterationsDone() == 0)
        std::printf("No configuration was evaluated; %s_opt.log in %s\n", outputName.c_str(),
                    outputFolder.c_str());
    else
        std::printf("%d configurations evaluated; best objective %d (configuration %d); "
                    "%s_opt.data and %s_opt.log in %s\n",
                    view.iterationsDone(), view.best(), view.bestIteration(), outputName.c_str(),
                    outputName.c_str(), outputFolder.c_str());
}

} // namespace

// Checks all input before the search starts and returns kExitBadInput for what it refuses. The log
// is written after a finished search, a stopped one, and one whose engine was lost after at least
// one evaluation.
int runOptimisation(const Options& options, const Task& task) {
    const OptimiseOptions& o = options.optimise;
    RunFiles run;
    run.commandLine = task.commandLine;
    run.inputFolder = task.inputFolder;
    run.outputFolder = task.outputFolder;
    run.totalMinutes = task.totalMinutes;
    run.warmUpMinutes = task.warmUpMinutes;
    // The window's names: the output name may be empty, the machine-set file has its default.
    const auto machineSet = flags::machineSetFile(run.commandLine);
    const auto outputName = flags::outputName(run.commandLine);
    for (const std::string* message : {&machineSet.message, &outputName.message})
        if (!message->empty())
            return fail(*message, kExitBadInput);
    simspec::ToolsetTables tables;
    if (const std::string error = readToolsets(run, machineSet.value, tables); !error.empty())
        return fail(error, kExitBadInput);

    // With an empty output name the files are simply called _opt.data and _opt.log.
    const std::string base = run.outputFolder + "/" + outputName.value;
    const Words sbatchArguments = splitArguments(options.sbatchArguments.value_or(""));
    if (!sbatchArguments.error.empty())
        return fail(sbatchArguments.error, kExitBadInput);
    // At least one configuration a round, also when the option is 0 or negative.
    const int jobs = std::max(1, options.parallelJobs);
    // A round's array has a task for each replication: 50 configurations with 30 replications make
    // 1500 tasks. Refused here, before anything is submitted.
    if (options.slurm && jobs * options.replications > kMaxArrayTasks)
        return fail("A round of " + std::to_string(jobs) + " configurations times " +
                        std::to_string(options.replications) + " replications is more than the " +
                        std::to_string(kMaxArrayTasks) +
                        " array tasks a Slurm cluster takes by "
                        "default",
                    kExitBadInput);
    TerminalView view(o, options.quiet);
    const std::string workFolder = base + "_opt.runs";
    const std::unique_ptr<simspec::RoundEngine> engine =
        roundsOf(options, run, workFolder, tables.count, jobs, sbatchArguments);
    simspec::MersenneRandom random;
    simspec::Optimiser optimiser(view, random);
    // Cleared before the handlers are installed; the other way round, a signal arriving in between
    // would be forgotten.
    g_stop = 0;
    std::signal(SIGINT, onStopSignal);
    std::signal(SIGTERM, onStopSignal);
    bool ended = false;
    int status = search(optimiser, *engine, jobs, tables, o.temperature, base, view, ended);
    if (!ended)
        return status;
    // The work folder of a Slurm search is kept, with the logs and results of its last round.
    // Local runs leave nothing there that is needed after the search.
    if (!options.slurm) {
        std::error_code ec;
        std::filesystem::remove_all(workFolder, ec);
    }
    optimiser.close();
    view.endLine();

    const simspec::LogInput log = logInputOf(options, run, tables, view, jobs);
    const std::string logPath = base + "_opt.log";
    if (std::string problem = simspec::writeLogFile(logPath, log); !problem.empty())
        return fail(problem);
    // 128 + 2, the shell's convention for a program ended by SIGINT, used for SIGTERM as well. It
    // comes after the log, so a stopped search still has its files, and replaces the status of an
    // engine lost meanwhile.
    if (g_stop != 0)
        status = 130;
    tellResult(view, outputName.value, run.outputFolder);
    return status;
}

// The array task's side of SlurmRounds: takes its own line of the round file, simulates it and
// writes the result where the submitter will look.
int runEvaluationTask(const std::string& roundFile, int task) {
    const PlainFile file = readPlainFile(roundFile, kMaxTaskListBytes);
    std::optional<EvaluationRequest> request;
    if (file.error.empty()) {
        std::istringstream lines(file.text);
        std::string line;
        // Lines count from 1, like the tasks. A number outside the file and a line that does not
        // decode both leave `request` empty and are reported alike.
        for (int i = 1; std::getline(lines, line); ++i)
            if (i == task)
                request = decodeRequest(line);
    }
    if (!request)
        return fail(roundFile + " holds no task " + std::to_string(task), kExitBadInput);
    const EvaluationResult result = evaluateHere(*request);
    // Written also when the evaluation failed, so that the submitter reads the engine's reason and
    // not just that a file is absent; the exit status tells of the failure afterwards.
    if (std::string problem = writeFileWhole(resultFileOf(roundFile, task), encodeResult(result));
        !problem.empty())
        return fail(problem);
    if (!result.figures)
        return fail(result.error);
    return 0;
}

} // namespace console
