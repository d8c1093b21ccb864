// The main window: program start, engine binding, the interactive run and its states, the
// engine's window messages, the settings file and the window's own commands.
#pragma once

#include "dialogs.h"
#include "help_window.h"
#include "profile_file.h"
#include "run_operations.h"
#include "ui_main_window.h"

#include <QMainWindow>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QCloseEvent;

class TAboutBox;
class TBufPlot;
class TInt_control;
class TLoadData;
class TResults;
class TSimSpec;
class TWipPlot;

// The controls are the form's (main_window.ui), named as the window names them.
class TForm1 : public QMainWindow, public Ui::TForm1, public RunOperations, EngineListener {
public:
    // `folder` is the folder the engine library, the settings file, the help file and the
    // model's IN and OUT folders are taken from: the program's own folder.
    TForm1(const QString& folder, platform::Dialogs& dialogs, QWidget* parent = nullptr);
    ~TForm1() override;

    struct Windows {
        TAboutBox* aboutBox;
        TLoadData* loadData;
        TSimSpec* simSpec;
        TInt_control* intControl;
        TBufPlot* bufPlot;
        TWipPlot* wipPlot;
    };
    // The windows created after this one; called once at program start.
    void attachWindows(const Windows& windows);

    // Run operations, also called directly by the batch run and the specialties.
    void InitButtonClick();
    // Whether the simulation ran: false when it was refused or failed.
    bool SimuButtonClick();
    void FinalClick();
    void Get_OutputButtonClick();
    void ResetButtonClick();
    void EndButtonClick();
    void LotStatusButtonClick();
    void FabStatusButtonClick();
    void InitDataButtonClick();
    void SimSpecButtonClick();
    void BatchButtonClick();
    // Final output from its button: the interactive one, after which the run's results open.
    void FinalButtonClick();
    // Menu
    void RunBatch1Click();
    void Initialize1Click();
    void Results1Click();
    void End1Click();
    void About1Click();
    void Help1Click();
    // Batch file and command-line boxes
    void nbuttonClick();
    void pbuttonClick();
    void rbuttonClick();
    void pcbuttonClick();
    void rcbuttonClick();
    void EditButtonClick();

    // The new-lot command of the control panel; refused with a message when it would not fit
    // the engine's command text.
    bool setPendingLotCommand(const std::string& command);

    // Run operations for the other windows.
    EngineConnection& engine() override { return engine_; }
    SharedRunState& runState() override { return state_; }
    const SharedRunState& runState() const { return state_; }
    void initialize() override { InitButtonClick(); }
    bool simulate() override { return SimuButtonClick(); }
    void finalOutput() override { FinalClick(); }
    void reset() override { ResetButtonClick(); }
    QString fieldText(RunField field) const override;
    void setFieldText(RunField field, const QString& text) override;
    void setControlEnabled(run::Control control, bool enabled) override;
    void repaintMainWindow() override { repaint(); }
    void showControlPanel() override;
    uint32_t windowHandle() const { return engine_.window(); }
    QString statusPanelText(int panel) const;
    QString settingsFile() const;
    QString helpFile() const { return helpFile_; }
    int terminationRequests() const { return terminationRequests_; }
    // "Brindale", or "Brindale " and the progress field while the engine reports progress; the
    // main window's title shows the progress, no other window's.
    QString applicationTitle() const { return applicationTitle_; }

    // How the application is asked to end, and how the text editor is started; tests replace
    // both so that nothing ends the test program or starts a process.
    std::function<void()> terminateApplication;
    std::function<bool(const QString& path)> startEditor;

    // A run button of this window or of the control panel.
    QWidget* control(run::Control which) const;

    // The results window, made when first needed; nullptr until then.
    TResults* resultsWindow() const { return results_.get(); }

protected:
    // Closing the main window ends the program as End does, also while other windows are open.
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void createControls();
    void FormCreate();
    void apply(std::span<const run::Switch> switches);
    void requestTermination();
    // On a screen too small for the panel and the monitoring windows (those of them that open)
    // beside this window where it is, moves it to the screen's corner, where they fit.
    void makeRoomForRunWindows(bool withPanel, bool withMonitors);
    QSize frameExtent() const;
    // End: asks first when a model is initialised, saves the settings; false when the user
    // keeps the program running.
    bool endProgram();
    void showHelp(int context);
    bool refuseWhileBusy(const QString& what);
    int32_t readFlags(); // returns the total simulation time
    void releaseEngine();
    platform::ProfileFile readSettings() const;
    // Reports a file that cannot be written.
    void saveSettings();
    void showError(const QString& text);
    QLineEdit* field(RunField which) const;
    bool simulateMonitored(const std::array<char, CORVEX_COMMAND_TEXT_BUFFER>& command);
    bool simulateUnmonitored(const std::array<char, CORVEX_COMMAND_TEXT_BUFFER>& command);
    void addElapsed(int32_t minutes);
    void showResults(const QString& summaryPath);

    // Initialize, step by step.
    struct EngineTexts {
        QByteArray commandLine, inputFolder, outputFolder;
    };
    std::optional<EngineTexts> checkedEngineTexts();
    bool takeEngine(platform::SharedLibrary library, const QString& enginePath);
    bool initialiseEngine(const EngineTexts& texts);
    void showRunWindows();
    int32_t countToolsets();

    // Engine messages.
    void progressText(const run::StatusText& status) override;
    void progress(int32_t percent, int32_t wip) override;
    void status(const std::string& text) override;
    void lotsReady(const std::string& lot) override;
    void yield() override;

    platform::Dialogs& dialogs_;
    SharedRunState state_;
    EngineConnection engine_;
    bool controlPanelPlaced_ = false;
    int terminationRequests_ = 0;
    QString helpFile_;
    QString applicationTitle_ = QStringLiteral("Brindale");
    std::unique_ptr<platform::HelpWindow> helpWindow_;
    std::array<QLabel*, 3> statusPanels_{};
    std::array<QWidget*, run::kControlCount> controls_{};
    Windows windows_{};
    std::unique_ptr<TResults> results_;
};

// The seven windows of the program, created in their fixed order; all live until the end.
struct BrindaleWindows {
    BrindaleWindows(const QString& folder, platform::Dialogs& dialogs);
    ~BrindaleWindows();

    std::unique_ptr<TForm1> Form1;
    std::unique_ptr<TAboutBox> AboutBox;
    std::unique_ptr<TLoadData> LoadData;
    std::unique_ptr<TSimSpec> SimSpec;
    std::unique_ptr<TInt_control> Int_control;
    std::unique_ptr<TBufPlot> BufPlot;
    std::unique_ptr<TWipPlot> WipPlot;
};
