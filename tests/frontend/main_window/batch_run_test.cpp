// The batch run against run operations that record what they are asked to do.
#include "batch_run.h"
#include "recording_dialogs.h"
#include "written_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

using platform::DialogButton;
using platform::DialogKind;
using run::Control;

// Stands in for the main window's side of a batch run. Each operation appends a line to one log,
// so a test can compare the exact order of calls, and the sets of call numbers choose which
// Initialize or Simulate goes wrong.
class RecordingRun : public RunOperations {
public:
    EngineConnection& engine() override { return connection; }
    SharedRunState& runState() override { return state; }
    void initialize() override {
        // The folders, interval and machine set are written as they stand at this moment, which
        // shows what the batch run had set before it called Initialize.
        log << QStringLiteral("initialize [%1] in [%2] out [%3] interval %4 mset [%5]%6")
                   .arg(fields[RunField::CommandLine], state.inputDirectory, state.outputDirectory,
                        fields[RunField::Interval], state.machineSetFile,
                        state.batchMode ? "" : " not in batch mode");
        // Calls are counted from 1. A refused one returns with no engine attached and initialised
        // still false, which is how the caller can tell.
        if (refusedInitializations.count(++initializations))
            return;
        // A default EngineApi is enough to count as attached; nothing in this class calls through
        // it.
        connection.attach(EngineApi{});
        state.initialised = true;
    }
    bool simulate() override {
        log << "simulate job " + fields[RunField::BatchJobNumber];
        ++simulations;
        // The engine goes without a "reset" line in the log, so any "reset" after a failed job
        // would have to come from the batch run itself.
        if (failingSimulations.count(simulations))
            releaseEngine(); // as Simulate's error exit resets
        return !failingSimulations.count(simulations) && !refusedSimulations.count(simulations);
    }
    void finalOutput() override { log << "final output"; }
    void reset() override {
        log << "reset";
        releaseEngine();
    }
    // Throws for a field that is not in the map, so a test notices when the run reads a field it
    // was not given.
    QString fieldText(RunField field) const override { return fields.at(field); }
    void setFieldText(RunField field, const QString& text) override { fields[field] = text; }
    void setControlEnabled(Control control, bool enabled) override {
        log << QStringLiteral("%1 %2").arg(enabled ? "enable" : "disable",
                                           QString::fromLatin1(run::controlName(control)));
    }
    void repaintMainWindow() override { log << "repaint"; }
    void showControlPanel() override { log << "control panel"; }

    void releaseEngine() {
        std::string error;
        connection.release(error);
        state.initialised = false;
    }

    EngineConnection connection;
    SharedRunState state;
    // The interval of 50000 differs from the 200000 a job without -t gets, so a job that left the
    // field alone would show in the log.
    std::map<RunField, QString> fields = {{RunField::CommandLine, "typed"},
                                          {RunField::Interval, "50000"},
                                          {RunField::BatchFile, "brindale.bat"},
                                          {RunField::BatchJobNumber, ""}};
    QStringList log;
    std::set<int> refusedInitializations;
    std::set<int> failingSimulations;
    // Simulate refused before it ran (a field that does not convert): the engine stays.
    std::set<int> refusedSimulations;
    int initializations = 0;
    int simulations = 0;
};

// What a job leaves disabled after its Initialize, in order.
const QStringList kJobSwitches = {"disable SimuButton",       "disable InitButton",
                                  "disable NewLotButton",     "disable ResetButton",
                                  "disable LotStatusButton",  "disable FabStatusButton",
                                  "disable CheckPlot",        "disable WipSetButton",
                                  "disable ChangePrioButton", "disable RetLotButton",
                                  "disable StoreLotButton",   "disable BatchButton",
                                  "disable SetStopButton",    "repaint"};

