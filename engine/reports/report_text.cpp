#include "report_text.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <map>
#include <sstream>

namespace corvex {

namespace {

std::string minutesText(Ticks t) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.1f", static_cast<double>(t) / kTicksPerMinute);
    return buf;
}

} // namespace

std::string finalOutputText(const Fab& fab) {
    struct ProductStats {
        int32_t lots = 0;
        int64_t wafers = 0;
        Ticks cycle_sum = 0, cycle_min = kNever, cycle_max = 0;
        double flow_sum = 0, flow_min = 1e300, flow_max = 0;
    };
    std::map<int32_t, ProductStats> products;
    std::ostringstream saved;
    int32_t saved_count = 0;
    for (int32_t index : fab.statistics().finishedLots()) {
        const Lot& l = *fab.lot(index + 1);
        const Ticks cycle = l.finish - l.start;
        const double flow =
            l.processed > 0 ? static_cast<double>(cycle) / static_cast<double>(l.processed) : 0.0;
        if (l.save) {
            ++saved_count;
            char line[200];
            std::snprintf(line, sizeof line, "%d\t%d\t%d\t%d\t%s\t%s\t%s\t%.2f\t\n", l.number,
                          l.process, l.product, l.wafers, minutesText(l.start).c_str(),
                          minutesText(l.finish).c_str(), minutesText(cycle).c_str(), flow);
            saved << line;
        }
        if (l.finish < fab.warmupEnd())
            continue;
        ProductStats& p = products[l.product];
        ++p.lots;
        p.wafers += l.wafers;
        p.cycle_sum += cycle;
        p.cycle_min = std::min(p.cycle_min, cycle);
        p.cycle_max = std::max(p.cycle_max, cycle);
        p.flow_sum += flow;
        p.flow_min = std::min(p.flow_min, flow);
        p.flow_max = std::max(p.flow_max, flow);
    }
    std::ostringstream out;
    out << "Corvex5 final output of " << fab.options().output_name << " at minute "
        << fab.elapsedMinutes() << ", warm-up " << fab.options().warmup_minutes << " minutes, WIP "
        << fab.statistics().wip() << "\n";
    out << "products\t" << products.size() << "\t\n";
    out << "product\tlots out\twafers out\tmean cycle time\tmin cycle time\tmax cycle time\t"
           "mean flow factor\tmin flow factor\tmax flow factor\t\n";
    for (const auto& [product, p] : products) {
        char line[300];
        std::snprintf(line, sizeof line, "%d\t%d\t%" PRId64 "\t%s\t%s\t%s\t%.2f\t%.2f\t%.2f\t\n",
                      product, p.lots, p.wafers, minutesText(p.cycle_sum / p.lots).c_str(),
                      minutesText(p.cycle_min).c_str(), minutesText(p.cycle_max).c_str(),
                      p.flow_sum / p.lots, p.flow_min, p.flow_max);
        out << line;
    }
    out << "toolsets\t" << fab.toolsetCount() << "\t\n";
    out << "toolset\tname\tmachines\tutilisation %\t\n";
    for (int32_t t = 0; t < fab.toolsetCount(); ++t)
        out << t << '\t' << fab.toolset(t).name << '\t' << fab.toolset(t).count << '\t'
            << fab.statistics().lastUse(t, fab.now()) << "\t\n";
    out << "saved lots\t" << saved_count << "\t\n";
    out << "lot\tprocess\tproduct\twafers\tstart\tfinish\tcycle time\tflow factor\t\n";
    out << saved.str();
    return out.str();
}

std::string lotStatusText(const Fab& fab, int32_t number) {
    const int64_t minute = ticksToMinutes(fab.now());
    std::ostringstream out;
    out << "Corvex5 lot status of " << fab.options().output_name << " at minute " << minute
        << "; start times are minutes relative to that moment\n";
    out << number << "\n";
    out << "lots\t" << fab.lotCount() << "\twip\t" << fab.statistics().wip() << "\t\n";
    out << "lot\tstart\tpriority\tprocess\tproduct\twafers\tattribute\tstep\tstate\tflow "
           "factor\t\n";
    out << "\n";
    for (int32_t n = 1; n <= fab.lotCount(); ++n) {
        const Lot& l = *fab.lot(n);
        out << l.number << '\t' << ticksToMinutes(l.start) - minute << '\t' << l.priority << '\t'
            << l.process << '\t' << l.product << '\t' << l.wafers << '\t' << l.attribute << '\t'
            << l.step << '\t' << stateWord(l.state) << '\t' << l.flow_factor_x10 / 10 << '.'
            << l.flow_factor_x10 % 10 << "\t\n";
    }
    return out.str();
}

std::string fabStatusText(const Fab& fab) {
    std::ostringstream out;
    out << "Corvex5 fab status of " << fab.options().output_name << " at minute "
        << ticksToMinutes(fab.now()) << ", WIP " << fab.statistics().wip() << "\n";
    out << fab.toolsetCount() << "\n";
    out << "toolset\tname\tmachines\tbusy\tdown\tidle\tqueue hot\tqueue normal\tqueue low\t"
           "utilisation %\t\n";
    for (int32_t t = 0; t < fab.toolsetCount(); ++t) {
        const Toolset& ts = fab.toolset(t);
        int busy = 0, down = 0;
        for (const Machine& m : ts.machines) {
            busy += m.state == Machine::State::Busy;
            down += m.state == Machine::State::Down;
        }
        out << t << '\t' << ts.name << '\t' << ts.count << '\t' << busy << '\t' << down << '\t'
            << ts.idle << '\t' << ts.queues[0].size() << '\t' << ts.queues[1].size() << '\t'
            << ts.queues[2].size() << '\t' << fab.statistics().lastUse(t, fab.now()) << "\t\n";
    }
    return out.str();
}

std::string productStatusText(const Fab& fab, int32_t product) {
    std::ostringstream records;
    int32_t count = 0;
    for (int32_t n = 1; n <= fab.lotCount(); ++n) {
        const Lot& l = *fab.lot(n);
        if (l.product != product)
            continue;
        ++count;
        const bool done = l.state == LotState::Ready || l.state == LotState::Scrapped;
        records << l.number << '\t' << l.process << '\t' << l.wafers << '\t' << l.priority << '\t'
                << l.step << '\t' << stateWord(l.state) << '\t' << l.toolset << '\t'
                << minutesText(l.start) << '\t' << (done ? minutesText(l.finish) : "") << '\t'
                << (done ? minutesText(l.finish - l.start) : "") << "\t\n";
    }
    std::ostringstream out;
    out << "Corvex5 status of product " << product << " in " << fab.options().output_name
        << " at minute " << ticksToMinutes(fab.now()) << "\n";
    out << count << "\n";
    out << "lot\tprocess\twafers\tpriority\tstep\tstate\ttoolset\tstart\tfinish\tcycle time\t\n";
    out << records.str();
    return out.str();
}

} // namespace corvex
