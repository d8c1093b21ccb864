/*
 * Lets a caller decide which job a tool takes next in a testbed run, one decision at a time. The
 * constructor checks the settings and reads the data set once into Shared, which copies and
 * snapshots then use together. reset() builds a run from it, simulates the warm-up and hands over
 * the decisions of the chosen tool groups; step() applies an action and returns the reward. Both
 * end in advance(), which runs to the next decision or the end and leaves figures and observation
 * in p_. A run must exist, through reset() or restore(), before step() is called.
 */
#include "research/dispatch_env.h"

#include "models/common/model_files.h"
#include "models/smt2020/fab/fab_engine.h"
#include "reports/testbed_report.h"
#include "results/result_tables.h"
#include "results/run_figures.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>

namespace corvex::research {

namespace {

using testbed::Engine;

// Serves both name tables. globalFeature and jobFeature each handle their own part and return 0
// for the rest, so a new feature needs a value here, a table entry and a case; without the case it
// reads as 0. Zero relies on just that.
enum class Feature : uint8_t {
    // global
    Queue,
    FreeTools,
    Wip,
    TimeDays,
    BusyRatio,
    ProcessingSetupRatio,
    NextMaintenanceSeconds,
    Area,
    LastSetupMinutes,
    // per job
    Lots,
    StepLots,
    Wafers,
    BatchFill,
    LotsPerBatch,
    CrMin,
    CrMax,
    CrMean,
    WaitedMaxHours,
    WaitedMeanHours,
    WaitedMaxSeconds,
    StepsLeft,
    SetupNeeded,
    SetupMinutes,
    MinRunOk,
    Priority,
    DueDays,
    ToolSetupRatio,
    ToolIdleRatio,
    Zero,
    LastSetupSeconds,
};

struct FeatureName {
    const char* name;
    Feature feature;
};

constexpr FeatureName kGlobal[] = {
    {"queue", Feature::Queue},
    {"free_tools", Feature::FreeTools},
    {"wip", Feature::Wip},
    {"time_days", Feature::TimeDays},
    {"busy_ratio", Feature::BusyRatio},
    {"processing_setup_ratio", Feature::ProcessingSetupRatio},
    {"next_maintenance_s", Feature::NextMaintenanceSeconds},
    {"area", Feature::Area},
    {"last_setup_minutes", Feature::LastSetupMinutes},
};

constexpr FeatureName kPerJob[] = {
    {"lots", Feature::Lots},
    {"step_lots", Feature::StepLots},
    {"wafers", Feature::Wafers},
    {"batch_fill", Feature::BatchFill},
    {"lots_per_batch", Feature::LotsPerBatch},
    {"cr_min", Feature::CrMin},
    {"cr_max", Feature::CrMax},
    {"cr_mean", Feature::CrMean},
    {"waited_max_hours", Feature::WaitedMaxHours},
    {"waited_mean_hours", Feature::WaitedMeanHours},
    {"waited_max_s", Feature::WaitedMaxSeconds},
    {"steps_left", Feature::StepsLeft},
    {"setup_needed", Feature::SetupNeeded},
    {"setup_minutes", Feature::SetupMinutes},
    {"min_run_ok", Feature::MinRunOk},
    {"priority", Feature::Priority},
    {"due_days", Feature::DueDays},
    {"tool_setup_ratio", Feature::ToolSetupRatio},
    {"tool_idle_ratio", Feature::ToolIdleRatio},
    {"zero", Feature::Zero},
    {"last_setup_s", Feature::LastSetupSeconds},
};

// The names must stand in the matching table, because the constructor uses the result of
// findFeature directly. missing fills the places of jobs that are not offered.
struct Preset {
    const char* name;
    std::vector<std::string> global, per_job;
    float missing;
};

// "pyscfabsim": the published configuration of the testbed's open-source simulator, in its units
// (seconds), with its padding of jobs not offered.
const Preset kPresets[] = {
    {"default",
     {"queue", "free_tools", "time_days"},
     {"lots", "wafers", "batch_fill", "priority", "cr_min", "waited_max_hours", "steps_left",
      "setup_needed", "setup_minutes"},
     0.0F},
    {"pyscfabsim",
     {"next_maintenance_s", "processing_setup_ratio", "busy_ratio", "area"},
     {"tool_setup_ratio", "tool_idle_ratio", "zero", "lots_per_batch", "cr_max", "waited_max_s",
      "min_run_ok", "setup_needed", "last_setup_s"},
     -1000.0F},
};

// Gives null for an unknown name, which layoutOf uses to tell global features, per-job features
// and mistakes apart.
template <std::size_t N>
const FeatureName* findFeature(const FeatureName (&table)[N], const std::string& name) {
    for (const FeatureName& f : table)
        if (name == f.name)
            return &f;
    return nullptr;
}

template <std::size_t N> std::string listOf(const FeatureName (&table)[N]) {
    std::string text;
    for (const FeatureName& f : table)
        text += (text.empty() ? "" : ", ") + std::string(f.name);
    return text;
}

constexpr double kTicksPerHour = 60.0 * kTicksPerMinute;
// Divides in floating point, so it holds even if a second is not a whole number of ticks.
constexpr double kTicksPerSecond = kTicksPerMinute / 60.0;
constexpr double kTicksPerDay = 1440.0 * kTicksPerMinute;

} // namespace

// Filled by the constructor and only read afterwards, which is what lets several environments and
// snapshots hold the same one. deciding and area_of have one entry per tool group, in the model's
// order.
struct DispatchEnv::Shared {
    std::string key; // the settings that make two environments alike
    smt2020::Testbed model;
    Options options; // the seed set at each reset
    std::vector<bool> deciding;
    std::vector<int32_t> area_of; // per group: its area's index in order of first mention
    // In the same order as the names in layout, so that each value of an observation can be
    // matched to its name.
    std::vector<Feature> global, per_job;
    ObservationLayout layout;
};

// Names come in table order, which is not the order of an observation: that follows the
// environment's layout.
std::vector<std::string> globalFeatureNames() {
    std::vector<std::string> names;
    for (const FeatureName& f : kGlobal)
        names.emplace_back(f.name);
    return names;
}

std::vector<std::string> jobFeatureNames() {
    std::vector<std::string> names;
    for (const FeatureName& f : kPerJob)
        names.emplace_back(f.name);
    return names;
}

namespace {

// Turns days into whole minutes for the command line: 0.5 gives "720". NaN and infinity are
// refused first, and the upper limit is tested before the cast to an integer. argument is the
// setting that the error blames.
std::string minutesFlag(double days, const char* argument) {
    if (!std::isfinite(days) || days < 0)
        throw ArgumentError(argument, "must be a number of days, 0 or more");
    const double minutes = std::round(days * 1440);
    if (minutes > std::numeric_limits<int32_t>::max() / 2)
        throw ArgumentError(argument, "is too long a run");
    return std::to_string(static_cast<int64_t>(minutes));
}

// restore() compares these texts when two environments do not hold the same Shared. The seed is
// left out on purpose of that comparison, since a snapshot brings its own. A setting that changes
// how a run or an observation comes out has to be added here.
std::string keyOf(const EnvSettings& s) {
    std::string key = s.data_set + '\n' + std::to_string(s.actions) + '\n' + s.rank + '\n' +
                      s.flags + '\n' + std::to_string(s.days) + '\n' +
                      std::to_string(s.warm_up_days) + '\n' + s.reward + '\n' +
                      std::to_string(s.single_choices);
    for (const auto* list : {&s.groups, &s.areas, &s.observation}) {
        key += '\n';
        for (const std::string& name : *list)
            key += name + ',';
    }
    return key;
}

// The settings that need no data set, in the order their arguments are checked.
void checkRanges(const EnvSettings& settings) {
    if (settings.actions < 1 || settings.actions > 1000)
        throw ArgumentError("actions",
                            "must be 1 to 1000, not " + std::to_string(settings.actions));
    // NaN passes this comparison and is refused later by minutesFlag, as is a negative warm-up.
    if (settings.days <= 0)
        throw ArgumentError("days", "must be more than 0");
    // "none" is accepted too and makes rewardOf return 0.
    if (settings.reward != "lots_out" && settings.reward != "on_time" &&
        settings.reward != "pyscfabsim2" && settings.reward != "none")
        throw ArgumentError("reward", "must be lots_out, on_time, pyscfabsim2 or a callable, not " +
                                          settings.reward);
    if (settings.rank != "" && settings.rank != "fifo" && settings.rank != "cr")
        throw ArgumentError("rank", "must be fifo or cr, not " + settings.rank);
}

// The observation: one preset, or feature names.
ObservationLayout layoutOf(const std::vector<std::string>& observation) {
    if (observation.empty())
        throw ArgumentError("observation", "names no feature");
    // A preset counts only as the sole name. Put beside others, "default" is looked up as a
    // feature and refused.
    if (observation.size() == 1)
        for (const Preset& p : kPresets)
            if (observation[0] == p.name)
                return {p.global, p.per_job, p.missing};
    ObservationLayout layout;
    // Global and per-job names may be mixed; each list keeps the given order. "lots", "queue",
    // "wafers" gives queue as global and lots, wafers per job. A name given twice takes two
    // places.
    for (const std::string& name : observation) {
        if (findFeature(kGlobal, name))
            layout.global.push_back(name);
        else if (findFeature(kPerJob, name))
            layout.per_job.push_back(name);
        else
            throw ArgumentError("observation",
                                "no feature or preset is called " + name +
                                    "; presets: default, pyscfabsim; global features: " +
                                    listOf(kGlobal) + "; per job: " + listOf(kPerJob));
    }
    return layout;
}

// The data set's folder, whose parent is the input folder, and the options of its runs.
struct DataSetRun {
    std::string input_dir;
    Options options;
};

DataSetRun dataSetRunOf(const EnvSettings& settings) {
    std::filesystem::path folder(settings.data_set);
    while (folder.has_parent_path() && !folder.has_filename())
        folder = folder.parent_path();
    std::error_code error;
    // With an error code the check returns false instead of throwing, so a path that cannot be
    // examined is reported as an argument error as well.
    if (settings.data_set.empty() || !std::filesystem::is_directory(folder, error))
        throw ArgumentError("data_set", "\"" + settings.data_set + "\" is no folder");
    // The settings pass through the command-line parser, so a run gets the same options as one
    // started by flags. The length includes the warm-up: 10 warm-up days and 30 days give "-t
    // 57600 -use 14400".
    const std::string command_line = "-smt " + folder.filename().string() + " -t " +
                                     minutesFlag(settings.warm_up_days + settings.days, "days") +
                                     " -use " + minutesFlag(settings.warm_up_days, "warm_up_days") +
                                     (settings.rank.empty() ? "" : " -rank " + settings.rank) +
                                     " " + settings.flags;
    ParsedCommandLine parsed = parseCommandLine(command_line);
    if (!parsed.error.empty())
        throw ArgumentError("flags", parsed.error);
    // A note is no parser error, but here it stops the construction as well, and the first one is
    // reported.
    if (!parsed.notes.empty())
        throw ArgumentError("flags", parsed.notes.front());
    return {folder.parent_path().string(), parsed.options};
}

// The deciding groups, by name or by area.
std::vector<bool> decidingGroups(const EnvSettings& settings, const smt2020::Testbed& model) {
    const auto& groups = model.tool_groups;
    // One flag per tool group, in the model's order. A group that is both named and part of a
    // named area is simply set twice.
    std::vector<bool> deciding(groups.size(), false);
    for (const std::string& name : settings.groups) {
        const auto found =
            std::find_if(groups.begin(), groups.end(),
                         [&](const smt2020::ToolGroup& g) { return g.name == name; });
        if (found == groups.end())
            throw ArgumentError("groups", model.name + " has no tool group " + name);
        deciding[static_cast<std::size_t>(found - groups.begin())] = true;
    }
    for (const std::string& area : settings.areas) {
        // Tells whether the area matched a group at all, so that a misspelt area is refused
        // instead of adding nothing.
        bool any = false;
        for (std::size_t g = 0; g < groups.size(); ++g)
            if (groups[g].area == area)
                deciding[g] = any = true;
        if (!any)
            throw ArgumentError("areas", model.name + " has no area " + area);
    }
    // With both lists empty no group would be marked, and no decision would ever be handed to the
    // caller.
    if (settings.groups.empty() && settings.areas.empty())
        throw ArgumentError("groups", "name at least one tool group or area that decides");
    return deciding;
}

// Per group: its area's index in order of first mention.
std::vector<int32_t> areaIndexes(const std::vector<smt2020::ToolGroup>& groups) {
    std::vector<std::string> areas;
    std::vector<int32_t> area_of;
    for (const smt2020::ToolGroup& g : groups) {
        auto it = std::find(areas.begin(), areas.end(), g.area);
        // insert() may move the vector's storage, so the iterator is taken from its result. Areas
        // A, B, A give the indexes 0, 1, 0.
        if (it == areas.end())
            it = areas.insert(areas.end(), g.area);
        area_of.push_back(static_cast<int32_t>(it - areas.begin()));
    }
    return area_of;
}

// What the features of one decision are computed from.
struct DecisionScene {
    // These are references into the running engine, so a scene is good only until the run moves
    // on; observe() builds a new one each time.
    const Engine& e;
    const testbed::Tool& tool;
    const testbed::GroupState& group;
    Ticks now;
    double busy, setup; // the tool's times so far
    int32_t area;
};

double globalFeature(Feature f, const DecisionScene& s) {
    switch (f) {
    case Feature::Queue:
        return s.group.queue.size();
    case Feature::FreeTools:
        return static_cast<double>(s.group.free.size());
    case Feature::Wip:
        return s.e.in_fab;
    case Feature::TimeDays:
        return static_cast<double>(s.now) / kTicksPerDay;
    case Feature::BusyRatio:
        // Setup counts as busy here: 300 of processing and 60 of setup in 720 give 0.5. At time
        // zero there is nothing to divide by, so the result is 0.
        return s.now > 0 ? (s.busy + s.setup) / static_cast<double>(s.now) : 0;
    case Feature::ProcessingSetupRatio:
        // A tool that has not been set up yet gives 0, not infinity.
        return s.setup > 0 ? s.busy / s.setup : 0;
    case Feature::NextMaintenanceSeconds: {
        // Looks for the earliest due time among the clocks for maintenance by time and skips other
        // kinds. A tool without such a clock reports 999999 seconds.
        Ticks next = kNever;
        for (const testbed::CalendarClock& c : s.tool.clocks)
            if (s.e.planOf(s.tool, c).kind == testbed::CalendarPlan::Kind::MaintenanceByTime)
                next = std::min(next, c.next_due);
        return next == kNever ? 999999.0 : static_cast<double>(next - s.now) / kTicksPerSecond;
    }
    case Feature::Area:
        return s.area;
    case Feature::LastSetupMinutes:
        return static_cast<double>(s.tool.last_setup) / kTicksPerMinute;
    default:
        return 0;
    }
}

// One job offered in a decision.
struct JobScene {
    // job holds the lots that would go onto the tool, while w sums up the lots waiting at its
    // step. The ratios and waiting times come from w, so they can reflect lots outside this job.
    const testbed::Job& job;
    const testbed::RoutePlan& route;
    const testbed::StepPlan& step;
    const testbed::StepWaiting& w;
    const testbed::Lot& lead;
    double remaining; // of the route, from the job's step on
};

double jobFeature(Feature f, const DecisionScene& s, const JobScene& j) {
    // Time left until due over the work left: due in 600 minutes with 400 remaining gives 1.5.
    // Below 1 the time is too short, and below 0 the due time has passed. With no work remaining
    // the ratio is 1.
    const auto ratio = [&](double due) {
        return j.remaining > 0 ? (due - static_cast<double>(s.now)) / j.remaining : 1.0;
    };
    const bool needs_setup = j.step.setup != testbed::kNoSetup;
    const testbed::StepWaiting& w = j.w;
    switch (f) {
    case Feature::Lots:
        return static_cast<double>(j.job.lots.size());
    case Feature::StepLots:
        return w.lots;
    case Feature::Wafers:
        return j.job.wafers;
    case Feature::BatchFill:
        // 75 wafers against a maximum of 100 give 0.75. A step that does not batch counts as full.
        return j.step.batching() && j.step.batch_max > 0 ? double(j.job.wafers) / j.step.batch_max
                                                         : 1;
    case Feature::LotsPerBatch: {
        // Estimates the lots per batch from the first lot's size: a maximum of 100 with 25 wafers
        // gives 4, so 6 waiting lots make 1.5 batches. The inner max avoids dividing by zero, and
        // the outer one keeps a lot larger than the maximum from giving 0.
        const double per_batch =
            j.step.batching() ? std::max(1, j.step.batch_max / std::max(1, j.lead.wafers)) : 1;
        return w.lots / per_batch;
    }
    case Feature::CrMin:
        return ratio(static_cast<double>(w.first_due));
    case Feature::CrMax:
        return ratio(static_cast<double>(w.last_due));
    case Feature::CrMean:
        return ratio(w.due_sum / w.lots);
    case Feature::WaitedMaxHours:
        return static_cast<double>(s.now - w.first_arrival) / kTicksPerHour;
    case Feature::WaitedMeanHours:
        // Now minus the mean arrival equals the mean of the single waits: arrivals at 100 and 200
        // seen from 400 give 250. It needs w.lots above 0, as CrMean does.
        return (static_cast<double>(s.now) - w.arrival_sum / w.lots) / kTicksPerHour;
    case Feature::WaitedMaxSeconds:
        return static_cast<double>(s.now - w.first_arrival) / kTicksPerSecond;
    case Feature::StepsLeft:
        // The job's own step is included: at index 7 of 10 steps, 3 are left.
        return static_cast<double>(j.route.steps.size() - static_cast<std::size_t>(j.job.step));
    case Feature::SetupNeeded:
        return needs_setup && j.step.setup != s.tool.setup;
    case Feature::SetupMinutes:
        return static_cast<double>(s.e.setups().changeTime(
                   s.tool.setup, j.step.setup, j.step.has_step_setup, j.step.step_setup)) /
               kTicksPerMinute;
    case Feature::MinRunOk:
        // Gives 1 when the step asks for no setup, or when the tool still has a minimum run left
        // in exactly the step's setup. Once no run is left, a step with a setup gives 0.
        return !needs_setup || (s.tool.min_run_left > 0 && j.step.setup == s.tool.min_run_setup);
    case Feature::Priority: {
        // The highest priority among the job's lots. The search starts from 0, so negative
        // priorities would read as 0.
        double v = 0;
        for (const int32_t n : j.job.lots)
            v = std::max<double>(v, s.e.lots[static_cast<std::size_t>(n - 1)].priority);
        return v;
    }
    case Feature::DueDays: {
        // The earliest due time of the job's own lots, unlike CrMin, which looks at the step's
        // waiting lots.
        Ticks due = kNever;
        for (const int32_t n : j.job.lots)
            due = std::min(due, s.e.lots[static_cast<std::size_t>(n - 1)].due);
        return static_cast<double>(due - s.now) / kTicksPerDay;
    }
    case Feature::ToolSetupRatio:
        // A tool that has not processed yet gives 1 here and in ToolIdleRatio, whereas
        // ProcessingSetupRatio falls back to 0.
        return s.busy > 0 ? s.setup / s.busy : 1;
    case Feature::ToolIdleRatio:
        // Only processing is subtracted, so setup time counts as idle here although BusyRatio
        // counts it as busy.
        return s.busy > 0 && s.now > 0 ? 1 - s.busy / static_cast<double>(s.now) : 1;
    case Feature::LastSetupSeconds:
        return static_cast<double>(s.tool.last_setup) / kTicksPerSecond;
    default:
        return 0;
    }
}

} // namespace

DispatchEnv::DispatchEnv(const EnvSettings& settings) : settings_(settings) {
    auto shared = std::make_shared<Shared>();
    shared->key = keyOf(settings);
    // Checks that need no data set come before the model is read, so a wrong range or feature name
    // is reported without that work.
    checkRanges(settings);
    shared->layout = layoutOf(settings.observation);
    for (const std::string& name : shared->layout.global)
        shared->global.push_back(findFeature(kGlobal, name)->feature);
    for (const std::string& name : shared->layout.per_job)
        shared->per_job.push_back(findFeature(kPerJob, name)->feature);
    const DataSetRun run = dataSetRunOf(settings);
    shared->options = run.options;
    // A model that cannot be read is reported as a bad data_set, so it reaches the caller as the
    // same kind of error as the other settings.
    try {
        shared->model = TestbedRun::readModel(shared->options, run.input_dir, Messenger());
    } catch (const ModelFileError& e) {
        throw ArgumentError("data_set", e.what());
    }
    shared->deciding = decidingGroups(settings, shared->model);
    shared->area_of = areaIndexes(shared->model.tool_groups);
    // Copied before shared is moved away on the next line.
    layout_ = shared->layout;
    shared_ = std::move(shared);
    // The size is fixed from here on and observe() writes in place. The default preset with 5
    // actions gives 3 + 9 * 5 = 48 values.
    p_.observation.assign(layout_.global.size() +
                              layout_.per_job.size() * static_cast<std::size_t>(settings_.actions),
                          0.0F);
}

// Takes the settings and the shared data but not the run, so the copy needs its own reset() or
// restore() before it can step.
DispatchEnv::DispatchEnv(const DispatchEnv& other)
    : settings_(other.settings_), shared_(other.shared_), layout_(other.layout_) {
    p_.observation.assign(other.p_.observation.size(), 0.0F);
}

DispatchEnv::~DispatchEnv() = default;

// now(), tables() and snapshot() go through this and throw without a run; group(), tool() and
// offeredLots() report that there is no decision instead.
const TestbedRun& DispatchEnv::run() const {
    if (!run_)
        throw StateError("the environment has no run yet: call reset()");
    return *run_;
}

void DispatchEnv::reset(std::optional<uint64_t> seed) {
    // A given seed wins; otherwise each reset takes the next one. With 7 in the settings, resets
    // use 7, 8, 9, and after reset(20) the next uses 21.
    p_.seed = seed ? *seed : (run_ ? p_.seed + 1 : settings_.seed);
    Options options = shared_->options;
    options.seed = p_.seed;
    // Frees the old run before the new one is built, so the two are not held at the same time.
    run_.reset();
    run_ = std::make_unique<TestbedRun>(options, shared_->model, "", Messenger());
    // The warm-up comes before handDecisions(), so the caller is not asked for decisions during
    // it.
    if (options.warmup_minutes > 0)
        run_->simulate(options.warmup_minutes);
    run_->handDecisions(shared_->deciding, settings_.single_choices,
                        static_cast<std::size_t>(settings_.actions));
    p_.terminated = false;
    p_.decisions = 0;
    // Marks the lots finished in the warm-up as seen, so they do not enter the first reward. They
    // remain part of total_out.
    p_.finished_seen = run_->fab().finished();
    advance();
}

double DispatchEnv::step(int64_t action) {
    if (!run_)
        throw StateError("step() before reset(): call reset() first");
    if (p_.terminated)
        throw StateError("the run ended at minute " + std::to_string(run_->elapsedMinutes()) +
                         ": call reset() before the next step()");
    // The checks come before the run is touched, so after a refused action the same decision is
    // still open and step() can be called again.
    if (action < 0 || action >= settings_.actions)
        throw ArgumentError("action", "must be 0 to " + std::to_string(settings_.actions - 1) +
                                          ", not " + std::to_string(action));
    // An action can lie within the fixed range and still have no job: with 5 actions and 2 jobs
    // offered, 2 to 4 are refused.
    if (action >= p_.offered)
        throw ArgumentError("action", std::to_string(p_.offered) +
                                          " jobs are offered at this decision (see "
                                          "info[\"action_mask\"]), so not " +
                                          std::to_string(action));
    run_->decide(static_cast<int32_t>(action));
    ++p_.decisions;
    advance();
    return rewardOf(p_.step_figures);
}

// Runs to the next decision or the end, and takes the figures and the observation there.
void DispatchEnv::advance() {
    // Cleared first, so that at the end of the run no action counts as offered.
    p_.offered = 0;
    for (;;) {
        // Asked before the end of the run is tested, so a decision that is already waiting is
        // still handed out at the last minute.
        if (const testbed::Decision* d = run_->decision()) {
            // Jobs beyond the number of actions cannot be chosen; the first ones in the decision's
            // order are kept.
            p_.offered = static_cast<int32_t>(
                std::min<std::size_t>(d->jobs.size(), static_cast<std::size_t>(settings_.actions)));
            break;
        }
        if (run_->elapsedMinutes() >= shared_->options.total_minutes) {
            p_.terminated = true;
            break;
        }
        // The largest number of minutes means no limit of its own: the call returns at a decision
        // or the run's end, and the loop then tells which it was.
        run_->simulate(std::numeric_limits<int32_t>::max());
    }
    const testbed::TestbedFab& fab = run_->fab();
    StepFigures f;
    f.minute = static_cast<double>(fab.now()) / kTicksPerMinute;
    // finished_seen carries over between calls, so each finished lot enters the figures of exactly
    // one step. Finishing at the due time itself counts as on time.
    for (; p_.finished_seen < fab.finished(); ++p_.finished_seen) {
        const testbed::LotInfo lot = fab.lot(fab.finishedLot(p_.finished_seen));
        ++f.lots_out;
        f.on_time += lot.finish <= lot.due;
    }
    f.total_out = fab.finished();
    f.wip = fab.wip();
    p_.step_figures = f;
    observe();
}

// Rewards only what finished since the previous decision. With 3 lots out, 2 of them on time, the
// results are 3, 2 and 5000 for the three named rewards.
double DispatchEnv::rewardOf(const StepFigures& f) const {
    const std::string& r = settings_.reward;
    if (r == "lots_out")
        return static_cast<double>(f.lots_out);
    if (r == "on_time")
        return static_cast<double>(f.on_time);
    if (r == "pyscfabsim2") // 1000 per finished lot, 1000 more when it is on time
        return 1000.0 * static_cast<double>(f.lots_out + f.on_time);
    return 0.0;
}

void DispatchEnv::observe() {
    // Clears the previous decision's values, so that the observation is all zeros when the run has
    // ended.
    std::fill(p_.observation.begin(), p_.observation.end(), 0.0F);
    const testbed::Decision* d = run_->decision();
    if (d == nullptr)
        return;
    const Engine& e = run_->fab().state();
    const Ticks now = e.now();
    const testbed::Tool& tool = e.tools[static_cast<std::size_t>(d->tool)];
    const testbed::ToolTimes times = tool.timesAt(now);
    const DecisionScene scene{e,
                              tool,
                              e.groups[static_cast<std::size_t>(d->group)],
                              now,
                              static_cast<double>(times.busy),
                              static_cast<double>(times.setup),
                              shared_->area_of[static_cast<std::size_t>(d->group)]};

    std::size_t at = 0;
    for (const Feature f : shared_->global)
        p_.observation[at++] = static_cast<float>(globalFeature(f, scene));

    const std::size_t width = shared_->per_job.size();
    for (int32_t k = 0; k < settings_.actions; ++k) {
        // The global values come first, then one block per action: with the default preset, job 2
        // starts at 3 + 2 * 9 = 21.
        float* out = p_.observation.data() + at + static_cast<std::size_t>(k) * width;
        if (k >= p_.offered) {
            // Unused blocks are filled rather than left out, so an action's values keep their
            // position however many jobs are offered.
            std::fill(out, out + width, layout_.missing);
            continue;
        }
        const testbed::Job& job = d->jobs[static_cast<std::size_t>(k)];
        const testbed::RoutePlan& route = e.routes()[static_cast<std::size_t>(job.route)];
        // The values must follow the order of JobScene's members. Lots are numbered from 1 but
        // stored from 0, hence the - 1; the job needs at least one lot for front().
        const JobScene job_scene{job,
                                 route,
                                 route.steps[static_cast<std::size_t>(job.step)],
                                 d->waiting[static_cast<std::size_t>(k)],
                                 e.lots[static_cast<std::size_t>(job.lots.front() - 1)],
                                 route.remaining[static_cast<std::size_t>(job.step)]};
        for (std::size_t i = 0; i < width; ++i)
            out[i] = static_cast<float>(jobFeature(shared_->per_job[i], scene, job_scene));
    }
}

// -1 stands for no open decision, both before the first reset and after the end of the run.
int32_t DispatchEnv::group() const {
    const testbed::Decision* d = run_ ? run_->decision() : nullptr;
    return d ? d->group : -1;
}

const std::string& DispatchEnv::groupName() const {
    // The function returns a reference, so the empty name has to outlive the call.
    static const std::string none;
    const int32_t g = group();
    return g >= 0 ? run_->fab().groupName(g) : none;
}

int32_t DispatchEnv::tool() const {
    const testbed::Decision* d = run_ ? run_->decision() : nullptr;
    return d ? d->tool : -1;
}

// Stops at the offered count, so that entry k holds the lots of action k.
std::vector<std::vector<int32_t>> DispatchEnv::offeredLots() const {
    std::vector<std::vector<int32_t>> lots;
    if (const testbed::Decision* d = run_ ? run_->decision() : nullptr)
        for (int32_t k = 0; k < p_.offered; ++k)
            lots.push_back(d->jobs[static_cast<std::size_t>(k)].lots);
    return lots;
}

Ticks DispatchEnv::now() const {
    return run().now();
}

std::vector<std::pair<std::string, std::string>> DispatchEnv::tables() const {
    // Computed afresh from the run as it stands, so the tables can be taken in the middle of a
    // run.
    const auto figures = results::computeFigures(testbedRunFacts(run()), run().fab().results());
    return results::resultTables(*figures);
}

std::vector<std::string> DispatchEnv::toolGroups() const {
    std::vector<std::string> names;
    for (const smt2020::ToolGroup& g : shared_->model.tool_groups)
        names.push_back(g.name);
    return names;
}

// Lists areas by first mention, as areaIndexes numbers them, so a name's position is the value of
// the area feature.
std::vector<std::string> DispatchEnv::areas() const {
    std::vector<std::string> names;
    for (const smt2020::ToolGroup& g : shared_->model.tool_groups)
        if (std::find(names.begin(), names.end(), g.area) == names.end())
            names.push_back(g.area);
    return names;
}

// p_ goes along with the run's state, so the seed, the offered jobs, the figures and the
// observation return together. Holding shared_ keeps the key available for the check in restore().
std::shared_ptr<const DispatchEnv::Snapshot> DispatchEnv::snapshot() const {
    auto s = std::make_shared<Snapshot>();
    s->shared_ = shared_;
    s->run_ = run().snapshot();
    s->progress_ = p_;
    return s;
}

void DispatchEnv::restore(const Snapshot& s) {
    // Environments that hold the same Shared match at once; others are compared by key. The test
    // comes before any change, so a refused snapshot leaves this environment as it was.
    if (s.shared_ != shared_ && s.shared_->key != shared_->key)
        throw ArgumentError("snapshot", "was taken of an environment with other settings");
    // The run's options name its seed in the results.
    if (!run_ || run_->options().seed != s.progress_.seed) {
        Options options = shared_->options;
        options.seed = s.progress_.seed;
        // This run has not gone through its warm-up; its state comes from the snapshot on the next
        // step.
        run_ = std::make_unique<TestbedRun>(options, shared_->model, "", Messenger());
    }
    run_->restore(*s.run_);
    // The saved observation and figures belong to the restored moment, so neither advance() nor
    // observe() is needed.
    p_ = s.progress_;
}

} // namespace corvex::research
