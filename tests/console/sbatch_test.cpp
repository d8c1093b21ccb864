/*
 * Checks the Slurm side of the console by running what it generates: scripts from sbatchScript and
 * roundScript go through a real bash, with a small shell script in place of the simulator that
 * prints the arguments it got. SLURM_ARRAY_TASK_ID is set by hand, so no cluster is needed. Paths
 * with blanks, quotes, percent signs and command substitutions show whether text stays data on its
 * way through the shell and the #SBATCH lines. The last test covers the way back, from
 * prepareSubmission through the files of the tasks to collectTasks, which sorts them by what they
 * hold.
 */
#include "cluster.h"
#include "sbatch.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Standard output of a shell command.
std::string shellOutput(const std::string& command) {
    std::string output;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    // A pipe that cannot be opened looks like a command without output, and the exit status is
    // dropped below, so callers learn of a failure only from the text they compare.
    if (pipe == nullptr)
        return output;
    std::array<char, 4096> bytes;
    // The last block is usually shorter than the buffer, hence append with n; fread returns 0 at
    // the end of the output or on an error, which ends the loop.
    for (std::size_t n; (n = std::fread(bytes.data(), 1, bytes.size(), pipe)) > 0;)
        output.append(bytes.data(), n);
    ::pclose(pipe);
    return output;
}

// Gives a test a folder under the system's temporary directory and removes it afterwards. The
// process id in the name keeps test programs that run side by side apart, and the blanks in it
// make paths below the folder depend on correct quoting.
class ConsoleSlurmFiles : public testing::Test {
protected:
    void SetUp() override {
        root_ = std::filesystem::temp_directory_path() /
                ("console sbatch test " + std::to_string(::getpid()));
        std::filesystem::create_directories(root_);
    }
    void TearDown() override { std::filesystem::remove_all(root_); }

    // Missing parent folders are created, so names such as "slurm/tasks/job1.csv" work at once,
    // and an existing file is overwritten. The stream is a temporary that closes at the end of its
    // statement, so the content is in the file before the path is returned.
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
        // printf hands back the one argument it received, so a text that the shell had expanded or
        // split on the way would come back changed. The quote in "it's" is the case that plain
        // single quotes around the text would not survive.
        EXPECT_EQ(shellOutput("printf %s " + console::shellQuoted(text)), text);
    }
}

TEST(ConsoleSbatch, ArgumentWords) {
    // Runs of blanks separate words and give none of their own, quotes may begin in the middle of
    // a word and vanish from it, and a quoted nothing is still a word: '' gives one empty word
    // where an empty text gives no word.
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
    // The id ends at the line end or at a semicolon, after which a cluster name may follow.
    EXPECT_EQ(console::jobIdOf("1234\n"), "1234");
    EXPECT_EQ(console::jobIdOf("1234;cluster\n"), "1234");
    EXPECT_EQ(console::jobIdOf(""), "");
}

TEST_F(ConsoleSlurmFiles, EveryArrayTaskRunsItsJobAndReplication) {
    // The script run by bash with a stand-in program that prints its arguments.
    const std::string program = write("bin dir/Corvex5", "#!/bin/sh\necho \"$@\"\n");
    // A file written through a stream is not executable, and the generated script starts the
    // program directly.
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
    job.runId = "run-x";
    ASSERT_EQ(console::scriptProblem(job), "");
    const std::string script = console::sbatchScript(job);
    // One array task for each pair of job and replication: 3 * 2 = 6, numbered from 1.
    EXPECT_NE(script.find("#SBATCH --array=1-6\n"), std::string::npos);
    EXPECT_NE(script.find("#SBATCH --output=\"" + job.slurmFolder + "/task-%a.log\"\n"),
              std::string::npos);
    const std::string path = write("job.sbatch", script);

    // The replication runs fastest: job = (task - 1) / 2 + 1 and replication = (task - 1) % 2 + 1.
    // Task 4 gives 3 / 2 + 1 = 2 and 3 % 2 + 1 = 2.
    const int expected[][2] = {{1, 1}, {1, 2}, {2, 1}, {2, 2}, {3, 1}, {3, 2}};
    for (int task = 1; task <= 6; ++task) {
        SCOPED_TRACE(task);
        const std::string output = shellOutput("SLURM_ARRAY_TASK_ID=" + std::to_string(task) +
                                               " bash " + console::shellQuoted(path));
        // echo joins its arguments with blanks, so this shows their order and values but not where
        // one ends; the tests below print a bar after each argument for that.
        EXPECT_EQ(output, "--batch " + job.batchFile + " --in /m/IN --out " + job.outputFolder +
                              " --run-id run-x --replications 2 --job " +
                              std::to_string(expected[task - 1][0]) + " --replication " +
                              std::to_string(expected[task - 1][1]) + " --task-summary " +
                              job.slurmFolder + "/tasks\n");
    }
}

