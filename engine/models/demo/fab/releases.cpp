/*
 * Works out when each lot-start rule's releases fall due and keeps the ones the WIP limit turns
 * away. fallDue numbers a release, lets it enter or holds it, and gives the time of the next;
 * takeOldestHeld later hands held starts back in the order they fell due. A rule has a key in
 * held_order_ exactly while its count in held_ is above zero, so the two must change together.
 */
#include "models/demo/fab/releases.h"

#include <algorithm>
#include <limits>

namespace corvex {

// Sizes come from rules_, not the moved-from parameter, so rules_ must stay declared first.
Releases::Releases(std::vector<ReleaseRule> rules)
    : rules_(std::move(rules)), released_(rules_.size(), 0), held_(rules_.size()) {}

NewLot Releases::lotOf(int32_t r, Ticks now) const {
    const ReleaseRule& rule = rules_[static_cast<std::size_t>(r)];
    NewLot lot;
    lot.process = rule.process;
    lot.product = rule.product;
    lot.wafers = rule.wafers;
    lot.priority = rule.priority;
    lot.attribute = rule.attribute;
    lot.flow_factor_x10 = rule.flow_factor_x10;
    lot.start = now;
    return lot;
}

Releases::Due Releases::fallDue(int32_t r, int32_t wip, Ticks end) {
    const ReleaseRule& rule = rules_[static_cast<std::size_t>(r)];
    const int64_t release = released_[static_cast<std::size_t>(r)]++;
    Due due;
    due.enters = wip < wip_limit_;
    if (!due.enters) {
        HeldStarts& held = held_[static_cast<std::size_t>(r)];
        if (held.count++ == 0) {
            held.oldest = release;
            held_order_.insert(heldKey(r, release));
        }
    }
    const int64_t released = release + 1;
    if (rule.lots == 0 || released < rule.lots) {
        // Counted from the first start, so holds cause no drift: first start 100, interval 50 and
        // 3 released give 250. A rule with 0 lots has no last release.
        const Ticks next = rule.first_start + rule.interval * released;
        if (next < end)
            due.next = next;
    }
    return due;
}

Releases::HeldKey Releases::heldKey(int32_t r, int64_t release) const {
    const ReleaseRule& rule = rules_[static_cast<std::size_t>(r)];
    const Ticks due = rule.first_start + rule.interval * release;
    // The lowest time puts first releases ahead of others due at the same moment.
    const Ticks scheduled = release == 0 ? std::numeric_limits<Ticks>::min() : due - rule.interval;
    return {due, scheduled, release, r};
}

int32_t Releases::takeOldestHeld() {
    auto oldest = held_order_.extract(held_order_.begin());
    const int32_t r = oldest.value().rule;
    HeldStarts& held = held_[static_cast<std::size_t>(r)];
    if (--held.count > 0) {
        // The rule's next held start takes over its place in the order, under a new key.
        oldest.value() = heldKey(r, ++held.oldest);
        held_order_.insert(std::move(oldest));
    }
    return r;
}

void Releases::dropHeld() {
    held_order_.clear();
    std::fill(held_.begin(), held_.end(), HeldStarts{});
}

int64_t Releases::heldCount() const {
    int64_t count = 0;
    for (const HeldStarts& held : held_)
        count += held.count;
    return count;
}

} // namespace corvex