// Gives each test a program folder, a second folder for files that lie elsewhere, and an empty
// current folder. A test writes a batch file, sets up failures in run, calls runBatch and then
// compares the log, the dialogs and the status texts. The counters and the log carry on over
// several calls of runBatch within one test.
class BatchRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(program.isValid());
        ASSERT_TRUE(elsewhere.isValid());
        run.state.executableFolder = program.path() + "/";
    }
    // Writes the batch file into the program folder and makes it the one the run finds.
    QString write(const QByteArray& content, const QString& name = "brindale.bat") {
        return writtenFile(program.filePath(name), content);
    }
    void runBatch() {
        // The three callbacks choose a file, show a status text and ask whether the program is
        // ending. An empty chosenFile plays a cancelled choice: the field keeps its text.
        BatchRun batch(run, dialogs,
                       {[this] {
                            ++fileChoices;
                            if (!chosenFile.isEmpty())
                                run.fields[RunField::BatchFile] = chosenFile;
                        },
                        [this](const QString& text) { statusTexts << text; },
                        [this] { return run.simulations >= endAfterSimulations; }});
        batch.run();
        failedJobs = batch.failedJobs();
        EXPECT_FALSE(run.state.batchMode) << "batch mode is cleared on every way out";
    }
    // The log of one whole job.
    static QStringList job(const QString& initialize, int number, bool finalOutput = true) {
        // Initialize, the switches, Simulate, the final output, then reset. Without finalOutput it
        // is the log of a job whose Simulate returned false but left the engine attached.
        QStringList entries{initialize};
        entries << kJobSwitches << QStringLiteral("simulate job %1").arg(number);
        if (finalOutput)
            entries << "final output";
        return entries << "reset";
    }

    QTemporaryDir program;
    QTemporaryDir elsewhere;
    EmptyWorkingFolder workingFolder;
    RecordingRun run;
    RecordingDialogs dialogs;
    QString chosenFile;
    int fileChoices = 0;
    QStringList statusTexts;
    std::vector<int> failedJobs;
    int endAfterSimulations = 1000; // the program is asked to end once this many ran
};

TEST_F(BatchRunTest, EveryEngineLineIsOneJobWithTheFoldersOfTheLinesBeforeIt) {
    // Three of these lines are jobs: "corvex5" in lower case is not an engine line. The first
    // command line is cut at the ">" and keeps the space before it, as the folder "/models/out dir
    // " keeps its trailing one.
    write("rem three jobs\r\n"
          "set CORVEX_IN_DIR=/models/in\r\n"
          "Corvex5 -in_strt a.strt -t 1000 > log.txt\r\n"
          "echo between\r\n"
          "corvex5 -t 5\r\n"
          "SET CORVEX_OUT_DIR=/nowhere\r\n"
          "set CORVEX_OUT_DIR=/models/out dir \r\n"
          "Corvex5\r\n"
          "Corvex5.1 -in_mset m.mset -t 7 -d -p1\r\n");
    run.state.pendingLotCommand = "1 512 1 25 1000 0 0 0.0";
    runBatch();
    QStringList expected;
    // A folder applies only to the jobs after its line, so job 1 has no output folder yet. Job 2
    // has no -t and gets 200000, not the 1000 of job 1. The default -in_strt is added at the end
    // only where the line names none.
    expected << job("initialize [-in_strt a.strt -t 1000 ] in [/models/in] out [] interval 1000 "
                    "mset []",
                    1)
             << job("initialize [-in_strt lot_sequence.strt] in [/models/in] out [/models/out "
                    "dir ] interval 200000 mset []",
                    2)
             << job("initialize [-in_mset m.mset -t 7 -d -p1 -in_strt lot_sequence.strt] in "
                    "[/models/in] out [/models/out dir ] interval 7 mset [m.mset]",
                    3);
    EXPECT_EQ(run.log, expected);
    EXPECT_EQ(run.fields[RunField::CommandLine], "-in_mset m.mset -t 7 -d -p1 -in_strt "
                                                 "lot_sequence.strt");
    EXPECT_EQ(run.fields[RunField::BatchJobNumber], "3");
    // The lot command left over from before must not reach the jobs of the batch.
    EXPECT_TRUE(run.state.pendingLotCommand.empty());
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.texts().join('\n').toStdString();
    EXPECT_TRUE(statusTexts.isEmpty());
    EXPECT_EQ(fileChoices, 0);
}

TEST_F(BatchRunTest, JobNumbersCountEngineLinesOnly) {
    // The second engine line is the fifth line of the file, yet it is job 2: remarks, empty lines
    // and set lines take no number.
    write("Corvex5 -t 10\nrem\n\nset CORVEX_IN_DIR=x\nCorvex5 -t 20\n");
    runBatch();
    EXPECT_TRUE(run.log.contains("simulate job 1"));
    EXPECT_TRUE(run.log.contains("simulate job 2"));
    EXPECT_EQ(run.simulations, 2);
}

