// The lot-start rules and the WIP limit: when each rule's next lot is due, which lot it
// starts, and the starts the limit holds back, in the order they fell due.
#pragma once

#include "kernel/sim_time.h"
#include "models/common/model_files.h"
#include "models/demo/fab/lot.h"

#include <cstdint>
#include <set>
#include <vector>

namespace corvex {

class Releases {
public:
    explicit Releases(std::vector<ReleaseRule> rules);

    int32_t ruleCount() const { return static_cast<int32_t>(rules_.size()); }
    const ReleaseRule& rule(int32_t r) const { return rules_[static_cast<std::size_t>(r)]; }
    // The lot a rule starts at `now`.
    NewLot lotOf(int32_t rule, Ticks now) const;

    // A rule's next release has fallen due with `wip` lots in the fab. It enters at once
    // unless the WIP limit holds it back; `next` is when the rule's release after it falls
    // due, kNever when there is none before `end`.
    struct Due {
        bool enters = false;
        Ticks next = kNever;
    };
    Due fallDue(int32_t rule, int32_t wip, Ticks end);

    int32_t wipLimit() const { return wip_limit_; }
    void setWipLimit(int32_t limit) { wip_limit_ = limit; }
    // A held start may enter with `wip` lots in the fab.
    bool heldMayEnter(int32_t wip) const { return !held_order_.empty() && wip < wip_limit_; }
    // Takes the start held longest off the hold and returns its rule; one must be held.
    int32_t takeOldestHeld();
    void dropHeld();
    int64_t heldCount() const;

private:
    // Once one start of a rule is held, every later one is held until the WIP drops, so a
    // rule's held starts are always its next ones: a count and the number of the oldest hold
    // them, however long the limit stays.
    struct HeldStarts {
        int64_t count = 0;
        int64_t oldest = 0; // release number within the rule, from 0
    };
    // Where a held start stands among all of them: the event list released them by time, and
    // at the same time in the order their events were scheduled. A rule schedules each release
    // at its previous one; its first at construction, before all others and in rule order.
    struct HeldKey {
        Ticks due = 0;
        Ticks scheduled = 0;
        int64_t release = 0;
        int32_t rule = 0;
        auto operator<=>(const HeldKey&) const = default;
    };
    HeldKey heldKey(int32_t rule, int64_t release) const;

    std::vector<ReleaseRule> rules_;
    std::vector<int64_t> released_; // releases fallen due, per rule
    std::vector<HeldStarts> held_;  // per rule
    std::set<HeldKey> held_order_;  // the oldest held start of each rule that holds any
    int32_t wip_limit_ = INT32_MAX;
};

} // namespace corvex
