/*
 * Drives the main window as a user would, by clicks, keys and field texts, and checks the outcome
 * in three places: the calls the fake engine recorded, the messages the dialog recorder kept, and
 * the state of the windows. The tests call start() themselves, which lets some of them place files
 * in the program folder before the windows read it. Scripted engine calls carry messages, a
 * callback and a result; the callback is the way to look at or press something while a call is
 * still running. StateTable compares the controls with the table of expected run states after each
 * step of a run.
 */
#include "main_window_fixture.h"
#include "whole_controls.h"
#include "written_file.h"

#include "expected_run_states.h"

#include "InitData/load_data.h"
#include "PlotBuff/buf_plot.h"
#include "PlotWip/wip_plot.h"
#include "SimSpecial/sim_spec.h"
#include "Ueber/about_box.h"
#include "brindale_version.h"
#include "wmsg.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>

#include <array>
#include <functional>
#include <stdexcept>

namespace {

using expected::RunState;
using run::Control;

// Delivers a status text straight to the window, outside any engine call. The message carries the
// bare pointer, so the text has to live until SendMessageA returns, which is after the window has
// handled it.
void sendStatus(const TForm1& form, const char* text) {
    SendMessageA(form.windowHandle(), CORVEX_MSG_STATUS, 0, reinterpret_cast<intptr_t>(text));
}

// --- Program start --------------------------------------------------------------------------

TEST_F(MainWindowTest, ProgramStartShowsOnlyTheMainWindowWithItsDefaults) {
    // Building the windows shows none of them; the main window appears through the show() below.
    start();
    form().show();
    EXPECT_TRUE(form().isVisible());
    EXPECT_FALSE(windows->AboutBox->isVisible());
    EXPECT_FALSE(windows->LoadData->isVisible());
    EXPECT_FALSE(windows->SimSpec->isVisible());
    EXPECT_FALSE(panel().isVisible());
    EXPECT_FALSE(windows->BufPlot->isVisible());
    EXPECT_FALSE(windows->WipPlot->isVisible());
    EXPECT_EQ(form().windowTitle(), "Corvex Interactive");
    // No settings file yet: the built-in defaults.
    EXPECT_EQ(form().BatchEdit->text(), "brindale.bat");
    EXPECT_EQ(form().Edit1->text(), "-in_strt lot_sequence.strt -out fabdll");
    EXPECT_EQ(form().Edit2->text(), "50000");
    EXPECT_EQ(form().Edit1->accessibleName(), "Command line");
    EXPECT_EQ(form().CheckPlot->accessibleName(), "Monitor");
    EXPECT_EQ(form().SimuButton->accessibleName(), "Simulate");
    EXPECT_EQ(panel().font(), form().font()); // the system's, in every window
    // Until help has been opened, this is the full path in the program folder.
    EXPECT_EQ(form().helpFile(), folder.filePath("CORVEXSTART.HLP"));
}

// A hand-edited settings file: values with commas, backslashes and quotes come back as typed,
// and a Reset keeps the file's other lines.
TEST_F(MainWindowTest, HandEditedSettingsFileRoundTrips) {
    const QByteArray text =
        "; written by hand\r\n[BatchFile]\r\nFile=C:\\runs\\new\\brindale.bat\r\n"
        "[CommandLine]\r\nLine=-in_strt a.strt -out x,y -t 5000 \"q\"\r\n"
        "[Mine]\r\nKey=kept\r\n";
    {
        // Written before start(), because the windows read the settings while they are built. The
        // block closes the file, so its content is on disk by then.
        QFile file(folder.filePath("Brindale.ini"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    start();
    EXPECT_EQ(form().BatchEdit->text(), "C:\\runs\\new\\brindale.bat");
    EXPECT_EQ(form().Edit1->text(), "-in_strt a.strt -out x,y -t 5000 \"q\"");
    // Memo1 holds the line as it stands in the file, key included, while Edit1 holds the value
    // alone.
    EXPECT_EQ(form().Memo1->toPlainText(), "Line=-in_strt a.strt -out x,y -t 5000 \"q\"");
    // Emptied first, so that the text seen after the click must have come from the file.
    form().BatchEdit->clear();
    form().rbutton->click();
    EXPECT_EQ(form().BatchEdit->text(), "C:\\runs\\new\\brindale.bat");
    form().ResetButtonClick();
    QFile file(folder.filePath("Brindale.ini"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Compared byte for byte: the comment line, the CR LF line ends and the foreign [Mine] section
    // all have to survive, as nothing the window saves has changed.
    EXPECT_EQ(file.readAll(), text);
}

// Every control of the window's form: name, caption and hint, in the designed tab order; the
// layouts give each its room, at the system's font and at a quarter larger.
TEST_F(MainWindowTest, ControlsHaveTheirCaptionsAndAreWholeAtAnyFontSize) {
    // One row per control. The caption is compared without its Alt-key mark, so a row need not
    // know which letter is underlined.
    struct Case {
        const char* name;
        QString caption; // button or group caption, label or edit text
        QString hint;
    };
    const Case cases[] = {
        {"Label11", "Batch file", ""},
        {"nbutton", "n", "Load new batch file"},
        {"pbutton", "p", "Load preset batch file"},
        {"rbutton", "r", "Load recent batch file"},
        {"BatchEdit", "brindale.bat", "Batch file for Batch simulation"},
        {"EditButton", "Edit", "Edit batch file"},
        {"Label1", "Command line", ""},
        {"pcbutton", "p", "Load preset command line"},
        {"rcbutton", "r", "Load recent command line"},
        {"Edit1", "-in_strt lot_sequence.strt -out fabdll",
         "Enter command line parameters for Interactive simulation"},
        {"Label2", "Simulation interval", ""},
        {"Edit2", "50000", "Advance simulation for minutes given. Maximum is -t xxxx or 200.000."},
        {"Label19", "Elapsed time", ""},
        {"ElTimeEdit", "0", "Simulation time acumulated so far"},
        {"Label18", "Total sim. time", ""},
        {"TotSimTimeEdit", "0",
         "Total simulation time, preset to 200.000 or given by -t parameter"},
        {"ComboBox2", "", "Lots ready"},
        {"ComboBox1", "", "Simulation status output"},
        {"GroupBox5", "Batch simulation", "Start batch simulation reading batch file"},
        {"Label12", "Job No.", ""},
        {"BatchButton", "Run Batch", ""},
        {"BatchJobDisp", "", "Batch job running currently"},
        {"GroupBox4", "Interactive simulation", "Start interactive simulation"},
        {"InitButton", "Initialize", ""},
        {"InitDataButton", "Load lots", ""},
        {"SimuButton", "Simulate", ""},
        {"SimSpecButton", "Sim Special", ""},
        {"ResetButton", "Reset", "Reset simulator, data get lost"},
        {"LotStatusButton", "Lot status", ""},
        {"FabStatusButton", "Fab status", "Get factory status"},
        {"FinalButton", "Final Output", ""},
        {"EndButton", "End", ""},
        {"GroupBox14", "Remote", "Suppress message boxes from Corvex Interactive"},
        {"Remote_c", "", ""},
        {"PlotBox", "Monitor", "Plot lots in buffer during simulation"},
        {"CheckPlot", "", ""},
        {"ProgressBar1", "", ""},
    };
    start();
    // The search starts at the central widget, so a control with the right name elsewhere in the
    // window would not count.
    const QWidget* client = form().centralWidget();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto* widget = client->findChild<QWidget*>(c.name);
        ASSERT_NE(widget, nullptr);
        // Each kind of widget keeps its visible text under another property. A kind not listed,
        // such as the progress bar, leaves the caption empty, as its row expects.
        QString caption;
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            caption = button->text();
        else if (const auto* group = qobject_cast<const QGroupBox*>(widget))
            caption = group->title();
        else if (const auto* label = qobject_cast<const QLabel*>(widget))
            caption = label->text();
        else if (const auto* edit = qobject_cast<const QLineEdit*>(widget))
            caption = edit->text();
        else if (const auto* combo = qobject_cast<const QComboBox*>(widget))
            caption = combo->currentText();
        EXPECT_EQ(caption.remove('&'), c.caption);
        EXPECT_EQ(widget->toolTip(), c.hint);
        // A label's own text is what a screen reader reads.
        if (!qobject_cast<const QLabel*>(widget)) {
            EXPECT_FALSE(widget->accessibleName().isEmpty());
        }
    }
    // Tab goes through the fields and buttons in the designed order.
    QStringList order;
    // The focus chain is a ring and w never becomes null by walking it, so the size limit is what
    // ends the loop. Widgets without tab focus or without a name are stepped over and do not count
    // towards the 25.
    for (QWidget* w = form().nbutton; w && order.size() < 25; w = w->nextInFocusChain())
        if ((w->focusPolicy() & Qt::TabFocus) && !w->objectName().isEmpty())
            order << w->objectName();
    EXPECT_EQ(order.mid(0, 25),
              QStringList({"nbutton",         "pbutton",       "rbutton",        "BatchEdit",
                           "EditButton",      "pcbutton",      "rcbutton",       "Edit1",
                           "Edit2",           "ElTimeEdit",    "TotSimTimeEdit", "ComboBox2",
                           "ComboBox1",       "BatchButton",   "InitButton",     "InitDataButton",
                           "SimuButton",      "SimSpecButton", "ResetButton",    "LotStatusButton",
                           "FabStatusButton", "FinalButton",   "EndButton",      "Remote_c",
                           "CheckPlot"}));
    EXPECT_TRUE(form().BatchJobDisp->isReadOnly());
    EXPECT_TRUE(form().Memo1->isHidden());
    EXPECT_EQ(form().ProgressBar1->minimum(), 0);
    EXPECT_EQ(form().ProgressBar1->maximum(), 100);
    EXPECT_EQ(form().pos(), QPoint(106, 96));
    for (int panel = 0; panel < 2; ++panel)
        EXPECT_EQ(form().statusPanelText(panel), "");

    // The designed width where the font leaves it room, and wider where it needs more; as high
    // as the rows need, with no empty band under the last one.
    form().show();
    EXPECT_GE(form().width(), 496);
    // The lower edge of the last group box in window coordinates, so it can be compared with the
    // position of the status bar.
    const int lastRow =
        form().GroupBox14->mapTo(&form(), QPoint(0, form().GroupBox14->height())).y();
    // At most 16 pixels may lie between the last row and the status bar.
    EXPECT_LE(form().StatusBar1->y() - lastRow, 16);
    expectEveryControlWhole(form());
    // With BRINDALE_SCREENSHOT_DIR set, keep a picture of the window to look at.
    const QString shots = qEnvironmentVariable("BRINDALE_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        EXPECT_TRUE(form().grab().save(shots + "/main_window.png"));
    }
    // The window grows with the user.
    form().resize(form().width() + 200, form().height() + 100);
    // Lets the layouts take up the new size before any width is read.
    QCoreApplication::processEvents();
    EXPECT_GT(form().Edit1->width(), 313);
    expectEveryControlWhole(form());
}

// At a quarter larger font, as on a screen set to 125 %, nothing is cut either.
TEST_F(MainWindowTest, EveryWindowIsWholeAtALargerFont) {
    // The application font is shared by the whole test process, so it is kept here and put back at
    // the end; otherwise the tests that follow would run at the larger size.
    const QFont before = QApplication::font();
    QFont larger = before;
    larger.setPointSizeF(before.pointSizeF() * 1.25);
    // Set before start(), so the windows are built and laid out with the larger font.
    QApplication::setFont(larger);
    start();
    form().show();
    expectEveryControlWhole(form());
    const QString shots = qEnvironmentVariable("BRINDALE_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        EXPECT_TRUE(form().grab().save(shots + "/main_window_125.png"));
    }
    QApplication::setFont(before);
}

TEST_F(MainWindowTest, ProgramStartDeletesConsoleLogInTheWorkingFolder) {
    const QString before = QDir::currentPath();
    // The log is looked for in the working folder, so that folder is moved to the temporary one.
    // It is put back at the end because it belongs to the whole process.
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    QFile log(folder.filePath("console.log"));
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    // Closed and present before start(), since the deletion happens while the windows are built.
    log.close();
    start();
    EXPECT_FALSE(QFile::exists(folder.filePath("console.log")));
    QDir::setCurrent(before);
}

// --- The state table, for every control of the main window and the control panel -----------

class StateTable : public MainWindowTest {
protected:
    // The position in the array is the number of the control in run::Control, the same index that
    // expectState uses.
    std::array<bool, run::kControlCount> snapshot() {
        std::array<bool, run::kControlCount> enabled{};
        for (int i = 0; i < run::kControlCount; ++i)
            enabled[i] = form().control(static_cast<Control>(i))->isEnabled();
        return enabled;
    }
    // `before` must be taken just ahead of the step under test. For AddMachButton, which Idle
    // leaves as it was, a stale snapshot from before the first Simulate would expect off where
    // Reset rightly leaves it on.
    void expectState(RunState state, const std::array<bool, run::kControlCount>& before) {
        for (int i = 0; i < run::kControlCount; ++i) {
            const auto which = static_cast<Control>(i);
            SCOPED_TRACE(run::controlName(which));
            const QWidget* widget = form().control(which);
            ASSERT_NE(widget, nullptr);
            // Guards the mapping itself: a control number that led to the wrong widget could
            // otherwise pass by having the same enabled state.
            EXPECT_EQ(widget->objectName(), run::controlName(which));
            // Where the table has no value, value_or falls back to the state in the snapshot.
            EXPECT_EQ(widget->isEnabled(), expected::enabled(state, which).value_or(before[i]));
        }
        // The menu entries do not follow the table; they stay enabled in each state checked.
        for (QAction* entry :
             {form().RunBatch1, form().Initialize1, form().End1, form().About1, form().Help1})
            EXPECT_TRUE(entry->isEnabled());
    }
};

// Two rounds, because the second one starts from controls that a whole run has already touched.
// Idle then follows a Reset rather than the program start.
TEST_F(StateTable, EveryControlInEveryState) {
    start();
    auto before = snapshot();
    expectState(RunState::Idle, before);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        before = snapshot();
        initialize();
        expectState(RunState::Initialised, before);
        EXPECT_TRUE(panel().isVisible());
        EXPECT_FALSE(panel().Buffer_out->isReadOnly());

        // The first interval starts from Initialised, the second from Simulated; both must pass
        // through the same Simulating state.
        for (int interval = 0; interval < 2; ++interval) {
            before = snapshot();
            bool checked = false;
            // The fake goes on counting calls through the whole test, and Monitor is off, so each
            // interval is one call: numbers 1 and 2 in round 0, 3 and 4 in round 1.
            fake->script("_Corvex_Sim", interval + 1 + round * 2,
                         {{},
                          [&] {
                              expectState(RunState::Simulating, before);
                              checked = true;
                          },
                          {}});
            form().Edit2->setText("100");
            form().SimuButton->click();
            // Without this the test would pass even if the callback had not run and the Simulating
            // state had not been looked at.
            EXPECT_TRUE(checked);
            expectState(RunState::Simulated, before);
        }
        before = snapshot();
        form().FinalButton->click();
        expectState(RunState::FinalOutputGiven, before);
        before = snapshot();
        form().ResetButton->click();
        expectState(RunState::Idle, before);
        EXPECT_FALSE(panel().isVisible());
    }
}

// --- Initialize -----------------------------------------------------------------------------

TEST_F(MainWindowTest, InitializeHandsTheEngineItsWindowTextsAndRemoteFlag) {
    start();
    form().Remote_c->setChecked(true);
    form().Edit1->setText("-in_strt s.strt -use 20000 -in_mset m.mset -out fab");
    initialize();
    const auto init = callsOf("_Corvex_Init");
    ASSERT_EQ(init.size(), 1u);
    // The fake records the handle as a signed number, so it is converted back before the
    // comparison.
    EXPECT_EQ(static_cast<uint32_t>(init[0].ints[0]), form().windowHandle());
    // The second number is the remote flag, 1 for checked.
    EXPECT_EQ(init[0].ints[1], 1);
    // Outside a batch run the engine works in the IN and OUT folders of the program folder, given
    // as absolute paths.
    const QString base = QDir(folder.path()).absolutePath() + "/";
    EXPECT_EQ(init[0].texts, (std::vector<std::string>{
                                 "-in_strt s.strt -use 20000 -in_mset m.mset -out fab",
                                 (base + "IN").toStdString(), (base + "OUT").toStdString()}));
    const SharedRunState& state = form().runState();
    EXPECT_EQ(form().TotSimTimeEdit->text(), "200000");
    // The threshold is the -use time in percent of the total time: 20000 of 200000 minutes is 10.
    EXPECT_EQ(state.statistics.threshold(), 10);
    EXPECT_EQ(state.warmUpTime, 20000);
    // The -in_mset name is looked for in the input folder.
    EXPECT_EQ(state.machineSetFile, base + "IN/m.mset");
    EXPECT_EQ(state.outputName, "fab");
    EXPECT_EQ(state.toolsetCount, 3);
    EXPECT_TRUE(form().engine().loaded());
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(MainWindowTest, InitializeClearsTheStatusListAndPassesRemoteOffAsZero) {
    start();
    // An entry in the list and a text in the edit line are separate things in a combo box, so both
    // are filled here and both must be gone afterwards.
    form().ComboBox1->addItem("old");
    form().ComboBox1->setEditText("old text");
    initialize();
    EXPECT_EQ(form().ComboBox1->count(), 0);
    EXPECT_EQ(form().ComboBox1->currentText(), "");
    const auto init = callsOf("_Corvex_Init");
    ASSERT_EQ(init.size(), 1u);
    EXPECT_EQ(init[0].ints.at(1), 0);
}

TEST_F(MainWindowTest, ThresholdAndFlagMessagesFromTheCommandLine) {
    // Rows give the threshold, the total time shown and the messages. The threshold is a whole
    // percentage: 20000 of 200000 is 10, while 1000 of 200000 is half a percent and gives 0. A
    // total of 0 or less gives 100.
    struct Case {
        const char* line;
        int32_t threshold;
        const char* total;
        QStringList messages;
    };
    const Case cases[] = {
        {"-use 20000", 10, "200000", {}},
        {"-out x", 0, "200000", {}},
        {"-t 0 -use 50", 100, "0", {}}, // no division by zero
        {"-t -5 -use 50", 100, "-5", {}},
        {"-t abc -use 1000", 0, "200000", {"Could not initialize parameter to -t flag."}},
        {"-out  ", 0, "200000", {"Could not initialize parameter to -out flag."}},
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        dialogs.shown.clear();
        form().Edit1->setText(c.line);
        // A flag that cannot be read does not stop Initialize: the message is shown, the total
        // keeps its 200000, and the run is initialised all the same.
        initialize();
        EXPECT_EQ(form().runState().statistics.threshold(), c.threshold);
        EXPECT_EQ(form().TotSimTimeEdit->text(), c.total);
        EXPECT_EQ(dialogs.texts(), c.messages);
        if (!c.messages.isEmpty()) {
            EXPECT_EQ(dialogs.shown[0].kind, platform::DialogKind::Error);
            EXPECT_EQ(dialogs.shown[0].buttons, QList{platform::DialogButton::Cancel});
        }
        // Back to Idle, because the Initialize button is off while a model is initialised and the
        // next row could not press it.
        form().ResetButton->click();
    }
}

TEST_F(MainWindowTest, CommandLineOf255CharactersProceedsAnd256IsRefused) {
    start();
    // The longest line that is accepted, and it must reach the engine uncut.
    form().Edit1->setText(QString(255, 'x'));
    initialize();
    EXPECT_EQ(callsOf("_Corvex_Init").at(0).texts.at(0), std::string(255, 'x'));
    form().ResetButton->click();

    // Forgets the calls of the accepted line, so the empty record below speaks for the refusal
    // alone.
    fake->clear();
    form().Edit1->setText(QString(256, 'x'));
    form().InitButton->click();
    EXPECT_TRUE(fake->calls().empty());
    // The length is checked before anything is left loaded, so the window stays ready for another
    // Initialize.
    EXPECT_FALSE(form().engine().loaded());
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].caption, "Error in Brindale");
    EXPECT_EQ(dialogs.shown[0].text,
              "Command line text longer than 255 characters, cannot initialize!");
    EXPECT_TRUE(form().InitButton->isEnabled());
}

TEST_F(MainWindowTest, FolderOf255CharactersProceedsAnd256IsRefused) {
    start();
    SharedRunState& state = form().runState();
    state.batchMode = true; // the batch run sets the folders
    // Both folders are at the limit, and both are accepted.
    state.inputDirectory = QString(255, 'i');
    state.outputDirectory = QString(255, 'o');
    initialize();
    EXPECT_EQ(callsOf("_Corvex_Init").at(0).texts.at(2), std::string(255, 'o'));
    form().ResetButton->click();

    fake->clear();
    // One character more in the output folder alone is enough for the refusal.
    state.outputDirectory = QString(256, 'o');
    form().InitButton->click();
    EXPECT_TRUE(fake->calls().empty());
    EXPECT_FALSE(form().engine().loaded());
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].caption, "Error in Brindale");
    EXPECT_EQ(dialogs.shown[0].kind, platform::DialogKind::Error);
    EXPECT_EQ(dialogs.shown[0].text,
              "In- or Out-file path longer than 255 characters, cannot initialize!");
    EXPECT_TRUE(form().InitButton->isEnabled());
}

TEST_F(MainWindowTest, RefusedMenuInitializeKeepsTheRunningEngine) {
    start();
    initialize();
    form().Edit1->setText(QString(256, 'x'));
    // The menu entry stays enabled while a model is initialised, unlike the button. The length
    // check must therefore come before the old engine is released, or the user would lose the run
    // to a typing error.
    form().Initialize1->trigger();
    EXPECT_EQ(dialogs.shown.size(), 1u);
    ASSERT_TRUE(form().engine().loaded());
    // A Simulate that reaches the engine shows that the old model is still usable, not merely
    // loaded.
    form().SimuButton->click();
    EXPECT_EQ(callsOf("_Corvex_Sim").size(), 1u);
    EXPECT_EQ(callsOf("_Corvex_Init").size(), 1u);
}

TEST_F(MainWindowTest, BatchModeWithEmptyFoldersPassesEmptyTexts) {
    start();
    // In batch mode the folders come from the batch file. None were set here, and the IN and OUT
    // folders are not put in their place.
    form().runState().batchMode = true;
    initialize();
    const auto init = callsOf("_Corvex_Init").at(0);
    EXPECT_EQ(init.texts.at(1), "");
    EXPECT_EQ(init.texts.at(2), "");
    // The path is built as folder, slash and name, so an empty folder leaves the leading slash.
    EXPECT_EQ(form().runState().machineSetFile, "/mach_dat.mset");
    EXPECT_FALSE(panel().isVisible()); // no panel during a batch run
}

TEST_F(MainWindowTest, EngineRefusalResetsAndSaysSo) {
    start();
    // Any result other than 0 would do as a refusal; 3 shows that it need not be 1.
    fake->setResult("_Corvex_Init", 3);
    form().InitButton->click();
    EXPECT_FALSE(form().runState().initialised);
    // The edit line joins both messages into one text, while the list below keeps them as two
    // entries.
    EXPECT_EQ(form().ComboBox1->currentText(), "Initalization failed! Reset");
    EXPECT_EQ(form().ComboBox1->count(), 2);
    EXPECT_EQ(form().ComboBox1->itemText(0), "Initalization failed!");
    EXPECT_EQ(form().ComboBox1->itemText(1), "Reset");
    // The refused engine is still told to undo its initialisation before it is released, and it is
    // not asked for its toolsets.
    EXPECT_EQ(callsOf("_Corvex_UndoInit").size(), 1u);
    EXPECT_TRUE(callsOf("_Corvex_GetToolsetCount").empty());
    EXPECT_FALSE(form().engine().loaded());
    EXPECT_EQ(terminations, 0);

    form().runState().batchMode = true;
    form().InitButton->click();
    EXPECT_EQ(terminations, 0); // a refusal in batch mode ends the batch run, never the program
}

// An exception from the engine's initialisation is reported, and Initialize goes on with the
// flags, the control panel and the toolset count, whatever was thrown.
TEST_F(MainWindowTest, ExceptionDuringInitializationIsReportedAndInitializeGoesOn) {
    // One standard exception and one plain int, so a handler that knew only std::exception would
    // fail the second round.
    const std::function<void()> throwers[] = {[] { throw std::runtime_error("engine"); },
                                              [] { throw 42; }};
    start();
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        dialogs.shown.clear();
        fake->clear();
        // The fake counts calls from the last clear(), so number 1 is this round's Initialize.
        fake->script("_Corvex_Init", 1, {{}, throwers[i], {}});
        form().Edit1->setText("-t 5000");
        form().InitButton->click();
        ASSERT_EQ(dialogs.texts(), QStringList{"Error during initialization of simulator."});
        EXPECT_EQ(dialogs.shown[0].kind, platform::DialogKind::Error);
        // The -t flag is read although the engine threw.
        EXPECT_EQ(form().TotSimTimeEdit->text(), "5000");
        EXPECT_TRUE(panel().isVisible());
        EXPECT_EQ(callsOf("_Corvex_GetToolsetCount").size(), 1u);
        // The busy mark must be taken back on the way out of an exception too; left standing, it
        // would block the Reset that follows.
        EXPECT_FALSE(form().engine().busy());
        form().ResetButtonClick();
    }
}

