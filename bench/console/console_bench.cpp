// A batch file of eight default runs (200000 minutes, -d) of the demo fab through Corvex5,
// with --jobs 1 and --jobs 2. Each iteration is one whole program run, processes included.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

void batchOfEight(benchmark::State& state) {
    const fs::path folder =
        fs::temp_directory_path() / ("console_bench_" + std::to_string(::getpid()));
    fs::create_directories(folder / "OUT");
    std::ofstream batch(folder / "eight.bat");
    for (int job = 1; job <= 8; ++job)
        batch << "Corvex5 -d -seed " << job << " -out run" << job << "\n";
    batch.close();
    const std::string command = "cd '" + folder.string() + "' && '" + CORVEX_CONSOLE +
                                "' --batch eight.bat --quiet --in '" + CORVEX_DEMO_DIR +
                                "' --out OUT --jobs " + std::to_string(state.range(0)) +
                                " >/dev/null";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("Corvex5 failed");
            break;
        }
    }
    fs::remove_all(folder);
}

BENCHMARK(batchOfEight)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
