// The dispatch environment over HV/LM: the rule's action reproduces the run without decisions,
// bad arguments are named, a snapshot replays exactly, environments share nothing.
#include "research/dispatch_env.h"
#include "research/vector_env.h"

#include "reports/testbed_report.h"
#include "results/result_tables.h"
#include "results/run_figures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

namespace {

using namespace corvex;
using namespace corvex::research;

std::string hvlm() {
    return std::string(SMT2020_DATA_DIR) + "/SMT2020_HVLM";
}

// A macro rather than a function because GTEST_SKIP returns from the function it stands in, which
// has to be the test body itself. The caller's semicolon ends the statement.
#define HVLM_OR_SKIP()                                                                             \
    if (!std::filesystem::is_directory(hvlm()))                                                    \
    GTEST_SKIP() << "skipped: the SMT2020 data set is not in " << hvlm()

// Valid base settings with a single deciding group. Tests change one or two fields of the result,
// so whatever differs in the outcome comes from those fields.
EnvSettings implant(double days = 3) {
    EnvSettings s;
    s.data_set = hvlm();
    s.groups = {"Implant_128"};
    s.days = days;
    s.warm_up_days = 1;
    return s;
}

// Returns the first table whose name contains "lots.csv", or an empty string if there is none.
std::string lotsTable(const DispatchEnv& env) {
    for (const auto& [name, text] : env.tables())
        if (name.find("lots.csv") != std::string::npos)
            return text;
    return {};
}

TEST(DispatchEnv, TheRulesActionGivesTheRunWithoutDecisions) {
    HVLM_OR_SKIP();
    // The rule's action has to match the plain run whichever way single_choices is set, so both
    // settings are played to the end.
    for (const bool single : {true, false}) {
        EnvSettings s = implant();
        s.areas = {"Implant", "Diffusion"};
        s.single_choices = single;
        DispatchEnv env(s);
        env.reset();
        while (!env.terminated())
            env.step(DispatchEnv::kRuleAction);
        // Makes sure that the loop really went through decisions; with hardly any, the comparison
        // below would show little about the rule's action.
        EXPECT_GT(env.decisions(), 100);

        // The same run, no group deciding: the engine's own run of these flags.
        auto plain = std::make_unique<TestbedRun>(
            env.run().options(),
            TestbedRun::readModel(env.run().options(), SMT2020_DATA_DIR, Messenger()), "",
            Messenger());
        plain->simulate(env.run().options().total_minutes);
        EXPECT_EQ(plain->fab().finished(), env.run().fab().finished());
        const auto figures =
            results::computeFigures(testbedRunFacts(*plain), plain->fab().results());
        // Compares the whole lots table as text, so one lot with a different entry fails the test
        // even when the finished counts agree.
        EXPECT_EQ(results::lotsCsv(*figures), lotsTable(env));
    }
}

TEST(DispatchEnv, BadArgumentsAreNamed) {
    HVLM_OR_SKIP();
    // Each case spoils one setting of a valid base, and the error must name that setting.
    const struct {
        const char* argument;
        std::function<void(EnvSettings&)> change;
    } cases[] = {
        {"groups", [](EnvSettings& s) { s.groups = {"Implant_999"}; }},
        {"groups", [](EnvSettings& s) { s.groups.clear(); }},
        {"areas", [](EnvSettings& s) { s.areas = {"Nowhere"}; }},
        {"actions", [](EnvSettings& s) { s.actions = 0; }},
        {"observation", [](EnvSettings& s) { s.observation = {"colour"}; }},
        {"reward", [](EnvSettings& s) { s.reward = "money"; }},
        {"days", [](EnvSettings& s) { s.days = 0; }},
        {"warm_up_days", [](EnvSettings& s) { s.warm_up_days = -1; }},
        {"data_set", [](EnvSettings& s) { s.data_set = "/nonexistent/SMT2020_HVLM"; }},
        {"flags", [](EnvSettings& s) { s.flags = "-rank sideways"; }},
    };
    for (const auto& c : cases) {
        EnvSettings s = implant();
        c.change(s);
        try {
            // The constructor itself has to throw. Reaching the next line is a failure, and an
            // exception of another type escapes the catch and fails the test too.
            DispatchEnv env(s);
            ADD_FAILURE() << c.argument << " accepted";
        } catch (const ArgumentError& e) {
            EXPECT_EQ(e.argument(), c.argument) << e.what();
        }
    }

    DispatchEnv env(implant(1));
    EXPECT_THROW(env.step(0), StateError);
    env.reset();
    // A copy, so that it keeps the values from before the refused steps.
    const std::vector<float> before = env.observation();
    EXPECT_THROW(env.step(-1), ArgumentError);
    EXPECT_THROW(env.step(env.actions()), ArgumentError);
    // Fewer choices may be on offer than there are actions. With 3 offered of 8, action 3 is in
    // range but must still be refused; when the two are equal, the check above already covers it.
    if (env.offered() < env.actions()) {
        EXPECT_THROW(env.step(env.offered()), ArgumentError);
    }
    EXPECT_EQ(env.observation(), before) << "a refused action changes nothing";
    while (!env.terminated())
        env.step(0);
    EXPECT_THROW(env.step(0), StateError);
    env.reset();
    EXPECT_FALSE(env.terminated());
}

TEST(DispatchEnv, ASnapshotReplaysTheSameObservationsAndRewards) {
    HVLM_OR_SKIP();
    EnvSettings s = implant();
    s.observation = {"pyscfabsim"};
    s.reward = "pyscfabsim2";
    DispatchEnv env(s);
    env.reset(5);
    std::mt19937 random(3);
    // The remainder keeps each random action among those offered, and the steps bring the run to a
    // point past its start before the snapshot.
    for (int i = 0; i < 50; ++i)
        env.step(static_cast<int64_t>(random() % static_cast<uint32_t>(env.offered())));
    const auto snapshot = env.snapshot();
    // The actions come from this generator, so a replay needs its state from the moment of the
    // snapshot as well as the environment's.
    const std::mt19937 saved = random;
    // Captures the generator by reference and advances it, so it must be set back to the saved
    // state before each replay.
    const auto play = [&](DispatchEnv& e) {
        std::vector<float> trace;
        while (!e.terminated()) {
            const double reward =
                e.step(static_cast<int64_t>(random() % static_cast<uint32_t>(e.offered())));
            trace.push_back(static_cast<float>(reward));
            trace.insert(trace.end(), e.observation().begin(), e.observation().end());
        }
        return std::make_pair(trace, lotsTable(e));
    };
    const auto first = play(env);
    random = saved;
    env.restore(*snapshot);
    EXPECT_EQ(play(env), first);

    // A copy restored from it, while the first goes on its own way: nothing shared.
    DispatchEnv other(env);
    // Starts the first environment on another seed before the copy replays, so state shared
    // between them could show up as a different trace.
    env.reset(9);
    random = saved;
    other.restore(*snapshot);
    EXPECT_EQ(play(other), first);
}

TEST(VectorEnv, StepsTogetherAndResetsWhatEnds) {
    HVLM_OR_SKIP();
    EnvSettings s = implant(0.5);
    s.warm_up_days = 0;
    VectorEnv vector(DispatchEnv(s), 2);
    vector.reset(1);
    // Seeds count up from the one given to reset: environment 0 has 1, environment 1 has 2.
    EXPECT_EQ(vector.env(1).seed(), 2U);
    std::vector<int64_t> actions(2, 0);
    std::vector<double> rewards(2);
    bool ended[2] = {false, false};
    int64_t ends = 0;
    // The step limit keeps the test finite if runs never end.
    for (int i = 0; i < 20000 && ends < 2; ++i) {
        vector.step(actions.data(), rewards.data(), ended);
        // Adds the flags of both environments, so a step in which both end counts 2.
        ends += ended[0] + ended[1];
    }
    EXPECT_GE(ends, 2) << "each half-day run ends and starts again";
    // Environment 0 keeps the valid action 0, so the refusal is due to environment 1.
    actions[1] = 1000;
    EXPECT_THROW(vector.step(actions.data(), rewards.data(), ended), ArgumentError);
}

} // namespace
