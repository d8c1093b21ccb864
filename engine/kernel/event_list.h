// The pending events: min-heaps keyed by (time, insertion number), so events at the
// same tick run in the order they were scheduled and every run repeats exactly.
//
// The insertion number is also the event's identity. It is never reused, so an owner that
// keeps the number of its current event tells a stale event from it however many events it
// scheduled since (a machine can meet hundreds of thousands of breakdowns in one step).
#pragma once

#include "kernel/sim_time.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace corvex {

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

// Two 4-ary heaps. A 4-ary heap has half the levels of a binary one, and four children share
// a cache line or two, which is what a pop spends its time on. Events due soon (a job's end, a
// lot's move) come and go by the million; events due far ahead (a tool's next breakdown) are
// few to pop but many to hold. Kept apart, the busy heap stays small and cache-warm, and the
// earlier of the two tops comes next, so the order of events is the same as in one heap.
template <typename Kind> class BasicEventList {
public:
    using Event = BasicEvent<Kind>;

    // Events due more than a shift after the last one handled wait in the far heap.
    static constexpr Ticks kFarAhead = minutesToTicks(8 * 60);

    void reserve(std::size_t n) { near_.reserve(n); }
    bool empty() const { return near_.empty() && far_.empty(); }
    std::size_t size() const { return near_.size() + far_.size(); }
    Ticks nextTime() const { return std::min(near_.nextTime(), far_.nextTime()); }
    void clear() {
        near_.clear();
        far_.clear();
    }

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
        (time - last_popped_ > kFarAhead ? far_ : near_).push(e);
        return e.order;
    }

    Event pop() {
        const bool far_first = !far_.empty() && (near_.empty() || far_.top().before(near_.top()));
        const Event e = far_first ? far_.pop() : near_.pop();
        last_popped_ = e.time;
        return e;
    }

private:
    template <typename T> struct CacheLineAllocator {
        using value_type = T;
        static constexpr std::align_val_t kAlign{64};
        CacheLineAllocator() = default;
        template <typename U> CacheLineAllocator(const CacheLineAllocator<U>&) {}
        T* allocate(std::size_t n) {
            return static_cast<T*>(::operator new(n * sizeof(T), kAlign));
        }
        void deallocate(T* p, std::size_t) { ::operator delete(p, kAlign); }
        friend bool operator==(const CacheLineAllocator&, const CacheLineAllocator&) {
            return true;
        }
    };

    // A 4-ary heap whose root sits at kRoot, so that the children of the node at p, from
    // 4p - 8 on, start on a cache line.
    class Heap {
    public:
        Heap() : heap_(kRoot) {}
        void reserve(std::size_t n) { heap_.reserve(n + kRoot); }
        bool empty() const { return heap_.size() == kRoot; }
        std::size_t size() const { return heap_.size() - kRoot; }
        const Event& top() const { return heap_[kRoot]; }
        Ticks nextTime() const { return empty() ? kNever : heap_[kRoot].time; }
        void clear() { heap_.resize(kRoot); }

        void push(const Event& e) {
            heap_.push_back(e);
            rise(heap_.size() - 1, e);
        }

        // The hole left at the top sinks along the least children to a leaf, where the last
        // event then rises: it mostly belongs near the bottom, so this saves a comparison on
        // each level. Four children are compared in pairs, without a loop.
        Event pop() {
            const Event top = heap_[kRoot];
            const Event last = heap_.back();
            heap_.pop_back();
            const std::size_t n = heap_.size();
            if (n == kRoot)
                return top;
            std::size_t hole = kRoot;
            for (;;) {
                const std::size_t first = 4 * hole - 8;
                if (first >= n)
                    break;
                std::size_t best = first;
                if (first + 4 <= n) {
                    const Event* c = heap_.data() + first;
                    const std::size_t left = c[1].before(c[0]) ? 1 : 0;
                    const std::size_t right = c[3].before(c[2]) ? 3 : 2;
                    best += c[right].before(c[left]) ? right : left;
                } else {
                    for (std::size_t c = first + 1; c < n; ++c)
                        if (heap_[c].before(heap_[best]))
                            best = c;
                }
                heap_[hole] = heap_[best];
                hole = best;
            }
            rise(hole, last);
            return top;
        }

    private:
        static constexpr std::size_t kRoot = 3;

        // Puts `e` into the hole, or above it while it comes before the parent.
        void rise(std::size_t hole, const Event& e) {
            while (hole > kRoot) {
                const std::size_t parent = (hole - 4) / 4 + kRoot;
                if (!e.before(heap_[parent]))
                    break;
                heap_[hole] = heap_[parent];
                hole = parent;
            }
            heap_[hole] = e;
        }

        std::vector<Event, CacheLineAllocator<Event>> heap_;
    };

    Heap near_, far_;
    Ticks last_popped_ = 0;
    EventNumber next_order_ = 1;
};

} // namespace corvex
