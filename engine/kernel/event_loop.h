// The event loop: advances simulated time event by event up to a target minute, passes the
// time marks between events (the end of the warm-up, each whole percent of the run) and looks
// at the wall clock now and then so that the caller's window gets its yields. It knows time
// and events only; what an event or a mark means is up to the handlers it calls.
#pragma once

#include "kernel/event_list.h"
#include "kernel/messages.h"
#include "kernel/sim_time.h"

#include <algorithm>
#include <cstdint>

namespace corvex {

class EventLoop {
public:
    // Events between two looks at the wall clock while no outside call intervenes: one event
    // then takes well under a microsecond, and a clock read costs tens of nanoseconds.
    static constexpr uint32_t kEventsPerClockCheck = 256;

    EventLoop(int64_t total_minutes, int64_t warmup_minutes, Messenger& messenger)
        : messenger_(messenger), total_minutes_(total_minutes),
          total_(minutesToTicks(total_minutes)), warmup_(minutesToTicks(warmup_minutes)),
          warm_done_(warmup_ == 0) {
        updateNextMark();
    }
    EventLoop(const EventLoop&) = delete;
    EventLoop& operator=(const EventLoop&) = delete;

    EventList& events() { return events_; }
    Ticks now() const { return now_; }
    Ticks total() const { return total_; }
    Ticks warmupEnd() const { return warmup_; }
    int64_t elapsedMinutes() const { return elapsed_; }
    bool finished() const { return elapsed_ >= total_minutes_; }
    // Inside run(): a handler is being called.
    bool running() const { return running_; }
    uint64_t eventsHandled() const { return events_handled_; }

    // Ends the current run once the event being handled is done; the next run goes on from
    // its exact tick.
    void stop() { stop_requested_ = true; }
    // A handler spent time outside (a plug-in call): look at the clock after this event.
    void checkClockSoon() { events_to_clock_check_ = 1; }

    // Advances by up to `minutes`, not past the total time or a stop, and returns the whole
    // minutes advanced. Handlers: handle(const Event&), warmupEnded(), percentPassed(int);
    // marks pass before the events of their tick.
    template <class Handlers> int32_t run(Handlers& handlers, int32_t minutes) {
        if (finished())
            return 0;
        const int64_t target_minutes =
            std::min<int64_t>(elapsed_ + std::max(minutes, 0), total_minutes_);
        const Ticks target = minutesToTicks(target_minutes);
        stop_requested_ = false;
        running_ = true;
        messenger_.restartYieldClock();
        for (;;) {
            const Ticks next = events_.nextTime();
            if (next_mark_ <= std::min(next, target)) {
                now_ = std::max(now_, next_mark_);
                passMarks(handlers);
                continue;
            }
            if (next > target)
                break;
            const Event e = events_.pop();
            now_ = e.time;
            handlers.handle(e);
            ++events_handled_;
            if (stop_requested_)
                break;
            if (--events_to_clock_check_ == 0) {
                events_to_clock_check_ = kEventsPerClockCheck;
                messenger_.yieldIfDue();
            }
        }
        running_ = false;
        if (!stop_requested_)
            now_ = std::max(now_, target);
        const int64_t reached = ticksToMinutes(now_);
        const auto advanced = static_cast<int32_t>(reached - elapsed_);
        elapsed_ = reached;
        return advanced;
    }

private:
    Ticks percentTime(int percent) const { return (total_ * percent + 99) / 100; } // ceiling

    void updateNextMark() {
        const Ticks next_percent_time = next_percent_ > 100 ? kNever : percentTime(next_percent_);
        next_mark_ = std::min(next_percent_time, warm_done_ ? kNever : warmup_);
    }

    template <class Handlers> void passMarks(Handlers& handlers) {
        if (!warm_done_ && warmup_ <= now_) {
            warm_done_ = true;
            handlers.warmupEnded();
        }
        while (next_percent_ <= 100 && percentTime(next_percent_) <= now_)
            handlers.percentPassed(next_percent_++);
        updateNextMark();
    }

    Messenger& messenger_;
    EventList events_;
    int64_t total_minutes_ = 0;
    Ticks total_ = 0;
    Ticks warmup_ = 0;
    Ticks now_ = 0;
    int64_t elapsed_ = 0;
    bool warm_done_ = false;
    int next_percent_ = 1;
    Ticks next_mark_ = 0;
    bool running_ = false;
    bool stop_requested_ = false;
    uint64_t events_handled_ = 0;
    uint32_t events_to_clock_check_ = 1; // the loop reads the wall clock when it reaches 0
};

} // namespace corvex
