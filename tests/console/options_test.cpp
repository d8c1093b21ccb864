/*
 * Checks how the console's arguments are read into options, and which combinations are refused.
 * Arguments with two dashes are the console's own and set the mode and its parameters; the rest is
 * passed on to the engine unchanged. One call reads everything and returns the options together
 * with an error text, which is empty on success, so the tests look at the error before they trust
 * the options. Rules between options, such as one that needs another, are applied in the same call
 * and yield the same kind of text. The usage text is checked at the end.
 */
#include "options.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using console::Mode;
using console::OptimiseOptions;
using console::Options;
using console::parseOptions;

TEST(ConsoleOptions, EngineFlagsAndOptionsMix) {
    // An option takes its value after = or as the next argument, and both forms are mixed here
    // with engine flags between them. The engine's arguments must come out in their order, without
    // any of the console's.
    const auto parsed = parseOptions({"-in_strt", "a.strt", "--quiet", "-t", "500", "--in=models",
                                      "--out", "results", "--jobs", "3", "--replications=4"});
    ASSERT_EQ(parsed.error, "");
    const console::Options& o = parsed.options;
    EXPECT_EQ(o.mode, Mode::SingleJob);
    EXPECT_EQ(o.engineArguments, (std::vector<std::string>{"-in_strt", "a.strt", "-t", "500"}));
    EXPECT_TRUE(o.quiet);
    EXPECT_EQ(o.inputFolder, "models");
    EXPECT_EQ(o.outputFolder, "results");
    EXPECT_EQ(o.parallelJobs, 3);
    EXPECT_EQ(o.replications, 4);
}

TEST(ConsoleOptions, Modes) {
    EXPECT_EQ(parseOptions({}).options.mode, Mode::SingleJob);
    EXPECT_EQ(parseOptions({"--batch", "b.bat", "--job", "2"}).options.mode, Mode::Batch);
    EXPECT_EQ(parseOptions({"--batch", "b.bat", "--job", "2"}).options.onlyJob, 2);
    EXPECT_EQ(parseOptions({"--collect", "out"}).options.mode, Mode::Collect);
    // Both spellings have to give the same result, so they go through the same checks.
    for (const auto& arguments : {std::vector<std::string>{"--copy-demo", "fab"},
                                  std::vector<std::string>{"--copy-demo=fab"}}) {
        const auto copy = parseOptions(arguments);
        EXPECT_EQ(copy.options.mode, Mode::CopyDemo);
        EXPECT_EQ(copy.options.demoFolder, "fab");
    }
    // Reading stops at whichever comes first: an unknown option before --help is an error, while
    // --help before it wins and the rest is not looked at.
    EXPECT_EQ(parseOptions({"--frob", "--help"}).error.find("--frob") != std::string::npos, true);
    EXPECT_EQ(parseOptions({"--help", "--frob"}).options.mode, Mode::Help);
    EXPECT_EQ(parseOptions({"-t", "100", "-h"}).options.mode, Mode::Help);
    EXPECT_EQ(parseOptions({"--collect", "out", "--run-id", "r1"}).options.runId, "r1");
    // The value of --sbatch-args begins with two dashes itself. It must be taken as a value,
    // blanks included, and not be read as an option of the console.
    const auto slurm =
        parseOptions({"--batch", "b.bat", "--slurm", "--sbatch-args", "--time=1:00 -p x"});
    ASSERT_EQ(slurm.error, "");
    EXPECT_TRUE(slurm.options.slurm);
    EXPECT_EQ(slurm.options.sbatchArguments, "--time=1:00 -p x");
}

