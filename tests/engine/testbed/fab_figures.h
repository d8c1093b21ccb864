// Figures the testbed tests compare, taken from the fab's finished lots.
#pragma once

#include "models/smt2020/fab/testbed_fab.h"

namespace corvex::testbed {

// The mean cycle time in minutes of the lots that finished at or after `from`, in finish order.
inline double meanCycleMinutes(const TestbedFab& fab, Ticks from = 0) {
    double sum = 0;
    int64_t count = 0;
    for (int64_t i = 0; i < fab.finished(); ++i) {
        const LotInfo lot = fab.lot(fab.finishedLot(i));
        if (lot.finish < from)
            continue;
        sum += static_cast<double>(lot.finish - lot.start) / kTicksPerMinute;
        ++count;
    }
    return count > 0 ? sum / static_cast<double>(count) : 0.0;
}

} // namespace corvex::testbed
