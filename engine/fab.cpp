/*
 * Runs the fab as a discrete-event simulation: simulate takes events in time order, and their
 * handlers move lots and machines on and push the events that follow. A lot passes through
 * createLot, arrive, dispatch, startProcessing, onProcessDone and finishStep, then back to arrive
 * until retire takes it out. Machine events are cancelled by number: a handler ignores an event
 * whose number the machine no longer holds. A lot's list node is spliced between the queues,
 * parked_ and spare_, so the iterator in the lot stays valid. Times are in ticks, while callers
 * ask for whole minutes.
 */
#include "fab.h"
#include "reports/report_file.h"
#include "reports/report_text.h"

#include <algorithm>
#include <bit>
#include <cinttypes>
#include <cstdio>
#include <limits>

namespace corvex {

// Toolsets, machines and release rules are the subjects of events.
static_assert(kMaxToolsets - 1 <= kMaxEventSubject &&
              kMaxMachinesPerToolset - 1 <= kMaxEventSubject &&
              kMaxReleaseRules - 1 <= kMaxEventSubject);

namespace {

// Events between two looks at the wall clock while no plug-in call intervenes: one event then
// takes well under a microsecond, and a clock read costs tens of nanoseconds.
constexpr uint32_t kEventsPerClockCheck = 256;

// The numbering must agree with the rules, which serve the lowest non-empty slot first: priority 5
// gives slot 0, priority 0 slot 1 and priority -3 slot 2.
int32_t slotOf(int32_t priority) {
    return priority > 0 ? 0 : (priority == 0 ? 1 : 2);
}

std::string joinPath(const std::string& dir, const std::string& name) {
    if (dir.empty())
        return name;
    return dir.back() == '/' ? dir + name : dir + "/" + name;
}

// Rounds to the nearest whole percent and holds the result within 0 to 100; an empty window gives
// 0. For example 2 of 3 ticks gives 67.
int32_t percentOf(Ticks part, Ticks whole) {
    if (whole <= 0)
        return 0;
    const double p = 100.0 * static_cast<double>(part) / static_cast<double>(whole);
    return static_cast<int32_t>(std::clamp(std::lround(p), 0L, 100L));
}

} // namespace

std::unique_ptr<Fab> Fab::create(const Options& options, const std::string& input_dir,
                                 const std::string& output_dir, Messenger messenger) {
    FabModel model;
    const std::string& mset = options.machine_set_file;
    // The machine set is read first because parseRunSheet is given the number of toolsets.
    model.toolsets = parseMachineSet(readModelFile(joinPath(input_dir, mset), mset), mset);
    if (!options.lot_start_file.empty()) {
        const std::string& strt = options.lot_start_file;
        model.releases = parseLotStarts(readModelFile(joinPath(input_dir, strt), strt), strt);
    }
    for (const ReleaseRule& rule : model.releases) {
        // Rules may share a process, whose run sheet is then read once: rules for processes 7, 7
        // and 9 read 7.rs and 9.rs.
        const bool known = std::any_of(model.routes.begin(), model.routes.end(),
                                       [&](const auto& r) { return r.first == rule.process; });
        if (known)
            continue;
        const std::string name = std::to_string(rule.process) + ".rs";
        model.routes.emplace_back(rule.process,
                                  parseRunSheet(readModelFile(joinPath(input_dir, name), name),
                                                name, static_cast<int32_t>(model.toolsets.size())));
    }
    return std::make_unique<Fab>(options, std::move(model), input_dir, output_dir, messenger);
}

Fab::Fab(const Options& options, FabModel model, std::string input_dir, std::string output_dir,
         Messenger messenger)
    : options_(options), input_dir_(std::move(input_dir)), output_dir_(std::move(output_dir)),
      messenger_(messenger), rules_(std::move(model.releases)) {
    total_ = minutesToTicks(options_.total_minutes);
    warmup_ = minutesToTicks(options_.warmup_minutes);
    // A warm-up of 0 counts as already over, so passMarks takes no warm snapshot and the warm-up
    // drops out of next_mark_.
    warm_done_ = warmup_ == 0;
    events_.reserve(1024);

    toolsets_.reserve(model.toolsets.size());
    // setMachineCount writes to this table by toolset number, so the table needs its full size
    // before the first machine is made.
    machine_table_.resize(model.toolsets.size());
    for (const ToolsetSpec& file_entry : model.toolsets) {
        Toolset& ts = toolsets_.emplace_back();
        ts.name = file_entry.name;
        ts.dispatch_type = file_entry.dispatch_type;
        // A toolset with no mean time between failures does not break down: activate schedules no
        // failure for it, and its two distributions are not sampled.
        ts.fails = file_entry.mean_time_between_failures > 0;
        ts.time_to_failure = Distribution::exponential(file_entry.mean_time_between_failures);
        ts.time_to_repair = Distribution::exponential(file_entry.mean_time_to_repair);
    }
    // The first machines come in the same way as later additions: each gets its random stream,
    // becomes idle and has a first failure scheduled if its toolset fails. The dispatch at the end
    // of each call finds the queues still empty.
    for (std::size_t t = 0; t < model.toolsets.size(); ++t)
        setMachineCount(static_cast<int32_t>(t), model.toolsets[t].machines);
    for (const auto& [process, steps] : model.routes)
        setRoute(process, steps);

    rule_released_.assign(rules_.size(), 0);
    held_.assign(rules_.size(), HeldStarts{});
    // Only the first release of each rule is queued; onRelease pushes the next one as it handles
    // the last. A rule that starts at or after the end of the run gets no event.
    for (std::size_t r = 0; r < rules_.size(); ++r)
        if (rules_[r].first_start < total_)
            events_.push(rules_[r].first_start, EventKind::Release, static_cast<int32_t>(r), 0);
    updateNextMark();
}

std::string Fab::engineFolder() {
    static const int anchor = 0;
    return platform::folderOfAddress(&anchor);
}

// Hands the plug-in the machine table, the three queues of each toolset and the run sheets, and
// only then puts it to use. If loading fails, the fab is unchanged and dispatches as before.
bool Fab::attachPlugin(const std::string& folder, std::string& error) {
    auto plugin = std::make_unique<DispatchPlugin>();
    if (!plugin->load(folder)) {
        error = plugin->error();
        return false;
    }
    plugin->initMachines(machine_table_);
    // The plug-in is given the queues themselves and not copies, so toolsets_ must not be resized
    // afterwards.
    for (std::size_t t = 0; t < toolsets_.size(); ++t)
        for (int32_t s = 0; s < 3; ++s)
            plugin->registerQueue(toolsets_[t].queues[s], static_cast<int32_t>(t), s);
    plugin->updateRunSheets(run_sheets_, run_sheet_index_);
    // The rule keeps references to *plugin_ and lot_table_, and the lambda captures this. plugin_
    // is therefore set first, and the fab must stay at its address while the rule exists.
    plugin_ = std::move(plugin);
    plugin_rule_ = std::make_unique<PluginRule>(
        *plugin_,
        [this](int32_t t, int32_t slot) -> lot_queue& {
            return toolsets_[static_cast<std::size_t>(t)].queues[static_cast<std::size_t>(slot)];
        },
        lot_table_, options_.prio_list);
    return true;
}

// Builds the engine's Route and the plug-in's run_sheet from the same steps and keeps them at the
// same position in routes_ and run_sheets_. A known process is replaced in place, because lots
// store that position. The caller must not pass more steps than a run_sheet holds.
void Fab::setRoute(int32_t process, const std::vector<StepSpec>& specs) {
    Route route;
    route.process = process;
    run_sheet sheet{};
    sheet.reserved0 = process;
    sheet.reserved1 = static_cast<int32_t>(specs.size());
    for (std::size_t k = 0; k < specs.size(); ++k) {
        const StepSpec& s = specs[k];
        route.steps.push_back(
            {s.toolset, s.scrap_per_mille, Distribution::constant(s.per_lot), s.per_wafer});
        sheet.steps[k].toolset = s.toolset;
        // The sheet carries the time per lot in whole minutes, while the route above keeps it in
        // ticks for the simulation.
        sheet.steps[k].reserved0 = clampToInt32(ticksToMinutes(s.per_lot));
        sheet.steps[k].reserved1 = s.scrap_per_mille;
    }
    const int32_t position = routeOf(process);
    if (position >= 0) {
        routes_[static_cast<std::size_t>(position)] = std::move(route);
        run_sheets_[static_cast<std::size_t>(position)] = sheet;
    } else {
        // The size is read before the push_back below, so it is the position the new route is
        // about to take.
        run_sheet_index_[process] = static_cast<int32_t>(routes_.size());
        routes_.push_back(std::move(route));
        run_sheets_.push_back(sheet);
    }
}

// The position is good for both routes_ and run_sheets_; -1 means that no run sheet is loaded for
// the process.
int32_t Fab::routeOf(int32_t process) const {
    const auto it = run_sheet_index_.find(process);
    return it == run_sheet_index_.end() ? -1 : it->second;
}

// ---------------------------------------------------------------------------------------------
// Event loop

int32_t Fab::simulate(int32_t minutes) {
    // After the end of the run a call changes nothing, so the last recent-use window also stays
    // readable.
    if (elapsed_ >= options_.total_minutes)
        return 0;
    // Opens a new window, so that recentUse and recentMachineUse cover the time since this call
    // began.
    takeRecentSnapshot();
    // A negative request counts as 0, and the target is cut at the end of the run: at minute 90 of
    // 100, a request for 30 runs to 100 and returns 10.
    const int64_t target_minutes =
        std::min<int64_t>(elapsed_ + std::max(minutes, 0), options_.total_minutes);
    const Ticks target = minutesToTicks(target_minutes);
    stop_met_ = false;
    simulating_ = true;
    messenger_.restartYieldClock();
    for (;;) {
        const Ticks next = events_.nextTime();
        // A mark goes before an event of the same tick, so snapshots and progress messages see the
        // fab as it was before that event. The max keeps the clock from running backwards.
        if (next_mark_ <= std::min(next, target)) {
            now_ = std::max(now_, next_mark_);
            passMarks();
            continue;
        }
        // Events beyond the target stay queued for the next call.
        if (next > target)
            break;
        const Event e = events_.pop();
        // The clock is set before the handler runs, because the handlers date everything they do
        // by now_.
        now_ = e.time;
        handle(e);
        ++events_handled_;
        if (stop_met_)
            break;
        // dispatch sets this counter to 1 after a plug-in call, so the wall clock is then looked
        // at straight after the event that made the call.
        if (--events_to_clock_check_ == 0) {
            events_to_clock_check_ = kEventsPerClockCheck;
            messenger_.yieldIfDue();
        }
    }
    simulating_ = false;
    // Without a stop the clock runs on to the target even if the last event came earlier; after a
    // stop it stays at the event that met it.
    if (!stop_met_)
        now_ = std::max(now_, target);
    const int64_t reached = ticksToMinutes(now_);
    // The result is the difference between two whole-minute readings, so the results of successive
    // calls add up to elapsed_ with no rounding drift.
    const auto advanced = static_cast<int32_t>(reached - elapsed_);
    elapsed_ = reached;
    if (elapsed_ >= options_.total_minutes && !end_reported_) {
        end_reported_ = true;
        messenger_.status("End of the simulation time at minute " + std::to_string(elapsed_) +
                          ": " + std::to_string(finished_.size()) + " lots ready, WIP " +
                          std::to_string(wip_));
    }
    return advanced;
}

// The machine handlers also get the event's own number, which tells them whether the event is
// still the one the machine waits for.
void Fab::handle(const Event& e) {
    switch (e.kind) {
    case EventKind::ProcessDone:
        onProcessDone(e.a, e.b, e.order);
        break;
    case EventKind::MachineUp:
        onMachineUp(e.a, e.b, e.order);
        break;
    case EventKind::MachineFail:
        onMachineFail(e.a, e.b, e.order);
        break;
    case EventKind::Release:
        onRelease(e.a);
        break;
    case EventKind::MaintenanceDue: {
        // planMaintenance filed the minutes under the number of this event. The entry is used up
        // here, and setMaintenance then checks the machine against the present count, so a machine
        // removed since is reported and not taken down.
        const auto entry = maintenance_plan_.find(e.order);
        const int32_t minutes = entry->second;
        maintenance_plan_.erase(entry);
        setMaintenance(e.a, e.b, minutes);
        break;
    }
    }
}

// Keeps next_mark_ at the earlier of the next percent and the end of the warm-up, so the event
// loop has one time to compare. Rounding up keeps a percent from being reported early: in a run of
// 250 ticks, 1 percent is due at tick 3, not 2.
void Fab::updateNextMark() {
    next_percent_time_ =
        next_percent_ > 100 ? kNever : (total_ * next_percent_ + 99) / 100; // ceiling
    next_mark_ = std::min(next_percent_time_, warm_done_ ? kNever : warmup_);
}

// Time marks between events: the end of the warm-up and each whole percent of the run.
void Fab::passMarks() {
    if (!warm_done_ && warmup_ <= now_) {
        warm_done_ = true;
        takeWarmSnapshot();
    }
    // Several percents can fall on one tick: in a run of 50 ticks, 1 and 2 percent are both due at
    // tick 1. The formula must match the one in updateNextMark, or a mark could be due there but
    // not here and simulate would repeat it without end.
    while (next_percent_ <= 100 && (total_ * next_percent_ + 99) / 100 <= now_) {
        messenger_.progress(next_percent_, wip_);
        ++next_percent_;
    }
    updateNextMark();
}

// Used and capacity time of every toolset and machine now: the start of a usage window.
void Fab::markUsage(Ticks Toolset::*used, Ticks Toolset::*capacity, Ticks Machine::*machine_used) {
    // The member pointers let one loop write either the warm or the recent marks, which the use
    // figures later subtract from the running totals. The sum runs over all entries of ts.machines
    // and not just the first ts.count, so the past work of removed machines stays in it.
    for (Toolset& ts : toolsets_) {
        ts.*capacity = ts.capacityUpTo(now_);
        ts.*used = 0;
        for (Machine& m : ts.machines) {
            m.*machine_used = m.usedUpTo(now_);
            ts.*used += m.*machine_used;
        }
    }
}

// Starts the output counts afresh at the end of the warm-up. finished_ is left alone, so lots
// completed earlier remain in the list of outputs.
void Fab::takeWarmSnapshot() {
    out_lots_ = 0;
    out_wafers_ = 0;
    markUsage(&Toolset::warm_used, &Toolset::warm_capacity, &Machine::warm_used);
}

void Fab::takeRecentSnapshot() {
    markUsage(&Toolset::recent_used, &Toolset::recent_capacity, &Machine::recent_used);
    recent_since_ = now_;
}

// ---------------------------------------------------------------------------------------------
// Lots

int32_t Fab::enterLot(const NewLot& request) {
    // The first check that fails gives the message. The step check relies on the route check
    // before it, as it indexes routes_. A refusal leaves the fab unchanged and returns 0, which
    // cannot be a lot number since these start at 1.
    const int32_t route = routeOf(request.process);
    std::string refusal;
    if (route < 0)
        refusal = "no run sheet is loaded for process " + std::to_string(request.process);
    else if (request.wafers < 1 || request.wafers > kMaxWafers)
        refusal = "the wafer count must be 1 to " + std::to_string(kMaxWafers);
    else if (request.step < 0 ||
             request.step >=
                 static_cast<int32_t>(routes_[static_cast<std::size_t>(route)].steps.size()))
        refusal = "process " + std::to_string(request.process) + " has no step " +
                  std::to_string(request.step);
    else if (request.product < 0)
        refusal = "the product must be 0 or more";
    else if (request.priority < kMinPriority)
        refusal = "the priority must be " + std::to_string(kMinPriority) + " or more";
    else if (request.flow_factor_x10 < 0 || request.flow_factor_x10 > kMaxFlowFactorX10)
        refusal = "the flow factor must be 0 to " + std::to_string(kMaxFlowFactorX10 / 10);
    else if (request.start > now_) // its cycle time would come out negative
        refusal = "the start time lies after minute " + std::to_string(ticksToMinutes(now_));
    else if (request.start < earliestStart())
        refusal = "the start time lies before minute " +
                  std::to_string(ticksToMinutes(earliestStart())) +
                  "; the lot's age at the end of the run would not fit a lot-status file";
    else if (lots_.size() >= static_cast<std::size_t>(kMaxLots))
        refusal = "the run already holds " + std::to_string(kMaxLots) + " lots";
    if (!refusal.empty()) {
        messenger_.status("Lot not entered: " + refusal);
        return 0;
    }
    return createLot(request, route);
}

// Takes a request as it is, so the caller must have made sure of the route, the step and the lot
// limit. The lot's number is its position in lots_ plus 1.
int32_t Fab::createLot(const NewLot& request, int32_t route) {
    const auto index = static_cast<int32_t>(lots_.size());
    Lot lot;
    lot.number = index + 1;
    lot.process = request.process;
    lot.route = route;
    lot.product = request.product;
    lot.wafers = request.wafers;
    lot.priority = request.priority;
    lot.attribute = request.attribute;
    lot.step = request.step;
    lot.flow_factor_x10 = request.flow_factor_x10;
    lot.save = request.save;
    lot.start = request.start;
    // Each lot draws from its own stream, so its times and scrap do not depend on the order in
    // which lots are handled. The second argument is 1 for lots and 2 plus the toolset for
    // machines, which keeps the two kinds apart.
    lot.rng = RandomStream(options_.seed, 1, static_cast<uint64_t>(lot.number));
    // A node left by a retired lot is reused if there is one. Either way the node ends up last in
    // parked_, which the std::prev below relies on.
    if (spare_.empty())
        parked_.emplace_back();
    else
        parked_.splice(parked_.end(), spare_, spare_.begin());
    lot.node = std::prev(parked_.end());
    *lot.node = lot_type{};
    lot.node->lot_id = lot.number;
    lot.node->run_sheet_no = lot.process;
    lot.node->step = lot.step;
    lot_data& data = lot_table_[lot.number];
    data = lot_data{};
    data.route_length = static_cast<int32_t>(routes_[static_cast<std::size_t>(route)].steps.size());
    data.attribute = lot.attribute;
    // The lot points into lot_table_, so the entry has to stay in place until retire clears the
    // pointer and erases it.
    lot.data = &data;
    lots_.push_back(lot);
    ++wip_;
    // The lot must already be in lots_ and counted, because arrive finds it by index and may start
    // it on a machine at once.
    arrive(index);
    return index + 1;
}

void Fab::onRelease(int32_t r) {
    const ReleaseRule& rule = rules_[static_cast<std::size_t>(r)];
    const int64_t release = rule_released_[static_cast<std::size_t>(r)]++;
    // A new start cannot overtake held ones: retire and changeWipLimit let those in as soon as
    // there is room, so room here means that none are held.
    if (wip_ < wip_limit_)
        releaseFromRule(r);
    else
        hold(r, release);
    const int64_t released = release + 1;
    if (rule.lots == 0 || released < rule.lots) {
        // Due times are counted from the first start and not from the last entry, so a held start
        // does not shift the later ones. With a first start of 10 and an interval of 5, releases
        // 0, 1 and 2 are due at 10, 15 and 20.
        const Ticks next = rule.first_start + rule.interval * released;
        if (next < total_)
            events_.push(next, EventKind::Release, r, 0);
    }
}

bool Fab::lotLimitReached() {
    // Finished lots stay in lots_ and count towards the limit, so lots leaving the fab make no
    // room under it.
    if (lots_.size() < static_cast<std::size_t>(kMaxLots))
        return false;
    if (!lot_limit_reported_)
        messenger_.status("Releases stopped: the run holds " + std::to_string(kMaxLots) + " lots");
    lot_limit_reported_ = true;
    return true;
}

void Fab::releaseFromRule(int32_t r) {
    if (lotLimitReached())
        return;
    const ReleaseRule& rule = rules_[static_cast<std::size_t>(r)];
    NewLot release;
    release.process = rule.process;
    release.product = rule.product;
    release.wafers = rule.wafers;
    release.priority = rule.priority;
    release.attribute = rule.attribute;
    release.flow_factor_x10 = rule.flow_factor_x10;
    // A held start begins its cycle time when it enters the fab, not when it was due.
    release.start = now_;
    createLot(release, routeOf(rule.process));
}

Fab::HeldKey Fab::heldKey(int32_t r, int64_t release) const {
    const ReleaseRule& rule = rules_[static_cast<std::size_t>(r)];
    const Ticks due = rule.first_start + rule.interval * release;
    // The second time is when the event of this release was pushed: at the release before it, or
    // ahead of the run for release 0, hence the lowest value. With a first start of 10 and an
    // interval of 5, release 2 has the times 20 and 15.
    const Ticks scheduled = release == 0 ? std::numeric_limits<Ticks>::min() : due - rule.interval;
    return {due, scheduled, release, r};
}

// The held starts of a rule are consecutive, so the oldest number and a count describe them, and
// held_order_ has one key per rule. Holding releases 4, 5 and 6 leaves oldest 4, count 3 and the
// key of release 4.
void Fab::hold(int32_t r, int64_t release) {
    HeldStarts& held = held_[static_cast<std::size_t>(r)];
    if (held.count++ == 0) {
        held.oldest = release;
        held_order_.insert(heldKey(r, release));
    }
}

bool Fab::releaseOneHeld() {
    if (held_order_.empty() || wip_ >= wip_limit_)
        return false;
    if (lotLimitReached()) { // none of them can ever enter
        held_order_.clear();
        std::fill(held_.begin(), held_.end(), HeldStarts{});
        return false;
    }
    auto oldest = held_order_.extract(held_order_.begin());
    const int32_t r = oldest.value().rule;
    HeldStarts& held = held_[static_cast<std::size_t>(r)];
    // Moves the rule's key on to its next held start: with oldest 4 and count 3, the count becomes
    // 2 and the key that of release 5. When none is left the key is not put back, and hold sets a
    // new one.
    if (--held.count > 0) {
        oldest.value() = heldKey(r, ++held.oldest);
        held_order_.insert(std::move(oldest));
    }
    releaseFromRule(r);
    return true;
}

void Fab::releaseHeld() {
    while (releaseOneHeld()) {
    }
}

// The node must be in parked_, where it is for a new lot, one off a machine and a stored one. The
// entry time is set afresh, also for a lot that comes back from storage.
void Fab::enqueue(int32_t index) {
    Lot& lot = lots_[static_cast<std::size_t>(index)];
    Toolset& ts = toolsets_[static_cast<std::size_t>(lot.toolset)];
    lot.state = LotState::Waiting;
    lot.machine = -1;
    lot.data->queue_entry_time = clampToInt32(ticksToMinutes(now_));
    lot_queue& queue = ts.queues[slotOf(lot.priority)];
    queue.splice(queue.end(), parked_, lot.node);
}

// The stop test stands between queueing and dispatching, so a buffer stop counts the newcomer even
// if an idle machine takes it at once.
void Fab::arrive(int32_t index) {
    Lot& lot = lots_[static_cast<std::size_t>(index)];
    const Route& route = routes_[static_cast<std::size_t>(lot.route)];
    const int32_t t = route.steps[static_cast<std::size_t>(lot.step)].toolset;
    lot.toolset = t;
    lot.node->step = lot.step;
    enqueue(index);
    // Lots entered between calls of simulate do not meet a stop point.
    if (simulating_ && stop_.mode != 0) {
        const Toolset& ts = toolsets_[static_cast<std::size_t>(t)];
        std::string met;
        if (stop_.mode == 1 && lot.number == stop_.a && lot.step == stop_.b)
            met = "lot " + std::to_string(lot.number) + " reached step " + std::to_string(lot.step);
        else if (stop_.mode == 2 && lot.process == stop_.a && lot.step == stop_.b)
            met = "lot " + std::to_string(lot.number) + " of process " +
                  std::to_string(lot.process) + " reached step " + std::to_string(lot.step);
        else if (stop_.mode == 3 && t == stop_.a && ts.waiting() >= stop_.b)
            met = "the buffer of toolset " + std::to_string(t) + " reached " +
                  std::to_string(ts.waiting()) + " lots";
        if (!met.empty()) {
            // The stop point is used up by its first match. The event in progress is still
            // completed, including the dispatch below, before simulate leaves its loop.
            stop_ = {};
            stop_met_ = true;
            messenger_.status("Stop point met at minute " + std::to_string(ticksToMinutes(now_)) +
                              ": " + met);
        }
    }
    if (toolsets_[static_cast<std::size_t>(t)].idle > 0)
        dispatch(t);
}

void Fab::finishStep(int32_t index) {
    Lot& lot = lots_[static_cast<std::size_t>(index)];
    const Route& route = routes_[static_cast<std::size_t>(lot.route)];
    const auto steps = static_cast<int32_t>(route.steps.size());
    if (lot.step < steps) {
        const int32_t scrap = route.steps[static_cast<std::size_t>(lot.step)].scrap_per_mille;
        // At 5 per mille a draw of 0.004 gives 4 and scraps the lot, while 0.006 gives 6 and keeps
        // it. A step without scrap uses no random number.
        if (scrap > 0 && lot.rng.uniform() * 1000.0 < scrap) {
            retire(index, LotState::Scrapped);
            return;
        }
    }
    ++lot.step;
    if (lot.step >= steps) {
        retire(index, LotState::Ready);
        return;
    }
    arrive(index);
}

// Takes a lot that is off its machine out of the fab; its node must be in parked_, where dispatch
// put it. The lot itself stays in lots_ for queries and reports.
void Fab::retire(int32_t index, LotState state) {
    Lot& lot = lots_[static_cast<std::size_t>(index)];
    lot.state = state;
    lot.finish = now_;
    lot.machine = -1;
    lot.data = nullptr;
    lot_table_.erase(lot.number);
    spare_.splice(spare_.end(), parked_, lot.node);
    lot.node = spare_.end();
    --wip_;
    if (state == LotState::Ready) {
        finished_.push_back(index);
        // finished_ takes lots ready during the warm-up too, while these counts start at its end.
        // Scrapped lots enter neither.
        if (lot.finish >= warmup_) {
            ++out_lots_;
            out_wafers_ += lot.wafers;
        }
        if (messenger_.listening())
            sendLotReady(lot);
    }
    // This comes last because wip_ must already be lowered, and because new lots are added to
    // lots_, which could leave the reference lot dangling.
    releaseHeld();
}

// ---------------------------------------------------------------------------------------------
// Machines and the dispatch decision

void Fab::setIdle(Toolset& ts, int32_t m) {
    // Each word holds 64 machines: machine 70 is bit 6 of word 1. ts.idle counts the set bits, so
    // this may be called only while the machine's bit is clear, and clearIdle only while it is
    // set.
    ts.idle_bits[static_cast<std::size_t>(m) >> 6] |= uint64_t{1} << (m & 63);
    ++ts.idle;
}

void Fab::clearIdle(Toolset& ts, int32_t m) {
    ts.idle_bits[static_cast<std::size_t>(m) >> 6] &= ~(uint64_t{1} << (m & 63));
    --ts.idle;
}

// The lowest-numbered idle machine, so that machine 0 is the busiest as operators expect.
int32_t Fab::firstIdle(const Toolset& ts) {
    // With word 0 empty and bit 6 the lowest one set in word 1, the result is 64 + 6 = 70.
    for (std::size_t w = 0; w < ts.idle_bits.size(); ++w)
        if (ts.idle_bits[w] != 0)
            return static_cast<int32_t>(w * 64 + std::countr_zero(ts.idle_bits[w]));
    return -1;
}

// Setup-aware or batching rules plug in here as further DispatchRule implementations.
void Fab::dispatch(int32_t t) {
    Toolset& ts = toolsets_[static_cast<std::size_t>(t)];
    DispatchRule& rule = plugin_rule_ && usesPlugin(ts.dispatch_type)
                             ? static_cast<DispatchRule&>(*plugin_rule_)
                             : static_cast<DispatchRule&>(fifo_rule_);
    // Each pass starts one lot, until no machine is idle or the rule answers with lot 0. Several
    // machines can be filled in one call, for instance after setMachineCount has added some.
    while (ts.idle > 0) {
        const int32_t m = firstIdle(ts);
        const DispatchJob job = rule.choose({t, ts.dispatch_type, m, now_, ts.queues});
        if (job.called_out)
            events_to_clock_check_ = 1;
        if (job.lot == 0)
            return;
        Lot& lot = lots_[static_cast<std::size_t>(job.lot - 1)];
        // job.slot must name the queue that holds the node. The lot leaves it here so that it no
        // longer counts as waiting, and its node rests in parked_ while a machine has the lot.
        parked_.splice(parked_.end(), ts.queues[static_cast<std::size_t>(job.slot)], lot.node);
        if (observer_)
            observer_(t, job.lot);
        // Without this the next pass would pick the same machine again.
        clearIdle(ts, m);
        startProcessing(t, m, job.lot - 1);
    }
}

Ticks Fab::setupTime(const Machine&, const Step&) const {
    return 0;
}

void Fab::startProcessing(int32_t t, int32_t m, int32_t index) {
    Lot& lot = lots_[static_cast<std::size_t>(index)];
    Machine& mc = toolsets_[static_cast<std::size_t>(t)].machines[static_cast<std::size_t>(m)];
    const Step& step = routes_[static_cast<std::size_t>(lot.route)].steps[static_cast<std::size_t>(
        std::min<int32_t>(
            lot.step,
            static_cast<int32_t>(routes_[static_cast<std::size_t>(lot.route)].steps.size()) - 1))];
    // With 100 ticks per lot, 4 per wafer and 25 wafers, the lot takes 200 ticks.
    const Ticks duration =
        setupTime(mc, step) + step.lot_time.sample(lot.rng) + step.per_wafer * lot.wafers;
    lot.state = LotState::InProcess;
    lot.machine = m;
    mc.state = Machine::State::Busy;
    mc.lot = index;
    mc.busy_since = now_;
    mc.busy_until = now_ + duration;
    // The machine keeps the number of its latest event, and onProcessDone accepts no other.
    mc.event = events_.push(mc.busy_until, EventKind::ProcessDone, t, m);
}

// Books the time since busy_since on the machine and on its lot. An interrupted lot is booked in
// parts, 30 ticks before a failure and 70 after it making 100, without the repair. The caller must
// then end the busy state, or the span would be counted twice.
void Fab::closeBusy(Machine& mc) {
    const Ticks span = now_ - mc.busy_since;
    mc.busy_total += span;
    lots_[static_cast<std::size_t>(mc.lot)].processed += span;
}

void Fab::onProcessDone(int32_t t, int32_t m, EventNumber event) {
    Machine& mc = toolsets_[static_cast<std::size_t>(t)].machines[static_cast<std::size_t>(m)];
    // After a breakdown the old completion event is still in the queue; the machine has since
    // taken a newer event number, so the old one is passed over here.
    if (mc.event != event || mc.state != Machine::State::Busy)
        return;
    closeBusy(mc);
    const int32_t lot = mc.lot;
    // The lot is detached before machineFree, which may put a new lot on the machine or take it
    // down; onMachineUp would otherwise resume the finished lot.
    mc.lot = -1;
    machineFree(t, m);
    // The freed machine chooses first and the finished lot moves on afterwards, so a lot that
    // returns to the same toolset does not compete for this choice.
    finishStep(lot);
}

void Fab::machineFree(int32_t t, int32_t m) {
    Toolset& ts = toolsets_[static_cast<std::size_t>(t)];
    Machine& mc = ts.machines[static_cast<std::size_t>(m)];
    // Maintenance goes before retirement: a machine due for both goes down now and retires when
    // onMachineUp brings it back here.
    if (mc.pending_maintenance > 0) {
        const Ticks duration = mc.pending_maintenance;
        mc.pending_maintenance = 0;
        goDown(t, m, duration, false);
        return;
    }
    if (mc.retiring) {
        mc.retiring = false;
        mc.state = Machine::State::Retired;
        return;
    }
    mc.state = Machine::State::Idle;
    setIdle(ts, m);
    dispatch(t);
}

// The caller must already have cleared the idle bit or closed the busy time. Storing the new event
// number also cancels a completion event still in the queue.
void Fab::goDown(int32_t t, int32_t m, Ticks duration, bool failure) {
    Machine& mc = toolsets_[static_cast<std::size_t>(t)].machines[static_cast<std::size_t>(m)];
    mc.state = Machine::State::Down;
    mc.down_since = now_;
    mc.failed = failure;
    mc.event = events_.push(now_ + duration, EventKind::MachineUp, t, m);
}

void Fab::onMachineUp(int32_t t, int32_t m, EventNumber event) {
    Toolset& ts = toolsets_[static_cast<std::size_t>(t)];
    Machine& mc = ts.machines[static_cast<std::size_t>(m)];
    if (mc.event != event || mc.state != Machine::State::Down)
        return;
    mc.down_total += now_ - mc.down_since;
    // Only the end of a repair draws the next failure. Maintenance leaves the failure event in the
    // queue, so drawing here as well would replace it.
    if (mc.failed && ts.fails)
        scheduleFailure(t, m);
    mc.failed = false;
    if (mc.lot >= 0) { // resume the interrupted lot
        mc.state = Machine::State::Busy;
        mc.busy_since = now_;
        // The lot needs only what was left at the breakdown. Maintenance or retirement that is
        // pending waits until it is done, since machineFree is not reached.
        mc.busy_until = now_ + mc.remaining;
        mc.event = events_.push(mc.busy_until, EventKind::ProcessDone, t, m);
        return;
    }
    machineFree(t, m);
}

void Fab::scheduleFailure(int32_t t, int32_t m) {
    Toolset& ts = toolsets_[static_cast<std::size_t>(t)];
    Machine& mc = ts.machines[static_cast<std::size_t>(m)];
    // The time to failure runs from now whether the machine works or not. The new number replaces
    // the old one, so an earlier failure event for this machine no longer counts.
    mc.fail_event =
        events_.push(now_ + ts.time_to_failure.sample(mc.rng), EventKind::MachineFail, t, m);
}

// A breakdown interrupts the lot in process; it resumes after the repair.
void Fab::onMachineFail(int32_t t, int32_t m, EventNumber event) {
    Toolset& ts = toolsets_[static_cast<std::size_t>(t)];
    Machine& mc = ts.machines[static_cast<std::size_t>(m)];
    // A machine that retired and came back has a newer failure event, so the one from its earlier
    // service is ignored.
    if (mc.fail_event != event || mc.state == Machine::State::Retired)
        return;
    switch (mc.state) {
    case Machine::State::Down: // already down for maintenance: this failure is skipped
        scheduleFailure(t, m);
        return;
    case Machine::State::Idle:
        clearIdle(ts, m);
        break;
    case Machine::State::Busy:
        // A lot due at 200 that is interrupted at 130 has 70 ticks left. A repair of 50 brings the
        // machine up at 180, and the lot is then done at 250; the old event at 200 is ignored.
        closeBusy(mc);
        mc.remaining = mc.busy_until - now_;
        break;
    case Machine::State::Retired:
        return;
    }
    goDown(t, m, ts.time_to_repair.sample(mc.rng), true);
}

// Puts a new or retired machine into service. It does not dispatch; setMachineCount does that once
// all its changes are made.
void Fab::activate(int32_t t, int32_t m) {
    Toolset& ts = toolsets_[static_cast<std::size_t>(t)];
    Machine& mc = ts.machines[static_cast<std::size_t>(m)];
    mc.state = Machine::State::Idle;
    mc.retiring = false;
    setIdle(ts, m);
    if (ts.fails)
        scheduleFailure(t, m);
}

int32_t Fab::setMachineCount(int32_t t, int32_t count) {
    if (t < 0 || t >= toolsetCount() || count < 1 || count > kMaxMachinesPerToolset)
        return -2;
    Toolset& ts = toolsets_[static_cast<std::size_t>(t)];
    // The capacity so far is booked before ts.count changes, so that the new count applies from
    // now on and not to the past.
    ts.capacity_total = ts.capacityUpTo(now_);
    ts.capacity_since = now_;
    // Going from 5 machines to 3 deals with machines 3 and 4. An idle one retires at once; one
    // that is busy or down is marked and retires in machineFree.
    for (int32_t m = count; m < ts.count; ++m) {
        Machine& mc = ts.machines[static_cast<std::size_t>(m)];
        if (mc.state == Machine::State::Idle) {
            clearIdle(ts, m);
            mc.state = Machine::State::Retired;
        } else {
            mc.retiring = true;
        }
    }
    for (int32_t m = ts.count; m < count; ++m) {
        if (m < static_cast<int32_t>(ts.machines.size())) {
            Machine& mc = ts.machines[static_cast<std::size_t>(m)];
            // A machine still finishing its lot or repair just loses its retiring mark, while a
            // retired one is started again with its totals and random stream carried on.
            if (mc.state == Machine::State::Retired)
                activate(t, m);
            else
                mc.retiring = false;
        } else {
            Machine& mc = ts.machines.emplace_back();
            mc.rng =
                RandomStream(options_.seed, 2 + static_cast<uint64_t>(t), static_cast<uint64_t>(m));
            // One word serves 64 machines: 64 need one word and 65 need two. The resize must come
            // before activate, which sets the machine's bit.
            ts.idle_bits.resize((ts.machines.size() + 63) / 64, 0);
            activate(t, m);
        }
    }
    ts.count = count;
    machine_table_[static_cast<std::size_t>(t)].assign(static_cast<std::size_t>(count), 1);
    // Lots may be waiting for the machines just added.
    dispatch(t);
    return 0;
}

void Fab::applyMaintenance(int32_t t, int32_t m, Ticks duration) {
    Toolset& ts = toolsets_[static_cast<std::size_t>(t)];
    Machine& mc = ts.machines[static_cast<std::size_t>(m)];
    if (mc.state == Machine::State::Idle) {
        clearIdle(ts, m);
        goDown(t, m, duration, false);
    } else {
        // There is one pending duration, so a later request replaces an earlier one: 30 and then
        // 60 minutes on a busy machine give one downtime of 60.
        mc.pending_maintenance = duration; // after the current lot or repair
    }
}

void Fab::setMaintenance(int32_t t, int32_t m, int32_t minutes) {
    if (t < 0 || t >= toolsetCount() || m < 0 ||
        m >= toolsets_[static_cast<std::size_t>(t)].count || minutes <= 0) {
        messenger_.status("Machine downtime not set: toolset " + std::to_string(t) + " machine " +
                          std::to_string(m) + " for " + std::to_string(minutes) +
                          " minutes is outside the fab");
        return;
    }
    applyMaintenance(t, m, minutesToTicks(minutes));
}

void Fab::planMaintenance(int32_t t, int32_t m, Ticks at, int32_t minutes) {
    // A time in the past is moved up to now. The event number is the key under which the handler
    // finds the minutes; toolset and machine are checked when the event falls due.
    maintenance_plan_[events_.push(std::max(at, now_), EventKind::MaintenanceDue, t, m)] = minutes;
}

// ---------------------------------------------------------------------------------------------
// Queries and changes between intervals

const Lot* Fab::lot(int32_t number) const {
    if (number < 1 || number > static_cast<int32_t>(lots_.size()))
        return nullptr;
    // The pointer must not be kept across calls that add lots, as lots_ may then move its
    // elements.
    return &lots_[static_cast<std::size_t>(number - 1)];
}

int32_t Fab::bufferSize(int32_t t) const {
    if (t < 0 || t >= toolsetCount())
        return 0;
    return toolsets_[static_cast<std::size_t>(t)].waiting();
}

void Fab::reportOutput(int32_t index) const {
    if (index < 0 || index >= outputCount())
        return;
    sendLotReady(lots_[static_cast<std::size_t>(finished_[static_cast<std::size_t>(index)])]);
}

void Fab::sendLotReady(const Lot& lot) const {
    // The longest message fits: 44 characters of text, two 32-bit numbers of up to 11 and two
    // 64-bit ones of up to 20 make 106.
    char text[160];
    std::snprintf(text, sizeof text,
                  "Lot %d product %d ready at %" PRId64 " min, cycle time %" PRId64 " min",
                  lot.number, lot.product, ticksToMinutes(lot.finish),
                  ticksToMinutes(lot.finish - lot.start));
    messenger_.lotReady(text);
}

// Use since the end of the warm-up, and 0 until then. If used time went from 300 to 900 and
// capacity from 400 to 1200, 600 of 800 gives 75.
int32_t Fab::lastUse(int32_t t) const {
    if (t < 0 || t >= toolsetCount() || now_ <= warmup_)
        return 0;
    const Toolset& ts = toolsets_[static_cast<std::size_t>(t)];
    return percentOf(ts.usedUpTo(now_) - ts.warm_used, ts.capacityUpTo(now_) - ts.warm_capacity);
}

int32_t Fab::recentUse(int32_t t) const {
    if (t < 0 || t >= toolsetCount())
        return 0;
    const Toolset& ts = toolsets_[static_cast<std::size_t>(t)];
    return percentOf(ts.usedUpTo(now_) - ts.recent_used,
                     ts.capacityUpTo(now_) - ts.recent_capacity);
}

int32_t Fab::recentMachineUse(int32_t t, int32_t m) const {
    // The bound is the size of ts.machines and not ts.count, so a machine removed during the
    // window can still be asked about.
    if (t < 0 || t >= toolsetCount() || m < 0 ||
        m >= static_cast<int32_t>(toolsets_[static_cast<std::size_t>(t)].machines.size()))
        return 0;
    const Toolset& ts = toolsets_[static_cast<std::size_t>(t)];
    const Machine& mc = ts.machines[static_cast<std::size_t>(m)];
    // The divisor is the whole window, also for a machine that joined partway through it.
    return percentOf(mc.usedUpTo(now_) - mc.recent_used, now_ - recent_since_);
}

int32_t Fab::findLot(int32_t number) const {
    const Lot* l = lot(number);
    if (l == nullptr)
        return kFindUnknown;
    // A lot interrupted by a breakdown is still InProcess, so it is found at its toolset.
    switch (l->state) {
    case LotState::Waiting:
    case LotState::InProcess:
        return l->toolset;
    case LotState::Stored:
        return kFindStored;
    case LotState::Ready:
        return kFindReady;
    case LotState::Scrapped:
        return kFindScrapped;
    }
    return kFindUnknown;
}

void Fab::changePriority(int32_t number, int32_t priority) {
    const Lot* l = lot(number);
    if (l == nullptr || l->state == LotState::Ready || l->state == LotState::Scrapped) {
        messenger_.status("Priority not changed: lot " + std::to_string(number) +
                          " is not in the fab");
        return;
    }
    if (priority < kMinPriority) {
        messenger_.status("Priority not changed: the priority must be " +
                          std::to_string(kMinPriority) + " or more");
        return;
    }
    Lot& lt = lots_[static_cast<std::size_t>(number - 1)];
    // The old slot is worked out before the priority changes, because it names the queue that
    // holds the node.
    const int32_t old_slot = slotOf(lt.priority);
    lt.priority = priority;
    // A change within one slot, such as 3 to 7, keeps the lot's place, while a new slot puts it at
    // the end. A lot in process or stored needs no move, as enqueue reads the new priority when it
    // next waits.
    if (lt.state == LotState::Waiting && slotOf(priority) != old_slot) {
        Toolset& ts = toolsets_[static_cast<std::size_t>(lt.toolset)];
        lot_queue& target = ts.queues[slotOf(priority)];
        target.splice(target.end(), ts.queues[old_slot], lt.node);
    }
}

void Fab::storeLot(int32_t number) {
    const Lot* l = lot(number);
    if (l == nullptr || l->state != LotState::Waiting) {
        messenger_.status("Lot " + std::to_string(number) +
                          " not stored: only a waiting lot can be stored");
        return;
    }
    Lot& lt = lots_[static_cast<std::size_t>(number - 1)];
    Toolset& ts = toolsets_[static_cast<std::size_t>(lt.toolset)];
    // The queue is found from the lot's present priority, which works because changePriority moves
    // a waiting lot along with it. The stored lot still counts in wip_.
    parked_.splice(parked_.end(), ts.queues[slotOf(lt.priority)], lt.node);
    lt.state = LotState::Stored;
    messenger_.status("Lot " + std::to_string(number) + " stored in the central buffer");
}

void Fab::retrieveLot(int32_t number) {
    const Lot* l = lot(number);
    if (l == nullptr || l->state != LotState::Stored) {
        messenger_.status("Lot " + std::to_string(number) + " not retrieved: it is not stored");
        return;
    }
    const int32_t t = l->toolset;
    // The lot returns to the end of its queue at the toolset it was stored from. It does not pass
    // through arrive, so no stop point is tested.
    enqueue(number - 1);
    messenger_.status("Lot " + std::to_string(number) + " back in the queue of toolset " +
                      std::to_string(t));
    // A machine may be idle, and nothing else would start the lot until the toolset's next
    // dispatch.
    dispatch(t);
}

void Fab::setStop(int32_t mode, int32_t a, int32_t b) {
    if (mode < 0 || mode > 3) {
        messenger_.status("Stop mode " + std::to_string(mode) + " unknown; use 1, 2, 3 or 0");
        return;
    }
    // The two numbers are read by mode in arrive: lot and step for 1, process and step for 2,
    // toolset and waiting lots for 3. Mode 0 clears the stop point.
    stop_ = mode == 0 ? StopPoint{} : StopPoint{mode, a, b};
}

void Fab::changeWipLimit(int32_t limit) {
    // A lower limit removes no lots; new starts are held until the WIP has fallen below it.
    wip_limit_ = limit;
    // A raised limit can let in up to a million held starts in one call.
    messenger_.restartYieldClock();
    while (releaseOneHeld())
        messenger_.yieldIfDue();
}

int32_t Fab::loadRunSheet(int32_t process) {
    const std::string name = std::to_string(process) + ".rs";
    // The checks that throw ModelFileError all come before setRoute, so a run sheet that is
    // refused leaves the old one in force.
    try {
        if (process < 0 || process > kMaxProcess)
            throw ModelFileError("Process " + std::to_string(process) + " is outside 0 to " +
                                 std::to_string(kMaxProcess));
        const auto steps =
            parseRunSheet(readModelFile(joinPath(input_dir_, name), name), name, toolsetCount());
        // Lots of this process in the fab must still find their step.
        for (const auto& [number, data] : lot_table_) {
            const Lot& l = lots_[static_cast<std::size_t>(number - 1)];
            // Steps count from 0, so a lot at step 12 needs a sheet of at least 13 steps. Lots
            // that have left are no longer in lot_table_ and do not stand in the way.
            if (l.process == process && l.step >= static_cast<int32_t>(steps.size()))
                throw ModelFileError(name + ": lot " + std::to_string(number) + " is at step " +
                                     std::to_string(l.step) + ", beyond the new run sheet");
        }
        setRoute(process, steps);
        // route_length is a copy made when the lot entered, so it has to follow the new sheet. A
        // lot on a machine keeps its present end time; the new times apply from its next start.
        for (auto& [number, data] : lot_table_)
            if (lots_[static_cast<std::size_t>(number - 1)].process == process)
                data.route_length = static_cast<int32_t>(steps.size());
        // A new process makes run_sheets_ grow and perhaps move, so the plug-in is given the
        // arrays again.
        if (plugin_)
            plugin_->updateRunSheets(run_sheets_, run_sheet_index_);
        messenger_.status("Run sheet " + name + " loaded: " + std::to_string(steps.size()) +
                          " steps");
        return 0;
    } catch (const ModelFileError& e) {
        messenger_.status(e.what());
        return -1;
    }
}

// ---------------------------------------------------------------------------------------------
// Reports

bool Fab::writeReport(const std::string& file_name, const std::string& content) {
    const std::string path = joinPath(output_dir_, file_name);
    const std::string problem = writeReportFile(path, content);
    // An empty result from writeReportFile means success; otherwise its text is passed on as the
    // status message.
    messenger_.status(problem.empty() ? "Written: " + path : problem);
    return problem.empty();
}

bool Fab::writeFinalOutput() {
    return writeReport(options_.output_name + ".out", finalOutputText(*this));
}

bool Fab::writeLotStatus() {
    const bool ok = writeReport("corvex_" + std::to_string(lot_status_files_) + ".lstat",
                                lotStatusText(*this, lot_status_files_));
    // The number moves on only after a successful write, so a failed attempt leaves no gap in the
    // series.
    if (ok)
        ++lot_status_files_;
    return ok;
}

bool Fab::writeFabStatus() {
    return writeReport(options_.output_name + ".fab", fabStatusText(*this));
}

bool Fab::writeProductStatus(int32_t product) {
    // With the output name run, product 3 goes to run_prod3.txt.
    return writeReport(options_.output_name + "_prod" + std::to_string(product) + ".txt",
                       productStatusText(*this, product));
}

} // namespace corvex