TEST(ConsoleOptions, OptimiserParameters) {
    // Only the engine's run length is given, so everything else comes from the defaults.
    const OptimiseOptions defaults = parseOptions({"--optimise", "-t", "5000"}).options.optimise;
    EXPECT_EQ(defaults.iterations, 500);
    EXPECT_EQ(defaults.revenuePerWafer, 1000);
    EXPECT_EQ(defaults.depreciation, 2628000);
    EXPECT_EQ(defaults.temperature, 1000000);
    EXPECT_EQ((std::array{defaults.minPercent, defaults.midPercent, defaults.maxPercent}),
              (std::array{25, 40, 65}));
    // The seed stays unset instead of holding some number, so that a seed of 0, which is allowed,
    // can be told from none.
    EXPECT_FALSE(defaults.seed);

    // All parameters are given at once, in both spellings and with the engine's flag in front of
    // --optimise, to show that neither order nor neighbours matter. Parallel jobs, replications
    // and Slurm are shared with the other modes and are therefore stored outside the optimiser's
    // part.
    const auto parsed = parseOptions({"-t",
                                      "5000",
                                      "--optimise",
                                      "--iterations",
                                      "40",
                                      "--revenue=900",
                                      "--depreciation",
                                      "1000000",
                                      "--temperature",
                                      "5000",
                                      "--constant-temperature",
                                      "--sa-only",
                                      "--min-percent",
                                      "10",
                                      "--mid-percent",
                                      "30",
                                      "--max-percent",
                                      "90",
                                      "--seed",
                                      "4294967295",
                                      "--jobs",
                                      "3",
                                      "--replications",
                                      "2",
                                      "--slurm",
                                      "--sbatch-args",
                                      "-p long",
                                      "--quiet"});
    ASSERT_EQ(parsed.error, "");
    const Options& o = parsed.options;
    EXPECT_EQ(o.mode, Mode::Optimise);
    EXPECT_EQ(o.engineArguments, (std::vector<std::string>{"-t", "5000"}));
    EXPECT_EQ(o.optimise.iterations, 40);
    EXPECT_EQ(o.optimise.revenuePerWafer, 900);
    EXPECT_EQ(o.optimise.depreciation, 1000000);
    EXPECT_EQ(o.optimise.temperature, 5000);
    EXPECT_TRUE(o.optimise.constantTemperature);
    EXPECT_TRUE(o.optimise.annealingOnly);
    EXPECT_EQ((std::array{o.optimise.minPercent, o.optimise.midPercent, o.optimise.maxPercent}),
              (std::array{10, 30, 90}));
    // 4294967295 is the largest unsigned 32-bit number and must not be cut or turned negative on
    // the way.
    EXPECT_EQ(o.optimise.seed, 4294967295u);
    EXPECT_EQ((std::array{o.parallelJobs, o.replications}), (std::array{3, 2}));
    EXPECT_TRUE(o.slurm);
    EXPECT_EQ(o.sbatchArguments, "-p long");

    // An array task of a round.
    const auto task = parseOptions({"--evaluate", "round.txt", "--task", "7"});
    ASSERT_EQ(task.error, "");
    EXPECT_EQ(task.options.mode, Mode::Evaluate);
    EXPECT_EQ(task.options.optimise.roundFile, "round.txt");
    EXPECT_EQ(task.options.optimise.task, 7);
    EXPECT_TRUE(o.quiet);
}

TEST(ConsoleOptions, VaryIsRepeatable) {
    // In --vary=-t=100,200,300 only the first = separates the option from its value; the second
    // belongs to the variation. The engine's own -seed 5 stays untouched, and the variations keep
    // the order in which they were given, which later decides how jobs are numbered.
    const auto parsed = parseOptions(
        {"-seed", "5", "--vary", "-rank=fifo,cr", "--vary=-t=100,200,300", "--replications", "2"});
    ASSERT_EQ(parsed.error, "");
    const Options& o = parsed.options;
    EXPECT_EQ(o.engineArguments, (std::vector<std::string>{"-seed", "5"}));
    EXPECT_EQ(o.varyTexts, (std::vector<std::string>{"-rank=fifo,cr", "-t=100,200,300"}));
    ASSERT_EQ(o.variations.size(), 2u);
    EXPECT_EQ(o.variations[1].flag, "-t");
    EXPECT_EQ(o.variations[1].values, (std::vector<std::string>{"100", "200", "300"}));
    // With one replication, neighbouring seeds are allowed, as each job uses only its own.
    EXPECT_EQ(parseOptions({"--vary", "-seed=1,2,3"}).error, "");
    // Two replications use the seeds 1 and 2 for the first value and 3 and 4 for the second, so
    // they just do not meet.
    EXPECT_EQ(parseOptions({"--vary", "-seed=1,3", "--replications", "2"}).error, "");
    // A varied command line goes to Slurm without a batch file.
    EXPECT_EQ(parseOptions({"--slurm", "--vary", "-t=1,2"}).error, "");
    EXPECT_EQ(parseOptions({"--batch", "b", "--slurm", "--vary", "-t=1,2"}).error, "");
}

