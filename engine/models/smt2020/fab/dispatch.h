// Dispatch: a rule sees a tool group's queue and one free tool and names the job the tool
// takes next, one lot or a batch, or waits. The testbed's rules are the implementations here:
// hot lots first, then same setup, then FIFO or critical ratio, as the tool file ranks them,
// and least setup first for the groups whose rule says so; and the dispatch plug-in's order for
// the groups that a machine-set file gives to it.
#pragma once

#include "models/smt2020/fab/lots.h"
#include "models/smt2020/fab/setups.h"
#include "models/smt2020/fab/testbed_fab.h"
#include "models/smt2020/fab/tool_group.h"
#include "models/smt2020/files/testbed.h"

#include <array>
#include <memory>
#include <vector>

namespace corvex::testbed {

struct ToolView {
    int32_t tool = 0; // the tool's number, which dedications name
    int32_t setup = kNoSetup;
    int32_t min_run_setup = kNoSetup; // the setup it keeps for min_run_left more lots
    int32_t min_run_left = 0;

    // Whether a rule ranks the lots of a queue without dedications alike for both tools.
    bool seesAlike(const ToolView& o) const {
        return setup == o.setup && (min_run_left > 0) == (o.min_run_left > 0) &&
               (min_run_left <= 0 || min_run_setup == o.min_run_setup);
    }
};

// The dispatch plug-in's side of a fab (dispatch/testbed_plugin.h): the plug-in keeps each slot
// of a group in an order of its own, as it does the demo fab's queues, so it is told of every
// lot that enters the fab, joins, leaves or changes a slot, or leaves the fab.
class PluginLink {
public:
    virtual void lotEntered(int32_t lot, int32_t route, int32_t priority) = 0;
    virtual void lotQueued(int32_t lot, int32_t group, int slot, int32_t step, Ticks now) = 0;
    virtual void lotTaken(int32_t lot) = 0; // out of its queue onto a tool
    // `group` is where the lot waits, -1 when it does not.
    virtual void priorityChanged(int32_t lot, int32_t priority, int32_t group) = 0;
    virtual void lotLeft(int32_t lot) = 0;
    // Every lot is forgotten; the fab tells its lots again.
    virtual void forgetLots() = 0;
    // The lots of `group`'s slot as the plug-in orders them at `now`, the first to go first.
    virtual void order(int32_t group, int slot, Ticks now, std::vector<int32_t>& lots) = 0;

protected:
    ~PluginLink() = default;
};

struct DispatchContext {
    const std::vector<RoutePlan>* routes = nullptr;
    const SetupTable* setups = nullptr;
    Ticks now = 0;
};

// What one pass over a queue has met of each route step, found by the step's place among all
// routes' steps: a rule groups a long queue by step without sorting or hashing it.
class StepMarks {
public:
    struct Mark {
        uint64_t scan = 0;
        std::size_t lead = 0; // the pass's own index of the step
        int slot = 0;         // where the pass met the step's lead
    };
    // A new pass: no step met yet.
    void startPass(const std::vector<RoutePlan>& routes) {
        if (route_first_.size() != routes.size()) {
            route_first_.clear();
            std::size_t steps = 0;
            for (const RoutePlan& route : routes) {
                route_first_.push_back(steps);
                steps += route.steps.size();
            }
            marks_.assign(steps, {});
        }
        ++pass_;
    }
    Mark& of(int32_t route, int32_t step) {
        return marks_[route_first_[static_cast<std::size_t>(route)] +
                      static_cast<std::size_t>(step)];
    }
    bool met(const Mark& mark) const { return mark.scan == pass_; }
    void meet(Mark& mark, std::size_t lead, int slot = 0) const { mark = {pass_, lead, slot}; }

private:
    std::vector<std::size_t> route_first_; // of each route's steps in marks_
    std::vector<Mark> marks_;
    uint64_t pass_ = 0;
};

class DispatchRule {
public:
    virtual ~DispatchRule() = default;
    // Fills `job` and returns true, or returns false: the tool waits.
    virtual bool choose(const GroupQueue& queue, const ToolView& tool,
                        const DispatchContext& context, Job& job) = 0;
    // The jobs the tool may take, at most `limit`, the rule's own choice first and the others
    // in its order: per route step its best lot alone, or its batch where the step batches and
    // its minimum waits. Empty where choose() would wait.
    // `waiting` gets, per job, what waits for its step.
    virtual void options(const GroupQueue& queue, const ToolView& tool,
                         const DispatchContext& context, std::size_t limit, std::vector<Job>& jobs,
                         std::vector<StepWaiting>& waiting) = 0;
    // Whether every tool of the group would choose alike from the queue as it is.
    virtual bool sameForEveryTool(const GroupQueue&) const { return false; }
    // A copy for a snapshot of the fab: a rule keeps scratch state between calls.
    virtual std::unique_ptr<DispatchRule> clone() const = 0;
};

// A group's rule, copied with the fab.
class GroupRule {
public:
    GroupRule() = default;
    explicit GroupRule(std::unique_ptr<DispatchRule> rule) : rule_(std::move(rule)) {}
    GroupRule(GroupRule&&) = default;
    GroupRule& operator=(GroupRule&&) = default;
    GroupRule(const GroupRule& o) : rule_(o.rule_ ? o.rule_->clone() : nullptr) {}
    GroupRule& operator=(const GroupRule& o) {
        if (this != &o)
            rule_ = o.rule_ ? o.rule_->clone() : nullptr;
        return *this;
    }
    DispatchRule* operator->() const { return rule_.get(); }

private:
    std::unique_ptr<DispatchRule> rule_;
};

// Orders the queue by keys in turn, then forms the job from the best lot: a batch of its route
// step when the step batches and its minimum is there, else the next best step that reaches it.
// Lots that would break a tool's minimum run, or are dedicated to another tool, come last or
// not at all (the latter).
class RankedRule : public DispatchRule {
public:
    // `ranking` as the tool file gives it; `least_setup_first` puts the setup time first.
    RankedRule(std::vector<smt2020::ToolGroup::Rank> ranking, bool least_setup_first);
    bool choose(const GroupQueue& queue, const ToolView& tool, const DispatchContext& context,
                Job& job) override;
    void options(const GroupQueue& queue, const ToolView& tool, const DispatchContext& context,
                 std::size_t limit, std::vector<Job>& jobs,
                 std::vector<StepWaiting>& waiting) override;
    std::unique_ptr<DispatchRule> clone() const override {
        return std::make_unique<RankedRule>(*this);
    }

