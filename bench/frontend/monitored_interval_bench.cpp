// A monitored Simulate of 50000 minutes (1000 steps) against the fake engine, which returns at
// once, with 16 and 256 toolsets. "EngineCallsOnly" makes the same engine calls without the
// window, so the difference per step is the front end's own work: bookkeeping, the WIP sample,
// the buffer reads and the calls into the monitor windows.
#include "IntCont/int_control.h"
#include "bench_folder.h"
#include "main_window/main_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <dlfcn.h>

namespace {

constexpr int kStepsPerInterval = 1000;

void MonitoredInterval(benchmark::State& state) {
    const auto toolsets = static_cast<int32_t>(state.range(0));
    FakeEngineFolder folder;
    folder.fake->setResult("_Corvex_GetToolsetCount", toolsets);
    SilentDialogs dialogs;
    BrindaleWindows windows(folder.dir.path(), dialogs);
    TForm1& form = *windows.Form1;
    form.CheckPlot->setChecked(true);
    form.Edit2->setText(QStringLiteral("50000"));
    form.InitButtonClick();
    if (!form.runState().initialised) {
        state.SkipWithError("the fake engine did not initialise");
        return;
    }
    for (auto _ : state)
        form.SimuButtonClick();
    state.counters["per_step"] =
        benchmark::Counter(kStepsPerInterval, benchmark::Counter::kIsIterationInvariantRate |
                                                  benchmark::Counter::kInvert);
    form.ResetButtonClick();
}

void EngineCallsOnly(benchmark::State& state) {
    const auto toolsets = static_cast<int32_t>(state.range(0));
    FakeEngineFolder folder;
    EngineApi api;
    platform::SharedLibrary library;
    if (!library.open(QFile::encodeName(folder.dir.filePath("libCorvex5.so")).toStdString()) ||
        !bindEngine(library, api).empty()) {
        state.SkipWithError("the fake engine did not load");
        return;
    }
    const char command[CORVEX_COMMAND_TEXT_BUFFER] = {};
    const int32_t length = 50;
    for (auto _ : state) {
        for (int step = 0; step < kStepsPerInterval; ++step) {
            benchmark::DoNotOptimize(api._Corvex_Sim(&length, command));
            benchmark::DoNotOptimize(api._Corvex_GetWip());
            for (int32_t i = 0; i < toolsets; ++i)
                benchmark::DoNotOptimize(api._Corvex_GetBufferSize(&i));
        }
    }
    state.counters["per_step"] =
        benchmark::Counter(kStepsPerInterval, benchmark::Counter::kIsIterationInvariantRate |
                                                  benchmark::Counter::kInvert);
}

BENCHMARK(MonitoredInterval)->Arg(16)->Arg(256)->Unit(benchmark::kMillisecond);
BENCHMARK(EngineCallsOnly)->Arg(16)->Arg(256)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return runBenchmarksOffscreen(argc, argv);
}
