// The specialties window: the tool-count optimiser (simulated annealing over whole simulation
// runs) and the bottleneck-control run. Both drive the engine through the main window's run
// operations; the optimiser's loop and rules are plain C++ in client/ (optimiser.h), the
// bottleneck-control run's beside this file.
#pragma once

#include "dialogs.h"
#include "optimiser_files.h"
#include "optimiser_logic.h"
#include "ui_sim_spec.h"

#include <QDateTime>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class RunOperations;
class TInt_control;
class OptimiserChart;

namespace platform {
class HelpWindow;
}

// The controls are the form's (sim_spec.ui), named as the window names them; the chart is
// added below them.
class TSimSpec : public QWidget, public Ui::TSimSpec {
public:
    // The program's one help window, shown for F1 here too; until set, the window has its own.
    void setHelpWindow(platform::HelpWindow* help) { help_ = help; }
    explicit TSimSpec(QWidget* parent = nullptr);
    ~TSimSpec() override;

    // The main window's run operations, the control panel whose fields the bottleneck-control
    // run reads, and the dialogs; until attached, the buttons do nothing.
    void attach(RunOperations& run, TInt_control& controlPanel, platform::Dialogs& dialogs);

    void BoContButtonClick();
    void SimAnnealButtonClick();
    void EndButtonClick();
    void FormShow();
    void FormClose();

    bool optimiserRunning() const { return optimiserRunning_; }
    bool stopRequested() const { return stopRequested_; }
    // An optimiser or bottleneck-control run is in progress.
    bool runInProgress() const { return runInProgress_; }

    // Where the wall-clock times, the log's date and the seed of a run come from, and the
    // generator of the random steps and acceptances; tests replace them.
    std::function<QDateTime()> clock;
    std::function<uint32_t()> seedSource;
    void setRandomSource(std::unique_ptr<simspec::RandomSource> random);

    static constexpr int kHelpContext = 14;

    // The objective of every evaluated configuration and the current objective.
    OptimiserChart* Chart;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    class Run;
    friend class Run;

    void createControls();
    void setIndicator(QLineEdit* indicator, bool green);
    void requestStop();
    void setCloseCaption(const QString& caption, const QColor& colour);
    // Ends a run: the window closes even though a run was in progress until now.
    void closeAfterRun();
    void setRunButtonsEnabled(bool enabled);
    void showError(const QString& text);
    void showHelp();
    // Engine ready for a run that expects an initialised engine; says why not otherwise.
    bool engineReady();
    QString fileName(const QString& suffix) const;
    bool writeLog(const simspec::ToolsetTables& tables);
    long double daysSince(const QDateTime& start) const;

    RunOperations* run_ = nullptr;
    TInt_control* controlPanel_ = nullptr;
    platform::Dialogs* dialogs_ = nullptr;
    platform::HelpWindow* help_ = nullptr;
    std::unique_ptr<simspec::RandomSource> random_;
    bool optimiserRunning_ = false;
    bool stopRequested_ = false;
    bool runInProgress_ = false;
    bool placed_ = false;
};