TEST_F(MainWindowTest, MissingEntryPointsAreNamedAndNeverCalled) {
    // An engine library that lacks some of the entry points.
    start(FAKE_ENGINE_PARTIAL_DIR);
    form().InitButton->click();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].caption, "Error in Brindale");
    // The missing names are listed in one message, so the user need not find them one at a time.
    EXPECT_TRUE(dialogs.shown[0].text.contains("_Corvex_SetStop, _Corvex_GetLastUse"))
        << dialogs.shown[0].text.toStdString();
    // The check comes before the first call, so even the entry points that do exist are left
    // alone.
    EXPECT_TRUE(fake->calls().empty());
    EXPECT_FALSE(form().engine().loaded());
    EXPECT_FALSE(form().runState().initialised);
    EXPECT_TRUE(form().InitButton->isEnabled());
    EXPECT_FALSE(form().SimuButton->isEnabled());
}

TEST_F(MainWindowTest, EngineThatDoesNotLoadShowsTheLoadersText) {
    // No library is linked into the folder and `fake` stays null, so this test must not look at
    // recorded calls.
    start(nullptr);
    form().InitButton->click();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, platform::DialogKind::Plain);
    EXPECT_TRUE(dialogs.shown[0].text.contains("libCorvex5.so"));
    EXPECT_TRUE(form().InitButton->isEnabled());
}

