/*
 * Picks the next job for one free tool from its group's queue, either by comparing numeric keys
 * (RankedRule) or by following an order handed over by the plug-in (PluginRule). Both leave out
 * lots dedicated to other tools, look at the step of the first remaining lot, and form a single
 * lot or a batch from it, moving on to the next step while a batch stays below its minimum.
 * choose() stops at the first job, options() goes on up to a limit. The scratch vectors point into
 * the queue, so they hold good only until it changes.
 */
#include "models/smt2020/fab/dispatch.h"

#include <algorithm>

namespace corvex::testbed {

using Rank = smt2020::ToolGroup::Rank;

RankedRule::RankedRule(std::vector<Rank> ranking, bool least_setup_first) {
    // A key has eight places: the minimum run, the setup time, the closing arrival and lot number
    // take four, which leaves four for the ranking.
    ranking.resize(std::min<std::size_t>(ranking.size(), 4));
    // A tool in its minimum run keeps to its setup while lots for it wait.
    parts_.push_back(Part::MinimumRun);
    if (least_setup_first) {
        parts_.push_back(Part::SetupTime);
        setup_time_part_ = true;
    }
    for (const Rank r : ranking) {
        switch (r) {
        case Rank::HotLots:
            parts_.push_back(Part::Slot);
            break;
        case Rank::SameSetup:
            parts_.push_back(Part::SameSetup);
            break;
        case Rank::CriticalRatio:
            parts_.push_back(Part::CriticalRatio);
            // The ratio changes with the time and differs between lots by due date, so the
            // shortcuts in bestLot() and options() that rely on order of arrival must be off.
            timeless_ = false;
            break;
        case Rank::Fifo:
            parts_.push_back(Part::Arrival);
            break;
        }
    }
    // These two always close the key: the lot number settles what is still tied, so the choice
    // does not depend on the order of the scan.
    parts_.push_back(Part::Arrival);
    parts_.push_back(Part::Lot);
    // Counts the leading parts only. HotLots, SameSetup, CriticalRatio gives MinimumRun, Slot,
    // SameSetup, CriticalRatio, Arrival, Lot, so the count is 3. Arrival is always present and
    // ends the loop.
    while (setup_parts_ < parts_.size() &&
           (parts_[setup_parts_] == Part::MinimumRun || parts_[setup_parts_] == Part::SetupTime ||
            parts_[setup_parts_] == Part::Slot || parts_[setup_parts_] == Part::SameSetup))
        ++setup_parts_;
}

// Every figure a key may hold, worked out together: picking them by part with a switch cost
// more in mispredicted jumps than working out the few it does not need.
RankedRule::Figures RankedRule::figuresOf(const QueuedLot& lot, int slot, const ToolView& tool,
                                          const DispatchContext& context) const {
    Figures f{};
    const bool needs_setup = lot.setup != kNoSetup;
    // True counts as 1 and the least key wins, so lots that keep the run come first. A lot that
    // needs no setup does not break the run.
    f[index(Part::MinimumRun)] =
        tool.min_run_left > 0 && needs_setup && lot.setup != tool.min_run_setup;
    if (setup_time_part_) {
        const StepPlan& step = (*context.routes)[static_cast<std::size_t>(lot.route)]
                                   .steps[static_cast<std::size_t>(lot.step)];
        // bestLot() takes this figure to be 0 for a lot that needs no setup, so changeTime() has
        // to agree with that.
        f[index(Part::SetupTime)] = static_cast<double>(context.setups->changeTime(
            tool.setup, lot.setup, step.has_step_setup, step.step_setup));
    }
    f[index(Part::Slot)] = slot;
    f[index(Part::SameSetup)] = needs_setup && lot.setup != tool.setup;
    // The smaller the ratio, the more urgent the lot: due in 300 with 100 remaining gives 3, and
    // an overdue lot goes negative. The floor of 1 keeps a lot with nothing remaining from
    // dividing by zero.
    if (!timeless_)
        f[index(Part::CriticalRatio)] =
            static_cast<double>(lot.due - context.now) / std::max(lot.remaining, 1.0);
    f[index(Part::Arrival)] = static_cast<double>(lot.arrived);
    f[index(Part::Lot)] = lot.lot;
    return f;
}

RankedRule::Key RankedRule::keyOf(const QueuedLot& lot, int slot, const ToolView& tool,
                                  const DispatchContext& context) const {
    const Figures f = figuresOf(lot, slot, tool, context);
    // Places beyond the parts in use stay 0 in every key, so comparing whole arrays gives the same
    // result as comparing the parts alone.
    Key key{};
    for (std::size_t k = 0; k < parts_.size(); ++k)
        key[k] = f[index(parts_[k])];
    return key;
}

// Whether the lot's key is less than `best`.
bool RankedRule::before(const QueuedLot& lot, int slot, const ToolView& tool,
                        const DispatchContext& context, const Key& best, std::size_t from) const {
    const Figures f = figuresOf(lot, slot, tool, context);
    for (std::size_t k = from; k < parts_.size(); ++k) {
        const double v = f[index(parts_[k])];
        if (v != best[k])
            return v < best[k];
    }
    // Equal in all compared parts: the earlier best stays.
    return false;
}

// The lot of the least key that the tool may take, or none.
const QueuedLot* RankedRule::bestLot(const GroupQueue& queue, const ToolView& tool,
                                     const DispatchContext& context) {
    const auto mayTake = [&tool](const QueuedLot& lot) {
        return lot.dedicated_tool < 0 || lot.dedicated_tool == tool.tool;
    };
    const QueuedLot* best = nullptr;
    Key best_key{};
    const auto consider = [&](const QueuedLot& lot, int slot) {
        if (best == nullptr || before(lot, slot, tool, context, best_key)) {
            best = &lot;
            best_key = keyOf(lot, slot, tool, context);
        }
    };
    // Without setups or the time, lots of one slot differ in their arrival and number alone:
    // the best of a slot is the least number among its first arrivals.
    const bool by_arrival = timeless_ && queue.withSetup() == 0;
    // Lots of one setup share the parts before their own figures, which only the time could
    // change, and with the setup time a part, so do lots of one setup and step: after the first
    // to arrive of them in a slot, later ones cannot come first.
    if (timeless_ && first_of_setup_.size() <= static_cast<std::size_t>(context.setups->count()))
        first_of_setup_.resize(static_cast<std::size_t>(context.setups->count()) + 1);
    for (int s = 0; s < kSlots; ++s) {
        const GroupQueue::Slot& slot = queue.slot(s);
        auto it = slot.begin();
        if (by_arrival) {
            // The slot is in order of arrival, so the first lot the tool may take is also the
            // earliest one.
            while (it != slot.end() && !mayTake(*it))
                ++it;
            if (it == slot.end())
                continue;
            const QueuedLot* first = &*it;
            // Only lots that arrived at the same moment can still win, by number. Arrivals 10, 10,
            // 12 with lots 7, 3, 1 yield lot 3; the loop ends before lot 1.
            for (; it != slot.end() && it->arrived == first->arrived; ++it)
                if (mayTake(*it) && it->lot < first->lot)
                    first = &*it;
            // The winners of the slots still meet by full key, since the ranking need not put the
            // slot first.
            consider(*first, s);
            continue;
        }
        // The parts up to the lot's own figures are the same for every lot of the slot that
        // needs no setup: compared with the best's once, not for each lot.
        Key plain{};
        for (std::size_t k = 0; k < setup_parts_; ++k)
            plain[k] = parts_[k] == Part::Slot ? s : 0;
        const auto plainVersusBest = [&] {
            for (std::size_t k = 0; k < setup_parts_; ++k)
                if (plain[k] != best_key[k])
                    return plain[k] < best_key[k] ? -1 : 1;
            return 0;
        };
        // Negative means that a lot without a setup beats the best on the leading parts alone, 0
        // that they tie, positive that it loses. Without a best there is no key to compare with
        // yet.
        int plain_versus_best = best ? plainVersusBest() : -1;
        // A new scan number makes the entries of earlier slots and calls stale at once, without
        // clearing the table.
        ++slot_scan_;
        for (; it != slot.end(); ++it) {
            if (!mayTake(*it))
                continue;
            if (timeless_) {
                FirstOfSetup& first = first_of_setup_[static_cast<std::size_t>(it->setup + 1)];
                // The first lot met of a setup is the yardstick for the rest of this slot. A later
                // one is skipped only if it arrived strictly later, as one of equal arrival may
                // still win by its lower number.
                if (first.scan != slot_scan_)
                    first = {slot_scan_, it->arrived, it->route, it->step};
                else if (first.arrived < it->arrived &&
                         (!setup_time_part_ ||
                          (first.route == it->route && first.step == it->step)))
                    continue;
            }
            // A lot with a setup has leading parts of its own and needs the full comparison. So
            // does the first lot found, which fills best_key for all that follow.
            if (it->setup != kNoSetup || best == nullptr) {
                const QueuedLot* const was = best;
                consider(*it, s);
                // The cached result refers to the key of the old best, so it must be worked out
                // again whenever the best changes.
                if (best != was)
                    plain_versus_best = plainVersusBest();
                continue;
            }
            // On a tie the leading parts need no second look, so before() starts behind them. A
            // negative result falls through: the lot wins whatever its own figures are.
            if (plain_versus_best > 0 ||
                (plain_versus_best == 0 && !before(*it, s, tool, context, best_key, setup_parts_)))
                continue;
            best = &*it;
            best_key = keyOf(*it, s, tool, context);
            // The best is now itself a lot without a setup from this slot, so its leading parts
            // equal plain.
            plain_versus_best = 0;
        }
    }
    return best;
}

void RankedRule::rankQueue(const GroupQueue& queue, const ToolView& tool,
                           const DispatchContext& context) {
    candidates_.clear();
    for (int s = 0; s < kSlots; ++s)
        for (const QueuedLot& lot : queue.slot(s))
            if (lot.dedicated_tool < 0 || lot.dedicated_tool == tool.tool)
                candidates_.push_back({keyOf(lot, s, tool, context), &lot});
    // Sorting by the stored keys works out the figures once per lot instead of once per
    // comparison. Lots tied in all else are ordered by number, so an unstable sort will do.
    std::sort(candidates_.begin(), candidates_.end(),
              [](const Candidate& a, const Candidate& b) { return a.key < b.key; });
}

// Finds the best lot by a scan and sorts the queue only if that lot's step batches, as a batch
// needs the lots in order. A batch that stays too small may still lead to a job of another step,
// through formBatch().
bool RankedRule::choose(const GroupQueue& queue, const ToolView& tool,
                        const DispatchContext& context, Job& job) {
    const QueuedLot* best = bestLot(queue, tool, context);
    if (best == nullptr)
        return false;
    const StepPlan& step = (*context.routes)[static_cast<std::size_t>(best->route)]
                               .steps[static_cast<std::size_t>(best->step)];
    if (step.batching()) {
        rankQueue(queue, tool, context);
        return formBatch(context, job);
    }
    job.lots.assign(1, best->lot);
    job.route = best->route;
    job.step = best->step;
    job.wafers = best->wafers;
    return true;
}

// Expects candidates_ to be sorted, so that the first match is the best lot of the step and gets
// in whatever its size.
void RankedRule::fillBatch(const Candidate& lead, const StepPlan& step, Job& job) const {
    job.route = lead.lot->route;
    job.step = lead.lot->step;
    job.lots.clear();
    job.wafers = 0;
    for (const Candidate& c : candidates_) {
        // A lot that does not fit is passed over, not the end of the batch: with a maximum of 100,
        // lots of 25, 50, 50 and 25 wafers give 25 + 50 + 25, without the third.
        if (c.lot->route != job.route || c.lot->step != job.step)
            continue;
        // A lot larger than the maximum runs alone.
        if (!job.lots.empty() && job.wafers + c.lot->wafers > step.batch_max)
            continue;
        job.lots.push_back(c.lot->lot);
        job.wafers += c.lot->wafers;
    }
}

// Candidates are sorted. Tries each route step in the order of its best lot: the lots of that
// step in order, as many as fit the maximum; the first that reaches its minimum is the job.
bool RankedRule::formBatch(const DispatchContext& context, Job& job) {
    tried_.clear();
    for (const Candidate& lead : candidates_) {
        const std::pair<int32_t, int32_t> route_step{lead.lot->route, lead.lot->step};
        // The batch depends on the step and not on which of its lots leads, so a second try would
        // fail the same way.
        if (std::find(tried_.begin(), tried_.end(), route_step) != tried_.end())
            continue;
        tried_.push_back(route_step);
        const StepPlan& step = (*context.routes)[static_cast<std::size_t>(route_step.first)]
                                   .steps[static_cast<std::size_t>(route_step.second)];
        if (!step.batching()) { // a lot of another step at the same group runs alone
            job.lots.assign(1, lead.lot->lot);
            job.route = route_step.first;
            job.step = route_step.second;
            job.wafers = lead.lot->wafers;
            return true;
        }
        fillBatch(lead, step, job);
        if (job.wafers >= step.batch_min)
            return true;
    }
    // Drops the lots of the last batch that was too small; the other fields of the job keep its
    // values and mean nothing when the result is false.
    job.lots.clear();
    return false;
}

// The same walk as choose() and formBatch(), keeping the jobs found instead of the first: route
// steps in the order of their best lot, each step's lots sorted only where it batches.
void RankedRule::options(const GroupQueue& queue, const ToolView& tool,
                         const DispatchContext& context, std::size_t limit, std::vector<Job>& jobs,
                         std::vector<StepWaiting>& waiting) {
    const std::vector<RoutePlan>& routes = *context.routes;
    // Must come before any mark is read: it makes the marks of the last pass stale and sizes the
    // table for these routes.
    step_marks_.startPass(routes);
    const auto mayTake = [&tool](const QueuedLot& lot) {
        return lot.dedicated_tool < 0 || lot.dedicated_tool == tool.tool;
    };
    leads_.clear();
    lead_waiting_.clear();
    for (int s = 0; s < kSlots; ++s)
        for (const QueuedLot& lot : queue.slot(s)) {
            if (!mayTake(lot))
                continue;
            StepMarks::Mark& mark = step_marks_.of(lot.route, lot.step);
            if (!step_marks_.met(mark)) {
                step_marks_.meet(mark, leads_.size(), s);
                leads_.push_back({keyOf(lot, s, tool, context), &lot});
                lead_waiting_.emplace_back().add(lot.arrived, lot.due);
                continue;
            }
            // Counted before the shortcut below, since the figures cover every lot waiting for the
            // step that this tool may take, not just those that could lead.
            lead_waiting_[mark.lead].add(lot.arrived, lot.due);
            // Without the time in the key, lots of one step and slot differ only in arrival
            // and number, and a slot keeps its lots in order of arrival.
            Candidate& lead = leads_[mark.lead];
            // If the lead comes from another slot, the keys must be compared in full, as must lots
            // of equal arrival.
            if (timeless_ && mark.slot == s && lead.lot->arrived < lot.arrived)
                continue;
            const Key key = keyOf(lot, s, tool, context);
            if (key < lead.key) {
                lead = {key, &lot};
                // Keeps the mark in line with the new lead, or the shortcut above would compare
                // lots of different slots.
                mark.slot = s;
            }
        }
    // Sorts positions rather than the leads themselves, because lead_waiting_ is matched to leads_
    // by position.
    lead_order_.resize(leads_.size());
    for (std::size_t i = 0; i < lead_order_.size(); ++i)
        lead_order_[i] = i;
    std::sort(lead_order_.begin(), lead_order_.end(),
              [this](std::size_t a, std::size_t b) { return leads_[a].key < leads_[b].key; });
    std::size_t found = 0;
    waiting.clear();
    for (const std::size_t l : lead_order_) {
        if (found == limit)
            break;
        const Candidate& lead = leads_[l];
        const StepPlan& step = routes[static_cast<std::size_t>(lead.lot->route)]
                                   .steps[static_cast<std::size_t>(lead.lot->step)];
        if (found == jobs.size())
            jobs.emplace_back(); // the vectors of earlier decisions are reused
        Job& job = jobs[found];
        if (step.batching()) {
            // Gathers the lots of this one step only, so the sort stays small and fillBatch()
            // finds nothing else.
            candidates_.clear();
            for (int s = 0; s < kSlots; ++s)
                for (const QueuedLot& lot : queue.slot(s))
                    if (mayTake(lot) && lot.route == lead.lot->route && lot.step == lead.lot->step)
                        candidates_.push_back({keyOf(lot, s, tool, context), &lot});
            std::sort(candidates_.begin(), candidates_.end(),
                      [](const Candidate& a, const Candidate& b) { return a.key < b.key; });
            fillBatch(lead, step, job);
            // found does not move on, so the next step overwrites this unfinished job.
            if (job.wafers < step.batch_min)
                continue;
        } else {
            job.lots.assign(1, lead.lot->lot);
            job.route = lead.lot->route;
            job.step = lead.lot->step;
            job.wafers = lead.lot->wafers;
        }
        // Added only once the job stands, so that waiting[i] always belongs to jobs[i].
        waiting.push_back(lead_waiting_[l]);
        ++found;
    }
    // Cuts off jobs left from earlier calls, and also a last batch that failed its minimum.
    jobs.resize(found);
}

namespace {

const StepPlan& stepOf(const DispatchContext& context, const QueuedLot& lot) {
    return (*context.routes)[static_cast<std::size_t>(lot.route)]
        .steps[static_cast<std::size_t>(lot.step)];
}

void takeAlone(const QueuedLot& lot, Job& job) {
    job.lots.assign(1, lot.lot);
    job.route = lot.route;
    job.step = lot.step;
    job.wafers = lot.wafers;
}

} // namespace

// Works slot by slot and keeps the order within each, but holds back lots that would break the
// minimum run until all slots are done. A lot the plug-in does not name is left out of order_, and
// so cannot be chosen in this call.
void PluginRule::order(const GroupQueue& queue, const ToolView& tool,
                       const DispatchContext& context) {
    order_.clear();
    last_.clear();
    const auto take = [&](const QueuedLot& lot) {
        if (lot.dedicated_tool >= 0 && lot.dedicated_tool != tool.tool)
            return;
        const bool breaks_run =
            tool.min_run_left > 0 && lot.setup != kNoSetup && lot.setup != tool.min_run_setup;
        (breaks_run ? last_ : order_).push_back(&lot);
    };
    for (int s = 0; s < kSlots; ++s) {
        const GroupQueue::Slot& slot = queue.slot(s);
        if (slot.empty())
            continue;
        if (plugin_ == nullptr) {
            for (const QueuedLot& lot : slot)
                take(lot);
            continue;
        }
        plugin_->order(group_, s, context.now, numbers_);
        // Maps lot numbers to places, so that each number from the plug-in is found without a
        // search. The table only grows and is never cleared, so it may hold places from other
        // slots or calls.
        for (std::size_t i = 0; i < slot.size(); ++i) {
            const auto number = static_cast<std::size_t>(slot[i].lot);
            if (number >= place_.size())
                place_.resize(number + 1);
            place_[number] = static_cast<uint32_t>(i);
        }
        // Only lots of the slot count, whatever the plug-in handed back.
        for (const int32_t n : numbers_) {
            const auto number = static_cast<std::size_t>(n);
            if (n < 0 || number >= place_.size())
                continue;
            const std::size_t i = place_[number];
            // An old entry may point past this slot or at another lot; only a match in the slot
            // itself counts.
            if (i < slot.size() && slot[i].lot == n)
                take(slot[i]);
        }
    }
    // A lot of slot 0 that breaks the run therefore goes behind even the lots of slot 2 that keep
    // it.
    order_.insert(order_.end(), last_.begin(), last_.end());
}

// `lead` must be the first lot of its step in order_: the walk starts there and does not look
// back. As in the ranked rule, a lot that does not fit is skipped and smaller ones after it may
// still join.
void PluginRule::fillBatch(std::size_t lead, const StepPlan& step, Job& job) const {
    job.route = order_[lead]->route;
    job.step = order_[lead]->step;
    job.lots.clear();
    job.wafers = 0;
    for (std::size_t i = lead; i < order_.size(); ++i) {
        const QueuedLot& lot = *order_[i];
        if (lot.route != job.route || lot.step != job.step)
            continue;
        // A lot larger than the maximum runs alone.
        if (!job.lots.empty() && job.wafers + lot.wafers > step.batch_max)
            continue;
        job.lots.push_back(lot.lot);
        job.wafers += lot.wafers;
    }
}

bool PluginRule::choose(const GroupQueue& queue, const ToolView& tool,
                        const DispatchContext& context, Job& job) {
    order(queue, tool, context);
    tried_.clear();
    for (std::size_t i = 0; i < order_.size(); ++i) {
        const QueuedLot& lead = *order_[i];
        const StepPlan& step = stepOf(context, lead);
        // A lot that runs alone has no minimum to wait for, so the search ends here; only batching
        // steps ever get into tried_.
        if (!step.batching()) {
            takeAlone(lead, job);
            return true;
        }
        const std::pair<int32_t, int32_t> route_step{lead.route, lead.step};
        if (std::find(tried_.begin(), tried_.end(), route_step) != tried_.end())
            continue;
        tried_.push_back(route_step);
        fillBatch(i, step, job);
        if (job.wafers >= step.batch_min)
            return true;
    }
    job.lots.clear();
    return false;
}

// The same walk as choose(), keeping every step's job instead of the first.
void PluginRule::options(const GroupQueue& queue, const ToolView& tool,
                         const DispatchContext& context, std::size_t limit, std::vector<Job>& jobs,
                         std::vector<StepWaiting>& waiting) {
    const std::vector<RoutePlan>& routes = *context.routes;
    step_marks_.startPass(routes);
    order(queue, tool, context);
    leads_.clear();
    lead_waiting_.clear();
    for (std::size_t i = 0; i < order_.size(); ++i) {
        const QueuedLot& lot = *order_[i];
        StepMarks::Mark& mark = step_marks_.of(lot.route, lot.step);
        // order_ is already in deciding order, so the first lot met of a step is its lead for
        // good, and leads_ needs no sorting. The slot in the mark is not used here.
        if (!step_marks_.met(mark)) {
            step_marks_.meet(mark, leads_.size());
            leads_.push_back(i);
            lead_waiting_.emplace_back();
        }
        lead_waiting_[mark.lead].add(lot.arrived, lot.due);
    }
    std::size_t found = 0;
    waiting.clear();
    for (std::size_t l = 0; l < leads_.size() && found < limit; ++l) {
        const QueuedLot& lead = *order_[leads_[l]];
        const StepPlan& step = stepOf(context, lead);
        if (found == jobs.size())
            jobs.emplace_back(); // the vectors of earlier decisions are reused
        Job& job = jobs[found];
        if (step.batching()) {
            fillBatch(leads_[l], step, job);
            // Leaves found as it is, so the entry is filled again by the next step or cut off at
            // the end.
            if (job.wafers < step.batch_min)
                continue;
        } else {
            takeAlone(lead, job);
        }
        waiting.push_back(lead_waiting_[l]);
        ++found;
    }
    jobs.resize(found);
}

// Builds a ranked rule from the group's own ranking, on a copy, so the tool group itself is
// unchanged.
std::unique_ptr<DispatchRule> makeRule(const smt2020::ToolGroup& group, Settings::Ranking ranking) {
    std::vector<Rank> ranks = group.ranking;
    if (ranking != Settings::Ranking::AsToolFile) {
        const Rank wanted = ranking == Settings::Ranking::Fifo ? Rank::Fifo : Rank::CriticalRatio;
        bool replaced = false;
        for (Rank& r : ranks)
            if (r == Rank::Fifo || r == Rank::CriticalRatio) {
                // Replaced in place, so the tie-breaker keeps its rank: HotLots, SameSetup, Fifo
                // becomes HotLots, SameSetup, CriticalRatio.
                r = wanted;
                replaced = true;
            }
        // A ranking with neither of the two gets the wanted one as its last criterion, behind
        // those the file names.
        if (!replaced)
            ranks.push_back(wanted);
    }
    return std::make_unique<RankedRule>(std::move(ranks),
                                        group.rule == smt2020::ToolGroup::Rule::LeastSetupFirst);
}

} // namespace corvex::testbed