TEST_F(ConsoleSlurmFiles, HostilePathsStayDataOrAreRefused) {
    // The shell's printf repeats its format for each argument, so the bars in the output mark the
    // ends of the arguments.
    const std::string program = write("bin/Corvex5", "#!/bin/sh\nprintf '%s|' \"$@\"\n");
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    console::ArrayJob job;
    job.program = program;
    job.batchFile = (root_ / "jobs $(touch X) `touch Y`; touch Z '\" %j.bat").string();
    job.inputFolder = (root_ / "in %j 'q'").string();
    job.outputFolder = (root_ / "out 100%").string();
    job.workingFolder = root_.string();
    job.slurmFolder = console::slurmFolderOf(job.outputFolder);
    // With this off the command line carries no --in, as the expected output below shows.
    job.inputOption = false; // through the environment
    job.jobs = 1;
    job.runId = "r1";
    ASSERT_EQ(console::scriptProblem(job), "");
    const std::string script = console::sbatchScript(job);
    // '%' doubled where sbatch expands it, and only there.
    EXPECT_NE(
        script.find("#SBATCH --output=\"" + root_.string() + "/out 100%%/slurm/task-%a.log\""),
        std::string::npos)
        << script;
    EXPECT_NE(script.find("#SBATCH --chdir=\"" + root_.string() + "\"\n"), std::string::npos);
    const std::string path = write("job.sbatch", script);
    // The script runs inside the test folder, so a touch that did get executed would leave its
    // file where the loop below looks for it.
    const std::string output =
        shellOutput("cd " + console::shellQuoted(root_.string()) +
                    " && SLURM_ARRAY_TASK_ID=1 bash " + console::shellQuoted(path));
    EXPECT_EQ(output, "--batch|" + job.batchFile + "|--out|" + job.outputFolder +
                          "|--run-id|r1|--replications|1|--job|1|--replication|1|--task-summary|" +
                          job.slurmFolder + "/tasks|");
    for (const char* made : {"X", "Y", "Z"})
        EXPECT_FALSE(std::filesystem::exists(root_ / made)) << made;

    const struct {
        // A pointer to member lets each case spoil one field in a copy of a job that scriptProblem
        // has just accepted, so the message can stem from that field alone.
        std::string console::ArrayJob::*field;
        std::string value;
        const char* message;
    } refused[] = {
        {&console::ArrayJob::batchFile, "/b/jobs\ntouch X\n.bat", "control character"},
        {&console::ArrayJob::inputFolder, "/in\r", "control character"},
        {&console::ArrayJob::outputFolder, "/out\"x", "holds a \", which an #SBATCH line"},
        {&console::ArrayJob::workingFolder, "/w\\x", "holds a \\"},
        {&console::ArrayJob::slurmFolder, "/s\n", "control character"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.value);
        console::ArrayJob bad = job;
        bad.*r.field = r.value;
        EXPECT_NE(console::scriptProblem(bad).find(r.message), std::string::npos)
            << console::scriptProblem(bad);
        // The refused value may itself hold a line feed, yet the message about it has to stay on
        // one line.
        EXPECT_EQ(console::scriptProblem(bad).find('\n'), std::string::npos);
    }
}

TEST_F(ConsoleSlurmFiles, TheTasksGetTheVariationsOfTheirSubmission) {
    const std::string program = write("bin/Corvex5", "#!/bin/sh\nprintf '%s|' \"$@\"\n");
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    console::ArrayJob job;
    job.program = program;
    job.batchFile = "/b.bat";
    job.inputFolder = "/in";
    job.outputFolder = "/out";
    job.workingFolder = root_.string();
    job.slurmFolder = "/out/slurm";
    job.jobs = 4;
    job.runId = "r1";
    // The texts reach the program as they stand: quote, comma, command substitution and the
    // backslash before a comma. Splitting them into values is not the script's work. Each text
    // follows a --vary of its own, in the order given here.
    job.varyTexts = {"-out=it's,$(touch X)", R"(-in_mset=a\,b.mset,c)"};
    const std::string path = write("job.sbatch", console::sbatchScript(job));
    EXPECT_EQ(shellOutput("cd " + console::shellQuoted(root_.string()) +
                          " && SLURM_ARRAY_TASK_ID=4 bash " + console::shellQuoted(path)),
              "--batch|/b.bat|--in|/in|--out|/out|--vary|-out=it's,$(touch X)|--vary|" +
                  job.varyTexts[1] +
                  "|--run-id|r1|--replications|1|--job|4|--replication|1|--task-summary|"
                  "/out/slurm/tasks|");
    EXPECT_FALSE(std::filesystem::exists(root_ / "X"));
}

