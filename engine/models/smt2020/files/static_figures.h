// Figures that follow from the testbed's data alone, without simulating: the raw process time
// of a lot and the share of time the tools of an area are down. They check the model against
// the testbed's published tables and give the simulation its expected values.
#pragma once

#include "testbed.h"

#include <string>
#include <vector>

namespace corvex::smt2020 {

// Mean minutes a tool is busy with one lot of `wafers` at `step`, load and unload left out.
// A cascading per-piece step overlaps its wafers: the first takes the full time, each further
// one adds the part interval.
double meanProcessMinutes(const Step& step, int32_t wafers);

// Mean minutes of moving a lot between two locations; 0 when fromto.txt has no such move.
double meanTransportMinutes(const Testbed& testbed, const std::string& from, const std::string& to);

// Mean minutes one lot of `wafers` spends in process, loading, unloading and moving along
// the route of `part` when it never waits: each step weighted by the chance that a lot does
// it, and a move counted between two steps a lot actually does. Rework is left out.
double rawProcessMinutes(const Testbed& testbed, int32_t part, int32_t wafers);

// Wafers per minute each tool group processes when the orders release at their rates, each
// step weighted by the chance that a lot does it.
std::vector<double> waferRates(const Testbed& testbed);

// The long-run share of calendar time the tools of an area are down.
struct AreaDowntime {
    std::string area;
    int32_t tools = 0;
    double breakdown = 0;   // down for repairs
    double maintenance = 0; // down for preventive maintenance

    double availability() const { return 1.0 - breakdown - maintenance; }
    double maintenanceShareOfDowntime() const {
        return breakdown + maintenance > 0 ? maintenance / (breakdown + maintenance) : 0.0;
    }
};

// Per area in the order of their first tool group. Breakdowns alternate with repairs, so a
// tool is down for mean repair / (mean time to failure + mean repair). Maintenance starts every
// interval of the calendar, so it takes mean duration / interval; a wafer-count interval lasts
// as long as the tool needs to process that many wafers at the orders' rates.
std::vector<AreaDowntime> downtimeByArea(const Testbed& testbed);

} // namespace corvex::smt2020
