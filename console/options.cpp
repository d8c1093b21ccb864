/*
 * Turns the program's argument list into an Options value or a message for the user, and builds
 * the help text. parseOptions walks the arguments once from left to right, looks up each name that
 * starts with "--" in kOptionRules and calls that row's setter, which checks the value and stores
 * it; other arguments are kept in order for the engine. Setters can run before later options are
 * known, so rules between options wait for checkCombination, which runs after the last argument.
 * Problems travel as strings: an empty one means success, and the first one that is not empty ends
 * the parsing. The same table also feeds the suggestions for mistyped names and the optimiser's
 * part of the usage text.
 */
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
    // Text that is no number and a number out of range give the same empty result, so a caller
    // words one message for both.
    const std::optional<int> value = wholeNumber<int>(text);
    if (!value || *value < low || *value > high)
        return std::nullopt;
    return value;
}

// Returns the message of the first rule that is broken, or an empty string. The order matters: the
// Evaluate, Optimise and collect cases each return from their own block, so the tests further down
// can take it that none of them applies.
std::string checkCombination(const Options& o) {
    const bool batch = !o.batchFile.empty();
    if (!o.variations.empty() && (o.mode == Mode::Optimise || !o.collectFolder.empty()))
        return "--vary makes jobs of a command line or batch file; not with --optimise or "
               "--collect";
    // 0 can stand for "not given" because the setter of --task takes nothing below 1. An array
    // task is decided here alone; none of the tests below run for it.
    if (o.mode == Mode::Evaluate)
        return o.optimise.task > 0 ? "" : "--evaluate needs --task";
    if (o.optimise.task > 0)
        return "--task belongs to --evaluate";
    if (o.mode == Mode::Optimise) {
        if (batch || !o.collectFolder.empty() || o.onlyJob != 0 || o.onlyReplication != 0 ||
            !o.taskSummaryFolder.empty() || !o.runId.empty() || o.wait || o.partial)
            return "--optimise runs one search; it takes the engine flags, --in, --out, --quiet, "
                   "--jobs, --replications, --slurm, --sbatch-args and its own parameters";
        // sbatchArguments is an optional, so an empty text given on purpose still counts as given
        // and needs --slurm too.
        if (o.sbatchArguments && !o.slurm)
            return "--sbatch-args needs --slurm";
        return {};
    }
    // setParameter raises this mark, not a comparison with the defaults, so "--iterations 500"
    // without --optimise is refused although 500 is the default.
    if (o.optimise.given)
        return "--iterations, --revenue, --depreciation, --temperature, --constant-temperature, "
               "--sa-only, --min-percent, --mid-percent, --max-percent and --seed belong to "
               "--optimise";
    if (!o.collectFolder.empty()) {
        if (batch || o.slurm || !o.engineArguments.empty() || o.onlyJob != 0 ||
            o.replications != 1 || o.inputFolder || o.outputFolder)
            return "--collect takes an output folder and nothing else but --run-id, --quiet and "
                   "--partial";
        // --partial is allowed here without --slurm and --wait, so this case has to return before
        // the test below that demands both.
        return {};
    }
    // Replication i runs -seed + i - 1: the seeds of two varied values must not meet.
    for (const Variation& variation : o.variations) {
        // At most one variation can have this flag, since addVariation refuses a flag given twice.
        if (variation.flag != "-seed")
            continue;
        std::vector<uint64_t> seeds;
        // A value that is no whole number drops out of the comparison, with no message from here.
        for (const std::string& value : variation.values)
            if (const auto seed = wholeNumber<uint64_t>(value))
                seeds.push_back(*seed);
        // Once sorted, only neighbours need comparing, and the unsigned difference below cannot
        // wrap. With 10 replications, seeds 1 and 5 run 1 to 10 and 5 to 14: the difference 4 is
        // below 10 and they are refused. Seeds 1 and 11 run 1 to 10 and 11 to 20 and pass. Two
        // equal seeds differ by 0 and are refused even with one replication.
        std::sort(seeds.begin(), seeds.end());
        for (std::size_t i = 1; i < seeds.size(); ++i)
            if (seeds[i] - seeds[i - 1] < static_cast<uint64_t>(o.replications))
                return "--vary -seed with --replications " + std::to_string(o.replications) +
                       ": the seeds of -seed " + std::to_string(seeds[i - 1]) + " and -seed " +
                       std::to_string(seeds[i]) +
                       " would overlap (replication i runs -seed + i - 1); give seeds at least " +
                       std::to_string(o.replications) + " apart";
    }
    // Collecting has already returned, so what is left for --partial is a submission that waits
    // and then collects.
    if (o.partial && !(o.slurm && o.wait))
        return "--partial belongs to --collect or --slurm --wait";
    if (o.wait && !o.slurm)
        return "--wait needs --slurm";
    // Any argument without a leading "--" lands in engineArguments, so an option typed with one
    // dash, such as "-quiet", is also reported here when a batch file is given.
    if (batch && !o.engineArguments.empty())
        return "With --batch the engine flags come from the batch file; unexpected \"" +
               shownText(o.engineArguments.front(), 80) + "\"";
    if (o.onlyJob != 0 && !batch)
        return "--job needs --batch";
    // Compared only now because the two options may come in either order. "--replication 3"
    // without --replications is refused, as the count is then 1; a replication of 0 means all of
    // them and passes.
    if (o.onlyReplication > o.replications)
        return "--replication " + std::to_string(o.onlyReplication) + " is above --replications " +
               std::to_string(o.replications);
    if (o.slurm && !batch && o.variations.empty())
        return "--slurm needs --batch or --vary";
    if (o.slurm && (o.onlyJob != 0 || o.onlyReplication != 0))
        return "--slurm submits every job; --job and --replication are for its array tasks";
    if (o.sbatchArguments && !o.slurm)
        return "--sbatch-args needs --slurm";
    // Both numbers are needed to name a single run; 0 in either means "every".
    if (!o.taskSummaryFolder.empty() && (o.onlyJob == 0 || o.onlyReplication == 0))
        return "--task-summary belongs to one array task: it needs --job and --replication";
    return {};
}

