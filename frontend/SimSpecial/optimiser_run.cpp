// The tool-count optimiser: one whole simulation per configuration, moves by the usage rules
// or a random step, acceptance by simulated annealing.
#include "IntCont/int_control.h"
#include "convert.h"
#include "engine_connection.h"
#include "optimiser.h"
#include "optimiser_chart.h"
#include "run_operations.h"
#include "sim_spec.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>

namespace {

using Abort = simspec::OptimiserAbort;
using EngineLost = simspec::OptimiserEngineLost;

} // namespace

// The window's side of the optimiser: the engine through the main window's run operations, and
// the fields, indicators and chart as the loop reports.
class TSimSpec::Run final : public simspec::OptimiserEngine, public simspec::OptimiserView {
public:
    // Dereferences the window's run operations, so attach() must have been called. The optimiser
    // is given this object as its engine and the random source the window holds at that moment.
    explicit Run(TSimSpec& window)
        : w_(window), ops_(*window.run_), engine_(window.run_->engine()),
          optimiser_(*this, *window.random_) {}

    // Throws Abort for input that is refused and lets EngineLost pass through; both are caught in
    // SimAnnealButtonClick(). On a normal return finish() has already been called.
    void start();
    // The end of the run: the data file closed, the log written, the window closed.
    void finish();

    // OptimiserEngine
    void initialise(int32_t configuration) override;
    void setMachineCounts(std::span<const int32_t> counts) override;
    int32_t simulate(int32_t configuration) override;
    // The statistics and times are read from the shared run state at each call, so they reflect
    // the latest simulation rather than a copy taken at the start.
    double wipMean() const override { return ops_.runState().statistics.mean(); }
    double wipSpread() const override { return ops_.runState().statistics.spread(); }
    int32_t simulationInterval() const override { return ops_.runState().simulationInterval; }
    int32_t warmUpTime() const override { return ops_.runState().warmUpTime; }
    void finalOutput() override;
    void readLastUse(std::span<int32_t> usage) override;
    void reset() override { ops_.reset(); }

    // OptimiserView
    int32_t iterations() override { return number(w_.IterEdit); }
    // Settings are read from the fields at each call, not stored at the start. An edit made during
    // the run is therefore seen by the next call, and text that does not convert throws Abort out
    // of it.
    simspec::Economics economics() override {
        return {number(w_.WafCostEdit), number(w_.DeprecEdit)};
    }
    bool constantTemperature() override { return w_.AnConstCheckBox->isChecked(); }
    bool annealingOnly() override { return w_.SA_CheckBox->isChecked(); }
    simspec::Thresholds thresholds() override {
        return {number(w_.MinPercEdit), number(w_.MidPercEdit), number(w_.MaxPercEdit)};
    }
    uint32_t seed() override { return w_.seedSource(); }
    // The flag is set by requestStop() on the window; the loop learns of it only by asking here.
    bool stopRequested() override { return w_.stopRequested_; }
    void passStarted(int32_t k, double wipMean, double wipSpread) override;
    void temperatureCooled(long double temperature) override;
    void rulesScanned(const simspec::RuleScan& scan) override;
    void badDraw(int32_t draw) override;
    void evaluated(const simspec::Evaluation& evaluation) override;
    void passEnded(int32_t k) override;

private:
    int32_t number(const QLineEdit* edit) const;
    simspec::ToolsetTables readInputFiles();
    std::string readFile(const QString& path) const;
    void requireEngine(const std::string& what) const;

    TSimSpec& w_;
    RunOperations& ops_;
    EngineConnection& engine_;
    simspec::Optimiser optimiser_;
    // Kept for the whole run because finish() needs the start vector for the log, even when the
    // engine was lost on the way.
    simspec::ToolsetTables tables_;
    QDateTime runStart_;
    QDateTime passStart_;
};

// The one way from a field to a number here: a field that does not convert ends the run with a
// message quoting its text.
int32_t TSimSpec::Run::number(const QLineEdit* edit) const {
    const std::string text = edit->text().toStdString();
    const std::optional<int32_t> value = convert::toInt32(text);
    if (!value)
        throw Abort{convert::notAnIntegerMessage(text)};
    return *value;
}

std::string TSimSpec::Run::readFile(const QString& path) const {
    simspec::ReadResult<std::string> file =
        simspec::readInputFile(QFile::encodeName(path).toStdString());
    // The error text comes in the local 8-bit encoding, while the click handler reads an Abort
    // message as UTF-8, so it is converted on the way.
    if (!file.value)
        throw Abort{QString::fromLocal8Bit(file.error).toStdString()};
    return std::move(*file.value);
}

simspec::ToolsetTables TSimSpec::Run::readInputFiles() {
    // The path of the limits file is derived from that of the machine set, so choosing a machine
    // set chooses both files. Both texts must be read before either is parsed.
    const QString machineSetPath = ops_.runState().machineSetFile;
    const QString limitsPath = QString::fromStdString(
        simspec::limitsFilePath(QFile::encodeName(machineSetPath).toStdString()));
    const std::string machineSetText = readFile(machineSetPath);
    const std::string limitsText = readFile(limitsPath);
    simspec::ToolsetTables tables;
    tables.clear();
    const std::string error =
        simspec::loadTables(tables, machineSetText, QFile::encodeName(machineSetPath).toStdString(),
                            limitsText, QFile::encodeName(limitsPath).toStdString());
    if (!error.empty())
        throw Abort{QString::fromLocal8Bit(error).toStdString()};
    return tables;
}

