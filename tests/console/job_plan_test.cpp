#include "job_plan.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

using console::Task;

TEST(ConsoleSeeds, TheEngineReadsTheFirstSeedFollowedByABlank) {
    const struct {
        const char* line;
        uint64_t seed;
        const char* withSeed9;
    } cases[] = {
        {"-t 5", 20201, "-t 5 -seed 9"},
        {"-seed 7 -t 5", 7, "-seed 9 -t 5"},
        {"-seed   7   -d", 7, "-seed   9   -d"},
        {"-seed7 -seed 8", 8, "-seed7 -seed 9"},
        {"-seed abc -t 5", 20201, "-seed 9 -t 5"},
        {"-seed 18446744073709551615", 18446744073709551615ull, "-seed 9"},
        {"-seed 18446744073709551616", 20201, "-seed 9"},
        {"-seed ", 20201, "-seed 9"},
        {"-t 5 -seed", 20201, "-seed 9 -t 5 -seed"}, // no blank after it: not found
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(console::engineSeed(c.line), c.seed);
        EXPECT_EQ(console::withSeed(c.line, 9), c.withSeed9);
        EXPECT_EQ(console::engineSeed(console::withSeed(c.line, 9)), 9u);
    }
}

TEST(ConsoleFolders, OptionThenVariableThenDefault) {
    const auto f = console::runFolders("models", "", "/env/in", "/env/out/", "/work");
    EXPECT_EQ(f.input, "/work/models");
    EXPECT_EQ(f.output, "/env/out");
    const auto d = console::runFolders("", "", "", nullptr, "/work/");
    EXPECT_EQ(d.input, "/work/IN");
    EXPECT_EQ(d.output, "/work/OUT");
    EXPECT_EQ(console::absoluteFolder("../x/./y/", "/a/b"), "/a/x/y");
    EXPECT_EQ(console::absoluteFolder(" spaced ", "/a"), "/a/ spaced ");
}

std::vector<batch::Job> jobs(std::vector<std::string> lines) {
    return batch::jobsOf(lines);
}

const console::Folders kRun{"/m/IN", "/m/OUT"};

TEST(ConsolePlan, ReplicationsTakeConsecutiveSeedsAndFoldersOfTheirOwn) {
    const auto plan = console::planTasks(jobs({"Corvex5 -seed 40 -t 100 -out a"}), kRun, 3, "/w");
    ASSERT_EQ(plan.tasks.size(), 3u);
    const char* lines[] = {"-seed 40 -t 100 -out a -in_strt lot_sequence.strt",
                           "-seed 41 -t 100 -out a -in_strt lot_sequence.strt",
                           "-seed 42 -t 100 -out a -in_strt lot_sequence.strt"};
    for (int r = 0; r < 3; ++r) {
        const Task& t = plan.tasks[static_cast<std::size_t>(r)];
        SCOPED_TRACE(t.label);
        EXPECT_EQ(t.job, 1);
        EXPECT_EQ(t.replication, r + 1);
        EXPECT_EQ(t.seed, 40u + static_cast<uint64_t>(r));
        EXPECT_EQ(t.commandLine, lines[r]);
        EXPECT_EQ(t.label, "job1-rep" + std::to_string(r + 1));
        EXPECT_EQ(t.outputFolder, "/m/OUT/job1-rep" + std::to_string(r + 1));
        EXPECT_TRUE(t.ownFolder);
        EXPECT_EQ(t.outputName, "a");
        EXPECT_EQ(t.totalMinutes, 100);
    }
}

TEST(ConsolePlan, OnlyJobsThatWouldWriteTheSameReportGetSubfolders) {
    const auto plan =
        console::planTasks(jobs({
                               "Corvex5 -d",               // corvex.out in OUT
                               "Corvex5 -out corvex -t 9", // the same report
                               "Corvex5 -out other",       // a report of its own
                               "set CORVEX_OUT_DIR=elsewhere", "set CORVEX_IN_DIR=models",
                               "Corvex5", // corvex.out elsewhere
                           }),
                           kRun, 1, "/w");
    ASSERT_EQ(plan.tasks.size(), 4u);
    EXPECT_EQ(plan.tasks[0].outputFolder, "/m/OUT/job1");
    EXPECT_EQ(plan.tasks[1].outputFolder, "/m/OUT/job2");
    EXPECT_EQ(plan.tasks[2].outputFolder, "/m/OUT");
    EXPECT_FALSE(plan.tasks[2].ownFolder);
    EXPECT_EQ(plan.tasks[3].outputFolder, "/w/elsewhere");
    EXPECT_EQ(plan.tasks[3].inputFolder, "/w/models");
    EXPECT_EQ(plan.tasks[0].inputFolder, "/m/IN");
    EXPECT_EQ(plan.tasks[3].label, "job4");
    EXPECT_EQ(plan.tasks[0].commandLine, "-d -in_strt lot_sequence.strt");
}