TEST_F(BatchRunTest, RelativeFoldersAreTakenFromTheBatchFilesFolder) {
    const QString path = writtenFile(elsewhere.filePath("jobs.bat"), "Corvex5 -t 1\n"
                                                                     "set CORVEX_IN_DIR=IN\n"
                                                                     "set CORVEX_OUT_DIR=../OUT\n"
                                                                     "Corvex5 -t 2\n"
                                                                     "set CORVEX_IN_DIR=\n"
                                                                     "Corvex5 -t 3\n");
    run.fields[RunField::BatchFile] = path;
    runBatch();
    // The folder is only put in front of the relative one, so "../OUT" stays unresolved in the
    // expected text. The empty set line before job 3 clears the input folder instead of making it
    // the batch file's folder, while the output folder stays.
    const QString folder = QDir(elsewhere.path()).absolutePath();
    EXPECT_TRUE(run.log.contains("initialize [-t 1 -in_strt lot_sequence.strt] in [] out [] "
                                 "interval 1 mset []"))
        << run.log.join('\n').toStdString();
    EXPECT_TRUE(run.log.contains(QStringLiteral("initialize [-t 2 -in_strt lot_sequence.strt] in "
                                                "[%1/IN] out [%1/../OUT] interval 2 mset []")
                                     .arg(folder)))
        << run.log.join('\n').toStdString();
    EXPECT_TRUE(run.log.contains(QStringLiteral("initialize [-t 3 -in_strt lot_sequence.strt] in "
                                                "[] out [%1/../OUT] interval 3 mset []")
                                     .arg(folder)))
        << run.log.join('\n').toStdString();
}

TEST_F(BatchRunTest, AnInitialisedEngineIsResetFirstAndTheFoldersStartEmpty) {
    write("Corvex5 -t 5\n");
    // An engine left from work before the batch, with folders the batch file never mentions;
    // neither may carry over into job 1.
    run.connection.attach(EngineApi{});
    run.state.initialised = true;
    run.state.inputDirectory = "/old/in";
    run.state.outputDirectory = "/old/out";
    runBatch();
    ASSERT_FALSE(run.log.isEmpty());
    EXPECT_EQ(run.log.front(), "reset");
    EXPECT_EQ(run.log.mid(1), job("initialize [-t 5 -in_strt lot_sequence.strt] in [] out [] "
                                  "interval 5 mset []",
                                  1));
}

TEST_F(BatchRunTest, AJobWhoseInitializeLeavesNoEngineEndsTheRun) {
    write("Corvex5 -t 1\nCorvex5 -t 2\nCorvex5 -t 3\n");
    run.refusedInitializations = {2};
    runBatch();
    QStringList expected = job("initialize [-t 1 -in_strt lot_sequence.strt] in [] out [] "
                               "interval 1 mset []",
                               1);
    // After the refused Initialize nothing follows for job 2, not even the switches or a reset,
    // and job 3 is never begun.
    expected << "initialize [-t 2 -in_strt lot_sequence.strt] in [] out [] interval 2 mset []";
    EXPECT_EQ(run.log, expected);
    EXPECT_EQ(statusTexts, QStringList{"Batch run ended at job 2: the simulator could not be "
                                       "initialized."});
    // The end is told in the status text alone, as a box would hold up a run that nobody watches.
    EXPECT_TRUE(dialogs.shown.empty());
}

// The simulator's error has reset the job and released the engine: the run calls nothing more
// for that job and goes on with the next one, and says which job failed.
TEST_F(BatchRunTest, ASimulateErrorSkipsTheRestOfItsJobAndTheRunGoesOn) {
    write("Corvex5 -t 1\nCorvex5 -t 2\nCorvex5 -t 3\n");
    // One failure with a job after it and one in the last job, so both going on and ending after a
    // failure are covered.
    run.failingSimulations = {1, 3};
    runBatch();
    QStringList expected;
    expected << "initialize [-t 1 -in_strt lot_sequence.strt] in [] out [] interval 1 mset []"
             << kJobSwitches << "simulate job 1"
             << job("initialize [-t 2 -in_strt lot_sequence.strt] in [] out [] interval 2 mset "
                    "[]",
                    2)
             << "initialize [-t 3 -in_strt lot_sequence.strt] in [] out [] interval 3 mset []"
             << kJobSwitches << "simulate job 3";
    EXPECT_EQ(run.log, expected);
    // The failed jobs are kept by job number, and the closing status text lists the same numbers.
    EXPECT_EQ(failedJobs, (std::vector<int>{1, 3}));
    EXPECT_EQ(statusTexts,
              QStringList({"Batch job 1 failed in Simulate; the run goes on with the next job.",
                           "Batch job 3 failed in Simulate; the run goes on with the next job.",
                           "Batch run done; failed in Simulate: jobs 1, 3."}));
}

