// A monitored Simulate against the fake engine feeds the buffer gauges and the WIP chart.
#include "main_window_fixture.h"

#include "PlotBuff/buf_plot.h"
#include "PlotWip/wip_plot.h"

#include <QChart>
#include <QChartView>
#include <QGraphicsRectItem>
#include <QLabel>
#include <QScatterSeries>
#include <QScreen>
#include <QValueAxis>

#include <QLayout>

namespace {

class MonitorWindowsTest : public MainWindowTest {
protected:
    TBufPlot& buffers() { return *windows->BufPlot; }
    TWipPlot& chart() { return *windows->WipPlot; }

    // With BRINDALE_SCREENSHOT_DIR set, keeps pictures of both windows there to look at.
    void keepPictures(const QString& prefix) {
        const QString screenshots = qEnvironmentVariable("BRINDALE_SCREENSHOT_DIR");
        if (screenshots.isEmpty())
            return;
        EXPECT_TRUE(buffers().grab().save(screenshots + "/" + prefix + "_buffers.png"));
        EXPECT_TRUE(chart().grab().save(screenshots + "/" + prefix + "_wip.png"));
    }
};

TEST_F(MonitorWindowsTest, EveryStepSetsTheBarsAndAddsAPoint) {
    start();
    form().Edit1->setText(QStringLiteral("-t 1000"));
    // Three steps of 10 minutes; per step the WIP, then the buffers of toolsets 0, 1 and 2.
    const std::array<std::array<int32_t, 3>, 3> buffersPerStep{{{5, 3, 0}, {10, 3, 0}, {2, 12, 1}}};
    for (int step = 0; step < 3; ++step) {
        fake->script("_Corvex_GetWip", step + 1, {{}, {}, 100 * (step + 1)});
        for (int toolset = 0; toolset < 3; ++toolset)
            fake->script("_Corvex_GetBufferSize", step * 3 + toolset + 1,
                         {{}, {}, buffersPerStep[step][toolset]});
    }
    initialize(true, 3);
    ASSERT_EQ(buffers().gaugeCount(), 3);
    EXPECT_EQ(chart().Series1->points(), QList<QPointF>{QPointF(1000, 0)});

    // No -use: no warm-up to mark.
    EXPECT_FALSE(chart().warmUpBand()->isVisible());
    form().Edit2->setText(QStringLiteral("30"));
    form().SimuButton->click();

    // Scales 5, then (5 + 10) / 2 raised to 10 by bar 0, then (5 + 10 + 12) / 3 raised to 12
    // by bar 1, which takes the red mark.
    const std::array<int32_t, 3> positions{2, 12, 1};
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(buffers().gauge(i).maximum, 12) << i;
        EXPECT_EQ(buffers().gauge(i).position, positions[static_cast<std::size_t>(i)]) << i;
        EXPECT_EQ(buffers().gauge(i).color, i == 1 ? QColor(Qt::red) : QColor(Qt::black)) << i;
    }
    EXPECT_EQ(buffers().MaxLabel->text(), "12"); // the scale the bars are drawn to
    EXPECT_EQ(buffers().scale().updates(), 3);

    EXPECT_EQ(chart().Series1->points(),
              (QList<QPointF>{{10, 100}, {20, 200}, {30, 300}, {1000, 0}}));
    EXPECT_EQ(chart().wipAxis()->max(), 500);
    EXPECT_DOUBLE_EQ(chart().timeAxis()->max(), 1000.0 / 1440); // days
    keepPictures(QStringLiteral("fake_engine"));

    form().ResetButton->click();
    EXPECT_EQ(buffers().gaugeCount(), 0);
    EXPECT_EQ(chart().Series1->count(), 0);
}

TEST_F(MonitorWindowsTest, BothWindowsOpenClearOfTheMainWindowAndThePanel) {
    start();
    // Small enough that all four fit on the offscreen screen.
    form().layout()->setSizeConstraint(QLayout::SetNoConstraint);
    form().setMinimumSize(0, 0);
    form().resize(150, 100);
    form().move(0, 0);
    form().show();
    panel().layout()->setSizeConstraint(QLayout::SetNoConstraint);
    panel().setMinimumSize(0, 0);
    panel().resize(150, 100);
    initialize(true, 2);
    ASSERT_TRUE(panel().isVisible());
    chart().hide(); // first the buffer window beside the other two
    panel().move(158, 0);
    buffers().ResetGauges();
    buffers().InitGauges(2);

    const QRect screen = form().screen()->availableGeometry();
    const std::array<QWidget*, 2> others{&form(), &panel()};
    for (QWidget* other : others)
        EXPECT_FALSE(buffers().frameGeometry().intersects(other->frameGeometry()))
            << other->objectName().toStdString();
    EXPECT_TRUE(screen.contains(buffers().frameGeometry()));

    chart().InitPlot(1000);
    for (QWidget* other : {static_cast<QWidget*>(&form()), static_cast<QWidget*>(&panel()),
                           static_cast<QWidget*>(&buffers())})
        EXPECT_FALSE(chart().frameGeometry().intersects(other->frameGeometry()))
            << other->objectName().toStdString();
    EXPECT_TRUE(screen.contains(chart().frameGeometry()));
    EXPECT_EQ(chart().size(), QSize(590, 401));
    EXPECT_EQ(buffers().size(), QSize(132, 246));

    // A window the user moved stays where it is the next time it opens.
    chart().ResetPlot();
    buffers().ResetGauges();
    buffers().move(400, 150);
    buffers().InitGauges(2);
    EXPECT_EQ(buffers().pos(), QPoint(400, 150));
}

// The warm-up that -use gives is shaded on the chart from the start of the run.
TEST_F(MonitorWindowsTest, TheChartMarksTheWarmUpOfTheCommandLine) {
    start();
    form().Edit1->setText(QStringLiteral("-t 2000 -use 500"));
    initialize(true, 3);
    ASSERT_TRUE(chart().warmUpBand()->isVisible());
    const QRectF plot = chart().Chart1->chart()->plotArea();
    EXPECT_NEAR(chart().warmUpBand()->rect().width(), plot.width() * 0.25, 0.5);
    keepPictures("warm_up");
}

} // namespace
