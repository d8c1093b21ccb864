// The dispatch environment over HV/LM without Python: decisions per second of the Implant_128
// group and of every group (one environment, and two stepped together), and a snapshot plus
// restore in the steady state (about 2 300 lots in the fab), its time and its heap.
#include "research/vector_env.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <random>

namespace {
// A running total of the bytes requested through new; delete never subtracts, so the difference
// between two readings also holds temporaries that were freed in between.
std::atomic<int64_t> allocated_bytes{0};
} // namespace

void* operator new(std::size_t size) {
    // Relaxed order is enough because the counter guards no other memory.
    allocated_bytes.fetch_add(static_cast<int64_t>(size), std::memory_order_relaxed);
    // malloc(0) may return null, which the next check would take for a lack of memory, so an empty
    // request asks for one byte.
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}

void operator delete(void* p) noexcept {
    std::free(p);
}

// The sized form must be replaced too, so that every block goes back to free, the partner of the
// malloc above.
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

using namespace corvex;
using namespace corvex::research;

// On false the skip is already recorded in state, and the caller must return without entering its
// timing loop.
bool settingsFor(benchmark::State& state, EnvSettings& s) {
    s.data_set = std::string(SMT2020_DATA_DIR) + "/SMT2020_HVLM";
    if (!std::filesystem::is_directory(s.data_set)) {
        state.SkipWithError(("skipped: no data set in " + s.data_set).c_str());
        return false;
    }
    s.days = 3650;
    s.warm_up_days = 60;
    return true;
}

// The names come from the fab of a throwaway environment, which is why one is built and reset
// first; the loop covers the fab's whole group count, whatever the probe's areas are.
std::vector<std::string> everyGroup(const std::string& data_set) {
    EnvSettings probe;
    probe.data_set = data_set;
    probe.areas = {"Implant"};
    DispatchEnv env(probe);
    env.reset();
    std::vector<std::string> names;
    for (int32_t g = 0; g < env.run().fab().groupCount(); ++g)
        names.push_back(env.run().fab().groupName(g));
    return names;
}

void decisions(benchmark::State& state, bool every_group) {
    EnvSettings s;
    if (!settingsFor(state, s))
        return;
    s.groups = every_group ? everyGroup(s.data_set) : std::vector<std::string>{"Implant_128"};
    s.observation = {"pyscfabsim"};
    DispatchEnv env(s);
    env.reset();
    std::mt19937 random(1);
    int64_t made = 0;
    // Read after the reset, so "decisions per day" divides only by the simulated time that the
    // steps below cover.
    const Ticks start = env.now();
    for (auto _ : state) {
        // The remainder keeps the action within 0 to offered() - 1: with 5 offered, a draw of 12
        // gives 2. This needs at least one on offer.
        env.step(static_cast<int64_t>(random() % static_cast<uint32_t>(env.offered())));
        ++made;
    }
    state.counters["decisions/s"] =
        benchmark::Counter(static_cast<double>(made), benchmark::Counter::kIsRate);
    // Queue and wip are the values after the last step, not averages over the run.
    state.counters["queue"] = env.run().fab().waiting(env.group());
    state.counters["wip"] = env.run().fab().wip();
    state.counters["decisions per day"] =
        static_cast<double>(made) /
        (static_cast<double>(env.now() - start) / static_cast<double>(minutesToTicks(1440)));
}

void BM_DecisionsImplant128(benchmark::State& state) {
    decisions(state, false);
}
BENCHMARK(BM_DecisionsImplant128)->MinTime(3);

void BM_DecisionsEveryGroup(benchmark::State& state) {
    decisions(state, true);
}
BENCHMARK(BM_DecisionsEveryGroup)->MinTime(3);

void BM_DecisionsEveryGroupTwoTogether(benchmark::State& state) {
    EnvSettings s;
    if (!settingsFor(state, s))
        return;
    s.groups = everyGroup(s.data_set);
    VectorEnv vector(DispatchEnv(s), 2);
    vector.reset();
    std::mt19937 random(1);
    int64_t actions[2];
    double rewards[2];
    bool ended[2];
    int64_t made = 0;
    for (auto _ : state) {
        // Each environment has its own count on offer, so each action is drawn against its own
        // limit.
        for (int32_t i = 0; i < 2; ++i)
            actions[i] =
                static_cast<int64_t>(random() % static_cast<uint32_t>(vector.env(i).offered()));
        vector.step(actions, rewards, ended);
        made += 2;
    }
    state.counters["decisions/s"] =
        benchmark::Counter(static_cast<double>(made), benchmark::Counter::kIsRate);
}
// With real time the rate divides by wall time, which also covers work done outside the calling
// thread.
BENCHMARK(BM_DecisionsEveryGroupTwoTogether)->MinTime(3)->UseRealTime();

void BM_SnapshotAndRestore(benchmark::State& state) {
    EnvSettings s;
    if (!settingsFor(state, s))
        return;
    s.groups = {"Implant_128"};
    DispatchEnv env(s);
    env.reset();
    // The first snapshot is measured before the timing loop, so "snapshot MB" is for one snapshot,
    // however many iterations follow.
    const int64_t before = allocated_bytes.load();
    std::shared_ptr<const DispatchEnv::Snapshot> snapshot = env.snapshot();
    const int64_t bytes = allocated_bytes.load() - before;
    for (auto _ : state) {
        // The assignment also lets go of the previous snapshot, so any freeing that causes is part
        // of the time.
        snapshot = env.snapshot();
        env.restore(*snapshot);
    }
    state.counters["lots in the fab"] = env.run().fab().wip();
    state.counters["snapshot MB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
}
BENCHMARK(BM_SnapshotAndRestore)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
