// The engine's reports as text, each a function of a read-only view of the fab; the fab writes
// them to their files.
#pragma once

#include "fab.h"

#include <string>

namespace corvex {

// NAME.out: products out after the warm-up, toolset usage and the saved lots.
std::string finalOutputText(const Fab& fab);
// corvex_N.lstat: every lot of the run, start times relative to now.
std::string lotStatusText(const Fab& fab, int32_t number);
// NAME.fab: machines by state, queue lengths and usage per toolset.
std::string fabStatusText(const Fab& fab);
// NAME_prodP.txt: the lots of one product.
std::string productStatusText(const Fab& fab, int32_t product);

} // namespace corvex
