// The fab's lots: entered by command or released by rule (held back by the WIP limit),
// queued at the toolset of each step, moved on, scrapped or finished.
#include "models/demo/fab.h"

#include <iterator>

namespace corvex {

// Lots

int32_t Fab::enterLot(const NewLot& request) {
    const int32_t route = routeOf(request.process);
    std::string refusal;
    if (route < 0)
        refusal = "no run sheet is loaded for process " + std::to_string(request.process);
    else if (request.step < 0 ||
             request.step >=
                 static_cast<int32_t>(routes_[static_cast<std::size_t>(route)].steps.size()))
        refusal = "process " + std::to_string(request.process) + " has no step " +
                  std::to_string(request.step);
    else
        refusal = lotRangeProblem(request, now(), loop_.total());
    // retire leaves a lot in lots_, so this limit counts the lots the run has created, not just
    // those still in the fab.
    if (refusal.empty() && lots_.size() >= static_cast<std::size_t>(kMaxLots))
        refusal = "the run already holds " + std::to_string(kMaxLots) + " lots";
    if (!refusal.empty()) {
        messenger_.status("Lot not entered: " + refusal);
        return 0;
    }
    return createLot(request, route);
}

// Numbers start at 1, so enterLot can return 0 for a refusal; the index into lots_ is the number
// less 1. The route must be a valid position in routes_, as it is used here without a check.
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
    // Keyed by the lot's number, so its draws do not depend on what other lots draw. Machine
    // streams use 2 + toolset as the middle key, which leaves 1 to the lots.
    lot.rng = RandomStream(options_.seed, 1, static_cast<uint64_t>(lot.number));
    // An element left by a retired lot is reused before a new one is allocated. Either way it ends
    // up last in parked_, where lot.node picks it up.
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
    lot.data = &data;
    // The copy needs node and data set beforehand. The push may move lots_ in memory, so arrive
    // gets the index, not a reference.
    lots_.push_back(lot);
    stats_.lotEntered(lot.wafers, lot.start < now() || lot.step > 0, now());
    arrive(index);
    return index + 1;
}

void Fab::onRelease(int32_t r) {
    const Releases::Due due = releases_.fallDue(r, wip(), loop_.total());
    if (due.enters)
        releaseFromRule(r);
    // Scheduled even when this release was held, so the rule keeps its timetable under the WIP
    // limit.
    if (due.next != kNever)
        loop_.events().push(due.next, EventKind::Release, r, 0);
}

bool Fab::lotLimitReached() {
    if (lots_.size() < static_cast<std::size_t>(kMaxLots))
        return false;
    if (!lot_limit_reported_)
        messenger_.status(lotLimitText());
    lot_limit_reported_ = true;
    return true;
}

void Fab::releaseFromRule(int32_t r) {
    if (lotLimitReached())
        return;
    createLot(releases_.lotOf(r, now()), routeOf(releases_.rule(r).process));
}

bool Fab::releaseOneHeld() {
    if (!releases_.heldMayEnter(wip()))
        return false;
    if (lotLimitReached()) { // none of them can ever enter
        releases_.dropHeld();
        return false;
    }
    releaseFromRule(releases_.takeOldestHeld());
    return true;
}

// WIP is read afresh on each turn: with 10 lots in the fab and a limit of 12, two held starts
// enter and a third stays held.
void Fab::releaseHeld() {
    while (releaseOneHeld()) {
    }
}

// The lot's element must stand in parked_. Splicing relinks it, so lot.node stays valid, and
// joining at the end keeps arrival order within a slot: priority 5 goes to slot 0, 0 to slot 1, -3
// to slot 2.
void Fab::enqueue(int32_t index) {
    Lot& lot = lots_[static_cast<std::size_t>(index)];
    Toolset& ts = toolsets_[static_cast<std::size_t>(lot.toolset)];
    lot.state = LotState::Waiting;
    lot.machine = -1;
    lot.queued = now();
    lot.data->queue_entry_time = clampToInt32(ticksToMinutes(now()));
    lot_queue& queue = ts.queues[static_cast<std::size_t>(slotOf(lot.priority))];
    queue.splice(queue.end(), parked_, lot.node);
    stats_.queueLength(lot.toolset, ts.waiting(), now());
}

void Fab::arrive(int32_t index) {
    Lot& lot = lots_[static_cast<std::size_t>(index)];
    const Route& route = routes_[static_cast<std::size_t>(lot.route)];
    const int32_t t = route.steps[static_cast<std::size_t>(lot.step)].toolset;
    lot.toolset = t;
    lot.node->step = lot.step;
    enqueue(index);
    // Checked after queueing, so the count includes this lot, and before dispatch, which could
    // take it out again.
    if (loop_.running() && stopSet() &&
        stopMet(lot.number, lot.process, lot.step, t,
                toolsets_[static_cast<std::size_t>(t)].waiting()))
        loop_.stop();
    if (toolsets_[static_cast<std::size_t>(t)].idle > 0)
        dispatch(t);
}

void Fab::finishStep(int32_t index) {
    Lot& lot = lots_[static_cast<std::size_t>(index)];
    const Route& route = routes_[static_cast<std::size_t>(lot.route)];
    const auto steps = static_cast<int32_t>(route.steps.size());
    if (lot.step < steps) {
        const int32_t scrap = route.steps[static_cast<std::size_t>(lot.step)].scrap_per_mille;
        // Steps without scrap make no draw and leave the lot's stream where it was. At 25 per
        // mille a draw of 0.02 gives 20 and scraps the lot; 0.03 gives 30 and it goes on.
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

void Fab::retire(int32_t index, LotState state) {
    Lot& lot = lots_[static_cast<std::size_t>(index)];
    lot.state = state;
    lot.finish = now();
    lot.machine = -1;
    lot.data = nullptr;
    lot_table_.erase(lot.number);
    // The element must be in parked_, where dispatch put it, not in a queue; it is kept for
    // createLot to reuse.
    spare_.splice(spare_.end(), parked_, lot.node);
    lot.node = spare_.end();
    if (state == LotState::Ready) {
        stats_.lotFinished(index, lot.wafers, now());
        if (messenger_.listening())
            sendLotReady(lot);
    } else {
        stats_.lotScrapped(lot.wafers, now());
    }
    // Comes last: the departure is already recorded, which can make room under the WIP limit, and
    // createLot may move lots_, after which the reference lot is no longer valid.
    releaseHeld();
}

} // namespace corvex
