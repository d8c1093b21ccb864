/*
 * Reads a demo fab and returns what the reports need: the facts that the result tables are
 * computed from, and tab-separated status texts. The functions share no state and leave the fab as
 * it is, so they can be called in any order. Lots are fetched by number, counted from 1, while the
 * finished list holds indexes counted from 0. Header lines and rows end in a tab before the
 * newline, and a column added to one must be added to the other.
 */
#include "report_text.h"

#include "results/result_tables.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <map>
#include <sstream>

namespace corvex {

namespace {

// Keeps one decimal of a part minute, while the status headers print the whole minutes of
// ticksToMinutes.
std::string minutesText(Ticks t) {
    return results::fixedText(static_cast<double>(t) / kTicksPerMinute, 1);
}

// Only the sign of the priority counts: 5 and 1 are both Hot, 0 is Regular and -1 is Low.
results::LotClass classOf(const Lot& l) {
    return l.priority > 0    ? results::LotClass::Hot
           : l.priority == 0 ? results::LotClass::Regular
                             : results::LotClass::Low;
}

} // namespace

results::RunFacts demoRunFacts(const Fab& fab) {
    results::RunFacts facts;
    facts.model = fab.options().machine_set_file;
    facts.name = fab.options().output_name;
    facts.seed = fab.options().seed;
    facts.command_line = fab.options().text;
    facts.input_sha256 = fab.inputChecksum();
    facts.warmup = fab.warmupEnd();
    facts.now = fab.now();
    facts.total = minutesToTicks(fab.options().total_minutes);
    facts.starting_wip = fab.statistics().broughtInAtStart();
    // The list holds indexes from 0 and lot() takes numbers from 1, so index 0 is lot 1.
    for (const int32_t index : fab.finishedLots()) {
        const Lot& l = *fab.lot(index + 1);
        // A lot that finishes exactly at the end of the warm-up is kept, and its release may lie
        // before that moment.
        if (l.finish < facts.warmup)
            continue;
        results::FinishedLot& row = facts.lots.emplace_back();
        row.name = std::to_string(l.number);
        row.product = l.product;
        row.process = l.process;
        row.priority = l.priority;
        row.wafers = l.wafers;
        row.lot_class = classOf(l);
        row.release = l.start;
        row.finish = l.finish;
        // The same figure that savedLotsText divides the cycle time by to get its flow factor.
        row.raw_process = l.processed;
    }
    for (int32_t number = 1; number <= fab.lotCount(); ++number) {
        const Lot& l = *fab.lot(number);
        // Leaves the lots still under way. The warm-up plays no part here, so a lot started during
        // it is listed as well.
        if (l.state == LotState::Ready || l.state == LotState::Scrapped)
            continue;
        facts.unfinished.push_back(
            {std::to_string(l.number), l.product, classOf(l), l.step, stateWord(l.state), l.start});
    }
    for (int32_t t = 0; t < fab.toolsetCount(); ++t) {
        results::ToolsetTimes times = fab.statistics().windowTimes(t, fab.now());
        times.name = fab.toolset(t).name;
        times.tools = fab.toolset(t).count;
        facts.toolsets.push_back(std::move(times));
    }
    return facts;
}

std::string savedLotsText(const Fab& fab) {
    std::ostringstream saved;
    // Keeps a global locale from putting grouping marks into the numbers, so that lot 12345 stays
    // 12345.
    saved.imbue(std::locale::classic());
    // The count stands above the rows but is known only after the loop, so the rows go to a stream
    // of their own first.
    int32_t saved_count = 0;
    for (const int32_t index : fab.finishedLots()) {
        const Lot& l = *fab.lot(index + 1);
        // Unlike demoRunFacts, this does not look at the warm-up: a flagged lot that finished
        // during it is listed too.
        if (!l.save)
            continue;
        ++saved_count;
        const Ticks cycle = l.finish - l.start;
        // A cycle of 300 minutes with 120 processed gives 2.50. A lot with nothing processed gets
        // 0.00 instead of a division by zero.
        const double flow =
            l.processed > 0 ? static_cast<double>(cycle) / static_cast<double>(l.processed) : 0.0;
        saved << l.number << '\t' << l.process << '\t' << l.product << '\t' << l.wafers << '\t'
              << minutesText(l.start) << '\t' << minutesText(l.finish) << '\t' << minutesText(cycle)
              << '\t' << results::fixedText(flow, 2) << "\t\n";
    }
    std::ostringstream out;
    out << "saved lots\t" << saved_count << "\t\n";
    out << "lot\tprocess\tproduct\twafers\tstart (min)\tfinish (min)\tcycle time (min)\t"
           "flow factor\t\n";
    out << saved.str();
    return out.str();
}

std::string lotStatusText(const Fab& fab, int32_t number) {
    // Taken once, so that the header and each row's offset refer to the same whole minute.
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
        // A start at minute 100 seen from minute 250 prints as -150. The flow factor is stored in
        // tenths and printed from integers: 27 becomes 2.7.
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
            // A comparison adds 0 or 1. Idle machines are not counted here but taken from the
            // toolset's own counter below.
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
        // Finish and cycle time mean something only for a lot that has ended. For others the cells
        // stay empty but keep their tabs, so the columns still line up.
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
