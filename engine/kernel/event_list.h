// The pending events: a min-heap keyed by (time, insertion number), so events at the
// same tick run in the order they were scheduled and every run repeats exactly.
//
// The insertion number is also the event's identity. It is never reused, so an owner that
// keeps the number of its current event tells a stale event from it however many events it
// scheduled since (a machine can meet hundreds of thousands of breakdowns in one step).
#pragma once

#include "kernel/sim_time.h"

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace corvex {

enum class EventKind : uint16_t {
    ProcessDone,    // a: toolset, b: machine
    MachineUp,      // a: toolset, b: machine; end of a repair or a maintenance
    MachineFail,    // a: toolset, b: machine
    Release,        // a: rule of the lot-start file
    MaintenanceDue, // a: toolset, b: machine; its minutes are kept under its number
};

static_assert(sizeof(EventKind) == 2);

using EventNumber = uint64_t; // 0 is no event
// The widest subject or token an event holds: lot numbers of long runs need 32 bits. One below
// the type's limit, so that the first value refused is still an int32_t.
constexpr int32_t kMaxEventSubject = std::numeric_limits<int32_t>::max() - 1;

// Each fab names its own kinds of event: the heap only orders them.
template <typename Kind> struct BasicEvent {
    Ticks time = 0;
    EventNumber order = 0;
    Kind kind{};
    int32_t a = 0; // the subject: a toolset, a tool, a lot or a release rule
    int32_t b = 0; // a machine or a token

    bool before(const BasicEvent& o) const {
        return time != o.time ? time < o.time : order < o.order;
    }
};

using Event = BasicEvent<EventKind>;

static_assert(sizeof(Event) == 32, "the heap's pop reads four events, two cache lines, at a time");

// A 4-ary heap: half the levels of a binary one, and the four children share a cache line
// or two, which is what a pop spends its time on.
template <typename Kind> class BasicEventList {
public:
    using Event = BasicEvent<Kind>;

    void reserve(std::size_t n) { heap_.reserve(n); }
    bool empty() const { return heap_.empty(); }
    std::size_t size() const { return heap_.size(); }
    Ticks nextTime() const { return heap_.empty() ? kNever : heap_.front().time; }
    void clear() { heap_.clear(); }

    // Schedules an event and returns its number. A subject outside 0..kMaxEventSubject is
    // refused rather than cut to another toolset, machine or rule.
    EventNumber push(Ticks time, Kind kind, int32_t a, int32_t b) {
        if (a < 0 || a > kMaxEventSubject || b < 0 || b > kMaxEventSubject)
            throw std::out_of_range("event subject " + std::to_string(a) + ", " +
                                    std::to_string(b) + " outside 0 to " +
                                    std::to_string(kMaxEventSubject));
        Event e;
        e.time = time;
        e.order = next_order_++;
        e.kind = kind;
        e.a = a;
        e.b = b;
        std::size_t hole = heap_.size();
        heap_.push_back(e);
        while (hole > 0) {
            const std::size_t parent = (hole - 1) / 4;
            if (!e.before(heap_[parent]))
                break;
            heap_[hole] = heap_[parent];
            hole = parent;
        }
        heap_[hole] = e;
        return e.order;
    }

    // The hole left at the top sinks along the least children to a leaf, where the last event
    // then rises: it mostly belongs near the bottom, so this saves a comparison on each level.
    Event pop() {
        const Event top = heap_.front();
        const Event last = heap_.back();
        heap_.pop_back();
        const std::size_t n = heap_.size();
        if (n == 0)
            return top;
        std::size_t hole = 0;
        for (;;) {
            const std::size_t first = 4 * hole + 1;
            if (first >= n)
                break;
            std::size_t best = first;
            const std::size_t end = first + 4 < n ? first + 4 : n;
            for (std::size_t c = first + 1; c < end; ++c)
                if (heap_[c].before(heap_[best]))
                    best = c;
            heap_[hole] = heap_[best];
            hole = best;
        }
        while (hole > 0) {
            const std::size_t parent = (hole - 1) / 4;
            if (!last.before(heap_[parent]))
                break;
            heap_[hole] = heap_[parent];
            hole = parent;
        }
        heap_[hole] = last;
        return top;
    }

private:
    std::vector<Event> heap_;
    EventNumber next_order_ = 1;
};

using EventList = BasicEventList<EventKind>;

} // namespace corvex