TEST_F(BatchRunTest, NoJobStartsOnceTheProgramIsAskedToEnd) {
    write("Corvex5 -t 1\nCorvex5 -t 2\n");
    // The request comes while job 1 runs. That job still gets its final output and reset, since
    // the question is asked before a job starts and not in the middle of one.
    endAfterSimulations = 1;
    runBatch();
    EXPECT_EQ(run.log, job("initialize [-t 1 -in_strt lot_sequence.strt] in [] out [] interval "
                           "1 mset []",
                           1));
    EXPECT_EQ(statusTexts, QStringList{"Batch run ended before job 2: the program is ending."});
}

TEST_F(BatchRunTest, ASimulateThatDidNotRunGivesNoFinalOutputAndResetsTheJob) {
    write("Corvex5 -t 1\n");
    run.refusedSimulations = {1};
    runBatch();
    // Unlike after a simulator error, the engine is still attached here, so the run has to reset
    // it itself; the final output is left out because there are no results.
    EXPECT_EQ(run.log, job("initialize [-t 1 -in_strt lot_sequence.strt] in [] out [] interval "
                           "1 mset []",
                           1, false));
    EXPECT_FALSE(run.engine().loaded());
    EXPECT_EQ(statusTexts.back(), "Batch run done; failed in Simulate: job 1.");
}

TEST_F(BatchRunTest, UnreadableFlagValuesAreReportedAndTheDefaultsUsed) {
    // "soon" is no number and -in_mset has only spaces after it. Each gives one message, and the
    // job still runs with the interval 200000 and no machine set.
    write("Corvex5 -in_strt a.strt -t soon -in_mset  \n");
    runBatch();
    EXPECT_EQ(dialogs.texts(), QStringList({"Could not initialize parameter to -t flag.",
                                            "Could not initialize parameter to -in_mset flag."}));
    EXPECT_EQ(dialogs.shown[0].buttons, QList<DialogButton>{DialogButton::Cancel});
    EXPECT_TRUE(run.log.contains("simulate job 1"));
    EXPECT_TRUE(run.log.front().contains("interval 200000 mset []"))
        << run.log.front().toStdString();
}

TEST_F(BatchRunTest, TheBatchFileIsTheTypedOneTheOneBesideTheProgramOrTheChosenOne) {
    // Typed with a folder part that does not exist: the same name beside the program.
    const QString besideProgram = write("Corvex5 -t 1\n", "jobs.bat");
    // Only the name part, jobs.bat, is looked up in the program folder once the typed path is not
    // found.
    run.fields[RunField::BatchFile] = "/no/such/folder/jobs.bat";
    runBatch();
    EXPECT_EQ(run.simulations, 1);
    EXPECT_EQ(fileChoices, 0);

    // Nowhere: the user picks one, and the run takes the field's text afterwards.
    const QString chosen =
        writtenFile(elsewhere.filePath("chosen.bat"), "Corvex5 -t 2\nCorvex5 -t 3\n");
    run.fields[RunField::BatchFile] = "missing.bat";
    chosenFile = chosen;
    runBatch();
    EXPECT_EQ(fileChoices, 1);
    // The count goes on from the first run: 1 + 2 jobs of the chosen file.
    EXPECT_EQ(run.simulations, 3);

    // Typed and existing: that one, even where the program folder has one of the same name.
    run.fields[RunField::BatchFile] = chosen;
    write("Corvex5 -t 9\n", "chosen.bat");
    runBatch();
    // Interval 9 stands only in the program folder's chosen.bat, so its absence proves that the
    // typed path was used.
    EXPECT_EQ(run.log.filter("interval 9").size(), 0);
    EXPECT_EQ(run.simulations, 5);

    // An installed program: the user's copy beside their IN and OUT before the shipped one.
    run.state.workFolder = elsewhere.path() + "/";
    writtenFile(elsewhere.filePath("jobs.bat"), "Corvex5 -t 7\n");
    run.fields[RunField::BatchFile] = "jobs.bat";
    runBatch();
    EXPECT_EQ(run.log.filter("interval 7").size(), 1);
    EXPECT_EQ(run.simulations, 6);
}