TEST_F(MainWindowTest, MoreThan256ToolsetsAreCappedWithAMessage) {
    start();
    // Monitor is on, because the buffers are read only during a monitored interval.
    initialize(true, 300);
    EXPECT_EQ(form().runState().toolsetCount, 256);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_TRUE(dialogs.shown[0].text.contains("300 toolsets"));
    // Five minutes make a single step, so the reads below are those of one pass over the toolsets.
    form().Edit2->setText("5");
    form().SimuButton->click();
    const auto buffers = callsOf("_Corvex_GetBufferSize");
    // One read per toolset that was kept, with 255 as the last index; toolsets 256 to 299 are not
    // asked for.
    ASSERT_EQ(buffers.size(), 256u);
    EXPECT_EQ(buffers.back().ints.at(0), 255);
}

// --- Simulate -------------------------------------------------------------------------------

TEST_F(MainWindowTest, MonitoredIntervalIsSplitIntoStepCalls) {
    // 50000 minutes become 1000 steps of 50. 12345 would give steps shorter than 50, so it is cut
    // into 246 steps of 50, which is 12300, and a remainder of 45. Five minutes are one step of 5.
    // The rows for 0 and -5000 still make 1000 calls, of 0 and -5 minutes.
    struct Case {
        int32_t interval;
        int32_t steps;
        int32_t length;
        std::optional<int32_t> remainder;
    };
    const Case cases[] = {
        {50000, 1000, 50, std::nullopt}, {12345, 246, 50, 45},
        {5, 1, 5, std::nullopt},         {150000, 1000, 150, std::nullopt},
        {0, 1000, 0, std::nullopt},      {-5000, 1000, -5, std::nullopt},
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.interval);
        initialize(true, 2);
        fake->clear();
        fake->setResult("_Corvex_GetWip", 7);
        form().Edit2->setText(QString::number(c.interval));
        form().SimuButton->click();

        // Round brackets on purpose: this is `steps` copies of `length`, where braces would make a
        // list of the two numbers.
        std::vector<int32_t> expected(static_cast<std::size_t>(c.steps), c.length);
        if (c.remainder)
            expected.push_back(*c.remainder);
        EXPECT_EQ(simMinutes(), expected);
        // One WIP sample and one buffer read per toolset after every step, none after the
        // remainder.
        EXPECT_EQ(callsOf("_Corvex_GetWip").size(), static_cast<std::size_t>(c.steps));
        // Two toolsets were initialised, so there are two reads for each step.
        EXPECT_EQ(callsOf("_Corvex_GetBufferSize").size(), static_cast<std::size_t>(c.steps) * 2);
        // The sum of the minutes asked for; no result was scripted for Simulate, and the elapsed
        // time has to come to the same sum.
        int64_t total = 0;
        for (int32_t m : expected)
            total += m;
        EXPECT_EQ(form().runState().elapsedTime, total);
        EXPECT_EQ(form().ElTimeEdit->text(), QString::number(total));
        form().ResetButton->click();
    }
}

