// Reading a whole SMT2020 data set, as an Initialize with -smt will: wall time per read, and
// the heap it takes. Heap use is counted by this program's own operator new and delete:
// "peak heap MB" is the most held at once during a read, "model MB" what the finished model
// holds; "max RSS MB" is the process's peak resident size, benchmark library included.
#include "testbed_readers.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <malloc.h>
#include <new>
#include <string>

namespace {

int64_t live_bytes = 0;
int64_t peak_bytes = 0;

void counted(void* p, int64_t sign) {
    live_bytes += sign * static_cast<int64_t>(malloc_usable_size(p));
    if (live_bytes > peak_bytes)
        peak_bytes = live_bytes;
}

} // namespace

void* operator new(std::size_t size) {
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr)
        throw std::bad_alloc();
    counted(p, +1);
    return p;
}

void operator delete(void* p) noexcept {
    if (p == nullptr)
        return;
    counted(p, -1);
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept {
    operator delete(p);
}

namespace {

using namespace corvex::smt2020;

std::size_t records(const Testbed& t) {
    std::size_t count = t.tool_groups.size() + t.parts.size() + t.orders.size() + t.wip.size() +
                        t.setup_changes.size() + t.down_calendars.size() + t.pm_calendars.size() +
                        t.attachments.size() + t.transports.size();
    for (const Route& route : t.routes)
        count += route.steps.size();
    return count;
}

void readDataSet(benchmark::State& state, const char* name) {
    const std::string folder = std::string(SMT2020_DATA_DIR) + "/" + name;
    if (!std::filesystem::is_directory(folder)) {
        state.SkipWithError(("skipped: no data set in " + folder).c_str());
        return;
    }
    int64_t read_peak = 0;
    int64_t model = 0;
    std::size_t lines = 0;
    for (auto _ : state) {
        const int64_t before = live_bytes;
        peak_bytes = before;
        {
            const Testbed testbed = readTestbed(folder);
            model = live_bytes - before;
            lines = records(testbed);
            benchmark::DoNotOptimize(&testbed);
        }
        read_peak = std::max(read_peak, peak_bytes - before);
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["records"] = static_cast<double>(lines);
    state.counters["records/s"] =
        benchmark::Counter(static_cast<double>(lines) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
    state.counters["peak heap MB"] = static_cast<double>(read_peak) / 1e6;
    state.counters["model MB"] = static_cast<double>(model) / 1e6;
    state.counters["max RSS MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_ReadLowVolumeHighMix(benchmark::State& state) {
    readDataSet(state, "SMT2020_LVHM");
}
void BM_ReadHighVolumeLowMix(benchmark::State& state) {
    readDataSet(state, "SMT2020_HVLM");
}

BENCHMARK(BM_ReadLowVolumeHighMix)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadHighVolumeLowMix)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
