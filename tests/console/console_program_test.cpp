// The Corvex5 program as a user runs it: on the demo fab, with batch files, replications,
// bad input, a terminal and an interruption.
#include "csv.h"
#include "job_figures.h"
#include "summary.h"
#include "summary_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <pty.h>
#include <set>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using console::RunRow;

// Bounds the wait for one process, in waitFor() and in the tests' own polling loops. It is a guard
// against hanging, not a measure of speed.
constexpr auto kLongestRun = std::chrono::seconds(240);

// How one run ended and what it printed. The exit code is the one waitFor() gives, so -1 also
// stands for a run that was killed for taking too long. runOnTerminal() leaves err empty, since a
// terminal carries both streams mixed.
struct Finished {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Passes on the text and drops the reader's error, so a test judges by the text alone.
std::string fileText(const fs::path& path) {
    return console::readPlainFile(path.string(), console::kMaxSummaryBytes).text;
}

// Waits for the process within kLongestRun, so that a hanging program fails the test.
int waitFor(pid_t pid) {
    // A steady clock, so that setting the system time neither cuts the wait short nor stretches
    // it.
    const auto deadline = std::chrono::steady_clock::now() + kLongestRun;
    int status = 0;
    // WNOHANG makes waitpid return 0 while the process still runs; a blocking call would leave no
    // chance to look at the deadline.
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        // SIGKILL cannot be ignored, so the blocking wait after it soon returns and no zombie
        // stays behind.
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            ADD_FAILURE() << "Corvex5 did not end within " << kLongestRun.count() << " s";
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A death by signal is given as a shell gives it, 128 plus the number: SIGTERM is 15 and
    // becomes 143. A process that exits with status 143 by itself cannot be told apart from that.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// In the child: the working folder, no folder variables of the caller, then the program.
[[noreturn]] void execProgram(const fs::path& folder, const std::vector<std::string>& arguments) {
    // _exit and not exit: this is still a fork of the test program, whose exit handlers and
    // buffered output must not run a second time. 126 and the 127 below are the statuses a shell
    // uses when a command cannot be run or found.
    if (::chdir(folder.c_str()) != 0)
        ::_exit(126);
    ::unsetenv("CORVEX_IN_DIR");
    ::unsetenv("CORVEX_OUT_DIR");
    // execv takes pointers to non-const characters but does not change the strings, hence the
    // casts. The pointers borrow from the arguments, which stay alive because this function does
    // not return.
    std::vector<char*> argv = {const_cast<char*>(CORVEX_CONSOLE)};
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    // execv finds the end of the list by this null pointer.
    argv.push_back(nullptr);
    ::execv(CORVEX_CONSOLE, argv.data());
    ::_exit(127);
}

// Gives a test a folder of its own with an empty OUT in it and starts the real program there, so
// relative paths in arguments and batch files' names resolve below root_. run() and
// runOnTerminal() wait for the end; a test that has to signal the program or its children forks by
// itself and calls execProgram() in the child.
class ConsoleProgram : public testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep tests that run at the same time out of each
        // other's folders.
        root_ = fs::temp_directory_path() /
                ("console_program_test_" + std::to_string(::getpid()) + "_" +
                 testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids are used again, so a folder left by an aborted run could otherwise bring old
        // reports into this test.
        fs::remove_all(root_);
        fs::create_directories(root_ / "OUT");
    }
    void TearDown() override { fs::remove_all(root_); }

    // Standard output and error to files, so that the program sees no terminal.
    Finished run(const std::vector<std::string>& arguments) {
        // Both files lie beside OUT and not in it, so a test can still check that OUT stayed
        // empty. A further call truncates them, while the text of the earlier one lives on in its
        // Finished.
        const fs::path out = root_ / "stdout.txt", err = root_ / "stderr.txt";
        const pid_t pid = ::fork();
        if (pid == 0) {
            // Opened in the child after the fork, which leaves the test program's own descriptors
            // as they were.
            const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(o, STDOUT_FILENO);
            ::dup2(e, STDERR_FILENO);
            execProgram(root_, arguments);
        }
        Finished finished;
        // The files are read after the process has ended, when nothing more is written to them.
        finished.exitCode = waitFor(pid);
        finished.out = fileText(out);
        finished.err = fileText(err);
        return finished;
    }

    // Standard output and error on a pseudo-terminal.
    Finished runOnTerminal(const std::vector<std::string>& arguments) {
        int terminal = -1;
        // A fixed size, so that output fitted to the terminal's width does not depend on where the
        // tests run.
        winsize size{};
        size.ws_col = 120;
        size.ws_row = 40;
        const pid_t pid = ::forkpty(&terminal, nullptr, nullptr, &size);
        if (pid == 0)
            execProgram(root_, arguments);
        Finished finished;
        char bytes[4096];
        // The terminal is drained before the wait, because a program that fills its buffer would
        // block and never end. Once the program's side is closed, read gives 0 or, on Linux, an
        // error, and both end the loop.
        for (ssize_t n; (n = ::read(terminal, bytes, sizeof bytes)) > 0;)
            finished.out.append(bytes, static_cast<std::size_t>(n));
        ::close(terminal);
        finished.exitCode = waitFor(pid);
        return finished;
    }

    // The name may hold folders, which are made on the way. Binary mode keeps line ends and NUL
    // bytes exactly as given; an existing file is replaced.
    fs::path write(const std::string& name, const std::string& content) {
        const fs::path path = root_ / name;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    std::vector<RunRow> rowsOf(const fs::path& summary) {
        const auto read = console::readSummaryCsv(fileText(summary));
        // EXPECT because gtest's ASSERT macros return without a value and do not fit this
        // function. A table that cannot be parsed marks the test as failed, which then goes on
        // with the rows that came back.
        EXPECT_EQ(read.error, "") << summary;
        return read.rows;
    }

    // A copy of the demo fab whose machine-set file has a letter for a number.
    fs::path brokenModel() {
        const fs::path model = root_ / "broken";
        // A copy, because the demo folder itself is read by the other tests.
        fs::copy(CORVEX_DEMO_DIR, model);
        std::string text = fileText(model / "mach_dat.mset");
        std::size_t at = 0;
        for (int line = 1; line < 4; ++line)
            at = text.find('\n', at) + 1;
        at = text.find('\t', text.find('\t', at) + 1) + 1; // the third field of line 4
        text.insert(at, "x");
        write("broken/mach_dat.mset", text);
        return model;
    }

    fs::path root_;
};

// Everything but the wall time, the folders and the command line, which differ by run.
std::map<std::string, double> simulated(const RunRow& row) {
    std::map<std::string, double> figures = row.figures;
    figures.erase("wall_time_s");
    return figures;
}

// A working folder of one's own from the demo fab, which a second copy never writes over.
TEST_F(ConsoleProgram, CopyDemoMakesAWorkingFolderOfItsOwn) {
    const Finished copied = run({"--copy-demo", "fab"});
    ASSERT_EQ(copied.exitCode, 0) << copied.err;
    EXPECT_EQ(fileText(root_ / "fab/IN/mach_dat.mset"),
              fileText(fs::path(CORVEX_DEMO_DIR) / "mach_dat.mset"));
    EXPECT_NE(fileText(root_ / "fab/brindale.bat").find("set CORVEX_OUT_DIR=OUT"),
              std::string::npos);
    // Marks the copy, so that a second --copy-demo writing over it would be noticed.
    std::ofstream(root_ / "fab/IN/mach_dat.mset") << "edited";
    const Finished again = run({"--copy-demo", "fab"});
    // In these tests 125 stands for a call refused before an engine run starts, while 1 stands for
    // work that was tried and failed or stayed incomplete.
    EXPECT_EQ(again.exitCode, 125);
    EXPECT_NE(again.err.find("already holds an IN"), std::string::npos) << again.err;
    EXPECT_EQ(fileText(root_ / "fab/IN/mach_dat.mset"), "edited");
}

TEST_F(ConsoleProgram, OneJobOnTheDemoFab) {
    const Finished f =
        run({"--in", CORVEX_DEMO_DIR, "--out", "OUT", "-t", "20000", "-out", "demo"});
    EXPECT_EQ(f.exitCode, 0) << f.err;
    EXPECT_EQ(f.err, "");
    EXPECT_TRUE(fs::is_regular_file(root_ / "OUT/demo.out"));
    EXPECT_NE(f.out.find("summary job=1 replication=1 status=ok seed=20201 "), std::string::npos)
        << f.out;
    EXPECT_NE(f.out.find(" lots_out="), std::string::npos) << f.out;

    const auto rows = rowsOf(root_ / "OUT/summary.csv");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows[0].ok);
    // The program adds the lot-start file itself when the flags name none. The folders given with
    // --in and --out are not part of the recorded command line.
    EXPECT_EQ(rows[0].commandLine, "-t 20000 -out demo -in_strt lot_sequence.strt");
    EXPECT_GT(rows[0].figures.at("lots_out"), 0);
    // The tail of the cycle times lies above their mean, so this catches the two columns being
    // swapped.
    EXPECT_GT(rows[0].figures.at("product_1_cycle_time_p95_days"),
              rows[0].figures.at("product_1_cycle_time_mean_days"));
    // Every figure of the summary is the engine's own, as its table gives it.
    const console::TableFigures engine = console::readRunTables((root_ / "OUT").string(), "demo");
    ASSERT_EQ(engine.error, "");
    // Guards the loop that follows, which would pass without comparing anything if the tables gave
    // no figures.
    EXPECT_TRUE(engine.figures.contains("wip_mean_lots"));
    for (const auto& [name, value] : engine.figures)
        EXPECT_EQ(rows[0].figures.at(name), value) << name;

    // A log holds no control characters but line ends.
    for (char c : f.out)
        ASSERT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << int(c);
}

TEST_F(ConsoleProgram, ARefusedModelGivesTheEnginesReasonAndNoReport) {
    const fs::path model = brokenModel();
    const Finished f = run({"--in", model.string(), "--out", "OUT", "-t", "1000", "-out", "bad"});
    EXPECT_EQ(f.exitCode, 1);
    EXPECT_NE(f.err.find("job1 failed: the engine refused the job: "), std::string::npos) << f.err;
    EXPECT_NE(f.err.find("mach_dat.mset line 4 field 3"), std::string::npos) << f.err;
    EXPECT_FALSE(fs::exists(root_ / "OUT/bad.out"));
    // A refused job still gets a row, marked as failed, so the table tells of it although no
    // report exists.
    const auto rows = rowsOf(root_ / "OUT/summary.csv");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_FALSE(rows[0].ok);
}

TEST_F(ConsoleProgram, BatchJobsInParallelEqualThemOneByOne) {
    // Set-line folders relative to the batch file's folder, run from another folder; the
    // summary goes beside each job's reports.
    write("runs/fab.bat", std::string("@echo off\r\n") + "set CORVEX_IN_DIR=" + CORVEX_DEMO_DIR +
                              "\r\n"
                              "set CORVEX_OUT_DIR=outA\r\n"
                              "Corvex5 -t 30000 -out a > a.log\r\n"
                              "rem a second seed\r\n"
                              "Corvex5 -t 30000 -seed 3 -out b\r\n"
                              "set CORVEX_OUT_DIR=outB/deeper\r\n"
                              "Corvex5 -t 20000 -d\r\n");
    const Finished f = run({"--batch", "runs/fab.bat", "--jobs", "2"});
    ASSERT_EQ(f.exitCode, 0) << f.err;
    const fs::path outA = root_ / "runs/outA", outB = root_ / "runs/outB/deeper";
    EXPECT_NE(f.out.find("job1: reports in " + outA.string() + "\n"), std::string::npos) << f.out;
    EXPECT_NE(f.out.find("job3: reports in " + outB.string() + "\n"), std::string::npos);
    EXPECT_TRUE(fs::is_regular_file(outA / "a.out"));
    EXPECT_TRUE(fs::is_regular_file(outA / "b.out"));
    // Job 3 has no -out flag, so its report takes the default name.
    EXPECT_TRUE(fs::is_regular_file(outB / "corvex.out"));
    // OUT under the working folder is the default place; with set lines in the batch file nothing
    // may go there.
    EXPECT_FALSE(fs::exists(root_ / "OUT/summary.csv"));
    // The jobs write into two folders and so into two tables: jobs 1 and 2 into outA, job 3 into
    // outB/deeper. Rows come in the order in which jobs end, hence the sort, after which index i
    // holds job i + 1.
    std::vector<RunRow> parallel = rowsOf(outA / "summary.csv");
    ASSERT_EQ(parallel.size(), 2u);
    parallel.push_back(rowsOf(outB / "summary.csv").at(0));
    std::sort(parallel.begin(), parallel.end(),
              [](const RunRow& a, const RunRow& b) { return a.job < b.job; });
    EXPECT_EQ(parallel[1].seed, 3u);
    EXPECT_EQ(parallel[2].outputFolder, outB.string());

    // One job at a time adds its row to the same tables, under a run id of its own.
    for (int job = 1; job <= 3; ++job) {
        SCOPED_TRACE(job);
        const Finished one = run({"--batch", "runs/fab.bat", "--job", std::to_string(job)});
        ASSERT_EQ(one.exitCode, 0) << one.err;
        const RunRow& p = parallel[static_cast<std::size_t>(job - 1)];
        const auto rows = rowsOf(fs::path(p.outputFolder) / "summary.csv");
        // A run adds its rows at the end, so the last one belongs to the run just made.
        const RunRow& last = rows.back();
        EXPECT_EQ(last.job, job);
        EXPECT_NE(last.runId, p.runId);
        EXPECT_EQ(last.seed, p.seed);
        EXPECT_EQ(last.commandLine, p.commandLine);
        // The folder already holds the first run's reports: this run's go beside them.
        EXPECT_EQ(last.outputFolder, p.outputFolder + "/" + last.runId);
        // Exact equality of the doubles is meant: the same flags and seed must give the same
        // figures whether a job runs beside others or alone.
        EXPECT_EQ(simulated(last), simulated(p));
    }
    // outA has two rows from the parallel run and one each from jobs 1 and 2 run singly, which
    // makes 4; outB has one of each kind, which makes 2.
    EXPECT_EQ(rowsOf(outA / "summary.csv").size(), 4u);
    EXPECT_EQ(rowsOf(outB / "summary.csv").size(), 2u);

    // --out wins over the set lines: reports and summary in one folder.
    const Finished all = run({"--batch", "runs/fab.bat", "--out", "together", "--quiet"});
    ASSERT_EQ(all.exitCode, 0) << all.err;
    EXPECT_TRUE(fs::is_regular_file(root_ / "together/a.out"));
    EXPECT_TRUE(fs::is_regular_file(root_ / "together/corvex.out"));
    EXPECT_EQ(rowsOf(root_ / "together/summary.csv").size(), 3u);
}

TEST_F(ConsoleProgram, NoRunLosesTheRowsOfAnother) {
    const std::vector<std::string> job = {"--in", CORVEX_DEMO_DIR, "--quiet", "-t", "2000"};
    // Takes the extra arguments by value and puts the common ones in front of them, so `job`
    // itself stays as it is for the next call.
    const auto with = [&](std::vector<std::string> more) {
        more.insert(more.begin(), job.begin(), job.end());
        return more;
    };
    // This run names no --run-id and gets one from the program; it is the fourth run counted
    // below.
    ASSERT_EQ(run(job).exitCode, 0);
    ASSERT_EQ(run(with({"--replications", "3", "--run-id", "reps"})).exitCode, 0);
    // Replication 2 again: only its row of that run is replaced.
    ASSERT_EQ(run(with({"--replications", "3", "--replication", "2", "--run-id", "reps"})).exitCode,
              0);
    // Two programs at once into one folder.
    const pid_t a = ::fork();
    // The child does not come back from execProgram(), so the parent alone goes on and starts b
    // while a is running.
    if (a == 0)
        execProgram(root_, with({"--replications", "4", "--jobs", "2", "--run-id", "a"}));
    const Finished b = run(with({"--replications", "4", "--jobs", "2", "--run-id", "b"}));
    EXPECT_EQ(waitFor(a), 0);
    EXPECT_EQ(b.exitCode, 0) << b.err;

    const auto rows = rowsOf(root_ / "OUT/summary.csv");
    std::map<std::string, int> perRun;
    for (const RunRow& row : rows)
        ++perRun[row.runId];
    // The first run has 1 row, reps 3, a and b 4 each. reps stays at 3 although its replication 2
    // ran twice, because the second row took the place of the first.
    ASSERT_EQ(perRun.size(), 4u);
    EXPECT_EQ(perRun["reps"], 3);
    EXPECT_EQ(perRun["a"], 4);
    EXPECT_EQ(perRun["b"], 4);
    EXPECT_FALSE(rows.front().host.empty());
    // The length of a time written like 2026-01-01T00:00:00Z.
    EXPECT_EQ(rows.front().time.size(), 20u);
    const auto stats = csv::records(fileText(root_ / "OUT/summary_stats.csv"));
    ASSERT_TRUE(stats);
    // One heading, then three rows for each run with several replications: the mean, the standard
    // deviation and the half-width of the interval. The first run has a single replication and
    // gets none, so 10 records in all.
    EXPECT_EQ(stats->size(), 1u + 3 * 3); // reps, a and b
}

TEST_F(ConsoleProgram, RunsAtOnceIntoOneFolderWriteOnlyTheirOwnReports) {
    const std::string demo = CORVEX_DEMO_DIR;
    const std::vector<std::string> common = {"--in", demo, "--out", "SHARED", "--quiet"};
    // The seeds 100 and 200 lie far enough apart that six replications, 100 to 105 and 200 to 205,
    // share none. A report that came from the other program would therefore show in the figures.
    const struct {
        const char* what;
        std::vector<std::string> a, b;
        std::size_t rows; // 0: a search, which writes no rows
    } cases[] = {
        {"one job each",
         {"-t", "20000", "-seed", "100", "--run-id", "A"},
         {"-t", "20000", "-seed", "200", "--run-id", "B"},
         2},
        {"replications in parallel",
         {"-t", "20000", "-seed", "100", "--replications", "6", "--jobs", "2", "--run-id", "A"},
         {"-t", "20000", "-seed", "200", "--replications", "6", "--jobs", "2", "--run-id", "B"},
         12},
        {"searches of one name",
         {"--optimise", "--iterations", "3", "--seed", "1", "-t", "20000", "-out", "s"},
         {"--optimise", "--iterations", "3", "--seed", "2", "-t", "20000", "-out", "s"},
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts each case without the folder, so that the counts below cover just its own two
        // programs.
        fs::remove_all(root_ / "SHARED");
        pid_t programs[2];
        // Both programs are started before either is waited for, so they overlap in the same
        // folder.
        for (int p = 0; p < 2; ++p) {
            std::vector<std::string> arguments = common;
            // The order matters: the common flags come first and the program's own are appended,
            // so both cases differ in those alone.
            const auto& own = p == 0 ? c.a : c.b;
            arguments.insert(arguments.end(), own.begin(), own.end());
            programs[p] = ::fork();
            if (programs[p] == 0) {
                // The two programs' output would otherwise mix with that of the tests.
                const int null = ::open("/dev/null", O_WRONLY);
                ::dup2(null, STDOUT_FILENO);
                execProgram(root_, arguments);
            }
        }
        for (const pid_t program : programs)
            EXPECT_EQ(waitFor(program), 0);
        if (c.rows == 0) {
            // Both searches ran to their end, each with its own files.
            int logs = 0;
            for (const auto& entry : fs::recursive_directory_iterator(root_ / "SHARED")) {
                // A search keeps the files of its tasks under this name; after a search that went
                // well it must be gone.
                EXPECT_NE(entry.path().filename(), "s_opt.runs");
                if (entry.path().filename() == "s_opt.log") {
                    ++logs;
                    EXPECT_NE(fileText(entry.path()).find("\r\nIterations done:     3\r\n"),
                              std::string::npos);
                }
            }
            // Both searches use -out s, so if they shared a folder one log would replace the other
            // and only one would be found.
            EXPECT_EQ(logs, 2);
            continue;
        }
        // Every row names the folder of its own reports: the engine's tables there give the
        // row's figures, and no two rows share one.
        const auto rows = rowsOf(root_ / "SHARED/summary.csv");
        ASSERT_EQ(rows.size(), c.rows);
        std::set<std::string> folders;
        for (const RunRow& row : rows) {
            SCOPED_TRACE(row.runId + " " + row.outputFolder);
            folders.insert(row.outputFolder);
            // These jobs have no -out flag, so the tables lie under the default report name.
            const console::TableFigures own = console::readRunTables(row.outputFolder, "corvex");
            ASSERT_EQ(own.error, "");
            for (const auto& [name, value] : own.figures)
                EXPECT_EQ(row.figures.at(name), value) << name;
        }
        // The set drops repeated names, so equal sizes mean that no two rows point to the same
        // folder.
        EXPECT_EQ(folders.size(), c.rows);
    }
}

TEST_F(ConsoleProgram, ASummaryCutShortOrWithAByteOrderMarkStillTakesRows) {
    // Written with the program's own writer, so that the table carries the heading the program
    // expects and the cases differ from a whole table just in the way they name.
    RunRow earlier;
    earlier.runId = "earlier";
    earlier.job = earlier.replication = 1;
    earlier.seed = 1;
    earlier.ok = true;
    earlier.commandLine = "-t 100";
    earlier.figures = {{"lots_out", 3}};
    const std::string table = console::summaryCsv({earlier});
    const struct {
        const char* what;
        std::string text;
        // What must end up in summary.csv.torn, empty where nothing is lost: a byte-order mark, or
        // a complete last row that merely lacks its line end, is no torn row.
        std::string torn;
    } cases[] = {
        {"a last row cut short by a full disk", table + "fill10,2026-01-01T00:00:00Z,h,1,1,5,ok,,",
         "fill10,2026-01-01T00:00:00Z,h,1,1,5,ok,,"},
        {"a quoted field cut short", table + "x,t,h,1,2,5,failed,\"the engine",
         "x,t,h,1,2,5,failed,\"the engine"},
        {"a byte-order mark", "\xEF\xBB\xBF" + table, ""},
        {"a last row without its line end", table.substr(0, table.size() - 1), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(root_ / "OUT");
        write("OUT/summary.csv", c.text);
        const Finished f = run({"--in", CORVEX_DEMO_DIR, "--quiet", "-t", "2000"});
        EXPECT_EQ(f.exitCode, 0) << f.err;
        const auto rows = rowsOf(root_ / "OUT/summary.csv");
        // The earlier row and the new one; a torn piece must not be read as a third.
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0].runId, "earlier");
        EXPECT_TRUE(rows[1].ok);
        // Compares two truth values, so the warning has to be there when a piece was cut off and
        // has to be absent when not.
        EXPECT_EQ(f.err.find("was cut short") != std::string::npos, !c.torn.empty()) << f.err;
        // The torn piece is kept word for word, with a line end added.
        EXPECT_EQ(fileText(root_ / "OUT/summary.csv.torn"), c.torn.empty() ? "" : c.torn + "\n");
    }
}

// A tmpfs of its own, filled and freed; needs root.
TEST_F(ConsoleProgram, AFullDiskLeavesTheSummaryWholeAndUsableOnceFreed) {
    const fs::path disk = root_ / "disk";
    fs::create_directories(disk);
    if (::geteuid() != 0 ||
        std::system(
            ("mount -t tmpfs -o size=2m tmpfs '" + disk.string() + "' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "a small tmpfs needs root and mount";
    // The output folder is the small disk itself, so reports and summary compete for the same 2
    // MB.
    const std::vector<std::string> job = {
        "--in", CORVEX_DEMO_DIR, "--out", disk.string(), "--quiet", "-t", "2000"};
    EXPECT_EQ(run(job).exitCode, 0);
    {
        // Every block taken.
        std::ofstream filler(disk / "filler", std::ios::binary);
        const std::string block(4096, 'x');
        // write() returns the stream, which turns false once a write has failed, so the loop needs
        // no body and ends when the disk takes no more.
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size())))
            ;
    }
    // The job cannot write its reports; its failed row goes in whole or not at all.
    EXPECT_NE(run(job).exitCode, 0);
    const auto full = rowsOf(disk / "summary.csv");
    // Two outcomes are allowed: the old row alone, or a second, whole row that says the job
    // failed. An ok row would claim reports the full disk could not take.
    EXPECT_TRUE(full.size() == 1u || (full.size() == 2u && !full[1].ok));
    fs::remove(disk / "filler");
    // A table that cannot take rows is named before any job runs.
    ASSERT_EQ(std::system(("mount -o remount,ro '" + disk.string() + "'").c_str()), 0);
    const Finished readOnly = run(job);
    // A remount as read-only stops root too, which file permissions would not, so the table cannot
    // be opened for writing.
    EXPECT_EQ(readOnly.exitCode, 125);
    EXPECT_NE(readOnly.err.find("Read-only file system"), std::string::npos) << readOnly.err;
    ASSERT_EQ(std::system(("mount -o remount,rw '" + disk.string() + "'").c_str()), 0);
    const Finished freed = run(job);
    EXPECT_EQ(freed.exitCode, 0) << freed.err;
    const auto rows = rowsOf(disk / "summary.csv");
    // The last row is the one of the run after the space was freed.
    EXPECT_TRUE(!rows.empty() && rows.back().ok);
    // The folder has to be unmounted before TearDown, since a mount point cannot be removed while
    // in use.
    EXPECT_EQ(std::system(("umount '" + disk.string() + "'").c_str()), 0);
}

TEST_F(ConsoleProgram, FirstUsesGetHelpAndSoundAnswers) {
    // A submission made by hand: latest names the run sub, whose list holds one task. No task
    // summary exists, so a collection finds 0 of 1.
    write("OUT/slurm/latest", "sub");
    write("OUT/slurm/sub/tasks.txt", "run-id sub\njob1 1 1\n");
    const struct {
        const char* what;
        std::vector<std::string> arguments;
        int exitCode;
        std::string out;
        std::string err;
    } cases[] = {
        {"-h", {"-h"}, 0, "Usage:\n", ""},
        {"-h after engine flags", {"-t", "100", "-h"}, 0, "Usage:\n", ""},
        {"a collection of nothing, accepted",
         {"--collect", "OUT", "--partial"},
         0,
         "Collected 0 of 1 task summaries of run sub; " + (root_ / "OUT/summary.csv").string() +
             " is left as it was\n",
         "job1 left no summary"},
        {"a collection of nothing", {"--collect", "OUT"}, 1, "Collected 0 of 1", "incomplete"},
        {"the collection of another run",
         {"--collect", "OUT", "--run-id", "other"},
         125,
         "",
         "No Slurm submission in " + (root_ / "OUT/slurm/other").string()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Finished f = run(c.arguments);
        EXPECT_EQ(f.exitCode, c.exitCode) << f.err;
        // Help is recognised by its start and the collection's message by its end, as other lines
        // may stand before it. An empty expected text matches whatever was printed, which leaves
        // the exit code and the other checks to decide.
        EXPECT_TRUE(f.out.starts_with(c.out) || f.out.ends_with(c.out)) << f.out;
        EXPECT_NE(f.err.find(c.err), std::string::npos) << f.err;
        // None of these calls may start the engine or touch the table, not even the collection
        // that is accepted with nothing in it.
        EXPECT_FALSE(fs::exists(root_ / "OUT/summary.csv"));
        EXPECT_FALSE(fs::exists(root_ / "OUT/corvex.out"));
    }
}

TEST_F(ConsoleProgram, APluginThatCannotBeLoadedIsNamedBeforeAnythingRuns) {
    // The program and the engine in a folder without the plug-in.
    const fs::path bin = root_ / "bin";
    fs::create_directories(bin);
    // Enough to start the program and its engine; what is left out is the plug-in that -d needs.
    for (const char* name : {"Corvex5", "libCorvex5.so", "libwmsg.so"})
        fs::copy_file(fs::path(CORVEX_CONSOLE).parent_path() / name, bin / name);
    const fs::path err = root_ / "stderr.txt";
    // Forks by itself, because execProgram() starts the built program and here the copy in bin has
    // to run, which looks for the plug-in in its own folder.
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(e, STDERR_FILENO);
        const std::string program = (bin / "Corvex5").string();
        std::vector<std::string> arguments = {program, "--in", CORVEX_DEMO_DIR, "-d", "-t", "100"};
        std::vector<char*> argv;
        // By reference, so that the pointers lead into the vector's own strings; a loop over
        // copies would leave them dangling.
        for (std::string& a : arguments)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (::chdir(root_.c_str()) == 0)
            ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    EXPECT_EQ(waitFor(pid), 125);
    EXPECT_NE(fileText(err).find("-d dispatches with the plug-in beside the engine, which cannot "
                                 "be loaded: "),
              std::string::npos)
        << fileText(err);
    // SetUp made OUT, so it is there but must hold nothing: the missing plug-in is found before a
    // report or a row is written.
    EXPECT_TRUE(fs::is_empty(root_ / "OUT"));
}

TEST_F(ConsoleProgram, AnEngineWarningIsToldOnce) {
    // A warm-up as long as the run is refused without --lenient, so the flag is needed to get as
    // far as the warning.
    const Finished f = run({"--in", CORVEX_DEMO_DIR, "--lenient", "-t", "100", "-use", "100"});
    const std::string warning = "Warning: the warm-up (-use 100 min) is not shorter";
    const auto first = f.out.find(warning);
    ASSERT_NE(first, std::string::npos) << f.out;
    // The search goes on one character after the first hit, so a second copy of the warning
    // anywhere later is found.
    EXPECT_EQ(f.out.find(warning, first + 1), std::string::npos) << f.out;
}

TEST_F(ConsoleProgram, ADataSetJobNamesNoLotStartFile) {
    const fs::path dataSet = fs::path(SMT2020_DATA_DIR) / "SMT2020_HVLM";
    // The data set is not part of the demo, so the test is skipped where it is not installed.
    if (!fs::is_directory(dataSet))
        GTEST_SKIP() << "no SMT2020 data set in " << SMT2020_DATA_DIR;
    const Finished f =
        run({"--in", SMT2020_DATA_DIR, "--quiet", "-smt", "SMT2020_HVLM", "-t", "10"});
    ASSERT_EQ(f.exitCode, 0) << f.err;
    // Unlike a job on the demo fab, a data-set job gets no -in_strt added, since the expected line
    // holds the given flags and nothing else.
    EXPECT_EQ(rowsOf(root_ / "OUT/summary.csv").at(0).commandLine, "-smt SMT2020_HVLM -t 10");
}

TEST_F(ConsoleProgram, JobsWritingTheSameReportGetFoldersOfTheirOwn) {
    // None of the three lines has -out, so all would write corvex.out. The second also names a
    // machine-set file that does not exist and fails.
    write("twice.bat", "Corvex5 -t 5000\nCorvex5 -t 5000 -in_mset missing.mset\nCorvex5 -t 5000\n");
    const Finished f = run({"--batch", "twice.bat", "--in", CORVEX_DEMO_DIR, "--out", "OUT"});
    // The failed job does not stop the others; the exit status counts it.
    EXPECT_EQ(f.exitCode, 1) << f.err;
    EXPECT_NE(f.err.find("job2 failed: the engine refused the job: "), std::string::npos);
    EXPECT_FALSE(fs::exists(root_ / "OUT/corvex.out"));
    // Jobs 1 and 3 have the same flags, so their reports must be equal to the byte. The next check
    // rules out that both texts are merely empty.
    EXPECT_EQ(fileText(root_ / "OUT/job1/corvex.out"), fileText(root_ / "OUT/job3/corvex.out"));
    EXPECT_NE(fileText(root_ / "OUT/job1/corvex.out"), "");
    // Rows are added as the jobs end.
    auto rows = rowsOf(root_ / "OUT/summary.csv");
    std::sort(rows.begin(), rows.end(),
              [](const RunRow& a, const RunRow& b) { return a.job < b.job; });
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_TRUE(rows[0].ok);
    EXPECT_FALSE(rows[1].ok);
    EXPECT_TRUE(rows[2].ok);
}

TEST_F(ConsoleProgram, ReplicationsGiveDistinctSeedsAndTheirStatistics) {
    const Finished f = run({"--in", CORVEX_DEMO_DIR, "--out", "OUT", "--replications", "5",
                            "--quiet", "-t", "20000", "-seed", "50"});
    ASSERT_EQ(f.exitCode, 0) << f.err;
    const auto rows = rowsOf(root_ / "OUT/summary.csv");
    ASSERT_EQ(rows.size(), 5u);
    std::set<uint64_t> seeds;
    for (const RunRow& row : rows) {
        seeds.insert(row.seed);
        EXPECT_TRUE(fs::is_regular_file(
            root_ / "OUT" / ("job1-rep" + std::to_string(row.replication)) / "corvex.out"));
    }
    // Replication r runs with the given seed plus r - 1, so five replications from 50 take 50 to
    // 54.
    EXPECT_EQ(seeds, (std::set<uint64_t>{50, 51, 52, 53, 54}));
    // Were the figures equal, the seed would have no effect and the statistics below would
    // describe one run five times.
    EXPECT_NE(simulated(rows[0]), simulated(rows[1]));

    // The statistics rows against a computation from the five rows.
    const auto records = csv::records(fileText(root_ / "OUT/summary_stats.csv"));
    ASSERT_TRUE(records);
    // The heading and the three rows of the only job: mean, standard deviation and half-width, in
    // this order.
    ASSERT_EQ(records->size(), 1u + 3);
    const std::vector<std::string>& heading = records->front();
    ASSERT_EQ(heading[3], "replications");
    EXPECT_EQ((*records)[1][3], "5");
    // The figures start at column 5 when no flag is varied; the columns before it describe the
    // row.
    for (std::size_t column = 5; column < heading.size(); ++column) {
        const std::string& name = heading[column];
        SCOPED_TRACE(name);
        double sum = 0;
        for (const RunRow& row : rows)
            sum += row.figures.at(name);
        const double mean = sum / 5;
        double squares = 0;
        for (const RunRow& row : rows)
            squares += std::pow(row.figures.at(name) - mean, 2);
        // A sample's standard deviation, so the squares of 5 values are divided by 4.
        const double sd = std::sqrt(squares / 4);
        EXPECT_EQ((*records)[1][2], "mean");
        EXPECT_NEAR(std::stod((*records)[1][column]), mean, 1e-4);
        EXPECT_NEAR(std::stod((*records)[2][column]), sd, 1e-4);
        // 2.776445105 is the two-sided 95 % value of Student's t distribution for 4 degrees of
        // freedom, that is 5 replications less one. The third row is therefore the half-width of
        // the 95 % confidence interval of the mean.
        EXPECT_NEAR(std::stod((*records)[3][column]), 2.776445105 * sd / std::sqrt(5.0), 1e-4);
    }
}

TEST_F(ConsoleProgram, ASweepComparesItsCombinationsInOneTable) {
    // The -t 3000 among the job's own flags is replaced by the values of --vary; it must not
    // appear as a combination of its own.
    const std::vector<std::string> sweep = {
        "--in",   CORVEX_DEMO_DIR, "--quiet", "-t",        "3000",           "-out", "sw",
        "--vary", "-t=3000,6000",  "--vary",  "-seed=1,3", "--replications", "2"};
    const Finished f = run(sweep);
    ASSERT_EQ(f.exitCode, 0) << f.err;
    const auto rows = rowsOf(root_ / "OUT/summary.csv");
    // Two values of -t times two of -seed make 4 jobs, and 2 replications of each make 8 rows.
    ASSERT_EQ(rows.size(), 8u);
    const std::vector<std::string> heading =
        csv::records(fileText(root_ / "OUT/summary.csv"))->front();
    // A varied flag gets exactly one column, however many jobs vary it.
    EXPECT_EQ(std::count(heading.begin(), heading.end(), "-t"), 1);
    EXPECT_EQ(std::count(heading.begin(), heading.end(), "-seed"), 1);
    std::set<std::string> folders;
    for (const RunRow& row : rows) {
        SCOPED_TRACE(row.job);
        // The flag of the first --vary changes slowest: jobs 1 and 2 have -t 3000, jobs 3 and 4
        // have 6000, while -seed goes 1, 3, 1, 3.
        const std::string t = row.job <= 2 ? "3000" : "6000";
        const uint64_t seed = row.job % 2 == 1 ? 1 : 3;
        EXPECT_EQ(row.varied, (std::vector<std::pair<std::string, std::string>>{
                                  {"-t", t}, {"-seed", std::to_string(seed)}}));
        // Replications count on from the seed of their combination: seed 3 runs with 3 and 4.
        EXPECT_EQ(row.seed, seed + static_cast<uint64_t>(row.replication - 1));
        EXPECT_NE(row.commandLine.find("-t " + t + " "), std::string::npos) << row.commandLine;
        EXPECT_TRUE(fs::is_regular_file(fs::path(row.outputFolder) / "sw.out")) << row.outputFolder;
        folders.insert(row.outputFolder);
    }
    EXPECT_EQ(folders.size(), 8u);
    // One statistics row per job, i.e. per combination, with its values.
    const auto stats = csv::records(fileText(root_ / "OUT/summary_stats.csv"));
    ASSERT_TRUE(stats);
    ASSERT_EQ(stats->size(), 1u + 4 * 3);
    // The varied flags stand right after the five fixed columns, so here the figures start at
    // column 7.
    EXPECT_EQ(std::vector<std::string>((*stats)[0].begin() + 5, (*stats)[0].begin() + 7),
              (std::vector<std::string>{"-t", "-seed"}));
    // Columns 1 to 6 of the mean rows, from the job's number to the two varied values. As a set
    // they can be compared whatever order the rows have.
    std::set<std::vector<std::string>> means;
    for (const auto& record : *stats)
        if (record[2] == "mean")
            means.insert(std::vector<std::string>(record.begin() + 1, record.begin() + 7));
    EXPECT_EQ(means, (std::set<std::vector<std::string>>{{"1", "mean", "2", "2", "3000", "1"},
                                                         {"2", "mean", "2", "2", "3000", "3"},
                                                         {"3", "mean", "2", "2", "6000", "1"},
                                                         {"4", "mean", "2", "2", "6000", "3"}}));

    // The same sweep again keeps the first one's reports and says where its own went.
    const fs::path first = root_ / "OUT/job1-rep1/sw.out";
    // Marks a report of the first sweep, so that the second one writing over it would be noticed.
    std::ofstream(first, std::ios::app) << "kept";
    std::vector<std::string> loud = sweep;
    // The checks below read the messages that tell where the reports go, so this time the program
    // must not be quiet.
    std::erase(loud, "--quiet");
    const Finished again = run(loud);
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_TRUE(fileText(first).ends_with("kept"));
    const auto all = rowsOf(root_ / "OUT/summary.csv");
    ASSERT_EQ(all.size(), 16u);
    // The second run's reports go into a folder named after its run id, below the output folder
    // that was already in use.
    const fs::path own = root_ / "OUT" / all.back().runId;
    EXPECT_NE(again.out.find((root_ / "OUT").string() +
                             " holds reports of an earlier run; this run's reports go to " +
                             own.string() + "\n"),
              std::string::npos)
        << again.out;
    EXPECT_NE(again.out.find("job3 (-t 6000 -seed 1): reports in " + own.string() + "/job3-rep*\n"),
              std::string::npos)
        << again.out;
    // The first 8 rows are those of the earlier sweep, the rest belong to this one.
    for (std::size_t i = 8; i < all.size(); ++i) {
        const fs::path folder = all[i].outputFolder;
        EXPECT_EQ(folder.parent_path(), own);
        EXPECT_TRUE(fs::is_regular_file(folder / "sw.out")) << folder;
    }
}

TEST_F(ConsoleProgram, BadInputIsNamedBeforeAnythingRuns) {
    // The length is given because a plain C string would end at the NUL: 12 characters, the NUL
    // and the line end make 14.
    write("binary.bat", std::string("Corvex5 -t 5\0\n", 14));
    write("none.bat", "@echo off\nrem nothing to run\n");
    write("gone.bat", "set CORVEX_IN_DIR=nowhere\nCorvex5 -t 5\n");
    write("long.bat", "Corvex5 -out " + std::string(1 << 20, 'x') + "\n");
    write("flags.bat", "Corvex5 -t 100\nrem\nCorvex5 -t 100 -sed 7\n");
    // A plain file under this name, so that no folder can be made below it.
    write("notafolder", "");
    const std::string demo = CORVEX_DEMO_DIR;
    const struct {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{"--in", "nowhere", "-t", "5"},
         "the model folder \"" + (root_ / "nowhere").string() + "\" does not exist"},
        {{"--in", demo, "--out", "notafolder/sub", "-t", "5"},
         "the output folder \"" + (root_ / "notafolder/sub").string() + "\" cannot be made"},
        {{"--in", demo, "-sed", "7"}, "the engine flags: unknown flag -sed; did you mean -seed?"},
        {{"--in", demo, "-t1000"}, "unknown flag -t1000; did you mean -t 1000"},
        {{"--in", demo, "-t", "50,000"}, "the value \"50,000\" of -t is no whole number"},
        {{"--in", demo, "-t", "100", "-use", "100"}, "-use 100 is not shorter than -t 100"},
        {{"--in", demo, "-smt", "SMT2020_NONE"}, "there is no data set folder"},
        {{"--in", demo, "--batch", "flags.bat"}, "job 2 (line 3 of flags.bat): unknown flag -sed"},
        {{"--in", demo, "--batch", "missing.bat"},
         "Cannot read the batch file: missing.bat does not exist."},
        {{"--in", demo, "--batch", "OUT"},
         "Cannot read the batch file: OUT is a folder, not a file."},
        {{"--in", demo, "--batch", "binary.bat"}, "binary.bat holds a NUL byte"},
        {{"--in", demo, "--batch", "none.bat"}, "no engine line"},
        // --in would win over the set line.
        {{"--batch", "gone.bat"},
         "the model folder \"" + (root_ / "nowhere").string() + "\" does not exist"},
        {{"--in", demo, "--batch", "long.bat"}, "the engine takes at most 255"},
        {{"--in", demo, "--batch", "none.bat", "--job", "0"}, "--job needs a whole number"},
        {{"--in", demo, "--batch", "gone.bat", "--job", "2"}, "There is no job 2"},
        {{"--in", demo, "-t", "100", "--vary", "-rnk=fifo,cr"},
         "the engine flags with -rnk fifo (--vary): unknown flag -rnk; did you mean -rank?"},
        {{"--in", demo, "--vary", "-t=100,1x"},
         "with -t 1x (--vary): the value \"1x\" of -t is no whole number"},
        {{"--in", demo, "--vary", "-t=100, 200"}, "holds a blank"},
        // Hostile names: control characters are refused and shown escaped, never sent to the
        // terminal.
        {{"--in", demo, "-t", "100", "-in_strt", "lot\x1b[2Jstarts"},
         "the name \"lot\\x1b[2Jstarts\" of -in_strt holds a control character"},
        {{"--in", demo, "-out", "a\tb"}, "the name \"a\\x09b\" of -out holds a control character"},
        {{"--in", demo, "-smt", "SMT2020_HVLM", "-reading", "transport\x1b[31m=on"},
         "transport\\x1b[31m"},
        {{"--in", demo, "--\x1b]0;title\x07"}, "Unknown option --\\x1b]0;title\\x07"},
        {{"--in", demo, "--replicatons", "3"}, "did you mean --replications?"},
        {{"--in", demo, "-smt", "/data/SMT2020_HVLM"},
         "give the folder that holds the data set to --in and its name to -smt: --in /data "
         "-smt SMT2020_HVLM"},
        // One command line asks for more runs than a call makes.
        {{"--in", demo, "--vary",
          "-out=" +
              [] {
                  // v0 to v100 are 101 values, which with 1000 replications make 101000 runs. One
                  // value less would give exactly 100000, which the limit still allows.
                  std::string values = "v0";
                  for (int i = 1; i <= 100; ++i)
                      values += ",v" + std::to_string(i);
                  return values;
              }(),
          "--replications", "1000"},
         "make 101000 engine runs, more than the 100000 one call runs"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const Finished f = run(c.arguments);
        EXPECT_EQ(f.exitCode, 125);
        EXPECT_NE(f.err.find(c.message), std::string::npos) << f.err;
        EXPECT_LT(f.err.size(), 2000u); // a long refused line is cut
        // The refused names reach the message in escaped form; a raw escape character could change
        // the terminal that shows it.
        EXPECT_EQ(f.err.find('\x1b'), std::string::npos);
        // Not even a summary may exist, which shows that the refusal came before the first run.
        EXPECT_TRUE(fs::is_empty(root_ / "OUT"));
    }
}

TEST_F(ConsoleProgram, LenientRunsAndLinesThatLookLikeJobsAreNamed) {
    write("old.bat", "Corvex5 -t 2000 -sed 7\ncorvex5 -t 1\n  Corvex5 -t 1\nREM Corvex5 -t 1\n"
                     "Corvex5 -t 2000 -in_strt missing.strt\n");
    const Finished f = run({"--batch", "old.bat", "--in", CORVEX_DEMO_DIR, "--lenient"});
    // The lot-start file does not exist: job 2 fails.
    EXPECT_EQ(f.exitCode, 1) << f.err;
    for (int line : {2, 3, 4})
        EXPECT_NE(f.err.find("warning: line " + std::to_string(line) +
                             " of old.bat looks like an engine line but is none"),
                  std::string::npos)
            << f.err;
    // Without --lenient this flag would refuse the whole batch; here it is reported as ignored and
    // job 1 runs.
    EXPECT_NE(f.err.find("unknown flag -sed; did you mean -seed? "), std::string::npos);
    EXPECT_NE(f.err.find("(ignored: --lenient)"), std::string::npos);
    EXPECT_NE(f.err.find("job2 failed: "), std::string::npos);
    // The job that failed has its row as well, so two jobs give two rows.
    EXPECT_EQ(rowsOf(root_ / "OUT/summary.csv").size(), 2u);
}

TEST_F(ConsoleProgram, ASummaryThatCannotBeWrittenIsAnError) {
    // A folder in the table's place cannot be written as a file by anyone. Taking away write
    // permission would not stop a test run as root.
    fs::create_directories(root_ / "OUT/summary.csv");
    const Finished f = run({"--in", CORVEX_DEMO_DIR, "-t", "100"});
    EXPECT_EQ(f.exitCode, 125);
    EXPECT_NE(f.err.find("summary.csv is not a plain file"), std::string::npos) << f.err;
    // The table is checked before the job runs; a report here would mean that a run was made whose
    // row could not be kept.
    EXPECT_FALSE(fs::exists(root_ / "OUT/corvex.out"));
}

TEST_F(ConsoleProgram, LiveLineOnATerminalOnly) {
    const std::vector<std::string> job = {"--in", CORVEX_DEMO_DIR, "--out", "OUT", "-t", "50000"};
    const Finished terminal = runOnTerminal(job);
    EXPECT_EQ(terminal.exitCode, 0);
    // A carriage return goes back to the start of the line and ESC [K clears the rest of it: the
    // marks of a line that is redrawn in place.
    EXPECT_NE(terminal.out.find("\rjob1  "), std::string::npos);
    EXPECT_NE(terminal.out.find("\x1b[K"), std::string::npos);
    EXPECT_NE(terminal.out.find("summary job=1"), std::string::npos);

    std::vector<std::string> quiet = job;
    quiet.push_back("--quiet");
    const Finished quietTerminal = runOnTerminal(quiet);
    // --quiet takes away the live line but not the summary line checked next.
    EXPECT_EQ(quietTerminal.out.find("\x1b"), std::string::npos);
    EXPECT_NE(quietTerminal.out.find("summary job=1"), std::string::npos);

    const Finished log = run(job);
    // Into a file the progress comes as ordinary lines, without the characters that redraw or move
    // back.
    EXPECT_NE(log.out.find("job1  50%  WIP "), std::string::npos);
    EXPECT_EQ(log.out.find_first_of("\r\x1b\b"), std::string::npos);
}

TEST_F(ConsoleProgram, AnInterruptedRunKeepsWhatFinishedWhole) {
    // Eight jobs with two at a time, so that others are still running or waiting when the first
    // has finished.
    std::string lines;
    for (int job = 1; job <= 8; ++job)
        lines +=
            "Corvex5 -d -seed " + std::to_string(job) + " -out run" + std::to_string(job) + "\n";
    write("eight.bat", lines);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        const int err = ::open((root_ / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(err, STDERR_FILENO);
        execProgram(root_, {"--batch", "eight.bat", "--in", CORVEX_DEMO_DIR, "--out", "OUT",
                            "--jobs", "2", "--run-id", "stopped"});
    }
    // Stopped once the first job has finished, while others run.
    const auto deadline = std::chrono::steady_clock::now() + kLongestRun;
    // The table appears with the first finished job's row, so its presence is the sign to send the
    // signal. The deadline keeps a program that never writes it from holding up the test.
    while (!fs::exists(root_ / "OUT/summary.csv") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ::kill(pid, SIGTERM);
    // Met by a program that dies of the signal as well as by one that exits with 143, since
    // waitFor() gives both alike.
    EXPECT_EQ(waitFor(pid), 128 + SIGTERM);
    // What continues the run is said.
    EXPECT_NE(fileText(root_ / "stderr.txt").find("run stopped (--run-id stopped "),
              std::string::npos);

    const auto rows = rowsOf(root_ / "OUT/summary.csv");
    // At least the job that was waited for, but fewer than the eight asked for, or the signal
    // would have stopped nothing.
    EXPECT_GE(rows.size(), 1u);
    EXPECT_LT(rows.size(), 8u);
    int reports = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root_ / "OUT")) {
        // A .part file is a report still being written; the jobs that were stopped must not leave
        // theirs.
        EXPECT_NE(entry.path().extension(), ".part") << entry.path();
        reports += entry.path().extension() == ".out";
    }
    // Every finished job has its row and its report, and no other job left one.
    EXPECT_EQ(reports, static_cast<int>(rows.size()));
    // Together with the equal counts this ties each row to a report of its own, so no report lacks
    // a row.
    for (const RunRow& row : rows) {
        EXPECT_TRUE(row.ok);
        EXPECT_TRUE(
            fs::is_regular_file(root_ / "OUT" / ("run" + std::to_string(row.job) + ".out")));
    }
}

TEST_F(ConsoleProgram, OptimiserWritesTheWindowsFilesAndAProgressLine) {
    const Finished f = run({"--optimise", "--iterations", "3", "--seed", "1", "--temperature",
                            "5000", "--constant-temperature", "--sa-only", "--in", CORVEX_DEMO_DIR,
                            "--out", "OUT", "-t", "20000", "-out", "opt"});
    EXPECT_EQ(f.exitCode, 0) << f.err;
    // The progress goes to standard error and the result to standard output, so the two can be
    // redirected apart.
    EXPECT_NE(f.err.find("iteration 3/3  best "), std::string::npos) << f.err;
    EXPECT_NE(f.out.find("3 configurations evaluated; best objective "), std::string::npos);
    const std::string data = fileText(root_ / "OUT/opt_opt.data");
    // Two heading lines and one row for each of the three configurations make 5.
    EXPECT_EQ(std::count(data.begin(), data.end(), '\n'), 5) << data;
    EXPECT_TRUE(data.starts_with("Tool count optimization\r\nIter. objective  wafers"));
    const std::string log = fileText(root_ / "OUT/opt_opt.log");
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 16) << log;
    // Most texts include the line ends before and after them, so that a whole line has to match
    // and not just a part of a longer one.
    for (const char* line :
         {"\r\nNo. of iterations:   3\r\n", "\r\nIterations done:     3\r\n",
          "\r\nAnnealing const.:    5000\r\n", "\r\nSimulation duration: 20000\r\n",
          "\r\nCorvex command line: -t 20000 -out opt -in_strt lot_sequence.strt\r\n",
          "\r\nSimulated annealing only.\r\nConstant annealing tmeperature.\r\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << log;
}

TEST_F(ConsoleProgram, OptimiserInputsAndEngineFailuresAreNamed) {
    fs::copy(CORVEX_DEMO_DIR, root_ / "nolimits");
    // The demo fab without the file that a search reads in addition to the model.
    fs::remove(root_ / "nolimits/mach_dat.opti");
    Finished f = run({"--optimise", "--in", "nolimits", "--out", "OUT", "-t", "1000"});
    EXPECT_EQ(f.exitCode, 125);
    EXPECT_NE(f.err.find("Cannot open file"), std::string::npos) << f.err;
    EXPECT_NE(f.err.find("nolimits/mach_dat.opti"), std::string::npos) << f.err;
    // No -out is given, so the log's name would be the bare ending.
    EXPECT_FALSE(fs::exists(root_ / "OUT/_opt.log"));
    // Engine flags are checked by the engine's own reader, as for a job.
    f = run({"--optimise", "--in", CORVEX_DEMO_DIR, "--out", "OUT", "-t", "ten"});
    EXPECT_EQ(f.exitCode, 125);
    EXPECT_NE(f.err.find("-t"), std::string::npos) << f.err;

    // A round an array job cannot hold.
    f = run({"--optimise", "--slurm", "--jobs", "200", "--replications", "10", "--in",
             CORVEX_DEMO_DIR, "--out", "OUT", "-t", "1000"});
    // 200 configurations a round with 10 replications each make 2000 tasks, twice what an array
    // may have.
    EXPECT_EQ(f.exitCode, 125);
    EXPECT_NE(f.err.find("more than the 1000 array tasks"), std::string::npos) << f.err;

    // The engine refuses the model: no search starts, as none starts in the window.
    brokenModel();
    f = run({"--optimise", "--in", "broken", "--out", "OUT", "-t", "1000", "-out", "bad"});
    // Here the engine itself was asked and refused the model, hence 1 and not the 125 of the
    // checks above.
    EXPECT_EQ(f.exitCode, 1);
    EXPECT_NE(f.err.find("mach_dat.mset line 4 field 3"), std::string::npos) << f.err;
    EXPECT_FALSE(fs::exists(root_ / "OUT/bad_opt.data"));
    EXPECT_FALSE(fs::exists(root_ / "OUT/bad_opt.log"));
}

TEST_F(ConsoleProgram, AnInterruptedSearchEndsAfterItsSimulationAndWritesTheLog) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        // So many iterations that the search cannot come to its own end before the signal.
        execProgram(root_, {"--optimise", "--iterations", "100000", "--in", CORVEX_DEMO_DIR,
                            "--out", "OUT", "-t", "20000", "-out", "stop"});
    }
    const auto deadline = std::chrono::steady_clock::now() + kLongestRun;
    // The data file shows that the search is under way; a signal sent earlier could meet the
    // program while it is still starting.
    while (!fs::exists(root_ / "OUT/stop_opt.data") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ::kill(pid, SIGINT);
    // 128 plus 2, the number of SIGINT.
    EXPECT_EQ(waitFor(pid), 130);

    // Every evaluated configuration has its whole row, and the log counts them.
    const std::string data = fileText(root_ / "OUT/stop_opt.data");
    // The text ends with a line end, so the interruption did not cut a row in half.
    ASSERT_TRUE(data.ends_with("\r\n"));
    // Takes off the two heading lines, so that the rest is the number of configurations.
    const auto rows = std::count(data.begin(), data.end(), '\n') - 2;
    EXPECT_GE(rows, 1);
    EXPECT_LT(rows, 100000);
    EXPECT_NE(fileText(root_ / "OUT/stop_opt.log")
                  .find("\r\nIterations done:     " + std::to_string(rows) + "\r\n"),
              std::string::npos);
}

// The first row of a search's data file: objective and wafers.
std::array<long, 2> firstRow(const std::string& data) {
    // Steps past the two heading lines of the file.
    std::size_t at = 0;
    for (int line = 0; line < 2; ++line)
        at = data.find('\n', at) + 1;
    // The iteration is read to get past it and is not returned. Numbers that cannot be read stay
    // 0.
    long iteration = 0, objective = 0, wafers = 0;
    std::sscanf(data.c_str() + at, "%ld %ld %ld", &iteration, &objective, &wafers);
    return {objective, wafers};
}

TEST_F(ConsoleProgram, ParallelSearchesRepeatAndReplicationsGiveTheMean) {
    const std::vector<std::string> search = {
        "--optimise", "--quiet", "--seed",        "5",  "--iterations", "7",    "--jobs",
        "2",          "--in",    CORVEX_DEMO_DIR, "-t", "20000",        "-out", "opt"};
    std::vector<std::string> first = search, second = search;
    // Gives the two copies the same flags and different folders, so that a difference in their
    // files can only come from the search.
    for (auto* arguments : {&first, &second})
        arguments->insert(arguments->end(), {"--out", arguments == &first ? "A" : "B"});
    for (const auto& arguments : {first, second}) {
        const Finished f = run(arguments);
        ASSERT_EQ(f.exitCode, 0) << f.err;
    }
    const std::string data = fileText(root_ / "A/opt_opt.data");
    // Seven configurations and two heading lines make 9. Seven is no multiple of the 2 a round
    // takes, so a round that is not full is covered too.
    EXPECT_EQ(std::count(data.begin(), data.end(), '\n'), 9) << data;
    // Equal to the byte, although parallel processes may end in a different order each time: the
    // order must not steer the search.
    EXPECT_EQ(fileText(root_ / "B/opt_opt.data"), data);
    EXPECT_NE(fileText(root_ / "A/opt_opt.log")
                  .find("\r\nEvaluation:          2 configurations a round in parallel processes, "
                        "each run once with seed 20201\r\n"),
              std::string::npos);
    // The folder for the tasks' files is removed when the search has ended well.
    EXPECT_FALSE(fs::exists(root_ / "A/opt_opt.runs"));
    // A second search of that name into the same folder keeps the first one's files.
    const Finished again = run(first);
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_NE(again.out.find("holds reports of an earlier run"), std::string::npos) << again.out;
    EXPECT_EQ(fileText(root_ / "A/opt_opt.data"), data);

    // The first configuration once with each seed, then twice: the objective is the mean.
    std::vector<std::array<long, 2>> rows;
    for (const std::vector<std::string>& extra : std::vector<std::vector<std::string>>{
             {"-seed", "20201"}, {"-seed", "20202"}, {"--replications", "2", "--jobs", "2"}}) {
        // The number of rows so far names the folder: R0 and R1 for the two seeds, R2 for the
        // replications.
        const std::string folder = "R" + std::to_string(rows.size());
        std::vector<std::string> arguments = {"--optimise", "--quiet",       "--iterations", "1",
                                              "--in",       CORVEX_DEMO_DIR, "--out",        folder,
                                              "-t",         "20000",         "-out",         "opt"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        const Finished f = run(arguments);
        ASSERT_EQ(f.exitCode, 0) << f.err;
        rows.push_back(firstRow(fileText(root_ / folder / "opt_opt.data")));
    }
    // If both seeds gave the same number of wafers, the check of the mean would pass without
    // showing that two runs were used.
    EXPECT_NE(rows[0][1], rows[1][1]) << "two seeds, one figure: the replications say nothing";
    // The file holds whole numbers. lrint rounds to the nearest and a half to the even one: 10 and
    // 13 have the mean 11.5 and give 12, 10 and 11 have 10.5 and give 10.
    EXPECT_EQ(rows[2][0], std::lrint(static_cast<double>(rows[0][0] + rows[1][0]) / 2.0));
    EXPECT_EQ(rows[2][1], std::lrint(static_cast<double>(rows[0][1] + rows[1][1]) / 2.0));
    EXPECT_NE(fileText(root_ / "R2/opt_opt.log")
                  .find("each run 2 times with seeds 20201 to 20202, the objective the mean"),
              std::string::npos);
}

// The processes whose parent is `parent`.
std::vector<pid_t> childrenOf(pid_t parent) {
    std::vector<pid_t> children;
    // /proc also holds entries that are no processes, and a process may end between the listing
    // and the read. A text without a closing bracket is passed over.
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string stat = fileText(entry.path() / "stat");
        // The process's name stands in brackets and may itself hold blanks and brackets, so
        // reading starts after the last one. From "42 (a b) S 7" the state S is skipped and 7 is
        // the parent.
        const auto close = stat.rfind(')');
        int ppid = 0;
        if (close != std::string::npos &&
            std::sscanf(stat.c_str() + close + 1, " %*c %d", &ppid) == 1 && ppid == parent)
            children.push_back(std::stoi(entry.path().filename().string()));
    }
    return children;
}

TEST_F(ConsoleProgram, AJobKilledBySomeoneLeavesNoPartFile) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        // Long enough that the job cannot end by itself before it is killed.
        execProgram(root_, {"--in", CORVEX_DEMO_DIR, "-t", "100000000"});
    }
    const auto deadline = std::chrono::steady_clock::now() + kLongestRun;
    std::vector<pid_t> jobs;
    // The program runs a job in a child process, whose id is needed both for the signal and for
    // the name of the report file.
    while ((jobs = childrenOf(pid)).empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(jobs.size(), 1u);
    // A report file the job was writing when it was killed, named as the engine names them.
    const fs::path part = root_ / "OUT" / ("corvex." + std::to_string(jobs[0]) + "-1.part");
    // The test writes this file itself, as it could not reliably hit the moment at which the job
    // has one open. It exists before the job dies, so the program has to clear it away afterwards.
    write("OUT/" + part.filename().string(), "half");
    ::kill(jobs[0], SIGKILL);
    // The program itself was not killed: it counts a failed job and ends with 1.
    EXPECT_EQ(waitFor(pid), 1);
    EXPECT_FALSE(fs::exists(part));
    const auto rows = rowsOf(root_ / "OUT/summary.csv");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_NE(rows[0].error.find("signal 9"), std::string::npos) << rows[0].error;
}

TEST_F(ConsoleProgram, AParallelSearchWhoseEvaluationFailsSaysWhichAndEnds) {
    const fs::path err = root_ / "stderr.txt";
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(e, STDERR_FILENO);
        execProgram(root_,
                    {"--optimise", "--quiet", "--iterations", "100000", "--jobs", "2", "--in",
                     CORVEX_DEMO_DIR, "--out", "OUT", "-t", "200000", "-out", "lost"});
    }
    const auto deadline = std::chrono::steady_clock::now() + kLongestRun;
    // Waits for the data file, so that the search has started and the killing below hits
    // evaluations and not the start.
    while (!fs::exists(root_ / "OUT/lost_opt.data") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The evaluations' processes are killed as they come, a lost one's second run too, until
    // the search says it ends. Then it is left alone: a sanitizer's leak check at its exit runs
    // in a process of its own, which must live.
    int status = 0;
    bool ended = false;
    // waitFor() cannot be used, because the children have to be killed while waiting. The result
    // of waitpid is kept in `ended`, which tells a finished program from a deadline that passed;
    // the status can be fetched only once.
    while (!(ended = ::waitpid(pid, &status, WNOHANG) == pid) &&
           std::chrono::steady_clock::now() < deadline) {
        if (fileText(err).find("The optimisation ends") == std::string::npos)
            for (const pid_t child : childrenOf(pid))
                ::kill(child, SIGKILL);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // A search left running would go on writing into a folder that TearDown removes.
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        FAIL() << "the search went on";
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);

    const std::string message = fileText(err);
    EXPECT_NE(message.find("The evaluation of configuration "), std::string::npos) << message;
    EXPECT_NE(message.find("failed: its process ended by signal 9"), std::string::npos) << message;
    EXPECT_NE(message.find("The optimisation ends"), std::string::npos) << message;
    const std::string data = fileText(root_ / "OUT/lost_opt.data");
    ASSERT_TRUE(data.ends_with("\r\n"));
    // The log's count must equal the rows below the two headings: lost configurations appear in
    // neither.
    const auto rows = std::count(data.begin(), data.end(), '\n') - 2;
    EXPECT_NE(fileText(root_ / "OUT/lost_opt.log")
                  .find("\r\nIterations done:     " + std::to_string(rows) + "\r\n"),
              std::string::npos);
}

TEST_F(ConsoleProgram, ALostEvaluationRunsOnceMore) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        execProgram(root_, {"--optimise", "--quiet", "--iterations", "3", "--jobs", "2", "--in",
                            CORVEX_DEMO_DIR, "--out", "OUT", "-t", "100000", "-out", "once"});
    }
    const auto deadline = std::chrono::steady_clock::now() + kLongestRun;
    std::vector<pid_t> children;
    while ((children = childrenOf(pid)).empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // front() needs at least one child; without one there is no evaluation to lose.
    ASSERT_FALSE(children.empty());
    ::kill(children.front(), SIGKILL);
    // One loss is made good by a second run, so the search ends with 0 and its log counts all
    // three iterations.
    EXPECT_EQ(waitFor(pid), 0);
    EXPECT_NE(fileText(root_ / "OUT/once_opt.log").find("\r\nIterations done:     3\r\n"),
              std::string::npos);
}