// Turns a lost engine or a model no longer initialised into an exception, so that the optimiser
// does not go on to count wafers or set machines on it. `what` becomes the first sentence of the
// message shown.
void TSimSpec::Run::requireEngine(const std::string& what) const {
    if (!engine_.loaded() || !ops_.runState().initialised)
        throw EngineLost{what};
}

void TSimSpec::Run::initialise(int32_t configuration) {
    // Success is judged by the shared state afterwards, not by a return value.
    ops_.initialize();
    requireEngine("The simulator could not be initialised for configuration " +
                  std::to_string(configuration) + ".");
}

void TSimSpec::Run::setMachineCounts(std::span<const int32_t> counts) {
    EngineConnection::Call call(engine_);
    for (int32_t i = 0; i < static_cast<int32_t>(counts.size()); ++i) {
        // The engine takes both numbers by address and the span's elements are const, hence the
        // local copy. The position in the span serves as the toolset's index, counted from 0.
        int32_t count = counts[static_cast<std::size_t>(i)];
        engine_.api()._Corvex_MachineCount(&i, &count);
    }
}

int32_t TSimSpec::Run::simulate(int32_t configuration) {
    // The first configuration runs on the engine the user initialised, over the total time.
    if (configuration == 1)
        ops_.setFieldText(RunField::Interval, ops_.fieldText(RunField::TotalTime));
    // A Simulate that did not run (a field that does not convert, typed in during the run)
    // gives no wafers to count: the run ends as after a failed one.
    const bool ran = ops_.simulate();
    // Tested before `ran`, so that a lost engine is reported as a failed simulation and not as one
    // that did not run.
    requireEngine("The simulation of configuration " + std::to_string(configuration) + " failed.");
    if (!ran)
        throw EngineLost{"The simulation of configuration " + std::to_string(configuration) +
                         " did not run."};
    EngineConnection::Call call(engine_);
    return engine_.api()._Corvex_GetOutWafCount();
}

void TSimSpec::Run::finalOutput() {
    EngineConnection::Call call(engine_);
    engine_.api()._Corvex_GetFinalOutput();
}

void TSimSpec::Run::readLastUse(std::span<int32_t> usage) {
    EngineConnection::Call call(engine_);
    // Fills the caller's span in place, one engine call per element; the span's length decides how
    // many toolsets are asked for.
    for (int32_t i = 0; i < static_cast<int32_t>(usage.size()); ++i)
        usage[static_cast<std::size_t>(i)] = engine_.api()._Corvex_GetLastUse(&i);
}

void TSimSpec::Run::passStarted(int32_t, double wipMean, double wipSpread) {
    // Start of the time that passEnded() shows as the duration of one iteration.
    passStart_ = w_.clock();
    for (QLineEdit* indicator : {w_.Delete025Edit, w_.Delete40Edit, w_.AddEdit})
        w_.setIndicator(indicator, false);
    w_.WipEdit->setText(QString::number(simspec::roundedWip(wipMean)));
    w_.StdWipEdit->setText(QString::number(simspec::roundedWip(wipSpread)));
}

void TSimSpec::Run::temperatureCooled(long double temperature) {
    // Overwrites the field in which the annealing constant was typed. start() has read the
    // constant before this can happen, and writeLog() later takes the field's text as it then
    // stands.
    w_.AnnealEdit->setText(QString::fromStdString(simspec::temperatureText(temperature)));
    w_.AnnealEdit->setToolTip(QStringLiteral("Cooled constant"));
}

void TSimSpec::Run::rulesScanned(const simspec::RuleScan& scan) {
    w_.setIndicator(w_.Delete025Edit, scan.lowUsage);
    w_.setIndicator(w_.Delete40Edit, scan.midUsage);
    w_.setIndicator(w_.AddEdit, scan.highUsage);
}

void TSimSpec::Run::badDraw(int32_t draw) {
    // The answer is not used: with either button the call returns and the optimiser carries on.
    w_.dialogs_->message(platform::DialogKind::Confirmation, QStringLiteral("Brindale"),
                         QStringLiteral("Random generator error, r = %1").arg(draw),
                         {platform::DialogButton::Yes, platform::DialogButton::No});
}

