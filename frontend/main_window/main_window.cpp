/*
 * Runs the simulator engine from the main window: Initialize loads and binds the library, Simulate
 * advances the model and Reset undoes the model and unloads the library. The buttons, the menu and
 * BatchRun work on the same state_, which holds the run's folders, flag values, pending lot
 * command and elapsed time. While an engine call runs, the engine reports back through
 * progressText, status, lotsReady and yield, and yield lets user input through, so the operations
 * that must not nest ask refuseWhileBusy first. attachWindows must have been called before
 * Initialize or Reset, because both use the other windows.
 */
#include "main_window.h"

#include "InitData/load_data.h"
#include "IntCont/int_control.h"
#include "PlotBuff/buf_plot.h"
#include "PlotWip/wip_plot.h"
#include "Results/results_settings.h"
#include "Results/results_window.h"
#include "SimSpecial/sim_spec.h"
#include "Ueber/about_box.h"
#include "batch_run.h"
#include "common/clear_window_place.h"
#include "convert.h"
#include "flag_readers.h"
#include "int_control_logic.h"
#include "optimiser_files.h"
#include "shell.h"
#include "window_placement.h"
#include "work_folders.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>

#include <algorithm>
#include <limits>

namespace {

const QString kCaption = QStringLiteral("Error in Brindale");
const QString kWindowTitle = QStringLiteral("Corvex Interactive");
const QString kDefaultBatchFile = QStringLiteral("brindale.bat");
const QString kDefaultCommandLine = QStringLiteral("-in_strt lot_sequence.strt -out fabdll");
const QString kPresetCommandLine = QStringLiteral("-in_strt lot_sequence.strt -out fabdll -d -p1");
const QString kHelpFile = QStringLiteral("CORVEXSTART.HLP");
const QString kBatchDialogTitle = QStringLiteral("Open new batch file");
const QString kBatchDialogFilter = QStringLiteral("Batch File (*.bat);;all files (*.*)");
const QString kResultsDialogFilter = QStringLiteral("Run results (*_summary.csv);;all files (*.*)");
// The topic shown when neither the focused widget nor one of its parents carries a help context of
// its own.
constexpr int kFormHelpContext = 4;
// Compared with the size of the encoded text, so it counts bytes: a letter that takes two bytes in
// the local encoding uses up two of the 255.
constexpr int kLongestText = 255;
const char* const kHelpContextProperty = "helpContext";

// The buffers the engine reads: fixed size, always terminated.
static_assert(intcont::kMaxLotCommand + 1 == CORVEX_COMMAND_TEXT_BUFFER);

// Adds to a combo box's list without changing the text it shows.
void addToList(QComboBox* combo, const QString& text) {
    // Qt makes the first item added to an empty combo box the current one, which would overwrite
    // the text shown. Hence the text is read before the insertion and put back after it.
    const QString shown = combo->currentText();
    combo->addItem(text);
    combo->setEditText(shown);
}

// The tool-group names of the model's toolsets, as the machine-set file the engine uses names
// them: the -in_mset file, or the one the engine writes for a data set of -smt. None when that
// file is not there or is for another model.
std::vector<QString> toolsetNames(const SharedRunState& state, const QString& commandLine,
                                  int32_t toolsets) {
    // readFlags has filled machineSetFile with a full path by now. A data set name replaces it
    // only when the command line has no machine-set flag: data set "abc" then leads to abc.mset in
    // the input folder.
    QString file = state.machineSetFile;
    const auto dataSet = flags::dataSetName(commandLine.toStdString());
    if (!dataSet.value.empty() && flags::machineSetFile(commandLine.toStdString()).value.empty())
        file = QDir(state.inputDirectory)
                   .filePath(QString::fromStdString(dataSet.value) + QStringLiteral(".mset"));
    const std::string path = QFile::encodeName(file).toStdString();
    const simspec::ReadResult<std::string> text = simspec::readInputFile(path);
    if (!text.value)
        return {};
    const auto names = simspec::readMachineSetNames(*text.value, path);
    // Names are matched to gauges by position, so a file with another number of names would label
    // the wrong toolsets. The comparison uses the engine's full count, not the capped one; a
    // negative count turns into a huge size and matches nothing.
    if (!names.value || names.value->size() != static_cast<std::size_t>(toolsets))
        return {};
    std::vector<QString> result;
    for (const std::string& name : *names.value)
        result.push_back(QString::fromLocal8Bit(name));
    return result;
}

// Adds in 64 bits and clamps the sum, because signed 32-bit overflow is undefined: 2147483647 + 10
// stays 2147483647 instead of wrapping to a negative time.
int32_t saturatedAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(std::clamp<int64_t>(
        int64_t{a} + b, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

} // namespace

// The folders come first because FormCreate reads the settings file from one of them, and the
// controls come before FormCreate because it fills their texts.
TForm1::TForm1(const QString& folder, platform::Dialogs& dialogs, QWidget* parent)
    : QMainWindow(parent), dialogs_(dialogs) {
    // Ends with a separator because file names are appended to it directly, here and in
    // BatchRun::chooseBatchFile.
    state_.executableFolder = QDir(folder).absolutePath() + QDir::separator();
    const std::string program = QFile::encodeName(state_.executableFolder).toStdString();
    const work::WorkFolders folders =
        work::workFolders(program, work::folderWritable(program), work::userEnvironment());
    // A problem with the folders is logged and the start goes on with the folders that workFolders
    // returned.
    if (!folders.problem.empty())
        qWarning("Brindale: %s", folders.problem.c_str());
    state_.settingsFolder = QFile::decodeName(folders.settings.c_str());
    state_.workFolder = QFile::decodeName(folders.work.c_str());
    helpFile_ = state_.executableFolder + kHelpFile;
    // Both actions are held as replaceable functions, so ending the application or starting an
    // editor can be swapped without touching the handlers that use them.
    terminateApplication = [] { QCoreApplication::exit(0); };
    startEditor = platform::startTextEditor;
    helpWindow_ = std::make_unique<platform::HelpWindow>(dialogs_);

    setProperty(kKeepUncoveredProperty, true);
    createControls();
    // The designed size, larger where the system's font needs more.
    move(106, 96);
    resize(size().expandedTo(minimumSizeHint()));

    engine_.listen(*this);
    FormCreate();
}

TForm1::~TForm1() = default;

// setupUi has to run first: the label search, the connections and the lookup of controls below all
// work on the widgets it creates.
void TForm1::createControls() {
    setupUi(this);
    // A field is read out by the name of its label.
    for (QLabel* label : findChildren<QLabel*>())
        if (QWidget* field = label->buddy(); field && field->accessibleName().isEmpty())
            field->setAccessibleName(label->text().remove(QLatin1Char('&')));

    StatusBar1->setFixedHeight(StatusBar1->sizeHint().height());
    const int widths[3] = {70, 70, 50};
    for (int i = 0; i < 3; ++i) {
        statusPanels_[i] = new QLabel(StatusBar1);
        statusPanels_[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        statusPanels_[i]->setMinimumWidth(widths[i]);
        StatusBar1->addWidget(statusPanels_[i]);
    }
    statusPanels_[0]->setAccessibleName(QStringLiteral("Status"));
    statusPanels_[1]->setAccessibleName(QStringLiteral("Wip"));

    connect(InitButton, &QPushButton::clicked, this, &TForm1::InitButtonClick);
    connect(SimuButton, &QPushButton::clicked, this, &TForm1::SimuButtonClick);
    connect(FinalButton, &QPushButton::clicked, this, &TForm1::FinalButtonClick);
    connect(ResetButton, &QPushButton::clicked, this, &TForm1::ResetButtonClick);
    connect(EndButton, &QPushButton::clicked, this, &TForm1::EndButtonClick);
    connect(LotStatusButton, &QPushButton::clicked, this, &TForm1::LotStatusButtonClick);
    connect(FabStatusButton, &QPushButton::clicked, this, &TForm1::FabStatusButtonClick);
    connect(InitDataButton, &QPushButton::clicked, this, &TForm1::InitDataButtonClick);
    connect(SimSpecButton, &QPushButton::clicked, this, &TForm1::SimSpecButtonClick);
    connect(BatchButton, &QPushButton::clicked, this, &TForm1::BatchButtonClick);
    connect(nbutton, &QPushButton::clicked, this, &TForm1::nbuttonClick);
    connect(pbutton, &QPushButton::clicked, this, &TForm1::pbuttonClick);
    connect(rbutton, &QPushButton::clicked, this, &TForm1::rbuttonClick);
    connect(pcbutton, &QPushButton::clicked, this, &TForm1::pcbuttonClick);
    connect(rcbutton, &QPushButton::clicked, this, &TForm1::rcbuttonClick);
    connect(EditButton, &QPushButton::clicked, this, &TForm1::EditButtonClick);
    connect(RunBatch1, &QAction::triggered, this, &TForm1::RunBatch1Click);
    connect(Initialize1, &QAction::triggered, this, &TForm1::Initialize1Click);
    connect(Results1, &QAction::triggered, this, &TForm1::Results1Click);
    connect(End1, &QAction::triggered, this, &TForm1::End1Click);
    connect(About1, &QAction::triggered, this, &TForm1::About1Click);
    connect(Help1, &QAction::triggered, this, &TForm1::Help1Click);

    auto* help = new QShortcut(QKeySequence::HelpContents, this);
    connect(help, &QShortcut::activated, this, [this] {
        // Walks from the focused widget up through its parents and stops at the first help context
        // found, so a field without one takes that of the group or window around it.
        QVariant context;
        for (QWidget* w = QApplication::focusWidget(); w && !context.isValid();
             w = w->parentWidget())
            context = w->property(kHelpContextProperty);
        showHelp(context.isValid() ? context.toInt() : kFormHelpContext);
    });

    // Fills the main window's part of controls_. Entries that belong to the control panel are
    // skipped here and filled by attachWindows, since that window does not exist yet.
    for (int i = 0; i < run::kControlCount; ++i) {
        const auto which = static_cast<run::Control>(i);
        if (run::onControlPanel(which))
            continue;
        controls_[i] =
            ClientArea->findChild<QWidget*>(QString::fromLatin1(run::controlName(which)));
        // The lookup goes by object name, so renaming a widget in the form means changing
        // run::controlName with it.
        Q_ASSERT(controls_[i] != nullptr);
        controls_[i]->setEnabled(run::initiallyEnabled(which));
    }
}

// Completes what the constructor could not: the panel's entries in controls_ and the links between
// the windows. The pointers are not owned here, so the windows must outlive their use by this one.
void TForm1::attachWindows(const Windows& windows) {
    windows_ = windows;
    for (int i = 0; i < run::kControlCount; ++i) {
        const auto which = static_cast<run::Control>(i);
        if (!run::onControlPanel(which))
            continue;
        controls_[i] =
            windows_.intControl->findChild<QWidget*>(QString::fromLatin1(run::controlName(which)));
        Q_ASSERT(controls_[i] != nullptr);
    }
    // The panel and the load-data window share this window's engine connection, so they work with
    // the engine that Initialize bound and lose it when Reset releases it.
    windows_.intControl->setConnection(&engine_);
    windows_.loadData->setConnection(&engine_);
    // Passed as a function and not as a value because the output folder changes with Initialize
    // and with each batch job; the warm-up time further down is handed over in the same way for
    // the same reason.
    windows_.loadData->outputFolder = [this] { return state_.outputDirectory; };
    // The command is merely stored here and goes to the engine with the next Simulate. The result
    // can be dropped because setPendingLotCommand reports a command that is too long itself.
    windows_.intControl->onNewLotCommand = [this](const std::string& command) {
        setPendingLotCommand(command);
    };
    // The panel's "Get output lots" button fetches the output lots.
    connect(windows_.intControl->Get_OutputButton, &QPushButton::clicked, this,
            &TForm1::Get_OutputButtonClick);
    windows_.simSpec->attach(*this, *windows_.intControl, dialogs_);
    // One help window for the modeless windows, whichever asks for it. The modal load-data
    // window keeps its own: a window outside a modal one could not be scrolled or closed.
    windows_.simSpec->setHelpWindow(helpWindow_.get());
    windows_.intControl->setHelpWindow(helpWindow_.get());
    windows_.wipPlot->mainWindow = this;
    windows_.wipPlot->warmUpTime = [this] { return state_.warmUpTime; };
    // The monitoring windows share one topic.
    windows_.wipPlot->showHelp = [this] {
        showHelp(windows_.wipPlot->property(kHelpContextProperty).toInt());
    };
    windows_.bufPlot->showHelp = [this] {
        showHelp(windows_.bufPlot->property(kHelpContextProperty).toInt());
    };
}

QWidget* TForm1::control(run::Control which) const {
    return controls_[static_cast<std::size_t>(which)];
}

// fieldText and setFieldText dereference the result without a check, so a new RunField value needs
// its own case here.
QLineEdit* TForm1::field(RunField which) const {
    switch (which) {
    case RunField::CommandLine:
        return Edit1;
    case RunField::Interval:
        return Edit2;
    case RunField::TotalTime:
        return TotSimTimeEdit;
    case RunField::ElapsedTime:
        return ElTimeEdit;
    case RunField::BatchFile:
        return BatchEdit;
    case RunField::BatchJobNumber:
        return BatchJobDisp;
    }
    return nullptr;
}

QString TForm1::fieldText(RunField which) const {
    return field(which)->text();
}

void TForm1::setFieldText(RunField which, const QString& text) {
    field(which)->setText(text);
}

void TForm1::setControlEnabled(run::Control which, bool enabled) {
    // An entry without a widget is skipped, so a switch list may name a control that has not been
    // looked up yet.
    if (QWidget* w = control(which))
        w->setEnabled(enabled);
}

QString TForm1::statusPanelText(int panel) const {
    return statusPanels_.at(static_cast<std::size_t>(panel))->text();
}

QString TForm1::settingsFile() const {
    // The name is appended without a separator, so settingsFolder has to end with one.
    return state_.settingsFolder + QStringLiteral("Brindale.ini");
}

void TForm1::apply(std::span<const run::Switch> switches) {
    for (const run::Switch& s : switches)
        setControlEnabled(s.control, s.enabled);
}

void TForm1::showError(const QString& text) {
    dialogs_.message(platform::DialogKind::Error, QStringLiteral("Brindale"), text,
                     {platform::DialogButton::Ok});
}

// True means the caller must return at once. The question is needed because yield processes events
// in the middle of an engine call, so a click on a button can arrive while that call is still on
// the stack.
bool TForm1::refuseWhileBusy(const QString& what) {
    if (!engine_.busy())
        return false;
    ComboBox1->setEditText(what + QStringLiteral(" is not possible while the simulator is busy."));
    return true;
}

void TForm1::FormCreate() {
    // A log left in the current folder by an earlier run is removed; if there is none, remove
    // merely returns false and nothing else happens.
    QFile::remove(QDir::current().filePath(QStringLiteral("console.log")));
    const platform::ProfileFile settings = readSettings();
    // Returns one value and, as a side effect, shows its whole section in Memo1. The second call
    // replaces the text of the first, so the memo ends up with the CommandLine section.
    const auto readSection = [&](const char* section, const char* key) {
        QStringList lines;
        for (const std::string& line : settings.sectionLines(section))
            lines << QString::fromLocal8Bit(line);
        Memo1->setPlainText(lines.join(QLatin1Char('\n')));
        return QString::fromLocal8Bit(settings.value(section, key).value_or(std::string()));
    };
    const QString batchFile = readSection("BatchFile", "File");
    // A missing entry and an empty one are treated alike: both give the default.
    BatchEdit->setText(batchFile.isEmpty() ? kDefaultBatchFile : batchFile);
    const QString line = readSection("CommandLine", "Line");
    Edit1->setText(line.isEmpty() ? kDefaultCommandLine : line);
}

// --- Initialize -----------------------------------------------------------------------------

void TForm1::InitButtonClick() {
    // Reset is the counterpart that unloads the library, so starting over in the middle of an
    // engine call has to be refused before anything is opened.
    if (refuseWhileBusy(QStringLiteral("Initialize")))
        return;
    platform::SharedLibrary library;
    const QString enginePath = state_.executableFolder + QString::fromLatin1(kEngineFile);
    if (!library.open(QFile::encodeName(enginePath).toStdString())) {
        dialogs_.message(platform::DialogKind::Plain, QStringLiteral("Brindale"),
                         QString::fromStdString(library.error()), {platform::DialogButton::Ok});
        return;
    }
    // Until the checks below pass, the new handle is the only one released on an early stop;
    // an engine of an earlier Initialize (a menu Initialize without Reset) stays as it was.
    const std::optional<EngineTexts> texts = checkedEngineTexts();
    // The order matters: the texts are checked before the new library replaces the bound one, and
    // the engine is initialised only after its entry points were found. The first step that fails
    // skips the rest, and no run window opens.
    if (!texts || !takeEngine(std::move(library), enginePath) || !initialiseEngine(*texts))
        return;
    showRunWindows();
}

std::optional<TForm1::EngineTexts> TForm1::checkedEngineTexts() {
    // Converted before it is measured, since the engine receives these bytes and not the Qt
    // characters. Exactly 255 bytes still pass; 256 are refused.
    const QByteArray commandLine = Edit1->text().toLocal8Bit();
    if (commandLine.size() > kLongestText) {
        dialogs_.message(platform::DialogKind::Error, kCaption,
                         QStringLiteral("Command line text longer than 255 characters, cannot "
                                        "initialize!"),
                         {platform::DialogButton::Ok});
        return std::nullopt;
    }
    // In a batch run BatchRun::runJob has already set both folders from the job's own line, so
    // they must not be replaced by the standard IN and OUT here.
    if (!state_.batchMode) {
        state_.inputDirectory = state_.workFolder + QStringLiteral("IN");
        state_.outputDirectory = state_.workFolder + QStringLiteral("OUT");
    }
    // Folders use the file-name encoding, unlike the command line, because the engine opens files
    // with them.
    const QByteArray inputDirectory = QFile::encodeName(state_.inputDirectory);
    const QByteArray outputDirectory = QFile::encodeName(state_.outputDirectory);
    if (inputDirectory.size() > kLongestText || outputDirectory.size() > kLongestText) {
        dialogs_.message(platform::DialogKind::Error, kCaption,
                         QStringLiteral("In- or Out-file path longer than 255 characters, cannot "
                                        "initialize!"),
                         {platform::DialogButton::Ok});
        return std::nullopt;
    }
    return EngineTexts{commandLine, inputDirectory, outputDirectory};
}

// An engine that lacks an entry point is never called at all.
bool TForm1::takeEngine(platform::SharedLibrary library, const QString& enginePath) {
    // The connection takes over the library and returns the names it could not find; an empty list
    // is the success case.
    const std::vector<std::string> missing = engine_.bind(std::move(library));
    if (missing.empty())
        return true;
    QStringList names;
    for (const std::string& name : missing)
        names << QString::fromStdString(name);
    dialogs_.message(platform::DialogKind::Error, kCaption,
                     QStringLiteral("The simulator library %1 lacks the entry points %2, "
                                    "cannot initialize!")
                         .arg(enginePath, names.join(QStringLiteral(", "))),
                     {platform::DialogButton::Ok});
    return false;
}

// False when the engine refused the model; the run is reset then.
bool TForm1::initialiseEngine(const EngineTexts& texts) {
    // Gives the engine a view into the byte arrays without a copy. They stay valid because texts
    // lives until this method returns.
    const auto view = [](const QByteArray& text) {
        return std::string_view(text.constData(), static_cast<std::size_t>(text.size()));
    };
    try {
        // Emptied before the call so that whatever the box shows after a refusal came from this
        // Initialize, by way of status.
        ComboBox1->clear();
        ComboBox1->clearEditText();
        if (!engine_.initialise(view(texts.commandLine), view(texts.inputFolder),
                                view(texts.outputFolder), Remote_c->isChecked())) {
            // The engine's last word is why it refused (a model file, an output folder).
            const QString reason = ComboBox1->currentText();
            // Overwrites the box, which is why the engine's reason was copied out just before.
            ComboBox1->setEditText(QStringLiteral("Initalization failed!"));
            addToList(ComboBox1, QStringLiteral("Initalization failed!"));
            ComboBox1->repaint();
            // Releases the engine as well. BatchRun::runJob relies on that: it finds no engine
            // loaded after Initialize and ends the batch.
            ResetButtonClick();
            // Nobody watches the status list of a batch run; the run stops at this job.
            if (state_.batchMode && !reason.isEmpty())
                showError(reason);
            return false;
        }
        windows_.intControl->Buffer_out->setReadOnly(false);
        windows_.intControl->Buffer_out->setFocusPolicy(Qt::StrongFocus);
        apply(run::initializeSwitches());
        // Set last in the block, so an exception thrown by a step above leaves the flag as it was.
        // While it is set, endProgram asks before ending and a batch run starts with a Reset.
        state_.initialised = true;
    } catch (...) { // whatever an engine throws, the window goes on as after a success
        dialogs_.message(platform::DialogKind::Error, QStringLiteral("Error"),
                         QStringLiteral("Error during initialization of simulator."),
                         {platform::DialogButton::Ok});
    }
    return true;
}

// The run's flags, the control panel and the monitors after an Initialize.
void TForm1::showRunWindows() {
    // Has to run before the monitors are set up: InitPlot needs the total time it returns, and
    // toolsetNames needs the machine-set path it stores.
    const int32_t total = readFlags();
    // In a batch run nobody works with the panel, and with the specialties window open it stays
    // closed too; the main window then takes the focus itself.
    const bool showPanel = !state_.batchMode && !state_.specialtiesOpen;
    makeRoomForRunWindows(showPanel, CheckPlot->isChecked());
    if (showPanel)
        showControlPanel();
    else {
        activateWindow();
        setFocus();
    }
    // Also stores the capped count in state_.toolsetCount, which InitGauges reads below. The full
    // count returned here is the one the names are checked against.
    const int32_t toolsets = countToolsets();
    if (CheckPlot->isChecked()) {
        // The chart first: its size is the one that cannot give way, while the gauges can
        // narrow and scroll into the room it leaves.
        windows_.wipPlot->InitPlot(total);
        windows_.bufPlot->setToolsetNames(toolsetNames(state_, Edit1->text(), toolsets));
        windows_.bufPlot->InitGauges(state_.toolsetCount);
    }
}

// The engine's toolsets, of which the first run::kMaxToolsets are monitored.
int32_t TForm1::countToolsets() {
    int32_t toolsets = 0;
    {
        // The inner block ends the engine call before the warning can open, so the message box
        // does not wait for the user with a call still in progress.
        EngineConnection::Call call(engine_);
        toolsets = engine_.api()._Corvex_GetToolsetCount();
    }
    state_.toolsetCount = run::monitoredToolsets(toolsets);
    if (toolsets > run::kMaxToolsets)
        dialogs_.message(platform::DialogKind::Warning, QStringLiteral("Brindale"),
                         QStringLiteral("The simulator reports %1 toolsets; only the first %2 "
                                        "are monitored.")
                             .arg(toolsets)
                             .arg(run::kMaxToolsets),
                         {platform::DialogButton::Ok});
    return toolsets;
}

namespace {

placement::Rect toRect(const QRect& rect) {
    return {rect.x(), rect.y(), rect.width(), rect.height()};
}

} // namespace

// The width and height the window frame adds to the client area: an outer size of 816 x 639 around
// a client area of 800 x 600 gives 16 x 39.
QSize TForm1::frameExtent() const {
    return frameGeometry().size() - size();
}

// Collects the outer sizes of the windows about to open and moves this window so that roomForAll
// can fit them beside it. Without a screen, while this window is hidden, or with nothing to open,
// it stays where it is.
void TForm1::makeRoomForRunWindows(bool withPanel, bool withMonitors) {
    const QScreen* screen = this->screen();
    if (screen == nullptr || !isVisible())
        return;
    // The others get frames like this window's.
    std::vector<placement::Size> opening;
    const auto add = [&](QSize client) {
        const QSize outer = client + frameExtent();
        opening.push_back({outer.width(), outer.height()});
    };
    // A panel that is already on the screen needs no new room, so it is left out of the list.
    if (withPanel && !windows_.intControl->isVisible())
        add(windows_.intControl->size());
    if (withMonitors) {
        // The monitors are counted at their smallest sizes, since they can adapt to the space that
        // remains.
        add(TWipPlot::smallestSize());
        add(windows_.bufPlot->smallestSize());
    }
    if (opening.empty())
        return;
    const QRect outer = frameGeometry();
    const placement::Point place =
        placement::roomForAll(toRect(screen->availableGeometry()), toRect(outer), opening);
    // Returning here keeps controlPanelPlaced_ as it is, so a panel the user has dragged somewhere
    // stays there when this window does not move.
    if (place.x == outer.x() && place.y == outer.y())
        return;
    move(place.x, place.y);
    controlPanelPlaced_ = false;
}

void TForm1::showControlPanel() {
    // The first time, the panel opens beside the main window instead of over it, and again
    // after the main window has moved to make room.
    if (!controlPanelPlaced_) {
        // The panel may not have been shown yet and then has no frame to measure, so its outer
        // size is estimated with this window's frame.
        const QSize outer = windows_.intControl->size() + frameExtent();
        const placement::Rect taken = toRect(frameGeometry());
        if (const QScreen* screen = this->screen()) {
            const placement::Point place =
                placement::freePlace(outer.width(), outer.height(),
                                     toRect(screen->availableGeometry()), std::span(&taken, 1));
            windows_.intControl->move(place.x, place.y);
        }
        controlPanelPlaced_ = true;
    }
    // Showing a window can take the focus, so the main window is activated again afterwards and
    // the keyboard stays with it.
    windows_.intControl->show();
    activateWindow();
    setFocus();
}

// Reads the run's flags from the command line into state_ and returns the total simulation time. A
// flag with a message is reported and reading goes on with the value its reader returned, so one
// bad flag does not hide the messages of the others.
int32_t TForm1::readFlags() {
    const std::string line = Edit1->text().toStdString();
    const auto report = [this](const std::string& message) {
        if (!message.empty())
            dialogs_.message(platform::DialogKind::Error, QStringLiteral("Error"),
                             QString::fromStdString(message), {platform::DialogButton::Cancel});
    };
    const auto total = flags::totalSimulationTime(line);
    report(total.message);
    TotSimTimeEdit->setText(QString::number(total.value));
    const auto machineSet = flags::machineSetFile(line);
    report(machineSet.message);
    const auto output = flags::outputName(line);
    report(output.message);
    const auto warmUp = flags::warmUpTime(line);
    report(warmUp.message);

    state_.outputName = QString::fromStdString(output.value);
    state_.warmUpTime = warmUp.value;
    // Restarted here because the threshold depends on both the warm-up time and the total time,
    // which are known only now.
    state_.statistics.restart(run::statisticsThreshold(warmUp.value, total.value));
    const QString name = machineSet.value.empty() ? QStringLiteral("mach_dat.mset")
                                                  : QString::fromStdString(machineSet.value);
    // Replaces whatever the field held, including the bare name a batch job put there, with a path
    // in the input folder: "my.mset" with input folder C:/work/IN becomes my.mset inside
    // C:/work/IN.
    state_.machineSetFile = state_.inputDirectory + QDir::separator() + name;
    return total.value;
}

// --- Simulate -------------------------------------------------------------------------------

bool TForm1::SimuButtonClick() {
    // False has two meanings. After a refusal before the engine call, the engine is still loaded;
    // after a failed call, the run has been reset and the engine released. BatchRun::runJob tells
    // them apart by asking whether the engine is loaded and resets the job itself in the first
    // case.
    if (!engine_.loaded() || refuseWhileBusy(QStringLiteral("Simulate")))
        return false;
    // Checked before anything is disabled, so that a typing error leaves the window usable.
    const std::optional<int32_t> interval = convert::toInt32(Edit2->text().toStdString());
    if (!interval) {
        showError(
            QString::fromStdString(convert::notAnIntegerMessage(Edit2->text().toStdString())));
        return false;
    }
    // The command was checked when it was stored; this repeats the check right before it is copied
    // into the fixed-size buffer.
    if (!intcont::fitsCommandText(state_.pendingLotCommand)) {
        showError(QString::fromLocal8Bit(
            intcont::lotCommandTooLongMessage(state_.pendingLotCommand.size())));
        return false;
    }

    // Disabled before the engine starts, because input is handled during the call; the repaint
    // shows the new state before the long work begins.
    apply(run::simulateStartSwitches());
    repaint();
    const auto command = engineText<CORVEX_COMMAND_TEXT_BUFFER>(state_.pendingLotCommand);
    // Stored rather than passed on, since both simulate methods read the interval from state_.
    state_.simulationInterval = *interval;
    setCursor(Qt::WaitCursor);

    const bool ok =
        CheckPlot->isChecked() ? simulateMonitored(command) : simulateUnmonitored(command);
    // Reset sets the controls for a window without a model, so the switches for a finished
    // Simulate are not applied on this path.
    if (!ok) {
        ResetButtonClick();
        setCursor(Qt::ArrowCursor);
        return false;
    }
    setCursor(Qt::ArrowCursor);
    apply(run::simulateEndSwitches());
    return true;
}

// Adds the minutes the engine reports, which need not be the minutes it was asked for.
void TForm1::addElapsed(int32_t minutes) {
    state_.elapsedTime = saturatedAdd(state_.elapsedTime, minutes);
    ElTimeEdit->setText(QString::number(state_.elapsedTime));
}

// Simulates the interval in pieces so that the chart and gauges can follow it. A plan of 3 steps
// of 100 with a remainder of 20 makes four engine calls, asking for 320 minutes in total. Returns
// false as soon as a call reports -1.
bool TForm1::simulateMonitored(const std::array<char, CORVEX_COMMAND_TEXT_BUFFER>& command) {
    const run::StepPlan plan = run::splitInterval(state_.simulationInterval);
    // The new lot rides with the first call only: an engine enters one lot per command text,
    // and the user entered one lot. Every call gets a whole buffer.
    const std::array<char, CORVEX_COMMAND_TEXT_BUFFER> noCommand{};
    const char* text = command.data();
    for (int32_t step = 0; step < plan.steps; ++step) {
        const int32_t length = plan.length;
        int32_t wip = 0;
        {
            EngineConnection::Call call(engine_);
            const int32_t advanced = engine_.api()._Corvex_Sim(&length, text);
            // From here on the calls get the empty buffer. The switch happens before the result is
            // examined and holds for the remaining steps and for the remainder.
            text = noCommand.data();
            if (advanced == -1)
                return false;
            addElapsed(advanced);
            wip = engine_.api()._Corvex_GetWip();
        }
        // The chart is drawn between two engine calls, not inside one: the block above has ended
        // its call and the next one opens its own.
        windows_.wipPlot->SetWip(state_.elapsedTime, wip);
        {
            EngineConnection::Call call(engine_);
            // toolsetCount is the capped count, which keeps the index inside bufferLevels even
            // when the engine reports more toolsets than are monitored.
            for (int32_t i = 0; i < state_.toolsetCount; ++i)
                state_.bufferLevels[static_cast<std::size_t>(i)] =
                    engine_.api()._Corvex_GetBufferSize(&i);
        }
        windows_.bufPlot->SetGauges(state_.bufferLevels);
    }
    // With an interval too short for a full step, the loop above has not run and text still points
    // to the user's command, so the lot goes in with this call.
    if (plan.remainder > 0) {
        const int32_t remainder = plan.remainder;
        EngineConnection::Call call(engine_);
        const int32_t advanced = engine_.api()._Corvex_Sim(&remainder, text);
        if (advanced == -1)
            return false;
        addElapsed(advanced);
    }
    // Cleared only once the whole interval has succeeded, so the next Simulate does not enter the
    // same lot again. On a failure, Reset clears it.
    state_.pendingLotCommand.clear();
    return true;
}

// Covers the whole interval with a single engine call and leaves the chart and gauges alone, which
// is the quicker way when nobody watches them.
bool TForm1::simulateUnmonitored(const std::array<char, CORVEX_COMMAND_TEXT_BUFFER>& command) {
    int32_t advanced = 0;
    {
        EngineConnection::Call call(engine_);
        advanced = engine_.api()._Corvex_Sim(&state_.simulationInterval, command.data());
    }
    if (advanced == -1)
        return false;
    // Keeps what the engine really advanced in place of what was asked for; the field Edit2 still
    // holds the user's number for the next Simulate.
    state_.simulationInterval = advanced;
    state_.pendingLotCommand.clear();
    addElapsed(advanced);
    return true;
}

// --- Outputs, reports, Reset ----------------------------------------------------------------

void TForm1::FinalClick() {
    apply(run::finalOutputSwitches());
    if (!engine_.loaded())
        return;
    EngineConnection::Call call(engine_);
    engine_.api()._Corvex_GetFinalOutput();
}

void TForm1::FinalButtonClick() {
    // Taken before the output is written, because the age of the summary file is compared with it
    // below.
    const QDateTime started = QDateTime::currentDateTime();
    FinalClick();
    // A batch run must go through unattended and the specialties window has its own work, so
    // neither gets a results window; nor does a Final output without an engine.
    if (state_.batchMode || state_.specialtiesOpen || !engine_.loaded() ||
        !results::openAfterFinalOutput(QFile::encodeName(settingsFile()).toStdString()))
        return;
    // Only tables this Final output wrote: an engine may write none, and an older run's stay.
    const QFileInfo latest = latestRunSummary(state_.outputDirectory);
    // The second of tolerance is for file systems with coarse time stamps. Started at 10:00:05.7,
    // a file stamped 10:00:05.0 is still accepted because the limit is 10:00:04.7.
    if (latest.exists() && latest.lastModified() >= started.addSecs(-1))
        showResults(latest.filePath());
}

void TForm1::Results1Click() {
    // The output folder is empty until an Initialize or a batch job has set it; the standard
    // folder is offered then.
    const QString folder = state_.outputDirectory.isEmpty()
                               ? state_.workFolder + QStringLiteral("OUT")
                               : state_.outputDirectory;
    const QFileInfo latest = latestRunSummary(folder);
    // The dialog starts on the newest summary if there is one, otherwise in the folder. An empty
    // path means the user cancelled.
    const QString path =
        dialogs_.openFile(QStringLiteral("Open a run's results"),
                          latest.exists() ? latest.filePath() : folder, kResultsDialogFilter);
    if (!path.isEmpty())
        showResults(path);
}

void TForm1::showResults(const QString& summaryPath) {
    // Built on first use and then kept, so later results open in the same window.
    if (!results_) {
        results_ = std::make_unique<TResults>();
        results_->setSettingsFile(settingsFile());
    }
    results_->openSummary(summaryPath, false);
    results_->showBeside(this);
}

void TForm1::Get_OutputButtonClick() {
    if (!engine_.loaded())
        return;
    // The call for index 0 also tells how many lots there are. With a result of 3, the loop below
    // asks for indexes 1 and 2. The return value is just the count; the lot texts reach ComboBox2
    // through lotsReady.
    const int32_t first = 0;
    int32_t lots = 0;
    {
        EngineConnection::Call call(engine_);
        lots = engine_.api()._Corvex_GetOutput(&first);
    }
    if (lots <= 0) {
        ComboBox2->setEditText(QStringLiteral("no output"));
        ComboBox2->repaint();
        return;
    }
    ComboBox2->repaint();
    for (int32_t index = 1; index < lots; ++index) {
        {
            EngineConnection::Call call(engine_);
            engine_.api()._Corvex_GetOutput(&index);
        }
        ComboBox2->repaint();
    }
}

void TForm1::LotStatusButtonClick() {
    if (!engine_.loaded())
        return;
    EngineConnection::Call call(engine_);
    engine_.api()._Corvex_PrintLotStat();
}

void TForm1::FabStatusButtonClick() {
    if (!engine_.loaded())
        return;
    EngineConnection::Call call(engine_);
    engine_.api()._Corvex_PrintFabStat();
}

// A failed release is reported and not passed on, so ResetButtonClick carries on with the rest of
// its work.
void TForm1::releaseEngine() {
    std::string error;
    if (!engine_.release(error))
        dialogs_.message(platform::DialogKind::Plain, QStringLiteral("Brindale"),
                         QString::fromStdString(error), {platform::DialogButton::Ok});
}

void TForm1::ResetButtonClick() {
    // Without this, a Reset clicked during a running engine call would unload the library under
    // the code that is still executing in it.
    if (refuseWhileBusy(QStringLiteral("Reset")))
        return;
    // Undoing the model has to come before releaseEngine, since the entry point is gone once the
    // library is unloaded.
    if (engine_.loaded()) {
        EngineConnection::Call call(engine_);
        engine_.api()._Corvex_UndoInit();
    }
    windows_.intControl->close();
    ProgressBar1->setValue(0);
    statusPanels_[0]->clear();
    statusPanels_[1]->clear();
    releaseEngine();

    // Appends to the last message instead of replacing it, so the cause stays readable:
    // "Initalization failed!" becomes "Initalization failed! Reset". An empty box becomes "
    // Reset", and the comparison keeps a second Reset from adding the word again.
    if (ComboBox1->currentText() != QStringLiteral(" Reset"))
        ComboBox1->setEditText(ComboBox1->currentText() + QStringLiteral(" Reset"));
    addToList(ComboBox1, QStringLiteral("Reset"));
    ComboBox1->repaint();
    ComboBox2->clear();
    ComboBox2->clearEditText();

    apply(run::resetSwitches());
    state_.initialised = false;
    // A lot entered for this model must not slip into the next one.
    state_.pendingLotCommand.clear();
    state_.elapsedTime = 0;
    ElTimeEdit->setText(QStringLiteral("0"));
    TotSimTimeEdit->setText(QStringLiteral("0"));

    // A settings file that cannot be written is reported, and the reset is still completed.
    saveSettings();
    state_.currentWip = 0;
    if (CheckPlot->isChecked()) {
        windows_.bufPlot->ResetGauges();
        windows_.wipPlot->ResetPlot();
    }
}

platform::ProfileFile TForm1::readSettings() const {
    return platform::ProfileFile::load(QFile::encodeName(settingsFile()).toStdString());
}

// Loads the file first and changes two values in it, so that other entries in the same file are
// kept when it is written back.
void TForm1::saveSettings() {
    platform::ProfileFile settings = readSettings();
    settings.setValue("BatchFile", "File", BatchEdit->text().toLocal8Bit().toStdString());
    settings.setValue("CommandLine", "Line", Edit1->text().toLocal8Bit().toStdString());
    std::string error;
    if (!settings.save(QFile::encodeName(settingsFile()).toStdString(), error))
        showError(QStringLiteral("The settings file %1 could not be written: %2.")
                      .arg(settingsFile(), QString::fromLocal8Bit(error)));
}

// --- Other windows, End, batch --------------------------------------------------------------

void TForm1::requestTermination() {
    // The count is not taken back in this window: yield and the batch run read it later to learn
    // that an end was requested while they were at work.
    ++terminationRequests_;
    if (terminateApplication)
        terminateApplication();
}

// The common way out for the End button, the menu and the window's close box. False means the user
// chose to keep the run, and nothing has been saved or ended then.
bool TForm1::endProgram() {
    // An initialised model is a run that ending would throw away: a key pressed by reflex must
    // not do that unasked.
    if (state_.initialised &&
        dialogs_.message(platform::DialogKind::Confirmation, QStringLiteral("Brindale"),
                         QStringLiteral("A model is initialised. End Brindale and lose the run?"),
                         {platform::DialogButton::Yes, platform::DialogButton::No}) !=
            platform::DialogButton::Yes)
        return false;
    saveSettings();
    requestTermination();
    return true;
}

void TForm1::EndButtonClick() {
    endProgram();
}

void TForm1::End1Click() {
    endProgram();
}

// The cancel button of the window: Escape presses it. The key reaches the window only when no
// open list or menu and no field has taken it, so closing a list never ends the program.
void TForm1::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Goes through the button instead of calling endProgram, so Escape does nothing while the
        // End button is disabled.
        EndButton->click();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (!endProgram()) {
        // An ignored close event keeps the window open after the user has answered No.
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void TForm1::InitDataButtonClick() {
    windows_.loadData->exec();
}

void TForm1::SimSpecButtonClick() {
    windows_.simSpec->show();
    windows_.intControl->close();
    // While this is set, Initialize leaves the control panel closed and Final output opens no
    // results window.
    state_.specialtiesOpen = true;
}

void TForm1::BatchButtonClick() {
    if (refuseWhileBusy(QStringLiteral("Run Batch")))
        return;
    // Each click makes its own BatchRun, so the guard against a nested run is the batchMode flag
    // in the shared state and not something inside this object. The callbacks capture this window
    // and are used only while run is on the stack.
    BatchRun batch(*this, dialogs_,
                   {[this] { nbuttonClick(); },
                    [this](const QString& text) {
                        ComboBox1->setEditText(text);
                        addToList(ComboBox1, text);
                        ComboBox1->repaint();
                    },
                    [this] { return terminationRequests_ > 0; }});
    batch.run();
}

void TForm1::RunBatch1Click() {
    BatchButtonClick();
}

void TForm1::Initialize1Click() {
    InitButtonClick();
}

void TForm1::About1Click() {
    windows_.aboutBox->show();
}

void TForm1::showHelp(int context) {
    // The constructor sets an absolute path, but Help1Click leaves a bare file name, which needs
    // the program folder in front.
    const QString file =
        QFileInfo(helpFile_).isAbsolute() ? helpFile_ : state_.executableFolder + helpFile_;
    helpWindow_->showContext(file, context);
}

void TForm1::Help1Click() {
    helpFile_ = kHelpFile;
    helpWindow_->showContentsOf(state_.executableFolder + helpFile_);
}

// --- Batch file and command-line boxes ------------------------------------------------------

void TForm1::nbuttonClick() {
    const QString file =
        dialogs_.openFile(kBatchDialogTitle, state_.workFolder, kBatchDialogFilter);
    // An empty name means the dialog was cancelled; the field then keeps its text.
    if (!file.isEmpty())
        BatchEdit->setText(file);
}

void TForm1::pbuttonClick() {
    BatchEdit->setText(kDefaultBatchFile);
}

void TForm1::rbuttonClick() {
    // Reads the file again, so this brings back the last saved name and not the one typed since.
    // With no saved entry the field becomes empty; unlike at the start, no default is filled in.
    BatchEdit->setText(
        QString::fromLocal8Bit(readSettings().value("BatchFile", "File").value_or(std::string())));
}

void TForm1::pcbuttonClick() {
    Edit1->setText(kPresetCommandLine);
}

void TForm1::rcbuttonClick() {
    Edit1->setText(QString::fromLocal8Bit(
        readSettings().value("CommandLine", "Line").value_or(std::string())));
}

void TForm1::EditButtonClick() {
    QString path = BatchEdit->text();
    // The text is tried as a path first, with a relative one taken from the current folder, and
    // then as a name in the work folder. If neither is a file, the user is asked to pick one.
    if (!QFileInfo(path).isFile())
        path = state_.workFolder + BatchEdit->text();
    if (!QFileInfo(path).isFile()) {
        path = dialogs_.openFile(kBatchDialogTitle, state_.workFolder, kBatchDialogFilter);
        if (path.isEmpty())
            return;
        BatchEdit->setText(path);
    }
    // The editor is given the absolute path, so that is the text whose length counts.
    const QString argument = platform::textEditorArguments(path).constFirst();
    // Stricter than the check in Initialize: 254 bytes is the longest path accepted here, and 255
    // is already refused.
    if (QFile::encodeName(argument).size() >= kLongestText) {
        ComboBox1->setEditText(QStringLiteral("Input string is too long. Cannot open batch file"));
        return;
    }
    if (!startEditor(argument))
        showError(platform::noTextEditorMessage(argument));
}

// --- Engine messages ------------------------------------------------------------------------

void TForm1::progressText(const run::StatusText& status) {
    const QString field = QString::fromLocal8Bit(status.percentField);
    applicationTitle_ = QStringLiteral("Brindale ") + field;
    setWindowTitle(kWindowTitle + QStringLiteral(" ") + field.trimmed());
    statusPanels_[0]->setText(QStringLiteral(" Status: ") + field);
    if (status.percent) {
        // The stored value stays as reported while the bar is clamped to its range: 103 is kept as
        // 103 and shown as a full bar.
        state_.progressPercent = *status.percent;
        ProgressBar1->setValue(std::clamp(*status.percent, 0, 100));
    }
    if (status.wip)
        state_.currentWip = *status.wip;
    if (status.wipText)
        statusPanels_[1]->setText(QStringLiteral(" Wip: ") +
                                  QString::fromLocal8Bit(*status.wipText));
    if (!status.error.empty())
        showError(QString::fromStdString(status.error));
    // repaint draws at once, whereas update would wait for the event loop, which does not run
    // while the engine computes.
    repaint();
}

void TForm1::progress(int32_t percent, int32_t wip) {
    // Goes to the statistics that readFlags restarted for this run with its own threshold.
    state_.statistics.report(percent, wip);
}

void TForm1::status(const std::string& text) {
    const QString plain = QString::fromLocal8Bit(text);
    // An ordinary message removes the percentage that progressText put in the title; during a
    // bottleneck run the title is left as it is.
    if (!state_.bottleneckRun) {
        applicationTitle_ = QStringLiteral("Brindale");
        setWindowTitle(kWindowTitle);
    }
    // The text is set before the list grows, because addToList puts back whatever the box shows at
    // that moment. initialiseEngine reads this same text as the reason for a refusal.
    ComboBox1->setEditText(plain);
    addToList(ComboBox1, plain);
    ComboBox1->repaint();
    repaint();
}

void TForm1::lotsReady(const std::string& lot) {
    const QString text = QString::fromLocal8Bit(lot);
    ComboBox2->setEditText(text);
    addToList(ComboBox2, text);
    ComboBox2->repaint();
}

void TForm1::yield() {
    // Lets clicks and redraws through during a long engine call. Handlers can therefore run inside
    // that call, which is what refuseWhileBusy and the disabled controls are there for.
    QCoreApplication::processEvents();
    // The request is repeated at every yield once it has been made, so terminateApplication must
    // tolerate being called more than once.
    if (terminationRequests_ > 0)
        requestTermination();
}

// Holds a single command: a second one given before the next Simulate replaces the first. One that
// is too long is reported and refused, and the command stored earlier stays in place.
bool TForm1::setPendingLotCommand(const std::string& command) {
    if (!intcont::fitsCommandText(command)) {
        showError(QString::fromLocal8Bit(intcont::lotCommandTooLongMessage(command.size())));
        return false;
    }
    state_.pendingLotCommand = command;
    return true;
}

// --- Program windows ------------------------------------------------------------------------

BrindaleWindows::BrindaleWindows(const QString& folder, platform::Dialogs& dialogs) {
    // The windows are created one by one and linked at the end, since attachWindows looks up the
    // panel's controls and sets callbacks on the others. This object owns them; the main window
    // gets plain pointers, listed in the order of the members of Windows.
    Form1 = std::make_unique<TForm1>(folder, dialogs);
    AboutBox = std::make_unique<TAboutBox>();
    LoadData = std::make_unique<TLoadData>(dialogs);
    SimSpec = std::make_unique<TSimSpec>();
    Int_control = std::make_unique<TInt_control>(folder, dialogs);
    BufPlot = std::make_unique<TBufPlot>();
    WipPlot = std::make_unique<TWipPlot>();
    Form1->attachWindows({AboutBox.get(), LoadData.get(), SimSpec.get(), Int_control.get(),
                          BufPlot.get(), WipPlot.get()});
}

BrindaleWindows::~BrindaleWindows() = default;
