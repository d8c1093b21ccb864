// Run Batch in the main window, by the calls the fake engine records.
#include "main_window_fixture.h"
#include "wmsg.h"
#include "written_file.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QSettings>
#include <QTemporaryDir>

namespace {

using platform::DialogButton;
using platform::DialogKind;

// Each test writes a batch file, starts the run and compares the calls the fake engine recorded
// with the expected ones. The run is over when click() returns, so the results can be read on the
// next line.
class BatchWindowTest : public MainWindowTest {
protected:
    // Every test here needs the same windows, so start() runs before the test body. Files that
    // must exist before the windows are built cannot be written in a test of this class.
    void SetUp() override { start(); }
    EmptyWorkingFolder workingFolder;
    // The default name is the one the batch field shows when there is no settings file, so a test
    // can press Run Batch without filling in the field. The full path is returned for tests that
    // look for it in a message.
    QString writeBatch(const QByteArray& content, const QString& name = "brindale.bat") {
        return writtenFile(folder.filePath(name), content);
    }
    // What the window shows while each job's simulation runs.
    struct DuringJob {
        QString jobNumber;
        QString machineSetFile;
        bool batchMode;
        bool panelVisible;
        // Object names, not captions, so the list can be compared with the members of the form.
        std::vector<QString> enabled;
    };
    // Hooks the first `count` Simulate calls. Each hook runs while the engine's call is still
    // open, so it sees the window in the middle of a job. It must be set up before the run starts,
    // and needs one Simulate call per job to match jobs with calls.
    void watchJobs(int count) {
        for (int n = 1; n <= count; ++n)
            fake->script("_Corvex_Sim", n,
                         {{},
                          [this] {
                              DuringJob seen{form().BatchJobDisp->text(),
                                             form().runState().machineSetFile,
                                             form().runState().batchMode,
                                             panel().isVisible(),
                                             {}};
                              for (QPushButton* b : form().findChildren<QPushButton*>())
                                  if (b->isEnabled())
                                      seen.enabled.push_back(b->objectName());
                              // The loop gathers push buttons; CheckPlot is asked for by itself so
                              // that leaving it enabled during a job would also show up in the
                              // list.
                              if (form().CheckPlot->isEnabled())
                                  seen.enabled.push_back("CheckPlot");
                              // Appended in the order of the calls, so jobs[0] belongs to job 1.
                              jobs.push_back(seen);
                          },
                          {}});
    }
    QStringList statusList() {
        QStringList items;
        for (int i = 0; i < form().ComboBox1->count(); ++i)
            items << form().ComboBox1->itemText(i);
        return items;
    }
    // The names in call order, without the toolset count query, so that the expected sequences
    // hold just the steps of a job.
    std::vector<std::string> callNames() const {
        std::vector<std::string> names;
        for (const FakeCall& call : fake->calls())
            if (call.name != "_Corvex_GetToolsetCount")
                names.push_back(call.name);
        return names;
    }