// An option as given: its name, its value (none for a flag, or when the command line ends
// before it) and whether it is the whole command line.
struct Given {
    // Name and value are references to variables of the parsing loop, so a setter must copy what
    // it keeps and must not hold on to the Given itself.
    const std::string& name;
    const std::optional<std::string>& value;
    // Only setDemoFolder reads this; parseOptions works it out from the option's position.
    bool alone;
};

// Where an option keeps its value.
template <class T> T& fieldOf(Options& o, T Options::*field) {
    return o.*field;
}
// The class of the member pointer picks the overload at compile time. A table row can thus name
// &OptimiseOptions::minPercent and have o.optimise.minPercent written by the same setter template
// that serves the fields of Options.
template <class T> T& fieldOf(Options& o, T OptimiseOptions::*field) {
    return o.optimise.*field;
}

// The unused parameter keeps the signature that the table's function pointer asks for. Giving a
// flag twice changes nothing.
template <auto Field> std::string setFlag(Options& o, const Given&) {
    fieldOf(o, Field) = true;
    return {};
}

// The field and its range are template arguments, so each table row gets a function of its own
// that still fits a plain function pointer. An absent value, text that is no number and a number
// out of range share one message: "--min-percent 101" gives "--min-percent needs a whole number
// from 0 to 100" and leaves the field as it was.
template <auto Field, int Low, int High> std::string setNumber(Options& o, const Given& given) {
    const std::optional<int> n =
        given.value ? boundedNumber(*given.value, Low, High) : std::nullopt;
    if (!n)
        return given.name + " needs a whole number from " + std::to_string(Low) + " to " +
               std::to_string(High);
    fieldOf(o, Field) = *n;
    return {};
}

template <auto Field> std::string setText(Options& o, const Given& given) {
    // An empty text is refused because an empty batchFile, collectFolder or taskSummaryFolder
    // means "not given" everywhere else; taken silently, the option would have no effect.
    if (!given.value || given.value->empty())
        return given.name + " needs a value";
    o.*Field = *given.value;
    return {};
}

// parseOptions acts on Help as soon as this returns, while Optimise only takes effect in
// checkCombination, after the remaining arguments are read.
template <Mode M> std::string setMode(Options& o, const Given&) {
    o.mode = M;
    return {};
}

// Not a setNumber, whose bounds are int: the seed's range reaches 4294967295, above the largest
// int. The optional keeps a given seed of 0 apart from no seed, which means the clock.
std::string setSeed(Options& o, const Given& given) {
    const std::optional<uint32_t> seed =
        given.value ? wholeNumber<uint32_t>(*given.value) : std::nullopt;
    if (!seed)
        return "--seed needs a whole number from 0 to 4294967295";
    o.optimise.seed = seed;
    return {};
}

// The rule for an id is in isRunId; this message spells it out by hand, so the two have to be
// changed together.
std::string setRunId(Options& o, const Given& given) {
    if (!given.value || !isRunId(*given.value))
        return "--run-id needs letters, digits, '.', '_' or '-', at most 64";
    o.runId = *given.value;
    return {};
}

