// The tool-count optimiser: one whole simulation per configuration, moves by the usage rules
// or a random step, acceptance by simulated annealing.
#include "IntCont/int_control.h"
#include "convert.h"
#include "engine_connection.h"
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

// Ends the run where it stands, with the reason shown; the run's state stays as it was.
struct Abort {
    QString message;
};
// The engine is gone (an Initialize or Simulate failed, and the main window reset it): the
// run ends as after a stop, with the reason shown.
struct EngineLost {
    QString message;
};

} // namespace

class TSimSpec::Run {
public:
    explicit Run(TSimSpec& window)
        : w_(window), ops_(*window.run_), engine_(window.run_->engine()) {}

    void start();
    // The end of the run: the data file closed, the log written, the window closed.
    void finish();

private:
    int32_t number(const QLineEdit* edit) const;
    simspec::Thresholds thresholds() const;
    void readInputFiles();
    QByteArray readFile(const QString& path) const;
    void setMachineCounts();
    // Simulates the candidate over the total simulation time; returns the wafers out.
    int32_t simulateCandidate(int32_t configuration);
    int32_t evaluate(int32_t wafersOut) const;
    void writeRow(int32_t iteration, int32_t objective, int32_t wafers, simspec::AcceptCode code,
                  const simspec::ToolsetTable& counts);
    void showEvaluation(int32_t iteration, int32_t objective, int32_t wafers);
    void pass(int32_t k);
    void requireEngine(const QString& what) const;

    TSimSpec& w_;
    RunOperations& ops_;
    EngineConnection& engine_;
    simspec::ToolsetTables tables_;
    simspec::DataFile dataFile_;
    QDateTime runStart_;
    int32_t annealingConstant_ = 0;
    long double temperature_ = 0;
    long double probability_ = 0;
    int32_t currentObjective_ = 0;
};

int32_t TSimSpec::Run::number(const QLineEdit* edit) const {
    const std::string text = edit->text().toStdString();
    const std::optional<int32_t> value = convert::toInt32(text);
    if (!value)
        throw Abort{QString::fromStdString(convert::notAnIntegerMessage(text))};
    return *value;
}

simspec::Thresholds TSimSpec::Run::thresholds() const {
    return {number(w_.MinPercEdit), number(w_.MidPercEdit), number(w_.MaxPercEdit)};
}

QByteArray TSimSpec::Run::readFile(const QString& path) const {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Abort{QStringLiteral("Cannot open file \"%1\". %2").arg(path, file.errorString())};
    return file.readAll();
}

void TSimSpec::Run::readInputFiles() {
    const QString machineSetPath = ops_.runState().machineSetFile;
    const QString limitsPath = QString::fromStdString(
        simspec::limitsFilePath(QFile::encodeName(machineSetPath).toStdString()));
    const QByteArray machineSetText = readFile(machineSetPath);
    const QByteArray limitsText = readFile(limitsPath);
    const auto machineSet = simspec::readMachineSet(
        machineSetText.toStdString(), QFile::encodeName(machineSetPath).toStdString());
    if (!machineSet.value)
        throw Abort{QString::fromLocal8Bit(machineSet.error)};
    const auto limits =
        simspec::readLimits(limitsText.toStdString(), QFile::encodeName(limitsPath).toStdString());
    if (!limits.value)
        throw Abort{QString::fromLocal8Bit(limits.error)};
    simspec::applyLimits(tables_, *limits.value, *machineSet.value);
    if (const auto error = simspec::priceRangeError(tables_))
        throw Abort{QString::fromStdString(*error)};
}

void TSimSpec::Run::requireEngine(const QString& what) const {
    if (!engine_.loaded() || !ops_.runState().initialised)
        throw EngineLost{what};
}

void TSimSpec::Run::setMachineCounts() {
    EngineConnection::Call call(engine_);
    for (int32_t i = 0; i < tables_.count; ++i)
        engine_.api()._Corvex_MachineCount(&i, &tables_.candidate[static_cast<std::size_t>(i)]);
}

int32_t TSimSpec::Run::simulateCandidate(int32_t configuration) {
    // A Simulate that did not run (a field that does not convert, typed in during the run)
    // gives no wafers to count: the run ends as after a failed one.
    const bool ran = ops_.simulate();
    requireEngine(QStringLiteral("The simulation of configuration %1 failed.").arg(configuration));
    if (!ran)
        throw EngineLost{
            QStringLiteral("The simulation of configuration %1 did not run.").arg(configuration)};
    EngineConnection::Call call(engine_);
    return engine_.api()._Corvex_GetOutWafCount();
}

