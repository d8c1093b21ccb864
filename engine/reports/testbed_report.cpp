/*
 * Builds the run facts and three status texts of a testbed run from a read-only view of it. Lots
 * arrive as LotInfo values, and small helpers turn their state, priority and product name into the
 * words, classes and numbers the reports use. The facts and the fab status both take their tool
 * times from testbedToolsetTimes, so both count from the end of the warm-up. Two sets of state
 * words are in use: the facts tell a moving lot from a waiting one, the status texts do not.
 */
#include "testbed_report.h"

#include "models/common/model_files.h"
#include "models/smt2020/testbed_run.h"
#include "results/result_tables.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>

namespace corvex {

namespace {

using testbed::LotInfo;

std::string minutesText(Ticks t) {
    return results::fixedText(static_cast<double>(t) / kTicksPerMinute, 1);
}

// Waiting and Moving share one word, which unfinishedStateWord splits again for the facts. The
// switch has no default, so a compiler that checks enum switches can point out a state added
// later; the last return covers values outside the enum.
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

// Of a lot in the fab: one moving between tool groups is no lot waiting in a queue.
const char* unfinishedStateWord(LotInfo::State state) {
    return state == LotInfo::State::Moving ? "move" : stateWord(state);
}

// Defined by the two end states, so a state added later counts as in the fab until it is named
// here.
bool inFab(LotInfo::State state) {
    return state != LotInfo::State::Done && state != LotInfo::State::Scrapped;
}

// Thresholds are tested from the top: 30 and more is SuperHot, 20 to 29 is Hot and anything less
// is Regular. A priority of 25 is therefore Hot.
results::LotClass classOf(const LotInfo& lot) {
    return lot.priority >= 30   ? results::LotClass::SuperHot
           : lot.priority >= 20 ? results::LotClass::Hot
                                : results::LotClass::Regular;
}

// lot.product is an index into the fab's product names, while reports use the number within the
// name: if the first name is product_3, index 0 is reported as 3. Names without a number all come
// out as 0.
int32_t productOf(const TestbedRun& run, const LotInfo& lot) {
    const auto& products = run.fab().productNames();
    return nameNumber(products[static_cast<std::size_t>(lot.product)]);
}

} // namespace

// Cuts the name at its first dot and reads what follows the last underscore: "route_12.txt"
// becomes "route_12", then "12", then 12. A name without a dot is used whole.
int32_t nameNumber(const std::string& name) {
    const std::string stem = name.substr(0, name.find('.'));
    const auto underscore = stem.rfind('_');
    int32_t n = 0;
    // The underscore test has to come first: npos + 1 wraps to 0, so a bare "12" would otherwise
    // be parsed whole and give 12 instead of 0.
    if (underscore == std::string::npos || !parseInt32(stem.substr(underscore + 1), n) || n < 0)
        return 0;
    return n;
}

namespace {

// Each tool group's times since the end of the warm-up (none before it).
std::vector<results::ToolsetTimes> testbedToolsetTimes(const TestbedRun& run) {
    const testbed::TestbedFab& fab = run.fab();
    const Ticks warmup = minutesToTicks(run.options().warmup_minutes);
    std::vector<results::ToolsetTimes> toolsets;
    for (int32_t g = 0; g < fab.groupCount(); ++g) {
        // Both are totals since the start of the run, so their difference is the time within the
        // window: 500 busy now and 200 at the end of the warm-up leave 300.
        const testbed::ToolTimes now = fab.groupTimes(g);
        const testbed::ToolTimes since = run.warmupTimes(g);
        results::ToolsetTimes& t = toolsets.emplace_back();
        t.name = fab.groupName(g);
        t.tools = fab.toolCount(g);
        // Skips only after the row was added and named, so that there is one row per group, in
        // group order, during the warm-up too.
        if (fab.now() <= warmup)
            continue;
        t.busy = now.busy - since.busy;
        t.setup = now.setup - since.setup;
        t.down = now.down - since.down;
        t.maintenance = now.maintenance - since.maintenance;
        t.capacity = now.capacity - since.capacity;
    }
    return toolsets;
}

} // namespace

results::RunFacts testbedRunFacts(const TestbedRun& run) {
    const testbed::TestbedFab& fab = run.fab();
    const Options& options = run.options();
    results::RunFacts facts;
    facts.model = run.dataSet();
    facts.name = options.output_name;
    facts.seed = options.seed;
    facts.command_line = options.text;
    facts.input_sha256 = run.inputChecksum();
    facts.warmup = minutesToTicks(options.warmup_minutes);
    facts.now = fab.now();
    facts.total = minutesToTicks(options.total_minutes);
    facts.starting_wip = fab.startingWip();
    facts.has_due_dates = true;
    facts.has_time_limits = true;
    // An empty ranking option reads "ranking as the tool file", so the results state the ranking
    // in either case.
    facts.settings = "ranking " +
                     (options.testbed_ranking.empty() ? std::string("as the tool file")
                                                      : options.testbed_ranking) +
                     ", " + options.testbed_reading.text();
    for (int64_t i = 0; i < fab.finished(); ++i) {
        // finishedLot() gives a value that lot() takes as it is, without the + 1 that the demo
        // fab's finished list needs.
        const LotInfo lot = fab.lot(fab.finishedLot(i));
        // As in the demo facts, a lot finishing exactly at the end of the warm-up counts.
        if (lot.finish < facts.warmup)
            continue;
        results::FinishedLot& row = facts.lots.emplace_back();
        row.name = std::string(lot.name);
        row.product = productOf(run, lot);
        row.process = run.processOf(lot.part);
        row.priority = lot.priority;
        row.wafers = lot.wafers;
        row.lot_class = classOf(lot);
        row.release = lot.start;
        row.finish = lot.finish;
        // The raw time belongs to the part, so lots of one part share it. It is given in minutes
        // and rounded to the nearest tick rather than cut off.
        row.raw_process = std::llround(fab.rawMinutes(lot.part) * kTicksPerMinute);
        row.due = lot.due;
    }
    for (int32_t n = 1; n <= fab.lotCount(); ++n) {
        const LotInfo lot = fab.lot(n);
        if (inFab(lot.state))
            facts.unfinished.push_back({std::string(lot.name), productOf(run, lot), classOf(lot),
                                        lot.step, unfinishedStateWord(lot.state), lot.start});
    }
    facts.toolsets = testbedToolsetTimes(run);
    return facts;
}

std::string testbedLotStatusText(const TestbedRun& run, int32_t number) {
    const testbed::TestbedFab& fab = run.fab();
    const int64_t minute = ticksToMinutes(fab.now());
    std::ostringstream out;
    out << "Corvex5 lot status of " << run.options().output_name << " on " << run.dataSet()
        << " at minute " << minute << "; start times are minutes relative to that moment\n";
    out << number << "\n";
    // The lot count covers the whole run, while the rows below leave out lots that are done or
    // scrapped, so it can exceed the number of rows.
    out << "lots\t" << fab.lotCount() << "\twip\t" << fab.wip() << "\t\n";
    out << "lot\tstart\tpriority\tprocess\tproduct\twafers\tattribute\tstep\tstate\tflow "
           "factor\t\n";
    out << "\n";
    for (int32_t n = 1; n <= fab.lotCount(); ++n) {
        const LotInfo lot = fab.lot(n);
        if (!inFab(lot.state))
            continue;
        // The attribute and the flow factor are written as fixed 0 and 0.0, which keeps the
        // columns of the demo fab's status text.
        out << lot.number << '\t' << ticksToMinutes(lot.start) - minute << '\t' << lot.priority
            << '\t' << run.processOf(lot.part) << '\t' << productOf(run, lot) << '\t' << lot.wafers
            << "\t0\t" << lot.step << '\t' << stateWord(lot.state) << "\t0.0\t\n";
    }
    return out.str();
}

std::string testbedFabStatusText(const TestbedRun& run) {
    const testbed::TestbedFab& fab = run.fab();
    // The rows refer back to these entries through t.times, so the vector is a named local that
    // lives until the text is built.
    const std::vector<results::ToolsetTimes> times = testbedToolsetTimes(run);
    const std::vector<results::ToolsetRow> toolsets =
        results::toolsetRows(times, fab.results(), fab.now());
    std::ostringstream out;
    out << "Corvex5 fab status of " << run.options().output_name << " on " << run.dataSet()
        << " at minute " << ticksToMinutes(fab.now()) << ", WIP " << fab.wip()
        << "; shares of the tools' time since the end of the warm-up at minute "
        << run.options().warmup_minutes << "\n";
    out << fab.groupCount() << "\n";
    out << "toolset\tname\tmachines\twaiting\tbusy %\tsetup %\tdown %\tmaintenance %\tidle %\t"
           "utilisation %\t\n";
    // A row without a setup share prints 0.0, so the column is never left empty.
    for (const results::ToolsetRow& t : toolsets)
        out << t.toolset << '\t' << t.times->name << '\t' << t.times->tools << '\t'
            << fab.waiting(t.toolset) << '\t' << results::fixedText(t.busy_pct, 1) << '\t'
            << results::fixedText(t.setup_pct.value_or(0), 1) << '\t'
            << results::fixedText(t.down_pct, 1) << '\t' << results::fixedText(t.maintenance_pct, 1)
            << '\t' << results::fixedText(t.idle_pct, 1) << '\t'
            << results::fixedText(t.utilisation_pct, 1) << "\t\n";
    return out.str();
}

std::string testbedProductStatusText(const TestbedRun& run, int32_t product) {
    const testbed::TestbedFab& fab = run.fab();
    std::ostringstream records;
    int32_t count = 0;
    for (int32_t n = 1; n <= fab.lotCount(); ++n) {
        const LotInfo lot = fab.lot(n);
        // Compares the number in the product's name, not its index. Asking for product 0 therefore
        // lists the lots whose product names carry no number.
        if (productOf(run, lot) != product)
            continue;
        ++count;
        // Scrapped lots count as done and show a finish and a cycle time; the due time is printed
        // for lots still in the fab as well.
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
