/*
 * Builds the demo fab from its model files, passes loop events to their handlers, and carries out
 * queries, commands and reports between intervals. create() parses the files and constructs the
 * Fab before it adds the checksum and the trace; a plug-in can be attached once the queues exist.
 * Lot numbers start at 1 while lots_ is indexed from 0, so commands look a lot up through lot()
 * and then use number - 1. A lot's queue element moves between lists by splice, and its state and
 * priority tell which list holds it, so these must change together.
 */
#include "models/demo/fab.h"
#include "reports/report_file.h"
#include "reports/report_text.h"
#include "results/result_tables.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

namespace corvex {

// Toolsets, machines and release rules are the subjects of events.
static_assert(kMaxToolsets - 1 <= kMaxEventSubject &&
              kMaxMachinesPerToolset - 1 <= kMaxEventSubject &&
              kMaxReleaseRules - 1 <= kMaxEventSubject);

std::unique_ptr<Fab> Fab::create(const Options& options, const std::string& input_dir,
                                 const std::string& output_dir, Messenger messenger) {
    FabModel model;
    const std::string& mset = options.machine_set_file;
    // The machine set is parsed before any run sheet, because parseRunSheet is given the number of
    // toolsets.
    model.toolsets = parseMachineSet(readModelFile(joinPath(input_dir, mset), mset), mset);
    if (!options.lot_start_file.empty()) {
        const std::string& strt = options.lot_start_file;
        model.releases = parseLotStarts(readModelFile(joinPath(input_dir, strt), strt), strt);
    }
    // Only processes named by a release rule get a route here, and each run sheet is read once:
    // rules for processes 1, 2 and 1 read 1.rs and 2.rs. Without a lot-start file there are no
    // rules and so no routes; loadRunSheet can add them later.
    for (const ReleaseRule& rule : model.releases) {
        const bool known = std::any_of(model.routes.begin(), model.routes.end(),
                                       [&](const auto& r) { return r.first == rule.process; });
        if (known)
            continue;
        const std::string name = std::to_string(rule.process) + ".rs";
        model.routes.emplace_back(rule.process,
                                  parseRunSheet(readModelFile(joinPath(input_dir, name), name),
                                                name, static_cast<int32_t>(model.toolsets.size())));
    }
    // The list of files for the checksum is gathered now because the model, with its routes, is
    // moved into the Fab below.
    std::vector<std::string> read = {mset};
    if (!options.lot_start_file.empty())
        read.push_back(options.lot_start_file);
    for (const auto& [process, steps] : model.routes)
        read.push_back(std::to_string(process) + ".rs");
    auto fab = std::make_unique<Fab>(options, std::move(model), input_dir, output_dir, messenger);
    fab->input_sha256_ = corvex::inputChecksum(input_dir, std::move(read));
    fab->openTrace();
    return fab;
}

// Needs the toolsets in place, since their names go to the trace in index order. The statistics
// get a plain pointer while trace_ keeps ownership, and they get null when there is no trace or it
// does not cover tools.
void Fab::openTrace() {
    std::vector<std::string> names;
    for (const Toolset& ts : toolsets_)
        names.push_back(ts.name);
    trace_ = corvex::openTrace(options_, output_dir_, names);
    stats_.traceTo(trace_ && trace_->tools() ? trace_.get() : nullptr);
}

// Members are initialised in the order the class declares them, so options_ must stay ahead of
// loop_, and loop_ ahead of stats_, which reads the warm-up end and total from it. Only the
// releases are moved out of the model here; the body still reads its toolsets and routes.
Fab::Fab(const Options& options, FabModel model, std::string input_dir, std::string output_dir,
         Messenger messenger)
    : Simulation(messenger), options_(options), input_dir_(std::move(input_dir)),
      output_dir_(std::move(output_dir)),
      loop_(options_.total_minutes, minutesToTicks(options_.warmup_minutes), TargetEvents::Handled),
      stats_(model.toolsets.size(), loop_.warmupEnd(),
             results::samplingInterval(loop_.total(), options.wip_interval)),
      releases_(std::move(model.releases)), breakdowns_(model.toolsets) {
    loop_.events().reserve(1024);

    toolsets_.reserve(model.toolsets.size());
    machine_table_.resize(model.toolsets.size());
    for (const ToolsetSpec& file_entry : model.toolsets) {
        Toolset& ts = toolsets_.emplace_back();
        ts.name = file_entry.name;
        ts.dispatch_type = file_entry.dispatch_type;
    }
    // Runs after the loop above, so that all toolsets exist before the first machine count is set.
    for (std::size_t t = 0; t < model.toolsets.size(); ++t)
        setMachineCount(static_cast<int32_t>(t), model.toolsets[t].machines);
    for (const auto& [process, steps] : model.routes)
        setRoute(process, steps);

    // Enters just the first start of each rule, with the rule's index as the event subject. A
    // first start at or after the total time gets no event: in a run of 600 minutes, one at minute
    // 599 is entered and one at 600 is not.
    for (int32_t r = 0; r < releases_.ruleCount(); ++r)
        if (releases_.rule(r).first_start < loop_.total())
            loop_.events().push(releases_.rule(r).first_start, EventKind::Release, r, 0);
}

// The plug-in stays in a local until it has loaded, so a failed load leaves plugin_ and
// plugin_rule_ as they were. It receives machines, queues and run sheets before the rule that uses
// it is made.
bool Fab::attachPlugin(const std::string& folder, std::string& error) {
    auto plugin = std::make_unique<DispatchPlugin>();
    if (!plugin->load(folder)) {
        error = plugin->error();
        return false;
    }
    plugin->initMachines(machine_table_);
    for (std::size_t t = 0; t < toolsets_.size(); ++t)
        for (int32_t s = 0; s < 3; ++s)
            plugin->registerQueue(toolsets_[t].queues[static_cast<std::size_t>(s)],
                                  static_cast<int32_t>(t), s);
    plugin->updateRunSheets(run_sheets_, run_sheet_index_);
    plugin_ = std::move(plugin);
    // The rule refers to this Fab's plug-in and lot table, and its callback finds queues through
    // this, so it must not outlive the Fab.
    plugin_rule_ = std::make_unique<PluginRule>(
        *plugin_,
        [this](int32_t t, int32_t slot) -> lot_queue& {
            return toolsets_[static_cast<std::size_t>(t)].queues[static_cast<std::size_t>(slot)];
        },
        lot_table_, options_.prio_list);
    return true;
}

// Keeps two forms of a route at the same position: routes_ for the model, with times in ticks, and
// run_sheets_ for the plug-in, with the time per lot in minutes, clamped to 32 bits. A known
// process is replaced in place, so positions already handed out stay valid.
void Fab::setRoute(int32_t process, const std::vector<StepSpec>& specs) {
    Route route;
    route.process = process;
    run_sheet sheet{};
    sheet.reserved0 = process;
    sheet.reserved1 = static_cast<int32_t>(specs.size());
    for (std::size_t k = 0; k < specs.size(); ++k) {
        const StepSpec& s = specs[k];
        route.steps.push_back(
            {s.toolset, s.scrap_per_mille, Distribution::constant(s.per_lot), s.per_wafer});
        sheet.steps[k].toolset = s.toolset;
        sheet.steps[k].reserved0 = clampToInt32(ticksToMinutes(s.per_lot));
        sheet.steps[k].reserved1 = s.scrap_per_mille;
    }
    const int32_t position = routeOf(process);
    if (position >= 0) {
        routes_[static_cast<std::size_t>(position)] = std::move(route);
        run_sheets_[static_cast<std::size_t>(position)] = sheet;
    } else {
        // The size before the push is the new position: with two routes present, a new process
        // gets position 2 in both vectors.
        run_sheet_index_[process] = static_cast<int32_t>(routes_.size());
        routes_.push_back(std::move(route));
        run_sheets_.push_back(sheet);
    }
}

int32_t Fab::routeOf(int32_t process) const {
    const auto it = run_sheet_index_.find(process);
    return it == run_sheet_index_.end() ? -1 : it->second;
}

// ---------------------------------------------------------------------------------------------
// An interval and the loop's handlers

std::string Fab::warmupWarning() const {
    return results::warmupWarning(warmupEnd(), loop_.total(), stats_.broughtInAtStart());
}

// For machine events a is the toolset and b the machine; for a release a is the rule. The event's
// number goes along so that a handler can tell which event called it.
void Fab::handle(const Event& e) {
    switch (e.kind) {
    case EventKind::ProcessDone:
        onProcessDone(e.a, e.b, e.order);
        break;
    case EventKind::MachineUp:
        onMachineUp(e.a, e.b, e.order);
        break;
    case EventKind::MachineFail:
        onMachineFail(e.a, e.b, e.order);
        break;
    case EventKind::Release:
        onRelease(e.a);
        break;
    case EventKind::MaintenanceDue:
        onMaintenanceDue(e);
        break;
    }
}

// The event has no room for the minutes, so they are fetched from the plan by event number;
// without an entry nothing happens.
void Fab::onMaintenanceDue(const Event& e) {
    if (const auto minutes = maintenance_plan_.take(e.order))
        setMaintenance(e.a, e.b, *minutes);
}

void Fab::warmupEnded() {
    stats_.warmupEnded(now());
}

void Fab::percentPassed(int percent) {
    messenger_.progress(percent, wip());
}

void Fab::checkClock() {
    messenger_.yieldIfDue();
}

// ---------------------------------------------------------------------------------------------
// Queries and changes between intervals

const Lot* Fab::lot(int32_t number) const {
    if (number < 1 || number > static_cast<int32_t>(lots_.size()))
        return nullptr;
    return &lots_[static_cast<std::size_t>(number - 1)];
}

int32_t Fab::bufferSize(int32_t t) const {
    if (t < 0 || t >= toolsetCount())
        return 0;
    return toolsets_[static_cast<std::size_t>(t)].waiting();
}

void Fab::reportOutput(int32_t index) const {
    if (index < 0 || index >= outputCount())
        return;
    // finishedLots() holds positions in lots_, not lot numbers, so no 1 is subtracted here.
    sendLotReady(lots_[static_cast<std::size_t>(finishedLots()[static_cast<std::size_t>(index)])]);
}

void Fab::sendLotReady(const Lot& lot) const {
    messenger_.lotReady(lot.number, lot.product, lot.finish, lot.start);
}

int32_t Fab::findLot(int32_t number) const {
    const Lot* l = lot(number);
    if (l == nullptr)
        return kFindUnknown;
    switch (l->state) {
    case LotState::Waiting:
    case LotState::InProcess:
        // A lot in process also answers with its toolset, so the result alone does not tell
        // waiting from processing.
        return l->toolset;
    case LotState::Stored:
        return kFindStored;
    case LotState::Ready:
        return kFindReady;
    case LotState::Scrapped:
        return kFindScrapped;
    }
    return kFindUnknown;
}

void Fab::changePriority(int32_t number, int32_t priority) {
    const Lot* l = lot(number);
    if (l == nullptr || l->state == LotState::Ready || l->state == LotState::Scrapped) {
        messenger_.status("Priority not changed: lot " + std::to_string(number) +
                          " is not in the fab");
        return;
    }
    if (priority < kMinPriority) {
        messenger_.status("Priority not changed: the priority must be " +
                          std::to_string(kMinPriority) + " or more");
        return;
    }
    Lot& lt = lots_[static_cast<std::size_t>(number - 1)];
    // The old slot must be taken before the priority is overwritten, as it names the queue that
    // still holds the lot.
    const int32_t old_slot = slotOf(lt.priority);
    lt.priority = priority;
    // Only a waiting lot has its element in a toolset queue; for other states the splice would
    // name the wrong list. A lot that changes slot goes to the end of its new queue, while one
    // that stays in its slot keeps its place.
    if (lt.state == LotState::Waiting && slotOf(priority) != old_slot) {
        Toolset& ts = toolsets_[static_cast<std::size_t>(lt.toolset)];
        lot_queue& target = ts.queues[static_cast<std::size_t>(slotOf(priority))];
        target.splice(target.end(), ts.queues[static_cast<std::size_t>(old_slot)], lt.node);
    }
}

void Fab::storeLot(int32_t number) {
    const Lot* l = lot(number);
    if (l == nullptr || l->state != LotState::Waiting) {
        messenger_.status("Lot " + std::to_string(number) +
                          " not stored: only a waiting lot can be stored");
        return;
    }
    Lot& lt = lots_[static_cast<std::size_t>(number - 1)];
    Toolset& ts = toolsets_[static_cast<std::size_t>(lt.toolset)];
    // Splicing moves the element without copying it, so lt.node stays valid for the later return
    // to a queue.
    parked_.splice(parked_.end(), ts.queues[static_cast<std::size_t>(slotOf(lt.priority))],
                   lt.node);
    // Reported after the splice, so that waiting() no longer counts this lot.
    stats_.queueLength(lt.toolset, ts.waiting(), now());
    lt.state = LotState::Stored;
    messenger_.status("Lot " + std::to_string(number) + " stored in the central buffer");
}

void Fab::retrieveLot(int32_t number) {
    const Lot* l = lot(number);
    if (l == nullptr || l->state != LotState::Stored) {
        messenger_.status("Lot " + std::to_string(number) + " not retrieved: it is not stored");
        return;
    }
    const int32_t t = l->toolset;
    // enqueue takes the index, one below the lot number.
    enqueue(number - 1);
    messenger_.status("Lot " + std::to_string(number) + " back in the queue of toolset " +
                      std::to_string(t));
    // A machine may be idle at this toolset, so the returned lot gets a chance to start at once.
    dispatch(t);
}

void Fab::changeWipLimit(int32_t limit) {
    releases_.setWipLimit(limit);
    // A raised limit can let in up to a million held starts in one call.
    messenger_.restartYieldClock();
    // The new limit must be set before this loop, which ends at the first call that releases
    // nothing.
    while (releaseOneHeld())
        messenger_.yieldIfDue();
}

// Everything that can refuse the sheet comes before setRoute, so a refusal leaves the old route in
// use. Refusals are thrown and caught inside the method: the caller sees -1 and the reason goes to
// the status.
int32_t Fab::loadRunSheet(int32_t process) {
    const std::string name = std::to_string(process) + ".rs";
    try {
        if (process < 0 || process > kMaxProcess)
            throw ModelFileError("Process " + std::to_string(process) + " is outside 0 to " +
                                 std::to_string(kMaxProcess));
        const auto steps =
            parseRunSheet(readModelFile(joinPath(input_dir_, name), name), name, toolsetCount());
        // Lots of this process in the fab must still find their step.
        for (const auto& [number, data] : lot_table_) {
            const Lot& l = lots_[static_cast<std::size_t>(number - 1)];
            // Steps count from 0, so a lot at step 5 needs a sheet of at least 6 steps.
            if (l.process == process && l.step >= static_cast<int32_t>(steps.size()))
                throw ModelFileError(name + ": lot " + std::to_string(number) + " is at step " +
                                     std::to_string(l.step) + ", beyond the new run sheet");
        }
        setRoute(process, steps);
        // The lot table holds its own copy of the route length, which must follow the new sheet
        // for each lot of this process.
        for (auto& [number, data] : lot_table_)
            if (lots_[static_cast<std::size_t>(number - 1)].process == process)
                data.route_length = static_cast<int32_t>(steps.size());
        // Comes after setRoute, since a new process can make run_sheets_ grow and move its
        // storage.
        if (plugin_)
            plugin_->updateRunSheets(run_sheets_, run_sheet_index_);
        messenger_.status("Run sheet " + name + " loaded: " + std::to_string(steps.size()) +
                          " steps");
        return 0;
    } catch (const ModelFileError& e) {
        messenger_.status(e.what());
        return -1;
    }
}

// ---------------------------------------------------------------------------------------------
// Reports

bool Fab::writeReport(const std::string& file_name, const std::string& content) {
    return writeReportAndTell(output_dir_, file_name, content, messenger_);
}

bool Fab::writeFinalOutput() {
    const auto figures = results::computeFigures(demoRunFacts(*this), stats_.results());
    // The result is kept in a variable and tested last, so the trace is finished even when the
    // reports could not be written.
    const bool written =
        writeRunResults(output_dir_, *figures,
                        results::finalReportText(*figures) + savedLotsText(*this), messenger_);
    if (trace_)
        trace_->toolsUpTo(now());
    return finishTrace(trace_.get(), now() >= loop_.total(), messenger_) && written;
}

std::string Fab::lotStatusReport(int32_t number) const {
    return lotStatusText(*this, number);
}

bool Fab::writeFabStatus() {
    return writeReport(options_.output_name + ".fab", fabStatusText(*this));
}

bool Fab::writeProductStatus(int32_t product) {
    return writeReport(options_.output_name + "_prod" + std::to_string(product) + ".txt",
                       productStatusText(*this, product));
}

} // namespace corvex