int32_t TSimSpec::Run::evaluate(int32_t wafersOut) const {
    const simspec::ObjectiveInput input{number(w_.WafCostEdit), number(w_.DeprecEdit),
                                        ops_.runState().simulationInterval,
                                        ops_.runState().warmUpTime, wafersOut};
    const simspec::ObjectiveResult result = simspec::objective(input, tables_);
    if (!result.objective)
        throw Abort{QString::fromStdString(result.error)};
    return result.objective->value;
}

void TSimSpec::Run::writeRow(int32_t iteration, int32_t objective, int32_t wafers,
                             simspec::AcceptCode code, const simspec::ToolsetTable& counts) {
    const run::WipStatistics& statistics = ops_.runState().statistics;
    const simspec::DataRow row{iteration,
                               objective,
                               wafers,
                               simspec::roundedWip(statistics.mean()),
                               simspec::roundedWip(statistics.spread()),
                               static_cast<int32_t>(code),
                               {counts.data(), static_cast<std::size_t>(tables_.count)}};
    if (!dataFile_.writeRow(row))
        throw Abort{QString::fromLocal8Bit(dataFile_.error())};
}

void TSimSpec::Run::showEvaluation(int32_t iteration, int32_t objective, int32_t wafers) {
    w_.ActIterEdit->setText(QString::number(iteration));
    w_.ObjEdit->setText(QString::number(objective));
    w_.WafOutEdit->setText(QString::number(wafers));
    w_.Chart->addEvaluation(iteration, objective, currentObjective_);
}

void TSimSpec::Run::start() {
    runStart_ = w_.clock();
    tables_.clear();
    annealingConstant_ = number(w_.AnnealEdit);
    temperature_ = annealingConstant_;
    w_.stopRequested_ = false;
    w_.optimiserRunning_ = true;
    probability_ = 0;

    // What would stop the run later is refused before the first simulation.
    if (annealingConstant_ <= 0)
        throw Abort{QStringLiteral("The annealing constant is %1; it must be above 0.")
                        .arg(annealingConstant_)};
    number(w_.IterEdit);
    number(w_.WafCostEdit);
    if (number(w_.DeprecEdit) == 0)
        throw Abort{QStringLiteral("The depreciation is 0; it must be a number of minutes.")};
    thresholds();
    if (!intcont::fitsCommandText(ops_.runState().pendingLotCommand))
        throw Abort{QString::fromStdString(
            intcont::lotCommandTooLongMessage(ops_.runState().pendingLotCommand.size()))};
    readInputFiles();

    w_.Label17->setText(QStringLiteral("Del ") + w_.MinPercEdit->text());
    w_.Label18->setText(QStringLiteral("Add ") + w_.MaxPercEdit->text());
    w_.Label19->setText(QStringLiteral("Del ") + w_.MidPercEdit->text());
    w_.Chart->reset(number(w_.IterEdit));

    // The first configuration, on the engine the user initialised.
    setMachineCounts();
    ops_.setFieldText(RunField::Interval, ops_.fieldText(RunField::TotalTime));
    const int32_t firstWafers = simulateCandidate(1);
    if (w_.stopRequested_) {
        finish();
        return;
    }
    ops_.reset();
    currentObjective_ = evaluate(firstWafers);
    if (!dataFile_.create(QFile::encodeName(w_.fileName(QStringLiteral("_opt.data"))).toStdString(),
                          tables_.count))
        throw Abort{QString::fromLocal8Bit(dataFile_.error())};
    writeRow(1, currentObjective_, firstWafers, simspec::AcceptCode::Better, tables_.start);
    showEvaluation(1, currentObjective_, firstWafers);
    const QString sinceStart =
        QString::fromStdString(simspec::longTimeText(w_.daysSince(runStart_)));
    w_.IterTimeEdit->setText(sinceStart);
    w_.TotalTimeEdit->setText(sinceStart);

    w_.random_->seed(w_.seedSource());
    const int32_t configurations = number(w_.IterEdit);
    for (int32_t k = 1; k < configurations; ++k) {
        pass(k);
        if (w_.stopRequested_)
            break;
    }
    finish();
}

