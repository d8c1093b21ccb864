// The WIP window under the offscreen platform.
#include "PlotWip/wip_plot.h"
#include "on_screen.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QGraphicsRectItem>
#include <QGraphicsSimpleTextItem>
#include <QImage>
#include <QScatterSeries>
#include <QValueAxis>
#include <QWindow>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// A colour set for one point overrides the series colour, so a point without such an entry has the
// series' own.
QColor pointColour(const QScatterSeries& series, int index) {
    const auto configuration = series.pointConfiguration(index);
    const auto colour = configuration.find(QXYSeries::PointConfiguration::Color);
    return colour == configuration.end() ? series.color() : colour->value<QColor>();
}

// Where the chart draws a value (time in minutes, the axis in days), in the coordinates of the
// chart view's viewport.
QPoint onScreen(const TWipPlot& plot, QPointF value) {
    // Series values are minutes while the axis ends in days, hence wip::days before the division.
    // Screen y grows downward, so the height is taken off the bottom edge. With a total of 1000
    // minutes, time 500 lies half way across. The floor picks the pixel that holds the point.
    const QRectF area = plot.Chart1->chart()->plotArea();
    const QPointF inChart(
        std::floor(area.left() + area.width() * wip::days(static_cast<int64_t>(value.x())) /
                                     plot.timeAxis()->max()),
        std::floor(area.bottom() - area.height() * value.y() / plot.wipAxis()->max()));
    // From chart to scene to viewport, because the grabbed images are indexed in viewport
    // coordinates.
    return plot.Chart1->mapFromScene(plot.Chart1->chart()->mapToScene(inChart));
}

// Covers what the constructor alone sets up, before InitPlot has given the chart a run.
TEST(WipPlot, DesignedWindowIsHiddenWithAnEmptyChart) {
    TWipPlot plot;
    EXPECT_FALSE(plot.isVisible());
    EXPECT_EQ(plot.windowTitle(), "Corvex Actual WIP");
    EXPECT_EQ(plot.size(), QSize(590, 401));
    EXPECT_EQ(plot.property("helpContext").toInt(), 15);
    EXPECT_EQ(plot.findChild<QChartView*>("Chart1"), plot.Chart1);
    EXPECT_EQ(plot.Chart1->geometry(), QRect(16, 16, 553, 338));
    EXPECT_EQ(plot.Chart1->rubberBand(), QChartView::NoRubberBand);

    const QChart& chart = *plot.Chart1->chart();
    EXPECT_EQ(chart.title(), "Wip versus simulation time");
    EXPECT_TRUE(chart.titleFont().bold());
    EXPECT_EQ(chart.titleFont().pixelSize(), 16);
    EXPECT_EQ(chart.titleFont().family(), "Arial");
    EXPECT_EQ(chart.titleBrush().color(), QColor(Qt::black));
    EXPECT_FALSE(chart.legend()->isVisible());
    EXPECT_EQ(chart.backgroundBrush().color(), QColor(Qt::white));
    EXPECT_EQ(plot.timeAxis()->titleText(), "Simulation time [d]");
    EXPECT_EQ(plot.wipAxis()->titleText(), "WIP [lots]");
    // Comparing the whole list also fails if a second axis is left on the chart.
    EXPECT_EQ(chart.axes(Qt::Horizontal), QList<QAbstractAxis*>{plot.timeAxis()});
    EXPECT_EQ(chart.axes(Qt::Vertical), QList<QAbstractAxis*>{plot.wipAxis()});

    EXPECT_EQ(plot.Series1->name(), "Wip");
    EXPECT_EQ(plot.Series1->markerShape(), QScatterSeries::MarkerShapeCircle);
    EXPECT_EQ(plot.Series1->markerSize(), 3);
    EXPECT_EQ(plot.Series1->color(), QColor(Qt::blue));
    EXPECT_EQ(plot.Series1->borderColor(), QColor(Qt::blue));
    EXPECT_EQ(plot.Series1->count(), 0);
}