// sbatch and squeue stand-ins: sbatch runs the array's tasks here, one after another, but task 2
// of the second submission (or of every one after the first, with LOSE=always) is lost; the
// queue is always empty.
class FakeSlurm {
public:
    // Keeps the old PATH before changing it, then puts the folder in front, so that these tools
    // are found before real ones. The program inherits the environment when it is forked, so the
    // object has to live until run() returns.
    FakeSlurm(const fs::path& folder, bool alwaysLose) : path_(std::getenv("PATH")) {
        fs::create_directories(folder);
        // The number of calls is kept in sbatch.count beside the script. The job id printed at the
        // end is 100 plus that number, so the third submission is job 103. A task that fails does
        // not fail the submission, and a lost one is skipped without a trace.
        std::ofstream(folder / "sbatch") << R"sh(#!/bin/bash
n=$(( $(cat "$0.count" 2>/dev/null || echo 0) + 1 )); echo $n >"$0.count"
for a in "$@"; do case "$a" in --array=*) array=${a#--array=} ;; -*) ;; *) script=$a ;; esac; done
IFS=, read -ra tasks <<<"$array"
for t in "${tasks[@]}"; do
    if [ "$t" = 2 ] && { [ $n = 2 ] || [ "$LOSE" = always ]; }; then continue; fi
    SLURM_ARRAY_TASK_ID=$t bash "$script" >/dev/null 2>&1 || true
done
echo "$((100 + n))"
)sh";
        // No output and success mean an empty queue: a submitted job looks finished as soon as it
        // is asked about.
        std::ofstream(folder / "squeue") << "#!/bin/sh\nexit 0\n";
        for (const char* tool : {"sbatch", "squeue"})
            fs::permissions(folder / tool, fs::perms::owner_all);
        ::setenv("PATH", (folder.string() + ":" + path_).c_str(), 1);
        ::setenv("LOSE", alwaysLose ? "always" : "once", 1);
    }
    // Puts back PATH, so that a later test does not look for its tools in a folder that no longer
    // exists.
    ~FakeSlurm() {
        ::setenv("PATH", path_.c_str(), 1);
        ::unsetenv("LOSE");
    }