void TSimSpec::Run::evaluated(const simspec::Evaluation& evaluation) {
    w_.ActIterEdit->setText(QString::number(evaluation.iteration));
    w_.ObjEdit->setText(QString::number(evaluation.objective));
    w_.WafOutEdit->setText(QString::number(evaluation.wafers));
    // Comes before the early return below, so that the first configuration is plotted as well.
    w_.Chart->addEvaluation(evaluation.iteration, evaluation.objective,
                            evaluation.currentObjective);
    // The first configuration leaves the acceptance fields alone. Both its times are measured from
    // the start of the run, so they show the same text.
    if (evaluation.iteration == 1) {
        const QString sinceStart =
            QString::fromStdString(simspec::longTimeText(w_.daysSince(runStart_)));
        w_.IterTimeEdit->setText(sinceStart);
        w_.TotalTimeEdit->setText(sinceStart);
        return;
    }
    const simspec::Acceptance& acceptance = evaluation.acceptance;
    // The probability is formatted with a single character as decimal point, taken from the user's
    // locale.
    w_.ExpEdit->setText(QString::fromStdString(simspec::probabilityText(
        acceptance.probability, QLocale().decimalPoint().at(0).toLatin1())));
    // An improvement is accepted without a draw, so its probability is not shown. This must follow
    // the setText() above, which would fill the field again.
    if (acceptance.better)
        w_.ExpEdit->clear();
    w_.setIndicator(w_.BetterEdit, acceptance.better);
    w_.setIndicator(w_.RandEdit, acceptance.chance);
}

void TSimSpec::Run::passEnded(int32_t) {
    w_.IterTimeEdit->setText(
        QString::fromStdString(simspec::longTimeText(w_.daysSince(passStart_))));
    w_.TotalTimeEdit->setText(
        QString::fromStdString(simspec::elapsedTimeText(w_.daysSince(runStart_))));
}

void TSimSpec::Run::start() {
    runStart_ = w_.clock();
    tables_.clear();
    // Read before anything else is set up, since the field is reused for the cooled temperature
    // during the run.
    const int32_t annealingConstant = number(w_.AnnealEdit);
    // Drops a stop request left from earlier, which would otherwise reach the new run through
    // stopRequested().
    w_.stopRequested_ = false;
    w_.optimiserRunning_ = true;

    // What would stop the run later is refused before the first simulation.
    if (annealingConstant <= 0)
        throw Abort{"The annealing constant is " + std::to_string(annealingConstant) +
                    "; it must be above 0."};
    // Called for the exception alone: the value is discarded here and read again by the optimiser
    // through the view.
    number(w_.IterEdit);
    number(w_.WafCostEdit);
    if (number(w_.DeprecEdit) == 0)
        throw Abort{"The depreciation is 0; it must be a number of minutes."};
    thresholds();
    // The pending command is checked here so that its length is known to fit before the first
    // simulation.
    if (!intcont::fitsCommandText(ops_.runState().pendingLotCommand))
        throw Abort{intcont::lotCommandTooLongMessage(ops_.runState().pendingLotCommand.size())};
    tables_ = readInputFiles();

    // The captions quote the fields as typed, after thresholds() has shown that they convert.
    w_.Label17->setText(QStringLiteral("Del ") + w_.MinPercEdit->text());
    w_.Label18->setText(QStringLiteral("Add ") + w_.MaxPercEdit->text());
    w_.Label19->setText(QStringLiteral("Del ") + w_.MidPercEdit->text());
    w_.Chart->reset(number(w_.IterEdit));

    // Returns when the search is over; an exception skips the finish() below. The constant is
    // passed as an argument because its field does not keep it.
    optimiser_.run(*this, tables_, annealingConstant,
                   QFile::encodeName(w_.fileName(QStringLiteral("_opt.data"))).toStdString());
    finish();
}

void TSimSpec::Run::finish() {
    // Done first, so that the data file is closed even where the log then fails.
    optimiser_.close();
    // A log that cannot be written stops the run's end here: the window stays open with the
    // figures the log would have held, and the box says why.
    if (!w_.writeLog(tables_)) {
        // With this flag cleared the button closes the window again instead of asking for a stop,
        // and the caption follows.
        w_.optimiserRunning_ = false;
        w_.setCloseCaption(QStringLiteral("Close"), Qt::black);
        return;
    }
    ops_.showControlPanel();
    // Clears `runInProgress_` before closing; closeEvent() would otherwise refuse.
    w_.closeAfterRun();
    ops_.runState().specialtiesOpen = false;
}

void TSimSpec::SimAnnealButtonClick() {
    if (!run_ || runInProgress_ || !engineReady())
        return;
    runInProgress_ = true;
    setRunButtonsEnabled(false);
    // Lives only for this click and refers back to the window, so nothing may keep a pointer to it
    // after the handler returns.
    Run optimisation(*this);
    try {
        optimisation.start();
    } catch (const Abort& abort) {
        // Nothing is finished here: no log is written and the window stays open with the fields as
        // they are, ready to be corrected.
        showError(QString::fromStdString(abort.message));
    } catch (const EngineLost& lost) {
        showError(QString::fromStdString(lost.message) +
                  QStringLiteral(" The optimisation ends; its files hold the "
                                 "configurations evaluated before."));
        // Unlike an Abort, a lost engine still ends with the log, because configurations may have
        // been evaluated already.
        optimisation.finish();
    }
    // Hands over the points that came less than a quarter of a second after the last flush.
    Chart->flush();
    // closeAfterRun() has done this on the normal path; an Abort or an unwritten log arrives here
    // with the flag still set.
    runInProgress_ = false;
    setRunButtonsEnabled(true);
}
