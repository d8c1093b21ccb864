// The reports of an SMT2020 data set, each a function of a read-only view of the run, in the
// files and layouts of the demo fab's reports, with the testbed's own figures added.
#pragma once

#include <cstdint>
#include <string>

namespace corvex {

class TestbedRun;

// NAME.out: lots released, out, scrapped and in the fab; throughput against the release plan;
// Little's law; cycle time and flow factor per product and priority class; tool-group usage.
std::string testbedFinalOutputText(const TestbedRun& run);
// corvex_N.lstat: every lot in the fab, as the front end's lot loading reads it.
std::string testbedLotStatusText(const TestbedRun& run, int32_t number);
// NAME.fab: tools, queue and time shares per tool group.
std::string testbedFabStatusText(const TestbedRun& run);
// NAME_prodP.txt: the lots of product P (product_P of the data set).
std::string testbedProductStatusText(const TestbedRun& run, int32_t product);

// N of "product_N", "route_N" or "route_N.txt"; 0 when the name has another form.
int32_t nameNumber(const std::string& name);

} // namespace corvex
