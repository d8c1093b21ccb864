#include "testbed_report.h"

#include "model/model_files.h"
#include "testbed_run.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>

namespace corvex {

namespace {

using testbed::LotInfo;

constexpr double kMinutesPerDay = 1440.0;
constexpr const char* kClassNames[testbed::kClasses] = {"regular", "hot", "super hot"};

std::string fixed(double value, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    return buf;
}

std::string minutesText(Ticks t) {
    return fixed(static_cast<double>(t) / kTicksPerMinute, 1);
}

const char* stateWord(LotInfo::State state) {
    switch (state) {
    case LotInfo::State::Waiting:
    case LotInfo::State::Moving:
        return "wait";
    case LotInfo::State::Processing:
        return "proc";
    case LotInfo::State::Done:
        return "ready";
    case LotInfo::State::Scrapped:
        return "scrap";
    }
    return "?";
}

bool inFab(LotInfo::State state) {
    return state != LotInfo::State::Done && state != LotInfo::State::Scrapped;
}

int32_t productOf(const TestbedRun& run, const LotInfo& lot) {
    const auto& products = run.fab().statistics().products();
    return nameNumber(products[static_cast<std::size_t>(lot.product)]);
}

std::string percentText(Ticks part, Ticks whole) {
    return whole > 0 ? fixed(100.0 * static_cast<double>(part) / static_cast<double>(whole), 1)
                     : "0.0";
}

} // namespace

int32_t nameNumber(const std::string& name) {
    const std::string stem = name.substr(0, name.find('.'));
    const auto underscore = stem.rfind('_');
    int32_t n = 0;
    if (underscore == std::string::npos || !parseInt32(stem.substr(underscore + 1), n) || n < 0)
        return 0;
    return n;
}

std::string testbedFinalOutputText(const TestbedRun& run) {
    const testbed::TestbedFab& fab = run.fab();
    const testbed::Statistics& stats = fab.statistics();
    const Options& options = run.options();
    const double window_days =
        static_cast<double>(fab.now() - stats.warmup()) / kTicksPerMinute / kMinutesPerDay;
    const double out_per_day =
        window_days > 0 ? static_cast<double>(stats.finishedLots()) / window_days : 0.0;
    const double in_per_day =
        window_days > 0 ? static_cast<double>(stats.enteredLots()) / window_days : 0.0;
    const double cycle_days = stats.meanCycleMinutes() / kMinutesPerDay;

    std::ostringstream out;
    out << "Corvex5 final output of " << options.output_name << " on " << run.dataSet()
        << " at minute " << run.elapsedMinutes() << ", warm-up " << options.warmup_minutes
        << " minutes, WIP " << fab.wip() << "\n";
    out << "lots\treleased\tfinished\tscrapped\tin the fab\t\n";
    out << "\t" << fab.released() << '\t' << fab.finished() << '\t' << fab.scrapped() << '\t'
        << fab.wip() << "\t\n";
    out << "after the warm-up\tlots in per day\tlots out per day\twafers out\tmean WIP\t"
           "mean cycle time (days)\tWIP / lots out per day (days)\tlate lots\t\n";
    out << '\t' << fixed(in_per_day, 2) << '\t' << fixed(out_per_day, 2) << '\t'
        << stats.finishedWafers() << '\t' << fixed(stats.averageWip(), 1) << '\t'
        << fixed(cycle_days, 2) << '\t'
        << fixed(out_per_day > 0 ? stats.averageWip() / out_per_day : 0.0, 2) << '\t'
        << stats.lateLots() << "\t\n";
    out << "time limits\tchecked\tviolated\t\n";
    out << '\t' << stats.timeLimitChecks() << '\t' << stats.timeLimitViolations() << "\t\n";

    // The demo fab's products block first, so that what reads NAME.out reads this one too.
    struct ProductOut {
        int32_t lots = 0;
        int64_t wafers = 0;
        Ticks cycle_sum = 0, cycle_min = kNever, cycle_max = 0;
    };
    std::map<int32_t, ProductOut> products;
    for (int32_t n = 1; n <= fab.lotCount(); ++n) {
        const LotInfo lot = fab.lot(n);
        if (lot.state != LotInfo::State::Done || lot.finish < stats.warmup())
            continue;
        ProductOut& p = products[productOf(run, lot)];
        const Ticks cycle = lot.finish - lot.start;
        ++p.lots;
        p.wafers += lot.wafers;
        p.cycle_sum += cycle;
        p.cycle_min = std::min(p.cycle_min, cycle);
        p.cycle_max = std::max(p.cycle_max, cycle);
    }
    out << "products\t" << products.size() << "\t\n";
    out << "product\tlots out\twafers out\tmean cycle time\tmin cycle time\tmax cycle time\t\n";
    for (const auto& [product, p] : products)
        out << product << '\t' << p.lots << '\t' << p.wafers << '\t'
            << minutesText(p.cycle_sum / p.lots) << '\t' << minutesText(p.cycle_min) << '\t'
            << minutesText(p.cycle_max) << "\t\n";

    std::ostringstream classes;
    int32_t class_rows = 0;
    for (std::size_t p = 0; p < stats.products().size(); ++p) {
        for (int c = 0; c < testbed::kClasses; ++c) {
            const testbed::Percentiles cycle = stats.cycleMinutes(static_cast<int32_t>(p), c);
            if (cycle.count == 0)
                continue;
            ++class_rows;
            const testbed::Percentiles flow = stats.flowFactor(static_cast<int32_t>(p), c);
            classes << stats.products()[p] << '\t' << kClassNames[c] << '\t' << cycle.count << '\t'
                    << fixed(cycle.mean / kMinutesPerDay, 2) << '\t' << fixed(flow.mean, 2) << '\t'
                    << fixed(flow.p5, 2) << '\t' << fixed(flow.median, 2) << '\t'
                    << fixed(flow.p95, 2) << "\t\n";
        }
    }
    out << "product classes\t" << class_rows << "\t\n";
    out << "product\tclass\tlots out\tmean cycle time (days)\tmean flow factor\t"
           "flow factor 5 %\tmedian\t95 %\t\n";
    out << classes.str();

    out << "toolsets\t" << fab.groupCount() << "\t\n";
    out << "toolset\tname\tmachines\tutilisation %\tbusy %\tsetup %\tdown %\tmaintenance %\t\n";
    for (int32_t g = 0; g < fab.groupCount(); ++g) {
        const testbed::ToolTimes t = fab.groupTimes(g);
        out << g << '\t' << fab.groupName(g) << '\t' << fab.toolCount(g) << '\t' << run.lastUse(g)
            << '\t' << percentText(t.busy, t.capacity) << '\t' << percentText(t.setup, t.capacity)
            << '\t' << percentText(t.down, t.capacity) << '\t'
            << percentText(t.maintenance, t.capacity) << "\t\n";
    }
    return out.str();
}

std::string testbedLotStatusText(const TestbedRun& run, int32_t number) {
    const testbed::TestbedFab& fab = run.fab();
    const int64_t minute = ticksToMinutes(fab.now());
    std::ostringstream out;
    out << "Corvex5 lot status of " << run.options().output_name << " on " << run.dataSet()
        << " at minute " << minute << "; start times are minutes relative to that moment\n";
    out << number << "\n";
    out << "lots\t" << fab.lotCount() << "\twip\t" << fab.wip() << "\t\n";
    out << "lot\tstart\tpriority\tprocess\tproduct\twafers\tattribute\tstep\tstate\tflow "
           "factor\t\n";
    out << "\n";
    for (int32_t n = 1; n <= fab.lotCount(); ++n) {
        const LotInfo lot = fab.lot(n);
        if (!inFab(lot.state))
            continue;
        out << lot.number << '\t' << ticksToMinutes(lot.start) - minute << '\t' << lot.priority
            << '\t' << run.processOf(lot.part) << '\t' << productOf(run, lot) << '\t' << lot.wafers
            << "\t0\t" << lot.step << '\t' << stateWord(lot.state) << "\t0.0\t\n";
    }
    return out.str();
}

std::string testbedFabStatusText(const TestbedRun& run) {
    const testbed::TestbedFab& fab = run.fab();
    std::ostringstream out;
    out << "Corvex5 fab status of " << run.options().output_name << " on " << run.dataSet()
        << " at minute " << ticksToMinutes(fab.now()) << ", WIP " << fab.wip() << "\n";
    out << fab.groupCount() << "\n";
    out << "toolset\tname\tmachines\twaiting\tbusy %\tsetup %\tdown %\tmaintenance %\t"
           "utilisation %\t\n";
    for (int32_t g = 0; g < fab.groupCount(); ++g) {
        const testbed::ToolTimes t = fab.groupTimes(g);
        out << g << '\t' << fab.groupName(g) << '\t' << fab.toolCount(g) << '\t' << fab.waiting(g)
            << '\t' << percentText(t.busy, t.capacity) << '\t' << percentText(t.setup, t.capacity)
            << '\t' << percentText(t.down, t.capacity) << '\t'
            << percentText(t.maintenance, t.capacity) << '\t' << run.lastUse(g) << "\t\n";
    }
    return out.str();
}

std::string testbedProductStatusText(const TestbedRun& run, int32_t product) {
    const testbed::TestbedFab& fab = run.fab();
    std::ostringstream records;
    int32_t count = 0;
    for (int32_t n = 1; n <= fab.lotCount(); ++n) {
        const LotInfo lot = fab.lot(n);
        if (productOf(run, lot) != product)
            continue;
        ++count;
        const bool done = !inFab(lot.state);
        records << lot.number << '\t' << lot.name << '\t' << run.processOf(lot.part) << '\t'
                << lot.wafers << '\t' << lot.priority << '\t' << lot.step << '\t'
                << stateWord(lot.state) << '\t' << lot.group << '\t' << minutesText(lot.start)
                << '\t' << minutesText(lot.due) << '\t' << (done ? minutesText(lot.finish) : "")
                << '\t' << (done ? minutesText(lot.finish - lot.start) : "") << "\t\n";
    }
    std::ostringstream out;
    out << "Corvex5 status of product " << product << " in " << run.options().output_name << " on "
        << run.dataSet() << " at minute " << ticksToMinutes(fab.now()) << "\n";
    out << count << "\n";
    out << "lot\tname\tprocess\twafers\tpriority\tstep\tstate\ttoolset\tstart\tdue\tfinish\t"
           "cycle time\t\n";
    out << records.str();
    return out.str();
}

} // namespace corvex
