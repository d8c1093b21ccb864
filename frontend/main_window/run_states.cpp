/*
 * Holds, as constant tables, which run controls each phase of an interactive run switches on or
 * off, plus their names and starting states. Nothing here touches a widget: callers get a span of
 * switches to apply. A table lists changes, not a full state, so a control it leaves out keeps the
 * state earlier phases gave it.
 */
#include "run_states.h"

#include <array>

namespace run {

namespace {

using C = Control;

// Indexed by the enum's value, so the order must be that of Control.
constexpr std::array kNames = {
    "InitButton",       "SimuButton",     "FinalButton",    "ResetButton",      "LotStatusButton",
    "FabStatusButton",  "InitDataButton", "SimSpecButton",  "BatchButton",      "Remote_c",
    "CheckPlot",        "EndButton",      "EditButton",     "nbutton",          "pbutton",
    "rbutton",          "pcbutton",       "rcbutton",       "BuffSizeButton",   "NewLotButton",
    "GetProdButton",    "WipSetButton",   "SetMaintButton", "Get_OutputButton", "FindLotButton",
    "ChangePrioButton", "RetLotButton",   "StoreLotButton", "SetStopButton",    "AddMachButton",
    "AveUseButton",     "IndUseButton",
};
// Catches a missing or extra name, but not two swapped ones, which would still compile.
static_assert(kNames.size() == kControlCount);

constexpr Switch on(C control) {
    return {control, true};
}
constexpr Switch off(C control) {
    return {control, false};
}

constexpr std::array kInitialize = {
    on(C::SimuButton),    on(C::BuffSizeButton),  on(C::NewLotButton),    off(C::InitButton),
    on(C::ResetButton),   on(C::LotStatusButton), on(C::FabStatusButton), on(C::GetProdButton),
    on(C::WipSetButton),  off(C::BatchButton),    on(C::SetMaintButton),  on(C::InitDataButton),
    on(C::SimSpecButton), off(C::Remote_c),       off(C::CheckPlot),
};

// InitButton, BatchButton and CheckPlot are already off after Initialize; repeating them makes the
// table hold whatever phase came before.
constexpr std::array kSimulateStart = {
    off(C::SimuButton),       off(C::SimSpecButton),   off(C::InitButton),
    off(C::Get_OutputButton), off(C::FinalButton),     off(C::NewLotButton),
    off(C::ResetButton),      off(C::LotStatusButton), off(C::FabStatusButton),
    off(C::GetProdButton),    off(C::WipSetButton),    off(C::ChangePrioButton),
    off(C::RetLotButton),     off(C::StoreLotButton),  off(C::BatchButton),
    off(C::FindLotButton),    off(C::BuffSizeButton),  off(C::AddMachButton),
    off(C::SetMaintButton),   off(C::InitDataButton),  off(C::SetStopButton),
    off(C::CheckPlot),
};

// Not the mirror of the start table: SimSpecButton and InitDataButton stay off until the next
// Initialize, and InitButton, BatchButton and CheckPlot until Reset.
constexpr std::array kSimulateEnd = {
    on(C::Get_OutputButton), on(C::FinalButton),    on(C::BuffSizeButton), on(C::NewLotButton),
    on(C::FindLotButton),    on(C::SimuButton),     on(C::ResetButton),    on(C::LotStatusButton),
    on(C::FabStatusButton),  on(C::GetProdButton),  on(C::WipSetButton),   on(C::ChangePrioButton),
    on(C::RetLotButton),     on(C::StoreLotButton), on(C::AddMachButton),  on(C::AveUseButton),
    on(C::IndUseButton),     on(C::SetMaintButton), on(C::SetStopButton),
};

// ResetButton is left alone, so the way to a new run stays open: Reset enables InitButton, and
// Initialize enables SimuButton.
constexpr std::array kFinalOutput = {
    off(C::SimuButton),
    off(C::Get_OutputButton),
    off(C::SimSpecButton),
    off(C::FinalButton),
};

// The four controls switched on are exactly those that Initialize switches off.
constexpr std::array kReset = {
    off(C::SimuButton),    off(C::SimSpecButton),   off(C::Get_OutputButton),
    off(C::FinalButton),   on(C::InitButton),       off(C::NewLotButton),
    off(C::ResetButton),   off(C::LotStatusButton), off(C::FabStatusButton),
    off(C::GetProdButton), off(C::WipSetButton),    off(C::ChangePrioButton),
    off(C::RetLotButton),  off(C::StoreLotButton),  on(C::BatchButton),
    off(C::FindLotButton), off(C::BuffSizeButton),  off(C::AveUseButton),
    off(C::IndUseButton),  off(C::SetMaintButton),  off(C::InitDataButton),
    off(C::SetStopButton), on(C::Remote_c),         on(C::CheckPlot),
};

} // namespace

const char* controlName(Control control) {
    return kNames[static_cast<std::size_t>(control)];
}

// Relies on enum order: BuffSizeButton and all values after it count as panel controls, so a new
// main window control must be declared before it.
bool onControlPanel(Control control) {
    return control >= C::BuffSizeButton;
}

// The span views a static constant, so it stays valid for the whole program.
std::span<const Switch> initializeSwitches() {
    return kInitialize;
}
std::span<const Switch> simulateStartSwitches() {
    return kSimulateStart;
}
std::span<const Switch> simulateEndSwitches() {
    return kSimulateEnd;
}
std::span<const Switch> finalOutputSwitches() {
    return kFinalOutput;
}
std::span<const Switch> resetSwitches() {
    return kReset;
}

// EndButton, EditButton and the five lower-case buttons appear in no switch table, so no phase
// changes them.
bool initiallyEnabled(Control control) {
    switch (control) {
    case C::InitButton:
    case C::BatchButton:
    case C::Remote_c:
    case C::CheckPlot:
    case C::EndButton:
    case C::EditButton:
    case C::nbutton:
    case C::pbutton:
    case C::rbutton:
    case C::pcbutton:
    case C::rcbutton:
        return true;
    // A newly added control starts disabled unless it is listed above.
    default:
        return false;
    }
}

} // namespace run