    std::vector<DuringJob> jobs;
};

// Of the eight lines two become jobs: the lower-case "corvex5 -t 99" is not run, and the
// upper-case "SET" does not change the output folder, which stays "/fab/my out" for the second
// job.
TEST_F(BatchWindowTest, EachEngineLineRunsAsInitializeSimulateFinalOutputAndReset) {
    writeBatch("rem demo\n"
               "set CORVEX_IN_DIR=/fab/in\n"
               "set CORVEX_OUT_DIR=/fab/my out\n"
               "Corvex5 -in_strt a.strt -t 1000 > run1.log\n"
               "corvex5 -t 99\n"
               "SET CORVEX_OUT_DIR=/elsewhere\n"
               "echo\n"
               "Corvex5 -in_mset big.mset -d -p1\n");
    // With Monitor on, an interval is cut into many step calls. Off, each job makes one Simulate
    // call, which the two hooks and the expected sequence count on.
    form().CheckPlot->setChecked(false);
    watchJobs(2);
    form().BatchButton->click();

    const std::vector<std::string> perJob = {"_Corvex_Init", "_Corvex_Sim",
                                             "_Corvex_GetFinalOutput", "_Corvex_UndoInit"};
    std::vector<std::string> expected = perJob;
    expected.insert(expected.end(), perJob.begin(), perJob.end());
    EXPECT_EQ(callNames(), expected);
    const auto inits = callsOf("_Corvex_Init");
    ASSERT_EQ(inits.size(), 2u);
    // The texts are command line, input folder and output folder. The line is cut at ">", which
    // leaves the blank before it in place.
    EXPECT_EQ(inits[0].texts,
              (std::vector<std::string>{"-in_strt a.strt -t 1000 ", "/fab/in", "/fab/my out"}));
    // The second line names no -in_strt file, so the default one is added at its end.
    EXPECT_EQ(inits[1].texts,
              (std::vector<std::string>{"-in_mset big.mset -d -p1 -in_strt lot_sequence.strt",
                                        "/fab/in", "/fab/my out"}));
    // Job 1 runs for its -t value; job 2 has none and runs for 200000 minutes.
    EXPECT_EQ(simMinutes(), (std::vector<int32_t>{1000, 200000}));
    for (const FakeCall& sim : callsOf("_Corvex_Sim"))
        EXPECT_EQ(sim.texts.at(0), "");

    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[0].jobNumber, "1");
    EXPECT_EQ(jobs[1].jobNumber, "2");
    // Without -in_mset the machine set file is mach_dat.mset in the job's input folder; job 2
    // names big.mset instead.
    EXPECT_EQ(jobs[0].machineSetFile, "/fab/in/mach_dat.mset");
    EXPECT_EQ(jobs[1].machineSetFile, "/fab/in/big.mset");
    for (const DuringJob& job : jobs) {
        EXPECT_TRUE(job.batchMode);
        EXPECT_FALSE(job.panelVisible);
        // Only what cannot change the run stays usable while a job simulates.
        for (const QString& name : job.enabled)
            EXPECT_TRUE(QStringList({"EndButton", "EditButton", "nbutton", "pbutton", "rbutton",
                                     "pcbutton", "rcbutton"})
                            .contains(name))
                << name.toStdString();
    }

    // After the run: idle, the last job's command line kept and saved, its number shown.
    EXPECT_FALSE(form().runState().batchMode);
    EXPECT_FALSE(form().engine().loaded());
    EXPECT_TRUE(form().InitButton->isEnabled());
    EXPECT_TRUE(form().BatchButton->isEnabled());
    EXPECT_EQ(form().BatchJobDisp->text(), "2");
    EXPECT_EQ(form().Edit1->text(), "-in_mset big.mset -d -p1 -in_strt lot_sequence.strt");
    EXPECT_EQ(form().Edit2->text(), "200000");
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.texts().join('\n').toStdString();
    QSettings settings(form().settingsFile(), QSettings::IniFormat);
    EXPECT_EQ(settings.value("CommandLine/Line").toString(), form().Edit1->text());
}

TEST_F(BatchWindowTest, TheMenuEntryRunsTheSameBatchAfterResettingARunningEngine) {
    writeBatch("Corvex5 -t 500\n");
    initialize();
    form().SimuButton->click();
    // Forgets the interactive calls, so the expected sequence begins with the release of the
    // engine they left running.
    fake->clear();
    form().RunBatch1->trigger();
    EXPECT_EQ(callNames(),
              (std::vector<std::string>{"_Corvex_UndoInit", "_Corvex_Init", "_Corvex_Sim",
                                        "_Corvex_GetFinalOutput", "_Corvex_UndoInit"}));
    // The interactive folders are not carried into the batch job.
    EXPECT_EQ(callsOf("_Corvex_Init").at(0).texts.at(1), "");
}

