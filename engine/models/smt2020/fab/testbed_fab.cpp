/*
 * Builds the engine's state from a model and moves lots through it: the kernel's loop hands events
 * to handle, which passes them on, and queue, stepDone and finish take a lot from step to step
 * until its route ends. Lots are numbered from 1 but stored from index 0, so access by number
 * subtracts one. While a decision is pending, runs and lot entry are refused. TestbedFab owns one
 * Engine, forwards calls to it and takes snapshots by copying it without what the owner attached.
 */
#include "models/smt2020/fab/testbed_fab.h"

#include "models/smt2020/fab/fab_engine.h"
#include "models/smt2020/files/static_figures.h"

#include <algorithm>

namespace corvex::testbed {

namespace {

// Streams by owner: lots and tools draw apart, so a change in one leaves the other's draws.
constexpr uint64_t kLotStream = 1; // tools draw from stream 2

// Products by index in the order parts name them first.
std::vector<std::string> productNames(const smt2020::Testbed& model) {
    // The search keeps the order of first sight and drops repeats: parts of products B, A, B give
    // B, A.
    std::vector<std::string> names;
    for (const smt2020::Part& part : model.parts)
        if (std::find(names.begin(), names.end(), part.product) == names.end())
            names.push_back(part.product);
    return names;
}

// Computed for a lot of 25 wafers, the same size planRoute uses for the remaining work.
std::vector<double> rawMinutes(const smt2020::Testbed& model) {
    std::vector<double> raw;
    for (std::size_t p = 0; p < model.parts.size(); ++p)
        raw.push_back(smt2020::rawProcessMinutes(model, static_cast<int32_t>(p), 25));
    return raw;
}

} // namespace

// The order of the body matters: routes, groups and tools must stand before the initial WIP is
// placed, because queue reads the step plans, adds to a group's queue and may look up a dedicated
// tool.
Engine::Engine(const smt2020::Testbed& model, const Settings& s)
    : settings(s), loop(s.total_minutes, s.warmup, TargetEvents::Left),
      product_names(productNames(model)), raw_minutes(rawMinutes(model)),
      results(s.warmup, s.sampling_interval, model.tool_groups.size()), parts_(model.parts),
      releases_(planReleases(model)), calendars_(planCalendars(model, s.uniform_whole_width)),
      setups_(model), transport_(model, s.uniform_whole_width, s.transport) {
    const std::vector<std::string>& products = product_names;
    for (const smt2020::Part& part : model.parts)
        part_product_.push_back(static_cast<int32_t>(
            std::find(products.begin(), products.end(), part.product) - products.begin()));
    for (const smt2020::Route& route : model.routes)
        routes_.push_back(planRoute(route, setups_, s.uniform_whole_width));
    for (std::size_t g = 0; g < model.tool_groups.size(); ++g) {
        const smt2020::ToolGroup& tg = model.tool_groups[g];
        GroupState group;
        group.name = tg.name;
        group.load = tg.load;
        group.unload = tg.unload;
        group.cascading = tg.cascading;
        group.wake_least_setup = tg.wake_least_setup;
        group.setup_group = tg.setup_group;
        group.rule = GroupRule(makeRule(tg, s.ranking));
        group.active_tools = tg.tools;
        // The group goes into the vector before its tools are made, since addTool is given only
        // the group's index.
        groups.push_back(std::move(group));
        for (int32_t k = 0; k < tg.tools; ++k)
            addTool(static_cast<int32_t>(g));
    }
    // The initial WIP waits at its steps; every group dispatches once at time 0.
    for (const smt2020::WipLot& w : model.wip) {
        const int32_t n = newLot(w.part, w.priority, w.wafers, w.start, w.due, w.name, true);
        // Set before queue, which takes the group, the setup and the remaining work from the lot's
        // step.
        lots[static_cast<std::size_t>(n - 1)].step = w.step;
        // Uses queue and not arrive, so nothing is dispatched until the whole WIP is in place.
        queue(n);
    }
    for (std::size_t g = 0; g < groups.size(); ++g)
        loop.events().push(0, Happening::Dispatch, static_cast<int32_t>(g), 0);
    // Just the first release of each order is pushed here; release() pushes each following one
    // when it has entered its lots.
    for (std::size_t o = 0; o < releases_.size(); ++o)
        if (releases_[o].more())
            loop.events().push(releases_[o].nextTime(), Happening::Release, static_cast<int32_t>(o),
                               0);
}

namespace {

// The kernel's loop sees the fab through these: a plain advance knows no marks, a run tells its
// owner of the marks, of lots that left and of the clock.
struct PlainHandlers {
    Engine& engine;
    void handle(const BasicEvent<Happening>& e) { engine.handle(e); }
    void warmupEnded() {}
    void percentPassed(int) {}
    void checkClock() { engine.checkClock(); }
};

struct RunHandlers {
    Engine& engine;
    RunHooks& hooks;
    void handle(const BasicEvent<Happening>& e) {
        // Noted before the event is handled, so lotsChanged is called once per event however many
        // lots it finished.
        const std::size_t finished = engine.finish_order.size();
        const bool limit = engine.lot_limit_reached;
        engine.handle(e);
        if (engine.finish_order.size() != finished || engine.lot_limit_reached != limit)
            hooks.lotsChanged();
    }
    void warmupEnded() { hooks.warmupEnded(); }
    void percentPassed(int percent) { hooks.percentPassed(percent); }
    void checkClock() { engine.checkClock(); }
};

} // namespace

// Does nothing while a decision is open, because the work that raised it may be half done:
// release, for one, can still have lots to enter.
void Engine::runUntil(Ticks until) {
    if (decision_pending)
        return;
    PlainHandlers handlers{*this};
    loop.advanceTo(handlers, until);
}

// The hooks of a run in progress take precedence; the pulse serves when there are none, as under
// runUntil.
void Engine::checkClock() {
    if (run_hooks != nullptr)
        run_hooks->checkClock();
    else if (pulse)
        pulse();
}

int32_t Engine::run(int32_t minutes, RunHooks& hooks) {
    if (decision_pending)
        return 0;
    RunHandlers handlers{*this, hooks};
    // Set only while the loop runs, since checkClock and queue take a non-null pointer to mean
    // there is an owner to ask.
    run_hooks = &hooks;
    const int32_t advanced = loop.run(handlers, minutes);
    run_hooks = nullptr;
    return advanced;
}

// The meaning of e.a depends on the kind: a lot's number for LotArrives, an order's index for
// Release, a group's index for Dispatch.
void Engine::handle(const BasicEvent<Happening>& e) {
    switch (e.kind) {
    case Happening::JobDone:
        jobDone(e.a, e.b);
        break;
    case Happening::ToolFree:
        toolFree(e.a, e.b);
        break;
    case Happening::ToolDown:
        calendarDue(e.a, e.b, e.time);
        break;
    case Happening::ToolUp:
        toolUp(e.a, e.b);
        break;
    case Happening::LotArrives:
        arrive(e.a);
        break;
    case Happening::Release:
        release(e.a);
        break;
    case Happening::Dispatch:
        dispatchGroup(e.a);
        break;
    }
    // Checked after the switch, so a decision raised by any kind of event is settled in this one
    // place.
    if (decision_pending)
        settle();
}

// Appends a lot and returns its number, its index plus one. The append can move the vector's
// storage, so a Lot reference taken before this call must not be used after it. The limit
// settings.max_lots is left to the caller; release and enterLot test it first.
int32_t Engine::newLot(int32_t part, int32_t priority, int32_t wafers, Ticks start, Ticks due,
                       std::string name, bool starting) {
    Lot lot;
    lot.part = part;
    lot.route = parts_[static_cast<std::size_t>(part)].route;
    lot.priority = priority;
    lot.wafers = wafers;
    lot.start = start;
    lot.due = due;
    const auto number = static_cast<int32_t>(lots.size() + 1);
    // Seeded by the run's seed and the lot's number, so what one lot draws does not shift the
    // draws of another.
    lot.rng = RandomStream(settings.seed, kLotStream, static_cast<uint64_t>(number));
    lots.push_back(lot);
    lot_names.push_back(std::move(name));
    ++released;
    ++in_fab;
    if (plugin != nullptr)
        plugin->lotEntered(number, lot.route, priority);
    // Lots of the initial WIP count in released and in_fab like others, but the results hear of
    // them through a call of their own.
    if (starting) {
        ++starting_wip;
        results.startingLot(now());
    } else {
        results.lotEntered(now(), wafers);
    }
    return number;
}

void Engine::release(int32_t order, int32_t from) {
    ReleasePlan& plan = releases_[static_cast<std::size_t>(order)];
    for (int32_t i = from; i < plan.lots_per_release; ++i) {
        if (lots.size() >= static_cast<std::size_t>(settings.max_lots)) {
            lot_limit_reached = true; // the order releases no more
            return;
        }
        const int32_t n = newLot(plan.part, plan.priority, plan.wafers, now(),
                                 now() + plan.allowance, plan.lotName(i));
        Lot& lot = lots[static_cast<std::size_t>(n - 1)];
        const RoutePlan& route = routes_[static_cast<std::size_t>(lot.route)];
        lot.step = firstPerformedStep(route, 0, lot.rng);
        // Sampling can skip every step; such a lot finishes at the moment of its release and is
        // never queued.
        if (lot.step >= static_cast<int32_t>(route.steps.size()))
            finish(n);
        else
            arrive(n);
        if (decision_pending) {
            leave({Continuation::Kind::Release, order, i + 1});
            return;
        }
        // Up to a thousand lots in one release: the clock is looked at between them.
        if (loop.clockCheckDue())
            checkClock();
    }
    // Raised before nextTime is asked, which reads it: with first = 100 and interval = 50, done =
    // 1 puts the second release at 150.
    ++plan.done;
    if (plan.more())
        loop.events().push(plan.nextTime(), Happening::Release, order, 0);
}

// Puts a lot into the queue of its step's group.
void Engine::queue(int32_t number) {
    Lot& lot = lots[static_cast<std::size_t>(number - 1)];
    const RoutePlan& route = routes_[static_cast<std::size_t>(lot.route)];
    const StepPlan& step = route.steps[static_cast<std::size_t>(lot.step)];
    lot.group = step.group;
    lot.state = LotState::Waiting;
    lot.queued_since = now();
    QueuedLot entry;
    entry.lot = number;
    entry.route = lot.route;
    entry.step = lot.step;
    entry.wafers = lot.wafers;
    entry.setup = step.setup;
    // The tie to a tool is passed on only at the dedicated step and while that tool is active, so
    // a lot is not bound to one taken out of use.
    if (lot.dedicated_step == lot.step && lot.dedicated_tool >= 0 &&
        tools[static_cast<std::size_t>(lot.dedicated_tool)].active)
        entry.dedicated_tool = lot.dedicated_tool;
    entry.arrived = now();
    entry.due = lot.due;
    entry.remaining = route.remaining[static_cast<std::size_t>(lot.step)];
    GroupQueue& q = groups[static_cast<std::size_t>(step.group)].queue;
    q.add(entry, slotOf(lot.priority));
    // Reported after the add, so the length includes this lot.
    results.queueLength(static_cast<std::size_t>(step.group), q.size(), now());
    // The tests before lotQueued guard the call: the owner is asked only if queues are watched and
    // a run is in progress. Its answer of true stops the loop.
    if (watch_queues && run_hooks != nullptr && loop.running() &&
        run_hooks->lotQueued(number, lot.step, step.group, q.size()))
        loop.stop();
    if (plugin != nullptr)
        plugin->lotQueued(number, step.group, slotOf(lot.priority), lot.step, now());
}

// Dispatches at once, as a tool of the group may be free to take the lot. The group is read after
// queue, which sets it.
void Engine::arrive(int32_t number) {
    queue(number);
    dispatchGroup(lots[static_cast<std::size_t>(number - 1)].group);
}

// The lot has finished its step: on to its next step, or out of the fab.
void Engine::stepDone(int32_t number) {
    Lot& lot = lots[static_cast<std::size_t>(number - 1)];
    ++lot_steps;
    const RoutePlan& route = routes_[static_cast<std::size_t>(lot.route)];
    // Taken before nextStep changes lot.step; both the results and the transport need the group
    // the lot is leaving.
    const int32_t from_group = route.steps[static_cast<std::size_t>(lot.step)].group;
    results.lotProcessed(static_cast<std::size_t>(from_group), now());
    lot.step = nextStep(route, lot);
    if (lot.step >= static_cast<int32_t>(route.steps.size())) {
        finish(number);
        return;
    }
    const int32_t to_group = route.steps[static_cast<std::size_t>(lot.step)].group;
    // Drawn from the lot's stream after the draws of nextStep. Swapping the two would change the
    // outcome for a given seed.
    const Ticks move = transport_.sample(from_group, to_group, lot.rng);
    lot.group = -1;
    // A move that takes no time arrives within the current event, without going through the event
    // queue.
    if (move <= 0) {
        arrive(number);
        return;
    }
    lot.state = LotState::Moving;
    loop.events().push(now() + move, Happening::LotArrives, number, 0);
}

// Ends lots that completed their route and released lots that skipped all of it. The length of
// finish_order is the count of finished lots, and RunHandlers compares it to notice new ones.
void Engine::finish(int32_t number) {
    Lot& lot = lots[static_cast<std::size_t>(number - 1)];
    lot.state = LotState::Done;
    lot.group = -1;
    lot.finish = now();
    finish_order.push_back(number);
    finished_wafers += lot.wafers;
    --in_fab;
    results.lotLeft(now(), lot.wafers, true);
    if (plugin != nullptr)
        plugin->lotLeft(number);
}

// Tests all its arguments before changing anything. A refusal returns 0, which no lot has as its
// number. The start may lie in the past but not after now.
int32_t Engine::enterLot(int32_t part, int32_t wafers, int32_t priority, int32_t step,
                         Ticks start) {
    if (decision_pending || part < 0 || static_cast<std::size_t>(part) >= parts_.size() ||
        wafers < 1 || wafers > 1000 || (priority != 10 && priority != 20 && priority != 30) ||
        start > now() || lots.size() >= static_cast<std::size_t>(settings.max_lots))
        return 0;
    const RoutePlan& route =
        routes_[static_cast<std::size_t>(parts_[static_cast<std::size_t>(part)].route)];
    if (step < 0 || step >= static_cast<int32_t>(route.steps.size()))
        return 0;
    // The remaining work is in ticks while allowanceFor takes minutes. The due date counts from
    // now and not from start: a lot with start 0, entered at 500 with an allowance of 1000, is due
    // at 1500.
    const Ticks allowance =
        allowanceFor(releases_, part, priority,
                     route.remaining[static_cast<std::size_t>(step)] / kTicksPerMinute);
    // The name carries the number newLot is about to give: with 41 lots present it is Lot_42.
    const int32_t n = newLot(part, priority, wafers, start, now() + allowance,
                             "Lot_" + std::to_string(lots.size() + 1));
    lots[static_cast<std::size_t>(n - 1)].step = step;
    arrive(n);
    // arrive may raise a decision here outside any event, where the check at the end of handle is
    // not reached.
    settle();
    return n;
}

bool Engine::changePriority(int32_t number, int32_t priority) {
    if (number < 1 || number > static_cast<int32_t>(lots.size()) ||
        (priority != 10 && priority != 20 && priority != 30))
        return false;
    Lot& lot = lots[static_cast<std::size_t>(number - 1)];
    if (lot.state == LotState::Done || lot.state == LotState::Scrapped)
        return false;
    lot.priority = priority;
    // Only a waiting lot stands in a queue and has to change its slot. For a lot in process or
    // moving, the new priority counts when queue next adds it.
    if (lot.state == LotState::Waiting)
        groups[static_cast<std::size_t>(lot.group)].queue.move(number, slotOf(priority));
    // The -1 tells the plug-in that the lot is in no queue.
    if (plugin != nullptr)
        plugin->priorityChanged(number, priority, lot.state == LotState::Waiting ? lot.group : -1);
    return true;
}

// Gives each plug-in group a rule object of its own, as the rule holds the group's index and the
// current link. Other groups keep the rule they have, so by_plugin and plugin must be set before
// the call.
void Engine::bindPluginRules() {
    for (std::size_t g = 0; g < groups.size(); ++g)
        if (groups[g].by_plugin) {
            groups[g].rule =
                GroupRule(std::make_unique<PluginRule>(static_cast<int32_t>(g), plugin));
            groups[g].ask_work = static_cast<int32_t>(decltype(loop)::kWorkPerClockCheck);
        }
}

// Replays the present state to a plug-in that starts from nothing. Lots come before queue entries,
// as when newLot is followed by queue, so the plug-in has heard of a lot before it is told where
// the lot waits. Needs a plug-in to be set.
void Engine::tellPlugin() {
    plugin->forgetLots();
    for (std::size_t i = 0; i < lots.size(); ++i)
        if (lots[i].state != LotState::Done && lots[i].state != LotState::Scrapped)
            plugin->lotEntered(static_cast<int32_t>(i + 1), lots[i].route, lots[i].priority);
    for (std::size_t g = 0; g < groups.size(); ++g)
        for (int s = 0; s < kSlots; ++s)
            for (const QueuedLot& q : groups[g].queue.slot(s))
                plugin->lotQueued(q.lot, static_cast<int32_t>(g), s, q.step, q.arrived);
}

// An unknown number gives a default LotInfo, not an error.
LotInfo Engine::lotInfo(int32_t number) const {
    LotInfo info;
    if (number < 1 || number > static_cast<int32_t>(lots.size()))
        return info;
    const Lot& lot = lots[static_cast<std::size_t>(number - 1)];
    info.number = number;
    info.name = lot_names[static_cast<std::size_t>(number - 1)];
    info.part = lot.part;
    info.product = part_product_[static_cast<std::size_t>(lot.part)];
    info.route = lot.route;
    info.priority = lot.priority;
    info.wafers = lot.wafers;
    info.step = lot.step;
    info.group = lot.group;
    // A moving lot has group -1, but its step is already the one it is heading for, so that step's
    // group is the destination.
    if (lot.state == LotState::Moving)
        info.bound = routes_[static_cast<std::size_t>(lot.route)]
                         .steps[static_cast<std::size_t>(lot.step)]
                         .group;
    // The cast holds only while LotInfo::State lists the same states in the same order as
    // LotState.
    info.state = static_cast<LotInfo::State>(lot.state);
    info.start = lot.start;
    info.due = lot.due;
    info.finish = lot.finish;
    return info;
}

// ---- the public face ----

TestbedFab::TestbedFab(const smt2020::Testbed& model, const Settings& settings)
    : engine_(std::make_unique<Engine>(model, settings)) {}
// Defaulted here, where Engine is complete, because unique_ptr needs the full type to delete it.
TestbedFab::~TestbedFab() = default;

int32_t TestbedFab::groupCount() const {
    return static_cast<int32_t>(engine_->groups.size());
}
// A group out of range makes at() throw std::out_of_range; toolCount, waiting and toolTimes do the
// same.
const std::string& TestbedFab::groupName(int32_t group) const {
    return engine_->groups.at(static_cast<std::size_t>(group)).name;
}
int32_t TestbedFab::toolCount(int32_t group) const {
    return engine_->groups.at(static_cast<std::size_t>(group)).active_tools;
}
bool TestbedFab::setToolCount(int32_t group, int32_t tools) {
    return engine_->setToolCount(group, tools);
}
void TestbedFab::setPulse(std::function<void()> pulse) {
    engine_->pulse = std::move(pulse);
}
void TestbedFab::setDispatchObserver(std::function<void(int32_t group, int32_t tool)> observer) {
    engine_->dispatch_observer = std::move(observer);
}
// The engine keeps the bare pointer and does not own the trace, so the trace must live as long as
// it is set. Null means no trace.
void TestbedFab::traceTo(results::Trace* trace, std::vector<int32_t> products) {
    engine_->trace = trace;
    engine_->trace_products = std::move(products);
}
void TestbedFab::traceToolsUpToNow() {
    if (engine_->trace != nullptr)
        engine_->traceToolsUpToNow();
}
void TestbedFab::setStartObserver(std::function<void(int32_t group, const Job& job)> observer) {
    engine_->start_observer = std::move(observer);
}
void TestbedFab::runUntil(Ticks until) {
    engine_->runUntil(until);
}
int32_t TestbedFab::run(int32_t minutes, RunHooks& hooks) {
    return engine_->run(minutes, hooks);
}
int64_t TestbedFab::elapsedMinutes() const {
    return engine_->loop.elapsedMinutes();
}
Ticks TestbedFab::total() const {
    return engine_->loop.total();
}
Ticks TestbedFab::warmupEnd() const {
    return engine_->loop.warmupEnd();
}
bool TestbedFab::warmupPassed() const {
    return engine_->loop.warmupPassed();
}
void TestbedFab::watchQueues(bool watch) {
    engine_->watch_queues = watch;
}
Ticks TestbedFab::now() const {
    return engine_->now();
}
// Groups are only added: a flag once set stays set when a later call leaves the group out. The
// link is kept by address and must outlive its use here. Rules are bound after the flags and the
// link are in place.
void TestbedFab::followPlugin(PluginLink& link, const std::vector<bool>& groups) {
    for (std::size_t g = 0; g < engine_->groups.size() && g < groups.size(); ++g)
        engine_->groups[g].by_plugin = engine_->groups[g].by_plugin || groups[g];
    engine_->plugin = &link;
    engine_->bindPluginRules();
    engine_->tellPlugin();
}
// A shorter list is filled up with false, so groups it does not reach are not handed over. A limit
// of 0 becomes 1.
void TestbedFab::handDecisions(std::vector<bool> groups, bool single_too, std::size_t limit) {
    groups.resize(engine_->groups.size(), false);
    engine_->deciding = std::move(groups);
    engine_->decide_single = single_too;
    engine_->decision_limit = std::max<std::size_t>(limit, 1);
}
// Null when no decision is open. The pointer leads into the engine, so read what is needed before
// calling decide.
const Decision* TestbedFab::decision() const {
    return engine_->decision_pending ? &engine_->decision : nullptr;
}
bool TestbedFab::decide(int32_t option) {
    return engine_->decide(option);
}

TestbedFab::Snapshot::Snapshot() = default;
TestbedFab::Snapshot::~Snapshot() = default;

namespace {

// What an owner attached to its fab: not part of the fab's state, so a snapshot leaves it out
// and a restore keeps the owner's.
struct Attached {
    std::function<void()> pulse;
    std::function<void(int32_t group, int32_t tool)> dispatch_observer;
    std::function<void(int32_t group, const Job& job)> start_observer;
    PluginLink* plugin = nullptr;
    results::Trace* trace = nullptr;
};

// A moved-from std::function has an unspecified value, so each is set to null explicitly;
// otherwise the engine might still seem to have an observer.
Attached detach(Engine& e) {
    Attached a{std::move(e.pulse), std::move(e.dispatch_observer), std::move(e.start_observer),
               e.plugin, e.trace};
    e.pulse = nullptr;
    e.dispatch_observer = nullptr;
    e.start_observer = nullptr;
    e.plugin = nullptr;
    e.trace = nullptr;
    return a;
}

void attach(Engine& e, Attached a) {
    e.pulse = std::move(a.pulse);
    e.dispatch_observer = std::move(a.dispatch_observer);
    e.start_observer = std::move(a.start_observer);
    e.plugin = a.plugin;
    e.trace = a.trace;
}

} // namespace

std::unique_ptr<TestbedFab::Snapshot> TestbedFab::snapshot() const {
    auto copy = std::make_unique<Snapshot>();
    // The whole engine is copied and only the copy is detached, so the running fab keeps its
    // observers and its plug-in.
    copy->engine_ = std::make_unique<Engine>(*engine_);
    detach(*copy->engine_);
    return copy;
}

void TestbedFab::restore(const Snapshot& snapshot) {
    // Taken off before the assignment, which would replace them with the snapshot's empty ones.
    // The snapshot itself is only copied from, so it can be restored again.
    Attached attached = detach(*engine_);
    *engine_ = *snapshot.engine_;
    // Must come before bindPluginRules, which hands engine_->plugin to the new rules.
    attach(*engine_, std::move(attached));
    // The snapshot's rules may know another fab's plug-in; the order each slot had is not
    // kept: the plug-in's queues start again in order of arrival.
    engine_->bindPluginRules();
    if (engine_->plugin != nullptr)
        engine_->tellPlugin();
}
int32_t TestbedFab::wip() const {
    return engine_->in_fab;
}
int32_t TestbedFab::waiting(int32_t group) const {
    return engine_->groups.at(static_cast<std::size_t>(group)).queue.size();
}
ToolTimes TestbedFab::groupTimes(int32_t group) const {
    return engine_->groupTimes(group);
}
// The tool is counted within its group; g.tools turns that into the engine-wide index.
ToolTimes TestbedFab::toolTimes(int32_t group, int32_t tool) const {
    const GroupState& g = engine_->groups.at(static_cast<std::size_t>(group));
    return engine_->tools[static_cast<std::size_t>(g.tools.at(static_cast<std::size_t>(tool)))]
        .timesAt(engine_->now());
}
int64_t TestbedFab::released() const {
    return engine_->released;
}
int64_t TestbedFab::finished() const {
    return static_cast<int64_t>(engine_->finish_order.size());
}

// The index counts from 0 in order of finishing and must be below finished(), as it is not checked
// here.
int32_t TestbedFab::finishedLot(int64_t index) const {
    return engine_->finish_order[static_cast<std::size_t>(index)];
}
int64_t TestbedFab::scrapped() const {
    return engine_->scrapped;
}
int64_t TestbedFab::finishedWafers() const {
    return engine_->finished_wafers;
}
uint64_t TestbedFab::events() const {
    return engine_->loop.eventsHandled();
}
int64_t TestbedFab::lotSteps() const {
    return engine_->lot_steps;
}
// finish keeps a lot's entry, so lots that have left count too, and the numbers from 1 to this
// count are the ones lot() knows.
int32_t TestbedFab::lotCount() const {
    return static_cast<int32_t>(engine_->lots.size());
}
LotInfo TestbedFab::lot(int32_t number) const {
    return engine_->lotInfo(number);
}
bool TestbedFab::changePriority(int32_t number, int32_t priority) {
    return engine_->changePriority(number, priority);
}
int32_t TestbedFab::enterLot(int32_t part, int32_t wafers, int32_t priority, int32_t step,
                             Ticks start) {
    return engine_->enterLot(part, wafers, priority, step, start);
}
bool TestbedFab::lotLimitReached() const {
    return engine_->lot_limit_reached;
}
const results::RunObserver& TestbedFab::results() const {
    return engine_->results;
}
const std::vector<std::string>& TestbedFab::productNames() const {
    return engine_->product_names;
}
double TestbedFab::rawMinutes(int32_t part) const {
    return engine_->raw_minutes.at(static_cast<std::size_t>(part));
}
int64_t TestbedFab::startingWip() const {
    return engine_->starting_wip;
}

} // namespace corvex::testbed
