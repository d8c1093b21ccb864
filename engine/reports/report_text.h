// The engine's reports as text, each a function of a read-only view of the fab; the fab writes
// them to their files.
#pragma once

#include "models/demo/fab.h"
#include "results/run_figures.h"

#include <string>

namespace corvex {

// What the run's results are computed from: the lots finished after the warm-up and the
// toolsets' machine time since then. The demo fab has no due dates, time limits or setups.
results::RunFacts demoRunFacts(const Fab& fab);
// The block of NAME.out after the results: every finished lot whose save flag is set.
std::string savedLotsText(const Fab& fab);
// corvex_N.lstat: every lot of the run, start times relative to now.
std::string lotStatusText(const Fab& fab, int32_t number);
// NAME.fab: machines by state, queue lengths and usage per toolset.
std::string fabStatusText(const Fab& fab);
// NAME_prodP.txt: the lots of one product.
std::string productStatusText(const Fab& fab, int32_t product);

} // namespace corvex
