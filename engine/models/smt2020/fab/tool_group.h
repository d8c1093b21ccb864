// A tool group's queue: lots waiting for its tools in three slots, super hot (priority 30),
// hot (20) and regular (10), each in order of arrival. An entry copies what dispatch reads, so
// a rule looks at the queue alone.
#pragma once

#include "kernel/sim_time.h"

#include <array>
#include <cstdint>
#include <vector>

namespace corvex::testbed {

constexpr int kSlots = 3;

// Priority 30 to slot 0, 20 to 1, anything else to 2.
inline int slotOf(int32_t priority) {
    return priority >= 30 ? 0 : priority >= 20 ? 1 : 2;
}

struct QueuedLot {
    int32_t lot = 0;
    int32_t route = 0;
    int32_t step = 0;
    int32_t wafers = 0;
    int32_t setup = -1;          // the setup the step needs
    int32_t dedicated_tool = -1; // the only tool of the group it may take
    Ticks arrived = 0;
    Ticks due = 0;
    double remaining = 0; // mean process ticks left on its route
};

// One slot's lots in order of arrival. Dispatch takes mostly from the front, so the lots start
// at an offset: a removal moves the fewer lots, those before it or those after it.
class QueueSlot {
public:
    QueuedLot* begin() { return entries_.data() + head_; }
    QueuedLot* end() { return entries_.data() + entries_.size(); }
    const QueuedLot* begin() const { return entries_.data() + head_; }
    const QueuedLot* end() const { return entries_.data() + entries_.size(); }
    bool empty() const { return head_ == entries_.size(); }
    std::size_t size() const { return entries_.size() - head_; }
    const QueuedLot& operator[](std::size_t i) const { return entries_[head_ + i]; }
    const QueuedLot& front() const { return entries_[head_]; }
    const QueuedLot& back() const { return entries_.back(); }

    void push_back(const QueuedLot& entry);
    void insert(const QueuedLot* at, const QueuedLot& entry);
    void erase(const QueuedLot* at);

private:
    std::vector<QueuedLot> entries_; // the slot's lots from head_ on
    std::size_t head_ = 0;
};

class GroupQueue {
public:
    using Slot = QueueSlot;

    void add(const QueuedLot& entry, int slot);
    // Removes the lot's entry; false when it is not queued here.
    bool remove(int32_t lot);
    // The same for an entry known to be in `slot` since `arrived`: found by its arrival.
    bool remove(int32_t lot, int slot, Ticks arrived);
    // Moves a lot to another slot, at its place by arrival; false when it is not queued here.
    bool move(int32_t lot, int slot);
    // Forgets a dedication to `tool`, which has left the group.
    void releaseDedication(int32_t tool);

    const Slot& slot(int s) const { return slots_[static_cast<std::size_t>(s)]; }
    int32_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // Entries that need a setup, and that are dedicated to a tool: while there are none, every
    // tool of the group sees the queue alike.
    int32_t withSetup() const { return with_setup_; }
    int32_t dedicated() const { return dedicated_; }

private:
    void erase(Slot& s, const QueuedLot* it);

    std::array<Slot, kSlots> slots_;
    int32_t size_ = 0;
    int32_t with_setup_ = 0;
    int32_t dedicated_ = 0;
};

} // namespace corvex::testbed
