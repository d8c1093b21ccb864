#include "options.h"

#include "engine_flags_help.h"
#include "numbers.h"
#include "progress.h"
#include "summary_table.h"

#include <algorithm>

namespace console {

namespace {

// A whole decimal number from `low` to `high`.
std::optional<int> boundedNumber(const std::string& text, int low, int high) {
    const std::optional<int> value = wholeNumber<int>(text);
    if (!value || *value < low || *value > high)
        return std::nullopt;
    return value;
}

std::string checkCombination(const Options& o) {
    const bool batch = !o.batchFile.empty();
    if (!o.variations.empty() && (o.mode == Mode::Optimise || !o.collectFolder.empty()))
        return "--vary makes jobs of a command line or batch file; not with --optimise or "
               "--collect";
    if (o.mode == Mode::Evaluate)
        return o.optimise.task > 0 ? "" : "--evaluate needs --task";
    if (o.optimise.task > 0)
        return "--task belongs to --evaluate";
    if (o.mode == Mode::Optimise) {
        if (batch || !o.collectFolder.empty() || o.onlyJob != 0 || o.onlyReplication != 0 ||
            !o.taskSummaryFolder.empty() || !o.runId.empty() || o.wait || o.partial)
            return "--optimise runs one search; it takes the engine flags, --in, --out, --quiet, "
                   "--jobs, --replications, --slurm, --sbatch-args and its own parameters";
        if (o.sbatchArguments && !o.slurm)
            return "--sbatch-args needs --slurm";
        return {};
    }
    if (o.optimise.given)
        return "--iterations, --revenue, --depreciation, --temperature, --constant-temperature, "
               "--sa-only, --min-percent, --mid-percent, --max-percent and --seed belong to "
               "--optimise";
    if (!o.collectFolder.empty()) {
        if (batch || o.slurm || !o.engineArguments.empty() || o.onlyJob != 0 ||
            o.replications != 1 || o.inputFolder || o.outputFolder)
            return "--collect takes an output folder and nothing else but --run-id, --quiet and "
                   "--partial";
        return {};
    }
    // Replication i runs -seed + i - 1: the seeds of two varied values must not meet.
    for (const Variation& variation : o.variations) {
        if (variation.flag != "-seed")
            continue;
        std::vector<uint64_t> seeds;
        for (const std::string& value : variation.values)
            if (const auto seed = wholeNumber<uint64_t>(value))
                seeds.push_back(*seed);
        std::sort(seeds.begin(), seeds.end());
        for (std::size_t i = 1; i < seeds.size(); ++i)
            if (seeds[i] - seeds[i - 1] < static_cast<uint64_t>(o.replications))
                return "--vary -seed with --replications " + std::to_string(o.replications) +
                       ": the seeds of -seed " + std::to_string(seeds[i - 1]) + " and -seed " +
                       std::to_string(seeds[i]) +
                       " would overlap (replication i runs -seed + i - 1); give seeds at least " +
                       std::to_string(o.replications) + " apart";
    }
    if (o.partial && !(o.slurm && o.wait))
        return "--partial belongs to --collect or --slurm --wait";
    if (o.wait && !o.slurm)
        return "--wait needs --slurm";
    if (batch && !o.engineArguments.empty())
        return "With --batch the engine flags come from the batch file; unexpected \"" +
               shownText(o.engineArguments.front(), 80) + "\"";
    if (o.onlyJob != 0 && !batch)
        return "--job needs --batch";
    if (o.onlyReplication > o.replications)
        return "--replication " + std::to_string(o.onlyReplication) + " is above --replications " +
               std::to_string(o.replications);
    if (o.slurm && !batch && o.variations.empty())
        return "--slurm needs --batch or --vary";
    if (o.slurm && (o.onlyJob != 0 || o.onlyReplication != 0))
        return "--slurm submits every job; --job and --replication are for its array tasks";
    if (o.sbatchArguments && !o.slurm)
        return "--sbatch-args needs --slurm";
    if (!o.taskSummaryFolder.empty() && (o.onlyJob == 0 || o.onlyReplication == 0))
        return "--task-summary belongs to one array task: it needs --job and --replication";
    return {};
}

struct Parameter {
    int32_t* value;
    int low;
    int high;
};

// The optimiser's number options, with the values the window's fields can sensibly hold.
std::optional<Parameter> optimiseParameter(OptimiseOptions& o, const std::string& name) {
    constexpr int kLargest = 2147483647;
    if (name == "--iterations")
        return Parameter{&o.iterations, 1, kLargest};
    if (name == "--revenue")
        return Parameter{&o.revenuePerWafer, 0, kLargest};
    if (name == "--depreciation")
        return Parameter{&o.depreciation, 1, kLargest};
    if (name == "--temperature")
        return Parameter{&o.temperature, 1, kLargest};
    if (name == "--min-percent")
        return Parameter{&o.minPercent, 0, 100};
    if (name == "--mid-percent")
        return Parameter{&o.midPercent, 0, 100};
    if (name == "--max-percent")
        return Parameter{&o.maxPercent, 0, 100};
    return std::nullopt;
}

// "; did you mean --replications?" for a mistyped option, or empty.
std::string nearestOption(const std::string& name) {
    static constexpr std::string_view kNames[] = {
        "--help",         "--optimise",     "--constant-temperature",
        "--sa-only",      "--iterations",   "--revenue",
        "--depreciation", "--temperature",  "--min-percent",
        "--mid-percent",  "--max-percent",  "--seed",
        "--quiet",        "--slurm",        "--lenient",
        "--wait",         "--partial",      "--run-id",
        "--in",           "--out",          "--batch",
        "--collect",      "--sbatch-args",  "--vary",
        "--jobs",         "--replications", "--job",
        "--replication"};
    std::string_view best;
    std::size_t bestDistance = 3;
    for (std::string_view known : kNames)
        if (const std::size_t distance = editDistance(name, known); distance < bestDistance) {
            best = known;
            bestDistance = distance;
        }
    return best.empty() ? std::string() : "; did you mean " + std::string(best) + "?";
}

} // namespace

ParsedOptions parseOptions(const std::vector<std::string>& arguments) {
    ParsedOptions result;
    Options& o = result.options;
    const auto fail = [&](std::string message) {
        result.error = std::move(message);
        return result;
    };

    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string name = arguments[i];
        if (name == "-h" || name == "-help") {
            o.mode = Mode::Help;
            return result;
        }
        if (name == "--version" || name == "-version") {
            o.mode = Mode::Version;
            return result;
        }
        if (!name.starts_with("--")) {
            o.engineArguments.push_back(name);
            continue;
        }
        // --name=value and --name value
        std::optional<std::string> attached;
        if (const auto equals = name.find('='); equals != std::string::npos) {
            attached = name.substr(equals + 1);
            name.resize(equals);
        }
        const auto value = [&]() -> std::optional<std::string> {
            if (attached)
                return attached;
            if (i + 1 < arguments.size())
                return arguments[++i];
            return std::nullopt;
        };
        const auto number = [&](int low, int high) -> std::optional<int> {
            const std::optional<std::string> text = value();
            return text ? boundedNumber(*text, low, high) : std::nullopt;
        };
        const auto numberMessage = [&](int low, int high) {
            return name + " needs a whole number from " + std::to_string(low) + " to " +
                   std::to_string(high);
        };
        const auto flagWithoutValue = [&] { return !attached; };

        if (name == "--help" && flagWithoutValue()) {
            o.mode = Mode::Help;
            return result;
        } else if (name == "--optimise" && flagWithoutValue()) {
            o.mode = Mode::Optimise;
        } else if ((name == "--constant-temperature" || name == "--sa-only") &&
                   flagWithoutValue()) {
            (name == "--sa-only" ? o.optimise.annealingOnly : o.optimise.constantTemperature) =
                true;
            o.optimise.given = true;
        } else if (const auto parameter = optimiseParameter(o.optimise, name)) {
            const auto n = number(parameter->low, parameter->high);
            if (!n)
                return fail(numberMessage(parameter->low, parameter->high));
            *parameter->value = *n;
            o.optimise.given = true;
        } else if (name == "--seed") {
            const std::optional<std::string> text = value();
            const std::optional<uint32_t> seed = text ? wholeNumber<uint32_t>(*text) : std::nullopt;
            if (!seed)
                return fail("--seed needs a whole number from 0 to 4294967295");
            o.optimise.seed = seed;
            o.optimise.given = true;
        } else if (name == "--copy-demo") {
            const std::optional<std::string> text = value();
            if (!text || text->empty())
                return fail("--copy-demo needs a folder");
            if (i + 1 != arguments.size() || i != (attached ? 0u : 1u))
                return fail("--copy-demo FOLDER takes nothing else");
            o.mode = Mode::CopyDemo;
            o.demoFolder = *text;
            return result;
        } else if (name == "--evaluate") {
            const std::optional<std::string> text = value();
            if (!text || text->empty())
                return fail("--evaluate needs a round file");
            o.mode = Mode::Evaluate;
            o.optimise.roundFile = *text;
        } else if (name == "--task") {
            const auto n = number(1, 1 << 30);
            if (!n)
                return fail(numberMessage(1, 1 << 30));
            o.optimise.task = *n;
        } else if (name == "--quiet" && flagWithoutValue()) {
            o.quiet = true;
        } else if (name == "--slurm" && flagWithoutValue()) {
            o.slurm = true;
        } else if (name == "--lenient" && flagWithoutValue()) {
            o.lenient = true;
        } else if (name == "--wait" && flagWithoutValue()) {
            o.wait = true;
        } else if (name == "--partial" && flagWithoutValue()) {
            o.partial = true;
        } else if (name == "--run-id") {
            const std::optional<std::string> text = value();
            if (!text || !isRunId(*text))
                return fail("--run-id needs letters, digits, '.', '_' or '-', at most 64");
            o.runId = *text;
        } else if (name == "--in" || name == "--out" || name == "--batch" || name == "--collect" ||
                   name == "--sbatch-args" || name == "--task-summary") {
            const std::optional<std::string> text = value();
            if (!text || (name != "--sbatch-args" && text->empty()))
                return fail(name + " needs a value");
            if (name == "--in")
                o.inputFolder = *text;
            else if (name == "--out")
                o.outputFolder = *text;
            else if (name == "--batch")
                o.batchFile = *text;
            else if (name == "--collect")
                o.collectFolder = *text;
            else if (name == "--sbatch-args")
                o.sbatchArguments = *text;
            else
                o.taskSummaryFolder = *text;
        } else if (name == "--vary") {
            const std::optional<std::string> text = value();
            if (!text)
                return fail("--vary needs FLAG=VALUE1,VALUE2,..., e.g. --vary \"-rank=fifo,cr\"");
            ParsedVariation parsed = parseVariation(*text);
            if (!parsed.error.empty())
                return fail(std::move(parsed.error));
            std::size_t combinations = parsed.variation.values.size();
            for (const Variation& earlier : o.variations) {
                if (earlier.flag == parsed.variation.flag)
                    return fail("--vary " + earlier.flag +
                                " is given twice; give all its values in one --vary");
                combinations *= earlier.values.size();
            }
            if (combinations > kMaxVaryCombinations)
                return fail("--vary gives " + std::to_string(combinations) +
                            " combinations, more than " + std::to_string(kMaxVaryCombinations));
            o.varyTexts.push_back(*text);
            o.variations.push_back(std::move(parsed.variation));
        } else if (name == "--jobs") {
            const auto n = number(1, kMaxParallelJobs);
            if (!n)
                return fail(numberMessage(1, kMaxParallelJobs));
            o.parallelJobs = *n;
        } else if (name == "--replications") {
            const auto n = number(1, kMaxReplications);
            if (!n)
                return fail(numberMessage(1, kMaxReplications));
            o.replications = *n;
        } else if (name == "--job") {
            const auto n = number(1, 1 << 30);
            if (!n)
                return fail(numberMessage(1, 1 << 30));
            o.onlyJob = *n;
        } else if (name == "--replication") {
            const auto n = number(1, kMaxReplications);
            if (!n)
                return fail(numberMessage(1, kMaxReplications));
            o.onlyReplication = *n;
        } else {
            return fail("Unknown option " + shownText(arguments[i], 80) + nearestOption(name) +
                        " (see Corvex5 --help)");
        }
    }