TEST(ConsolePlan, UnreadableFlagValuesAreReported) {
    const auto plan = console::planTasks(jobs({"Corvex5 -t x -use 5"}), kRun, 1, "/w");
    ASSERT_EQ(plan.tasks.size(), 1u);
    EXPECT_EQ(plan.tasks[0].totalMinutes, 200000);
    EXPECT_EQ(plan.tasks[0].warmUpMinutes, 5);
    EXPECT_EQ(plan.tasks[0].flagMessages,
              std::vector<std::string>{"Could not initialize parameter to -t flag."});
}

TEST(ConsolePlan, SelectionOfOneTask) {
    const auto plan = console::planTasks(jobs({"Corvex5 -t 1", "Corvex5 -t 2"}), kRun, 2, "/w");
    const auto one = console::selectTasks(plan, 2, 1);
    ASSERT_EQ(one.tasks.size(), 1u);
    EXPECT_EQ(one.tasks[0].label, "job2-rep1");
    // The folder is the one of the whole plan, so an array task writes where its run would.
    EXPECT_EQ(one.tasks[0].outputFolder, "/m/OUT/job2-rep1");
    EXPECT_EQ(console::selectTasks(plan, 2, 0).tasks.size(), 2u);
    EXPECT_EQ(console::selectTasks(plan, 0, 0).tasks.size(), 4u);
    EXPECT_EQ(console::selectTasks(plan, 3, 0).error,
              "There is no job 3; the batch file has 2 engine lines");
}

TEST(ConsolePlan, LengthsTheEngineCannotTake) {
    // "-out NAME -in_strt lot_sequence.strt" is 32 characters and the name.
    const auto lengthProblem = [](std::size_t nameLength, const console::Folders& run) {
        const std::string line = "Corvex5 -out " + std::string(nameLength, 'n');
        return console::checkLengths(console::planTasks(jobs({line, line}), run, 1, "/w"));
    };
    EXPECT_EQ(lengthProblem(223, kRun), "");
    EXPECT_NE(lengthProblem(224, kRun).find("job1: the command line \"-out nnn"),
              std::string::npos);
    EXPECT_NE(lengthProblem(224, kRun).find("has 256 characters; the engine takes at most 255"),
              std::string::npos);

    // Both jobs write n.out, so each gets a subfolder: "/job1" makes 250 characters 255.
    const console::Folders longOut{"/m/IN", "/" + std::string(249, 'o')};
    EXPECT_EQ(lengthProblem(1, longOut), "");
    const console::Folders tooLongOut{"/m/IN", "/" + std::string(250, 'o')};
    EXPECT_NE(lengthProblem(1, tooLongOut).find("job1: the output folder"), std::string::npos);
    const console::Folders tooLongIn{"/" + std::string(255, 'i'), "/m/OUT"};
    EXPECT_NE(lengthProblem(1, tooLongIn).find("job1: the model folder"), std::string::npos);
}

class ConsoleFolderCheck : public testing::Test {
protected:
    void SetUp() override {
        root_ = std::filesystem::temp_directory_path() /
                ("console_plan_test_" + std::to_string(::getpid()));
        std::filesystem::create_directories(root_ / "IN");
        std::filesystem::create_directories(root_ / "OUT");
        std::ofstream(root_ / "file") << "x";
    }
    void TearDown() override { std::filesystem::remove_all(root_); }
    std::filesystem::path root_;
};

TEST_F(ConsoleFolderCheck, MissingFoldersAndFilesAreNamed) {
    const std::string root = root_.string();
    const console::Folders run{root + "/IN", root + "/OUT"};
    EXPECT_EQ(console::checkFolders(console::planTasks(jobs({"Corvex5", "Corvex5"}), run, 1, root)),
              ""); // the jobs' own subfolders are made when they run
    EXPECT_EQ(console::checkFolders(
                  console::planTasks(jobs({"set CORVEX_IN_DIR=gone", "Corvex5"}), run, 1, root)),
              "job1: the model folder \"" + root + "/gone\" does not exist");
    EXPECT_EQ(console::checkFolders(
                  console::planTasks(jobs({"set CORVEX_OUT_DIR=file", "Corvex5"}), run, 1, root)),
              "job1: the output folder \"" + root + "/file\" is not a folder");
}

} // namespace
