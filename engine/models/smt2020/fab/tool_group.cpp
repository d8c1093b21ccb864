#include "models/smt2020/fab/tool_group.h"

#include <algorithm>

namespace corvex::testbed {

void GroupQueue::add(const QueuedLot& entry, int slot) {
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

void GroupQueue::erase(Slot& s, Slot::iterator it) {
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
                q.dedicated_tool = -1;
                --dedicated_;
            }
}

} // namespace corvex::testbed
