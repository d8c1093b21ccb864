// The event loop: advances simulated time event by event up to a target minute, passes the
// time marks between events (the end of the warm-up, each whole percent of the run) and has
// the wall clock looked at now and then so that the caller's window gets its yields. It knows
// time and events only; each model names its own kinds of event, and what an event or a mark
// means is up to the handlers it calls.
#pragma once

#include "kernel/event_list.h"
#include "kernel/sim_time.h"

#include <algorithm>
#include <cstdint>

namespace corvex {

// Whether a run to a target minute also handles the events of that minute's first tick or
// leaves them to the next run, where commands between intervals come before them.
enum class TargetEvents : uint8_t { Handled, Left };

// The tick of each whole percent of a run, rounded up: the percent mark passes there.
constexpr Ticks percentTime(Ticks total, int percent) {
    return (total * percent + 99) / 100;
}

template <typename Kind> class BasicEventLoop {
public:
    using Event = BasicEvent<Kind>;

    // Work between two looks at the wall clock while no outside call intervenes: one event
    // counts one and takes well under a microsecond, and a clock read costs tens of
    // nanoseconds. A handler that does more in one event says so (addWork).
    static constexpr int64_t kWorkPerClockCheck = 256;

    BasicEventLoop(int64_t total_minutes, Ticks warmup, TargetEvents target_events)
        : total_minutes_(total_minutes), total_(minutesToTicks(total_minutes)), warmup_(warmup),
          warm_done_(warmup_ == 0), target_events_(target_events) {
        updateNextMark();
    }

    BasicEventList<Kind>& events() { return events_; }
    Ticks now() const { return now_; }
    Ticks total() const { return total_; }
    Ticks warmupEnd() const { return warmup_; }
    bool warmupPassed() const { return warm_done_; }
    int64_t elapsedMinutes() const { return elapsed_; }
    bool finished() const { return elapsed_ >= total_minutes_; }
    // Inside a run: a handler is being called.
    bool running() const { return running_; }
    uint64_t eventsHandled() const { return events_handled_; }

    // Ends the current run once the event being handled is done; the next run goes on from
    // its exact tick.
    void stop() { stop_requested_ = true; }
    // A handler spent time outside (a plug-in call): look at the clock after this event.
    void checkClockSoon() { work_to_clock_check_ = 1; }
    // A handler did the work of `work` events more in this one.
    void addWork(int64_t work) { work_to_clock_check_ -= work; }
    // Whether the work done since the clock was last looked at calls for a look now. The loop
    // asks between events; a handler with long work inside one event asks between its parts.
    bool clockCheckDue() {
        if (work_to_clock_check_ > 0)
            return false;
        work_to_clock_check_ = kWorkPerClockCheck;
        return true;
    }

    // Advances by up to `minutes`, not past the total time or a stop, and returns the whole
    // minutes advanced. Handlers: handle(const Event&), warmupEnded(), percentPassed(int),
    // checkClock(); marks pass before the events of their tick.
    template <class Handlers> int32_t run(Handlers& handlers, int32_t minutes) {
        if (finished())
            return 0;
        const int64_t target_minutes =
            std::min<int64_t>(elapsed_ + std::max(minutes, 0), total_minutes_);
        advanceTo(handlers, minutesToTicks(target_minutes));
        const int64_t reached = ticksToMinutes(now_);
        const auto advanced = static_cast<int32_t>(reached - elapsed_);
        elapsed_ = reached;
        return advanced;
    }

    // Advances to the tick `target` (not back), passing the marks on the way; the events at
    // `target` itself are handled or left as the loop was made to.
    template <class Handlers> void advanceTo(Handlers& handlers, Ticks target) {
        const Ticks last_event = target_events_ == TargetEvents::Handled ? target : target - 1;
        stop_requested_ = false;
        running_ = true;
        for (;;) {
            const Ticks next = events_.nextTime();
            if (next_mark_ <= std::min(next, target)) {
                now_ = std::max(now_, next_mark_);
                passMarks(handlers);
                continue;
            }
            if (next > last_event)
                break;
            const Event e = events_.pop();
            now_ = e.time;
            handlers.handle(e);
            ++events_handled_;
            if (stop_requested_)
                break;
            --work_to_clock_check_;
            if (clockCheckDue())
                handlers.checkClock();
        }
        running_ = false;
        if (!stop_requested_)
            now_ = std::max(now_, target);
    }

private:
    void updateNextMark() {
        const Ticks next_percent_time =
            next_percent_ > 100 ? kNever : percentTime(total_, next_percent_);
        next_mark_ = std::min(next_percent_time, warm_done_ ? kNever : warmup_);
    }

    template <class Handlers> void passMarks(Handlers& handlers) {
        if (!warm_done_ && warmup_ <= now_) {
            warm_done_ = true;
            handlers.warmupEnded();
        }
        while (next_percent_ <= 100 && percentTime(total_, next_percent_) <= now_)
            handlers.percentPassed(next_percent_++);
        updateNextMark();
    }

    BasicEventList<Kind> events_;
    int64_t total_minutes_ = 0;
    Ticks total_ = 0;
    Ticks warmup_ = 0;
    Ticks now_ = 0;
    int64_t elapsed_ = 0;
    bool warm_done_ = false;
    TargetEvents target_events_ = TargetEvents::Handled;
    int next_percent_ = 1;
    Ticks next_mark_ = 0;
    bool running_ = false;
    bool stop_requested_ = false;
    uint64_t events_handled_ = 0;
    int64_t work_to_clock_check_ = 1; // the loop has the clock read when it reaches 0
};

} // namespace corvex