TEST_F(MainWindowTest, PendingLotCommandGoesWithTheFirstCallOnlyAndIsClearedAfter) {
    const std::string command = "1 512 1 25 1000 0 0 0.0";
    start();
    // One interval that divides evenly and one with a remainder, so the remainder call is also
    // checked for an empty command.
    for (const QString& interval : {QString("50000"), QString("12345")}) {
        SCOPED_TRACE(interval.toStdString());
        initialize(true);
        fake->clear();
        ASSERT_TRUE(form().setPendingLotCommand(command));
        form().Edit2->setText(interval);
        form().SimuButton->click();
        const auto sims = callsOf("_Corvex_Sim");
        // More than one call is needed, or the check that the later calls carry no command would
        // have nothing to look at.
        ASSERT_GT(sims.size(), 1u);
        EXPECT_EQ(sims.front().texts.at(0), command);
        for (std::size_t i = 1; i < sims.size(); ++i)
            EXPECT_EQ(sims[i].texts.at(0), "") << "call " << i;
        EXPECT_TRUE(form().runState().pendingLotCommand.empty());

        fake->clear();
        // A second interval without a new command must not repeat the old one, or the engine would
        // start the lots twice.
        form().SimuButton->click();
        for (const FakeCall& call : callsOf("_Corvex_Sim"))
            EXPECT_EQ(call.texts.at(0), "");
        form().ResetButton->click();
    }

    // Without Monitor the interval is a single call, which takes a path of its own and has to send
    // and clear the command too.
    initialize(false);
    fake->clear();
    // An answer that differs from the 50000 asked for shows which of the two the window keeps: the
    // engine's.
    fake->setResult("_Corvex_Sim", 321);
    form().Edit2->setText("50000");
    ASSERT_TRUE(form().setPendingLotCommand(command));
    form().SimuButton->click();
    const auto sims = callsOf("_Corvex_Sim");
    ASSERT_EQ(sims.size(), 1u);
    EXPECT_EQ(sims[0].ints.at(0), 50000);
    EXPECT_EQ(sims[0].texts.at(0), command);
    EXPECT_TRUE(form().runState().pendingLotCommand.empty());
    EXPECT_EQ(form().runState().simulationInterval, 321);
    EXPECT_EQ(form().ElTimeEdit->text(), "321");
}

TEST_F(MainWindowTest, NewLotCommandFromThePanelBecomesPending) {
    start();
    initialize();
    panel().NewLotButton->click();
    // The command is put together from the panel's own preset values.
    EXPECT_EQ(form().runState().pendingLotCommand, "1 512 1 25 1000 0 0 0.0");
    // The button goes off once a command is waiting, as there is room for just one until the next
    // Simulate.
    EXPECT_FALSE(panel().NewLotButton->isEnabled());
}

TEST_F(MainWindowTest, LotCommandOver100CharactersIsRefused) {
    start();
    initialize();
    // 100 characters are the longest command accepted.
    EXPECT_TRUE(form().setPendingLotCommand(std::string(100, '1')));
    EXPECT_FALSE(form().setPendingLotCommand(std::string(101, '1')));
    // A refused command leaves the one that was already waiting untouched.
    EXPECT_EQ(form().runState().pendingLotCommand, std::string(100, '1'));
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_TRUE(dialogs.shown[0].text.contains("100"));
}

TEST_F(MainWindowTest, EngineErrorInTheMiddleOfAMonitoredIntervalResets) {
    start();
    initialize(true);
    // Set so that the test can show below that no command is left over for the next run.
    form().setPendingLotCommand("1 512 1 25 1000 0 0 0.0");
    // The interval makes 1000 step calls; the error comes in the middle of them.
    fake->script("_Corvex_Sim", 500, {{}, {}, -1});
    form().Edit2->setText("50000");
    form().SimuButton->click();
    // The failing call is the last one. The loop must stop there, because the Reset has released
    // the engine.
    EXPECT_EQ(simMinutes().size(), 500u);
    EXPECT_FALSE(form().runState().initialised);
    // The 499 steps that did succeed are discarded with the run.
    EXPECT_EQ(form().runState().elapsedTime, 0);
    EXPECT_EQ(form().ElTimeEdit->text(), "0");
    EXPECT_TRUE(form().ComboBox1->currentText().endsWith(" Reset"));
    // The waiting cursor must be taken back on the error path as well.
    EXPECT_EQ(form().cursor().shape(), Qt::ArrowCursor);
    EXPECT_TRUE(form().InitButton->isEnabled());
    EXPECT_FALSE(form().SimuButton->isEnabled());
    EXPECT_FALSE(panel().NewLotButton->isEnabled());
    EXPECT_TRUE(form().runState().pendingLotCommand.empty());
    EXPECT_FALSE(form().engine().loaded());
}

// The error exit: whichever call of the interval answers -1, the run is reset.
TEST_F(MainWindowTest, EngineErrorOfAnUnmonitoredOrARemainderCallResets) {
    struct Case {
        bool monitored;
        const char* interval;
        int failingCall;
    };
    const Case cases[] = {{false, "50000", 1}, {true, "12345", 247}}; // 246 steps, remainder
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failingCall);
        initialize(c.monitored);
        // The calls are counted afresh from here, so failingCall is the number within this
        // interval.
        fake->clear();
        fake->script("_Corvex_Sim", c.failingCall, {{}, {}, -1});
        form().Edit2->setText(c.interval);
        form().SimuButton->click();
        // As many calls as the number of the failing one, so none came after it.
        EXPECT_EQ(callsOf("_Corvex_Sim").size(), static_cast<std::size_t>(c.failingCall));
        // Released once: the error exit and the Reset it causes must not both undo the
        // initialisation.
        EXPECT_EQ(callsOf("_Corvex_UndoInit").size(), 1u);
        EXPECT_FALSE(form().runState().initialised);
        EXPECT_FALSE(form().engine().loaded());
        EXPECT_EQ(form().ElTimeEdit->text(), "0");
        EXPECT_TRUE(form().InitButton->isEnabled());
    }
}

