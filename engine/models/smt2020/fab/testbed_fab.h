// The SMT2020 testbed as a running fab: lots released by order and placed from the initial WIP,
// routed step by step over the tool groups, with batching, cascading tools, setups, breakdowns,
// maintenance, sampling, rework, dedication, transport and the testbed's dispatch rules.
// engine/README.md ("How the testbed is simulated") says how each feature is read.
#pragma once

#include "kernel/sim_time.h"
#include "models/smt2020/files/testbed.h"
#include "results/run_observer.h"
#include "results/trace.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace corvex::testbed {

struct Settings {
    uint64_t seed = 20201;
    // Which tie-breaker follows hot lots and same setup.
    enum class Ranking : uint8_t { AsToolFile, Fifo, CriticalRatio } ranking = Ranking::AsToolFile;
    // The second parameter of a uniform distribution is its whole width (low = mean - p/2),
    // as the testbed's open-source simulator reads it; false: a half-width (mean - p).
    bool uniform_whole_width = true;
    bool transport = true;
    // A time limit's clock starts when its first step starts, as the testbed's open-source
    // simulator counts it; true: when that step ends.
    bool time_limit_from_step_end = false;
    // A breakdown that falls due while a tool works waits for the job to end; true: it takes
    // the tool at once and the jobs inside wait out the repair, as the testbed's open-source
    // simulator has it.
    bool breakdowns_interrupt = false;
    // The most lots a run holds, the demo fab's limit: releases stop there, so that an order
    // repeating every minute cannot eat the memory.
    int32_t max_lots = 1000000;
    Ticks warmup = 0;                               // the results' window starts here
    int64_t total_minutes = 0;                      // a run's length: its percent marks
    Ticks sampling_interval = minutesToTicks(1440); // of the WIP series
};

// Time since time 0, summed over what a tool did; capacity is the time it was in the fab.
struct ToolTimes {
    Ticks busy = 0, setup = 0, down = 0, maintenance = 0, capacity = 0;
};

struct LotInfo {
    int32_t number = 0;
    std::string_view name; // valid as long as the fab
    int32_t part = 0, product = 0, route = 0;
    int32_t priority = 0;
    int32_t wafers = 0;
    int32_t step = 0;
    int32_t group = -1; // -1 when not at a tool group
    int32_t bound = -1; // a moving lot's next tool group; -1 for any other
    enum class State : uint8_t {
        Waiting,
        Processing,
        Moving,
        Done,
        Scrapped
    } state = State::Waiting;
    Ticks start = 0, due = 0, finish = 0;
};

// The lots a tool takes together: one, or a batch of one route step.
struct Job {
    std::vector<int32_t> lots;
    int32_t route = 0, step = 0, wafers = 0;
};

// The lots waiting for one route step that a tool may take: how many, and the spread of their
// arrivals and due times.
struct StepWaiting {
    int32_t lots = 0;
    Ticks first_arrival = 0, last_due = 0, first_due = 0;
    double arrival_sum = 0, due_sum = 0;

    void add(Ticks arrived, Ticks due) {
        first_arrival = lots == 0 ? arrived : std::min(first_arrival, arrived);
        first_due = lots == 0 ? due : std::min(first_due, due);
        last_due = lots == 0 ? due : std::max(last_due, due);
        arrival_sum += static_cast<double>(arrived);
        due_sum += static_cast<double>(due);
        ++lots;
    }
};

// A dispatch decision handed to the caller: a free tool of a group that decides outside the
// engine, and the jobs it may take, the group's own rule's choice first.
struct Decision {
    int32_t group = -1;
    int32_t tool = -1; // by its number in the fab
    std::vector<Job> jobs;
    std::vector<StepWaiting> waiting; // per job, of its step
};

class Engine;
class PluginLink;

// What a run through the kernel's loop tells its owner between events.
class RunHooks {
public:
    virtual void warmupEnded() = 0;
    virtual void percentPassed(int percent) = 0;
    // Lots left the fab, or releases stopped at Settings::max_lots, in the event just handled.
    virtual void lotsChanged() = 0;
    // After at most 256 events or as many tools asking a queue for work.
    virtual void checkClock() = 0;
    // While queues are watched: lot `number` joined the queue of `group` for `step`, which now
    // holds `waiting` lots. True ends the run after this event.
    virtual bool lotQueued(int32_t number, int32_t step, int32_t group, int32_t waiting) = 0;

protected:
    ~RunHooks() = default;
};

class TestbedFab {
public:
    // Copies what it needs of `model`.
    TestbedFab(const smt2020::Testbed& model, const Settings& settings);
    ~TestbedFab();
    TestbedFab(const TestbedFab&) = delete;
    TestbedFab& operator=(const TestbedFab&) = delete;

    int32_t groupCount() const; // tool groups, in tool.txt.1l order
    const std::string& groupName(int32_t group) const;
    int32_t toolCount(int32_t group) const;
    // 0..999 at any time: extra tools start idle, removed tools leave once free. False if refused.
    bool setToolCount(int32_t group, int32_t tools);