TEST(ConsoleOptions, Refusals) {
    // Makes a variation with the 22 values 0 to 21. Three of them give 22 * 22 * 22 = 10648
    // combinations, just above the limit of 10000, while two would give only 484.
    const auto many = [](const std::string& flag) {
        std::string text = flag + "=0";
        for (int i = 1; i < 22; ++i)
            text += "," + std::to_string(i);
        return text;
    };
    // Each message is a part of the expected error, so a row can name just the words that matter.
    // In the row with the seeds 1, 7 and 2, two replications use 1 and 2 for the first and 2 and 3
    // for the last. They share seed 2 although 7 stands between them, so all pairs have to be
    // compared and not only neighbours. In the row with -out==1+2 the first = ends the flag, and
    // the value itself begins with the second. An escape character in an unknown option is shown
    // as the text \x1b, so the terminal does not act on it.
    const struct {
        std::vector<std::string> arguments;
        const char* message;
    } cases[] = {
        {{"--jobs", "0"}, "--jobs needs a whole number from 1 to 256"},
        {{"--jobs", "2x"}, "--jobs needs a whole number"},
        {{"--jobs"}, "--jobs needs a whole number"},
        {{"--replications", "10001"}, "--replications needs a whole number from 1 to 10000"},
        {{"--in"}, "--in needs a value"},
        {{"--out="}, "--out needs a value"},
        {{"--quiet=yes"}, "Unknown option --quiet=yes"},
        {{"--batch", "b.bat", "-t", "5"}, "unexpected \"-t\""},
        {{"--job", "1"}, "--job needs --batch"},
        {{"--replications", "2", "--replication", "3"},
         "--replication 3 is above --replications 2"},
        {{"--slurm"}, "--slurm needs --batch"},
        {{"--batch", "b", "--slurm", "--job", "1"}, "--job and --replication are for its array"},
        {{"--sbatch-args", "-p x"}, "--sbatch-args needs --slurm"},
        {{"--collect", "out", "--batch", "b"}, "--collect takes an output folder"},
        {{"--batch", "b", "--job", "1", "--task-summary", "t"}, "it needs --job and --replication"},
        {{"--optimise", "--batch", "b"}, "--optimise runs one search;"},
        {{"--optimise", "--job", "2"}, "--optimise runs one search;"},
        {{"--optimise", "--sbatch-args", "-p x"}, "--sbatch-args needs --slurm"},
        {{"--evaluate", "round.txt"}, "--evaluate needs --task"},
        {{"--evaluate", "round.txt", "--task", "0"}, "--task needs a whole number from 1"},
        {{"--task", "2", "-t", "100"}, "--task belongs to --evaluate"},
        {{"--iterations", "5", "-t", "100"}, "belong to --optimise"},
        {{"--seed", "1"}, "belong to --optimise"},
        {{"--optimise", "--iterations", "0"}, "--iterations needs a whole number from 1 to"},
        {{"--optimise", "--temperature", "0"}, "--temperature needs a whole number from 1 to"},
        {{"--optimise", "--depreciation", "0"}, "--depreciation needs a whole number from 1"},
        {{"--optimise", "--max-percent", "101"},
         "--max-percent needs a whole number from 0 to 100"},
        {{"--optimise", "--seed", "-1"}, "--seed needs a whole number from 0 to 4294967295"},
        {{"--optimise", "--seed", "4294967296"}, "--seed needs a whole number from 0 to"},
        {{"--optimise", "--sa-only=yes"}, "Unknown option --sa-only=yes"},
        {{"--copy-demo"}, "--copy-demo needs a folder"},
        {{"--copy-demo", "fab", "-t", "5"}, "--copy-demo FOLDER takes nothing else"},
        {{"--quiet", "--copy-demo=fab"}, "--copy-demo FOLDER takes nothing else"},
        {{"--vary"}, "--vary needs FLAG=VALUE1,VALUE2"},
        {{"--vary", "-t"}, "--vary \"-t\": give FLAG=VALUE1,VALUE2"},
        {{"--vary", "-t=1,2", "--vary", "-t=3"}, "--vary -t is given twice"},
        {{"--vary", "-t=1,2", "--optimise"}, "not with --optimise or --collect"},
        {{"--collect", "out", "--vary", "-t=1,2"}, "not with --optimise or --collect"},
        {{"--vary", many("-a"), "--vary", many("-b"), "--vary", many("-c")},
         "--vary gives 10648 combinations, more than 10000"},
        // Replication i runs -seed + i - 1: varied seeds would overlap.
        {{"--vary", "-seed=1,7,2", "--replications", "2"},
         "the seeds of -seed 1 and -seed 2 would overlap"},
        {{"--vary", "-d=1,2"}, "-d takes no value after a blank, so every job would run alike"},
        {{"--vary", "-p=1,2"}, "-p takes no value after a blank"},
        {{"--vary", "-out==1+2,b"}, "begins with =, which a spreadsheet would take for a formula"},
        {{"--vary", "-out=@x"}, "begins with @"},
        {{"--vary", "-+1=a,b"}, "the flag before '=' must be one engine flag"},
        {{"--replicatons", "3"}, "Unknown option --replicatons; did you mean --replications?"},
        {{"--optimize"}, "did you mean --optimise?"},
        {{"--frobnicate"}, "Unknown option --frobnicate (see Corvex5 --help)"},
        // A flag takes no value; the array tasks' own options are never offered.
        {{"--quiet=yes"}, "Unknown option --quiet=yes; did you mean --quiet?"},
        {{"--evaluat", "r.txt"}, "Unknown option --evaluat (see Corvex5 --help)"},
        {{"--\x1b[2J"}, "Unknown option --\\x1b[2J"},
        {{"--collect", "out", "--run-id", "a b"}, "--run-id needs letters"},
    };
    for (const auto& c : cases) {
        // The arguments are printed with a failure, since several rows expect nearly the same
        // message.
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const auto parsed = parseOptions(c.arguments);
        // If an argument list were accepted, its empty error would not contain the message, so
        // this one check also proves the refusal.
        EXPECT_NE(parsed.error.find(c.message), std::string::npos) << parsed.error;
    }
}

// The optimiser's parameters are told from the rules the parser takes them by, in the usage's
// columns.
TEST(ConsoleOptions, UsageTellsTheOptimiserParametersInColumns) {
    const std::string usage = console::usageText();
    // Descriptions begin after 22 characters: two blanks, the option and its filling.
    // --constant-temperature already takes 24 with its indent, so its description follows after
    // two blanks instead. The texts include the line breaks, so they also fix which option follows
    // which and where the long text of --seed wraps. The 500 shown for --iterations is the same
    // default that the parser test expects.
    for (const char* lines :
         {"\n  --iterations N      configurations to evaluate, the first one included (500)\n",
          "\n  --constant-temperature  keep the temperature constant instead of cooling it\n"
          "  --sa-only           random steps only, no usage rules\n",
          "\n  --seed S            seed of the optimiser's random steps and acceptances (0 to "
          "4294967295;\n                      default from the clock); the same seed gives the "
          "window's sequence\n  --jobs N            rounds of N"})
        EXPECT_NE(usage.find(lines), std::string::npos) << lines;
}

} // namespace
