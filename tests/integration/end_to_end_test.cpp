// Brindale driving the reference engine, which dispatches through the plug-in, on a copy of
// the demo fab in a program folder of the test's own.
#include "demo_program.h"

#include "IntCont/int_control.h"
#include "PlotBuff/buf_plot.h"
#include "PlotWip/wip_plot.h"
#include "SimSpecial/sim_spec.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScatterSeries>
#include <QValueAxis>

#include <algorithm>

namespace {

TEST_F(EndToEnd, InitializeMonitoredSimulateFinalOutputAndReset) {
    form().Edit1->setText("-in_strt lot_sequence.strt -out e2e -t 60000 -use 6000 -d -p1");
    form().CheckPlot->setChecked(true);
    form().InitButton->click();
    ASSERT_TRUE(form().runState().initialised) << statusList().join('\n').toStdString();
    EXPECT_TRUE(dialogs.texts.isEmpty()) << dialogs.texts.join('\n').toStdString();
    EXPECT_EQ(form().TotSimTimeEdit->text(), "60000");
    EXPECT_EQ(form().runState().statistics.threshold(), 10);
    EXPECT_EQ(form().runState().outputName, "e2e");
    EXPECT_GT(form().runState().toolsetCount, 1);
    EXPECT_TRUE(form().SimuButton->isEnabled());

    // Two monitored intervals that together reach the end of the total time; a lot entered
    // on the control panel goes in once, not once per step.
    windows->Int_control->NewLotButton->click();
    ASSERT_FALSE(form().runState().pendingLotCommand.empty());
    form().Edit2->setText("30000");
    form().SimuButton->click();
    EXPECT_EQ(form().ElTimeEdit->text(), "30000");
    EXPECT_EQ(statusList().filter(QRegularExpression("^Lot \\d+ entered")).size(), 1)
        << statusList().join('\n').toStdString();
    form().SimuButton->click();
    EXPECT_EQ(form().ElTimeEdit->text(), "60000");
    EXPECT_EQ(form().ProgressBar1->value(), 100);
    EXPECT_TRUE(form().statusPanelText(0).startsWith(" Status: 100"))
        << form().statusPanelText(0).toStdString();

    // Progress reports past the warm-up fed the statistics with the engine's own WIP.
    const auto& stats = form().runState().statistics;
    EXPECT_GT(stats.sum(), 0);
    EXPECT_GT(stats.mean(), 0.0);
    EXPECT_GT(form().runState().currentWip, 0);
    EXPECT_GT(form().ComboBox2->count(), 0) << "no lots-ready messages";
    EXPECT_FALSE(form().ComboBox1->currentText().isEmpty());
    for (int i = 0; i < form().runState().toolsetCount; ++i)
        EXPECT_GE(form().runState().bufferLevels[static_cast<std::size_t>(i)], 0);

    form().FinalButton->click();
    form().LotStatusButton->click();
    form().FabStatusButton->click();
    for (const char* name : {"e2e.out", "corvex_0.lstat", "e2e.fab"}) {
        QFile file(outFile(name));
        EXPECT_TRUE(file.exists()) << name;
        EXPECT_GT(file.size(), 0) << name;
    }
    EXPECT_FALSE(form().SimuButton->isEnabled());

    form().ResetButton->click();
    EXPECT_FALSE(form().runState().initialised);
    EXPECT_FALSE(form().engine().loaded());
    EXPECT_TRUE(form().ComboBox1->currentText().endsWith(" Reset"));
    EXPECT_EQ(form().ElTimeEdit->text(), "0");
    EXPECT_EQ(form().ComboBox2->count(), 0);

    // The engine was really released: a new Initialize starts a fresh fab at time 0.
    form().Edit1->setText("-in_strt lot_sequence.strt -out e2e -t 5000");
    form().InitButton->click();
    ASSERT_TRUE(form().runState().initialised);
    form().Edit2->setText("5000");
    form().SimuButton->click();
    EXPECT_EQ(form().ElTimeEdit->text(), "5000");
    form().ResetButton->click();
}

TEST_F(EndToEnd, EngineRefusalOfABrokenModelEndsInReset) {
    QFile broken(folder.filePath("IN/mach_dat.mset"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write("heading\nnot a number\nheading\n");
    broken.close();
    form().InitButton->click();
    EXPECT_FALSE(form().runState().initialised);
    EXPECT_FALSE(form().engine().loaded());
    const QStringList items = statusList();
    ASSERT_GE(items.size(), 3);
    // The engine's own reason comes first, naming the file; the front end's texts follow.
    EXPECT_TRUE(items.front().contains("mach_dat.mset")) << items.join('\n').toStdString();
    EXPECT_TRUE(items.contains("Initalization failed!"));
    EXPECT_EQ(items.back(), "Reset");
    EXPECT_TRUE(form().InitButton->isEnabled());
}

TEST_F(EndToEnd, MonitoredIntervalFeedsTheGaugesAndTheChart) {
    form().Edit1->setText("-in_strt lot_sequence.strt -out mon -t 60000 -d -p1");
    form().CheckPlot->setChecked(true);
    form().InitButton->click();
    ASSERT_TRUE(form().runState().initialised) << statusList().join('\n').toStdString();
    form().Edit2->setText("50000");
    form().SimuButton->click();
    ASSERT_EQ(form().ElTimeEdit->text(), "50000");

    // Every bar shows its toolset's last buffer level against one scale that none exceeds.
    const TBufPlot& buffers = *windows->BufPlot;
    const int32_t toolsets = form().runState().toolsetCount;
    ASSERT_EQ(buffers.gaugeCount(), toolsets);
    ASSERT_GT(toolsets, 1);
    EXPECT_EQ(buffers.scale().updates(), 1000);
    int reds = 0;
    for (int32_t i = 0; i < toolsets; ++i) {
        const TBufPlot::Gauge gauge = buffers.gauge(i);
        EXPECT_EQ(gauge.position, form().runState().bufferLevels[static_cast<std::size_t>(i)]);
        EXPECT_EQ(gauge.maximum, buffers.scale().scale());
        EXPECT_LE(gauge.position, gauge.maximum);
        reds += gauge.color == QColor(Qt::red) ? 1 : 0;
    }
    EXPECT_EQ(reds, buffers.scale().highlighted() == gauges::kNoBar ? 0 : 1);

    // One point per 50-minute step in time order, then the white point at the total time.
    const TWipPlot& chart = *windows->WipPlot;
    const QList<QPointF> points = chart.Series1->points();
    ASSERT_EQ(points.size(), 1001);
    qreal highest = 0;
    for (int step = 0; step < 1000; ++step) {
        EXPECT_EQ(points[step].x(), 50 * (step + 1));
        EXPECT_GE(points[step].y(), 0);
        highest = std::max(highest, points[step].y());
    }
    EXPECT_EQ(points.back(), QPointF(60000, 0));
    EXPECT_EQ(points[999].y(), form().engine().api()._Corvex_GetWip());
    EXPECT_GT(highest, 1);
    EXPECT_GE(chart.wipAxis()->max(), highest);
    EXPECT_DOUBLE_EQ(chart.timeAxis()->max(), 60000.0 / 1440); // days

    // With BRINDALE_SCREENSHOT_DIR set, keep pictures of both windows there to look at.
    if (const QString shots = qEnvironmentVariable("BRINDALE_SCREENSHOT_DIR"); !shots.isEmpty()) {
        EXPECT_TRUE(windows->BufPlot->grab().save(shots + "/demo_fab_buffers.png"));
        EXPECT_TRUE(windows->WipPlot->grab().save(shots + "/demo_fab_wip.png"));
    }
    form().ResetButton->click();
}

// The optimiser on the demo fab: with a fixed seed, 40 configurations of 100000 minutes find
// a configuration that earns more than the fab as it stands.
TEST_F(EndToEnd, OptimiserFindsABetterConfigurationOfTheDemoFab) {
    form().Edit1->setText("-in_strt lot_sequence.strt -out opt -t 100000");
    form().InitButton->click();
    ASSERT_TRUE(form().runState().initialised) << statusList().join('\n').toStdString();
    form().SimSpecButton->click();
    TSimSpec& specialties = *windows->SimSpec;
    specialties.seedSource = [] { return 20240101u; };
    specialties.IterEdit->setText("40");

    specialties.SimAnnealButton->click();

    EXPECT_TRUE(dialogs.texts.isEmpty()) << dialogs.texts.join('\n').toStdString();
    QFile data(outFile("opt_opt.data"));
    ASSERT_TRUE(data.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = data.readAll().split('\n');
    std::vector<int64_t> objectives;
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].simplified().split(' ');
        if (fields.size() > 2)
            objectives.push_back(fields[1].toLongLong());
    }
    ASSERT_EQ(objectives.size(), 40u);
    const int64_t best = *std::max_element(objectives.begin(), objectives.end());
    EXPECT_GT(best, objectives.front()) << "first " << objectives.front() << ", best " << best;
    EXPECT_TRUE(QFile::exists(outFile("opt_opt.log")));
    EXPECT_FALSE(specialties.isVisible());
}

// The same search from the window and from the console's --optimise: with one seed they
// evaluate the same configurations and write the same files, but for the log's date and times.
TEST_F(EndToEnd, ConsoleOptimiserRepeatsTheWindowsSearchWithTheSameSeed) {
    const QString engineFlags = "-in_strt lot_sequence.strt -out same -t 20000 -use 2000";
    form().Edit1->setText(engineFlags);
    form().InitButton->click();
    ASSERT_TRUE(form().runState().initialised) << statusList().join('\n').toStdString();
    form().SimSpecButton->click();
    TSimSpec& specialties = *windows->SimSpec;
    specialties.seedSource = [] { return 4711u; };
    specialties.IterEdit->setText("8");
    specialties.MidPercEdit->setText("45");
    specialties.SimAnnealButton->click();
    ASSERT_TRUE(dialogs.texts.isEmpty()) << dialogs.texts.join('\n').toStdString();

    QProcess console;
    console.setWorkingDirectory(folder.path());
    QStringList arguments{"--optimise",    "--quiet",
                          "--seed",        "4711",
                          "--iterations",  "8",
                          "--mid-percent", "45",
                          "--in",          folder.filePath("IN"),
                          "--out",         folder.filePath("CONSOLE")};
    arguments += engineFlags.split(' ');
    console.start(QStringLiteral(BRINDALE_BIN_DIR) + "Corvex5", arguments);
    ASSERT_TRUE(console.waitForFinished(120000));
    ASSERT_EQ(console.exitCode(), 0) << console.readAllStandardError().toStdString();

    const auto slurp = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    };
    const QByteArray windowData = slurp(outFile("same_opt.data"));
    EXPECT_EQ(windowData.count('\n'), 10);
    EXPECT_EQ(slurp(folder.filePath("CONSOLE/same_opt.data")).toStdString(),
              windowData.toStdString());
    QList<QByteArray> windowLog = slurp(outFile("same_opt.log")).split('\n');
    QList<QByteArray> consoleLog = slurp(folder.filePath("CONSOLE/same_opt.log")).split('\n');
    ASSERT_EQ(consoleLog.size(), 15);
    ASSERT_EQ(windowLog.size(), 15);
    // Line 1 holds the date and time, line 6 the wall time the search took.
    for (const qsizetype line : {0, 5}) {
        EXPECT_EQ(consoleLog[line].left(21), windowLog[line].left(21));
        consoleLog[line].clear();
        windowLog[line].clear();
    }
    EXPECT_EQ(consoleLog.join('\n').toStdString(), windowLog.join('\n').toStdString());
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