TEST_F(ConsoleSlurmFiles, AnOptimisationRoundsTaskEvaluatesItsLine) {
    const std::string program = write("bin/Corvex5", "#!/bin/sh\nprintf '%s|' \"$@\"\n");
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    const std::string folder = (root_ / "out 100% $(touch X) 'q'/opt_opt.runs").string();
    const std::string script =
        console::roundScript(program, folder + "/round.txt", root_.string(), folder);
    // The percent sign is doubled in the #SBATCH line, where sbatch expands patterns, while the
    // command below receives a single one. The job id in %A keeps the logs apart when the same
    // task number is submitted again.
    EXPECT_NE(script.find("#SBATCH --output=\"" + root_.string() +
                          "/out 100%% $(touch X) 'q'/opt_opt.runs/task-%a-%A.log\"\n"),
              std::string::npos)
        << script;
    EXPECT_EQ(script.find("--array"), std::string::npos) << "each submission names its tasks";
    const std::string output = shellOutput("cd " + console::shellQuoted(root_.string()) +
                                           " && SLURM_ARRAY_TASK_ID=3 bash " +
                                           console::shellQuoted(write("round.sbatch", script)));
    EXPECT_EQ(output, "--evaluate|" + folder + "/round.txt|--task|3|");
    EXPECT_FALSE(std::filesystem::exists(root_ / "X"));
}

TEST_F(ConsoleSlurmFiles, CollectionTakesOnlyEachTasksOwnRow) {
    const std::string slurm = (root_ / "slurm").string();
    console::ArrayJob job;
    job.slurmFolder = slurm;
    job.runId = "sub-1";
    std::vector<console::Task> tasks(6);
    for (int i = 0; i < 6; ++i) {
        // The label names the task's file, so job1 is looked for in tasks/job1.csv.
        tasks[static_cast<std::size_t>(i)].job = i + 1;
        tasks[static_cast<std::size_t>(i)].label = "job" + std::to_string(i + 1);
    }
    write("slurm/tasks/job9.csv", "left from an earlier submission");
    // Preparing empties the folder of task files, or results of an earlier submission could pass
    // for new ones. It also leaves there what collectTasks needs, since that gets nothing but the
    // folder and still knows the run id and the six tasks.
    ASSERT_EQ(console::prepareSubmission(job, tasks), "");
    EXPECT_FALSE(std::filesystem::exists(root_ / "slurm/tasks/job9.csv"));
    EXPECT_TRUE(std::filesystem::exists(console::scriptFileOf(slurm)));

    // The run id and the job number vary between the files below, because these decide whether a
    // row belongs to its task.
    const auto rowOf = [](int jobNumber, const char* runId) {
        console::RunRow row;
        row.runId = runId;
        row.job = jobNumber;
        row.replication = 1;
        row.seed = 5;
        row.ok = true;
        row.figures = {{"lots out", 8}};
        return row;
    };
    write("slurm/tasks/job1.csv", console::summaryCsv({rowOf(1, "sub-1")}));
    write("slurm/tasks/job2.csv", console::summaryCsv({rowOf(1, "sub-1")})); // job 1's row
    write("slurm/tasks/job3.csv", console::summaryCsv({}));                  // heading only
    write("slurm/tasks/job4.csv",
          console::summaryCsv({rowOf(4, "sub-1"), rowOf(4, "sub-1")}));      // two rows
    write("slurm/tasks/job5.csv", console::summaryCsv({rowOf(5, "sub-0")})); // an older submission
    // job6 left nothing.

    const auto collected = console::collectTasks(slurm);
    EXPECT_EQ(collected.error, "");
    EXPECT_EQ(collected.runId, "sub-1");
    EXPECT_EQ(collected.expected, 6);
    // One row survives. Job 4 left two fitting rows, and neither is taken, since nothing tells
    // which one counts.
    ASSERT_EQ(collected.rows.size(), 1u);
    EXPECT_EQ(collected.rows[0].job, 1);
    EXPECT_EQ(collected.foreign, (std::vector<std::string>{"job2", "job5"}));
    EXPECT_EQ(collected.empty, std::vector<std::string>{"job3"});
    EXPECT_EQ(collected.duplicated, std::vector<std::string>{"job4"});
    EXPECT_EQ(collected.missing, std::vector<std::string>{"job6"});
    EXPECT_FALSE(collected.complete());

    write("slurm/tasks/job2.csv", "garbage");
    // Each call reads the folder anew: job 2 moves from the foreign tasks to the empty ones as its
    // file no longer holds a summary.
    EXPECT_EQ(console::collectTasks(slurm).empty, (std::vector<std::string>{"job2", "job3"}));
    // A FIFO is not waited on, and a task file of one row and a mass of blank lines not read.
    std::filesystem::remove(root_ / "slurm/tasks/job5.csv");
    // Opening a FIFO for reading normally blocks until a writer comes, so a collector that opened
    // it like a plain file would hang here.
    ASSERT_EQ(::mkfifo((root_ / "slurm/tasks/job5.csv").c_str(), 0600), 0);
    // The row itself is good; the blank lines push the file over the limit, which therefore
    // applies to the size of the file and not to what its rows hold.
    write("slurm/tasks/job1.csv",
          console::summaryCsv({rowOf(1, "sub-1")}) + std::string(console::kMaxTaskFileBytes, '\n'));
    EXPECT_EQ(console::collectTasks(slurm).unreadable, (std::vector<std::string>{"job1", "job5"}));
    EXPECT_NE(console::collectTasks((root_ / "none").string()).error.find("No Slurm submission"),
              std::string::npos);
}

} // namespace
