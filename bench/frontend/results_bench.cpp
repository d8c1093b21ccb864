// Opening the results of a run the size of two years of the SMT2020 HV/LM data set after a
// year's warm-up: about 42 000 finished lots, 106 tool groups and a WIP row per day of the three
// years, in tables generated here with the engine's columns. "OpenRun" reads the five tables;
// "OpenAndShowWindow" reads them, fills the results window and paints it, as the user waits
// for it after Final output, and "OpenAndPaintEveryTab" paints every tab of it as well;
// "CompareTwoRuns" opens and shows a second run beside the first; "OpenManyProducts" and
// "CompareManyProducts" do the same with 40 000 products in the products table.
// With BRINDALE_RESULTS_SUMMARY naming a NAME_summary.csv that an engine wrote, "OpenGivenRun"
// opens and shows that run the same way. With BRINDALE_SCREENSHOT_DIR set, keeps a picture of
// each tab of the window there.
#include "Results/results_window.h"
#include "bench_folder.h"

#include <QFile>
#include <QLabel>
#include <QTabWidget>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

// All of these lots finish inside the measured window; writeRun spreads their finish times evenly
// over it.
constexpr int kLots = 42000;
constexpr int kToolGroups = 106;
constexpr int kWarmupDays = 365;
// The warm-up is included, so the measured window is 1095 - 365 = 730 days.
constexpr int kDays = 3 * 365;

// False when the file can't be opened or takes fewer bytes than given, which makes writeRun return
// an empty path.
bool write(const QString& path, const std::string& text) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) &&
           file.write(text.data(), static_cast<qint64>(text.size())) ==
               static_cast<qint64>(text.size());
}

// Fixed point with four decimals, without an exponent. The largest values passed here are minutes
// near 1576800, which leave plenty of room in the buffer.
std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", value);
    return text;
}