// The elapsed time counts what the engine advanced, not what was asked: an engine stops at the
// end of its total time or at a stop point.
TEST_F(MainWindowTest, MonitoredElapsedTimeIsTheSumOfTheEnginesResults) {
    start();
    initialize(true);
    // Each step answers 7 minutes although 50 were asked for.
    fake->setResult("_Corvex_Sim", 7);
    fake->script("_Corvex_Sim", 247, {{}, {}, 3}); // the remainder of 45 minutes
    form().Edit2->setText("12345");
    form().SimuButton->click();
    // 246 steps of 7 and the remainder's 3 make 1725 minutes, where the minutes asked for would
    // make 12345.
    EXPECT_EQ(form().runState().elapsedTime, 246 * 7 + 3);
    EXPECT_EQ(form().ElTimeEdit->text(), QString::number(246 * 7 + 3));
}

TEST_F(MainWindowTest, MonitoredStepReadsTheBufferOfEveryToolset) {
    start();
    initialize(true, 3);
    fake->clear();
    // Results scripted for a numbered call win over the general one set below, so the three reads
    // answer 10, 20 and 30.
    for (int call = 1; call <= 3; ++call)
        fake->script("_Corvex_GetBufferSize", call, {{}, {}, 10 * call});
    // A fourth read would answer 1, and the check on the levels would show it.
    fake->setResult("_Corvex_GetBufferSize", 1);
    form().Edit2->setText("5"); // one step
    form().SimuButton->click();
    const auto reads = callsOf("_Corvex_GetBufferSize");
    ASSERT_EQ(reads.size(), 3u);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(reads[static_cast<std::size_t>(i)].ints.at(0), i);
    const auto& levels = form().runState().bufferLevels;
    // The level after the last toolset is still 0, so nothing was stored beyond the three.
    EXPECT_EQ((std::vector<int32_t>(levels.begin(), levels.begin() + 4)),
              (std::vector<int32_t>{10, 20, 30, 0}));
}

TEST_F(MainWindowTest, NonNumericIntervalIsRefusedBeforeAnythingIsDisabled) {
    start();
    initialize();
    form().Edit2->setText("50k");
    // The text is converted before the buttons are switched, so a typing error leaves the window
    // as it was and the user can correct the field.
    form().SimuButton->click();
    EXPECT_TRUE(callsOf("_Corvex_Sim").empty());
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, "'50k' is not a valid integer value");
    EXPECT_TRUE(form().SimuButton->isEnabled());
    EXPECT_TRUE(form().ResetButton->isEnabled());
    EXPECT_TRUE(panel().NewLotButton->isEnabled());
}

TEST_F(MainWindowTest, MenuInitializeAndRunBatchDoNothingWhileTheEngineIsBusy) {
    start();
    initialize();
    fake->script("_Corvex_Sim", 1,
                 {{},
                  [&] {
                      // The menu entries remain enabled during a call, so the handlers themselves
                      // have to turn the request down.
                      form().Initialize1->trigger();
                      form().RunBatch1->trigger();
                      // The handler is called directly, because a click on the button, which is
                      // off during Simulate, would do nothing and test nothing.
                      form().ResetButtonClick();
                  },
                  {}});
    form().SimuButton->click();
    EXPECT_EQ(callsOf("_Corvex_Init").size(), 1u);
    EXPECT_TRUE(callsOf("_Corvex_UndoInit").empty());
    // The refused Reset is the request that leaves a text behind.
    EXPECT_EQ(form().ComboBox1->currentText(),
              "Reset is not possible while the simulator is busy.");
    EXPECT_TRUE(form().runState().initialised);
    // The interval ended normally, so the window is in the Simulated state as if nothing had been
    // pressed.
    EXPECT_TRUE(form().SimuButton->isEnabled());
}

// A control-panel query that yields: the Reset, menu Initialize and Simulate pressed meanwhile
// must not unload, re-initialise or advance the engine the query is still running in.
TEST_F(MainWindowTest, NothingReleasesTheEngineDuringAControlPanelCall) {
    start();
    initialize();
    // A first Simulate enables FindLotButton, which is off after Initialize alone.
    form().SimuButton->click();
    fake->setResult("_Corvex_FindLot", 9998);
    // The yield is the moment in which the window would handle the user's input; the callback then
    // presses the three controls while the query is still open.
    fake->script("_Corvex_FindLot", 1,
                 {{{CORVEX_MSG_YIELD, {}}},
                  [&] {
                      EXPECT_TRUE(form().engine().busy());
                      form().ResetButton->click();
                      form().Initialize1->trigger();
                      form().SimuButton->click();
                  },
                  {}});
    panel().FindLotButton->click();
    EXPECT_FALSE(form().engine().busy());
    EXPECT_TRUE(callsOf("_Corvex_UndoInit").empty());
    EXPECT_EQ(callsOf("_Corvex_Init").size(), 1u);
    EXPECT_EQ(callsOf("_Corvex_Sim").size(), 1u); // the one before the query
    EXPECT_TRUE(form().engine().loaded());
    // The answer 9998 is still shown as "rdy", so the query's result survived the interruptions.
    EXPECT_EQ(panel().Lot_Out->text(), "rdy");
    // Once the query is over, the same Reset goes through.
    form().ResetButton->click();
    EXPECT_EQ(callsOf("_Corvex_UndoInit").size(), 1u);
}

// --- Outputs and Reset ----------------------------------------------------------------------

TEST_F(MainWindowTest, GetOutputAsksForEveryLot) {
    start();
    initialize();
    // Called directly, since the panel's button is off until something has been simulated.
    form().Get_OutputButtonClick();
    EXPECT_EQ(form().ComboBox2->currentText(), "no output");
    ASSERT_EQ(callsOf("_Corvex_GetOutput").size(), 1u);

    // Three lots, reached from the control panel's button once it is enabled.
    fake->clear();
    // The answer to the first call is the number of lots. It brings lot 1 itself, so two more
    // calls fetch the others.
    fake->script("_Corvex_GetOutput", 1, {{{CORVEX_MSG_LOTS_READY, "lot 1"}}, {}, 3});
    fake->script("_Corvex_GetOutput", 2, {{{CORVEX_MSG_LOTS_READY, "lot 2"}}, {}, {}});
    fake->script("_Corvex_GetOutput", 3, {{{CORVEX_MSG_LOTS_READY, "lot 3"}}, {}, {}});
    form().Edit2->setText("10");
    form().SimuButton->click();
    ASSERT_TRUE(panel().Get_OutputButton->isEnabled());
    panel().Get_OutputButton->click();
    const auto calls = callsOf("_Corvex_GetOutput");
    ASSERT_EQ(calls.size(), 3u);
    // The number handed over is the index of the lot, 0 to 2.
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(calls[static_cast<std::size_t>(i)].ints.at(0), i);
    // The edit line shows the lot that came last, while the list keeps all three.
    EXPECT_EQ(form().ComboBox2->currentText(), "lot 3");
    EXPECT_EQ(form().ComboBox2->count(), 3);

    form().ResetButton->click();
    EXPECT_EQ(form().ComboBox2->count(), 0);
    EXPECT_EQ(form().ComboBox2->currentText(), "");
}

TEST_F(MainWindowTest, ResetTwiceAppendsToTheStatusTextAndWritesTheSettings) {
    start();
    initialize();
    form().ComboBox1->setEditText("running");
    // Saved from the field as it stands at the Reset, whether or not the batch file was ever run.
    form().BatchEdit->setText("mine.bat");
    form().ResetButton->click();
    EXPECT_EQ(form().ComboBox1->currentText(), "running Reset");
    // The handler is called directly because the button is off after the first Reset.
    form().ResetButtonClick();
    EXPECT_EQ(form().ComboBox1->currentText(), "running Reset Reset");
    EXPECT_EQ(form().ComboBox1->count(), 2);
    EXPECT_EQ(callsOf("_Corvex_UndoInit").size(), 1u); // the second Reset has no engine

    // A text that is already just " Reset" does not grow, unlike "running Reset" above.
    form().ComboBox1->setEditText(" Reset");
    form().ResetButtonClick();
    EXPECT_EQ(form().ComboBox1->currentText(), " Reset");

    QFile settings(form().settingsFile());
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    // With no file there before, Reset writes a new one with these two sections and nothing else.
    EXPECT_EQ(settings.readAll(), "[BatchFile]\nFile=mine.bat\n"
                                  "[CommandLine]\nLine=-in_strt lot_sequence.strt -out fabdll\n");
    EXPECT_EQ(form().TotSimTimeEdit->text(), "0");
}

