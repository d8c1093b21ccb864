// The largest wall-time gap between two yield messages (or a call's start or end and the
// nearest yield) over the _Sort_Queue-heavy and long runs where the front end must stay
// responsive. The run is simulated in calls of 200000 minutes, as the front end makes them;
// "largest gap ms" is the figure to hold below 50 (on an otherwise idle machine). The data set
// cases give tool groups of LV/HM 999 tools: all of them, or its batching groups only.
#include "corvex5.h"
#include "models/demo/fab.h"
#include "models/smt2020/testbed_run.h"
#include "scaled_demo.h"
#include "testbed_readers.h"
#include "wmsg.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <time.h>

namespace {

using namespace corvex;
using Clock = std::chrono::steady_clock;

constexpr int32_t kCallMinutes = 200000;

// Wall time and the thread's processor time at one moment. On a busy machine the wall-time
// gaps also hold the time the thread waited for a processor; the processor-time gaps show the
// engine's own work between two yields.
struct Moment {
    Clock::time_point wall;
    double cpu_ms = 0;

    static Moment now() {
        timespec cpu{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
        return {Clock::now(),
                static_cast<double>(cpu.tv_sec) * 1e3 + static_cast<double>(cpu.tv_nsec) / 1e6};
    }
};

struct YieldLog {
    std::vector<Moment> yields;

    static intptr_t proc(void* context, uint32_t msg, uintptr_t, intptr_t) {
        if (msg == CORVEX_MSG_YIELD)
            static_cast<YieldLog*>(context)->yields.push_back(Moment::now());
        return 0;
    }
};

// The gaps of simulate() calls of kCallMinutes until `total_minutes`, over any simulation.
struct GapMeter {
    YieldLog log;
    uint32_t window = RegisterWindowProc(&YieldLog::proc, &log);
    double largest_ms = 0, largest_cpu_ms = 0;
    int64_t calls = 0, gaps = 0, over_50_ms = 0;

    GapMeter() = default;
    GapMeter(const GapMeter&) = delete;
    GapMeter& operator=(const GapMeter&) = delete;
    ~GapMeter() { UnregisterWindowProc(window); }

    template <class Run> void measure(Run& run, int32_t total_minutes) {
        for (int32_t elapsed = 0; elapsed < total_minutes;) {
            log.yields.clear();
            Moment last = Moment::now();
            const int32_t advanced = run.simulate(kCallMinutes);
            log.yields.push_back(Moment::now());
            for (const Moment& y : log.yields) {
                const double gap_ms =
                    std::chrono::duration<double, std::milli>(y.wall - last.wall).count();
                largest_ms = std::max(largest_ms, gap_ms);
                largest_cpu_ms = std::max(largest_cpu_ms, y.cpu_ms - last.cpu_ms);
                over_50_ms += gap_ms > 50 ? 1 : 0;
                ++gaps;
                last = y;
            }
            ++calls;
            if (advanced <= 0)
                break;
            elapsed += advanced;
        }
    }
    void report(benchmark::State& state) const {
        state.counters["largest gap ms"] = largest_ms;
        state.counters["largest gap cpu ms"] = largest_cpu_ms;
        state.counters["calls"] = static_cast<double>(calls);
        state.counters["gaps"] = static_cast<double>(gaps);
        state.counters["gaps over 50 ms"] = static_cast<double>(over_50_ms);
    }
};

void largestGap(benchmark::State& state, int copies, bool plugin, int32_t total_minutes) {
    GapMeter meter;
    for (auto _ : state) {
        Fab fab(corvex_bench::demoOptions(plugin, total_minutes), corvex_bench::scaledDemo(copies),
                corvex_bench::kDemo, "", Messenger(meter.window));
        if (plugin) {
            std::string error;
            if (!fab.attachPlugin(engineFolder(), error)) {
                state.SkipWithError(error.c_str());
                break;
            }
        }
        meter.measure(fab, total_minutes);
        state.counters["lots"] = fab.lotCount();
    }
    meter.report(state);
}

// LV/HM with 999 tools in each group, or in each group that batches.
void dataSetGap(benchmark::State& state, bool batching_only, int32_t total_minutes) {
    const std::string folder = std::string(SMT2020_DATA_DIR) + "/SMT2020_LVHM";
    if (!std::filesystem::is_directory(folder)) {
        state.SkipWithError(("skipped: no data set in " + folder).c_str());
        return;
    }
    smt2020::Testbed model = smt2020::readTestbed(folder);
    std::vector<bool> batching(model.tool_groups.size(), false);
    for (const smt2020::Route& route : model.routes)
        for (const smt2020::Step& step : route.steps)
            if (step.per == smt2020::Step::Per::Batch)
                batching[static_cast<std::size_t>(step.tool_group)] = true;
    int32_t widened = 0;
    for (std::size_t g = 0; g < model.tool_groups.size(); ++g)
        if (!batching_only || batching[g]) {
            model.tool_groups[g].tools = 999;
            ++widened;
        }
    Options options;
    options.testbed = model.name;
    options.total_minutes = total_minutes;
    GapMeter meter;
    for (auto _ : state) {
        TestbedRun run(options, model, "", Messenger(meter.window));
        meter.measure(run, total_minutes);
        state.counters["lots"] = run.outputCount() + run.wip();
    }
    state.counters["groups of 999 tools"] = widened;
    meter.report(state);
}

void BM_DemoPluginGap(benchmark::State& state) {
    largestGap(state, 1, true, 200000);
}
void BM_TenfoldPluginGap(benchmark::State& state) {
    largestGap(state, 10, true, 200000);
}
void BM_DemoPluginLongRunGap(benchmark::State& state) {
    largestGap(state, 1, true, 2000000);
}
void BM_TenfoldLongRunGap(benchmark::State& state) {
    largestGap(state, 10, false, 2000000);
}

void BM_DataSetBatchingGroupsOf999Gap(benchmark::State& state) {
    dataSetGap(state, true, 100000);
}
void BM_DataSetAllGroupsOf999Gap(benchmark::State& state) {
    dataSetGap(state, false, 100000);
}

// What one look at the wall clock costs; the loop looks after every event that called the
// plug-in and after every 256 others.
void BM_ClockRead(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(Clock::now());
}

BENCHMARK(BM_ClockRead);
BENCHMARK(BM_DemoPluginGap)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_TenfoldPluginGap)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_DemoPluginLongRunGap)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_TenfoldLongRunGap)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_DataSetBatchingGroupsOf999Gap)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK(BM_DataSetAllGroupsOf999Gap)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

BENCHMARK_MAIN();
