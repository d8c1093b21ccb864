/*
 * Checks how batch lines become a plan of tasks, and how that plan is checked before anything
 * runs. Lines turn into jobs, jobs are multiplied by varied flag values and by replications, and
 * each resulting task carries its command line, seed and folders. The later checks for lengths,
 * flags and folders all read that plan, and claiming the report folders may still redirect its
 * tasks, so it comes after planning. Most tests work on texts alone; those about existing folders
 * build a small tree in the system's temporary folder and remove it again.
 */
#include "job_plan.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <unistd.h>

namespace {

using console::Task;

TEST(ConsoleSeeds, TheEngineReadsTheFirstSeedFollowedByABlank) {
    // Without a readable seed the engine falls back to 20201. 18446744073709551615 is the largest
    // 64-bit value and is still read; one more overflows and gives the fallback. An unreadable
    // value is nevertheless replaced where it stands, so "-seed abc -t 5" becomes "-seed 9 -t 5".
    // In the last row the new seed goes in front: added at the end, it would give the bare -seed
    // its blank, and that one would then be found first.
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
        // Whatever stood in the line before, the engine must read back the seed that was put in;
        // replications depend on this.
        EXPECT_EQ(console::engineSeed(console::withSeed(c.line, 9)), 9u);
    }
}

TEST(ConsoleFolders, OptionThenVariableThenDefault) {
    // The input option wins over its variable and is completed with the working folder, while the
    // empty output option lets the variable through. A trailing slash is dropped.
    const auto f = console::runFolders("models", "", "/env/in", "/env/out/", "/work");
    EXPECT_EQ(f.input, "/work/models");
    EXPECT_EQ(f.output, "/env/out");
    // An empty variable and a null one both count as not set.
    const auto d = console::runFolders("", "", "", nullptr, "/work/");
    EXPECT_EQ(d.input, "/work/IN");
    EXPECT_EQ(d.output, "/work/OUT");
    EXPECT_EQ(console::absoluteFolder("../x/./y/", "/a/b"), "/a/x/y");
    // Blanks are part of a folder's name and are not trimmed.
    EXPECT_EQ(console::absoluteFolder(" spaced ", "/a"), "/a/ spaced ");
}

std::vector<batch::Job> jobs(std::vector<std::string> lines) {
    return batch::jobsOf(lines);
}