TEST_F(MainWindowTest, SettingsFileThatCannotBeWrittenIsReportedAfterTheReset) {
    // Made before start(), so the settings file is unusable from the beginning.
    ASSERT_TRUE(QDir(folder.path()).mkdir("Brindale.ini")); // a folder cannot be written as a file
    start();
    initialize();
    form().ResetButton->click();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, platform::DialogKind::Error);
    EXPECT_TRUE(dialogs.shown[0].text.contains("Brindale.ini"));
    // Saving is not a condition for the Reset: the run is released and the window is Idle although
    // the file could not be written.
    EXPECT_FALSE(form().runState().initialised);
    EXPECT_TRUE(form().InitButton->isEnabled());
    EXPECT_EQ(form().ElTimeEdit->text(), "0");
}

TEST_F(MainWindowTest, FinalOutputKeepsSimulateOffUntilReset) {
    start();
    initialize();
    form().SimuButton->click();
    form().FinalButton->click();
    EXPECT_EQ(callsOf("_Corvex_GetFinalOutput").size(), 1u);
    EXPECT_FALSE(form().SimuButton->isEnabled());
    EXPECT_FALSE(form().FinalButton->isEnabled());
    // The status reports remain available after the final output, and both reach the engine.
    form().LotStatusButton->click();
    form().FabStatusButton->click();
    EXPECT_EQ(callsOf("_Corvex_PrintLotStat").size(), 1u);
    EXPECT_EQ(callsOf("_Corvex_PrintFabStat").size(), 1u);
}

TEST_F(MainWindowTest, MonitorWindowsFollowInitializeAndReset) {
    start();
    // Both plot windows open with a monitored Initialize; without Monitor there would be nothing
    // to follow.
    initialize(true);
    EXPECT_TRUE(windows->BufPlot->isVisible());
    EXPECT_TRUE(windows->WipPlot->isVisible());
    form().ResetButton->click();
    EXPECT_FALSE(windows->BufPlot->isVisible());
    EXPECT_FALSE(windows->WipPlot->isVisible());
}

TEST_F(MainWindowTest, SimSpecialClosesThePanelAndKeepsItClosedAtInitialize) {
    start();
    initialize();
    form().SimSpecButton->click();
    EXPECT_TRUE(windows->SimSpec->isVisible());
    EXPECT_FALSE(panel().isVisible());
    // The window keeps this mark in the shared run state, and Initialize reads it to decide
    // whether to open the panel.
    EXPECT_TRUE(form().runState().specialtiesOpen);
    form().ResetButton->click();
    initialize();
    // The specialties window was left open across the Reset, so the new model starts without the
    // panel.
    EXPECT_FALSE(panel().isVisible());
    // Closed without a run, it gives the panel back to the model that is still initialised.
    windows->SimSpec->close();
    EXPECT_FALSE(form().runState().specialtiesOpen);
    EXPECT_TRUE(panel().isVisible());

    // After a Reset there is no model to control.
    form().SimSpecButton->click();
    form().ResetButton->click();
    windows->SimSpec->close();
    EXPECT_FALSE(panel().isVisible());
}

// --- Engine messages ------------------------------------------------------------------------

TEST_F(MainWindowTest, StatusMessagesDuringASimulateCall) {
    start();
    // Kept so that the check inside the call can show that the application-wide name is not
    // touched, since Qt may add it to the titles of other windows.
    const QString displayName = QGuiApplication::applicationDisplayName();
    // This sets the threshold to 10 percent, so the messages at 11, 12 and 13 percent all count
    // for the statistics.
    form().Edit1->setText("-use 20000");
    initialize();
    fake->script("_Corvex_Sim", 1,
                 {{{CORVEX_MSG_STATUS, "Loading"},
                   {CORVEX_MSG_STATUS, "Status = 11% wip = 100;"},
                   {CORVEX_MSG_STATUS, "Status = 12% wip = 110;"},
                   {CORVEX_MSG_STATUS, "Status = 13% wip = 120;"}},
                  [&] {
                      EXPECT_EQ(form().applicationTitle(), "Brindale 13% ");
                      // In the main window's own title only, never in another window's.
                      EXPECT_EQ(form().windowTitle(), "Corvex Interactive 13%");
                      EXPECT_EQ(QGuiApplication::applicationDisplayName(), displayName);
                      EXPECT_EQ(form().statusPanelText(0), " Status: 13% ");
                      EXPECT_EQ(form().statusPanelText(1), " Wip:  120");
                      EXPECT_EQ(form().ProgressBar1->value(), 13);
                  },
                  {}});
    form().SimuButton->click();
    const SharedRunState& state = form().runState();
    EXPECT_EQ(state.currentWip, 120);
    // 100, 110 and 120 add up to 330, with a mean of 110.
    EXPECT_EQ(state.statistics.sum(), 330);
    EXPECT_DOUBLE_EQ(state.statistics.mean(), 110);
    // Each value is measured against the mean of the values up to it: 0 for 100, then 110 against
    // 105 gives 25, then 120 against 110 gives 100, together 125. Against the final mean it would
    // be 200.
    EXPECT_DOUBLE_EQ(state.statistics.squaredDeviationSum(), 125);
    // 125 divided by 3 times 2.
    EXPECT_NEAR(state.statistics.spread(), 20.8333, 1e-4);
    // The progress messages go to the title, the status bar and the progress bar; the list takes
    // the plain texts alone.
    EXPECT_EQ(form().ComboBox1->currentText(), "Loading");
    EXPECT_EQ(form().ComboBox1->count(), 1);

    sendStatus(form(), "Simulation finished");
    // A plain text from outside a bottleneck run takes the percentage out of both titles.
    EXPECT_EQ(form().applicationTitle(), "Brindale");
    EXPECT_EQ(form().windowTitle(), "Corvex Interactive");
    EXPECT_EQ(form().ComboBox1->count(), 2);

    // Reset clears the progress display and the current WIP, and keeps the statistics.
    form().ResetButton->click();
    EXPECT_EQ(form().ProgressBar1->value(), 0);
    EXPECT_EQ(form().statusPanelText(0), "");
    EXPECT_EQ(state.currentWip, 0);
    EXPECT_EQ(state.statistics.sum(), 330);
}

TEST_F(MainWindowTest, StatusTextThatDoesNotConvertIsReportedAndNotCounted) {
    start();
    initialize(); // threshold 0
    // The percentage is read as the four characters after "Status = ". For a one-digit number
    // without padding these are "5% w", which is why the letter appears in the title.
    sendStatus(form(), "Status = 5% wip = 3;");
    EXPECT_EQ(form().applicationTitle(), "Brindale 5% w");
    EXPECT_EQ(form().statusPanelText(0), " Status: 5% w");
    ASSERT_EQ(dialogs.shown.size(), 1u);
    // With the percent sign taken out, "5 w" is left and does not convert.
    EXPECT_EQ(dialogs.shown[0].text, "'5 w' is not a valid integer value");
    EXPECT_EQ(form().runState().statistics.sum(), 0);

    // Padded with blanks, the percentage converts and moves the bar. It is now the WIP value that
    // fails, and the message is still not counted.
    sendStatus(form(), "Status = 7%   wip = x;");
    EXPECT_EQ(form().ProgressBar1->value(), 7);
    EXPECT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(form().runState().statistics.sum(), 0);
}

TEST_F(MainWindowTest, NoStatisticsBeforeTheFirstInitialize) {
    start();
    sendStatus(form(), "Status = 100% wip = 50;");
    // The progress display works without a model; it is only the statistics that wait for the
    // first Initialize.
    EXPECT_EQ(form().ProgressBar1->value(), 100);
    EXPECT_EQ(form().applicationTitle(), "Brindale 100%");
    EXPECT_EQ(form().runState().statistics.sum(), 0);
}

TEST_F(MainWindowTest, PlainStatusDuringABottleneckRunKeepsTheTitle) {
    start();
    sendStatus(form(), "Status = 50% wip = 1;");
    // The mark tells the window that a bottleneck run is going on, whose own texts must not wipe
    // the progress from the title.
    form().runState().bottleneckRun = true;
    sendStatus(form(), "Bottleneck step");
    EXPECT_EQ(form().applicationTitle(), "Brindale 50% ");
    EXPECT_EQ(form().ComboBox1->currentText(), "Bottleneck step");
}

TEST_F(MainWindowTest, YieldProcessesInputAndKeepsATerminationRequest) {
    start();
    initialize();
    fake->script("_Corvex_Sim", 1, {{{CORVEX_MSG_YIELD, {}}, {CORVEX_MSG_YIELD, {}}}, {}, {}});
    // Pressed while the engine works: handled inside the first yield, which then renews the
    // request, as does every later yield.
    QTimer::singleShot(0, form().EndButton, &QPushButton::click);
    form().SimuButton->click();
    // One request from the click itself and one renewal from each of the two yields.
    EXPECT_EQ(terminations, 3);
    // The running call and the Simulate that made it still finished.
    EXPECT_TRUE(form().SimuButton->isEnabled());
}

// --- Window commands ------------------------------------------------------------------------

