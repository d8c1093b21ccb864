#include "options.h"

#include <gtest/gtest.h>

namespace {

using console::Mode;
using console::parseOptions;

TEST(ConsoleOptions, EngineFlagsAndOptionsMix) {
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
    EXPECT_EQ(parseOptions({"--frob", "--help"}).error.find("--frob") != std::string::npos, true);
    EXPECT_EQ(parseOptions({"--help", "--frob"}).options.mode, Mode::Help);
    const auto slurm =
        parseOptions({"--batch", "b.bat", "--slurm", "--sbatch-args", "--time=1:00 -p x"});
    ASSERT_EQ(slurm.error, "");
    EXPECT_TRUE(slurm.options.slurm);
    EXPECT_EQ(slurm.options.sbatchArguments, "--time=1:00 -p x");
}

TEST(ConsoleOptions, Refusals) {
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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const auto parsed = parseOptions(c.arguments);
        EXPECT_NE(parsed.error.find(c.message), std::string::npos) << parsed.error;
    }
}

} // namespace