    if (o.mode == Mode::SingleJob && !o.collectFolder.empty())
        o.mode = Mode::Collect;
    else if (o.mode == Mode::SingleJob && !o.batchFile.empty())
        o.mode = Mode::Batch;
    if (std::string problem = checkCombination(o); !problem.empty())
        return fail(std::move(problem));
    return result;
}

std::string usageText() {
    return R"(Usage:
  Corvex5 [OPTIONS] [ENGINE FLAGS]      one job, e.g. Corvex5 -in_strt lot_sequence.strt -t 50000 -d
  Corvex5 --batch FILE [OPTIONS]        every engine line of a batch file is a job
  Corvex5 --vary "FLAG=V1,V2" [--vary ...] [OPTIONS] [ENGINE FLAGS]
                                        a sweep: one job per combination of the values
  Corvex5 --batch FILE --slurm [--replications R] [--sbatch-args "ARGS"]
                                        one Slurm array task per job and replication
  Corvex5 --collect OUTDIR [--run-id ID] [--partial]
                                        add the array tasks' rows of the latest submission
                                        (or of run ID) to OUTDIR/summary.csv
  Corvex5 --copy-demo FOLDER            copy the demo fab to FOLDER/IN and its batch file
                                        to FOLDER, to run and change there
  Corvex5 --optimise [PARAMETERS] [--jobs N] [--replications R] [--slurm] [ENGINE FLAGS]
                                        the tool-count optimiser: one whole run per
                                        configuration of machine counts, as Brindale's
                                        Sim Special window runs it

Options:
  --in DIR            model folder; wins over set lines (else $CORVEX_IN_DIR, else ./IN)
  --out DIR           output folder of every job and place of summary.csv; wins over set lines
                      (else $CORVEX_OUT_DIR, else ./OUT; made when missing)
                      Where nothing names a folder and there is no ./IN, the jobs take
                      Brindale's IN and OUT (~/.local/share/Brindale/ for an installed program,
                      the model copied from the demo fab at first use)
  --jobs N            run up to N jobs at once, each in its own process (default: one per core)
  --job K             run only the K-th engine line of the batch file
  --replications R    run every job R times with the seeds -seed, -seed+1, ... (default 20201)
  --replication I     run only replication I of R
  --vary "FLAG=V1,V2,..."
                      run each engine line once per value of the engine flag FLAG (replacing
                      the line's value or added); repeatable, every combination is a job;
                      "\," is a comma inside a value, "\\" a backslash; each varied flag
                      gets a column in summary.csv, e.g. --vary "-rank=fifo,cr"
  --run-id ID         add to (and replace the rows of) the run ID in summary.csv, e.g. to
                      finish an interrupted run with --replication (default: a new run id)
  --lenient           only warn about engine flags the engine would ignore (old batch files)
  --quiet             no progress and no engine status texts; summaries and errors only
  --slurm             write an sbatch script to OUTDIR/slurm/RUNID/ and submit it with sbatch
                      (with --batch, or --vary on a command line)
  --sbatch-args ARGS  further sbatch options, e.g. "--partition=long --time=2:00:00"
  --wait              with --slurm: wait for the array job to end, then collect
  --partial           with --collect or --wait: missing tasks are no error
  --help, -h          this text
  --version, -version the program's version and the source revision it was built from

Optimiser parameters (with --optimise; the defaults are those of the window):
  --iterations N      configurations to evaluate, the first one included (500)
  --revenue N         revenue per wafer that leaves the fab (1000)
  --depreciation N    depreciation period of a machine in simulated minutes (2628000)
  --temperature N     annealing constant, above 0 (1000000)
  --constant-temperature  keep the temperature constant instead of cooling it
  --sa-only           random steps only, no usage rules
  --min-percent N     low-usage threshold in percent (25)
  --mid-percent N     mid-usage threshold in percent (40)
  --max-percent N     high-usage threshold in percent (65)
  --seed S            seed of the optimiser's random steps and acceptances (0 to 4294967295;
                      default from the clock); the same seed gives the window's sequence
  --jobs N            rounds of N neighbours of the current configuration, simulated at once
                      and decided in the order drawn (default 1: the window's search)
  --replications R    every configuration R times with the engine seeds -seed, -seed+1, ...;
                      the objective is the mean (default 1)
  --slurm             each round as one Slurm array job (with --sbatch-args); a lost or
                      failed task runs once more
  --evaluate FILE --task I   an array task of such a round
The optimiser reads the machine-set file (-in_mset, default mach_dat.mset) and the limits
file beside it (NAME.opti) from the model folder and writes NAME_opt.data and NAME_opt.log
(NAME the -out value) into the output folder, as the window does.

A folder line of the batch file (set CORVEX_IN_DIR=..., set CORVEX_OUT_DIR=...) sets the
folders of the jobs after it; a relative one is taken from the batch file's folder. Without
--out, summary.csv goes beside each job's reports. Every run adds its rows to summary.csv
(run id, time, host, job, replication, seed, command line, figures); summary_stats.csv holds
the mean, sd and 95 % confidence half-width over the replications of each job of each run. Jobs that would write the same report files get their own
subfolders job<K> (job<K>-rep<I> with replications) of their output folder. A run that
would replace the reports of an earlier run, or that finds another run writing into the
folder, writes its own into the subfolder named after its run id instead, and says so.

Exit status: 0 when every job ran and was recorded; otherwise the number of failed or
unrecorded jobs (at most 100); 125 for a bad command line, engine flag, batch file or folder;
130 or 143 when interrupted.
--optimise: 0 when the search ran to its end, 1 when the engine refused the model or failed
during the search, 125 for bad input, 130 when interrupted (the log is still written).

)" + engineFlagsHelp();
}

} // namespace console
