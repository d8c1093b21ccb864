// The tool-count optimiser's own work per pass. "OptimiserRun" runs whole optimisations of 101
// configurations over the fake engine, which returns at once, and reports per pass the time
// of the optimiser's own work (rules, move, objective, acceptance, the data-file row, the
// displays, its direct engine calls) apart from the main window's Initialize, Simulate and
// Reset. "DemoFab" is one 500-configuration run on the demo fab with the real engine and the
// time of it spent in those three operations, which is the engine's.
#include "IntCont/int_control.h"
#include "SimSpecial/sim_spec.h"
#include "bench_folder.h"
#include "main_window/main_window.h"
#include "run_operations.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>

#include <chrono>
#include <ctime>

namespace {

constexpr int kConfigurations = 101;

void writeFile(const QString& path, const QByteArray& text) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        std::abort();
}

// A machine-set file and a limits file of `toolsets` toolsets of 3 machines, 1 to 6 allowed.
void writeModel(const QDir& program, int32_t toolsets) {
    program.mkpath(QStringLiteral("IN"));
    program.mkpath(QStringLiteral("OUT"));
    QByteArray machineSet = "machine set\r\n" + QByteArray::number(toolsets) + "\r\nname\t\r\n";
    QByteArray limits = "limits\r\n" + QByteArray::number(toolsets) + "\r\nname\t\r\n";
    for (int32_t t = 0; t < toolsets; ++t) {
        machineSet += "t" + QByteArray::number(t) + "\t3\t0\t\r\n";
        limits += "t" + QByteArray::number(t) + "\t1\t6\t3\t1000000\t\r\n";
    }
    writeFile(program.filePath(QStringLiteral("IN/mach_dat.mset")), machineSet);
    writeFile(program.filePath(QStringLiteral("IN/mach_dat.opti")), limits);
}

// The machine is shared: CPU time of this thread is steadier than wall time.
double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double wallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Passes every operation on to the main window and times the three that drive the engine
// through a whole configuration: Initialize, Simulate and Reset.
class TimedRunOperations : public RunOperations {
public:
    explicit TimedRunOperations(TForm1& form) : form_(form) {}
    EngineConnection& engine() override { return form_.engine(); }
    SharedRunState& runState() override { return form_.runState(); }
    void initialize() override {
        timed([this] { form_.initialize(); });
    }
    bool simulate() override {
        bool ran = false;
        timed([this, &ran] { ran = form_.simulate(); });
        return ran;
    }
    void finalOutput() override { form_.finalOutput(); }
    void reset() override {
        timed([this] { form_.reset(); });
    }
    QString fieldText(RunField field) const override { return form_.fieldText(field); }
    void setFieldText(RunField field, const QString& text) override {
        form_.setFieldText(field, text);
    }
    void setControlEnabled(run::Control control, bool enabled) override {
        form_.setControlEnabled(control, enabled);
    }
    void repaintMainWindow() override { form_.repaintMainWindow(); }
    void showControlPanel() override { form_.showControlPanel(); }

    double wall = 0; // seconds
    double cpu = 0;  // seconds of this thread

private:
    template <class Operation> void timed(Operation operation) {
        const double wallStart = wallSeconds();
        const double cpuStart = threadCpuSeconds();
        operation();
        wall += wallSeconds() - wallStart;
        cpu += threadCpuSeconds() - cpuStart;
    }
    TForm1& form_;
};

void OptimiserRun(benchmark::State& state) {
    const auto toolsets = static_cast<int32_t>(state.range(0));
    FakeEngineFolder folder;
    writeModel(QDir(folder.dir.path()), toolsets);
    folder.fake->setResult("_Corvex_GetToolsetCount", toolsets);
    folder.fake->setResult("_Corvex_GetOutWafCount", 30000);
    // Usage between the thresholds: every pass makes a random step in every toolset.
    folder.fake->setResult("_Corvex_GetLastUse", 50);
    SilentDialogs dialogs;
    BrindaleWindows windows(folder.dir.path(), dialogs);
    TimedRunOperations timed(*windows.Form1);
    TSimSpec& specialties = *windows.SimSpec;
    specialties.attach(timed, *windows.Int_control, dialogs);
    specialties.IterEdit->setText(QString::number(kConfigurations));
    double own = 0;
    double operations = 0;
    for (auto _ : state) {
        windows.Form1->InitButtonClick();
        windows.Form1->SimSpecButtonClick();
        timed.cpu = 0;
        const double start = threadCpuSeconds();
        specialties.SimAnnealButtonClick();
        own += threadCpuSeconds() - start - timed.cpu;
        operations += timed.cpu;
        if (specialties.ActIterEdit->text() != QString::number(kConfigurations)) {
            state.SkipWithError("the optimisation did not run to its end");
            return;
        }
    }
    const double passes = static_cast<double>(state.iterations()) * kConfigurations;
    state.counters["own_ms_per_pass"] = own / passes * 1e3;
    state.counters["main_window_ms_per_pass"] = operations / passes * 1e3;
}

BENCHMARK(OptimiserRun)->Arg(16)->Arg(256)->Unit(benchmark::kMillisecond);

void DemoFab(benchmark::State& state) {
    QTemporaryDir folder;
    const QDir bin(QStringLiteral(BRINDALE_BIN_DIR));
    const QDir program(folder.path());
    program.mkpath(QStringLiteral("IN"));
    program.mkpath(QStringLiteral("OUT"));
    for (const char* library : {"libCorvex5.so", "libTesmarin.so"})
        QFile::copy(bin.filePath(library), program.filePath(library));
    const QDir demo(bin.filePath(QStringLiteral("IN")));
    for (const QString& file : demo.entryList(QDir::Files))
        QFile::copy(demo.filePath(file), program.filePath("IN/" + file));
    SilentDialogs dialogs;
    BrindaleWindows windows(folder.path(), dialogs);
    TForm1& form = *windows.Form1;
    TimedRunOperations timed(form);
    TSimSpec& specialties = *windows.SimSpec;
    specialties.attach(timed, *windows.Int_control, dialogs);
    specialties.seedSource = [] { return 1u; };
    specialties.IterEdit->setText(QStringLiteral("500"));
    for (auto _ : state) {
        form.InitButtonClick();
        form.SimSpecButtonClick();
        specialties.SimAnnealButtonClick();
    }
    state.counters["engine_s"] = benchmark::Counter(timed.wall, benchmark::Counter::kAvgIterations);
    state.counters["engine_cpu_s"] =
        benchmark::Counter(timed.cpu, benchmark::Counter::kAvgIterations);
}

BENCHMARK(DemoFab)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    return runBenchmarksOffscreen(argc, argv);
}
