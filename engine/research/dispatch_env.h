// A data set's dispatch decisions as an environment for learning agents: the engine runs until a
// tool of a chosen group is free and may take more than one job, offers those jobs best first by
// the group's own rule, and goes on with the one the agent takes. Plain C++, so that the Python
// module and its vector of environments are thin layers over it.
#pragma once

#include "models/smt2020/testbed_run.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace corvex::research {

// A bad argument, named: "actions: must be at least 1, not 0".
class ArgumentError : public std::invalid_argument {
public:
    ArgumentError(const std::string& argument, const std::string& problem)
        : std::invalid_argument(argument + ": " + problem), argument_(argument) {}
    const std::string& argument() const { return argument_; }

private:
    std::string argument_;
};

// A call the environment cannot answer in its state (a step after the end).
class StateError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

struct EnvSettings {
    std::string data_set;            // the folder of an SMT2020 data set
    std::vector<std::string> groups; // tool groups by name (STNFAM)
    std::vector<std::string> areas;  // their areas (STNGRP): every group of each
    int32_t actions = 9;             // jobs offered at most
    // Feature names, or one preset: "default" or "pyscfabsim".
    std::vector<std::string> observation = {"default"};
    // "lots_out", "on_time", "pyscfabsim2" or "none"; "none" where the caller computes its own.
    std::string reward = "lots_out";
    double days = 30;        // simulated after the warm-up
    double warm_up_days = 0; // the groups' own rules decide in it; no figures count it
    uint64_t seed = 20201;
    std::string rank;  // the other groups' tie-breaker: "", "fifo" or "cr"
    std::string flags; // more engine flags, as on the command line (-reading, -in_mset)
    // Also decisions with a single job to take.
    bool single_choices = true;
};

// What happened since the last decision, for rewards.
struct StepFigures {
    double minute = 0;
    int64_t lots_out = 0; // finished since the last decision
    int64_t on_time = 0;  // of those, at or before their due time
    int64_t total_out = 0;
    int32_t wip = 0;
};

// The observation's names: the global features, then per offered job.
struct ObservationLayout {
    std::vector<std::string> global, per_job;
    float missing = 0; // a job not offered
};

class DispatchEnv {
public:
    // Reads the data set; throws ArgumentError naming a bad argument.
    explicit DispatchEnv(const EnvSettings& settings);
    // Another environment of the same data set and settings, read once.
    DispatchEnv(const DispatchEnv& other);
    DispatchEnv& operator=(const DispatchEnv&) = delete;
    ~DispatchEnv();

    // A new run: `seed`, or the last one's plus 1 (the first: the settings' seed).
    void reset(std::optional<uint64_t> seed = std::nullopt);
    // Takes the offered job `action` and runs to the next decision or the end. Returns the
    // reward by the settings' name. Throws ArgumentError for an action not offered, StateError
    // after the end or before reset(); nothing changes then.
    double step(int64_t action);

    bool started() const { return run_ != nullptr; }
    bool terminated() const { return p_.terminated; }
    int32_t actions() const { return settings_.actions; }
    const ObservationLayout& layout() const { return layout_; }
    const std::vector<float>& observation() const { return p_.observation; }
    const StepFigures& stepFigures() const { return p_.step_figures; }
    int32_t offered() const { return p_.offered; } // jobs offered now, at most actions()
    // At the decision: the group and its name, the tool's number in the fab, each offered job's
    // lots (its first lot leads).
    int32_t group() const;
    const std::string& groupName() const;
    int32_t tool() const;
    std::vector<std::vector<int32_t>> offeredLots() const;
    // The action the group's own rule takes: always offered, always the first.
    static constexpr int32_t kRuleAction = 0;
    int64_t decisions() const { return p_.decisions; } // in this run
    uint64_t seed() const { return p_.seed; }
    Ticks now() const;
    // The result tables as the console writes them (NAME_summary.csv, ...), name and text.
    std::vector<std::pair<std::string, std::string>> tables() const;
    const TestbedRun& run() const;
    // The data set's tool groups and their areas, in the order of its tool file.
    std::vector<std::string> toolGroups() const;
    std::vector<std::string> areas() const;

    // The whole state in memory: the run, its random streams, the decision that waits.
    class Snapshot;
    std::shared_ptr<const Snapshot> snapshot() const;
    void restore(const Snapshot& snapshot);

private:
    struct Shared; // read once per data set and settings
    void advance();
    void observe();
    double rewardOf(const StepFigures& f) const;

    EnvSettings settings_;
    std::shared_ptr<const Shared> shared_;
    ObservationLayout layout_;
    std::unique_ptr<TestbedRun> run_;
    // Where the run stands for the agent; a snapshot copies it with the run.
    struct Progress {
        uint64_t seed = 0;
        bool terminated = false;
        int32_t offered = 0;
        int64_t decisions = 0;
        int64_t finished_seen = 0;
        StepFigures step_figures;
        std::vector<float> observation;
    } p_;
};

class DispatchEnv::Snapshot {
private:
    friend class DispatchEnv;
    std::shared_ptr<const Shared> shared_;
    std::unique_ptr<TestbedRun::Snapshot> run_;
    Progress progress_;
};

// The feature names an observation may list, global and per job, for messages and the manual.
std::vector<std::string> globalFeatureNames();
std::vector<std::string> jobFeatureNames();

} // namespace corvex::research
