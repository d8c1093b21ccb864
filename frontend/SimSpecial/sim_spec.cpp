/*
 * Holds the window from which the bottleneck-control run and the optimiser are started, and what
 * both share: the engine check, error boxes, log and closing. The main window's services are
 * attached after construction, and the run handlers do nothing until then. `runInProgress_` blocks
 * a second run and turns closing into a stop request, while `optimiserRunning_` decides what the
 * close button does. Showing the window clears the figures of the previous run, so the log must be
 * written before that.
 */
#include "sim_spec.h"

#include "convert.h"

#include "common/clear_window_place.h"
#include "engine_connection.h"
#include "help_window.h"
#include "optimiser_chart.h"
#include "run_operations.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>

#include <algorithm>
#include <chrono>

namespace {

const QColor kRed(255, 0, 0);
const QColor kGreen(0, 128, 0);
const QString kHelpFile = QStringLiteral("CORVEXSTART.hlp");
constexpr long double kMillisecondsPerDay = 86'400'000.0L;

// The chart's height at the start, lower than designed so that the window with a frame fits
// on an 800-pixel screen, and the least it gives way to on a lower one.
constexpr int kStartChartHeight = 230;
constexpr int kLeastChartHeight = 140;
// Room kept for a window manager's frame and a panel.
constexpr int kFrameRoom = 60;

uint32_t seedFromClock() {
    // The cast keeps the low 32 bits, the part of the tick count that changes fastest.
    return static_cast<uint32_t>(
        std::chrono::high_resolution_clock::now().time_since_epoch().count());
}

} // namespace

TSimSpec::TSimSpec(QWidget* parent) : QWidget(parent, Qt::Window) {
    // Time and seed are held as callables, so either can be replaced without touching the code
    // that uses them.
    clock = [] { return QDateTime::currentDateTime(); };
    seedSource = seedFromClock;
    random_ = std::make_unique<simspec::MersenneRandom>();
    // The buttons exist only after this, so the connections have to follow.
    createControls();

    connect(BoContButton, &QPushButton::clicked, this, &TSimSpec::BoContButtonClick);
    connect(SimAnnealButton, &QPushButton::clicked, this, &TSimSpec::SimAnnealButtonClick);
    connect(EndButton, &QPushButton::clicked, this, &TSimSpec::EndButtonClick);
    auto* help = new QShortcut(QKeySequence::HelpContents, this);
    connect(help, &QShortcut::activated, this, &TSimSpec::showHelp);
}

TSimSpec::~TSimSpec() = default;

void TSimSpec::createControls() {
    setupUi(this);
    // Shows a text longer than its field from its beginning.
    for (QLineEdit* edit : findChildren<QLineEdit*>())
        edit->setCursorPosition(0);
    for (QLabel* label : findChildren<QLabel*>())
        if (QWidget* field = label->buddy())
            field->setAccessibleName(label->text());
    // Set after the loop, so that this name stands whatever the labels gave.
    StdWipEdit->setAccessibleName(QStringLiteral("WIP StdDev"));
    for (QLineEdit* indicator : {Delete025Edit, Delete40Edit, AddEdit, BetterEdit, RandEdit})
        setIndicator(indicator, false);

    Chart = new OptimiserChart(this);
    Chart->setMinimumHeight(kLeastChartHeight);
    SimSpecColumn->addWidget(Chart, 1);
    // The designed width; the height the controls and the chart at its start height need, the
    // chart giving way where even that is higher than the screen.
    const QSize least = minimumSizeHint();
    // The minimum height counts the chart at 140, so 90 is added to bring it to 230. A minimum of
    // 550 asks for 640; with 680 available on the screen, 620 remains and the chart gives up the
    // difference.
    int height = least.height() + kStartChartHeight - kLeastChartHeight;
    if (const QScreen* screen = this->screen())
        height = std::min(height, screen->availableGeometry().height() - kFrameRoom);
    // The minimum wins over the screen: where the room left is below it, the window keeps its
    // minimum height.
    resize(std::max(width(), least.width()), std::max(height, least.height()));
}