// Brindale's folders only where nothing names one and the working folder has no IN.
TEST(ConsoleFolders, BrindalesWhereNothingNamesOneAndNoInIsHere) {
    namespace fs = std::filesystem;
    // The process id keeps test processes that run at the same time out of each other's folders.
    const fs::path root =
        fs::temp_directory_path() / ("brindale_folders_" + std::to_string(::getpid()));
    fs::create_directories(root / "with" / "IN");
    fs::create_directories(root / "without");
    const std::string with = (root / "with").string(), without = (root / "without").string();
    const auto job = jobs({"Corvex5 -t 5"});
    const auto setLine = jobs({"set CORVEX_OUT_DIR=runs", "Corvex5 -t 5"});
    // The first two rows name nothing and expect true. Each later row adds one thing that names a
    // folder, or starts where an IN exists, and that alone must turn the answer to false.
    const struct {
        const char* what;
        std::string in, out;
        const char *inVariable, *outVariable;
        std::vector<batch::Job> jobs;
        std::string folder;
        bool brindales;
    } cases[] = {
        {"nothing named, no IN", "", "", nullptr, nullptr, job, without, true},
        {"empty variables name nothing", "", "", "", "", job, without, true},
        {"an IN here", "", "", nullptr, nullptr, job, with, false},
        {"--in", "m", "", nullptr, nullptr, job, without, false},
        {"--out", "", "o", nullptr, nullptr, job, without, false},
        {"CORVEX_IN_DIR", "", "", "/m", nullptr, job, without, false},
        {"CORVEX_OUT_DIR", "", "", nullptr, "/o", job, without, false},
        {"a set line", "", "", nullptr, nullptr, setLine, without, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(console::takesBrindaleFolders(c.in, c.out, c.inVariable, c.outVariable, c.jobs,
                                                c.folder),
                  c.brindales)
            << c.what;
    // The loop uses EXPECT and not ASSERT, so a failing row does not leave the test before this
    // cleanup.
    fs::remove_all(root);
}

const console::Folders kRun{"/m/IN", "/m/OUT"};

TEST(ConsolePlan, ReplicationsTakeConsecutiveSeedsAndFoldersOfTheirOwn) {
    // Replication r runs with the line's seed plus r - 1, so seed 40 gives 40, 41 and 42. The line
    // names no -in_strt, so one is appended to it.
    const auto plan = console::planTasks(jobs({"Corvex5 -seed 40 -t 100 -out a"}), kRun, 3, "/w");
    // The loop below indexes three tasks, so a wrong count has to end the test here.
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
        // The report keeps its name "a" in all three replications, which is why each one needs a
        // folder of its own.
        EXPECT_EQ(t.outputName, "a");
        EXPECT_EQ(t.totalMinutes, 100);
    }
}

TEST(ConsolePlan, OnlyJobsThatWouldWriteTheSameReportGetSubfolders) {
    // A line without -out writes corvex.out, so the first two jobs would overwrite each other in
    // OUT and get job1 and job2. The third differs in its report's name and the fourth in its
    // folder, so both write straight into their folder. The set lines hold only for the engine
    // line after them, and their relative folders are completed with "/w".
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
    // With a single replication the label has no "-rep" part.
    EXPECT_EQ(plan.tasks[3].label, "job4");
    EXPECT_EQ(plan.tasks[0].commandLine, "-d -in_strt lot_sequence.strt");
}

TEST(ConsolePlan, UnreadableFlagValuesAreReported) {
    // The value x cannot be read, so the run length stays at its default of 200000 and a message
    // is kept with the task; planning itself goes on. The 5 after -use is read as the warm-up.
    const auto plan = console::planTasks(jobs({"Corvex5 -t x -use 5"}), kRun, 1, "/w");
    ASSERT_EQ(plan.tasks.size(), 1u);
    EXPECT_EQ(plan.tasks[0].totalMinutes, 200000);
    EXPECT_EQ(plan.tasks[0].warmUpMinutes, 5);
    EXPECT_EQ(plan.tasks[0].flagMessages,
              std::vector<std::string>{"Could not initialize parameter to -t flag."});
}

TEST(ConsolePlan, SelectionOfOneTask) {
    // Two jobs with two replications make four tasks. In a selection 0 stands for all: job 2 with
    // replication 0 gives two tasks, and 0 with 0 gives all four.
    const auto plan = console::planTasks(jobs({"Corvex5 -t 1", "Corvex5 -t 2"}), kRun, 2, "/w");
    const auto one = console::selectTasks(plan, 2, 1);
    ASSERT_EQ(one.tasks.size(), 1u);
    EXPECT_EQ(one.tasks[0].label, "job2-rep1");
    // The folder is the one of the whole plan, so an array task writes where its run would.
    EXPECT_EQ(one.tasks[0].outputFolder, "/m/OUT/job2-rep1");
    EXPECT_EQ(console::selectTasks(plan, 2, 0).tasks.size(), 2u);
    EXPECT_EQ(console::selectTasks(plan, 0, 0).tasks.size(), 4u);
    // The message counts the jobs, 2, and not the four tasks.
    EXPECT_EQ(console::selectTasks(plan, 3, 0).error,
              "There is no job 3; the batch file has 2 engine lines");
}

TEST(ConsolePlan, LengthsTheEngineCannotTake) {
    // "-out NAME -in_strt lot_sequence.strt" is 32 characters and the name.
    const auto lengthProblem = [](std::size_t nameLength, const console::Folders& run) {
        const std::string line = "Corvex5 -out " + std::string(nameLength, 'n');
        // The same line is planned twice so that both jobs claim one report name and get
        // subfolders, which the output folder limits below rely on.
        return console::checkLengths(console::planTasks(jobs({line, line}), run, 1, "/w"));
    };
    // 32 + 223 = 255 characters just fit, and one more makes 256.
    EXPECT_EQ(lengthProblem(223, kRun), "");
    EXPECT_NE(lengthProblem(224, kRun).find("job1: the command line \"-out nnn"),
              std::string::npos);
    EXPECT_NE(lengthProblem(224, kRun).find("has 256 characters; the engine takes at most 255"),
              std::string::npos);

    // Both jobs write n.out, so each gets a subfolder: "/job1" makes 250 characters 255.
    const console::Folders longOut{"/m/IN", "/" + std::string(249, 'o')};
    EXPECT_EQ(lengthProblem(1, longOut), "");
    // The slash and 250 letters are 251 characters, and "/job1" brings them to 256.
    const console::Folders tooLongOut{"/m/IN", "/" + std::string(250, 'o')};
    EXPECT_NE(lengthProblem(1, tooLongOut).find("job1: the output folder"), std::string::npos);
    // The model folder gets no subfolder, so here the slash and 255 letters alone exceed the
    // limit.
    const console::Folders tooLongIn{"/" + std::string(255, 'i'), "/m/OUT"};
    EXPECT_NE(lengthProblem(1, tooLongIn).find("job1: the model folder"), std::string::npos);
}

TEST(ConsoleVary, ValuesAndTheirRefusals) {
    // The first = ends the flag, so later ones belong to the values, as in queue=on. Values are
    // split at commas; a backslash keeps a comma or another backslash as a plain character, and
    // before anything else, or at the end, it is refused. Empty and repeated values are refused
    // too, since they would give a job without a value or the same job twice.
    const struct {
        const char* text;
        const char* flag;
        std::vector<std::string> values;
        const char* error; // a part of it; empty: none
    } cases[] = {
        {"-t=20000,30000", "-t", {"20000", "30000"}, ""},
        {"-rank=fifo", "-rank", {"fifo"}, ""},
        {"-reading=queue=on,queue=off", "-reading", {"queue=on", "queue=off"}, ""},
        {R"(-in_mset=a\,b.mset,c.mset)", "-in_mset", {"a,b.mset", "c.mset"}, ""},
        {R"(-out=x\\y,z)", "-out", {R"(x\y)", "z"}, ""},
        {"-t", "", {}, "give FLAG=VALUE1,VALUE2"},
        {"t=1,2", "", {}, "must be one engine flag"},
        {"--jobs=1,2", "", {}, "must be one engine flag"},
        {"=1,2", "", {}, "must be one engine flag"},
        {"-t=", "", {}, "a value is empty"},
        {"-t=1,,2", "", {}, "a value is empty"},
        {"-t=1,", "", {}, "a value is empty"},
        {"-t=1,2,1", "", {}, "the value \"1\" is given twice"},
        {"-out=a b", "", {}, "holds a blank or a control character"},
        {"-out=a\tb", "", {}, "holds a blank or a control character"},
        {R"(-out=a\b)", "", {}, "a backslash goes before a comma"},
        {R"(-out=a\)", "", {}, "a backslash goes before a comma"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const console::ParsedVariation parsed = console::parseVariation(c.text);
        if (*c.error == '\0') {
            EXPECT_EQ(parsed.error, "");
            EXPECT_EQ(parsed.variation.flag, c.flag);
            EXPECT_EQ(parsed.variation.values, c.values);
        } else {
            EXPECT_NE(parsed.error.find(c.error), std::string::npos) << parsed.error;
            // Each refusal starts by quoting the option, so a user who gave several can tell which
            // one is meant.
            EXPECT_EQ(parsed.error.find("--vary \""), 0u) << parsed.error;
        }
    }
}

TEST(ConsoleVary, EveryLineTimesEveryCombinationIsAJob) {
    // Two values times three make six combinations, so two lines give 12 jobs, and two
    // replications 24 tasks.
    const std::vector<console::Variation> vary = {{"-t", {"100", "200"}},
                                                  {"-in_mset", {"a.mset", "b.mset", "c.mset"}}};
    const auto plan =
        console::planTasks(jobs({"Corvex5 -t 5 -seed 40 -out a", "Corvex5 -in_mset x.mset -out b"}),
                           kRun, 2, "/w", vary);
    ASSERT_EQ(plan.tasks.size(), 2u * 6 * 2);
    // The first variation changes slowest; a flag the line gives takes the varied value, one it
    // lacks is added.
    const Task& first = plan.tasks[0];
    // The line's own -t 5 becomes -t 100 in its place, while -in_mset, which the line lacks, is
    // added at the end.
    EXPECT_EQ(first.commandLine,
              "-t 100 -seed 40 -out a -in_strt lot_sequence.strt -in_mset a.mset");
    EXPECT_EQ(first.varied, (console::VariedValues{{"-t", "100"}, {"-in_mset", "a.mset"}}));
    // Each job takes two tasks in a row, so index 4 is the first replication of job 3. There -t
    // still has its first value and -in_mset already its third.
    const Task& third = plan.tasks[2 * 2];
    EXPECT_EQ(third.job, 3);
    EXPECT_EQ(third.varied, (console::VariedValues{{"-t", "100"}, {"-in_mset", "c.mset"}}));
    EXPECT_EQ(third.totalMinutes, 100);
    // The first line's six jobs fill the indices 0 to 11, so 13 is the second replication of job
    // 7. Jobs and replications count from 1, but lineIndex counts from 0, so 1 is the second line.
    const Task& lineTwo = plan.tasks[6 * 2 + 1];
    EXPECT_EQ(lineTwo.job, 7);
    EXPECT_EQ(lineTwo.replication, 2);
    EXPECT_EQ(lineTwo.lineIndex, 1u);
    // This line gives no seed, so its second replication runs with 20201 + 1 and the flag is added
    // last.
    EXPECT_EQ(lineTwo.commandLine,
              "-in_mset a.mset -out b -in_strt lot_sequence.strt -t 100 -seed 20202");
    // Every combination of a line shares its seeds; the reports of each task have a folder
    // of their own.
    std::set<std::string> folders;
    for (const Task& task : plan.tasks) {
        // Jobs 1 to 6 come from the line with seed 40, and jobs 7 to 12 from the one without a
        // seed. Equal seeds across combinations let their results be compared replication by
        // replication.
        EXPECT_EQ(task.seed,
                  (task.job <= 6 ? 40u : 20201u) + static_cast<unsigned>(task.replication - 1));
        EXPECT_TRUE(task.ownFolder);
        folders.insert(task.outputFolder);
    }
    // A set drops duplicates, so equal sizes prove that no two tasks share a folder.
    EXPECT_EQ(folders.size(), plan.tasks.size());
    EXPECT_EQ(plan.tasks.back().outputFolder, "/m/OUT/job12-rep2");
    EXPECT_NE(
        console::selectTasks(plan, 13, 0).error.find("has 12 jobs (engine lines times --vary"),
        std::string::npos);
    // A varied -out needs no subfolders.
    const auto named = console::planTasks(jobs({"Corvex5"}), kRun, 1, "/w", {{"-out", {"p", "q"}}});
    EXPECT_EQ(named.tasks[1].outputFolder, "/m/OUT");
    EXPECT_EQ(named.tasks[1].outputName, "q");
}

TEST(ConsoleVary, FlagsAreCheckedWithTheirVariedValues) {
    // Three values of -t times one of -rnk give three jobs for each line. The unknown -x stands in
    // the line itself and would turn up in all three, but is told once, with the first
    // combination.
    const auto plan = console::planTasks(jobs({"Corvex5 -x", "Corvex5"}), kRun, 1, "/w",
                                         {{"-t", {"100", "y", "z"}}, {"-rnk", {"fifo"}}});
    const console::FlagCheck check = console::checkEngineFlags(plan, "b.bat", false);
    // The line's own fault once, each bad value once a line, the unknown flag once a line.
    const std::vector<std::string> expected = {
        "line 1 of b.bat with -t 100 -rnk fifo (--vary): unknown flag -x",
        "line 1 of b.bat with -t 100 -rnk fifo (--vary): unknown flag -rnk; did you mean -rank?",
        "line 1 of b.bat with -t y -rnk fifo (--vary): the value \"y\" of -t is no whole number",
        "line 1 of b.bat with -t z -rnk fifo (--vary): the value \"z\" of -t is no whole number",
        "line 2 of b.bat with -t 100 -rnk fifo (--vary): unknown flag -rnk; did you mean -rank?",
        "line 2 of b.bat with -t y -rnk fifo (--vary): the value \"y\" of -t is no whole number",
        "line 2 of b.bat with -t z -rnk fifo (--vary): the value \"z\" of -t is no whole number",
    };
    ASSERT_EQ(check.errors.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(check.errors[i].find(expected[i]), 0u) << check.errors[i];
}

// Gives each test a real tree with an empty IN, an empty OUT and a plain file that can be named
// where a folder is expected. TearDown also runs after a failed ASSERT, so the tree does not
// outlive the test.
class ConsoleFolderCheck : public testing::Test {
protected:
    void SetUp() override {
        root_ = std::filesystem::temp_directory_path() /
                ("console_plan_test_" + std::to_string(::getpid()));
        std::filesystem::create_directories(root_ / "IN");
        std::filesystem::create_directories(root_ / "OUT");
        // The unnamed stream is closed at the end of the statement, so the file is complete before
        // the test starts.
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
    // The relative folder from the set line is completed with the last argument, the working
    // folder, and so points to a place inside the test's tree.
    EXPECT_EQ(console::checkFolders(
                  console::planTasks(jobs({"set CORVEX_IN_DIR=gone", "Corvex5"}), run, 1, root)),
              "job1: the model folder \"" + root + "/gone\" does not exist");
    EXPECT_EQ(console::checkFolders(
                  console::planTasks(jobs({"set CORVEX_OUT_DIR=file", "Corvex5"}), run, 1, root)),
              "job1: the output folder \"" + root + "/file\" is not a folder");
}

TEST_F(ConsoleFolderCheck, ARunWritesOnlyReportsNoOtherRunClaims) {
    const std::string out = (root_ / "OUT").string();
    const console::Folders run{(root_ / "IN").string(), out};
    // Each row needs a fresh plan because claiming changes the folders of the tasks in it. Two
    // replications give the folders job1-rep1 and job1-rep2.
    const auto plan = [&] { return console::planTasks(jobs({"Corvex5 -out a"}), run, 2, "/w"); };
    const auto write = [&](const std::string& name, const std::string& text) {
        std::filesystem::create_directories((root_ / "OUT" / name).parent_path());
        std::ofstream(root_ / "OUT" / name) << text;
    };
    // Rows of this table tell a claim which tasks the run has already done. The command line in
    // them has a leading apostrophe, which is not part of it: the message about other flags quotes
    // the line without one.
    const std::string heading = "run id,time,host,job,replication,seed,status,error,command "
                                "line,input folder,output folder\n";
    using console::Claimant;
    // When moves is true, the reports go to OUT/run1 instead of OUT. A run moves if a report it
    // would write exists and the table does not show it as its own, or if another run holds the
    // folder. An array task decides nothing itself: it follows the folder run1 if that exists and
    // otherwise stays, even where a run would have moved.
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files; // made before the plan
        Claimant claimant;
        bool otherRunWriting;
        bool moves;
        std::string error;
    } cases[] = {
        {"a first run", {}, Claimant::Run, false, false, ""},
        {"a report of another name", {{"job1-rep1/b.out", "x"}}, Claimant::Run, false, false, ""},
        {"the same report of an earlier run",
         {{"job1-rep2/a.out", "x"}},
         Claimant::Run,
         false,
         true,
         ""},
        {"its own report, resumed",
         {{"job1-rep2/a.out", "x"},
          {"summary.csv", heading + "run1,t,h,1,1,1,ok,,'-out a -in_strt lot_sequence.strt,,\n"}},
         Claimant::Run,
         false,
         false,
         ""},
        {"its own run resumed under other flags",
         {{"summary.csv", heading + "run1,t,h,1,1,1,ok,,'-out b -in_strt lot_sequence.strt,,\n"}},
         Claimant::Run,
         false,
         false,
         "run run1 ran job 1 as \"-out b -in_strt lot_sequence.strt\"; this call would run it as "
         "\"-out a -in_strt lot_sequence.strt\""},
        {"another run writing into the folder now", {}, Claimant::Run, true, true, ""},
        {"a submission beside a running run", {}, Claimant::Submission, true, true, ""},
        {"a submission into a free folder", {}, Claimant::Submission, false, false, ""},
        {"an array task finds no folder of its run",
         {{"job1-rep2/a.out", "x"}},
         Claimant::ArrayTask,
         false,
         false,
         ""},
        {"an array task finds it",
         {{"run1/job1-rep2/a.out", "x"}},
         Claimant::ArrayTask,
         false,
         true,
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Claims leave folders and files behind, and these would count as earlier reports in the
        // next row.
        std::filesystem::remove_all(root_ / "OUT");
        std::filesystem::create_directories(root_ / "OUT");
        for (const auto& [name, text] : c.files)
            write(name, text);
        // Holding the lock of OUT plays the part of the other run. The hold has to last to the end
        // of the row, since the lock is tried again below.
        std::optional<console::FolderHold> other;
        if (c.otherRunWriting) {
            other.emplace(console::tableLockOf(out));
            ASSERT_TRUE(other->held());
        }
        console::Plan p = plan();
        const console::FolderClaims claims = console::claimReportFolders(p, "run1", c.claimant);
        if (!c.error.empty()) {
            // A refused claim is finished here, as the folder checks below hold only for a claim
            // that succeeded.
            EXPECT_NE(claims.error.find(c.error), std::string::npos) << claims.error;
            continue;
        }
        EXPECT_EQ(claims.error, "");
        // A move is told in one of two lists, depending on its cause: a run that is writing now,
        // or reports left from before.
        const std::vector<std::string> told = c.otherRunWriting ? claims.busy : claims.earlierRuns;
        // An array task moves without a word, since the folder was settled before it started.
        const bool saysSo = c.moves && c.claimant != Claimant::ArrayTask;
        EXPECT_EQ(told,
                  saysSo ? std::vector<std::string>{out + "/run1"} : std::vector<std::string>{});
        EXPECT_EQ(std::filesystem::is_directory(out + "/run1"), c.moves);
        EXPECT_EQ(p.tasks[1].outputFolder, out + (c.moves ? "/run1" : "") + "/job1-rep2");
        EXPECT_EQ(p.tasks[0].outputFolder, out + (c.moves ? "/run1" : "") + "/job1-rep1");
        // Even when the reports move, the summary stays in OUT, so runs with different folders
        // still share one table.
        EXPECT_EQ(p.tasks[0].summaryFolder, out);
        // A run writing straight into the folder keeps others out while it holds its claim.
        const bool holds = !c.moves && c.claimant != Claimant::ArrayTask;
        EXPECT_EQ(claims.holds.size(), holds ? 1u : 0u);
        // The lock can be taken here only if neither this claim nor the other run holds it. A run
        // that moved aside leaves it free for others, because it no longer writes straight into
        // OUT.
        EXPECT_EQ(console::FolderHold(console::tableLockOf(out)).held(), !holds && !other);
        // A submission's claim outlives it in the reports' names.
        if (c.claimant == Claimant::Submission && !c.moves) {
            // The second task's report name already exists although nothing has run. A later run
            // finds it there and moves aside, as in the row with an earlier run's report.
            EXPECT_TRUE(std::filesystem::is_regular_file(p.tasks[1].outputFolder + "/a.out"));
        }
    }
}

} // namespace
