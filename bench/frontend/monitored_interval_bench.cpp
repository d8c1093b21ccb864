// A monitored Simulate of 50000 minutes (1000 steps) against the fake engine, which returns at
// once, with 16 and 256 toolsets. "EngineCallsOnly" makes the same engine calls without the
// window, so the difference per step is the front end's own work: bookkeeping, the WIP sample,
// the buffer reads and the calls into the monitor windows.
// "MonitorWindowsStep" is the monitor windows' share of one step: one SetGauges over 256
// toolsets and one SetWip into a chart of 20 000 points, each with its repaint; with new
// random buffer levels at every step (0), the worst case, or levels that drift by at most one
// lot per step (1), as a fab's buffers do.
// "DemoFabInterval" is one 50000-minute Simulate of the reference engine on the demo fab, with
// the monitor on (1) and off (0).
#include "IntCont/int_control.h"
#include "PlotBuff/buf_plot.h"
#include "PlotWip/wip_plot.h"
#include "bench_folder.h"
#include "main_window/main_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QScatterSeries>
#include <QTemporaryDir>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <dlfcn.h>
#include <random>
#include <vector>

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
    // The event loop runs between Initialize and Simulate, and exposes the monitor windows,
    // so that their repaints paint.
    QApplication::processEvents();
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

void MonitorWindowsStep(benchmark::State& state) {
    constexpr int32_t kToolsets = 256;
    constexpr int kPoints = 20000;
    constexpr int32_t kStep = 50;
    std::mt19937 random(7);
    std::uniform_int_distribution<int32_t> level(0, 60);
    std::uniform_int_distribution<int32_t> wip(100, 400);

    TBufPlot buffers;
    TWipPlot chart;
    buffers.InitGauges(kToolsets);
    chart.InitPlot(2 * kPoints * kStep);
    // Exposed, as after the event loop ran once: only then do repaints paint.
    QApplication::processEvents();
    if (!buffers.windowHandle()->isExposed() || !chart.windowHandle()->isExposed()) {
        state.SkipWithError("the windows are not exposed");
        return;
    }
    int32_t time = 0;
    chart.SetWip(time += kStep, 500); // the WIP axis takes its final range once
    while (chart.Series1->count() < kPoints)
        chart.SetWip(time += kStep, wip(random));

    std::vector<std::array<int32_t, 256>> levels(64);
    for (std::size_t i = 0; i < levels.size(); ++i)
        for (std::size_t bar = 0; bar < levels[i].size(); ++bar)
            levels[i][bar] = state.range(0) == 0 || i == 0
                                 ? level(random)
                                 : std::max(0, levels[i - 1][bar] + level(random) % 3 - 1);
    // Back and forth, so that drifting levels never jump.
    std::size_t next = 0;
    const auto table = [&] {
        const std::size_t turn = next++ % (2 * levels.size() - 2);
        return turn < levels.size() ? turn : 2 * levels.size() - 2 - turn;
    };
    for (auto _ : state) {
        buffers.SetGauges(levels[table()]);
        chart.SetWip(time += kStep, wip(random));
    }
    state.counters["points"] = chart.Series1->count();
}

// The reference engine and the demo fab in a program folder of their own.
struct DemoFolder {
    DemoFolder() {
        const QString bin = QStringLiteral(BRINDALE_BIN_DIR);
        for (const char* library : {"libCorvex5.so", "libTesmarin.so"})
            QFile::copy(bin + library, dir.filePath(library));
        QDir(dir.path()).mkpath("IN");
        QDir(dir.path()).mkpath("OUT");
        const QDir demo(bin + "IN");
        for (const QString& file : demo.entryList(QDir::Files))
            QFile::copy(demo.filePath(file), dir.filePath("IN/" + file));
    }
    QTemporaryDir dir;
};

void DemoFabInterval(benchmark::State& state) {
    DemoFolder folder;
    SilentDialogs dialogs;
    BrindaleWindows windows(folder.dir.path(), dialogs);
    TForm1& form = *windows.Form1;
    form.Edit1->setText(QStringLiteral("-in_strt lot_sequence.strt -out bench -t 60000 -d -p1"));
    form.CheckPlot->setChecked(state.range(0) != 0);
    form.Edit2->setText(QStringLiteral("50000"));
    for (auto _ : state) {
        state.PauseTiming();
        form.InitButtonClick();
        if (!form.runState().initialised) {
            state.SkipWithError("the reference engine did not initialise");
            return;
        }
        // The event loop runs between Initialize and Simulate, and exposes the windows.
        QApplication::processEvents();
        if (form.CheckPlot->isChecked() && !windows.BufPlot->windowHandle()->isExposed()) {
            state.SkipWithError("the monitor windows are not exposed");
            return;
        }
        state.ResumeTiming();
        form.SimuButtonClick();
        state.PauseTiming();
        form.ResetButtonClick();
        state.ResumeTiming();
    }
}

BENCHMARK(MonitoredInterval)->Arg(16)->Arg(256)->Unit(benchmark::kMillisecond);
BENCHMARK(EngineCallsOnly)->Arg(16)->Arg(256)->Unit(benchmark::kMillisecond);
BENCHMARK(MonitorWindowsStep)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(DemoFabInterval)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    return runBenchmarksOffscreen(argc, argv);
}
