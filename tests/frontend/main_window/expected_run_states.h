// The enabled state of every run button in each state of a run, as users are promised it:
// the expectation that the run operations' switch lists are checked against.
#pragma once

#include "run_states.h"

#include <array>
#include <optional>

namespace expected {

enum class RunState { Idle, Initialised, Simulating, Simulated, FinalOutputGiven };

// nullopt where the state keeps what the control had before.
inline std::optional<bool> enabled(RunState state, run::Control control) {
    using C = run::Control;
    constexpr std::optional<bool> on = true, off = false, kept = std::nullopt;
    using Row = std::array<std::optional<bool>, 5>;
    // Idle, Initialised, Simulating, Simulated, Final output given
    const Row row = [&]() -> Row {
        switch (control) {
        case C::InitButton:
            return {on, off, off, off, off};
        case C::SimuButton:
            return {off, on, off, on, off};
        case C::FinalButton:
            return {off, off, off, on, off};
        case C::ResetButton:
        case C::LotStatusButton:
        case C::FabStatusButton:
            return {off, on, off, on, on};
        case C::InitDataButton:
        case C::SimSpecButton:
            return {off, on, off, off, off};
        case C::BatchButton:
        case C::Remote_c:
        case C::CheckPlot:
            return {on, off, off, off, off};
        case C::EndButton:
        case C::EditButton:
        case C::nbutton:
        case C::pbutton:
        case C::rbutton:
        case C::pcbutton:
        case C::rcbutton:
            return {on, on, on, on, on};
        case C::BuffSizeButton:
        case C::NewLotButton:
        case C::GetProdButton:
        case C::WipSetButton:
        case C::SetMaintButton:
            return {off, on, off, on, on};
        case C::Get_OutputButton:
            return {off, off, off, on, off};
        case C::FindLotButton:
        case C::ChangePrioButton:
        case C::RetLotButton:
        case C::StoreLotButton:
        case C::SetStopButton:
            return {off, off, off, on, on};
        case C::AddMachButton:
            // Off until the first Simulate; Reset leaves it on.
            return {kept, kept, off, on, on};
        case C::AveUseButton:
        case C::IndUseButton:
            return {off, off, kept, on, on};
        }
        return {};
    }();
    return row[static_cast<std::size_t>(state)];
}

} // namespace expected