// The program stays: the status list says why the engine refused, which a vanished window
// could not.
TEST_F(BatchWindowTest, ARefusedInitializeEndsTheRunNotTheProgram) {
    writeBatch("Corvex5 -t 1\nCorvex5 -t 2\nCorvex5 -t 3\n");
    // The three parts of a script are messages, a callback and the result. A result other than 0
    // from the second Initialize is a refusal.
    fake->script("_Corvex_Init", 2, {{}, {}, 1});
    form().BatchButton->click();
    // Two attempts and one simulation: job 2 is refused before it simulates, and job 3 is not
    // tried.
    EXPECT_EQ(callsOf("_Corvex_Init").size(), 2u);
    EXPECT_EQ(simMinutes(), std::vector<int32_t>{1});
    EXPECT_EQ(terminations, 0);
    EXPECT_TRUE(form().BatchButton->isEnabled());
    EXPECT_FALSE(form().runState().batchMode);
    EXPECT_EQ(statusList().last(),
              "Batch run ended at job 2: the simulator could not be initialized.");
    EXPECT_TRUE(statusList().contains("Initalization failed!"));
}

TEST_F(BatchWindowTest, EndDuringAJobLetsItFinishAndStartsNoOther) {
    writeBatch("Corvex5 -t 1\nCorvex5 -t 2\n");
    // End is pressed from inside the first Simulate call. The fixture replaces the termination by
    // a counter, so the run carries on in the test and shows whether job 2 would start.
    fake->script("_Corvex_Sim", 1, {{}, [this] { form().EndButton->click(); }, {}});
    form().BatchButton->click();
    EXPECT_EQ(terminations, 1);
    EXPECT_EQ(callNames(),
              (std::vector<std::string>{"_Corvex_Init", "_Corvex_Sim", "_Corvex_GetFinalOutput",
                                        "_Corvex_UndoInit"}));
    EXPECT_FALSE(form().runState().batchMode);
}

TEST_F(BatchWindowTest, ATooLongCommandLineEndsTheRunWithItsMessage) {
    // Job 2 is far over the limit of 255 characters. Job 3 would be valid and is there to show
    // that the run does not reach it.
    writeBatch("Corvex5 -t 1\nCorvex5 -t 2 -out " + QByteArray(100000, 'x') + "\nCorvex5 -t 3\n");
    form().BatchButton->click();
    EXPECT_EQ(simMinutes(), std::vector<int32_t>{1});
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text,
              "Command line text longer than 255 characters, cannot initialize!");
    EXPECT_EQ(terminations, 0);
    EXPECT_FALSE(form().runState().batchMode);
    EXPECT_EQ(form().ComboBox1->currentText(),
              "Batch run ended at job 2: the simulator could not be initialized.");
}

// The simulator's error inside a job resets it at once; the run does not call the released
// engine for that job, goes on with the next job and says which one failed.
TEST_F(BatchWindowTest, ASimulateErrorInsideAJobIsShownAndTheRunGoesOn) {
    writeBatch("Corvex5 -t 10\nCorvex5 -t 20\n");
    // A result of -1 is the engine's error answer.
    fake->script("_Corvex_Sim", 1, {{}, {}, -1});
    form().BatchButton->click();
    // Job 1 has no final output: its release follows the failed Simulate directly, and job 2
    // starts with a fresh Initialize.
    EXPECT_EQ(callNames(), (std::vector<std::string>{
                               "_Corvex_Init", "_Corvex_Sim", "_Corvex_UndoInit", "_Corvex_Init",
                               "_Corvex_Sim", "_Corvex_GetFinalOutput", "_Corvex_UndoInit"}));
    EXPECT_EQ(form().ComboBox1->currentText(), "Batch run done; failed in Simulate: job 1.");
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_FALSE(form().runState().batchMode);
    EXPECT_TRUE(form().BatchButton->isEnabled());
}

