// One full default run (200000 minutes) per iteration, model reading included: what a user or
// an optimiser pass waits for. "events/s" counts the events the loop handled.
#include "models/demo/fab.h"
#include "scaled_demo.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace corvex;
using corvex_bench::demoOptions;
using corvex_bench::kDemo;
using corvex_bench::scaledDemo;

// Everything in the loop body is timed, so each iteration parses the demo files, builds a new fab
// and, if asked, attaches the plug-in before it simulates.
void run(benchmark::State& state, int copies, bool plugin) {
    uint64_t events = 0;
    int64_t wafers = 0;
    for (auto _ : state) {
        Fab fab(demoOptions(plugin), scaledDemo(copies), kDemo, "", Messenger());
        if (plugin) {
            std::string error;
            if (!fab.attachPlugin(engineFolder(), error)) {
                // The error must be recorded before leaving the loop; the counters below are then
                // not set.
                state.SkipWithError(error.c_str());
                return;
            }
        }
        fab.simulate(static_cast<int32_t>(fab.elapsedMinutes() + 200000));
        // Events add up over the iterations, while wafers keeps only the last run's figure.
        events += fab.eventsHandled();
        wafers = fab.outWafers();
        benchmark::DoNotOptimize(wafers);
    }
    state.counters["events/s"] =
        benchmark::Counter(static_cast<double>(events), benchmark::Counter::kIsRate);
    // The sum is divided back to one run: 1200 events over 3 iterations give 400.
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
// Ten copies have thirty routes, from process 512 in the first copy to 9514 in the last.
void BM_TenfoldRun(benchmark::State& state) {
    run(state, 10, false);
}
void BM_TenfoldRunPlugin(benchmark::State& state) {
    run(state, 10, true);
}

BENCHMARK(BM_DemoRun)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DemoRunPlugin)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TenfoldRun)->Unit(benchmark::kMillisecond)->UseRealTime();
// The count is fixed at two runs here; the other cases leave it to the library.
BENCHMARK(BM_TenfoldRunPlugin)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

} // namespace

BENCHMARK_MAIN();
