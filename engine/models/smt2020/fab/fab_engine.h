// The state behind TestbedFab: lots, tool groups and tools, the pending events, and the
// handlers that move them. testbed_fab.cpp holds the event loop and the lots' flow,
// fab_tools.cpp what tools do.
#pragma once

#include "kernel/event_list.h"
#include "kernel/event_loop.h"
#include "models/smt2020/fab/calendars.h"
#include "models/smt2020/fab/dispatch.h"
#include "models/smt2020/fab/lots.h"
#include "models/smt2020/fab/releases.h"
#include "models/smt2020/fab/setups.h"
#include "models/smt2020/fab/testbed_fab.h"
#include "models/smt2020/fab/tool_group.h"
#include "models/smt2020/fab/tools.h"
#include "models/smt2020/fab/transport.h"
#include "results/run_observer.h"
#include "results/trace.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace corvex::testbed {

enum class Happening : uint16_t {
    JobDone,    // a: job
    ToolFree,   // a: tool; a cascading tool may take its next job
    ToolDown,   // a: tool, b: its calendar clock
    ToolUp,     // a: tool, b: its calendar clock
    LotArrives, // a: lot, after a move
    Release,    // a: order
    Dispatch,   // a: group; the initial WIP at time 0
};

struct GroupState {
    std::string name;
    Ticks load = 0, unload = 0;
    bool cascading = false;
    bool wake_least_setup = false;
    bool by_plugin = false; // its rule asks the dispatch plug-in
    int32_t setup_group = -1;
    int32_t active_tools = 0;
    // What a free tool's ask counts towards the next look at the wall clock, before the queue's
    // share: an ask of the plug-in, which may sort for milliseconds, calls for a look at once.
    int32_t ask_work = 1;
    std::vector<int32_t> tools; // every tool it ever had, by index in the group
    std::vector<int32_t> free;  // idle, active and up
    GroupQueue queue;
    GroupRule rule;
};

// Work an event left undone when a decision handed to the caller stopped it, finished once the
// caller has chosen, before the next event.
struct Continuation {
    enum class Kind : uint8_t {
        StepDone,      // a: lot
        ToolIdle,      // a: tool
        DispatchGroup, // a: group
        Release,       // a: order, b: its next lot of this release
        ToolCount      // a: group, b: its next tool to look at
    } kind = Kind::StepDone;
    int32_t a = 0, b = 0;
};

struct JobRecord {
    int32_t tool = -1;
    bool frees_tool = true; // else a ToolFree lets the tool take its next job earlier
    bool running = false;
    Ticks due = 0;     // its JobDone
    int32_t token = 0; // of its current JobDone; a breakdown that stretches the job moves it
    Ticks start = 0, setup = 0;
    int64_t number = 0; // jobs started before it, for a trace
    // Its first lot in the record itself, which its JobDone reads anyway; a batch's others apart.
    int32_t lot = 0;
    std::vector<int32_t> batch;
};

class Engine {
public:
    Engine(const smt2020::Testbed& model, const Settings& settings);

    Engine(const Engine&) = default;
    Engine& operator=(const Engine&) = default;

    void runUntil(Ticks until);
    int32_t run(int32_t minutes, RunHooks& hooks);
    void handle(const BasicEvent<Happening>& e);
    // Lets the caller's window have its yield when one is due.
    void checkClock();
    Ticks now() const { return loop.now(); }
    bool setToolCount(int32_t group, int32_t tools);
    int32_t enterLot(int32_t part, int32_t wafers, int32_t priority, int32_t step, Ticks start);
    bool changePriority(int32_t number, int32_t priority);
    LotInfo lotInfo(int32_t number) const;
    ToolTimes groupTimes(int32_t group) const;

    Settings settings;
    BasicEventLoop<Happening> loop; // time, the events, the marks of a run
    int64_t released = 0, scrapped = 0, finished_wafers = 0;
    std::vector<int32_t> finish_order; // lot numbers as they finished; its size counts them
    int32_t in_fab = 0;
    std::vector<GroupState> groups;
    std::vector<Tool> tools;
    std::vector<Lot> lots;             // lot n at n - 1
    std::deque<std::string> lot_names; // stays in place: LotInfo::name views it
    // Products by index in the order parts name them first; the raw process time of each part.
    std::vector<std::string> product_names;
    std::vector<double> raw_minutes;
    results::RunObserver results;
    int64_t starting_wip = 0;
    int64_t lot_steps = 0;
    bool lot_limit_reached = false;
    std::function<void()> pulse;
    std::function<void(int32_t group, int32_t tool)> dispatch_observer;
    std::function<void(int32_t group, const Job& job)> start_observer;
    bool watch_queues = false;
    RunHooks* run_hooks = nullptr; // inside run()
    int64_t jobs_started = 0;