// Batch files come from users and other programs: each kind of bad input gets a run of the
// jobs it holds or a clear error naming the file, and never leaves batch mode set.
TEST_F(BatchRunTest, BadInput) {
    const QString longLine = "Corvex5 -t 5 -out " + QString(100000, 'x');
    // The NUL case passes its length of 15 because QByteArray would otherwise end at the NUL; its
    // valid first line must not run either. mid(8) drops "Corvex5 " from the long line. The stray
    // bytes \xe9\xff stand on a remark line, while the UTF-8 name on the engine line must arrive
    // decoded.
    const struct {
        const char* name;
        QByteArray content;
        int jobs;
        QString error;       // start of the one dialog text, empty for none
        QString commandLine; // of the last job
    } cases[] = {
        {"empty file", "", 0, "Could not find an executable Corvex*.exe\r in batch file ", ""},
        {"CR line ends", "rem\rCorvex5 -t 5\rCorvex5 -t 6\r", 2, "",
         "-t 6 -in_strt lot_sequence.strt"},
        {"no line end after the last line", "rem\nCorvex5 -t 5", 1, "",
         "-t 5 -in_strt lot_sequence.strt"},
        {"a line of 100 000 characters", longLine.toLatin1() + "\n", 1, "",
         longLine.mid(8) + " -in_strt lot_sequence.strt"},
        {"bytes above 127",
         "rem \xe9\xff\nset CORVEX_OUT_DIR=/tmp/\xc3\xa9t\xc3\xa9\nCorvex5 -t 5 -out "
         "r\xc3\xa9sultat\n",
         1, "", QStringLiteral("-t 5 -out r\u00e9sultat -in_strt lot_sequence.strt")},
        {"a NUL byte", QByteArray("Corvex5 -t 5\n\0\n", 15), 0, "Cannot read the batch file: ", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case overwrites brindale.bat, the name the batch file field holds from the start.
        const QString path = write(c.content);
        run.log.clear();
        run.simulations = 0;
        dialogs.shown.clear();
        // Cleared so that a case without jobs shows an empty command line and not the one of the
        // case before.
        run.fields[RunField::CommandLine].clear();
        runBatch();
        EXPECT_EQ(run.simulations, c.jobs);
        EXPECT_EQ(run.fields[RunField::CommandLine], c.commandLine);
        if (c.error.isEmpty()) {
            EXPECT_TRUE(dialogs.shown.empty()) << dialogs.texts().join('\n').toStdString();
        } else {
            ASSERT_EQ(dialogs.shown.size(), 1u);
            EXPECT_TRUE(dialogs.shown[0].text.startsWith(c.error))
                << dialogs.shown[0].text.toStdString();
            EXPECT_TRUE(dialogs.shown[0].text.contains(path))
                << dialogs.shown[0].text.toStdString();
        }
    }

    // A folder in place of the file, and a file that is gone after the choice was cancelled.
    for (const QString& typed : {program.path(), QStringLiteral("gone.bat")}) {
        run.fields[RunField::BatchFile] = typed;
        run.simulations = 0;
        dialogs.shown.clear();
        runBatch();
        EXPECT_EQ(run.simulations, 0);
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_TRUE(dialogs.shown[0].text.startsWith("Cannot read the batch file: " + typed))
            << dialogs.shown[0].text.toStdString();
    }
}

TEST_F(BatchRunTest, ARunInProgressIsNotStartedAgain) {
    write("Corvex5 -t 5\n");
    run.state.batchMode = true;
    // Built directly, since runBatch expects batch mode to be off afterwards. Here the flag
    // belongs to the run in progress and must stay set; the callbacks are empty because a refused
    // start needs none of them.
    BatchRun batch(run, dialogs, {});
    batch.run();
    EXPECT_TRUE(run.log.isEmpty());
    EXPECT_TRUE(run.state.batchMode);
}

} // namespace