TEST_F(BatchWindowTest, AFileWithoutEngineLinesCallsNothingAndNamesTheFile) {
    // Both lines miss by their case alone, so no job is found and the engine is not even asked to
    // initialize.
    const QString path = writeBatch("corvex5 -t 5\nSET CORVEX_IN_DIR=x\n");
    form().BatchButton->click();
    EXPECT_TRUE(fake->calls().empty());
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, DialogKind::Error);
    EXPECT_EQ(dialogs.shown[0].text,
              "Could not find an executable Corvex*.exe\r in batch file " + path + "!");
    EXPECT_EQ(dialogs.shown[0].buttons, QList<DialogButton>{DialogButton::Cancel});
}

// The engine's reason for a refusal, such as an output folder that is not there, is shown in a
// box: nobody watches the status list of a batch run.
TEST_F(BatchWindowTest, TheEnginesReasonForARefusalIsShown) {
    writeBatch("Corvex5 -t 1\nCorvex5 -t 2\n");
    fake->script(
        "_Corvex_Init", 1,
        {{{CORVEX_MSG_STATUS, "Initialisation failed: the output folder /x/OUT does not exist"}},
         {},
         1});
    form().BatchButton->click();
    // The refusal in job 1 ends the run, so job 2 does not simulate either.
    EXPECT_TRUE(simMinutes().empty());
    ASSERT_EQ(dialogs.texts(),
              QStringList{"Initialisation failed: the output folder /x/OUT does not exist"});
    EXPECT_EQ(dialogs.shown[0].kind, DialogKind::Error);
    EXPECT_EQ(terminations, 0);
    EXPECT_TRUE(form().BatchButton->isEnabled());
}

// An installed program's folder cannot be written; the preset batch file runs from the user's
// copy, whose folders are the user's.
TEST_F(BatchWindowTest, ThePresetBatchFileRunsFromTheUsersFolderFirst) {
    writeBatch("Corvex5 -t 1\n");
    QTemporaryDir user;
    ASSERT_TRUE(QDir(user.path()).mkdir("OUT"));
    // The two copies differ in their -t value, so the simulated minutes tell which one ran: 2 for
    // the user's, 1 for the program folder's.
    writtenFile(user.filePath("brindale.bat"), "set CORVEX_OUT_DIR=OUT\nCorvex5 -t 2\n");
    form().runState().workFolder = user.path() + "/";
    form().BatchEdit->setText("brindale.bat");
    form().BatchButton->click();
    EXPECT_EQ(simMinutes(), std::vector<int32_t>{2});
    // The relative "OUT" is resolved against the user's folder, not the program folder.
    EXPECT_EQ(callsOf("_Corvex_Init").at(0).texts.at(2), user.filePath("OUT").toStdString());
}

TEST_F(BatchWindowTest, ABatchFileFoundNowhereIsAskedForWithTheNButtonsDialog) {
    form().BatchEdit->setText("missing.bat");
    // The recorder hands this path back as the file chosen in the dialog.
    dialogs.openFileAnswer = writeBatch("Corvex5 -t 7\n", "picked.bat");
    form().BatchButton->click();
    ASSERT_EQ(dialogs.openFileRequests.size(), 1u);
    EXPECT_EQ(dialogs.openFileRequests[0].first, "Open new batch file");
    EXPECT_EQ(form().BatchEdit->text(), dialogs.openFileAnswer);
    EXPECT_EQ(simMinutes(), std::vector<int32_t>{7});

    // Cancelled: the unchanged text cannot be read, which is said with its name.
    form().BatchEdit->setText("missing.bat");
    // An empty answer stands for a cancelled dialog.
    dialogs.openFileAnswer.clear();
    fake->clear();
    form().BatchButton->click();
    EXPECT_TRUE(fake->calls().empty());
    // One box in all, so the first run, with its picked file, showed none.
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_TRUE(dialogs.shown[0].text.startsWith("Cannot read the batch file: missing.bat"))
        << dialogs.shown[0].text.toStdString();
    EXPECT_FALSE(form().runState().batchMode);
}

} // namespace
