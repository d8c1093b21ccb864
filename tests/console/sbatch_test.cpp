#include "cluster.h"
#include "sbatch.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

// Standard output of a shell command.
std::string shellOutput(const std::string& command) {
    std::string output;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return output;
    std::array<char, 4096> bytes;
    for (std::size_t n; (n = std::fread(bytes.data(), 1, bytes.size(), pipe)) > 0;)
        output.append(bytes.data(), n);
    ::pclose(pipe);
    return output;
}

class ConsoleSlurmFiles : public testing::Test {
protected:
    void SetUp() override {
        root_ = std::filesystem::temp_directory_path() /
                ("console sbatch test " + std::to_string(::getpid()));
        std::filesystem::create_directories(root_);
    }
    void TearDown() override { std::filesystem::remove_all(root_); }

    std::string write(const std::string& name, const std::string& content) {
        const std::string path = (root_ / name).string();
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    std::filesystem::path root_;
};

TEST(ConsoleSbatch, ShellQuotingSurvivesTheShell) {
    for (const char* text : {"plain", "with blank", "it's", "$HOME `x` \"q\" \\ *", ""}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(shellOutput("printf %s " + console::shellQuoted(text)), text);
    }
}

TEST(ConsoleSbatch, ArgumentWords) {
    const struct {
        const char* text;
        std::vector<std::string> words;
    } cases[] = {
        {"", {}},
        {"  -p long   --time=2:00 ", {"-p", "long", "--time=2:00"}},
        {"--comment='two words' -J \"a b\"", {"--comment=two words", "-J", "a b"}},
        {"''", {""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto split = console::splitArguments(c.text);
        EXPECT_EQ(split.error, "");
        EXPECT_EQ(split.words, c.words);
    }
    EXPECT_EQ(console::splitArguments("-J 'open").error, "--sbatch-args: a ' quote is not closed");
    EXPECT_EQ(console::jobIdOf("1234\n"), "1234");
    EXPECT_EQ(console::jobIdOf("1234;cluster\n"), "1234");
    EXPECT_EQ(console::jobIdOf(""), "");
}

TEST_F(ConsoleSlurmFiles, EveryArrayTaskRunsItsJobAndReplication) {
    // The script run by bash with a stand-in program that prints its arguments.
    const std::string program = write("bin dir/Corvex5", "#!/bin/sh\necho \"$@\"\n");
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    console::ArrayJob job;
    job.program = program;
    job.batchFile = (root_ / "it's.bat").string();
    job.inputFolder = "/m/IN";
    job.outputFolder = (root_ / "OUT").string();
    job.workingFolder = root_.string();
    job.slurmFolder = console::slurmFolderOf(job.outputFolder);
    job.jobs = 3;
    job.replications = 2;
    const std::string script = console::sbatchScript(job);
    EXPECT_NE(script.find("#SBATCH --array=1-6\n"), std::string::npos);
    EXPECT_NE(script.find("#SBATCH --output=\"" + job.slurmFolder + "/task-%a.log\"\n"),
              std::string::npos);
    const std::string path = write("job.sbatch", script);

    const int expected[][2] = {{1, 1}, {1, 2}, {2, 1}, {2, 2}, {3, 1}, {3, 2}};
    for (int task = 1; task <= 6; ++task) {
        SCOPED_TRACE(task);
        const std::string output = shellOutput("SLURM_ARRAY_TASK_ID=" + std::to_string(task) +
                                               " bash " + console::shellQuoted(path));
        EXPECT_EQ(output, "--batch " + job.batchFile + " --in /m/IN --out " + job.outputFolder +
                              " --replications 2 --job " + std::to_string(expected[task - 1][0]) +
                              " --replication " + std::to_string(expected[task - 1][1]) +
                              " --task-summary " + job.slurmFolder + "/tasks\n");
    }
}

TEST_F(ConsoleSlurmFiles, CollectionMergesTheTasksThatLeftASummary) {
    const std::string slurm = (root_ / "slurm").string();
    console::ArrayJob job;
    job.slurmFolder = slurm;
    std::vector<console::Task> tasks(3);
    tasks[0].label = "job1";
    tasks[1].label = "job2";
    tasks[2].label = "job3";
    write("slurm/tasks/job9.csv", "left from an earlier submission");
    ASSERT_EQ(console::prepareSubmission(job, tasks), "");
    EXPECT_FALSE(std::filesystem::exists(root_ / "slurm/tasks/job9.csv"));
    EXPECT_TRUE(std::filesystem::exists(console::scriptFileOf(slurm)));

    console::RunRow row;
    row.job = 3;
    row.replication = 1;
    row.seed = 5;
    row.ok = true;
    row.figures = {{"lots out", 8}};
    write("slurm/tasks/job3.csv", console::summaryCsv({row}));
    row.job = 1;
    row.ok = false;
    row.figures.clear();
    write("slurm/tasks/job1.csv", console::summaryCsv({row}));

    const auto collected = console::collectTasks(slurm);
    EXPECT_EQ(collected.error, "");
    ASSERT_EQ(collected.rows.size(), 2u);
    EXPECT_EQ(collected.rows[0].job, 1);
    EXPECT_FALSE(collected.rows[0].ok);
    EXPECT_EQ(collected.rows[1].figures.at("lots out"), 8);
    EXPECT_EQ(collected.missing, std::vector<std::string>{"job2"});

    write("slurm/tasks/job2.csv", "garbage");
    EXPECT_NE(console::collectTasks(slurm).error.find("job2.csv"), std::string::npos);
    EXPECT_NE(console::collectTasks((root_ / "none").string()).error.find("No Slurm submission"),
              std::string::npos);
}

} // namespace