// Unlike setText this accepts an empty value, and the optional records that it was given.
std::string setSbatchArguments(Options& o, const Given& given) {
    if (!given.value)
        return "--sbatch-args needs a value";
    o.sbatchArguments = *given.value;
    return {};
}

// Adds to the earlier --vary options instead of replacing them. Both lists are touched only after
// every check has passed, so a refused variation leaves nothing behind.
std::string addVariation(Options& o, const Given& given) {
    if (!given.value)
        return "--vary needs FLAG=VALUE1,VALUE2,..., e.g. --vary \"-rank=fifo,cr\"";
    ParsedVariation parsed = parseVariation(*given.value);
    if (!parsed.error.empty())
        return std::move(parsed.error);
    // The number of jobs per engine line is the product of all value counts: 200 values after an
    // earlier 60 make 12000, above the limit of 10000, and are refused. The earlier variations
    // were held to the same limit when they were taken, so the product stays small enough for its
    // type.
    std::size_t combinations = parsed.variation.values.size();
    for (const Variation& earlier : o.variations) {
        // One variation per flag is also what the seed test in checkCombination builds on: it
        // compares values within a variation, not between two.
        if (earlier.flag == parsed.variation.flag)
            return "--vary " + earlier.flag + " is given twice; give all its values in one --vary";
        combinations *= earlier.values.size();
    }
    if (combinations > kMaxVaryCombinations)
        return "--vary gives " + std::to_string(combinations) + " combinations, more than " +
               std::to_string(kMaxVaryCombinations);
    // The two lists grow together, so varyTexts[i] is the text that variations[i] was parsed from.
    o.varyTexts.push_back(*given.value);
    o.variations.push_back(std::move(parsed.variation));
    return {};
}

std::string setRoundFile(Options& o, const Given& given) {
    if (!given.value || given.value->empty())
        return "--evaluate needs a round file";
    // The option chooses the mode as well as the file. --task may stand before or after it, since
    // the pair is checked at the end.
    o.mode = Mode::Evaluate;
    o.optimise.roundFile = *given.value;
    return {};
}

std::string setDemoFolder(Options& o, const Given& given) {
    if (!given.value || given.value->empty())
        return "--copy-demo needs a folder";
    // Tested here because parseOptions returns straight after this setter and checkCombination
    // never sees a demo copy.
    if (!given.alone)
        return "--copy-demo FOLDER takes nothing else";
    o.mode = Mode::CopyDemo;
    o.demoFolder = *given.value;
    return {};
}

// One of the optimiser's parameters, which belong to --optimise.
template <std::string (*Set)(Options&, const Given&)>
std::string setParameter(Options& o, const Given& given) {
    // The wrapped setter is a template argument, so the wrapper itself still fits the table's
    // function pointer.
    std::string problem = Set(o, given);
    // Raised only by a value that was accepted, and never lowered again by a later parameter.
    o.optimise.given = o.optimise.given || problem.empty();
    return problem;
}

// Tells parseOptions whether to consume the next argument. For an option that takes nothing, even
// "=value" makes it an unknown option.
enum class Takes { Nothing, Value };

// The largest 32-bit int, for parameters whose int32_t field is the only upper limit.
constexpr int kLargest = 2147483647;

// One row is all that parsing needs to know of an option; a new one also needs its field, its line
// in the usage and any rules in checkCombination. The defaults quoted in the help texts are typed
// by hand and have to follow the initialisers in OptimiseOptions.
struct OptionRule {
    std::string_view name;
    Takes takes;
    bool suggested; // by "did you mean" for a mistyped name
    // Under "Optimiser parameters" in the usage: its argument, and what it does (continued lines
    // after '\n'). The other options are told in the usage's own order.
    std::string_view argument;
    // When empty, parameterHelp leaves the option out.
    std::string_view help;
    // Takes the option into the options; a message when it cannot be taken.
    std::string (*set)(Options&, const Given&);
};