TEST_F(MainWindowTest, BatchAndCommandLineBoxes) {
    start();
    // Without a settings file there is no recent batch file, and the field is emptied rather than
    // left as it was.
    form().rbutton->click(); // no Reset ever in this folder
    EXPECT_EQ(form().BatchEdit->text(), "");
    form().pbutton->click();
    EXPECT_EQ(form().BatchEdit->text(), "brindale.bat");
    form().pcbutton->click();
    // The preset line ends in "-d -p1", which the line shown at program start does not have.
    EXPECT_EQ(form().Edit1->text(), "-in_strt lot_sequence.strt -out fabdll -d -p1");
    // Reset saves both fields, which is what the two recent buttons read back below. The fields
    // are cleared after it, or the empty texts would be saved instead.
    form().ResetButtonClick();
    form().Edit1->clear();
    form().BatchEdit->clear();
    form().rcbutton->click();
    form().rbutton->click();
    EXPECT_EQ(form().Edit1->text(), "-in_strt lot_sequence.strt -out fabdll -d -p1");
    EXPECT_EQ(form().BatchEdit->text(), "brindale.bat");

    dialogs.openFileAnswer = "/data/run.bat";
    form().nbutton->click();
    EXPECT_EQ(form().BatchEdit->text(), "/data/run.bat");
    ASSERT_EQ(dialogs.openFileRequests.size(), 1u);
    EXPECT_EQ(dialogs.openFileRequests[0].first, "Open new batch file");
}

TEST_F(MainWindowTest, EditOpensTheBatchFileOrAsksForOne) {
    start();
    QFile local(folder.filePath("jobs.bat"));
    ASSERT_TRUE(local.open(QIODevice::WriteOnly));
    local.close();
    form().BatchEdit->setText("jobs.bat"); // only in the program folder
    form().EditButton->click();
    // The name in the field is relative, but the editor gets the absolute path, so it does not
    // depend on the editor's working folder.
    EXPECT_EQ(editorPaths, QStringList{QDir(folder.path()).absolutePath() + "/jobs.bat"});

    editorPaths.clear();
    form().BatchEdit->setText("nowhere.bat");
    form().EditButton->click(); // the dialog is cancelled
    EXPECT_EQ(dialogs.openFileRequests.size(), 1u);
    EXPECT_TRUE(editorPaths.isEmpty());
    // A cancelled dialog leaves the name in the field and starts no editor.
    EXPECT_EQ(form().BatchEdit->text(), "nowhere.bat");
}

// The length that counts is that of the path the editor is given: the absolute one, also when
// the box holds a path relative to the working folder.
TEST_F(MainWindowTest, EditRefusesAPathOf255Characters) {
    start();
    const QString before = QDir::currentPath();
    // The relative names are resolved here, so the working folder has to be the program folder for
    // both lengths.
    QDir::setCurrent(folder.path());
    for (const bool relative : {false, true}) {
        for (int length : {254, 255}) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(relative).arg(length).toStdString());
            const QString base = QDir(folder.path()).absolutePath() + "/";
            // The fill letters make up the length exactly. With a base of 40 characters and a
            // length of 254, 210 letters and the 4 of ".bat" remain. The letter differs between
            // relative and absolute, so the two cases do not share a file.
            QString path = base + QString(length - base.size() - 4, relative ? 'r' : 'b') + ".bat";
            ASSERT_EQ(path.size(), length);
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.close();
            editorPaths.clear();
            // Cleared, so a text seen afterwards comes from this case.
            form().ComboBox1->setEditText("");
            // In the relative case the field holds just the file name, which is well under the
            // limit even when the absolute path is not.
            form().BatchEdit->setText(relative ? path.mid(base.size()) : path);
            form().EditButton->click();
            if (length == 254) {
                EXPECT_EQ(editorPaths, QStringList{path});
            } else {
                EXPECT_TRUE(editorPaths.isEmpty());
                EXPECT_EQ(form().ComboBox1->currentText(),
                          "Input string is too long. Cannot open batch file");
            }
        }
    }
    QDir::setCurrent(before);
}

TEST_F(MainWindowTest, EscapePressesEnd) {
    start();
    form().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form()));
    form().Edit1->setText("-out ended");
    QTest::keyClick(&form(), Qt::Key_Escape);
    EXPECT_EQ(terminations, 1);
    EXPECT_TRUE(dialogs.shown.empty()) << "nothing to lose, nothing asked";
    // Ending saves the fields as Reset does, here without any Reset before it.
    EXPECT_TRUE(readWrittenFile(folder.filePath("Brindale.ini")).contains("Line=-out ended"));
    form().End1->trigger();
    EXPECT_EQ(terminations, 2);
    // Also from inside a field and a status box, where the typing focus usually is.
    for (QLineEdit* field : {form().Edit1, form().ComboBox1->lineEdit()}) {
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Escape);
    }
    EXPECT_EQ(terminations, 4);
}

// Alt and a letter press every run button and open every menu, each letter once in the window.
TEST_F(MainWindowTest, ButtonsAndMenusHaveTheirOwnAltKeys) {
    start();
    QStringList keys;
    QStringList texts;
    // The buttons with a single letter as caption are left out; the rule is for those with a word.
    for (const QPushButton* button : form().ClientArea->findChildren<QPushButton*>())
        if (button->text().size() > 1)
            texts << button->text();
    texts << form().Corvex1->title() << form().About1->text() << form().Help1->text();
    for (const QString& text : texts) {
        const qsizetype at = text.indexOf('&');
        // A text without an Alt key fails here.
        ASSERT_GE(at, 0) << text.toStdString();
        keys << text.mid(at + 1, 1).toLower();
    }
    keys.removeDuplicates();
    // Once the duplicates are gone, there must still be as many letters as texts; a shared letter
    // would leave fewer.
    EXPECT_EQ(keys.size(), texts.size()) << keys.join(' ').toStdString();

    EXPECT_EQ(form().InitButton->shortcut(), QKeySequence(Qt::ALT | Qt::Key_I));
}

// Every way of ending asks first while a model is initialised, and keeps the program when the
// answer is No; ending saves the settings as Reset does.
TEST_F(MainWindowTest, EndAsksBeforeThrowingAnInitialisedRunAway) {
    start();
    initialize();
    form().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form()));
    // The handlers differ, but each must lead to the same question, so the checks below are the
    // same for all four.
    const std::pair<const char*, std::function<void()>> ways[] = {
        {"End button", [this] { form().EndButton->click(); }},
        {"Escape", [this] { QTest::keyClick(form().Edit2, Qt::Key_Escape); }},
        {"menu End", [this] { form().End1->trigger(); }},
        {"close box", [this] { form().close(); }},
    };
    for (const auto& [way, end] : ways) {
        SCOPED_TRACE(way);
        dialogs.shown.clear();
        // The recorder gives this answer to the question, so the program must go on.
        dialogs.answer = platform::DialogButton::No;
        end();
        EXPECT_EQ(terminations, 0);
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].kind, platform::DialogKind::Confirmation);
        EXPECT_EQ(dialogs.shown[0].text, "A model is initialised. End Brindale and lose the run?");
        EXPECT_TRUE(form().runState().initialised);
    }
    EXPECT_TRUE(form().isVisible()) << "the close box was refused";
    // Removed, so the file read below can only have been written by the accepted End.
    QFile::remove(folder.filePath("Brindale.ini"));
    form().Edit1->setText("-out asked");
    dialogs.answer = platform::DialogButton::Yes;
    form().EndButton->click();
    EXPECT_EQ(terminations, 1);
    EXPECT_TRUE(readWrittenFile(folder.filePath("Brindale.ini")).contains("Line=-out asked"));
}

// Escape on an open list or menu closes it, as on any desktop; the program goes on.
TEST_F(MainWindowTest, EscapeOnAnOpenListClosesTheListOnly) {
    start();
    form().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form()));
    form().ComboBox1->addItem("Loading");
    form().ComboBox1->showPopup();
    // An open list is a popup window of its own, and that is where a real key press would go.
    QWidget* list = QApplication::activePopupWidget();
    ASSERT_NE(list, nullptr);
    QTest::keyClick(list, Qt::Key_Escape);
    EXPECT_EQ(terminations, 0);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_FALSE(form().ComboBox1->view()->isVisible());
    // With the list closed, Escape is End's key again.
    QTest::keyClick(form().ComboBox1->lineEdit(), Qt::Key_Escape);
    EXPECT_EQ(terminations, 1);
}

TEST_F(MainWindowTest, EditWithoutAnEditorSaysWhatIsMissing) {
    start();
    // The file has to exist, or the button would ask for another one before it tried an editor.
    writtenFile(folder.filePath("brindale.bat"), "Corvex5\n");
    // Replaced after start(), which installs the recording editor; returning false means that none
    // could be started.
    form().startEditor = [](const QString&) { return false; };
    form().EditButton->click();
    ASSERT_EQ(dialogs.texts().size(), 1);
    const QString text = dialogs.texts().front();
    // The message has to name the tool, the variable that can be set instead, and the file that
    // was to be opened.
    for (const char* part : {"xdg-open", "EDITOR", "brindale.bat"})
        EXPECT_TRUE(text.contains(part)) << text.toStdString();
}

