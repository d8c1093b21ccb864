// A monitored Simulate of 50000 minutes (1000 steps) against the fake engine, which returns at
// once, with 16 and 256 toolsets. "EngineCallsOnly" makes the same engine calls without the
// window, so the difference per step is the front end's own work: bookkeeping, the WIP sample,
// the buffer reads and the calls into the monitor windows.
#include "IntCont/int_control.h"
#include "fake_engine.h"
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

struct SilentDialogs : platform::Dialogs {
    platform::DialogButton message(platform::DialogKind, const QString&, const QString&,
                                   const QList<platform::DialogButton>&) override {
        return platform::DialogButton::Ok;
    }
    QString openFile(const QString&, const QString&, const QString&) override { return {}; }
};

// The program folder with the fake engine in it, and the script kept loaded for the run.
struct Folder {
    Folder() {
        QFile::link(QStringLiteral(FAKE_ENGINE_DIR "libCorvex5.so"),
                    dir.filePath(QStringLiteral("libCorvex5.so")));
        library = dlopen(QFile::encodeName(dir.filePath("libCorvex5.so")).constData(), RTLD_NOW);
        if (library == nullptr)
            std::abort();
        fake = reinterpret_cast<FakeEngineControlFn>(dlsym(library, "FakeEngine_control"))();
        fake->clear();
        fake->setRecording(false);
    }
    ~Folder() { dlclose(library); }

    QTemporaryDir dir;
    void* library = nullptr;
    FakeEngineControl* fake = nullptr;
};

void MonitoredInterval(benchmark::State& state) {
    const auto toolsets = static_cast<int32_t>(state.range(0));
    Folder folder;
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
    Folder folder;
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
    // Windows are created but never shown on a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir runtime;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        QFile::setPermissions(runtime.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    }
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
