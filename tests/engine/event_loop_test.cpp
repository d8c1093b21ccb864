// The event loop over a handful of events: the order of marks and events, how far each run
// goes, and stops.
#include "kernel/event_loop.h"
#include "models/demo/fab/events.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace corvex;

// Logs what the loop calls, with the tick: "W@t" the warm-up's end, "E@t" an event, and
// "P<n>@t" for the percent marks 1, 50 and 100 (all of them are counted).
struct Recorder {
    explicit Recorder(EventLoop& l) : loop(l) {}
    EventLoop& loop;
    int stop_at_event = -1; // 1-based; -1 never
    Ticks follow_up = -1;   // the first event schedules one more this many ticks later
    std::string log;
    int events = 0;
    int percents = 0;
    int last_percent = 0;
    bool ordered_percents = true;

    void note(const std::string& what) {
        log += (log.empty() ? "" : " ") + what + "@" + std::to_string(loop.now());
    }
    void handle(const Event&) {
        ++events;
        note("E");
        if (events == 1 && follow_up >= 0)
            loop.events().push(loop.now() + follow_up, EventKind::Release, 0, 0);
        if (events == stop_at_event)
            loop.stop();
    }
    void warmupEnded() { note("W"); }
    void checkClock() {}
    void percentPassed(int percent) {
        ordered_percents = ordered_percents && percent == last_percent + 1;
        last_percent = percent;
        ++percents;
        if (percent == 1 || percent == 50 || percent == 100)
            note("P" + std::to_string(percent));
    }
};

struct LoopSetup {
    int64_t total_minutes;
    int64_t warmup_minutes;
    int stop_at_event;
    Ticks follow_up;
    TargetEvents target_events = TargetEvents::Handled;
};

struct LoopCase {
    const char* what;
    LoopSetup setup;
    std::vector<Ticks> events;
    std::vector<int32_t> runs;     // minutes asked of each run
    std::vector<int32_t> advanced; // minutes each run returned
    std::string log;
    int percents;
};

TEST(EventLoop, PassesMarksAndEventsInTimeOrderAndStopsWhereAsked) {
    // Each case: setup {total and warm-up minutes, event to stop at, follow-up, the events at a
    // run's target}, event ticks,
    // minutes asked of each run, minutes each returned, the log, the percent marks passed.
    const std::vector<LoopCase> cases = {
        {"marks pass before the events of their tick; the run ends at its target",
         {100, 10, -1, -1},
         {10000, 50000, 99000},
         {100},
         {100},
         "P1@1000 W@10000 E@10000 P50@50000 E@50000 E@99000 P100@100000",
         100},
        {"no warm-up, no warm-up mark; events after the target wait for the next run",
         {100, 0, -1, -1},
         {30500, 70000},
         {30, 30, 1000},
         {30, 30, 40},
         "P1@1000 E@30500 P50@50000 E@70000 P100@100000",
         100},
        {"a stop ends the run at its event's tick, and the next goes on from there",
         {100, 0, 1, -1},
         {2500, 2500, 60000},
         {100, 100},
         {2, 98},
         "P1@1000 E@2500 E@2500 P50@50000 E@60000 P100@100000",
         100},
        {"an event scheduled by a handler at its own tick runs after those already there",
         {100, 0, -1, 0},
         {5000, 5000},
         {10},
         {10},
         "P1@1000 E@5000 E@5000 E@5000",
         10},
        {"a run asked for no or negative minutes does nothing",
         {100, 5, -1, -1},
         {1000},
         {0, -5},
         {0, 0},
         "",
         0},
        {"the last run is cut at the total, and a finished loop does not run",
         {3, 2, -1, -1},
         {1000, 2999, 3000, 3001},
         {10, 10},
         {3, 0},
         "P1@30 E@1000 P50@1500 W@2000 E@2999 P100@3000 E@3000",
         100},
        {"events at a run's target are left to the next run, its marks are not",
         {100, 0, -1, -1, TargetEvents::Left},
         {30000, 50000, 100000},
         {30, 20, 1000},
         {30, 20, 50},
         "P1@1000 E@30000 P50@50000 E@50000 P100@100000",
         100},
    };
    for (const LoopCase& c : cases) {
        SCOPED_TRACE(c.what);
        EventLoop loop(c.setup.total_minutes, minutesToTicks(c.setup.warmup_minutes),
                       c.setup.target_events);
        for (Ticks t : c.events)
            loop.events().push(t, EventKind::Release, 0, 0);
        Recorder recorder(loop);
        recorder.stop_at_event = c.setup.stop_at_event;
        recorder.follow_up = c.setup.follow_up;
        std::vector<int32_t> advanced;
        for (int32_t minutes : c.runs) {
            advanced.push_back(loop.run(recorder, minutes));
            EXPECT_FALSE(loop.running());
        }
        EXPECT_EQ(advanced, c.advanced);
        EXPECT_EQ(recorder.log, c.log);
        EXPECT_EQ(recorder.percents, c.percents);
        EXPECT_TRUE(recorder.ordered_percents);
        EXPECT_EQ(loop.eventsHandled(), static_cast<uint64_t>(recorder.events));
        int64_t total = 0;
        for (int32_t a : c.advanced)
            total += a;
        EXPECT_EQ(loop.elapsedMinutes(), total);
    }
}

} // namespace
