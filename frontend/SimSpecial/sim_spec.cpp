#include "sim_spec.h"

#include "convert.h"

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
#include <QShortcut>

#include <chrono>

namespace {

const QColor kRed(255, 0, 0);
const QColor kGreen(0, 128, 0);
const QString kHelpFile = QStringLiteral("CORVEXSTART.hlp");
constexpr long double kMillisecondsPerDay = 86'400'000.0L;

QLabel* makeLabel(QWidget* parent, const char* name, const QString& caption, int x, int y, int w) {
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(x, y, w, 21);
    return label;
}

QLineEdit* makeEdit(QWidget* parent, const char* name, const QString& text, QLabel* label, int x,
                    int y, int w, const QString& hint = {}) {
    auto* edit = new QLineEdit(text, parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setGeometry(x, y, w, 21);
    edit->setCursorPosition(0);
    if (label) {
        label->setBuddy(edit);
        edit->setAccessibleName(label->text());
    }
    if (!hint.isEmpty()) {
        edit->setToolTip(hint);
        edit->setAccessibleDescription(hint);
    }
    return edit;
}

// A read-only field that shows a result.
QLineEdit* makeOutput(QWidget* parent, const char* name, const QString& text, QLabel* label, int x,
                      int y, int w) {
    QLineEdit* edit = makeEdit(parent, name, text, label, x, y, w);
    edit->setReadOnly(true);
    edit->setFocusPolicy(Qt::NoFocus);
    return edit;
}

// A small coloured field: red, or green when its condition held.
QLineEdit* makeIndicator(QWidget* parent, const char* name, QLabel* label, int x, int y) {
    QLineEdit* edit = makeOutput(parent, name, {}, label, x, y, 21);
    edit->setAutoFillBackground(true);
    return edit;
}

QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption, int x, int y,
                        int w) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(x, y, w, 25);
    button->setAccessibleName(caption);
    return button;
}

QCheckBox* makeCheckBox(QWidget* parent, const char* name, const QString& caption, int x, int y,
                        int w, const QString& hint = {}) {
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setGeometry(x, y, w, 21);
    box->setAccessibleName(caption);
    if (!hint.isEmpty()) {
        box->setToolTip(hint);
        box->setAccessibleDescription(hint);
    }
    return box;
}

uint32_t seedFromClock() {
    return static_cast<uint32_t>(
        std::chrono::high_resolution_clock::now().time_since_epoch().count());
}

} // namespace

TSimSpec::TSimSpec(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("SimSpec"));
    setWindowTitle(QStringLiteral("Corvex Simulation Specialties"));
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    setProperty("helpContext", kHelpContext);
    clock = [] { return QDateTime::currentDateTime(); };
    seedSource = seedFromClock;
    random_ = std::make_unique<simspec::MersenneRandom>();
    createControls();

    connect(BoContButton, &QPushButton::clicked, this, &TSimSpec::BoContButtonClick);
    connect(SimAnnealButton, &QPushButton::clicked, this, &TSimSpec::SimAnnealButtonClick);
    connect(EndButton, &QPushButton::clicked, this, &TSimSpec::EndButtonClick);
    auto* help = new QShortcut(QKeySequence::HelpContents, this);
    connect(help, &QShortcut::activated, this, &TSimSpec::showHelp);
}

TSimSpec::~TSimSpec() = default;