void TSimSpec::Run::pass(int32_t k) {
    const QDateTime passStart = w_.clock();
    for (QLineEdit* indicator : {w_.Delete025Edit, w_.Delete40Edit, w_.AddEdit})
        w_.setIndicator(indicator, false);
    const run::WipStatistics& statistics = ops_.runState().statistics;
    w_.WipEdit->setText(QString::number(simspec::roundedWip(statistics.mean())));
    w_.StdWipEdit->setText(QString::number(simspec::roundedWip(statistics.spread())));

    if (!w_.AnConstCheckBox->isChecked()) {
        temperature_ = simspec::cooledTemperature(annealingConstant_, k);
        w_.AnnealEdit->setText(QString::fromStdString(simspec::temperatureText(temperature_)));
        w_.AnnealEdit->setToolTip(QStringLiteral("Cooled constant"));
    }

    simspec::RuleScan scan;
    simspec::Thresholds limits{};
    if (!w_.SA_CheckBox->isChecked()) {
        limits = thresholds();
        scan = simspec::scanRules(tables_, k, limits);
        w_.setIndicator(w_.Delete025Edit, scan.lowUsage);
        w_.setIndicator(w_.Delete40Edit, scan.midUsage);
        w_.setIndicator(w_.AddEdit, scan.highUsage);
    }
    for (const int32_t draw : simspec::move(tables_, k, scan, limits, *w_.random_))
        w_.dialogs_->message(platform::DialogKind::Confirmation, QStringLiteral("Brindale"),
                             QStringLiteral("Random generator error, r = %1").arg(draw),
                             {platform::DialogButton::Yes, platform::DialogButton::No});

    const int32_t iteration = k + 1;
    ops_.initialize();
    requireEngine(QStringLiteral("The simulator could not be initialised for configuration %1.")
                      .arg(iteration));
    setMachineCounts();
    const int32_t wafers = simulateCandidate(iteration);
    const int32_t objective = evaluate(wafers);

    const simspec::Acceptance acceptance = simspec::accept(tables_, currentObjective_, objective,
                                                           temperature_, probability_, *w_.random_);
    probability_ = acceptance.probability;
    writeRow(iteration, objective, wafers, acceptance.code, tables_.candidate);

    showEvaluation(iteration, objective, wafers);
    w_.ExpEdit->setText(QString::fromStdString(
        simspec::probabilityText(probability_, QLocale().decimalPoint().at(0).toLatin1())));
    if (acceptance.better) {
        w_.ExpEdit->clear();
        EngineConnection::Call call(engine_);
        engine_.api()._Corvex_GetFinalOutput();
    }
    w_.setIndicator(w_.BetterEdit, acceptance.better);
    w_.setIndicator(w_.RandEdit, acceptance.chance);
    if (w_.stopRequested_)
        return;

    {
        EngineConnection::Call call(engine_);
        for (int32_t i = 0; i < tables_.count; ++i)
            tables_.lastUse[static_cast<std::size_t>(i)] = engine_.api()._Corvex_GetLastUse(&i);
    }
    w_.IterTimeEdit->setText(
        QString::fromStdString(simspec::longTimeText(w_.daysSince(passStart))));
    w_.TotalTimeEdit->setText(
        QString::fromStdString(simspec::elapsedTimeText(w_.daysSince(runStart_))));
    ops_.reset();
}

void TSimSpec::Run::finish() {
    dataFile_.close();
    // A log that cannot be written stops the run's end here: the window stays open with the
    // figures the log would have held, and the box says why.
    if (!w_.writeLog(tables_)) {
        w_.optimiserRunning_ = false;
        w_.setCloseCaption(QStringLiteral("Close"), Qt::black);
        return;
    }
    ops_.showControlPanel();
    w_.closeAfterRun();
    ops_.runState().specialtiesOpen = false;
}

void TSimSpec::SimAnnealButtonClick() {
    if (!run_ || runInProgress_ || !engineReady())
        return;
    runInProgress_ = true;
    setRunButtonsEnabled(false);
    Run optimisation(*this);
    try {
        optimisation.start();
    } catch (const Abort& abort) {
        showError(abort.message);
    } catch (const EngineLost& lost) {
        showError(lost.message + QStringLiteral(" The optimisation ends; its files hold the "
                                                "configurations evaluated before."));
        optimisation.finish();
    }
    Chart->flush();
    runInProgress_ = false;
    setRunButtonsEnabled(true);
}
