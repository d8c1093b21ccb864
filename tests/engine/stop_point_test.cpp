// Which arrivals meet a stop point, and what the status text then names.
#include "models/common/stop_point.h"
#include "models/demo/fab/lot.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace corvex;

// Puts one arrival at a time before a stop point and compares the text metBy returns, where an
// empty text means the stop is not met. Each row fills a fresh Lot with number, process and step,
// and hands the toolset and its waiting count over beside it. A second part checks which mode
// numbers are known at all.
TEST(StopPoint, MetByTheLotOrBufferItNamesOnly) {
    struct Case {
        StopPoint stop;
        int32_t lot_number, process, step, toolset, waiting;
        const char* met; // empty: not met
    };
    // Each row is the stop as {mode, a, b}, then lot number, process, step, toolset, waiting and
    // the expected text. Mode 3 is met at its limit or above, and the text gives the actual count:
    // a limit of 4 with 6 waiting names 6 lots.
    const std::vector<Case> cases = {
        {{0, 0, 0}, 0, 0, 0, 0, 0, ""},
        {{1, 7, 3}, 7, 1, 3, 2, 1, "lot 7 reached step 3"},
        {{1, 7, 3}, 7, 1, 4, 2, 1, ""},
        {{1, 7, 3}, 8, 1, 3, 2, 1, ""},
        {{2, 5, 0}, 9, 5, 0, 0, 1, "lot 9 of process 5 reached step 0"},
        {{2, 5, 0}, 9, 6, 0, 0, 1, ""},
        {{2, 5, 0}, 9, 5, 1, 0, 1, ""},
        {{3, 2, 4}, 1, 1, 0, 2, 4, "the buffer of toolset 2 reached 4 lots"},
        {{3, 2, 4}, 1, 1, 0, 2, 6, "the buffer of toolset 2 reached 6 lots"},
        {{3, 2, 4}, 1, 1, 0, 2, 3, ""},
        {{3, 2, 4}, 1, 1, 0, 1, 9, ""},
        // A mode compares only its own values: lot 2 at step 4 is no buffer of toolset 2.
        {{1, 2, 4}, 1, 2, 4, 2, 4, ""},
        {{3, 2, 4}, 2, 2, 4, 0, 4, ""},
    };
    for (const Case& c : cases) {
        Lot lot;
        lot.number = c.lot_number;
        lot.process = c.process;
        lot.step = c.step;
        EXPECT_EQ(c.stop.metBy(lot, c.toolset, c.waiting), c.met)
            << "mode " << c.stop.mode << " " << c.stop.a << " " << c.stop.b << ", lot "
            << c.lot_number << " process " << c.process << " step " << c.step << " at toolset "
            << c.toolset << " with " << c.waiting << " waiting";
    }
    // The values just outside both ends of the range 0 to 3.
    for (int32_t mode : {-1, 4})
        EXPECT_FALSE(StopPoint::knownMode(mode)) << mode;
    for (int32_t mode : {0, 1, 2, 3})
        EXPECT_TRUE(StopPoint::knownMode(mode)) << mode;
}

} // namespace