// The control panel is a window of its own; the program must still end with its main window.
TEST_F(MainWindowTest, ClosingTheMainWindowEndsTheProgramWithThePanelOpen) {
    start();
    initialize();
    form().show();
    ASSERT_TRUE(panel().isVisible());
    form().close();
    // One request although closing goes through the question about the initialised model; the
    // panel being open makes no difference.
    EXPECT_EQ(terminations, 1);
}

TEST_F(MainWindowTest, HelpOpensContext100OrSaysTheFileIsMissing) {
    start();
    form().Help1->trigger();
    // After help has been asked for, the name is kept without its folder, whether or not the file
    // was found.
    EXPECT_EQ(form().helpFile(), "CORVEXSTART.HLP");
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_TRUE(dialogs.shown[0].text.contains("CORVEXSTART.html"));

    // The page is written now, after the first attempt, so it must be looked for again at each
    // request.
    writtenFile(folder.filePath("CORVEXSTART.html"), "<h1 id=\"context-100\">Start</h1>");
    form().Help1->trigger();
    // Still the one message from the first attempt.
    EXPECT_EQ(dialogs.shown.size(), 1u);
    QWidget* help = nullptr;
    // The fixture has no member for the help window, so it is found by its object name among the
    // top-level windows.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "HelpWindow")
            help = w;
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    auto* browser = help->findChild<QTextBrowser*>("HelpBrowser");
    ASSERT_NE(browser, nullptr);
    // The menu entry opens the page at its contents.
    EXPECT_EQ(browser->source().fragment(), "TOC");
}

// The help window goes back and forth between topics, to its contents, finds a word, and
// closes with Escape.
TEST_F(MainWindowTest, HelpWindowBrowsesFindsAndClosesWithEscape) {
    start();
    writtenFile(folder.filePath("CORVEXSTART.html"),
                "<style>body { font-size: 40px; }</style><nav id=\"TOC\">Contents</nav>"
                "<h1 id=\"context-4\">Main window</h1><p>one</p>"
                "<h2 id=\"context-7\">Command line</h2><p>the flags</p>");
    form().show();
    // The first entry of the history: the contents. F1 below adds the second one, so back and
    // forward have somewhere to go.
    form().Help1->trigger();
    QWidget* help = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "HelpWindow")
            help = w;
    ASSERT_NE(help, nullptr);
    auto* browser = help->findChild<QTextBrowser*>("HelpBrowser");
    ASSERT_NE(browser, nullptr);
    // The manual's paper style is not the window's: the system's face and size.
    EXPECT_EQ(browser->document()->toHtml().contains("40px"), false);
    // The help window may have taken the activation, and F1 has to arrive in the main window.
    form().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form()));
    form().Edit1->setFocus();
    QTest::keyClick(form().Edit1, Qt::Key_F1);
    EXPECT_EQ(browser->source().fragment(), "context-7");
    help->findChild<QToolButton*>("HelpBack")->click();
    EXPECT_EQ(browser->source().fragment(), "TOC");
    help->findChild<QToolButton*>("HelpForward")->click();
    EXPECT_EQ(browser->source().fragment(), "context-7");
    help->findChild<QToolButton*>("HelpContents")->click();
    EXPECT_EQ(browser->source().fragment(), "TOC");

    help->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(help));
    // Ctrl+F brings the cursor to the search field, whose text is looked up when Return is
    // pressed.
    QTest::keyClick(help, Qt::Key_F, Qt::ControlModifier);
    auto* find = help->findChild<QLineEdit*>("HelpFind");
    ASSERT_NE(find, nullptr);
    QTest::keyClicks(find, "flags");
    QTest::keyClick(find, Qt::Key_Return);
    EXPECT_EQ(browser->textCursor().selectedText(), "flags");

    QTest::keyClick(browser, Qt::Key_Escape);
    EXPECT_FALSE(help->isVisible());
    // Escape belongs to End in the main window; in the help window it must close that window and
    // nothing more.
    EXPECT_EQ(terminations, 0);
}

// F1 in the monitoring windows opens their topic in the program's help window.
TEST_F(MainWindowTest, F1InTheMonitoringWindowsOpensTheirTopic) {
    start();
    writtenFile(folder.filePath("CORVEXSTART.html"), "<p>help</p>");
    form().show();
    // Monitored, so that both plot windows are open and can be made active.
    initialize(true);
    for (QWidget* window : {static_cast<QWidget*>(windows->WipPlot.get()),
                            static_cast<QWidget*>(windows->BufPlot.get())}) {
        SCOPED_TRACE(window->objectName().toStdString());
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        QTest::keyClick(window, Qt::Key_F1);
        QTextBrowser* browser = nullptr;
        // The visible one is wanted, since a window closed in the round before may still exist.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "HelpWindow" && w->isVisible())
                browser = w->findChild<QTextBrowser*>("HelpBrowser");
        ASSERT_NE(browser, nullptr);
        EXPECT_EQ(browser->source().fragment(), "context-15");
        // Closed again, so the next round has to open help itself and cannot pass on what is left
        // from this one.
        browser->window()->close();
    }
}

TEST_F(MainWindowTest, F1OpensTheTopicOfTheFieldWithTheFocus) {
    start();
    writtenFile(folder.filePath("CORVEXSTART.html"), "<p>help</p>");
    form().show();
    form().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form()));
    // Three fields with three different topics, so a fixed topic for the whole window would fail.
    const std::pair<QWidget*, QString> cases[] = {
        {form().BatchEdit, "context-2"}, {form().Edit1, "context-7"}, {form().Edit2, "context-4"}};
    for (const auto& [field, topic] : cases) {
        SCOPED_TRACE(field->objectName().toStdString());
        field->setFocus();
        QTest::keyClick(field, Qt::Key_F1);
        QTextBrowser* browser = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "HelpWindow")
                browser = w->findChild<QTextBrowser*>("HelpBrowser");
        ASSERT_NE(browser, nullptr);
        EXPECT_EQ(browser->source().fragment(), topic);
        // Help has come to the front; without this the next field could not get the focus and the
        // key.
        form().activateWindow();
    }
    EXPECT_TRUE(dialogs.shown.empty());
}

// A short page still brings its last topic to the top of the help window.
TEST_F(MainWindowTest, HelpBringsEveryTopicToTheTop) {
    start();
    writtenFile(folder.filePath("CORVEXSTART.html"),
                "<h1 id=\"context-4\">Main window</h1><p>one</p>"
                "<h2 id=\"context-2\">Batch file</h2><p>two</p>"
                "<h2 id=\"context-7\">Command line</h2><p>three</p>");
    form().show();
    form().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form()));
    form().Edit1->setFocus();
    QTest::keyClick(form().Edit1, Qt::Key_F1);
    QTextBrowser* browser = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "HelpWindow")
            browser = w->findChild<QTextBrowser*>("HelpBrowser");
    ASSERT_NE(browser, nullptr);
    QTextBlock topic;
    // The topic is found by its anchor, not by its text: the id of the heading is kept among the
    // anchor names of its first characters.
    for (QTextBlock block = browser->document()->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().anchorNames().contains("context-7"))
                topic = block;
    ASSERT_TRUE(topic.isValid());
    const qreal top = browser->document()->documentLayout()->blockBoundingRect(topic).top();
    // A topic at the very top would make the scroll check below true without any scrolling.
    EXPECT_GT(top, 0);
    // The scroll position equals the top of the heading, to within 2 pixels for rounding. A page
    // this short could not scroll so far without extra room at its end.
    EXPECT_NEAR(browser->verticalScrollBar()->value(), top, 2);
}

TEST_F(MainWindowTest, AboutBox) {
    start();
    form().About1->trigger();
    TAboutBox& about = *windows->AboutBox;
    EXPECT_TRUE(about.isVisible());
    // Not modal, so trigger() returns and the window can be checked while it is open.
    EXPECT_FALSE(about.isModal());
    EXPECT_EQ(about.windowTitle(), "About");
    EXPECT_EQ(about.size(), QSize(298, 213));
    EXPECT_EQ(about.ProductName->text(), "Corvex Interactive");
    EXPECT_TRUE(about.ProductName->font().bold());
    EXPECT_EQ(about.Version->text(), "Corvex Interactive   Version 3.0");
    // The version and the revision are string macros, joined to the text by the compiler.
    EXPECT_EQ(about.BuildVersion->text(),
              "Brindale " BRINDALE_VERSION ", revision " BRINDALE_REVISION);
    // The width each text needs must fit into its label, or it would be cut in this window of
    // fixed size.
    for (const QLabel* label : {about.ProductName, about.Version})
        EXPECT_LE(label->sizeHint().width(), label->width()) << label->text().toStdString();
    if (const QString shots = qEnvironmentVariable("BRINDALE_SCREENSHOT_DIR"); !shots.isEmpty()) {
        EXPECT_TRUE(about.grab().save(shots + "/about_box.png"));
    }
    about.OKButton->click();
    EXPECT_FALSE(about.isVisible());
}

} // namespace
