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
constexpr double kTicksPerSecond = kTicksPerMinute / 60.0;
constexpr double kTicksPerDay = 1440.0 * kTicksPerMinute;

} // namespace

struct DispatchEnv::Shared {
    std::string key; // the settings that make two environments alike
    smt2020::Testbed model;
    Options options; // the seed set at each reset
    std::vector<bool> deciding;
    std::vector<int32_t> area_of; // per group: its area's index in order of first mention
    std::vector<Feature> global, per_job;
    ObservationLayout layout;
};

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

std::string minutesFlag(double days, const char* argument) {
    if (!std::isfinite(days) || days < 0)
        throw ArgumentError(argument, "must be a number of days, 0 or more");
    const double minutes = std::round(days * 1440);
    if (minutes > std::numeric_limits<int32_t>::max() / 2)
        throw ArgumentError(argument, "is too long a run");
    return std::to_string(static_cast<int64_t>(minutes));
}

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

} // namespace

DispatchEnv::DispatchEnv(const EnvSettings& settings) : settings_(settings) {
    auto shared = std::make_shared<Shared>();
    shared->key = keyOf(settings);
    if (settings.actions < 1 || settings.actions > 1000)
        throw ArgumentError("actions",
                            "must be 1 to 1000, not " + std::to_string(settings.actions));
    if (settings.days <= 0)
        throw ArgumentError("days", "must be more than 0");
    if (settings.reward != "lots_out" && settings.reward != "on_time" &&
        settings.reward != "pyscfabsim2" && settings.reward != "none")
        throw ArgumentError("reward", "must be lots_out, on_time, pyscfabsim2 or a callable, not " +
                                          settings.reward);
    if (settings.rank != "" && settings.rank != "fifo" && settings.rank != "cr")
        throw ArgumentError("rank", "must be fifo or cr, not " + settings.rank);

    // The observation: one preset, or feature names.
    ObservationLayout& layout = shared->layout;
    if (settings.observation.empty())
        throw ArgumentError("observation", "names no feature");
    const Preset* preset = nullptr;
    if (settings.observation.size() == 1)
        for (const Preset& p : kPresets)
            if (settings.observation[0] == p.name)
                preset = &p;
    if (preset != nullptr) {
        layout.global = preset->global;
        layout.per_job = preset->per_job;
        layout.missing = preset->missing;
    } else {
        for (const std::string& name : settings.observation) {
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
    }
    for (const std::string& name : layout.global)
        shared->global.push_back(findFeature(kGlobal, name)->feature);
    for (const std::string& name : layout.per_job)
        shared->per_job.push_back(findFeature(kPerJob, name)->feature);

    // The data set: a folder whose parent is the input folder.
    std::filesystem::path folder(settings.data_set);
    while (folder.has_parent_path() && !folder.has_filename())
        folder = folder.parent_path();
    std::error_code error;
    if (settings.data_set.empty() || !std::filesystem::is_directory(folder, error))
        throw ArgumentError("data_set", "\"" + settings.data_set + "\" is no folder");
    const std::string input_dir = folder.parent_path().string();
    const std::string command_line = "-smt " + folder.filename().string() + " -t " +
                                     minutesFlag(settings.warm_up_days + settings.days, "days") +
                                     " -use " + minutesFlag(settings.warm_up_days, "warm_up_days") +
                                     (settings.rank.empty() ? "" : " -rank " + settings.rank) +
                                     " " + settings.flags;
    ParsedCommandLine parsed = parseCommandLine(command_line);
    if (!parsed.error.empty())
        throw ArgumentError("flags", parsed.error);
    if (!parsed.notes.empty())
        throw ArgumentError("flags", parsed.notes.front());
    shared->options = parsed.options;
    try {
        shared->model = TestbedRun::readModel(shared->options, input_dir, Messenger());
    } catch (const ModelFileError& e) {
        throw ArgumentError("data_set", e.what());
    }

    // The deciding groups, by name or by area.
    const auto& groups = shared->model.tool_groups;
    shared->deciding.assign(groups.size(), false);
    for (const std::string& name : settings.groups) {
        const auto found =
            std::find_if(groups.begin(), groups.end(),
                         [&](const smt2020::ToolGroup& g) { return g.name == name; });
        if (found == groups.end())
            throw ArgumentError("groups", shared->model.name + " has no tool group " + name);
        shared->deciding[static_cast<std::size_t>(found - groups.begin())] = true;
    }
    for (const std::string& area : settings.areas) {
        bool any = false;
        for (std::size_t g = 0; g < groups.size(); ++g)
            if (groups[g].area == area)
                shared->deciding[g] = any = true;
        if (!any)
            throw ArgumentError("areas", shared->model.name + " has no area " + area);
    }
    if (settings.groups.empty() && settings.areas.empty())
        throw ArgumentError("groups", "name at least one tool group or area that decides");
    std::vector<std::string> areas;
    for (const smt2020::ToolGroup& g : groups) {
        auto it = std::find(areas.begin(), areas.end(), g.area);
        if (it == areas.end())
            it = areas.insert(areas.end(), g.area);
        shared->area_of.push_back(static_cast<int32_t>(it - areas.begin()));
    }
    layout_ = layout;
    shared_ = std::move(shared);
    p_.observation.assign(layout_.global.size() +
                              layout_.per_job.size() * static_cast<std::size_t>(settings_.actions),
                          0.0F);
}

DispatchEnv::DispatchEnv(const DispatchEnv& other)
    : settings_(other.settings_), shared_(other.shared_), layout_(other.layout_) {
    p_.observation.assign(other.p_.observation.size(), 0.0F);
}

DispatchEnv::~DispatchEnv() = default;

const TestbedRun& DispatchEnv::run() const {
    if (!run_)
        throw StateError("the environment has no run yet: call reset()");
    return *run_;
}

void DispatchEnv::reset(std::optional<uint64_t> seed) {
    p_.seed = seed ? *seed : (run_ ? p_.seed + 1 : settings_.seed);
    Options options = shared_->options;
    options.seed = p_.seed;
    run_.reset();
    run_ = std::make_unique<TestbedRun>(options, shared_->model, "", Messenger());
    if (options.warmup_minutes > 0)
        run_->simulate(options.warmup_minutes);
    run_->handDecisions(shared_->deciding, settings_.single_choices,
                        static_cast<std::size_t>(settings_.actions));
    p_.terminated = false;
    p_.decisions = 0;
    p_.finished_seen = run_->fab().finished();
    advance();
}

double DispatchEnv::step(int64_t action) {
    if (!run_)
        throw StateError("step() before reset(): call reset() first");
    if (p_.terminated)
        throw StateError("the run ended at minute " + std::to_string(run_->elapsedMinutes()) +
                         ": call reset() before the next step()");
    if (action < 0 || action >= settings_.actions)
        throw ArgumentError("action", "must be 0 to " + std::to_string(settings_.actions - 1) +
                                          ", not " + std::to_string(action));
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
    p_.offered = 0;
    for (;;) {
        if (const testbed::Decision* d = run_->decision()) {
            p_.offered = static_cast<int32_t>(
                std::min<std::size_t>(d->jobs.size(), static_cast<std::size_t>(settings_.actions)));
            break;
        }
        if (run_->elapsedMinutes() >= shared_->options.total_minutes) {
            p_.terminated = true;
            break;
        }
        run_->simulate(std::numeric_limits<int32_t>::max());
    }
    const testbed::TestbedFab& fab = run_->fab();
    StepFigures f;
    f.minute = static_cast<double>(fab.now()) / kTicksPerMinute;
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
    std::fill(p_.observation.begin(), p_.observation.end(), 0.0F);
    const testbed::Decision* d = run_->decision();
    if (d == nullptr)
        return;
    const Engine& e = run_->fab().state();
    const Ticks now = e.now();
    const testbed::Tool& tool = e.tools[static_cast<std::size_t>(d->tool)];
    const testbed::GroupState& group = e.groups[static_cast<std::size_t>(d->group)];
    const testbed::ToolTimes times = tool.timesAt(now);
    const auto busy = static_cast<double>(times.busy);
    const auto setup = static_cast<double>(times.setup);

    std::size_t at = 0;
    for (const Feature f : shared_->global) {
        double v = 0;
        switch (f) {
        case Feature::Queue:
            v = group.queue.size();
            break;
        case Feature::FreeTools:
            v = static_cast<double>(group.free.size());
            break;
        case Feature::Wip:
            v = e.in_fab;
            break;
        case Feature::TimeDays:
            v = static_cast<double>(now) / kTicksPerDay;
            break;
        case Feature::BusyRatio:
            v = now > 0 ? (busy + setup) / static_cast<double>(now) : 0;
            break;
        case Feature::ProcessingSetupRatio:
            v = setup > 0 ? busy / setup : 0;
            break;
        case Feature::NextMaintenanceSeconds: {
            Ticks next = kNever;
            for (const testbed::CalendarClock& c : tool.clocks)
                if (e.planOf(tool, c).kind == testbed::CalendarPlan::Kind::MaintenanceByTime)
                    next = std::min(next, c.next_due);
            v = next == kNever ? 999999.0 : static_cast<double>(next - now) / kTicksPerSecond;
            break;
        }
        case Feature::Area:
            v = shared_->area_of[static_cast<std::size_t>(d->group)];
            break;
        case Feature::LastSetupMinutes:
            v = static_cast<double>(tool.last_setup) / kTicksPerMinute;
            break;
        default:
            break;
        }
        p_.observation[at++] = static_cast<float>(v);
    }

    const std::size_t width = shared_->per_job.size();
    for (int32_t k = 0; k < settings_.actions; ++k) {
        float* out = p_.observation.data() + at + static_cast<std::size_t>(k) * width;
        if (k >= p_.offered) {
            std::fill(out, out + width, layout_.missing);
            continue;
        }
        const testbed::Job& job = d->jobs[static_cast<std::size_t>(k)];
        const testbed::StepPlan& step = e.routes()[static_cast<std::size_t>(job.route)]
                                            .steps[static_cast<std::size_t>(job.step)];
        const testbed::StepWaiting& w = d->waiting[static_cast<std::size_t>(k)];
        const double remaining = e.routes()[static_cast<std::size_t>(job.route)]
                                     .remaining[static_cast<std::size_t>(job.step)];
        const auto ratio = [remaining, now](double due) {
            return remaining > 0 ? (due - static_cast<double>(now)) / remaining : 1.0;
        };
        const testbed::Lot& lead = e.lots[static_cast<std::size_t>(job.lots.front() - 1)];
        const bool needs_setup = step.setup != testbed::kNoSetup;
        for (std::size_t i = 0; i < width; ++i) {
            double v = 0;
            switch (shared_->per_job[i]) {
            case Feature::Lots:
                v = static_cast<double>(job.lots.size());
                break;
            case Feature::StepLots:
                v = w.lots;
                break;
            case Feature::Wafers:
                v = job.wafers;
                break;
            case Feature::BatchFill:
                v = step.batching() && step.batch_max > 0 ? double(job.wafers) / step.batch_max : 1;
                break;
            case Feature::LotsPerBatch: {
                const double per_batch =
                    step.batching() ? std::max(1, step.batch_max / std::max(1, lead.wafers)) : 1;
                v = w.lots / per_batch;
                break;
            }
            case Feature::CrMin:
                v = ratio(static_cast<double>(w.first_due));
                break;
            case Feature::CrMax:
                v = ratio(static_cast<double>(w.last_due));
                break;
            case Feature::CrMean:
                v = ratio(w.due_sum / w.lots);
                break;
            case Feature::WaitedMaxHours:
                v = static_cast<double>(now - w.first_arrival) / kTicksPerHour;
                break;
            case Feature::WaitedMeanHours:
                v = (static_cast<double>(now) - w.arrival_sum / w.lots) / kTicksPerHour;
                break;
            case Feature::WaitedMaxSeconds:
                v = static_cast<double>(now - w.first_arrival) / kTicksPerSecond;
                break;
            case Feature::StepsLeft:
                v = static_cast<double>(
                    e.routes()[static_cast<std::size_t>(job.route)].steps.size() -
                    static_cast<std::size_t>(job.step));
                break;
            case Feature::SetupNeeded:
                v = needs_setup && step.setup != tool.setup;
                break;
            case Feature::SetupMinutes:
                v = static_cast<double>(e.setups().changeTime(
                        tool.setup, step.setup, step.has_step_setup, step.step_setup)) /
                    kTicksPerMinute;
                break;
            case Feature::MinRunOk:
                v = !needs_setup || (tool.min_run_left > 0 && step.setup == tool.min_run_setup);
                break;
            case Feature::Priority:
                for (const int32_t n : job.lots)
                    v = std::max<double>(v, e.lots[static_cast<std::size_t>(n - 1)].priority);
                break;
            case Feature::DueDays: {
                Ticks due = kNever;
                for (const int32_t n : job.lots)
                    due = std::min(due, e.lots[static_cast<std::size_t>(n - 1)].due);
                v = static_cast<double>(due - now) / kTicksPerDay;
                break;
            }
            case Feature::ToolSetupRatio:
                v = busy > 0 ? setup / busy : 1;
                break;
            case Feature::ToolIdleRatio:
                v = busy > 0 && now > 0 ? 1 - busy / static_cast<double>(now) : 1;
                break;
            case Feature::LastSetupSeconds:
                v = static_cast<double>(tool.last_setup) / kTicksPerSecond;
                break;
            default:
                break;
            }
            out[i] = static_cast<float>(v);
        }
    }
}

int32_t DispatchEnv::group() const {
    const testbed::Decision* d = run_ ? run_->decision() : nullptr;
    return d ? d->group : -1;
}

const std::string& DispatchEnv::groupName() const {
    static const std::string none;
    const int32_t g = group();
    return g >= 0 ? run_->fab().groupName(g) : none;
}

int32_t DispatchEnv::tool() const {
    const testbed::Decision* d = run_ ? run_->decision() : nullptr;
    return d ? d->tool : -1;
}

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
    const auto figures = results::computeFigures(testbedRunFacts(run()), run().fab().results());
    return results::resultTables(*figures);
}