void TSimSpec::createControls() {
    BoContButton = makeButton(this, "BoContButton", QStringLiteral("Sim BoCont"), 8, 8, 81);
    BoContButton->setToolTip(QStringLiteral("Bottleneck-controlled lot release"));
    EndButton = makeButton(this, "EndButton", QStringLiteral("Close"), 392, 8, 81);

    AnnealGroup = new QGroupBox(QStringLiteral("Simulated Annealing"), this);
    AnnealGroup->setObjectName(QStringLiteral("AnnealGroup"));
    AnnealGroup->setAccessibleName(AnnealGroup->title());
    AnnealGroup->setGeometry(8, 40, 465, 276);
    QWidget* g = AnnealGroup;

    // Settings on the left.
    constexpr int kLabelX = 10;
    constexpr int kEditX = 110;
    SimAnnealButton = makeButton(g, "SimAnnealButton", QStringLiteral("Start"), kLabelX, 20, 81);
    Label1 = makeLabel(g, "Label1", QStringLiteral("No. of iterations"), kLabelX, 56, 96);
    IterEdit = makeEdit(g, "IterEdit", QStringLiteral("500"), Label1, kEditX, 56, 72);
    Label2 = makeLabel(g, "Label2", QStringLiteral("Rev.per wafer"), kLabelX, 84, 96);
    WafCostEdit = makeEdit(g, "WafCostEdit", QStringLiteral("1000"), Label2, kEditX, 84, 72);
    Label3 = makeLabel(g, "Label3", QStringLiteral("Depreciation"), kLabelX, 112, 96);
    DeprecEdit = makeEdit(g, "DeprecEdit", QStringLiteral("2628000"), Label3, kEditX, 112, 72);
    Label4 = makeLabel(g, "Label4", QStringLiteral("Temperature"), kLabelX, 140, 96);
    AnnealEdit = makeEdit(g, "AnnealEdit", QStringLiteral("1000000"), Label4, kEditX, 140, 72,
                          QStringLiteral("Enter Constant"));
    AnConstCheckBox = makeCheckBox(g, "AnConstCheckBox", QStringLiteral("Con"), 188, 140, 46);
    SA_CheckBox = makeCheckBox(g, "SA_CheckBox", QStringLiteral("SA only"), kLabelX, 168, 96,
                               QStringLiteral("Only simulated annealing"));
    Label5 = makeLabel(g, "Label5", QStringLiteral("Min %"), kLabelX, 196, 42);
    MinPercEdit = makeEdit(g, "MinPercEdit", QStringLiteral("25"), Label5, 52, 196, 28);
    Label6 = makeLabel(g, "Label6", QStringLiteral("Mid %"), 86, 196, 42);
    MidPercEdit = makeEdit(g, "MidPercEdit", QStringLiteral("40"), Label6, 128, 196, 28);
    Label7 = makeLabel(g, "Label7", QStringLiteral("Max %"), 162, 196, 42);
    MaxPercEdit = makeEdit(g, "MaxPercEdit", QStringLiteral("65"), Label7, 204, 196, 28);

    // The usage rules that fired in the pass.
    Label17 = makeLabel(g, "Label17", QStringLiteral("Del"), kLabelX, 236, 52);
    Delete025Edit = makeIndicator(g, "Delete025Edit", Label17, 62, 236);
    Label18 = makeLabel(g, "Label18", QStringLiteral("Add"), 86, 236, 52);
    AddEdit = makeIndicator(g, "AddEdit", Label18, 138, 236);
    Label19 = makeLabel(g, "Label19", QStringLiteral("Del"), 162, 236, 52);
    Delete40Edit = makeIndicator(g, "Delete40Edit", Label19, 214, 236);

    // Results on the right.
    constexpr int kOutLabelX = 240;
    constexpr int kOutX = 344;
    constexpr int kOutW = 113;
    Label8 = makeLabel(g, "Label8", QStringLiteral("Iterations done"), kOutLabelX, 20, 102);
    ActIterEdit = makeOutput(g, "ActIterEdit", QStringLiteral("0"), Label8, kOutX, 20, kOutW);
    Label9 = makeLabel(g, "Label9", QStringLiteral("Objective"), kOutLabelX, 48, 102);
    ObjEdit = makeOutput(g, "ObjEdit", QStringLiteral("0"), Label9, kOutX, 48, kOutW);
    Label10 = makeLabel(g, "Label10", QStringLiteral("Wafers out"), kOutLabelX, 76, 102);
    WafOutEdit = makeOutput(g, "WafOutEdit", QStringLiteral("0"), Label10, kOutX, 76, kOutW);
    Label11 = makeLabel(g, "Label11", QStringLiteral("Exp Dev"), kOutLabelX, 104, 102);
    ExpEdit = makeOutput(g, "ExpEdit", QStringLiteral("0"), Label11, kOutX, 104, kOutW);
    Label12 = makeLabel(g, "Label12", QStringLiteral("Better"), kOutLabelX, 132, 50);
    BetterEdit = makeIndicator(g, "BetterEdit", Label12, 292, 132);
    Label13 = makeLabel(g, "Label13", QStringLiteral("Random"), kOutX, 132, 56);
    RandEdit = makeIndicator(g, "RandEdit", Label13, 400, 132);
    Label14 = makeLabel(g, "Label14", QStringLiteral("Iteration time"), kOutLabelX, 160, 102);
    IterTimeEdit =
        makeOutput(g, "IterTimeEdit", QStringLiteral("000:00:00"), Label14, kOutX, 160, kOutW);
    Label15 = makeLabel(g, "Label15", QStringLiteral("Total time"), kOutLabelX, 188, 102);
    TotalTimeEdit =
        makeOutput(g, "TotalTimeEdit", QStringLiteral("000:00:00"), Label15, kOutX, 188, kOutW);
    Label16 = makeLabel(g, "Label16", QStringLiteral("Mean WIP StdDev"), kOutLabelX, 216, 102);
    WipEdit = makeOutput(g, "WipEdit", {}, Label16, kOutX, 216, 54);
    StdWipEdit = makeOutput(g, "StdWipEdit", {}, nullptr, kOutX + 59, 216, 54);
    StdWipEdit->setAccessibleName(QStringLiteral("WIP StdDev"));

    for (QLineEdit* indicator : {Delete025Edit, Delete40Edit, AddEdit, BetterEdit, RandEdit})
        setIndicator(indicator, false);

    Chart = new OptimiserChart(this);
    Chart->setGeometry(8, 324, 465, 240);
    setFixedSize(481, 572);
}