// Only pointers are stored, so the three objects must outlive their use by this window.
void TSimSpec::attach(RunOperations& run, TInt_control& controlPanel, platform::Dialogs& dialogs) {
    run_ = &run;
    controlPanel_ = &controlPanel;
    dialogs_ = &dialogs;
}

void TSimSpec::setRandomSource(std::unique_ptr<simspec::RandomSource> random) {
    // The previous source is destroyed here. A running optimiser was given a reference to it, so a
    // change belongs between runs.
    random_ = std::move(random);
}

void TSimSpec::setIndicator(QLineEdit* indicator, bool green) {
    QPalette palette = indicator->palette();
    palette.setColor(QPalette::Base, green ? kGreen : kRed);
    indicator->setPalette(palette);
    // Screen readers cannot see the colour.
    indicator->setAccessibleDescription(green ? QStringLiteral("green") : QStringLiteral("red"));
}

void TSimSpec::setRunButtonsEnabled(bool enabled) {
    SimAnnealButton->setEnabled(enabled);
    BoContButton->setEnabled(enabled);
}

void TSimSpec::showError(const QString& text) {
    // Before attach() there is nowhere to show the text, and it is dropped.
    if (dialogs_)
        dialogs_->message(platform::DialogKind::Error, QStringLiteral("Brindale"), text,
                          {platform::DialogButton::Ok});
}

void TSimSpec::showHelp() {
    if (!dialogs_)
        return;
    if (!help_) {
        // Created at the first request and reused afterwards; as a child it is deleted with this
        // window, and the Window flag still makes it a separate one.
        help_ = new platform::HelpWindow(*dialogs_, this);
        help_->setWindowFlag(Qt::Window);
    }
    help_->showContext(QDir(QCoreApplication::applicationDirPath()).filePath(kHelpFile),
                       kHelpContext);
}

// Dereferences `run_`, so callers test that pointer first. Says itself why a run cannot start,
// which lets them simply return.
bool TSimSpec::engineReady() {
    if (run_->engine().busy()) {
        showError(QStringLiteral("The simulator is busy; start again when its call has ended."));
        return false;
    }
    if (!run_->engine().loaded() || !run_->runState().initialised) {
        showError(QStringLiteral("No simulator is initialised. Press Initialize in the main "
                                 "window first."));
        return false;
    }
    return true;
}

// An output name of `a` and the suffix `_opt.log` give `a_opt.log` in the output directory.
QString TSimSpec::fileName(const QString& suffix) const {
    const SharedRunState& state = run_->runState();
    return state.outputDirectory + QDir::separator() + state.outputName + suffix;
}

long double TSimSpec::daysSince(const QDateTime& start) const {
    // The time formatters take fractions of a day: 43,200,000 milliseconds, or 12 hours, give 0.5.
    return static_cast<long double>(start.msecsTo(clock())) / kMillisecondsPerDay;
}