TEST(WipPlot, InitPlotSetsTheAxesAddsTheWhitePointAndGivesTheFocusBack) {
    QWidget main;
    main.show();
    TWipPlot plot;
    // Has to be set before InitPlot, which shows the plot and then hands the focus back to this
    // window.
    plot.mainWindow = &main;
    plot.InitPlot(60000);
    // Showing and activating windows finish through events, so these are handled before the state
    // is read.
    QApplication::processEvents();
    EXPECT_TRUE(plot.isVisible());
    EXPECT_EQ(plot.timeAxis()->min(), 0);
    EXPECT_DOUBLE_EQ(plot.timeAxis()->max(), 60000.0 / 1440);
    EXPECT_EQ(plot.timeAxis()->tickType(), QValueAxis::TicksDynamic);
    // Steps of 5 would give 41.7 / 5 = 8.3 of them, more than the eight allowed, so the step is
    // 10.
    EXPECT_EQ(plot.timeAxis()->tickInterval(), 10); // 41.7 days
    EXPECT_EQ(plot.wipAxis()->min(), 0);
    EXPECT_EQ(plot.wipAxis()->max(), 1);
    // The point keeps its time in minutes although the axis runs in days.
    EXPECT_EQ(plot.Series1->points(), QList<QPointF>{QPointF(60000, 0)});
    EXPECT_EQ(pointColour(*plot.Series1, 0), QColor(Qt::white));
    EXPECT_EQ(QApplication::activeWindow(), &main);
}

TEST(WipPlot, SetWipKeepsTimeOrderAndTheWhitePointItsColour) {
    TWipPlot plot;
    plot.InitPlot(1000);
    plot.SetWip(100, 20);
    // Goes in front of both points, so the white point moves from index 1 to 2 and its own colour
    // has to move with it.
    plot.SetWip(50, 10);
    plot.SetWip(1000, 7); // an equal time goes after the white point
    EXPECT_EQ(plot.Series1->points(), (QList<QPointF>{{50, 10}, {100, 20}, {1000, 0}, {1000, 7}}));
    const std::vector<QColor> colours{Qt::blue, Qt::blue, Qt::white, Qt::blue};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(pointColour(*plot.Series1, i), colours[static_cast<std::size_t>(i)]) << i;
    // The WIP axis grew to keep every point in view; the time axis kept the total time.
    EXPECT_EQ(plot.wipAxis()->max(), 20);
    EXPECT_DOUBLE_EQ(plot.timeAxis()->max(), 1000.0 / 1440);
}

TEST(WipPlot, SetWipDrawsTheNewPointInBlueAtOnce) {
    TWipPlot plot;
    plot.InitPlot(1000);
    plot.SetWip(200, 5); // the WIP axis grows to 5
    plot.SetWip(500, 4);
    const QImage image = plot.Chart1->viewport()->grab().toImage();
    for (const QPointF value : {QPointF(200, 5), QPointF(500, 4)}) {
        const QPoint centre = onScreen(plot, value);
        EXPECT_EQ(image.pixelColor(centre), QColor(Qt::blue)) << value.x();
    }
    EXPECT_EQ(image.pixelColor(onScreen(plot, {500, 2.5})), QColor(Qt::white)); // off the grid
}

TEST(WipPlot, PointsDrawnOneByOneLookAsWhenDrawnAllAtOnce) {
    TWipPlot plot;
    plot.InitPlot(1000);
    QApplication::processEvents(); // exposed, so that repaints reach the screen
    ASSERT_TRUE(plot.windowHandle()->isExposed());
    plot.SetWip(100, 100); // the WIP axis reaches 100 at once, so the rest are drawn one by one
    plot.SetWip(1000, 1);  // over the white point, after it
    plot.SetWip(999, 0);   // under it, before it
    // Runs backwards, so that a new point belongs before ones already drawn. The WIP values are
    // multiples of 10 up to 90, so the axis stays at 100.
    for (int32_t time = 990; time >= 0; time -= 10)
        plot.SetWip(time, (time * 7) % 100);
    const QImage oneByOne = onScreen(plot, *plot.Chart1->viewport());

    // A new plot area makes the chart draw every point again.
    plot.Chart1->resize(plot.Chart1->size() + QSize(1, 0));
    // Back to the first size, since images of different sizes do not compare equal.
    plot.Chart1->resize(plot.Chart1->size() - QSize(1, 0));
    // QImage's comparison takes the pixel format into account, hence the conversion.
    const QImage allAtOnce =
        plot.Chart1->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(oneByOne, allAtOnce);
}

