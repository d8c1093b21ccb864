// Which run buttons of the main window and of the control panel each run operation switches,
// in the order it switches them, and the enabled state every control has in each state of a
// run. The windows apply the switch lists; the state table is what a user sees.
#pragma once

#include <optional>
#include <span>

namespace run {

enum class Control {
    // Main window
    InitButton,
    SimuButton,
    FinalButton,
    ResetButton,
    LotStatusButton,
    FabStatusButton,
    InitDataButton,
    SimSpecButton,
    BatchButton,
    Remote_c,
    CheckPlot,
    EndButton,
    EditButton,
    nbutton,
    pbutton,
    rbutton,
    pcbutton,
    rcbutton,
    // Control panel
    BuffSizeButton,
    NewLotButton,
    GetProdButton,
    WipSetButton,
    SetMaintButton,
    Get_OutputButton,
    FindLotButton,
    ChangePrioButton,
    RetLotButton,
    StoreLotButton,
    SetStopButton,
    AddMachButton,
    AveUseButton,
    IndUseButton,
};
constexpr int kControlCount = static_cast<int>(Control::IndUseButton) + 1;

// The control's object name.
const char* controlName(Control control);
bool onControlPanel(Control control);

struct Switch {
    Control control;
    bool enabled;
};

std::span<const Switch> initializeSwitches();
std::span<const Switch> simulateStartSwitches();
std::span<const Switch> simulateEndSwitches();
std::span<const Switch> finalOutputSwitches();
std::span<const Switch> resetSwitches();
// Enabled at program start.
bool initiallyEnabled(Control control);

enum class RunState { Idle, Initialised, Simulating, Simulated, FinalOutputGiven };

// Enabled state of the control in the state; nullopt where the state keeps what the control
// had before (the control panel's usage and machine buttons).
std::optional<bool> expectedEnabled(RunState state, Control control);

} // namespace run