    // No lot in the queue needs a setup or is dedicated: a lot's key ignores the tool.
    bool sameForEveryTool(const GroupQueue& queue) const override {
        return queue.withSetup() == 0 && queue.dedicated() == 0;
    }

private:
    using Key = std::array<double, 8>;
    struct Candidate {
        Key key;
        const QueuedLot* lot;
    };
    // What a key holds, in order.
    enum class Part : uint8_t {
        MinimumRun,
        SetupTime,
        Slot,
        SameSetup,
        CriticalRatio,
        Arrival,
        Lot
    };
    static constexpr std::size_t kParts = 7;
    using Figures = std::array<double, kParts>; // by part
    static constexpr std::size_t index(Part p) { return static_cast<std::size_t>(p); }
    Figures figuresOf(const QueuedLot& lot, int slot, const ToolView& tool,
                      const DispatchContext& context) const;
    Key keyOf(const QueuedLot& lot, int slot, const ToolView& tool,
              const DispatchContext& context) const;
    // Parts before `from` are known to be equal.
    bool before(const QueuedLot& lot, int slot, const ToolView& tool,
                const DispatchContext& context, const Key& best, std::size_t from = 0) const;
    const QueuedLot* bestLot(const GroupQueue& queue, const ToolView& tool,
                             const DispatchContext& context);
    // Sorts the lots the tool may take into candidates_.
    void rankQueue(const GroupQueue& queue, const ToolView& tool, const DispatchContext& context);
    bool formBatch(const DispatchContext& context, Job& job);
    // The batch of the step of `lead` from candidates_, as many lots as fit its maximum.
    void fillBatch(const Candidate& lead, const StepPlan& step, Job& job) const;

