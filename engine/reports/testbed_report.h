// The reports of an SMT2020 data set, each a function of a read-only view of the run, in the
// files and layouts of the demo fab's reports, with the testbed's own figures added.
#pragma once

#include "results/run_figures.h"

#include <cstdint>
#include <string>

namespace corvex {

class TestbedRun;

// What the run's results are computed from: the lots finished after the warm-up, with the
// testbed's due dates and its parts' raw process times, and the tool groups' times since then.
results::RunFacts testbedRunFacts(const TestbedRun& run);
// corvex_N.lstat: every lot in the fab, as the front end's lot loading reads it.
std::string testbedLotStatusText(const TestbedRun& run, int32_t number);
// NAME.fab: tools, queue and time shares per tool group.
std::string testbedFabStatusText(const TestbedRun& run);
// NAME_prodP.txt: the lots of product P (product_P of the data set).
std::string testbedProductStatusText(const TestbedRun& run, int32_t product);

// N of "product_N", "route_N" or "route_N.txt"; 0 when the name has another form.
int32_t nameNumber(const std::string& name);

} // namespace corvex
