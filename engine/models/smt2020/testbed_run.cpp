/*
 * Runs an SMT2020 data set behind the simulation interface of the front end, translating between
 * that interface and the testbed fab that does the simulating. The data set is read, optionally
 * changed by a machine-set file and handed to the constructor; create() attaches the dispatch
 * plug-in after that, before it gives the run away. An interval takes its usage baselines,
 * advances the fab and is called back for the end of the warm-up, progress and finished lots. What
 * the run remembers beside the fab sits in kept_, which snapshots carry along so that percentages
 * and announcements stay in step with the fab.
 */
#include "models/smt2020/testbed_run.h"

#include "models/common/model_files.h"
#include "models/smt2020/files/machine_set_files.h"
#include "models/smt2020/files/table_file.h"
#include "models/smt2020/files/testbed_readers.h"
#include "reports/report_file.h"
#include "reports/testbed_report.h"
#include "results/result_tables.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <unordered_map>

namespace corvex {

namespace {

// The warm-up is handed over in ticks but the run length in minutes, so the sampling interval
// converts the length for itself.
testbed::Settings settingsFor(const Options& options) {
    testbed::Settings settings;
    settings.seed = options.seed;
    settings.warmup = minutesToTicks(options.warmup_minutes);
    settings.total_minutes = options.total_minutes;
    settings.sampling_interval =
        results::samplingInterval(minutesToTicks(options.total_minutes), options.wip_interval);
    // A ranking text other than these two leaves the ranking that Settings starts with.
    if (options.testbed_ranking == "fifo")
        settings.ranking = testbed::Settings::Ranking::Fifo;
    else if (options.testbed_ranking == "cr")
        settings.ranking = testbed::Settings::Ranking::CriticalRatio;
    const TestbedReading& reading = options.testbed_reading;
    settings.breakdowns_interrupt = reading.breakdowns_interrupt;
    settings.uniform_whole_width = reading.uniform_whole_width;
    settings.time_limit_from_step_end = reading.time_limit_from_step_end;
    settings.transport = reading.transport;
    settings.max_lots = kMaxLots;
    return settings;
}

// A testbed tool group's rule by its dispatch type; false for a type it does not know.
bool applyDispatchType(smt2020::ToolGroup& group, int32_t dispatch_type) {
    using Rank = smt2020::ToolGroup::Rank;
    using Rule = smt2020::ToolGroup::Rule;
    // Type 0 leaves the group untouched, and 1 and 2 only mark it for the plug-in, which takes
    // effect when attachPlugin() runs. The testbed's own types replace both the rule and the
    // ranking, whatever tool.txt.1l gave.
    switch (dispatch_type) {
    case 0:
        return true;
    case 1:
    case 2: // the plug-in's with -d; without, the group keeps its rule, as on the demo fab
        group.plugin_dispatch_type = dispatch_type;
        return true;
    case kHotSetupFifo:
    case kHotSetupCriticalRatio:
        group.rule = Rule::HotLotFirst;
        // Ranks are listed from the strongest to the weakest: the last one, FIFO or critical
        // ratio, matters only between lots equal in the first two.
        group.ranking = {Rank::HotLots, Rank::SameSetup,
                         dispatch_type == kHotSetupFifo ? Rank::Fifo : Rank::CriticalRatio};
        return true;
    case kLeastSetup:
        group.rule = Rule::LeastSetupFirst;
        group.ranking = {Rank::HotLots, Rank::SameSetup, Rank::Fifo};
        return true;
    default:
        return false;
    }
}

// The tool counts and dispatch types of a machine-set file, by tool-group name.
void applyMachineSet(smt2020::Testbed& model, const std::vector<ToolsetSpec>& toolsets,
                     const std::string& file_name) {
    // Maps each name to its index in model.tool_groups, so that toolsets may come in another order
    // than the groups. Groups that the file does not name keep their tool count and rule.
    std::unordered_map<std::string, std::size_t> group_of;
    for (std::size_t g = 0; g < model.tool_groups.size(); ++g)
        group_of.emplace(model.tool_groups[g].name, g);
    std::vector<bool> seen(model.tool_groups.size(), false);
    for (std::size_t i = 0; i < toolsets.size(); ++i) {
        const ToolsetSpec& toolset = toolsets[i];
        // Toolsets are counted from 1 in messages, so the entry at index 0 is reported as toolset
        // 1.
        const std::string where =
            file_name + " toolset " + std::to_string(i + 1) + " (" + toolset.name + "): ";
        const auto found = group_of.find(toolset.name);
        if (found == group_of.end())
            throw ModelFileError(where + "no tool group of " + model.name + " has this name");
        if (seen[found->second])
            throw ModelFileError(where + "the tool group is named twice");
        if (toolset.mean_time_between_failures != 0)
            throw ModelFileError(where + "a testbed tool group takes no breakdowns here: its own "
                                         "calendars apply");
        // The rule is changed before the tool count, and an error in a later toolset leaves the
        // earlier ones applied. That does no harm in readDataSet(), whose local model is dropped
        // when the exception passes through.
        if (!applyDispatchType(model.tool_groups[found->second], toolset.dispatch_type))
            throw ModelFileError(where + "a testbed tool group takes dispatch type 0 (as " +
                                 "tool.txt.1l says), 1 or 2 (the plug-in's, with -d), " +
                                 std::to_string(kHotSetupFifo) + ", " +
                                 std::to_string(kHotSetupCriticalRatio) + " or " +
                                 std::to_string(kLeastSetup) + ", not " +
                                 std::to_string(toolset.dispatch_type));
        seen[found->second] = true;
        model.tool_groups[found->second].tools = toolset.machines;
    }
}

} // namespace

std::unique_ptr<TestbedRun> TestbedRun::create(const Options& options, const std::string& input_dir,
                                               const std::string& output_dir, Messenger messenger) {
    const smt2020::Testbed model = readDataSet(options, input_dir, messenger);
    auto run = std::make_unique<TestbedRun>(options, model, output_dir, messenger);
    // The namespace has to be written out because the member inputChecksum() hides the free
    // function of the same name. The sum is taken over the data set's own folder, not over
    // input_dir, where the machine-set files are written.
    run->input_sha256_ = corvex::inputChecksum(joinPath(input_dir, options.testbed));
    // The plug-in needs a finished run, since attachPlugin() connects it to the fab that the
    // constructor built. A load failure ends the creation instead of leaving a run with its own
    // rules.
    if (options.use_plugin) {
        std::string error;
        if (!run->attachPlugin(model, engineFolder(), error))
            throw ModelFileError(error);
    }
    return run;
}

smt2020::Testbed TestbedRun::readModel(const Options& options, const std::string& input_dir,
                                       const Messenger& messenger) {
    // Checked before anything is read, so a refused call writes no machine-set files either.
    if (options.use_plugin)
        throw ModelFileError("the dispatch plug-in (-d) keeps one state for one fab, so it "
                             "cannot serve runs that share a data set read once");
    return readDataSet(options, input_dir, messenger);
}

bool TestbedRun::attachPlugin(const smt2020::Testbed& model, const std::string& folder,
                              std::string& error) {
    // Held in a local until it has loaded, so a failure leaves plugin_ and the fab as they were.
    auto plugin = std::make_unique<DispatchPlugin>();
    if (!plugin->load(folder)) {
        error = plugin->error();
        return false;
    }
    // One number per route, in route order, unlike processes_, which has one per part.
    std::vector<int32_t> processes;
    for (const smt2020::Route& route : model.routes)
        processes.push_back(nameNumber(route.file));
    plugin_ = std::make_unique<TestbedPlugin>(std::move(plugin), model, std::move(processes),
                                              options_.prio_list);
    // One flag per tool group, true where the plug-in orders the queue. Having none is only worth
    // a warning: the run works, but -d then changes no queue.
    const std::vector<bool> groups = plugin_->groups();
    if (std::find(groups.begin(), groups.end(), true) == groups.end())
        messenger_.status("Warning: no tool group of " + model.name +
                          " has dispatch type 1 or 2 (-in_mset): the dispatch plug-in orders "
                          "no queue");
    // The fab is given the object that plugin_ owns, so plugin_ must be set first and must not be
    // replaced while the fab follows it.
    fab_.followPlugin(*plugin_, groups);
    return true;
}

const char* TestbedRun::pluginReport() const {
    return plugin_ ? plugin_->report() : "";
}

smt2020::Testbed TestbedRun::readDataSet(const Options& options, const std::string& input_dir,
                                         const Messenger& messenger) {
    smt2020::Testbed model;
    // Turned into ModelFileError, the one exception type that create() and readModel() promise for
    // unusable files.
    try {
        model = smt2020::readTestbed(joinPath(input_dir, options.testbed));
    } catch (const smt2020::TestbedError& e) {
        throw ModelFileError(e.what());
    }
    // For the front end's optimiser; a folder that cannot take them costs only that.
    try {
        // Written before a named machine set is applied below, so these files show the data set's
        // own tool counts. In the other order they would carry the changed counts under the data
        // set's name.
        const std::string folder = input_dir.empty() ? "." : input_dir;
        for (const std::string& path : smt2020::writeMachineSetFiles(model, folder, model.name))
            messenger.status("Wrote " + path + " with the tool counts of " + model.name);
    } catch (const smt2020::TestbedError& e) {
        messenger.status(std::string("No machine-set file written: ") + e.what());
    }
    if (options.machine_set_named) {
        const std::string& mset = options.machine_set_file;
        const std::string path = joinPath(input_dir, mset);
        // With an error code, exists() answers false instead of throwing, so a path that cannot be
        // examined is treated like a missing file: a status line, and the data set's counts stay.
        std::error_code ignored;
        if (std::filesystem::exists(path, ignored))
            applyMachineSet(model, parseMachineSet(readModelFile(path, mset), mset), mset);
        else
            messenger.status(mset + " not found: the tool counts of " + model.name + " apply");
    }
    // Header-only files are legal, but they change the results more than any setting does.
    if (model.attachments.empty())
        messenger.status("Warning: attach.txt of " + model.name +
                         " has no records: no tool breaks down or is maintained");
    // Without transport in the chosen reading, an empty fromto.txt changes nothing, so it is not
    // mentioned.
    if (model.transports.empty() && options.testbed_reading.transport)
        messenger.status("Warning: fromto.txt of " + model.name +
                         " has no records: lots move between tool groups in no time");
    return model;
}

// Options, output folder and the part tables are not copied, which is why restore() asks for a run
// of the same data set and options.
std::unique_ptr<TestbedRun::Snapshot> TestbedRun::snapshot() const {
    auto copy = std::make_unique<Snapshot>();
    copy->fab_ = fab_.snapshot();
    copy->record_ = record_;
    copy->kept_ = kept_;
    return copy;
}

// All three parts must go back together. If 9 lots had been announced and the fab returned to 5
// finished ones while announced stayed at 9, lotsChanged() would stay silent about the next four
// lots.
void TestbedRun::restore(const Snapshot& snapshot) {
    fab_.restore(*snapshot.fab_);
    record_ = snapshot.record_;
    kept_ = snapshot.kept_;
}

TestbedRun::TestbedRun(const Options& options, const smt2020::Testbed& model,
                       std::string output_dir, Messenger messenger)
    : Simulation(messenger), options_(options), output_dir_(std::move(output_dir)),
      fab_(model, settingsFor(options)) {
    // Both tables are indexed by part: the route number is the front end's process, and the
    // product name yields its product number. enterLot() and lotQueued() rely on this shared
    // index.
    for (const smt2020::Part& part : model.parts) {
        processes_.push_back(nameNumber(model.routes[static_cast<std::size_t>(part.route)].file));
        products_.push_back(nameNumber(part.product));
    }
    const auto groups = static_cast<std::size_t>(fab_.groupCount());
    // Sized once for all groups, because the usage queries index these vectors after checking the
    // toolset number alone. The tool lists inside recent_tools stay empty until the first interval
    // starts.
    kept_.warm.resize(groups);
    kept_.recent.resize(groups);
    kept_.recent_tools.resize(groups);
    std::vector<std::string> names;
    for (int32_t g = 0; g < fab_.groupCount(); ++g)
        names.push_back(fab_.groupName(g));
    // Null when no trace was asked for; the fab is then given a null pointer and finishTrace() has
    // nothing to write.
    trace_ = openTrace(options_, output_dir_, names);
    fab_.traceTo(trace_.get(), products_);
}

// The common answer to front-end requests that this model does not support: a status line, with
// the fab left unchanged.
void TestbedRun::refused(const std::string& what) const {
    messenger_.status(what + ": not available on the SMT2020 data set " + options_.testbed);
}

bool TestbedRun::finished() const {
    return fab_.elapsedMinutes() >= options_.total_minutes;
}

std::string TestbedRun::warmupWarning() const {
    return results::warmupWarning(fab_.warmupEnd(), fab_.total(), fab_.startingWip());
}

void TestbedRun::intervalStarts() {
    // After a decision the interval goes on: its usage still counts from where it began.
    const bool resumed = kept_.decided;
    kept_.decided = false;
    // Skipped as a whole when resuming. If an interval of 60 minutes stops at a decision after 20,
    // the baselines from minute 0 stay, and the usage covers all 60.
    for (int32_t g = 0; !resumed && g < fab_.groupCount(); ++g) {
        const auto i = static_cast<std::size_t>(g);
        kept_.recent[i] = fab_.groupTimes(g);
        // Resized at each start because setMachineCount() can change the number of tools between
        // intervals.
        kept_.recent_tools[i].resize(static_cast<std::size_t>(fab_.toolCount(g)));
        for (int32_t t = 0; t < fab_.toolCount(g); ++t)
            kept_.recent_tools[i][static_cast<std::size_t>(t)] = fab_.toolTimes(g, t);
    }
}

// The fab may stop early at a decision, so the minutes really advanced are returned. The decided
// flag is left for the next intervalStarts(), which reads and clears it.
int32_t TestbedRun::advance(int32_t minutes) {
    const int32_t advanced = fab_.run(minutes, *this);
    kept_.decided = fab_.decision() != nullptr;
    return advanced;
}

// These readings are the zero point of lastUse(), which reports nothing until the warm-up has
// passed.
void TestbedRun::warmupEnded() {
    for (int32_t g = 0; g < fab_.groupCount(); ++g)
        kept_.warm[static_cast<std::size_t>(g)] = fab_.groupTimes(g);
}

void TestbedRun::percentPassed(int percent) {
    messenger_.progress(percent, fab_.wip());
}

void TestbedRun::lotsChanged() {
    // The flag keeps this to one message per run, although the hook is called again while the
    // limit still holds.
    if (fab_.lotLimitReached() && !kept_.lot_limit_reported) {
        kept_.lot_limit_reported = true;
        messenger_.status(lotLimitText());
    }
    // Catches up on all lots finished since the last call: with 3 announced and 5 finished,
    // indices 3 and 4 are reported and the count ends at 5. The count moves on before the lot is
    // reported.
    while (kept_.announced < fab_.finished())
        reportOutput(clampToInt32(kept_.announced++));
}

void TestbedRun::checkClock() {
    messenger_.yieldIfDue();
}

// Stop points are stated in process numbers, so the lot's part is translated first. Once one is
// met the fab stops watching its queues, until stopPointSet() turns that on again.
bool TestbedRun::lotQueued(int32_t number, int32_t step, int32_t group, int32_t waiting) {
    if (!stopMet(number, processOf(fab_.lot(number).part), step, group, waiting))
        return false;
    fab_.watchQueues(false);
    return true;
}

// Returns the new lot's number, or 0 after a status line with the reason. The tests form one
// chain, so the first reason found is the one told.
int32_t TestbedRun::enterLot(const NewLot& lot) {
    const auto found = std::find(processes_.begin(), processes_.end(), lot.process);
    // If no part has this process, the index lies one past the end. The chain tests that case
    // first, so products_[part] is not read then.
    const auto part = static_cast<std::size_t>(found - processes_.begin());
    std::string refusal;
    if (found == processes_.end())
        refusal = options_.testbed + " has no route_" + std::to_string(lot.process) + ".txt";
    else if (const std::string range = lotRangeProblem(lot, fab_.now(), fab_.total());
             !range.empty())
        refusal = range;
    else if (lot.priority != 10 && lot.priority != 20 && lot.priority != 30)
        refusal = "the priority must be 10, 20 or 30 (regular, hot, super hot)";
    else if (lot.product != products_[part])
        refusal = "route " + std::to_string(lot.process) + " makes product " +
                  std::to_string(products_[part]) + ", not " + std::to_string(lot.product);
    else if (fab_.lotCount() >= kMaxLots)
        refusal = "the run already holds " + std::to_string(kMaxLots) + " lots";
    // The fab is asked only when nothing speaks against the lot. A 0 from it with no refusal so
    // far is reported as a step the route does not have.
    const int32_t number = refusal.empty() ? fab_.enterLot(static_cast<int32_t>(part), lot.wafers,
                                                           lot.priority, lot.step, lot.start)
                                           : 0;
    if (refusal.empty() && number == 0)
        refusal =
            "route " + std::to_string(lot.process) + " has no step " + std::to_string(lot.step);
    if (number == 0)
        messenger_.status("Lot refused: " + refusal);
    return number;
}

int32_t TestbedRun::bufferSize(int32_t toolset) const {
    return toolset >= 0 && toolset < toolsetCount() ? fab_.waiting(toolset) : 0;
}

int32_t TestbedRun::outputCount() const {
    return clampToInt32(fab_.finished());
}

// An index outside the finished lots is ignored without a message. The lot's product is an index
// into the fab's product names, and the number in that name is what the front end knows.
void TestbedRun::reportOutput(int32_t index) const {
    if (index < 0 || index >= outputCount())
        return;
    const testbed::LotInfo lot = fab_.lot(fab_.finishedLot(index));
    messenger_.lotReady(lot.number,
                        nameNumber(fab_.productNames()[static_cast<std::size_t>(lot.product)]),
                        lot.finish, lot.start);
}

int32_t TestbedRun::outLots() const {
    return clampToInt32(fab_.results().window().lots_out);
}

int32_t TestbedRun::outWafers() const {
    return clampToInt32(fab_.results().window().wafers_out);
}

// Share of the capacity between two readings that was not idle; setup, down time and maintenance
// count as use. If busy grew by 300, setup by 60 and down by 95 while capacity grew by 1000, the
// result is 455 / 1000 = 45.5, rounded to 46.
int32_t TestbedRun::usePercent(const testbed::ToolTimes& now, const testbed::ToolTimes& since) {
    const Ticks used = (now.busy + now.setup + now.down + now.maintenance) -
                       (since.busy + since.setup + since.down + since.maintenance);
    const Ticks capacity = now.capacity - since.capacity;
    // No capacity has passed when both readings are from the same moment, and dividing by it would
    // be meaningless.
    if (capacity <= 0)
        return 0;
    const double p = 100.0 * static_cast<double>(used) / static_cast<double>(capacity);
    return static_cast<int32_t>(std::clamp(std::lround(p), 0L, 100L));
}

int32_t TestbedRun::lastUse(int32_t toolset) const {
    // At the warm-up's very end the baseline equals the current reading, so usage is reported only
    // from the next tick on.
    if (toolset < 0 || toolset >= toolsetCount() || !fab_.warmupPassed() ||
        fab_.now() <= fab_.warmupEnd())
        return 0;
    return usePercent(fab_.groupTimes(toolset), kept_.warm[static_cast<std::size_t>(toolset)]);
}

// Measured from the start of the current interval, or of the last one when none is running; a stop
// at a decision does not move that start.
int32_t TestbedRun::recentUse(int32_t toolset) const {
    if (toolset < 0 || toolset >= toolsetCount())
        return 0;
    return usePercent(fab_.groupTimes(toolset), kept_.recent[static_cast<std::size_t>(toolset)]);
}

int32_t TestbedRun::recentMachineUse(int32_t toolset, int32_t machine) const {
    if (toolset < 0 || toolset >= toolsetCount() || machine < 0 ||
        machine >= fab_.toolCount(toolset))
        return 0;
    const auto& tools = kept_.recent_tools[static_cast<std::size_t>(toolset)];
    // A tool added since the interval started has no reading. With 4 tools then and 6 now,
    // machines 4 and 5 are measured from zero, that is over all the time the fab has recorded for
    // them.
    const testbed::ToolTimes since = static_cast<std::size_t>(machine) < tools.size()
                                         ? tools[static_cast<std::size_t>(machine)]
                                         : testbed::ToolTimes{};
    return usePercent(fab_.toolTimes(toolset, machine), since);
}

// Returns 0 when the count is taken and -2 for a bad toolset, a count outside 1 to
// CORVEX_MAX_MACHINES or a refusal by the fab.
int32_t TestbedRun::setMachineCount(int32_t toolset, int32_t count) {
    if (toolset < 0 || toolset >= toolsetCount() || count < 1 || count > CORVEX_MAX_MACHINES)
        return -2;
    return fab_.setToolCount(toolset, count) ? 0 : -2;
}

// Answers with a tool group's index from 0, or with one of the kFind codes for a lot that is
// finished, scrapped or at no known place.
int32_t TestbedRun::findLot(int32_t number) const {
    if (number < 1 || number > fab_.lotCount())
        return kFindUnknown;
    const testbed::LotInfo lot = fab_.lot(number);
    switch (lot.state) {
    case testbed::LotInfo::State::Done:
        return kFindReady;
    case testbed::LotInfo::State::Scrapped:
        return kFindScrapped;
    default:
        // A lot in transport is found at the tool group it moves to.
        return lot.group >= 0 ? lot.group : (lot.bound >= 0 ? lot.bound : kFindUnknown);
    }
}

void TestbedRun::changePriority(int32_t number, int32_t priority) {
    if (!fab_.changePriority(number, priority))
        messenger_.status("Priority not changed: lot " + std::to_string(number) +
                          " is not waiting in the fab, or " + std::to_string(priority) +
                          " is not 10, 20 or 30");
}

void TestbedRun::storeLot(int32_t number) {
    refused("Storing lot " + std::to_string(number));
}

void TestbedRun::retrieveLot(int32_t number) {
    refused("Retrieving lot " + std::to_string(number));
}

// The minutes parameter has no name because the request is refused whatever its length.
void TestbedRun::setMaintenance(int32_t toolset, int32_t machine, int32_t) {
    refused("Maintenance of toolset " + std::to_string(toolset) + " machine " +
            std::to_string(machine) + " by hand");
}

void TestbedRun::changeWipLimit(int32_t) {
    refused("A WIP limit (releases follow the orders)");
}

int32_t TestbedRun::loadRunSheet(int32_t process) {
    refused("The run sheet " + std::to_string(process) + ".rs");
    return -1;
}

bool TestbedRun::writeFinalOutput() {
    const auto figures = results::computeFigures(testbedRunFacts(*this), fab_.results());
    // The outcome is kept rather than returned at once, so that the trace is still completed when
    // the reports could not be written.
    const bool written =
        writeRunResults(output_dir_, *figures, results::finalReportText(*figures), messenger_);
    // Must come before finishTrace(), which flushes the trace; tool times added later would miss
    // that flush. finishTrace() also stands left of the && so that it runs even when written is
    // false.
    fab_.traceToolsUpToNow();
    return finishTrace(trace_.get(), finished(), messenger_) && written;
}

std::string TestbedRun::lotStatusReport(int32_t number) const {
    return testbedLotStatusText(*this, number);
}

bool TestbedRun::writeReport(const std::string& file_name, const std::string& content) {
    return writeReportAndTell(output_dir_, file_name, content, messenger_);
}

bool TestbedRun::writeFabStatus() {
    return writeReportAndTell(output_dir_, options_.output_name + ".fab",
                              testbedFabStatusText(*this), messenger_);
}

bool TestbedRun::writeProductStatus(int32_t product) {
    return writeReportAndTell(output_dir_,
                              options_.output_name + "_prod" + std::to_string(product) + ".txt",
                              testbedProductStatusText(*this, product), messenger_);
}

} // namespace corvex