// Collects most of the log from what the fields show, so it must run while they still hold the
// run's figures. False means that the error box has already been shown.
bool TSimSpec::writeLog(const simspec::ToolsetTables& tables) {
    const QDateTime now = clock();
    const auto text = [](const QLineEdit* edit) {
        return edit->text().toLocal8Bit().toStdString();
    };
    simspec::LogInput input;
    input.dateTime =
        QLocale().toString(now.date(), QLocale::ShortFormat).toLocal8Bit().toStdString() + " " +
        simspec::longTimeText(now.time().msecsSinceStartOfDay() / kMillisecondsPerDay);
    input.iterations = text(IterEdit);
    input.revenuePerWafer = text(WafCostEdit);
    input.depreciation = text(DeprecEdit);
    input.iterationsDone = text(ActIterEdit);
    input.totalTime = text(TotalTimeEdit);
    input.annealing = text(AnnealEdit);
    input.minPercent = text(MinPercEdit);
    input.midPercent = text(MidPercEdit);
    input.maxPercent = text(MaxPercEdit);
    // Only the first `count` entries are copied, so `count` must not exceed the size of the start
    // table.
    input.startVector.assign(tables.start.begin(), tables.start.begin() + tables.count);
    // The optimiser copies the total time into this field for its first configuration, so after a
    // run it gives the length of one whole simulation.
    input.simulationDuration = run_->fieldText(RunField::Interval).toLocal8Bit().toStdString();
    input.warmUpTime = run_->runState().warmUpTime;
    input.commandLine = run_->fieldText(RunField::CommandLine).toLocal8Bit().toStdString();
    input.simulatedAnnealingOnly = SA_CheckBox->isChecked();
    input.constantTemperature = AnConstCheckBox->isChecked();

    const QString path = fileName(QStringLiteral("_opt.log"));
    // An empty text from the writer means success; otherwise it is the message, in the local 8-bit
    // encoding.
    if (const std::string problem =
            simspec::writeLogFile(QFile::encodeName(path).toStdString(), input);
        !problem.empty()) {
        showError(QString::fromLocal8Bit(problem));
        return false;
    }
    return true;
}

void TSimSpec::EndButtonClick() {
    if (!optimiserRunning_)
        close();
    requestStop();
}

// Interrupts nothing by itself: the optimiser sees the flag the next time it asks. Run::start()
// clears the flag and FormShow() restores the caption.
void TSimSpec::requestStop() {
    stopRequested_ = true;
    setCloseCaption(QStringLiteral("Closed"), kRed);
}

void TSimSpec::setCloseCaption(const QString& caption, const QColor& colour) {
    EndButton->setText(caption);
    EndButton->setAccessibleName(caption);
    QPalette palette = EndButton->palette();
    palette.setColor(QPalette::ButtonText, colour);
    EndButton->setPalette(palette);
}

void TSimSpec::FormShow() {
    for (QLineEdit* indicator : {Delete025Edit, Delete40Edit, AddEdit, BetterEdit, RandEdit})
        setIndicator(indicator, false);
    // Runs at every showing made by the program, so that figures from an earlier run are not taken
    // for current ones. The settings the user typed are left alone.
    for (QLineEdit* field : {ActIterEdit, WafOutEdit, ObjEdit, IterTimeEdit, TotalTimeEdit, WipEdit,
                             StdWipEdit, ExpEdit})
        field->setText(QStringLiteral("0"));
    // The points of an earlier run belong to an engine that has since been reset.
    if (!runInProgress_)
        Chart->reset(convert::toInt32(IterEdit->text().toStdString()).value_or(1));
    optimiserRunning_ = false;
    setCloseCaption(QStringLiteral("Close"), Qt::black);
}

void TSimSpec::FormClose() {
    if (!run_)
        return;
    run_->runState().specialtiesOpen = false;
    // The window held the control panel back; a model still initialised needs it again.
    if (run_->runState().initialised && !run_->runState().batchMode)
        run_->showControlPanel();
}

void TSimSpec::showEvent(QShowEvent* event) {
    // A spontaneous event comes from the window system, as when a minimised window is restored.
    // Skipping those keeps the position and the figures as they were.
    if (!event->spontaneous()) {
        // Beside the main window rather than over it, before the window reaches the screen.
        resize(moveClearOfOtherWindows(*this, placed_, size(), minimumSizeHint()));
    }
    QWidget::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TSimSpec::closeEvent(QCloseEvent* event) {
    // Closing in the middle of a run would leave it running unseen, with the control panel
    // popping up at every Initialize: the close box asks it to stop instead.
    if (runInProgress_) {
        event->ignore();
        requestStop();
        return;
    }
    QWidget::closeEvent(event);
    // Reached only when no run is in progress, so the shared state is not released under a running
    // loop.
    FormClose();
}

void TSimSpec::closeAfterRun() {
    // Must come before close(): closeEvent() tests the flag and would turn the closing into a stop
    // request.
    runInProgress_ = false;
    close();
}
