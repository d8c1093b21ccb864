// Brindale driving the reference engine on the published SMT2020 High Volume/Low Mix data set,
// placed in the input folder as a user places a download: 106 gauges, the WIP chart, reports,
// and the optimiser reading the machine-set and limits files written for the data set.
#include "demo_program.h"

#include "PlotBuff/buf_plot.h"
#include "PlotWip/wip_plot.h"
#include "SimSpecial/sim_spec.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScatterSeries>

#include <filesystem>

namespace {

class TestbedEndToEnd : public EndToEnd {
protected:
    void SetUp() override {
        const std::filesystem::path data = std::filesystem::path(SMT2020_DATA_DIR) / "SMT2020_HVLM";
        if (!std::filesystem::is_directory(data))
            GTEST_SKIP() << "SMT2020 data set not found at " << data << "; skipped";
        EndToEnd::SetUp();
        std::filesystem::create_directory_symlink(
            data, QFile::encodeName(folder.filePath("IN/SMT2020_HVLM")).toStdString());
    }
};

TEST_F(TestbedEndToEnd, RunsMonitoredWithAGaugePerToolGroupAndGivesItsReports) {
    form().Edit1->setText("-smt SMT2020_HVLM -out hv -t 3000");
    form().CheckPlot->setChecked(true);
    form().InitButton->click();
    ASSERT_TRUE(form().runState().initialised) << statusList().join('\n').toStdString();
    EXPECT_TRUE(dialogs.texts.isEmpty()) << dialogs.texts.join('\n').toStdString();
    ASSERT_EQ(form().runState().toolsetCount, 106);
    form().Edit2->setText("3000");
    form().SimuButton->click();
    ASSERT_EQ(form().ElTimeEdit->text(), "3000");

    const TBufPlot& buffers = *windows->BufPlot;
    ASSERT_EQ(buffers.gaugeCount(), 106);
    int32_t waiting = 0;
    for (int32_t i = 0; i < 106; ++i) {
        const int32_t level = form().runState().bufferLevels[static_cast<std::size_t>(i)];
        EXPECT_EQ(buffers.gauge(i).position, level);
        waiting += level;
    }
    const int32_t wip = form().engine().api()._Corvex_GetWip();
    EXPECT_GT(waiting, 0);
    EXPECT_LE(waiting, wip);
    const QList<QPointF> points = windows->WipPlot->Series1->points();
    // One point per step in time order; the white point at the total time, then the last
    // step's point, which has the same time.
    ASSERT_GT(points.size(), 10);
    for (qsizetype i = 1; i + 2 < points.size(); ++i)
        EXPECT_LT(points[i - 1].x(), points[i].x());
    EXPECT_EQ(points[points.size() - 2], QPointF(3000, 0));
    EXPECT_EQ(points.back(), QPointF(3000, wip));
    if (const QString shots = qEnvironmentVariable("BRINDALE_SCREENSHOT_DIR"); !shots.isEmpty()) {
        EXPECT_TRUE(windows->BufPlot->grab().save(shots + "/testbed_buffers.png"));
        EXPECT_TRUE(windows->WipPlot->grab().save(shots + "/testbed_wip.png"));
        EXPECT_TRUE(form().grab().save(shots + "/testbed_main.png"));
    }

    form().FinalButton->click();
    EXPECT_TRUE(QFile::exists(outFile("hv.out")));
    form().ResetButton->click();
}

TEST_F(TestbedEndToEnd, OptimiserReadsTheFilesWrittenForTheDataSet) {
    form().Edit1->setText("-smt SMT2020_HVLM -in_mset SMT2020_HVLM.mset -out opt -t 1440");
    form().InitButton->click();
    ASSERT_TRUE(form().runState().initialised) << statusList().join('\n').toStdString();
    ASSERT_TRUE(QFile::exists(folder.filePath("IN/SMT2020_HVLM.mset")));
    ASSERT_TRUE(QFile::exists(folder.filePath("IN/SMT2020_HVLM.opti")));
    form().SimSpecButton->click();
    TSimSpec& specialties = *windows->SimSpec;
    specialties.seedSource = [] { return 20240101u; };
    specialties.IterEdit->setText("3");

    specialties.SimAnnealButton->click();

    EXPECT_TRUE(dialogs.texts.isEmpty()) << dialogs.texts.join('\n').toStdString();
    QFile data(outFile("opt_opt.data"));
    ASSERT_TRUE(data.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = data.readAll().split('\n');
    int rows = 0;
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].simplified().split(' ');
        if (fields.size() < 3)
            continue;
        ++rows;
        // Iteration, objective, wafers, WIP mean and spread, code, then one count per group.
        EXPECT_EQ(fields.size(), 6 + 106) << lines[i].toStdString();
        EXPECT_GT(fields[2].toLongLong(), 0) << "wafers out";
    }
    EXPECT_EQ(rows, 3);
}

} // namespace