    std::vector<Part> parts_;
    // No part depends on the time: in a queue where no lot needs a setup, the best lot of a
    // slot is among the first to arrive there.
    bool timeless_ = true;
    // The leading parts that depend on the slot and the setup alone: for a lot that needs no
    // setup, the slot, and nothing else.
    std::size_t setup_parts_ = 0;
    // The setup time is a part: it depends on the step as well as the setup.
    bool setup_time_part_ = false;
    // Per setup + 1: the first lot of it that the slot scan numbered `scan` met.
    struct FirstOfSetup {
        uint64_t scan = 0;
        Ticks arrived = 0;
        int32_t route = 0, step = 0;
    };
    std::vector<FirstOfSetup> first_of_setup_;
    uint64_t slot_scan_ = 0;
    std::vector<Candidate> candidates_; // reused: no allocation once warm
    // options(): the best lot of each route step.
    StepMarks step_marks_;
    std::vector<Candidate> leads_;
    std::vector<StepWaiting> lead_waiting_; // by the order of leads_ before sorting
    std::vector<std::size_t> lead_order_;
    std::vector<std::pair<int32_t, int32_t>> tried_;
};

// The dispatch plug-in's order, for dispatch types 1 and 2 with -d: each slot as the plug-in
// orders it, slot 0 first, and lots that would break the tool's minimum run after all others.
// From that order the job is formed as RankedRule forms it from its keys: the first lot alone,
// or the batch of its step where the step batches and its minimum waits, else the next step's.
// Without the plug-in a slot keeps its order of arrival.
class PluginRule final : public DispatchRule {
public:
    // The rule of group `group`, whose order `plugin` gives (none: order of arrival).
    PluginRule(int32_t group, PluginLink* plugin) : group_(group), plugin_(plugin) {}
    bool choose(const GroupQueue& queue, const ToolView& tool, const DispatchContext& context,
                Job& job) override;
    void options(const GroupQueue& queue, const ToolView& tool, const DispatchContext& context,
                 std::size_t limit, std::vector<Job>& jobs,
                 std::vector<StepWaiting>& waiting) override;
    std::unique_ptr<DispatchRule> clone() const override {
        return std::make_unique<PluginRule>(*this);
    }
    // The plug-in orders a slot alike for every tool; only setups and dedications tell them
    // apart.
    bool sameForEveryTool(const GroupQueue& queue) const override {
        return queue.withSetup() == 0 && queue.dedicated() == 0;
    }

private:
    // Fills order_ with the lots the tool may take, in the order that decides.
    void order(const GroupQueue& queue, const ToolView& tool, const DispatchContext& context);
    // The batch of the step of order_[lead], its lots in order, as many as fit its maximum.
    void fillBatch(std::size_t lead, const StepPlan& step, Job& job) const;

    int32_t group_;
    PluginLink* plugin_;
    std::vector<const QueuedLot*> order_;
    std::vector<const QueuedLot*> last_; // would break the minimum run
    std::vector<int32_t> numbers_;       // one slot as the plug-in orders it
    std::vector<uint32_t> place_;        // by lot number: its place in its slot
    std::vector<std::pair<int32_t, int32_t>> tried_;
    // options(): the first lot of each route step in order_.
    StepMarks step_marks_;
    std::vector<std::size_t> leads_; // into order_
    std::vector<StepWaiting> lead_waiting_;
};

// The rule of a tool group, its FIFO or critical-ratio tie-breaker replaced as `ranking` says.
std::unique_ptr<DispatchRule> makeRule(const smt2020::ToolGroup& group, Settings::Ranking ranking);

} // namespace corvex::testbed