// In the order "did you mean" weighs equally near names. The optimiser's number parameters take
// the values the window's fields can sensibly hold.
constexpr OptionRule kOptionRules[] = {
    {"--help", Takes::Nothing, true, "", "", setMode<Mode::Help>},
    {"--optimise", Takes::Nothing, true, "", "", setMode<Mode::Optimise>},
    {"--iterations", Takes::Value, true, "N",
     "configurations to evaluate, the first one included (500)",
     setParameter<setNumber<&OptimiseOptions::iterations, 1, kLargest>>},
    {"--revenue", Takes::Value, true, "N", "revenue per wafer that leaves the fab (1000)",
     setParameter<setNumber<&OptimiseOptions::revenuePerWafer, 0, kLargest>>},
    {"--depreciation", Takes::Value, true, "N",
     "depreciation period of a machine in simulated minutes (2628000)",
     setParameter<setNumber<&OptimiseOptions::depreciation, 1, kLargest>>},
    {"--temperature", Takes::Value, true, "N", "annealing constant, above 0 (1000000)",
     setParameter<setNumber<&OptimiseOptions::temperature, 1, kLargest>>},
    {"--constant-temperature", Takes::Nothing, true, "",
     "keep the temperature constant instead of cooling it",
     setParameter<setFlag<&OptimiseOptions::constantTemperature>>},
    {"--sa-only", Takes::Nothing, true, "", "random steps only, no usage rules",
     setParameter<setFlag<&OptimiseOptions::annealingOnly>>},
    {"--min-percent", Takes::Value, true, "N", "low-usage threshold in percent (25)",
     setParameter<setNumber<&OptimiseOptions::minPercent, 0, 100>>},
    {"--mid-percent", Takes::Value, true, "N", "mid-usage threshold in percent (40)",
     setParameter<setNumber<&OptimiseOptions::midPercent, 0, 100>>},
    {"--max-percent", Takes::Value, true, "N", "high-usage threshold in percent (65)",
     setParameter<setNumber<&OptimiseOptions::maxPercent, 0, 100>>},
    {"--seed", Takes::Value, true, "S",
     "seed of the optimiser's random steps and acceptances (0 to 4294967295;\n"
     "default from the clock); the same seed gives the window's sequence",
     setParameter<setSeed>},
    {"--quiet", Takes::Nothing, true, "", "", setFlag<&Options::quiet>},
    {"--slurm", Takes::Nothing, true, "", "", setFlag<&Options::slurm>},
    {"--lenient", Takes::Nothing, true, "", "", setFlag<&Options::lenient>},
    {"--wait", Takes::Nothing, true, "", "", setFlag<&Options::wait>},
    {"--partial", Takes::Nothing, true, "", "", setFlag<&Options::partial>},
    {"--run-id", Takes::Value, true, "", "", setRunId},
    {"--in", Takes::Value, true, "", "", setText<&Options::inputFolder>},
    {"--out", Takes::Value, true, "", "", setText<&Options::outputFolder>},
    {"--batch", Takes::Value, true, "", "", setText<&Options::batchFile>},
    {"--collect", Takes::Value, true, "", "", setText<&Options::collectFolder>},
    {"--sbatch-args", Takes::Value, true, "", "", setSbatchArguments},
    {"--vary", Takes::Value, true, "", "", addVariation},
    {"--jobs", Takes::Value, true, "", "", setNumber<&Options::parallelJobs, 1, kMaxParallelJobs>},
    {"--replications", Takes::Value, true, "", "",
     setNumber<&Options::replications, 1, kMaxReplications>},
    {"--job", Takes::Value, true, "", "", setNumber<&Options::onlyJob, 1, (1 << 30)>},
    {"--replication", Takes::Value, true, "", "",
     setNumber<&Options::onlyReplication, 1, kMaxReplications>},
    // For the array tasks and the first start; never offered for a mistyped name.
    {"--task-summary", Takes::Value, false, "", "", setText<&Options::taskSummaryFolder>},
    {"--evaluate", Takes::Value, false, "", "", setRoundFile},
    {"--task", Takes::Value, false, "", "", setNumber<&OptimiseOptions::task, 1, (1 << 30)>},
    {"--copy-demo", Takes::Value, false, "", "", setDemoFolder},
};

// Matches the whole name only, so a shortened option is unknown. The pointer leads into the
// constant table and stays valid; it is null when no row fits.
const OptionRule* ruleOf(std::string_view name) {
    for (const OptionRule& rule : kOptionRules)
        if (rule.name == name)
            return &rule;
    return nullptr;
}

// "; did you mean --replications?" for a mistyped option, or empty.
std::string nearestOption(const std::string& name) {
    std::string_view best;
    // Starting at 3 with a strict comparison admits names at most two edits away, and of equally
    // near names the earlier row wins. "--relications" is one edit from "--replications" and two
    // from "--replication", so the former is offered.
    std::size_t bestDistance = 3;
    for (const OptionRule& rule : kOptionRules)
        if (const std::size_t distance = editDistance(name, rule.name);
            rule.suggested && distance < bestDistance) {
            best = rule.name;
            bestDistance = distance;
        }
    return best.empty() ? std::string() : "; did you mean " + std::string(best) + "?";
}

