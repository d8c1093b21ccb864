// Which run buttons of the main window and of the control panel each run operation switches,
// in the order it switches them. The windows apply the switch lists; the states a user sees
// follow from them.
#pragma once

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

} // namespace run