// The five tables of a run named `name` in `folder` with `productCount` products, each with its
// "all" row and, for two products, a row per class; returns the summary's path.
QString writeRun(const QString& folder, const std::string& name, unsigned seed,
                 int productCount = 2) {
    // One generator feeds the lots, toolsets and WIP tables in that order. A given seed therefore
    // repeats the same data from run to run, and an extra draw in the lots loop changes the two
    // later tables as well.
    std::mt19937 random(seed);
    std::vector<std::string> products;
    for (int p = 0; p < productCount; ++p)
        products.push_back("product_" + std::to_string(p + 3));
    // Raw process times in days, picked by p % 2, so two values serve however many products there
    // are.
    const double raw[] = {29.5, 33.8};
    const char* const classes[] = {"regular", "hot", "super_hot"};
    // The median draw is e^0.6, about 1.82. A typical regular lot thus gets a flow factor near
    // 2.82, and the faster classes, which take half the stretch, one near 1.91.
    std::lognormal_distribution<double> stretch(0.6, 0.15);
    std::uniform_real_distribution<double> unit(0, 1);

    std::string lots = "lot,product,process,class,priority,wafers,release_min,finish_min,"
                       "cycle_time_days,raw_process_time_days,flow_factor,due_min,late\n";
    // About 4 MB up front, so the string seldom if ever has to grow; a longer row would cost a
    // reallocation and nothing else.
    lots.reserve(static_cast<std::size_t>(kLots) * 96);
    for (int i = 0; i < kLots; ++i) {
        // Lots go to the products in turn. With 40000 products the first 2000 get two lots and the
        // others one.
        const int p = i % productCount;
        const double pick = unit(random);
        // About 90% regular, 8% hot and 2% super_hot lots.
        const int c = pick < 0.9 ? 0 : pick < 0.98 ? 1 : 2;
        const double flowFactor = 1 + stretch(random) * (c == 0 ? 1.0 : 0.5);
        const double cycle = raw[p % 2] * flowFactor;
        // In minutes. The half step keeps each finish strictly inside the window: lot 0 ends 12.5
        // minutes after the warm-up, the last lot 12.5 minutes before the end.
        const double finish = (kWarmupDays + (kDays - kWarmupDays) * (i + 0.5) / kLots) * 1440;
        // Release time plus 2.5 times the raw process time, so a lot counts as late exactly when
        // its flow factor exceeds 2.5.
        const double due = finish - cycle * 1440 + raw[p % 2] * 1440 * 2.5;
        lots += "Lot_" + std::to_string(i) + "," + products[static_cast<std::size_t>(p)] +
                ",route_" + std::to_string(p) + "," + classes[c] + "," +
                std::to_string(10 * (c + 1)) + ",25," + number(finish - cycle * 1440) + "," +
                number(finish) + "," + number(cycle) + "," + number(raw[p % 2]) + "," +
                number(flowFactor) + "," + number(due) + "," + (finish > due ? "1" : "0") + "\n";
    }

    std::string products_ =
        "product,class,lots_out,wafers_out,raw_process_time_days,cycle_time_mean_days,"
        "cycle_time_min_days,cycle_time_p5_days,cycle_time_median_days,cycle_time_p95_days,"
        "cycle_time_max_days,flow_factor_mean,flow_factor_p5,flow_factor_median,flow_factor_p95,"
        "late_lots\n";
    for (int p = 0; p < productCount; ++p)
        for (const char* c : {"all", "regular", "hot", "super_hot"}) {
            // The "all" row has to stay first in the list, since this break ends the product's
            // rows after it. Two products give 8 rows, 40000 products give 40000. The string_view
            // makes this a comparison of text, not of pointers.
            if (productCount > 2 && c != std::string_view("all"))
                break;
            // Apart from the product, class and raw process time, the figures are fixed and not
            // computed from the lots above.
            products_ += products[static_cast<std::size_t>(p)] + "," + c + ",21000,525000," +
                         number(raw[p % 2]) +
                         ",55.1,35.2,41.0,54.0,71.3,90.2,1.85,1.4,1.8,2.4,310\n";
        }

    std::string toolsets = "toolset,name,tools,busy_pct,setup_pct,down_pct,maintenance_pct,"
                           "idle_pct,utilisation_pct,lots_processed,queue_mean_lots\n";
    for (int g = 0; g < kToolGroups; ++g) {
        const double busy = 30 + 60 * unit(random);
        const double setup = 5 * unit(random);
        const double down = 4 * unit(random);
        const double maintenance = 3 * unit(random);
        // The other four shares can reach almost 90 + 5 + 4 + 3 = 102 percent, so the remainder is
        // held at zero.
        const double idle = std::max(0.0, 100 - busy - setup - down - maintenance);
        toolsets += std::to_string(g) + ",TG_" + std::to_string(g) + "," +
                    std::to_string(1 + g % 12) + "," + number(busy) + "," + number(setup) + "," +
                    number(down) + "," + number(maintenance) + "," + number(idle) + "," +
                    number(100 - idle) + "," + std::to_string(20000 + g * 37) + "," +
                    number(10 * unit(random)) + "\n";
    }

    std::string wip = "start_min,end_min,warmup,wip_mean_lots,wip_end_lots,lots_in,lots_out,"
                      "wafers_in,wafers_out\n";
    for (int day = 0; day < kDays; ++day) {
        // WIP climbs in a straight line to 1400 lots at day 200 and then stays level, with up to
        // 40 lots of noise. Day 100 gives 700 plus noise. The climb is over well before the
        // warm-up ends at day 365.
        const double level = 1400 * std::min(1.0, day / 200.0) + 40 * unit(random);
        wip += std::to_string(day * 1440) + "," + std::to_string((day + 1) * 1440) + "," +
               (day < kWarmupDays ? "1" : "0") + "," + number(level) + "," +
               std::to_string(static_cast<int>(level)) + ",58,57,1450,1425\n";
    }

    const double windowDays = kDays - kWarmupDays;
    std::string summary =
        "model,name,seed,warmup_min,end_min,window_days,warning,lots_in,wafers_in,lots_out,"
        "wafers_out,lots_in_per_day,wafers_in_per_day,lots_out_per_day,wafers_out_per_day,"
        "wip_mean_lots,wip_end_lots,cycle_time_mean_days,cycle_time_p5_days,"
        "cycle_time_median_days,cycle_time_p95_days,flow_factor_mean,flow_factor_p5,"
        "flow_factor_median,flow_factor_p95,late_lots,late_pct,time_limit_checks,"
        "time_limit_violations\n";
    // The values must keep the header's order; the empty one after the window days is the warning.
    // The wafer totals are literals at 25 wafers a lot (42000 lots make 1050000), so a new kLots
    // has to be carried into them by hand.
    summary += "SMT2020_HVLM," + name + "," + std::to_string(seed) + "," +
               std::to_string(kWarmupDays * 1440) + "," + std::to_string(kDays * 1440) + "," +
               number(windowDays) + ",,42100,1052500," + std::to_string(kLots) + ",1050000," +
               number(42100 / windowDays) + "," + number(1052500 / windowDays) + "," +
               number(kLots / windowDays) + "," + number(1050000 / windowDays) +
               ",1410.5,1398,58.2,41.5,57.0,72.9,1.83,1.4,1.8,2.4,620,1.5,5000,12\n";

    // The five files differ only in their suffix, and callers pass on just the summary's path. The
    // chain stops at the first failed write.
    const QString stem = folder + "/" + QString::fromStdString(name);
    const bool ok = write(stem + "_summary.csv", summary) &&
                    write(stem + "_products.csv", products_) && write(stem + "_lots.csv", lots) &&
                    write(stem + "_toolsets.csv", toolsets) && write(stem + "_wip.csv", wip);
    return ok ? stem + "_summary.csv" : QString();
}

// Kept below kLots, so that each product has at least one lot.
constexpr int kManyProducts = 40000;

