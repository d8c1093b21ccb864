// What the results cost on top of a run: two simulated years of HV/LM (about 42 000 lots out)
// after a 30-day warm-up through the entry points' run, then Final output, which computes every
// figure and writes NAME.out and the six tables. Reports both wall times and the share of the
// run that the final output adds. Set CORVEX_TESTBED_DAYS to change the run's length.
#include "models/smt2020/testbed_run.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

using namespace corvex;
namespace fs = std::filesystem;

int64_t simulatedDays() {
    const char* days = std::getenv("CORVEX_TESTBED_DAYS");
    const int64_t d = days ? std::atoll(days) : 730;
    return d > 31 ? d : 730;
}

void BM_FinalOutputOfTwoYearsOfHvLm(benchmark::State& state) {
    const fs::path data = fs::path(SMT2020_DATA_DIR) / "SMT2020_HVLM";
    if (!fs::is_directory(data)) {
        state.SkipWithError(("skipped: no data set in " + data.string()).c_str());
        return;
    }
    // The data set is linked into a folder of the benchmark's own, which takes the machine-set
    // files that a first run writes.
    const fs::path folder =
        fs::temp_directory_path() / ("corvex-results-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder / "OUT");
    fs::create_directory_symlink(data, folder / "SMT2020_HVLM");
    Options options;
    options.testbed = "SMT2020_HVLM";
    options.output_name = "hv";
    options.warmup_minutes = 30 * 1440;
    options.total_minutes = static_cast<int32_t>((simulatedDays() + 30) * 1440);
    double run_seconds = 0, output_seconds = 0, lots = 0;
    for (auto _ : state) {
        auto run =
            TestbedRun::create(options, folder.string(), (folder / "OUT").string(), Messenger());
        const auto started = std::chrono::steady_clock::now();
        while (run->simulate(options.total_minutes) > 0) {
        }
        const auto simulated = std::chrono::steady_clock::now();
        if (!run->writeFinalOutput())
            state.SkipWithError("the final output was not written");
        const auto written = std::chrono::steady_clock::now();
        run_seconds += std::chrono::duration<double>(simulated - started).count();
        output_seconds += std::chrono::duration<double>(written - simulated).count();
        lots += static_cast<double>(run->outLots());
    }
    fs::remove_all(folder);
    state.counters["run s"] = run_seconds;
    state.counters["final output s"] = output_seconds;
    state.counters["share %"] = 100.0 * output_seconds / run_seconds;
    state.counters["lots out"] = lots;
}

BENCHMARK(BM_FinalOutputOfTwoYearsOfHvLm)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