// The lines under "Optimiser parameters" that the rules tell.
std::string parameterHelp() {
    constexpr std::size_t kHelpColumn = 22;
    std::string text;
    for (const OptionRule& rule : kOptionRules) {
        if (rule.help.empty())
            continue;
        std::string line = "  " + std::string(rule.name);
        if (!rule.argument.empty())
            line += " " + std::string(rule.argument);
        // Pads the left part to 20 characters, and the two spaces added next bring the help to
        // column 22: "  --iterations N" has 16 and gets 4. The max keeps a longer name from being
        // cut: "  --constant-temperature" has 24, so its help starts at 26.
        line.resize(std::max(line.size(), kHelpColumn - 2), ' ');
        line += "  ";
        // A newline in a help text is followed by 22 spaces, so continued lines start in the help
        // column.
        for (const char c : rule.help)
            line += c == '\n' ? "\n" + std::string(kHelpColumn, ' ') : std::string(1, c);
        text += line + "\n";
    }
    return text;
}

} // namespace

// The options are filled in as the arguments are read, so after an error they hold only part of
// the command line; callers have to look at the error first.
ParsedOptions parseOptions(const std::vector<std::string>& arguments) {
    ParsedOptions result;
    Options& o = result.options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string name = arguments[i];
        // These spellings have one dash and must be caught before the test for "--", which would
        // pass them to the engine. Help ends the parsing at once, so nothing after it can cause an
        // error, but a problem before it is still reported.
        if (name == "-h" || name == "-help") {
            o.mode = Mode::Help;
            return result;
        }
        // The version has no row in kOptionRules, so both of its spellings are handled here and
        // nearestOption never offers it.
        if (name == "--version" || name == "-version") {
            o.mode = Mode::Version;
            return result;
        }
        // Bare words go the same way as engine flags, which keeps a flag next to its value: "-t
        // 50000 -d" adds three entries in that order.
        if (!name.starts_with("--")) {
            o.engineArguments.push_back(name);
            continue;
        }
        // --name=value and --name value; a flag takes no value.
        std::optional<std::string> value;
        // Only the first "=" divides name and value, so "--vary=-rank=fifo,cr" gives the value
        // "-rank=fifo,cr". With nothing after the sign the value is present but empty, which
        // setters treat differently from an absent one.
        const std::size_t equals = name.find('=');
        if (equals != std::string::npos) {
            value = name.substr(equals + 1);
            name.resize(equals);
        }
        const OptionRule* rule = ruleOf(name);
        // A flag given a value ends here too. Its name without the value is in the table, so
        // "--quiet=1" is answered with "did you mean --quiet?".
        if (!rule || (rule->takes == Takes::Nothing && value)) {
            result.error = "Unknown option " + shownText(arguments[i], 80) + nearestOption(name) +
                           " (see Corvex5 --help)";
            return result;
        }
        // The next argument is taken whatever it looks like, as --sbatch-args "--partition=long"
        // needs. At the end of the command line the value stays absent and the setter words the
        // message.
        if (rule->takes == Takes::Value && !value && i + 1 < arguments.size())
            value = arguments[++i];
        // Has to follow the step above, which moves i to the option's last argument. "--copy-demo
        // F" ends at index 1 of two arguments and "--copy-demo=F" at index 0 of one; anything
        // before or after breaks one of the two equalities.
        const bool alone =
            i + 1 == arguments.size() && i == (equals != std::string::npos ? 0u : 1u);
        if (std::string problem = rule->set(o, {name, value, alone}); !problem.empty()) {
            result.error = std::move(problem);
            return result;
        }
        if (o.mode == Mode::Help || o.mode == Mode::CopyDemo)
            return result;
    }

    // --collect and --batch only store their paths, so their modes are derived here, once
    // everything is read. An explicit --optimise or --evaluate keeps its mode. With both paths
    // given Collect is chosen, and checkCombination then refuses the pair.
    if (o.mode == Mode::SingleJob && !o.collectFolder.empty())
        o.mode = Mode::Collect;
    else if (o.mode == Mode::SingleJob && !o.batchFile.empty())
        o.mode = Mode::Batch;
    result.error = checkCombination(o);
    return result;
}

std::string usageText() {
    // Line breaks and indentation inside the raw strings are printed as they stand. The first
    // piece ends with a newline and parameterHelp ends each of its lines with one, so the next
    // piece starts directly with its indented option.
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
)" + parameterHelp() +
           R"(  --jobs N            rounds of N neighbours of the current configuration, simulated at once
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
