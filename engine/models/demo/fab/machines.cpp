// The fab's machines: the dispatch of free machines, processing, breakdowns and repairs,
// maintenance, and machines added or removed between intervals.
#include "models/demo/fab.h"

#include <algorithm>
#include <bit>

namespace corvex {

// Machines and the dispatch decision

void Fab::setIdle(Toolset& ts, int32_t m) {
    // One bit per machine, 64 to a word: machine 70 is bit 6 of word 1. The count moves with the
    // bits, so a machine must not be idle already when it is set, and must be idle when it is
    // cleared.
    ts.idle_bits[static_cast<std::size_t>(m) >> 6] |= uint64_t{1} << (m & 63);
    ++ts.idle;
}

void Fab::clearIdle(Toolset& ts, int32_t m) {
    ts.idle_bits[static_cast<std::size_t>(m) >> 6] &= ~(uint64_t{1} << (m & 63));
    --ts.idle;
}

// The lowest-numbered idle machine, so that machine 0 is the busiest as operators expect.
int32_t Fab::firstIdle(const Toolset& ts) {
    // The first word with a bit set holds the answer: if word 0 is empty and the lowest bit of
    // word 1 is 6, the result is 64 + 6 = 70.
    for (std::size_t w = 0; w < ts.idle_bits.size(); ++w)
        if (ts.idle_bits[w] != 0)
            return static_cast<int32_t>(
                w * 64 + static_cast<std::size_t>(std::countr_zero(ts.idle_bits[w])));
    return -1;
}

// Setup-aware or batching rules plug in here as further DispatchRule implementations.
void Fab::dispatch(int32_t t) {
    Toolset& ts = toolsets_[static_cast<std::size_t>(t)];
    DispatchRule& rule = plugin_rule_ && usesPlugin(ts.dispatch_type)
                             ? static_cast<DispatchRule&>(*plugin_rule_)
                             : static_cast<DispatchRule&>(fifo_rule_);
    // One machine is matched per turn, until none is idle or the rule answers with lot 0, which
    // leaves the machine idle and the queues as they are.
    while (ts.idle > 0) {
        const int32_t m = firstIdle(ts);
        const DispatchJob job = rule.choose({t, ts.dispatch_type, m, now(), ts.queues});
        if (job.called_out)
            loop_.checkClockSoon();
        if (job.lot == 0)
            return;
        Lot& lot = lots_[static_cast<std::size_t>(job.lot - 1)];
        // The rule's slot must be the queue the lot really stands in, since the splice takes the
        // element from there. While a lot is on a machine its element waits in parked_, ready for
        // the next enqueue.
        parked_.splice(parked_.end(), ts.queues[static_cast<std::size_t>(job.slot)], lot.node);
        stats_.queueLength(t, ts.waiting(), now());
        if (observer_)
            observer_(t, job.lot);
        // Cleared before processing starts, so that the next turn of the loop picks another
        // machine.
        clearIdle(ts, m);
        startProcessing(t, m, job.lot - 1);
    }
}

void Fab::startProcessing(int32_t t, int32_t m, int32_t index) {
    Lot& lot = lots_[static_cast<std::size_t>(index)];
    Machine& mc = toolsets_[static_cast<std::size_t>(t)].machines[static_cast<std::size_t>(m)];
    // A step past the end of the route is taken as its last step.
    const Step& step = routes_[static_cast<std::size_t>(lot.route)].steps[static_cast<std::size_t>(
        std::min<int32_t>(
            lot.step,
            static_cast<int32_t>(routes_[static_cast<std::size_t>(lot.route)].steps.size()) - 1))];
    // One draw for the lot plus a fixed time per wafer: a draw of 600 ticks and 20 per wafer make
    // 1100 ticks for 25 wafers.
    const Ticks duration = step.lot_time.sample(lot.rng) + step.per_wafer * lot.wafers;
    lot.state = LotState::InProcess;
    lot.machine = m;
    mc.state = Machine::State::Busy;
    mc.lot = index;
    mc.busy_since = now();
    // job_start stays put through breakdowns, while busy_since is set anew each time the lot
    // resumes.
    mc.job_start = now();
    mc.busy_until = now() + duration;
    mc.event = loop_.events().push(mc.busy_until, EventKind::ProcessDone, t, m);
    stats_.busyStarted(t, m, now());
}

// Books only the stretch since the last start or resume, so an interrupted lot's processed time
// leaves out the repair. mc.lot must still name the lot.
void Fab::closeBusy(int32_t t, int32_t m, const Machine& mc) {
    lots_[static_cast<std::size_t>(mc.lot)].processed += now() - mc.busy_since;
    stats_.busyEnded(t, m, now());
}

void Fab::onProcessDone(int32_t t, int32_t m, EventNumber event) {
    Machine& mc = toolsets_[static_cast<std::size_t>(t)].machines[static_cast<std::size_t>(m)];
    // An event cannot be assumed current: a breakdown puts the number of its MachineUp event in
    // mc.event, and the ProcessDone still in the list is then ignored here when it comes.
    if (mc.event != event || mc.state != Machine::State::Busy)
        return;
    closeBusy(t, m, mc);
    stats_.lotProcessed(t, now());
    if (trace_)
        traceStep(t, m, mc);
    // The lot is taken off first because machineFree may put another lot on this machine, or send
    // it down, and onMachineUp reads a lot left in mc.lot as one to resume. Freeing the machine
    // before finishStep lets lots already waiting have it ahead of this one, should its next step
    // use the same toolset.
    const int32_t lot = mc.lot;
    mc.lot = -1;
    machineFree(t, m);
    finishStep(lot);
}

void Fab::traceStep(int32_t t, int32_t m, const Machine& mc) {
    const Lot& lot = lots_[static_cast<std::size_t>(mc.lot)];
    const std::string name = std::to_string(lot.number);
    trace_->stepDone(
        {name, lot.product, lot.step, t, m, lot.wafers, -1, lot.queued, mc.job_start, now(), -1});
}

void Fab::machineFree(int32_t t, int32_t m) {
    Toolset& ts = toolsets_[static_cast<std::size_t>(t)];
    Machine& mc = ts.machines[static_cast<std::size_t>(m)];
    // Waiting maintenance goes ahead of retirement, and retirement ahead of new work. The minutes
    // are cleared before going down, because onMachineUp comes back here afterwards and would
    // otherwise start the same maintenance again; a retiring machine leaves on that second pass.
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

// The machine's idle bit must be clear by now. Overwriting mc.event also makes a pending
// ProcessDone out of date.
void Fab::goDown(int32_t t, int32_t m, Ticks duration, bool failure) {
    Machine& mc = toolsets_[static_cast<std::size_t>(t)].machines[static_cast<std::size_t>(m)];
    mc.state = Machine::State::Down;
    mc.failed = failure;
    stats_.downStarted(t, m, failure, now());
    mc.event = loop_.events().push(now() + duration, EventKind::MachineUp, t, m);
}

void Fab::onMachineUp(int32_t t, int32_t m, EventNumber event) {
    Toolset& ts = toolsets_[static_cast<std::size_t>(t)];
    Machine& mc = ts.machines[static_cast<std::size_t>(m)];
    if (mc.event != event || mc.state != Machine::State::Down)
        return;
    stats_.downEnded(t, m, now());
    // Only a repair starts the count to the next failure. After maintenance the earlier failure
    // event still stands, or onMachineFail has already replaced it.
    if (mc.failed && breakdowns_.fails(t))
        scheduleFailure(t, m);
    mc.failed = false;
    // A job of 100 ticks started at 0 that fails at 60 has 40 remaining; after a repair of 30 it
    // resumes at 90 and is done at 130. Waiting maintenance is left until the lot is done, since
    // machineFree is not reached here.
    if (mc.lot >= 0) { // resume the interrupted lot
        mc.state = Machine::State::Busy;
        mc.busy_since = now();
        mc.busy_until = now() + mc.remaining;
        mc.event = loop_.events().push(mc.busy_until, EventKind::ProcessDone, t, m);
        stats_.busyStarted(t, m, now());
        return;
    }
    machineFree(t, m);
}

void Fab::scheduleFailure(int32_t t, int32_t m) {
    Machine& mc = toolsets_[static_cast<std::size_t>(t)].machines[static_cast<std::size_t>(m)];
    // Remembering the newest number makes an earlier failure event out of date, such as one left
    // from before the machine was retired and brought back.
    mc.fail_event = breakdowns_.scheduleFailure(loop_.events(), t, m, now(), mc.rng);
}

// A breakdown interrupts the lot in process; it resumes after the repair.
void Fab::onMachineFail(int32_t t, int32_t m, EventNumber event) {
    Toolset& ts = toolsets_[static_cast<std::size_t>(t)];
    Machine& mc = ts.machines[static_cast<std::size_t>(m)];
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
        // The lot stays in mc.lot, which tells onMachineUp to resume it; only its busy stretch is
        // closed and the rest of its time saved.
        closeBusy(t, m, mc);
        mc.remaining = mc.busy_until - now();
        break;
    case Machine::State::Retired:
        return;
    }
    goDown(t, m, breakdowns_.repairTime(t, mc.rng), true);
}

// Does not dispatch; setMachineCount does so once, after all machines are in place.
void Fab::activate(int32_t t, int32_t m) {
    Toolset& ts = toolsets_[static_cast<std::size_t>(t)];
    Machine& mc = ts.machines[static_cast<std::size_t>(m)];
    mc.state = Machine::State::Idle;
    mc.retiring = false;
    setIdle(ts, m);
    if (breakdowns_.fails(t))
        scheduleFailure(t, m);
}

// Returns 0, or -2 with nothing changed when the toolset or the count is out of range.
int32_t Fab::setMachineCount(int32_t t, int32_t count) {
    if (t < 0 || t >= toolsetCount() || count < 1 || count > kMaxMachinesPerToolset)
        return -2;
    Toolset& ts = toolsets_[static_cast<std::size_t>(t)];
    // Told first, so that there is a clock for each new machine before dispatch at the end can
    // start one.
    stats_.machineCountChanged(t, count, now());
    for (int32_t m = count; m < ts.count; ++m) {
        Machine& mc = ts.machines[static_cast<std::size_t>(m)];
        // An idle machine leaves at once; one that is busy or down is marked and leaves through
        // machineFree.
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
            // A machine that has not left yet only loses its mark: going from 5 to 3 and back to 5
            // while machine 4 is busy does not disturb its lot.
            if (mc.state == Machine::State::Retired)
                activate(t, m);
            else
                mc.retiring = false;
        } else {
            Machine& mc = ts.machines.emplace_back();
            mc.rng =
                RandomStream(options_.seed, 2 + static_cast<uint64_t>(t), static_cast<uint64_t>(m));
            // Sized before activate, which sets a bit: 64 machines need (64 + 63) / 64 = 1 word,
            // 65 need 2. activate looks the machine up again by number, so growth of the vector
            // does not matter to it.
            ts.idle_bits.resize((ts.machines.size() + 63) / 64, 0);
            activate(t, m);
        }
    }
    ts.count = count;
    machine_table_[static_cast<std::size_t>(t)].assign(static_cast<std::size_t>(count), 1);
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
        // Holds a single duration, so a later request replaces one still waiting: 30 minutes after
        // 90 leaves 30.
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

// Leaves the machine's state alone; only an entry and its event are added, and a time already past
// counts as now.
void Fab::planMaintenance(int32_t t, int32_t m, Ticks at, int32_t minutes) {
    maintenance_plan_.plan(loop_.events(), t, m, at, now(), minutes);
}

} // namespace corvex
