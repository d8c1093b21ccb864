#include "models/smt2020/fab/dispatch.h"

#include <algorithm>

namespace corvex::testbed {

using Rank = smt2020::ToolGroup::Rank;

RankedRule::RankedRule(std::vector<Rank> ranking, bool least_setup_first)
    : ranking_(std::move(ranking)), least_setup_first_(least_setup_first) {
    ranking_.resize(std::min<std::size_t>(ranking_.size(), 4));
}

RankedRule::Key RankedRule::keyOf(const QueuedLot& lot, int slot, const ToolView& tool,
                                  const DispatchContext& context) const {
    Key key{};
    std::size_t k = 0;
    // A tool in its minimum run keeps to its setup while lots for it wait.
    key[k++] = tool.min_run_left > 0 && lot.setup != kNoSetup && lot.setup != tool.min_run_setup;
    if (least_setup_first_) {
        const StepPlan& step = (*context.routes)[static_cast<std::size_t>(lot.route)]
                                   .steps[static_cast<std::size_t>(lot.step)];
        key[k++] = static_cast<double>(context.setups->changeTime(
            tool.setup, lot.setup, step.has_step_setup, step.step_setup));
    }
    for (const Rank r : ranking_) {
        switch (r) {
        case Rank::HotLots:
            key[k++] = slot;
            break;
        case Rank::SameSetup:
            key[k++] = lot.setup != kNoSetup && lot.setup != tool.setup;
            break;
        case Rank::CriticalRatio:
            key[k++] = static_cast<double>(lot.due - context.now) / std::max(lot.remaining, 1.0);
            break;
        case Rank::Fifo:
            key[k++] = static_cast<double>(lot.arrived);
            break;
        }
    }
    key[k++] = static_cast<double>(lot.arrived);
    key[k] = lot.lot;
    return key;
}

bool RankedRule::choose(const GroupQueue& queue, const ToolView& tool,
                        const DispatchContext& context, Job& job) {
    candidates_.clear();
    for (int s = 0; s < kSlots; ++s)
        for (const QueuedLot& lot : queue.slot(s))
            if (lot.dedicated_tool < 0 || lot.dedicated_tool == tool.tool)
                candidates_.push_back({keyOf(lot, s, tool, context), &lot});
    if (candidates_.empty())
        return false;
    const auto better = [](const Candidate& a, const Candidate& b) { return a.key < b.key; };
    const auto best = std::min_element(candidates_.begin(), candidates_.end(), better);
    const QueuedLot& first = *best->lot;
    const StepPlan& step = (*context.routes)[static_cast<std::size_t>(first.route)]
                               .steps[static_cast<std::size_t>(first.step)];
    if (step.batching()) {
        std::sort(candidates_.begin(), candidates_.end(), better);
        return formBatch(context, job);
    }
    job.lots.assign(1, first.lot);
    job.route = first.route;
    job.step = first.step;
    job.wafers = first.wafers;
    return true;
}

// Candidates are sorted. Tries each route step in the order of its best lot: the lots of that
// step in order, as many as fit the maximum; the first that reaches its minimum is the job.
bool RankedRule::formBatch(const DispatchContext& context, Job& job) {
    tried_.clear();
    for (const Candidate& lead : candidates_) {
        const std::pair<int32_t, int32_t> route_step{lead.lot->route, lead.lot->step};
        if (std::find(tried_.begin(), tried_.end(), route_step) != tried_.end())
            continue;
        tried_.push_back(route_step);
        const StepPlan& step = (*context.routes)[static_cast<std::size_t>(route_step.first)]
                                   .steps[static_cast<std::size_t>(route_step.second)];
        job.route = route_step.first;
        job.step = route_step.second;
        if (!step.batching()) { // a lot of another step at the same group runs alone
            job.lots.assign(1, lead.lot->lot);
            job.wafers = lead.lot->wafers;
            return true;
        }
        job.lots.clear();
        job.wafers = 0;
        for (const Candidate& c : candidates_) {
            if (c.lot->route != route_step.first || c.lot->step != route_step.second)
                continue;
            // A lot larger than the maximum runs alone.
            if (!job.lots.empty() && job.wafers + c.lot->wafers > step.batch_max)
                continue;
            job.lots.push_back(c.lot->lot);
            job.wafers += c.lot->wafers;
        }
        if (job.wafers >= step.batch_min)
            return true;
    }
    job.lots.clear();
    return false;
}

std::unique_ptr<DispatchRule> makeRule(const smt2020::ToolGroup& group, Settings::Ranking ranking) {
    std::vector<Rank> ranks = group.ranking;
    if (ranking != Settings::Ranking::AsToolFile) {
        const Rank wanted = ranking == Settings::Ranking::Fifo ? Rank::Fifo : Rank::CriticalRatio;
        bool replaced = false;
        for (Rank& r : ranks)
            if (r == Rank::Fifo || r == Rank::CriticalRatio) {
                r = wanted;
                replaced = true;
            }
        if (!replaced)
            ranks.push_back(wanted);
    }
    return std::make_unique<RankedRule>(std::move(ranks),
                                        group.rule == smt2020::ToolGroup::Rule::LeastSetupFirst);
}

} // namespace corvex::testbed
