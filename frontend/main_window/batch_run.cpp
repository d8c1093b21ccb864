#include "batch_run.h"

#include "batch_file.h"
#include "flag_readers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace {

using run::Control;

// What a job leaves disabled once it is initialised: nothing the user could press while the
// job's long engine calls let input through may start another operation or change the model.
constexpr run::Switch kJobSwitches[] = {
    {Control::SimuButton, false},       {Control::InitButton, false},
    {Control::NewLotButton, false},     {Control::ResetButton, false},
    {Control::LotStatusButton, false},  {Control::FabStatusButton, false},
    {Control::CheckPlot, false},        {Control::WipSetButton, false},
    {Control::ChangePrioButton, false}, {Control::RetLotButton, false},
    {Control::StoreLotButton, false},   {Control::BatchButton, false},
};

// Clears batch mode on every way out of the run.
class BatchMode {
public:
    explicit BatchMode(SharedRunState& state) : state_(state) { state_.batchMode = true; }
    ~BatchMode() { state_.batchMode = false; }
    BatchMode(const BatchMode&) = delete;
    BatchMode& operator=(const BatchMode&) = delete;

private:
    SharedRunState& state_;
};

QString fromFileText(const std::string& text) {
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

BatchRun::BatchRun(RunOperations& run, platform::Dialogs& dialogs, Window window)
    : run_(run), dialogs_(dialogs), window_(std::move(window)) {}

QString BatchRun::chooseBatchFile() {
    const QString typed = run_.fieldText(RunField::BatchFile);
    if (QFileInfo(typed).isFile())
        return typed;
    // The user's copy of a shipped batch file first: its folders are taken from its own.
    for (const QString& folder : {run_.runState().workFolder, run_.runState().executableFolder}) {
        const QString beside = folder + QFileInfo(typed).fileName();
        if (!folder.isEmpty() && QFileInfo(beside).isFile())
            return beside;
    }
    if (window_.chooseFile)
        window_.chooseFile();
    return run_.fieldText(RunField::BatchFile);
}

QString BatchRun::folderOf(const std::string& value, const QString& batchFolder) const {
    // The console program takes set-line folders by the same rule.
    return QFile::decodeName(QByteArray::fromStdString(
        batch::folderFrom(value, QFile::encodeName(batchFolder).toStdString())));
}

void BatchRun::reportFlag(const std::string& message) {
    if (!message.empty())
        dialogs_.message(platform::DialogKind::Error, QStringLiteral("Error"),
                         fromFileText(message), {platform::DialogButton::Cancel});
}

void BatchRun::run() {
    SharedRunState& state = run_.runState();
    // A second run from a handler nested in the first would interleave two sets of jobs.
    if (state.batchMode)
        return;
    failedJobs_.clear();
    state.inputDirectory.clear();
    state.outputDirectory.clear();
    if (state.initialised)
        run_.reset();
    const BatchMode batchMode(state);

    file_ = chooseBatchFile();
    const batch::FileLines file = batch::readLines(QFile::encodeName(file_).toStdString());
    if (!file.error.empty()) {
        dialogs_.message(platform::DialogKind::Error, QStringLiteral("Brindale"),
                         fromFileText(file.error), {platform::DialogButton::Ok});
        return;
    }
    const std::vector<batch::Job> jobs = batch::jobsOf(file.lines);
    const QString batchFolder = QFileInfo(file_).absolutePath();
    for (const batch::Job& job : jobs) {
        // End waits for the engine call in progress, not for the rest of the batch.
        if (window_.endRequested && window_.endRequested()) {
            window_.showStatus(
                QStringLiteral("Batch run ended before job %1: the program is ending.")
                    .arg(job.number));
            return;
        }
        if (!runJob(job, batchFolder)) {
            window_.showStatus(
                QStringLiteral("Batch run ended at job %1: the simulator could not be "
                               "initialized.")
                    .arg(job.number));
            return;
        }
    }
    if (!failedJobs_.empty()) {
        QStringList numbers;
        for (int number : failedJobs_)
            numbers << QString::number(number);
        window_.showStatus(
            QStringLiteral("Batch run done; failed in Simulate: %1 %2.")
                .arg(numbers.size() == 1 ? QStringLiteral("job") : QStringLiteral("jobs"),
                     numbers.join(QStringLiteral(", "))));
    }
    if (jobs.empty())
        dialogs_.message(
            platform::DialogKind::Error, QStringLiteral("Error"),
            QStringLiteral("Could not find an executable Corvex*.exe\r in batch file ") + file_ +
                QStringLiteral("!"),
            {platform::DialogButton::Cancel});
}

bool BatchRun::runJob(const batch::Job& job, const QString& batchFolder) {
    SharedRunState& state = run_.runState();
    state.inputDirectory = folderOf(job.inputFolder, batchFolder);
    state.outputDirectory = folderOf(job.outputFolder, batchFolder);
    run_.setFieldText(RunField::CommandLine, fromFileText(job.commandLine));
    state.pendingLotCommand.clear();
    // One Simulate covers the job's whole simulation time.
    const auto total = flags::totalSimulationTime(job.commandLine);
    reportFlag(total.message);
    run_.setFieldText(RunField::Interval, QString::number(total.value));
    const auto machineSet = flags::machineSetFile(job.commandLine);
    reportFlag(machineSet.message);
    state.machineSetFile = fromFileText(machineSet.value);

    run_.initialize();
    if (!run_.engine().loaded())
        return false;
    for (const run::Switch& s : kJobSwitches)
        run_.setControlEnabled(s.control, s.enabled);
    run_.setFieldText(RunField::BatchJobNumber, QString::number(job.number));
    run_.setControlEnabled(Control::SetStopButton, false);
    run_.repaintMainWindow();

    // A simulator error has reset the job and released the engine; nothing more may call it.
    if (!run_.simulate()) {
        if (run_.engine().loaded())
            run_.reset();
        failedJobs_.push_back(job.number);
        window_.showStatus(
            QStringLiteral("Batch job %1 failed in Simulate; the run goes on with the "
                           "next job.")
                .arg(job.number));
        return true;
    }
    // Every job that simulated gives its final output, whatever ran before the batch.
    run_.finalOutput();
    run_.reset();
    return true;
}
