/*
 * Keeps a group's waiting lots in arrival order per slot, and three counters in step with them.
 * Adding and removing go through the group's queue, which updates the counters and leaves the
 * storage to the slot. Freed room at a slot's front is kept as an offset, so removing the first
 * lot shifts nothing. Searches by arrival rely on the order that adding keeps.
 */
#include "models/smt2020/fab/tool_group.h"

#include <algorithm>

namespace corvex::testbed {

void QueueSlot::push_back(const QueuedLot& entry) {
    // The room freed at the front is used before the entries grow, once it is half of them:
    // each lot moved then was paid for by a removal.
    if (entries_.size() == entries_.capacity() && head_ * 2 >= entries_.size()) {
        // Dropping the freed front here makes room for the new entry without a reallocation.
        entries_.erase(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(head_));
        head_ = 0;
    }
    entries_.push_back(entry);
}

void QueueSlot::insert(const QueuedLot* at, const QueuedLot& entry) {
    // The pointer becomes an offset from the start of the storage, freed front included, so head_
    // must not be subtracted.
    entries_.insert(entries_.begin() + (at - entries_.data()), entry);
}

void QueueSlot::erase(const QueuedLot* at) {
    const auto i = static_cast<std::size_t>(at - entries_.data());
    const auto first = entries_.begin() + static_cast<std::ptrdiff_t>(head_);
    const auto it = entries_.begin() + static_cast<std::ptrdiff_t>(i);
    // Closes the gap from the shorter side. With head_ 2, 10 entries and i 3, one lot lies before
    // and six after, so entry 2 moves to 3 and head_ becomes 3.
    if (i - head_ < entries_.size() - i - 1) {
        std::move_backward(first, it, it + 1);
        ++head_;
    } else {
        entries_.erase(it);
    }
    if (head_ == entries_.size()) {
        entries_.clear();
        head_ = 0;
    }
}

void GroupQueue::add(const QueuedLot& entry, int slot) {
    // Equal arrivals keep their order of adding: into 5, 8, a new 5 goes between them and a new 8
    // to the end.
    Slot& s = slots_[static_cast<std::size_t>(slot)];
    // Arrivals come in time order; a lot moved between slots keeps its place by arrival.
    if (s.empty() || s.back().arrived <= entry.arrived)
        s.push_back(entry);
    else
        s.insert(std::upper_bound(
                     s.begin(), s.end(), entry,
                     [](const QueuedLot& a, const QueuedLot& b) { return a.arrived < b.arrived; }),
                 entry);
    ++size_;
    with_setup_ += entry.setup >= 0 ? 1 : 0;
    dedicated_ += entry.dedicated_tool >= 0 ? 1 : 0;
}

void GroupQueue::erase(Slot& s, const QueuedLot* it) {
    // The counters must read the entry first, since the slot's erase overwrites or drops it.
    with_setup_ -= it->setup >= 0 ? 1 : 0;
    dedicated_ -= it->dedicated_tool >= 0 ? 1 : 0;
    s.erase(it);
    --size_;
}

bool GroupQueue::remove(int32_t lot) {
    for (Slot& s : slots_) {
        const auto it =
            std::find_if(s.begin(), s.end(), [lot](const QueuedLot& q) { return q.lot == lot; });
        if (it != s.end()) {
            erase(s, it);
            return true;
        }
    }
    return false;
}

bool GroupQueue::remove(int32_t lot, int slot, Ticks arrived) {
    Slot& s = slots_[static_cast<std::size_t>(slot)];
    if (!s.empty() && s.front().lot == lot) { // the usual case: the first in line
        erase(s, s.begin());
        return true;
    }
    // Lots can share an arrival time, so the search finds the first of them and then compares lot
    // numbers up to the next time. A wrong slot or time gives false, even if the lot is queued
    // elsewhere.
    auto it = std::lower_bound(s.begin(), s.end(), arrived,
                               [](const QueuedLot& q, Ticks t) { return q.arrived < t; });
    for (; it != s.end() && it->arrived == arrived; ++it)
        if (it->lot == lot) {
            erase(s, it);
            return true;
        }
    return false;
}

bool GroupQueue::move(int32_t lot, int slot) {
    for (Slot& s : slots_) {
        const auto it =
            std::find_if(s.begin(), s.end(), [lot](const QueuedLot& q) { return q.lot == lot; });
        if (it != s.end()) {
            // Copied because the erase invalidates what the iterator points to.
            const QueuedLot entry = *it;
            erase(s, it);
            add(entry, slot);
            return true;
        }
    }
    return false;
}

void GroupQueue::releaseDedication(int32_t tool) {
    for (Slot& s : slots_)
        for (QueuedLot& q : s)
            if (q.dedicated_tool == tool) {
                // Any tool may now take the lot, and its place in line stays.
                q.dedicated_tool = -1;
                --dedicated_;
            }
}

} // namespace corvex::testbed