void TSimSpec::attach(RunOperations& run, TInt_control& controlPanel, platform::Dialogs& dialogs) {
    run_ = &run;
    controlPanel_ = &controlPanel;
    dialogs_ = &dialogs;
}

void TSimSpec::setRandomSource(std::unique_ptr<simspec::RandomSource> random) {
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
    if (dialogs_)
        dialogs_->message(platform::DialogKind::Error, QStringLiteral("Brindale"), text,
                          {platform::DialogButton::Ok});
}

void TSimSpec::showHelp() {
    if (!dialogs_)
        return;
    if (!help_) {
        help_ = new platform::HelpWindow(*dialogs_, this);
        help_->setWindowFlag(Qt::Window);
    }
    help_->showContext(QDir(QCoreApplication::applicationDirPath()).filePath(kHelpFile),
                       kHelpContext);
}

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

QString TSimSpec::fileName(const QString& suffix) const {
    const SharedRunState& state = run_->runState();
    return state.outputDirectory + QDir::separator() + state.outputName + suffix;
}

long double TSimSpec::daysSince(const QDateTime& start) const {
    return static_cast<long double>(start.msecsTo(clock())) / kMillisecondsPerDay;
}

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
    input.startVector.assign(tables.start.begin(), tables.start.begin() + tables.count);
    input.simulationDuration = run_->fieldText(RunField::Interval).toLocal8Bit().toStdString();
    input.warmUpTime = run_->runState().warmUpTime;
    input.commandLine = run_->fieldText(RunField::CommandLine).toLocal8Bit().toStdString();
    input.simulatedAnnealingOnly = SA_CheckBox->isChecked();
    input.constantTemperature = AnConstCheckBox->isChecked();

    const QString path = fileName(QStringLiteral("_opt.log"));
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
    FormClose();
}

void TSimSpec::closeAfterRun() {
    runInProgress_ = false;
    close();
}