std::vector<std::string> DispatchEnv::toolGroups() const {
    std::vector<std::string> names;
    for (const smt2020::ToolGroup& g : shared_->model.tool_groups)
        names.push_back(g.name);
    return names;
}

std::vector<std::string> DispatchEnv::areas() const {
    std::vector<std::string> names;
    for (const smt2020::ToolGroup& g : shared_->model.tool_groups)
        if (std::find(names.begin(), names.end(), g.area) == names.end())
            names.push_back(g.area);
    return names;
}

std::shared_ptr<const DispatchEnv::Snapshot> DispatchEnv::snapshot() const {
    auto s = std::make_shared<Snapshot>();
    s->shared_ = shared_;
    s->run_ = run().snapshot();
    s->progress_ = p_;
    return s;
}

void DispatchEnv::restore(const Snapshot& s) {
    if (s.shared_ != shared_ && s.shared_->key != shared_->key)
        throw ArgumentError("snapshot", "was taken of an environment with other settings");
    // The run's options name its seed in the results.
    if (!run_ || run_->options().seed != s.progress_.seed) {
        Options options = shared_->options;
        options.seed = s.progress_.seed;
        run_ = std::make_unique<TestbedRun>(options, shared_->model, "", Messenger());
    }
    run_->restore(*s.run_);
    p_ = s.progress_;
}

} // namespace corvex::research
