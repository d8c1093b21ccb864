// Running both SMT2020 data sets under both tie-breakers (FIFO and critical ratio): lot-steps
// and events per second of wall time, the peak resident size, and the allocations per million
// events after the first simulated month, when the fab is in its steady state. 60 simulated days by
// default; set CORVEX_TESTBED_DAYS (e.g. 730, two years) for longer runs.
#include "models/smt2020/fab/testbed_fab.h"
#include "testbed_readers.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>

namespace {
int64_t allocations = 0;
} // namespace

void* operator new(std::size_t size) {
    ++allocations;
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}

void operator delete(void* p) noexcept {
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

using namespace corvex;

int64_t simulatedDays() {
    const char* days = std::getenv("CORVEX_TESTBED_DAYS");
    const int64_t d = days ? std::atoll(days) : 60;
    return d > 31 ? d : 60;
}

void runDataSet(benchmark::State& state, const char* name, testbed::Settings::Ranking ranking) {
    const std::string folder = std::string(SMT2020_DATA_DIR) + "/" + name;
    if (!std::filesystem::is_directory(folder)) {
        state.SkipWithError(("skipped: no data set in " + folder).c_str());
        return;
    }
    const smt2020::Testbed model = smt2020::readTestbed(folder);
    const Ticks month = minutesToTicks(30 * 1440);
    const Ticks end = minutesToTicks(simulatedDays() * 1440);
    int64_t lot_steps = 0;
    uint64_t events = 0, steady_events = 0;
    int64_t steady_allocations = 0;
    for (auto _ : state) {
        testbed::Settings settings;
        settings.ranking = ranking;
        testbed::TestbedFab fab(model, settings);
        fab.runUntil(month);
        const uint64_t events_before = fab.events();
        const int64_t allocations_before = allocations;
        fab.runUntil(end);
        steady_allocations += allocations - allocations_before;
        steady_events += fab.events() - events_before;
        lot_steps += fab.lotSteps();
        events += fab.events();
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["lot-steps/s"] =
        benchmark::Counter(static_cast<double>(lot_steps), benchmark::Counter::kIsRate);
    state.counters["events/s"] =
        benchmark::Counter(static_cast<double>(events), benchmark::Counter::kIsRate);
    state.counters["simulated days"] = static_cast<double>(simulatedDays());
    state.counters["max RSS MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
    state.counters["allocs/M events"] =
        steady_events
            ? 1e6 * static_cast<double>(steady_allocations) / static_cast<double>(steady_events)
            : 0.0;
}

using Ranking = testbed::Settings::Ranking;

void BM_RunHighVolumeLowMixFifo(benchmark::State& state) {
    runDataSet(state, "SMT2020_HVLM", Ranking::Fifo);
}
void BM_RunHighVolumeLowMixCriticalRatio(benchmark::State& state) {
    runDataSet(state, "SMT2020_HVLM", Ranking::CriticalRatio);
}
void BM_RunLowVolumeHighMixFifo(benchmark::State& state) {
    runDataSet(state, "SMT2020_LVHM", Ranking::Fifo);
}
void BM_RunLowVolumeHighMixCriticalRatio(benchmark::State& state) {
    runDataSet(state, "SMT2020_LVHM", Ranking::CriticalRatio);
}

// One run each: the peak resident size is the process's, so a case's figure holds those before.
BENCHMARK(BM_RunHighVolumeLowMixFifo)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_RunHighVolumeLowMixCriticalRatio)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK(BM_RunLowVolumeHighMixFifo)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_RunLowVolumeHighMixCriticalRatio)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