    // Handles every event at times before `until`; then now() == until. Passes no marks.
    void runUntil(Ticks until);
    // Advances by up to `minutes`, not past Settings::total_minutes, and returns the minutes
    // advanced; the events at the minute reached wait for the next call, after the commands
    // between intervals.
    int32_t run(int32_t minutes, RunHooks& hooks);
    int64_t elapsedMinutes() const; // by run()
    Ticks total() const;            // the run's total time, Settings::total_minutes
    Ticks warmupEnd() const;        // Settings::warmup
    bool warmupPassed() const;      // by run()
    // Tells the hooks of a run of each lot that joins a queue (for a stop point).
    void watchQueues(bool watch);
    // Called by runUntil between events, after at most 256 events or as many tools asking a
    // queue for work: where a caller looks at the wall clock, however many tools a group has.
    void setPulse(std::function<void()> pulse);
    // Told of each tool that asks its group's queue for a job; for tests.
    void setDispatchObserver(std::function<void(int32_t group, int32_t tool)> observer);
    // Every lot step done and tool state from now on goes to `trace`, which stays alive while
    // the fab runs (none: to no trace); a product's number in it by part.
    void traceTo(results::Trace* trace, std::vector<int32_t> products);
    // Each tool's current state up to now into the trace, for a report at this moment.
    void traceToolsUpToNow();
    // Told of each job a tool starts; for tests.
    void setStartObserver(std::function<void(int32_t group, const Job& job)> observer);
    Ticks now() const;

    // The groups (by index) whose queues the dispatch plug-in orders from now on (PluginRule);
    // other groups keep their rules. `link` is told of every lot, those in the fab now first,
    // and must stay alive while the fab changes. A snapshot keeps no link; restore() keeps
    // this fab's and tells it of the restored lots.
    void followPlugin(PluginLink& link, const std::vector<bool>& groups);

    // The groups (by index; empty: none) whose free tools hand their decisions to the caller.
    // A run stops at each such decision that has more than one job to choose from (or any, with
    // `single_too`) and goes on only once decide() has chosen; the engine still forms batches,
    // sets up, keeps minimum runs and dedications. Other groups follow their own rules. At most
    // `limit` jobs are offered, the rule's choice always among them.
    void handDecisions(std::vector<bool> groups, bool single_too = false,
                       std::size_t limit = std::size_t(-1));
    // The decision a run stopped at; nullptr when none waits.
    const Decision* decision() const;
    // Starts the job `option` of the decision that waits and finishes the work its event left
    // undone, which may stop at the next decision. False when none waits or `option` is no job
    // of it.
    bool decide(int32_t option);

    // The whole state, random streams and a waiting decision included, copied in memory.
    class Snapshot {
    public:
        Snapshot();
        ~Snapshot();
        Snapshot(const Snapshot&) = delete;
        Snapshot& operator=(const Snapshot&) = delete;

    private:
        friend class TestbedFab;
        std::unique_ptr<Engine> engine_;
    };
    std::unique_ptr<Snapshot> snapshot() const;
    // Back to the snapshot's state, taken of this fab or of another of the same data set and
    // settings. Hooks, pulse and observers stay this fab's.
    void restore(const Snapshot& snapshot);
    // Its state as it is, for research code that reads more than this face shows.
    const Engine& state() const { return *engine_; }

    int32_t wip() const;                       // lots in the fab
    int32_t waiting(int32_t group) const;      // lots queued at a group
    ToolTimes groupTimes(int32_t group) const; // summed over its tools, since time 0
    ToolTimes toolTimes(int32_t group, int32_t tool) const;
    int64_t released() const;
    int64_t finished() const;
    // The lot that finished index-th (from 0, below finished()).
    int32_t finishedLot(int64_t index) const;
    int64_t scrapped() const;
    int64_t finishedWafers() const;
    uint64_t events() const;
    int64_t lotSteps() const; // steps completed by lots
    int32_t lotCount() const; // every lot ever in the fab, numbers 1..lotCount()
    LotInfo lot(int32_t number) const;
    // Moves a waiting lot between the slots of its queue; false for an unknown or finished lot
    // or a priority other than 10, 20, 30.
    bool changePriority(int32_t number, int32_t priority);
    // A new lot of `part`, started at `start` (not after now), waiting for `step` now; returns
    // its number, 0 when refused.
    int32_t enterLot(int32_t part, int32_t wafers, int32_t priority, int32_t step, Ticks start);
    // True once releases stopped at Settings::max_lots.
    bool lotLimitReached() const;
    const results::RunObserver& results() const;
    // Products by index, as LotInfo::product counts them.
    const std::vector<std::string>& productNames() const;
    // One 25-wafer lot's process time without waiting, the flow factor's divisor.
    double rawMinutes(int32_t part) const;
    int64_t startingWip() const; // lots of WIP.txt

private:
    std::unique_ptr<Engine> engine_;
};

} // namespace corvex::testbed
