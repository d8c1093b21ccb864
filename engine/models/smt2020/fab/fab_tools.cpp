// What tools do: take jobs, finish them, go down and come back, join and leave their group.
#include "corvex5.h"
#include "models/smt2020/fab/fab_engine.h"

#include <algorithm>

namespace corvex::testbed {

namespace {
// Part of the key of a tool's random stream, along with the run's seed and the tool's id, so what
// one tool draws doesn't shift the draws of another.
constexpr uint64_t kToolStream = 2;
// The most tools setToolCount accepts for one group, not for the whole fab.
constexpr int32_t kMaxTools = CORVEX_MAX_MACHINES;
} // namespace

// Appends a tool to the fab and to its group; its id is its place in `tools` and stays valid
// because tools that leave are only made inactive. Growing `tools` may move every Tool, so no
// reference to one may be held across this call. With 4 active tools, the tool of index 1 staggers
// its clocks as one of 4; a fifth added later, index 4, counts as the last of 5.
void Engine::addTool(int32_t group) {
    GroupState& g = groups[static_cast<std::size_t>(group)];
    Tool tool;
    tool.group = group;
    tool.index = static_cast<int32_t>(g.tools.size());
    tool.since = now();
    tool.active_since = now();
    const auto id = static_cast<int32_t>(tools.size());
    tool.rng = RandomStream(settings.seed, kToolStream, static_cast<uint64_t>(id));
    const auto& plans = calendars_[static_cast<std::size_t>(group)];
    // Staggered over the tools the group has from the start; later ones as its last.
    const int32_t n = std::max<int32_t>(g.active_tools, tool.index + 1);
    for (std::size_t c = 0; c < plans.size(); ++c) {
        tool.clocks.push_back(
            startClock(plans[c], static_cast<int32_t>(c), tool.index, n, now(), tool.rng));
        // Lets startJob skip the clocks of tools that have no maintenance by wafers.
        tool.counts_wafers |= plans[c].kind == CalendarPlan::Kind::MaintenanceByWafers;
    }
    tools.push_back(std::move(tool));
    g.tools.push_back(id);
    const Tool& added = tools.back();
    // A clock's position in `clocks` travels with its event, so the order set here must not change
    // afterwards.
    for (std::size_t c = 0; c < added.clocks.size(); ++c)
        if (added.clocks[c].next_due != kNever)
            loop.events().push(added.clocks[c].next_due, Happening::ToolDown, id,
                               static_cast<int32_t>(c));
    markFree(id);
}

// Keeps `free_slot` equal to the tool's position in its group's free list, negative when it isn't
// in it. Calling it again for a tool already listed changes nothing.
void Engine::markFree(int32_t id) {
    Tool& t = tools[static_cast<std::size_t>(id)];
    if (t.free_slot >= 0)
        return;
    auto& free = groups[static_cast<std::size_t>(t.group)].free;
    t.free_slot = static_cast<int32_t>(free.size());
    free.push_back(id);
}

// Removes in constant time by moving the last entry into the gap: taking 7 out of [7, 3, 9] leaves
// [9, 3], with tool 9 now in slot 0. The list is therefore in no order of waiting time.
void Engine::unmarkFree(int32_t id) {
    Tool& t = tools[static_cast<std::size_t>(id)];
    if (t.free_slot < 0)
        return;
    auto& free = groups[static_cast<std::size_t>(t.group)].free;
    const int32_t last = free.back();
    free[static_cast<std::size_t>(t.free_slot)] = last;
    tools[static_cast<std::size_t>(last)].free_slot = t.free_slot;
    free.pop_back();
    // After the move above, since the removed tool may itself be the last entry and would
    // otherwise keep a slot.
    t.free_slot = -1;
}

// Free tools take jobs while the queue has lots for them. Where the group wakes the tool of
// least setup, the tool that needs the least setup for the first lot in line asks first.
void Engine::dispatchGroup(int32_t group) {
    GroupState& g = groups[static_cast<std::size_t>(group)];
    // Each job started takes lots from the queue and a tool from the free list, so the loop comes
    // to an end.
    while (!g.queue.empty() && !g.free.empty()) {
        std::size_t first = 0;
        if (g.wake_least_setup && g.free.size() > 1) {
            const QueuedLot* lead = nullptr;
            // The first lot in line is the front of the first slot that holds one; the queue isn't
            // empty here, and the reads of `lead` below count on that.
            for (int s = 0; s < kSlots && !lead; ++s)
                if (!g.queue.slot(s).empty())
                    lead = &g.queue.slot(s).front();
            const StepPlan& step = routes_[static_cast<std::size_t>(lead->route)]
                                       .steps[static_cast<std::size_t>(lead->step)];
            Ticks least = kNever;
            for (std::size_t i = 0; i < g.free.size(); ++i) {
                const Ticks t =
                    setups_.changeTime(tools[static_cast<std::size_t>(g.free[i])].setup,
                                       lead->setup, step.has_step_setup, step.step_setup);
                // Strictly less, so among tools with equal setup the one earliest in the free list
                // asks.
                if (t < least) {
                    least = t;
                    first = i;
                }
            }
        }
        if (tryStart(g.free[first])) {
            // True from tryStart may also mean that a decision waits for the caller. Nothing has
            // been started then, the tool is still free and the queue unchanged, so going round
            // again would ask the same question; the rest of the dispatch is left for the agenda.
            if (decision_pending) {
                leave({Continuation::Kind::DispatchGroup, group, 0});
                return;
            }
            continue;
        }
        // The queue stays as it was until a tool starts: a tool that sees it as one that found
        // nothing would find nothing too.
        if (g.rule->sameForEveryTool(g.queue))
            return;
        refused_.clear();
        // Tools are compared by view only while no queued lot is dedicated. A dedicated lot makes
        // the tool's identity matter, so then the list stays empty and every free tool is asked.
        if (g.queue.dedicated() == 0)
            refused_.push_back(viewOf(g.free[first]));
        bool started = false;
        // A successful start reorders the free list, so the index is good only until then and the
        // loop ends at once.
        for (std::size_t i = 0; !started && i < g.free.size(); ++i) {
            if (i == first)
                continue;
            const ToolView view = viewOf(g.free[i]);
            if (std::any_of(refused_.begin(), refused_.end(),
                            [&view](const ToolView& r) { return r.seesAlike(view); }))
                continue;
            started = tryStart(g.free[i]);
            if (!started && g.queue.dedicated() == 0)
                refused_.push_back(view);
        }
        if (!started)
            return;
        if (decision_pending) {
            leave({Continuation::Kind::DispatchGroup, group, 0});
            return;
        }
    }
}

ToolView Engine::viewOf(int32_t id) const {
    const Tool& t = tools[static_cast<std::size_t>(id)];
    ToolView view;
    view.tool = id;
    view.setup = t.setup;
    view.min_run_setup = t.min_run_setup;
    view.min_run_left = t.min_run_left;
    return view;
}

// Asks the group's rule for a job for this tool. True means that a job started or that a decision
// now waits for the caller, so callers with work still to do must look at `decision_pending`;
// false leaves queue and tool as they were.
bool Engine::tryStart(int32_t id) {
    const int32_t group = tools[static_cast<std::size_t>(id)].group;
    GroupState& g = groups[static_cast<std::size_t>(group)];
    const DispatchContext context{&routes_, &setups_, now()};
    // Longer queues cost more to look through: with ask_work 1 and 40 lots queued, the ask counts
    // 1 + 2 = 3.
    loop.addWork(g.ask_work + g.queue.size() / 16);
    if (dispatch_observer)
        dispatch_observer(group, id);
    if (!deciding.empty() && deciding[static_cast<std::size_t>(group)])
        return offer(id, g, context);
    if (!g.rule->choose(g.queue, viewOf(id), context, scratch_))
        return false;
    startJob(id, scratch_);
    return true;
}

bool Engine::offer(int32_t id, GroupState& g, const DispatchContext& context) {
    g.rule->options(g.queue, viewOf(id), context, decision_limit, decision.jobs, decision.waiting);
    if (decision.jobs.empty())
        return false;
    // A sole option is taken without asking unless the caller wants those too; `decision_pending`
    // stays false, so the event goes on as usual.
    if (decision.jobs.size() == 1 && !decide_single) {
        startJob(id, decision.jobs.front());
        return true;
    }
    decision.group = tools[static_cast<std::size_t>(id)].group;
    decision.tool = id;
    decision_pending = true;
    // A decision can also come up outside a running loop, as from setToolCount or decide, and then
    // there is nothing to stop.
    if (loop.running())
        loop.stop();
    return true;
}

// Starts the chosen job and then finishes the work the decision held up, which may raise another
// decision. A call with no decision pending or an option out of range returns false and changes
// nothing.
bool Engine::decide(int32_t option) {
    if (!decision_pending || option < 0 || static_cast<std::size_t>(option) >= decision.jobs.size())
        return false;
    // Cleared first, because runAgenda does nothing while a decision is pending.
    decision_pending = false;
    startJob(decision.tool, decision.jobs[static_cast<std::size_t>(option)]);
    runAgenda();
    return true;
}

// Runs the agenda from its back until it is empty or a new decision comes up. Say a batch of lots
// 5, 6 and 7 ends and lot 5 raises a decision: settle stores the tool's idling, then 7, then 6, so
// that 6 runs first, then 7, then the tool.
void Engine::runAgenda() {
    while (!decision_pending && !agenda.empty()) {
        const Continuation c = agenda.back();
        agenda.pop_back();
        switch (c.kind) {
        case Continuation::Kind::StepDone:
            stepDone(c.a);
            break;
        case Continuation::Kind::ToolIdle:
            toolIdle(c.a);
            break;
        case Continuation::Kind::DispatchGroup:
            dispatchGroup(c.a);
            break;
        case Continuation::Kind::Release:
            release(c.a, c.b);
            break;
        case Continuation::Kind::ToolCount:
            activateTools(c.a, static_cast<std::size_t>(c.b));
            break;
        }
        // What the interrupted piece still had to do goes on top, ahead of the older work.
        if (decision_pending)
            settle();
    }
}

// Commits a tool to a job: takes its lots from the queue, updates the tool's setup and counters,
// and schedules the end. The job needs at least one lot, and all its lots are handled as being at
// the job's one route and step.
void Engine::startJob(int32_t id, const Job& job) {
    Tool& t = tools[static_cast<std::size_t>(id)];
    GroupState& g = groups[static_cast<std::size_t>(t.group)];
    const StepPlan& step =
        routes_[static_cast<std::size_t>(job.route)].steps[static_cast<std::size_t>(job.step)];
    for (const int32_t number : job.lots) {
        Lot& lot = lots[static_cast<std::size_t>(number - 1)];
        // The slot comes from the lot's present priority, so that must still match the slot the
        // lot waits in.
        g.queue.remove(number, slotOf(lot.priority), lot.queued_since);
        results.queueLength(static_cast<std::size_t>(t.group), g.queue.size(), now());
        lot.state = LotState::Processing;
        // A time limit ends when its step starts.
        if (lot.limit_step >= 0 && lot.step >= lot.limit_step) {
            // Starting exactly at the deadline is in time. A lot already past the limit's step
            // just drops the limit, with no result counted.
            if (lot.step == lot.limit_step)
                results.timeLimitChecked(now(), now() > lot.limit_deadline);
            lot.limit_step = -1;
        }
        // The old dedication ends before a new one is set, so one step can close a dedication and
        // open the next. The time limits follow the same order, with new ones set further down.
        if (lot.dedicated_step == lot.step)
            lot.dedicated_step = lot.dedicated_tool = -1;
        if (step.dedicated_step >= 0) {
            lot.dedicated_step = step.dedicated_step;
            lot.dedicated_tool = id;
        }
    }
    // Must be worked out before `t.setup` changes below, or the change would be measured from the
    // new setup to itself.
    const Ticks setup =
        setups_.changeTime(t.setup, step.setup, step.has_step_setup, step.step_setup);
    // A step that needs no setup leaves the tool's setup and its minimum run as they are.
    if (step.setup != kNoSetup && step.setup != t.setup) {
        t.setup = step.setup;
        t.min_run_setup = step.setup;
        t.min_run_left = setups_.minimumRun(g.setup_group, step.setup);
    }
    // Counts lots, and this job's count too: a minimum run of 5 begun by a single lot leaves 4. A
    // batch may take it below zero, which ends the run just as zero does.
    if (t.min_run_left > 0 && step.setup == t.min_run_setup)
        t.min_run_left -= static_cast<int32_t>(job.lots.size());
    const JobTimes times =
        jobTimes(step, step.process.sample(t.rng), job.wafers, g.load, g.unload, g.cascading);
    if (step.limit_step >= 0) {
        // The limit runs from the planned end of this step or from its start, as the settings say.
        const Ticks clock = settings.time_limit_from_step_end ? now() + setup + times.lot : now();
        for (const int32_t number : job.lots) {
            Lot& lot = lots[static_cast<std::size_t>(number - 1)];
            lot.limit_step = step.limit_step;
            lot.limit_deadline = clock + step.limit;
        }
    }
    unmarkFree(id);
    // Before `setup_until` is overwritten, because the trace of the state being left still reads
    // the old value.
    enter(t, Tool::State::Working);
    t.setup_until = now() + setup;
    if (setup > 0)
        t.last_setup = setup;
    ++t.jobs;
    if (t.counts_wafers) {
        for (CalendarClock& clock : t.clocks) {
            const CalendarPlan& plan = planOf(t, clock);
            if (plan.kind == CalendarPlan::Kind::MaintenanceByWafers) {
                clock.wafers_left -= job.wafers;
                // The maintenance only becomes pending here and waits for toolIdle. The overshoot
                // carries over: with 20 wafers left and an interval of 1000, a job of 25 leaves
                // -5, then 995.
                if (clock.wafers_left <= 0) {
                    t.setPending(clock, true);
                    clock.wafers_left += plan.interval_wafers;
                }
            }
        }
    }

    int32_t record;
    if (free_jobs_.empty()) {
        record = static_cast<int32_t>(jobs_.size());
        jobs_.emplace_back();
    } else {
        // A reused record keeps its token, so JobDone events that breakdowns made stale in its
        // earlier jobs still don't match.
        record = free_jobs_.back();
        free_jobs_.pop_back();
    }
    JobRecord& r = jobs_[static_cast<std::size_t>(record)];
    r.tool = id;
    r.lot = job.lots.front();
    r.batch.assign(job.lots.begin() + 1, job.lots.end());
    r.frees_tool = times.tool == times.lot;
    r.running = true;
    r.start = now();
    r.setup = setup;
    r.number = jobs_started++;
    r.due = now() + setup + times.lot;
    loop.events().push(r.due, Happening::JobDone, record, r.token);
    // The tool can take its next job at another time than the lots come out, so that moment gets
    // an event of its own and JobDone won't idle the tool.
    if (times.tool != times.lot) {
        t.free_at = now() + setup + times.tool;
        loop.events().push(t.free_at, Happening::ToolFree, id, t.free_token);
    }
    // Last, so that the work above needs nothing reloaded after a call that may change anything.
    if (plugin != nullptr)
        for (const int32_t number : job.lots)
            plugin->lotTaken(number);
    if (start_observer)
        start_observer(t.group, job);
}

// Ends a job: its lots move on first, and only then does the tool look for work, if this event is
// the one that frees it.
void Engine::jobDone(int32_t record, int32_t token) {
    JobRecord& r = jobs_[static_cast<std::size_t>(record)];
    if (token != r.token)
        return; // the job was stretched by a breakdown since
    r.running = false;
    // Copied out now, since the record goes back to the free list before the lots move and a new
    // job may overwrite it.
    const int32_t id = r.tool;
    const bool frees_tool = r.frees_tool;
    // Before stepDone, while the lots still show the step and queue time of this job.
    if (trace)
        traceJob(r);
    // The lots' next steps may start jobs, which may grow the records.
    finishing_.assign(1, r.lot);
    finishing_.insert(finishing_.end(), r.batch.begin(), r.batch.end());
    free_jobs_.push_back(record);
    --tools[static_cast<std::size_t>(id)].jobs;
    for (std::size_t k = 0; k < finishing_.size(); ++k) {
        stepDone(finishing_[k]);
        if (decision_pending) {
            // Left in the order they would have run; settle turns them round for the agenda, which
            // runs from its back.
            for (std::size_t rest = k + 1; rest < finishing_.size(); ++rest)
                leave({Continuation::Kind::StepDone, finishing_[rest], 0});
            if (frees_tool)
                leave({Continuation::Kind::ToolIdle, id, 0});
            return;
        }
    }
    if (frees_tool)
        toolIdle(id);
}

void Engine::toolFree(int32_t id, int32_t token) {
    Tool& t = tools[static_cast<std::size_t>(id)];
    if (token != t.free_token)
        return; // stretched by a breakdown since
    // Tells interrupt that no ToolFree is outstanding to be moved.
    t.free_at = kNever;
    toolIdle(id);
}

// The tool is free: it serves a calendar that fell due, else takes its next job.
void Engine::toolIdle(int32_t id) {
    Tool& t = tools[static_cast<std::size_t>(id)];
    enter(t, Tool::State::Idle);
    // An inactive tool ends its work here and stays off the free list until activateTools brings
    // it back.
    if (!t.active)
        return;
    // One calendar is served per call; toolUp comes back here, so several that are pending follow
    // one another before the next job.
    if (const int32_t clock = t.pendingClock(); clock >= 0) {
        startDown(id, clock);
        return;
    }
    // Listed before it asks, so that a tool that finds nothing can be picked by a later
    // dispatchGroup; startJob takes it off again.
    markFree(id);
    tryStart(id);
}

// A breakdown or maintenance by time falls due; it waits for a running job.
void Engine::calendarDue(int32_t id, int32_t c, Ticks due) {
    Tool& t = tools[static_cast<std::size_t>(id)];
    CalendarClock& clock = t.clocks[static_cast<std::size_t>(c)];
    if (clock.next_due != due)
        return; // a clock restarted since
    const CalendarPlan& plan = planOf(t, clock);
    t.setPending(clock, true);
    if (plan.kind == CalendarPlan::Kind::MaintenanceByTime) {
        // Counted from the due time and not from when the work is done: due at 300 with an
        // interval of 100, it falls due next at 400 even if the tool gets to it at 350.
        clock.next_due = due + plan.interval;
        loop.events().push(clock.next_due, Happening::ToolDown, id, c);
    } else {
        clock.next_due = kNever; // the next failure counts from the end of the repair
    }
    // In other cases the clock stays pending until toolIdle finds it, which for an inactive tool
    // is when it rejoins.
    if (t.state == Tool::State::Idle && t.active)
        startDown(id, c);
    else if (t.state == Tool::State::Working && settings.breakdowns_interrupt &&
             plan.kind == CalendarPlan::Kind::Breakdown)
        interrupt(id, c);
}

// A breakdown takes a working tool at once: every job inside, and the moment the tool could
// take its next one, move later by the repair.
void Engine::interrupt(int32_t id, int32_t c) {
    Tool& t = tools[static_cast<std::size_t>(id)];
    CalendarClock& clock = t.clocks[static_cast<std::size_t>(c)];
    const CalendarPlan& plan = planOf(t, clock);
    t.setPending(clock, false);
    const Ticks repair = plan.duration.sample(t.rng);
    // Setup still to do is kept for toolUp: with setup until 130, a breakdown at 100 and a repair
    // of 50, 30 is left and setup then runs from 150 to 180.
    t.setup_left = std::max<Ticks>(0, t.setup_until - now());
    t.interrupted = true;
    enter(t, Tool::State::Down);
    // Before the jobs' new ends, so that at the same tick the tool is back first.
    loop.events().push(now() + repair, Happening::ToolUp, id, c);
    // A cascading tool may hold several jobs, so every running record is looked at. The old
    // JobDone stays in the event list and is ignored for its token: due at 120 with token 0, a
    // repair of 50 adds one at 170 with token 1.
    for (std::size_t record = 0; record < jobs_.size(); ++record) {
        JobRecord& r = jobs_[record];
        if (!r.running || r.tool != id)
            continue;
        r.due += repair;
        ++r.token;
        loop.events().push(r.due, Happening::JobDone, static_cast<int32_t>(record), r.token);
    }
    if (t.free_at != kNever) {
        t.free_at += repair;
        ++t.free_token;
        loop.events().push(t.free_at, Happening::ToolFree, id, t.free_token);
    }
}

// Takes a tool down that has no job to stretch; `interrupted` stays false, so toolUp sends it to
// toolIdle.
void Engine::startDown(int32_t id, int32_t c) {
    Tool& t = tools[static_cast<std::size_t>(id)];
    CalendarClock& clock = t.clocks[static_cast<std::size_t>(c)];
    const CalendarPlan& plan = planOf(t, clock);
    t.setPending(clock, false);
    unmarkFree(id);
    enter(t, plan.maintenance() ? Tool::State::Maintenance : Tool::State::Down);
    loop.events().push(now() + plan.duration.sample(t.rng), Happening::ToolUp, id, c);
}

void Engine::toolUp(int32_t id, int32_t c) {
    Tool& t = tools[static_cast<std::size_t>(id)];
    CalendarClock& clock = t.clocks[static_cast<std::size_t>(c)];
    const CalendarPlan& plan = planOf(t, clock);
    if (plan.kind == CalendarPlan::Kind::Breakdown) {
        clock.next_due = now() + plan.time_to_failure.sample(t.rng);
        loop.events().push(clock.next_due, Happening::ToolDown, id, c);
    }
    // The jobs' ends were already moved by interrupt, so the tool only resumes its state and the
    // rest of its setup.
    if (t.interrupted) {
        t.interrupted = false;
        enter(t, Tool::State::Working);
        t.setup_until = now() + t.setup_left;
        return;
    }
    toolIdle(id);
}

// Sets how many of the group's tools work; 0 is allowed. A count out of range or a pending
// decision is refused with nothing changed.
bool Engine::setToolCount(int32_t group, int32_t count) {
    if (group < 0 || group >= static_cast<int32_t>(groups.size()) || count < 0 || count > kMaxTools)
        return false;
    if (decision_pending)
        return false;
    GroupState& g = groups[static_cast<std::size_t>(group)];
    // Done before `active_tools` changes, since addTool staggers the clocks by the old count.
    while (static_cast<int32_t>(g.tools.size()) < count)
        addTool(group);
    g.active_tools = count;
    activateTools(group, 0);
    // If a decision stopped the work, what is left must be on the agenda for decide to find.
    settle();
    return true;
}

// Tools from `from` on join or leave the group as its count says; then the group dispatches.
void Engine::activateTools(int32_t group, std::size_t from) {
    GroupState& g = groups[static_cast<std::size_t>(group)];
    for (std::size_t k = from; k < g.tools.size(); ++k) {
        const int32_t id = g.tools[k];
        Tool& t = tools[static_cast<std::size_t>(id)];
        // The tools of lowest index stay: with a count of 3, indexes 0 to 2 are active and the
        // rest leave.
        const bool wanted = static_cast<int32_t>(k) < g.active_tools;
        if (wanted == t.active)
            continue;
        if (wanted) {
            t.active = true;
            t.active_since = now();
            // A tool that is working or down joins without more ado and looks for work when it
            // next reaches toolIdle.
            if (t.state == Tool::State::Idle)
                toolIdle(id);
            if (decision_pending) {
                // From k + 1, as tool k has already joined.
                leave({Continuation::Kind::ToolCount, group, static_cast<int32_t>(k + 1)});
                return;
            }
        } else {
            // Closes the tool's active stretch. A job inside runs to its end, and lots queued for
            // this tool alone are let go so that others can take them.
            t.done.capacity += now() - t.active_since;
            t.active = false;
            unmarkFree(id);
            g.queue.releaseDedication(id);
        }
    }
    dispatchGroup(group);
}

namespace {

results::ToolState tracedState(Tool::State state) {
    switch (state) {
    case Tool::State::Idle:
        break;
    case Tool::State::Working:
        return results::ToolState::Busy;
    case Tool::State::Down:
        return results::ToolState::Down;
    case Tool::State::Maintenance:
        return results::ToolState::Maintenance;
    }
    return results::ToolState::Idle;
}

} // namespace

// Every change of a tool's state here goes through this, and the trace comes first because it
// needs the old state and its start, which the change replaces.
void Engine::enter(Tool& t, Tool::State state) {
    if (trace)
        trace->toolLeft(t.group, t.index, tracedState(t.state), t.since, t.setup_until, now());
    t.enter(state, now());
}

// States otherwise reach the trace only when a tool leaves them, so this writes those still going
// on. It needs `trace` to be set.
void Engine::traceToolsUpToNow() {
    for (const Tool& t : tools)
        trace->toolLeft(t.group, t.index, tracedState(t.state), t.since, t.setup_until, now());
}

// Writes one entry per lot, all with the job's number; the end is the present time, so it must be
// called as the job ends.
void Engine::traceJob(const JobRecord& r) {
    const Tool& t = tools[static_cast<std::size_t>(r.tool)];
    const auto traceLot = [&](int32_t number) {
        const Lot& lot = lots[static_cast<std::size_t>(number - 1)];
        trace->stepDone({lot_names[static_cast<std::size_t>(number - 1)],
                         trace_products[static_cast<std::size_t>(lot.part)], lot.step, t.group,
                         t.index, lot.wafers, r.number, lot.queued_since, r.start, now(), r.setup});
    };
    traceLot(r.lot);
    for (const int32_t number : r.batch)
        traceLot(number);
}

// Sums over every tool the group ever had, so those that left still count for the time they
// worked. A group index out of range throws, by `at`.
ToolTimes Engine::groupTimes(int32_t group) const {
    ToolTimes sum;
    for (const int32_t id : groups.at(static_cast<std::size_t>(group)).tools) {
        const ToolTimes t = tools[static_cast<std::size_t>(id)].timesAt(now());
        sum.busy += t.busy;
        sum.setup += t.setup;
        sum.down += t.down;
        sum.maintenance += t.maintenance;
        sum.capacity += t.capacity;
    }
    return sum;
}

} // namespace corvex::testbed
