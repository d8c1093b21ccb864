// What the traces cost: a year of HV/LM through the entry points' run without a trace, with
// both traces as plain CSV and with both gzip-compressed, to the final output that closes them.
// Compare the cases' processor times; the traces are meant to cost at most as much as the run.
// Set CORVEX_TESTBED_DAYS to change the run's length.
#include "models/smt2020/testbed_run.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

using namespace corvex;
namespace fs = std::filesystem;

int64_t simulatedDays() {
    const char* days = std::getenv("CORVEX_TESTBED_DAYS");
    const int64_t d = days ? std::atoll(days) : 365;
    return d > 0 ? d : 365;
}

double processorSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

void runYear(benchmark::State& state, bool traced, bool gz) {
    const fs::path data = fs::path(SMT2020_DATA_DIR) / "SMT2020_HVLM";
    if (!fs::is_directory(data)) {
        state.SkipWithError(("skipped: no data set in " + data.string()).c_str());
        return;
    }
    // The data set is linked into a folder of the benchmark's own, which takes the machine-set
    // files that a first run writes.
    const fs::path folder =
        fs::temp_directory_path() / ("corvex-trace-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder / "OUT");
    fs::create_directory_symlink(data, folder / "SMT2020_HVLM");
    Options options;
    options.testbed = "SMT2020_HVLM";
    options.output_name = "hv";
    options.total_minutes = static_cast<int32_t>(simulatedDays() * 1440);
    options.trace.steps = options.trace.tools = traced;
    options.trace.steps_gz = options.trace.tools_gz = gz;
    double seconds = 0, megabytes = 0;
    for (auto _ : state) {
        const double started = processorSeconds();
        auto run =
            TestbedRun::create(options, folder.string(), (folder / "OUT").string(), Messenger());
        while (run->simulate(options.total_minutes) > 0) {
        }
        if (!run->writeFinalOutput())
            state.SkipWithError("the final output was not written");
        seconds += processorSeconds() - started;
        for (const auto& entry : fs::directory_iterator(folder / "OUT"))
            if (entry.path().filename().string().starts_with("hv_steps") ||
                entry.path().filename().string().starts_with("hv_tool_states"))
                megabytes += static_cast<double>(entry.file_size()) / 1e6;
    }
    fs::remove_all(folder);
    state.counters["processor s"] = seconds;
    state.counters["trace MB"] = megabytes;
}

void BM_YearOfHvLmUntraced(benchmark::State& state) {
    runYear(state, false, false);
}
void BM_YearOfHvLmWithBothTraces(benchmark::State& state) {
    runYear(state, true, false);
}
void BM_YearOfHvLmWithBothTracesCompressed(benchmark::State& state) {
    runYear(state, true, true);
}

BENCHMARK(BM_YearOfHvLmUntraced)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_YearOfHvLmWithBothTraces)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_YearOfHvLmWithBothTracesCompressed)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
