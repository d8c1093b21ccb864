/*
 * Works out average figures straight from the testbed's data, without simulating: the mean time a
 * lot needs for its route, the wafers per minute reaching each tool group, and the share of time
 * tools are down in each area. Times are turned from ticks into minutes, and a step done for only
 * some lots counts by its share. The wafer rates feed the downtime figures, as maintenance counted
 * in wafers depends on them. The testbed is only read, and its indices are used unchecked, so it
 * must be fully loaded.
 */
#include "static_figures.h"

#include <algorithm>

namespace corvex::smt2020 {
namespace {

double minutes(Ticks ticks) {
    return static_cast<double>(ticks) / static_cast<double>(kTicksPerMinute);
}

// A step_percent of 25 gives 0.25, the chance that a lot does the step.
double doneShare(const Step& step) {
    return step.step_percent / 100.0;
}

// Every location a step can be at, numbered.
std::vector<std::string> locations(const Testbed& testbed) {
    // Keeps the order in which the locations first appear; rawProcessMinutes uses the positions as
    // indices.
    std::vector<std::string> names;
    for (const ToolGroup& g : testbed.tool_groups)
        if (std::find(names.begin(), names.end(), g.location) == names.end())
            names.push_back(g.location);
    return names;
}

} // namespace

// Only per_piece steps depend on the lot size. With a mean of 2 minutes and 25 wafers, a part
// interval of 0.5 gives 2 + 24 * 0.5 = 14 minutes; without an interval it is 50. Per lot or per
// batch it stays 2.
double meanProcessMinutes(const Step& step, int32_t wafers) {
    const double mean = minutes(step.process.mean);
    if (step.per != Step::Per::Piece)
        return mean;
    if (step.piece_interval > 0)
        return mean + (wafers - 1) * minutes(step.piece_interval);
    return mean * wafers;
}

// A move that is not listed takes 0 minutes, and this includes staying at a location unless the
// table has a row for it.
double meanTransportMinutes(const Testbed& testbed, const std::string& from,
                            const std::string& to) {
    for (const Transport& t : testbed.transports)
        if (t.from == from && t.to == to)
            return minutes(t.time.mean);
    return 0.0;
}

// Adds up processing, loading, unloading and transport for one lot, each weighted by the chance
// that the step is done. Waiting, setups and rework are not counted.
double rawProcessMinutes(const Testbed& testbed, int32_t part, int32_t wafers) {
    const Route& route =
        testbed
            .routes[static_cast<std::size_t>(testbed.parts[static_cast<std::size_t>(part)].route)];
    const std::vector<std::string> names = locations(testbed);
    const std::size_t count = names.size();
    // Filled once per pair of locations, so the list of transports is not searched again at each
    // step.
    std::vector<std::vector<double>> move(count, std::vector<double>(count));
    for (std::size_t a = 0; a < count; ++a)
        for (std::size_t b = 0; b < count; ++b)
            move[a][b] = meanTransportMinutes(testbed, names[a], names[b]);
    // Chance that the last step the lot did is at each location; none yet at the start.
    std::vector<double> last_at(count, 0.0);
    double total = 0;
    for (const Step& step : route.steps) {
        const ToolGroup& group = testbed.tool_groups[static_cast<std::size_t>(step.tool_group)];
        const std::size_t here = static_cast<std::size_t>(
            std::find(names.begin(), names.end(), group.location) - names.begin());
        double transport = 0;
        // Averages the move to this location over the places the lot may come from. Before the
        // first step all chances are 0, so no transport is added.
        for (std::size_t from = 0; from < count; ++from)
            transport += last_at[from] * move[from][here];
        const double done = doneShare(step);
        total += done * (meanProcessMinutes(step, wafers) + minutes(group.load + group.unload) +
                         transport);
        // Must follow the transport sum, which needs the chances from before this step. A lot
        // surely at A that meets a step at B with share 0.25 is then at A with 0.75 and at B with
        // 0.25.
        for (double& p : last_at)
            p *= 1.0 - done;
        last_at[here] += done;
    }
    return total;
}

std::vector<double> waferRates(const Testbed& testbed) {
    std::vector<double> rates(testbed.tool_groups.size(), 0.0);
    for (const Order& order : testbed.orders) {
        // This also keeps the division below from meeting an interval of 0, which readOrders
        // allows for a single release.
        if (order.repeats < 2)
            continue; // a single release adds nothing in the long run
        const double wafers_per_minute =
            order.wafers * order.lots_per_release / minutes(order.interval);
        const Part& part = testbed.parts[static_cast<std::size_t>(order.part)];
        for (const Step& step : testbed.routes[static_cast<std::size_t>(part.route)].steps)
            rates[static_cast<std::size_t>(step.tool_group)] += wafers_per_minute * doneShare(step);
    }
    return rates;
}

// Works out shares per tool group first, then averages them by area. Several calendars on one
// group simply add up, without regard to overlap.
std::vector<AreaDowntime> downtimeByArea(const Testbed& testbed) {
    const std::vector<double> rates = waferRates(testbed);
    std::vector<double> breakdown(testbed.tool_groups.size(), 0.0);
    std::vector<double> maintenance(testbed.tool_groups.size(), 0.0);
    for (const Attachment& a : testbed.attachments) {
        for (int32_t g : a.tool_groups) {
            const auto group = static_cast<std::size_t>(g);
            const auto index = static_cast<std::size_t>(a.calendar_index);
            if (a.calendar == Attachment::Calendar::Down) {
                const DownCalendar& c = testbed.down_calendars[index];
                const double repair = minutes(c.time_to_repair.mean);
                // Share of a cycle of running and repair that goes to repair: 90 minutes to
                // failure and 10 to repair give 10 / 100 = 0.1.
                breakdown[group] += repair / (minutes(c.time_to_failure.mean) + repair);
                continue;
            }
            const PmCalendar& c = testbed.pm_calendars[index];
            // Starts per minute; an unused tool never reaches its wafer count.
            const double per_tool = rates[group] / testbed.tool_groups[group].tools;
            // The group's wafers are spread evenly over its tools. At 0.5 wafers per minute on 5
            // tools, each gets 0.1; with maintenance every 1000 wafers that is 0.0001 starts per
            // minute, and 30 minutes each make a share of 0.003.
            const double starts = c.by_wafers ? per_tool / static_cast<double>(c.interval_wafers)
                                              : 1.0 / minutes(c.interval);
            maintenance[group] += minutes(c.duration.mean) * starts;
        }
    }
    std::vector<AreaDowntime> areas;
    for (std::size_t g = 0; g < testbed.tool_groups.size(); ++g) {
        const ToolGroup& group = testbed.tool_groups[g];
        auto area = std::find_if(areas.begin(), areas.end(),
                                 [&](const AreaDowntime& a) { return a.area == group.area; });
        // Inserting may move the elements, so the iterator must be taken from the result. Areas
        // keep the order in which tool groups first name them.
        if (area == areas.end())
            area = areas.insert(areas.end(), AreaDowntime{group.area});
        // Groups weigh by their tools: 3 tools at 0.1 and 1 tool at 0.3 sum to 0.6, which the last
        // loop divides by 4 to give 0.15.
        area->tools += group.tools;
        area->breakdown += group.tools * breakdown[g];
        area->maintenance += group.tools * maintenance[g];
    }
    for (AreaDowntime& area : areas) {
        // An area exists only through a tool group, and readToolGroups demands at least one tool
        // in each, so the divisor is above 0.
        area.breakdown /= area.tools;
        area.maintenance /= area.tools;
    }
    return areas;
}

} // namespace corvex::smt2020