TEST(WipPlot, ResetPlotRemovesEveryPointAndANewInitPlotStartsAfresh) {
    TWipPlot plot;
    plot.InitPlot(1000);
    plot.SetWip(500, 40);
    plot.ResetPlot();
    EXPECT_FALSE(plot.isVisible());
    EXPECT_EQ(plot.Series1->count(), 0);
    // An entry left behind would give its colour to a later point with the same index.
    EXPECT_TRUE(plot.Series1->pointsConfiguration().isEmpty());

    plot.InitPlot(2000);
    EXPECT_EQ(plot.Series1->points(), QList<QPointF>{QPointF(2000, 0)});
    EXPECT_EQ(pointColour(*plot.Series1, 0), QColor(Qt::white));
    EXPECT_DOUBLE_EQ(plot.timeAxis()->max(), 2000.0 / 1440);
    EXPECT_EQ(plot.wipAxis()->max(), 1);
}

// The warm-up of the run is shaded from the start and labelled; a run without one shows none.
TEST(WipPlot, WarmUpIsShadedAndLabelled) {
    TWipPlot plot;
    // Set before InitPlot, which starts the run: 20000 of 200000 minutes is a tenth of the axis.
    plot.warmUpTime = [] { return 20000; };
    plot.InitPlot(200000);
    plot.show();
    QApplication::processEvents();
    const QRectF area = plot.Chart1->chart()->plotArea();
    ASSERT_TRUE(plot.warmUpBand()->isVisible());
    EXPECT_DOUBLE_EQ(plot.warmUpBand()->rect().left(), area.left());
    EXPECT_NEAR(plot.warmUpBand()->rect().width(), area.width() * 0.1, 0.5);
    EXPECT_EQ(plot.warmUpBand()->rect().height(), area.height());
    ASSERT_TRUE(plot.warmUpLabel()->isVisible());
    EXPECT_EQ(plot.warmUpLabel()->text(), "Warm-up");
    EXPECT_TRUE(area.contains(plot.warmUpLabel()->sceneBoundingRect()));
    // A point beyond the total time narrows the band with the axis.
    plot.SetWip(400000, 30);
    // The axis grew to 500000, and 20000 / 500000 = 0.04. The plot area is read again because new
    // axis labels can change its width.
    EXPECT_NEAR(plot.warmUpBand()->rect().width(), plot.Chart1->chart()->plotArea().width() * 0.04,
                0.5);

    // The band was visible in the first run, so this also shows that a run without a warm-up hides
    // it again.
    plot.ResetPlot();
    plot.warmUpTime = [] { return 0; };
    plot.InitPlot(200000);
    EXPECT_FALSE(plot.warmUpBand()->isVisible());
    EXPECT_FALSE(plot.warmUpLabel()->isVisible());
}

TEST(WipPlot, ClosedByHandItOnlyHidesAndPointsAreStillAdded) {
    TWipPlot plot;
    plot.InitPlot(1000);
    EXPECT_TRUE(plot.close());
    EXPECT_FALSE(plot.isVisible());
    plot.SetWip(300, 12);
    // The white point and the new one.
    EXPECT_EQ(plot.Series1->count(), 2);
    plot.show();
    const QImage image = plot.Chart1->viewport()->grab().toImage();
    // The WIP axis grew from 1 to 20 while the window was hidden, so the point has to appear in
    // its place on the new axis.
    EXPECT_EQ(image.pixelColor(onScreen(plot, {300, 12})), QColor(Qt::blue));
}

} // namespace
