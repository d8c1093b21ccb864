/*
 * Turns the facts a model hands over and the observer's counts into one RunFigures. computeFigures
 * first derives a row for each finished lot, then gathers pointers to those rows into groups
 * (every lot, by class, by product, by product and class) and reduces each group with groupOf,
 * which leaves the statistics to distributionOf. The toolset shares, the WIP series and the
 * warning need no lot rows. Rows point into the facts, so these must be in their final place
 * before the first row is made.
 */
#include "results/run_figures.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace corvex::results {

namespace {

double percentOf(Ticks part, Ticks whole) {
    return whole > 0 ? 100.0 * static_cast<double>(part) / static_cast<double>(whole) : 0.0;
}

// The two distributions can have different counts: a lot without a flow factor still adds to the
// cycle times, the wafers and the mean raw time. Without due dates late_lots stays empty, which is
// not the same as 0 late lots.
GroupFigures groupOf(const std::vector<const LotRow*>& rows, bool has_due_dates) {
    GroupFigures g;
    std::vector<double> cycle, flow;
    cycle.reserve(rows.size());
    flow.reserve(rows.size());
    double raw_sum = 0;
    int64_t late = 0;
    for (const LotRow* row : rows) {
        ++g.lots_out;
        g.wafers_out += row->lot->wafers;
        cycle.push_back(row->cycle_days);
        if (row->flow_factor)
            flow.push_back(*row->flow_factor);
        raw_sum += row->raw_days;
        late += row->late.value_or(false);
    }
    g.cycle_days = distributionOf(cycle);
    g.flow_factor = distributionOf(flow);
    if (has_due_dates)
        g.late_lots = late;
    g.raw_process_days = rows.empty() ? 0.0 : raw_sum / static_cast<double>(rows.size());
    return g;
}

} // namespace

const char* className(LotClass c) {
    switch (c) {
    case LotClass::Regular:
        return "regular";
    case LotClass::Hot:
        return "hot";
    case LotClass::SuperHot:
        return "super_hot";
    case LotClass::Low:
        return "low";
    }
    return "?";
}

Distribution distributionOf(std::vector<double>& values) {
    Distribution d;
    d.count = static_cast<int64_t>(values.size());
    if (values.empty())
        return d;
    std::sort(values.begin(), values.end());
    double sum = 0;
    for (const double v : values)
        sum += v;
    d.mean = sum / static_cast<double>(values.size());
    // The rank is q times the count, rounded up and counted from 1. With 10 values p5 takes rank 1
    // (0.5 rounded up), the median rank 5 and p95 rank 10, so the result is one of the values and
    // not an average of two.
    const auto rank = [&](double q) {
        const auto k = static_cast<std::size_t>(std::ceil(q * static_cast<double>(values.size())));
        return values[std::max<std::size_t>(k, 1) - 1];
    };
    d.min = values.front();
    d.p5 = rank(0.05);
    d.median = rank(0.5);
    d.p95 = rank(0.95);
    d.max = values.back();
    return d;
}

std::string warmupWarning(Ticks warmup, Ticks total, int64_t starting_wip) {
    const auto minutes = [](Ticks t) { return std::to_string(ticksToMinutes(t)); };
    if (warmup >= total)
        return "the warm-up (-use " + minutes(warmup) + " min) is not shorter than the run (-t " +
               minutes(total) + " min): the run gives no figures after the warm-up";
    if (warmup == 0 && starting_wip > 0)
        return "the run starts with " + std::to_string(starting_wip) +
               " lots in the fab and has no warm-up: its figures count those lots, which "
               "entered before the run; give a warm-up with -use";
    return {};
}

