// The run state that the main window keeps for the whole program, and the run operations that
// the batch run, the load-data window and the specialties call as ordinary procedures. The main
// window implements them; tests implement them over a fake engine.
#pragma once

#include "engine_connection.h"
#include "run_logic.h"
#include "run_states.h"

#include <QString>

#include <array>
#include <cstdint>
#include <string>

struct SharedRunState {
    bool initialised = false;
    bool batchMode = false;
    bool specialtiesOpen = false;
    QString inputDirectory;
    QString outputDirectory;
    QString machineSetFile;
    QString outputName;
    int32_t warmUpTime = 0;
    run::WipStatistics statistics;
    int32_t elapsedTime = 0;
    int32_t simulationInterval = 0;
    std::string pendingLotCommand;
    int32_t toolsetCount = 0;
    std::array<int32_t, run::kMaxToolsets> bufferLevels{};
    bool bottleneckRun = false;
    int32_t currentWip = 0;
    int32_t progressPercent = 0;
    QString executableFolder; // with a trailing separator
    // Where the settings file and IN and OUT are: the program's folder, or the user's folders
    // when the program's folder cannot be written (client/work_folders.h).
    QString settingsFolder, workFolder; // with trailing separators
};

// The main window's fields that other windows read and set.
enum class RunField {
    CommandLine,    // Edit1
    Interval,       // Edit2
    TotalTime,      // TotSimTimeEdit
    ElapsedTime,    // ElTimeEdit
    BatchFile,      // BatchEdit
    BatchJobNumber, // BatchJobDisp
};

class RunOperations {
public:
    virtual ~RunOperations() = default;

    virtual EngineConnection& engine() = 0;
    virtual SharedRunState& runState() = 0;

    // The main window's operations, as its buttons run them. Each refuses, with a text in the
    // status list, while the engine is inside a call.
    virtual void initialize() = 0;
    // Returns whether the simulation ran: false when it was refused (a field that does not
    // convert, the engine busy) or failed.
    virtual bool simulate() = 0;
    virtual void finalOutput() = 0;
    virtual void reset() = 0;

    virtual QString fieldText(RunField field) const = 0;
    virtual void setFieldText(RunField field, const QString& text) = 0;
    // A run button of the main window or of the control panel.
    virtual void setControlEnabled(run::Control control, bool enabled) = 0;
    // Shows what changed at once, in the middle of a long operation.
    virtual void repaintMainWindow() = 0;
    // Shows the control panel and gives the main window the focus, as after an interactive
    // Initialize.
    virtual void showControlPanel() = 0;
};
