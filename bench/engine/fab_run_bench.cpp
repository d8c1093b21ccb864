// One full default run (200000 minutes) per iteration, model reading included: what a user or
// an optimiser pass waits for. "events/s" counts the events the loop handled.
#include "fab.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace corvex;

const std::string kDemo = CORVEX_DEMO_DIR;

Options demoOptions(bool plugin) {
    Options o;
    o.lot_start_file = "lot_sequence.strt";
    o.output_name = "bench";
    o.use_plugin = plugin;
    o.prio_list = plugin ? 1 : 0;
    return o;
}

std::string demoFile(const std::string& name) {
    return readModelFile(kDemo + "/" + name, name);
}

// The demo fab repeated `copies` times side by side: toolsets, routes and releases of copy k
// are those of the demo, shifted to their own toolsets and process numbers.
FabModel scaledDemo(int copies) {
    const auto toolsets = parseMachineSet(demoFile("mach_dat.mset"), "mach_dat.mset");
    const auto releases = parseLotStarts(demoFile("lot_sequence.strt"), "lot_sequence.strt");
    const auto count = static_cast<int32_t>(toolsets.size());
    FabModel model;
    for (int k = 0; k < copies; ++k) {
        for (ToolsetSpec t : toolsets) {
            t.name += '_'; // appended in two parts: GCC 12 -O3 misreads "_" + string as overlap
            t.name += std::to_string(k);
            model.toolsets.push_back(t);
        }
        for (int32_t process : {512, 513, 514}) {
            const std::string name = std::to_string(process) + ".rs";
            auto steps = parseRunSheet(demoFile(name), name, count);
            for (StepSpec& s : steps)
                s.toolset += k * count;
            model.routes.emplace_back(process + 1000 * k, steps);
        }
        for (ReleaseRule r : releases) {
            r.process += 1000 * k;
            r.product += 10 * k;
            model.releases.push_back(r);
        }
    }
    return model;
}

void run(benchmark::State& state, int copies, bool plugin) {
    uint64_t events = 0;
    int64_t wafers = 0;
    for (auto _ : state) {
        Fab fab(demoOptions(plugin), scaledDemo(copies), kDemo, "", Messenger());
        if (plugin) {
            std::string error;
            if (!fab.attachPlugin(Fab::engineFolder(), error)) {
                state.SkipWithError(error.c_str());
                return;
            }
        }
        fab.simulate(fab.elapsedMinutes() + 200000);
        events += fab.eventsHandled();
        wafers = fab.outWafers();
        benchmark::DoNotOptimize(wafers);
    }
    state.counters["events/s"] =
        benchmark::Counter(static_cast<double>(events), benchmark::Counter::kIsRate);
    state.counters["events/run"] =
        static_cast<double>(events) / static_cast<double>(state.iterations());
    state.counters["wafers out"] = static_cast<double>(wafers);
}

void BM_DemoRun(benchmark::State& state) {
    run(state, 1, false);
}
void BM_DemoRunPlugin(benchmark::State& state) {
    run(state, 1, true);
}
void BM_TenfoldRun(benchmark::State& state) {
    run(state, 10, false);
}
void BM_TenfoldRunPlugin(benchmark::State& state) {
    run(state, 10, true);
}

BENCHMARK(BM_DemoRun)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DemoRunPlugin)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TenfoldRun)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TenfoldRunPlugin)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

} // namespace

BENCHMARK_MAIN();