private:
    std::string path_;
};

TEST_F(ConsoleProgram, ASearchInArrayJobsRunsALostTaskOnceMore) {
    const std::vector<std::string> search = {
        "--optimise", "--quiet", "--seed",        "2",  "--iterations", "3",    "--jobs",
        "2",          "--in",    CORVEX_DEMO_DIR, "-t", "20000",        "-out", "opt"};
    auto with = [&](std::vector<std::string> extra) {
        std::vector<std::string> arguments = search;
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return arguments;
    };
    // The same search in local processes gives the data that the array jobs have to match.
    Finished f = run(with({"--out", "LOCAL"}));
    ASSERT_EQ(f.exitCode, 0) << f.err;
    {
        FakeSlurm slurm(root_ / "once", false);
        f = run(with({"--out", "SLURM", "--slurm"}));
    }
    ASSERT_EQ(f.exitCode, 0) << f.err;
    // Configuration 1 goes alone in the first submission, 2 and 3 are tasks 1 and 2 of the second.
    // Task 2 is lost there and sent again, which makes the third.
    EXPECT_EQ(fileText(root_ / "once/sbatch.count"), "3\n");
    EXPECT_EQ(fileText(root_ / "SLURM/opt_opt.data"), fileText(root_ / "LOCAL/opt_opt.data"));
    EXPECT_NE(fileText(root_ / "SLURM/opt_opt.log").find("as one Slurm array job"),
              std::string::npos);

    // Lost again: the search ends and names the task and its log.
    {
        // Now task 2 is lost in the second submission and again in the third. The repeat keeps its
        // task number and is job 103, which is what the message has to name.
        FakeSlurm slurm(root_ / "always", true);
        f = run(with({"--out", "LOST", "--slurm"}));
    }
    EXPECT_EQ(f.exitCode, 1);
    EXPECT_NE(f.err.find("configuration 3, replication 1 (seed 20201) failed: array task 2 of "
                         "job 103 left no figures (see "),
              std::string::npos)
        << f.err;
    // After a failure the folder with the tasks' files stays, as the message sends the user to a
    // log in it.
    EXPECT_NE(f.err.find("LOST/opt_opt.runs/task-2-103.log)"), std::string::npos) << f.err;
    const std::string data = fileText(root_ / "LOST/opt_opt.data");
    // Two heading lines and the row of configuration 1. Configuration 2 was evaluated in the same
    // round as the lost one and gets no row.
    EXPECT_EQ(std::count(data.begin(), data.end(), '\n'), 3) << data;
}

} // namespace
