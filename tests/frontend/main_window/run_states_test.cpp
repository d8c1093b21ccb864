/*
 * Keeps one on/off flag per control and moves the flags through the run by applying switch lists,
 * with no window involved. After each list the flags are compared with the table of expected
 * states. The table may leave a control open, and that control must then be as it was before the
 * latest list, so a check has to follow directly on the list it judges.
 */
#include "expected_run_states.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using expected::RunState;
using run::Control;

// Replays the switch lists of the run operations and checks every control against the state
// table after each one: the lists and the table are two transcriptions that must agree.
class RunStates : public ::testing::Test {
protected:
    RunStates() {
        for (int i = 0; i < run::kControlCount; ++i)
            enabled[static_cast<std::size_t>(i)] = run::initiallyEnabled(static_cast<Control>(i));
    }

    void apply(std::span<const run::Switch> switches) {
        // Only one step back is kept: a second list applied without a check between them replaces
        // this copy.
        before = enabled;
        // A control missing from the list keeps its flag, and if one is listed twice the later
        // entry wins.
        for (const run::Switch& s : switches)
            enabled[static_cast<std::size_t>(s.control)] = s.enabled;
    }

    void expectState(RunState state) {
        for (int i = 0; i < run::kControlCount; ++i) {
            const auto control = static_cast<Control>(i);
            SCOPED_TRACE(run::controlName(control));
            const std::optional<bool> expected = expected::enabled(state, control);
            // Where the table holds no value, the flag must equal its copy from before the last
            // list: a button that was on has to be on still.
            EXPECT_EQ(enabled[static_cast<std::size_t>(i)],
                      expected.value_or(before[static_cast<std::size_t>(i)]));
        }
    }

    std::array<bool, run::kControlCount> enabled{};
    std::array<bool, run::kControlCount> before{};
};

TEST_F(RunStates, ProgramStartIsIdle) {
    // No list has run yet and the copy is all false, so it is levelled with the starting flags;
    // otherwise an open control that starts enabled would fail.
    before = enabled;
    expectState(RunState::Idle);
    EXPECT_FALSE(enabled[static_cast<int>(Control::AddMachButton)]);
}

TEST_F(RunStates, EveryOperationLeadsToItsState) {
    // The second round starts from what the first reset left, with AddMachButton on instead of
    // off.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        apply(run::initializeSwitches());
        expectState(RunState::Initialised);
        apply(run::simulateStartSwitches());
        expectState(RunState::Simulating);
        apply(run::simulateEndSwitches());
        expectState(RunState::Simulated);
        // Simulate is repeated from the simulated state, with no new initialize between.
        apply(run::simulateStartSwitches());
        expectState(RunState::Simulating);
        apply(run::simulateEndSwitches());
        expectState(RunState::Simulated);
        apply(run::finalOutputSwitches());
        expectState(RunState::FinalOutputGiven);
        apply(run::resetSwitches());
        expectState(RunState::Idle);
        // Reset leaves the hidden machine button on once a Simulate has enabled it.
        EXPECT_TRUE(enabled[static_cast<int>(Control::AddMachButton)]);
    }
}

TEST_F(RunStates, ResetFromInitialisedAndFromAFailedSimulate) {
    apply(run::initializeSwitches());
    apply(run::resetSwitches());
    expectState(RunState::Idle);
    apply(run::initializeSwitches());
    apply(run::simulateStartSwitches());
    apply(run::resetSwitches()); // the error exit of Simulate
    expectState(RunState::Idle);
}

TEST(RunStateNames, PanelControlsAreMarked) {
    EXPECT_STREQ(run::controlName(Control::Get_OutputButton), "Get_OutputButton");
    EXPECT_STREQ(run::controlName(Control::rcbutton), "rcbutton");
    EXPECT_FALSE(run::onControlPanel(Control::rcbutton));
    EXPECT_TRUE(run::onControlPanel(Control::BuffSizeButton));
}

} // namespace