// The runs share one folder, so their names must differ or one would overwrite another. The folder
// is deleted with this object, after which the paths lead nowhere.
struct LargeRuns {
    LargeRuns() {
        first = writeRun(dir.path(), "hv_fifo", 1);
        second = writeRun(dir.path(), "hv_cr", 2);
        manyFirst = writeRun(dir.path(), "many_fifo", 1, kManyProducts);
        manySecond = writeRun(dir.path(), "many_cr", 2, kManyProducts);
    }
    QTemporaryDir dir;
    QString first;
    QString second;
    QString manyFirst;
    QString manySecond;
};

// The first call writes all four runs and later calls reuse them until the program exits.
// Benchmarks call it ahead of their timing loop, so the writing isn't measured.
LargeRuns& largeRuns() {
    static LargeRuns runs;
    return runs;
}

void OpenRun(benchmark::State& state) {
    const std::string path = QFile::encodeName(largeRuns().first).toStdString();
    for (auto _ : state) {
        std::string error;
        auto run = results::openRun(path, error);
        // The lot count is checked too, so that a partly read table can't pass for a fast one.
        if (!run || run->lots.size() != kLots) {
            state.SkipWithError(error.c_str());
            return;
        }
        benchmark::DoNotOptimize(run);
    }
}
BENCHMARK(OpenRun)->Unit(benchmark::kMillisecond);

// Leaves the window on its last tab. Benchmarks with the same prefix write to the same files:
// OpenAndShowWindow and OpenAndPaintEveryTab both use hvlm_0.png and so on.
void keepPictures(TResults& window, const QString& prefix) {
    const QString folder = qEnvironmentVariable("BRINDALE_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    for (int tab = 0; tab < window.ResultTabs->count(); ++tab) {
        window.ResultTabs->setCurrentIndex(tab);
        window.grab().save(QStringLiteral("%1/%2_%3.png").arg(folder, prefix).arg(tab));
    }
}

// Each iteration opens a new window, as the first Final output of a program does; with
// `everyTab`, each of its tabs is painted too, as a user looking through them sees them.
void OpenAndShow(benchmark::State& state, bool compare, bool everyTab, bool manyProducts) {
    const QString& first = manyProducts ? largeRuns().manyFirst : largeRuns().first;
    const QString& second = manyProducts ? largeRuns().manySecond : largeRuns().second;
    for (auto _ : state) {
        TResults window;
        window.resize(960, 720);
        // The second run is opened only after the first has opened, and only when comparing; the
        // true marks it as the run to set beside the first.
        if (!window.openSummary(first, false) || (compare && !window.openSummary(second, true))) {
            state.SkipWithError("the generated tables did not open");
            return;
        }
        window.show();
        benchmark::DoNotOptimize(window.grab()); // the first paint, charts laid out
        // Starts at 1 because the grab above is taken to have painted tab 0.
        for (int tab = 1; everyTab && tab < window.ResultTabs->count(); ++tab) {
            window.ResultTabs->setCurrentIndex(tab);
            benchmark::DoNotOptimize(window.grab());
        }
        // Pictures and closing stay out of the measured time. The window's destructor does not: it
        // runs at the end of the loop body, after timing has resumed.
        state.PauseTiming();
        if (state.iterations() == 0)
            keepPictures(
                window, QStringLiteral("%1%2").arg(
                            manyProducts ? QStringLiteral("many_products") : QStringLiteral("hvlm"),
                            compare ? QStringLiteral("_two_runs") : QString()));
        window.close();
        state.ResumeTiming();
    }
}
// The flags are compare, everyTab and manyProducts, in that order. Both benchmarks with many
// products go through all the tabs, while CompareTwoRuns paints just the first view.
BENCHMARK_CAPTURE(OpenAndShow, OpenAndShowWindow, false, false, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OpenAndShow, OpenAndPaintEveryTab, false, true, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OpenAndShow, CompareTwoRuns, true, false, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OpenAndShow, OpenManyProducts, false, true, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OpenAndShow, CompareManyProducts, true, true, true)
    ->Unit(benchmark::kMillisecond);

// Without the variable the benchmark is reported as skipped with an error. It doesn't touch
// largeRuns(), so running it alone generates no tables.
void OpenGivenRun(benchmark::State& state) {
    const QString path = qEnvironmentVariable("BRINDALE_RESULTS_SUMMARY");
    if (path.isEmpty()) {
        state.SkipWithError("BRINDALE_RESULTS_SUMMARY names no run's summary");
        return;
    }
    for (auto _ : state) {
        TResults window;
        window.resize(960, 720);
        if (!window.openSummary(path, false)) {
            // Reports the text the window itself shows. The temporary byte array lives until the
            // call has returned, so the pointer stays valid for it.
            state.SkipWithError(window.MessageLabel->text().toUtf8().constData());
            return;
        }
        window.show();
        benchmark::DoNotOptimize(window.grab());
        state.PauseTiming();
        if (state.iterations() == 0)
            keepPictures(window, QStringLiteral("given"));
        window.close();
        state.ResumeTiming();
    }
}
BENCHMARK(OpenGivenRun)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return runBenchmarksOffscreen(argc, argv);
}