    // The trace of steps and tool states, when one is written; a product's number in it by
    // part.
    results::Trace* trace = nullptr;
    std::vector<int32_t> trace_products;
    // Each tool's current state up to now into the trace.
    void traceToolsUpToNow();

    // Decisions handed to the caller.
    std::vector<bool> deciding;                   // by group; empty: none
    bool decide_single = false;                   // also a decision with one job to choose from
    std::size_t decision_limit = std::size_t(-1); // jobs offered at most
    Decision decision;
    bool decision_pending = false;
    std::vector<Continuation> agenda; // the next to run last
    bool decide(int32_t option);

    // The dispatch plug-in's tables, told of every lot while they are linked.
    PluginLink* plugin = nullptr;
    // The groups that follow the plug-in take its rule, bound to `plugin`.
    void bindPluginRules();
    // Tells the plug-in's tables of every lot in the fab and every queued lot, as they are.
    void tellPlugin();

    // What research code reads beside the public face.
    const std::vector<RoutePlan>& routes() const { return routes_; }
    const SetupTable& setups() const { return setups_; }
    const CalendarPlan& planOf(const Tool& tool, const CalendarClock& clock) const {
        return calendars_[static_cast<std::size_t>(tool.group)]
                         [static_cast<std::size_t>(clock.plan)];
    }

private:
    // Lots (testbed_fab.cpp).
    int32_t newLot(int32_t part, int32_t priority, int32_t wafers, Ticks start, Ticks due,
                   std::string name, bool starting = false);
    void release(int32_t order, int32_t from = 0);
    void queue(int32_t lot);
    void arrive(int32_t lot);
    void stepDone(int32_t lot);
    void finish(int32_t lot);

    // Tools (fab_tools.cpp).
    void addTool(int32_t group);
    void dispatchGroup(int32_t group);
    bool tryStart(int32_t tool);
    // The decision of a tool of a deciding group: handed to the caller, or taken when it has
    // one job only. False when the tool finds no job.
    bool offer(int32_t tool, GroupState& group, const DispatchContext& context);
    // A frame left by a decision, for the work it had still to do.
    void leave(Continuation c) { unwound_.push_back(c); }
    // Moves the work the frames left onto the agenda, the deepest's first to run.
    void settle() {
        agenda.insert(agenda.end(), unwound_.rbegin(), unwound_.rend());
        unwound_.clear();
    }
    void runAgenda();
    void activateTools(int32_t group, std::size_t from);
    ToolView viewOf(int32_t tool) const;
    void startJob(int32_t tool, const Job& job);
    void jobDone(int32_t job, int32_t token);
    void toolFree(int32_t tool, int32_t token);
    void toolIdle(int32_t tool);
    void calendarDue(int32_t tool, int32_t clock, Ticks due);
    void startDown(int32_t tool, int32_t clock);
    void interrupt(int32_t tool, int32_t clock);
    void toolUp(int32_t tool, int32_t clock);
    void markFree(int32_t tool);
    void unmarkFree(int32_t tool);
    void enter(Tool& tool, Tool::State state);
    void traceJob(const JobRecord& job);

    std::vector<smt2020::Part> parts_;
    std::vector<int32_t> part_product_;
    std::vector<RoutePlan> routes_;
    std::vector<ReleasePlan> releases_;
    std::vector<std::vector<CalendarPlan>> calendars_;
    SetupTable setups_;
    TransportTable transport_;
    std::vector<JobRecord> jobs_;
    std::vector<int32_t> free_jobs_;
    Job scratch_;                       // the job a rule chose
    std::vector<ToolView> refused_;     // tools that found no job in the queue as it is
    std::vector<int32_t> finishing_;    // the lots of the job just done
    std::vector<Continuation> unwound_; // left by the frames a decision stopped, deepest first
};

} // namespace corvex::testbed