std::vector<ToolsetRow> toolsetRows(const std::vector<ToolsetTimes>& toolsets,
                                    const RunObserver& observer, Ticks now) {
    std::vector<ToolsetRow> rows;
    rows.reserve(toolsets.size());
    for (std::size_t t = 0; t < toolsets.size(); ++t) {
        const ToolsetTimes& times = toolsets[t];
        // Tools leaving a toolset finish their work beyond its count, so the time used can
        // exceed the capacity; the shares then divide by the time used.
        const Ticks used = times.busy + times.setup.value_or(0) + times.down + times.maintenance;
        // With a capacity of 100, 90 busy and 20 down, the base is 110: busy 81.8 %, down 18.2 %,
        // idle 0. Dividing by 100 would make idle negative.
        const Ticks base = std::max(times.capacity, used);
        ToolsetRow row;
        row.toolset = static_cast<int32_t>(t);
        row.times = &times;
        row.busy_pct = percentOf(times.busy, base);
        if (times.setup)
            row.setup_pct = percentOf(*times.setup, base);
        row.down_pct = percentOf(times.down, base);
        row.maintenance_pct = percentOf(times.maintenance, base);
        row.idle_pct = percentOf(base - used, base);
        // With a base of 0 idle is 0 as well, and 100 - idle would show an unused toolset as fully
        // used.
        row.utilisation_pct = base > 0 ? 100.0 - row.idle_pct : 0.0;
        // The observer knows toolsets by index only, so `toolsets` must be in the order used when
        // it was told of changes.
        row.lots_processed = observer.lotsProcessed(t);
        row.queue_mean = observer.meanQueue(t, now);
        rows.push_back(row);
    }

    return rows;
}

std::unique_ptr<RunFigures> computeFigures(RunFacts facts, const RunObserver& observer) {
    auto figures = std::make_unique<RunFigures>();
    RunFigures& f = *figures;
    // Moved before the rows are built, as these keep addresses inside f.facts; from here on the
    // facts are read through `in`, not through the moved-from parameter.
    f.facts = std::move(facts);
    const RunFacts& in = f.facts;

    f.lots.reserve(in.lots.size());
    for (const FinishedLot& lot : in.lots) {
        LotRow row;
        row.lot = &lot;
        row.cycle_days = ticksToDays(lot.finish - lot.release);
        row.raw_days = ticksToDays(lot.raw_process);
        if (lot.raw_process > 0)
            row.flow_factor = static_cast<double>(lot.finish - lot.release) /
                              static_cast<double>(lot.raw_process);
        // A lot that finishes exactly at its due time is not late.
        if (lot.due)
            row.late = lot.finish > *lot.due;
        f.lots.push_back(row);
    }

    Summary& s = f.summary;
    s.model = in.model;
    s.settings = in.settings;
    s.command_line = in.command_line;
    s.input_sha256 = in.input_sha256;
    s.name = in.name;
    s.seed = in.seed;
    s.warmup = in.warmup;
    s.end = in.now;
    s.warning = warmupWarning(in.warmup, in.total, in.starting_wip);
    s.has_figures = in.now > in.warmup;
    s.window_days = s.has_figures ? ticksToDays(in.now - in.warmup) : 0.0;
    s.flow = observer.window();
    s.wip_mean = observer.meanWip(in.now);
    s.wip_end = observer.wip();
    if (in.has_time_limits) {
        s.time_limit_checks = observer.timeLimitChecks();
        s.time_limit_violations = observer.timeLimitViolations();
    }

    // The groups hold addresses of rows in f.lots, so they are filled only once that vector is
    // complete; growing it later could leave them dangling.
    std::vector<const LotRow*> all;
    std::array<std::vector<const LotRow*>, kClassCount> by_class;
    // Slot 0 holds all lots of a product and slot c + 1 those of class c; the map puts the product
    // rows in ascending product number.
    std::map<int32_t, std::array<std::vector<const LotRow*>, kClassCount + 1>> by_product;
    for (const LotRow& row : f.lots) {
        const auto c = static_cast<std::size_t>(row.lot->lot_class);
        all.push_back(&row);
        by_class[c].push_back(&row);
        auto& product = by_product[row.lot->product];
        product[0].push_back(&row);
        product[c + 1].push_back(&row);
    }
    s.all = groupOf(all, in.has_due_dates);
    for (std::size_t c = 0; c < kClassCount; ++c)
        if (!by_class[c].empty())
            s.classes[c] = groupOf(by_class[c], in.has_due_dates);
    for (const auto& [product, groups] : by_product) {
        f.products.push_back({product, std::nullopt, groupOf(groups[0], in.has_due_dates)});
        for (std::size_t c = 0; c < kClassCount; ++c)
            if (!groups[c + 1].empty())
                f.products.push_back(
                    {product, kClasses[c], groupOf(groups[c + 1], in.has_due_dates)});
    }

    f.toolsets = toolsetRows(in.toolsets, observer, in.now);
    f.wip = observer.wipSeries(in.now);
    return figures;
}

} // namespace corvex::results
