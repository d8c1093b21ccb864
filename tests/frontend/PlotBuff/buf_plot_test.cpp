// The buffer window under the offscreen platform.
#include "PlotBuff/buf_plot.h"
#include "on_screen.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

#include <array>

namespace {

using Levels = std::array<int32_t, 256>;

// Turns a short list into the full 256-entry array SetGauges takes: the given values fill the
// first toolsets and the rest stay 0, so levels({5, 3, 0}) gives 5, 3 and then only zeros. The
// list may hold at most 256 values, since the copy has no bound of its own.
Levels levels(std::initializer_list<int32_t> first) {
    Levels all{};
    std::copy(first.begin(), first.end(), all.begin());
    return all;
}

// findChildren searches recursively, so labels nested inside a child widget count as well as
// direct children of the window.
QList<QLabel*> labelsOf(const TBufPlot& plot) {
    return plot.findChildren<QLabel*>();
}

// Checks the state the constructor alone leaves, before InitGauges has added a bar or shown the
// window.
TEST(BufPlot, DesignedWindowIsHiddenWithItsFixedLabels) {
    TBufPlot plot;
    EXPECT_FALSE(plot.isVisible());
    EXPECT_EQ(plot.windowTitle(), "Corvex Toolset Buffers");
    EXPECT_EQ(plot.size(), QSize(274, 246));
    EXPECT_EQ(plot.property("helpContext").toInt(), 15);
    EXPECT_EQ(plot.MinLabel->text(), "0");
    EXPECT_EQ(plot.MinLabel->pos(), QPoint(24, 164));
    EXPECT_EQ(plot.MaxLabel->text(), "1");
    EXPECT_EQ(plot.MaxLabel->pos(), QPoint(24, 20));
    EXPECT_EQ(plot.Label1->text(), "Lots in buffer");
    EXPECT_EQ(plot.Label1->pos(), QPoint(8, 80));
    EXPECT_EQ(plot.Label1->height(), 39);
    // Its words fit, and it stays clear of the labels and bars to its right.
    for (const QString& word : plot.Label1->text().split(' '))
        EXPECT_LE(plot.Label1->fontMetrics().horizontalAdvance(word), plot.Label1->width());
    // With the label at x 8, a right edge of at most 47 allows a width of up to 40 (8 + 40 - 1 =
    // 47), because the first bar starts at 48.
    EXPECT_GE(plot.Label1->width(), 27);
    EXPECT_LE(plot.Label1->geometry().right(), 47);
    EXPECT_TRUE(plot.Label1->wordWrap());
    EXPECT_EQ(plot.findChild<QLabel*>("MaxLabel"), plot.MaxLabel);
    EXPECT_EQ(labelsOf(plot).size(), 3);
}

// Where the designed window fits the screen, it is exactly the designed one.
TEST(BufPlot, InitGaugesBuildsOneBarAndNumberPerToolset) {
    // Zero toolsets is the edge case: the window must still open at its base width of 100, with an
    // empty strip.
    for (const int32_t toolsets : {0, 1, 3, 16}) {
        SCOPED_TRACE(toolsets);
        TBufPlot plot;
        plot.InitGauges(toolsets);
        EXPECT_TRUE(plot.isVisible());
        const int width = toolsets * 16 + 100;
        EXPECT_EQ(plot.size(), QSize(width, 246));
        EXPECT_TRUE(plot.layout().designed());
        // The scale starts at 1, not 0, and building the bars does not count as an update.
        EXPECT_EQ(plot.scale().scale(), 1);
        EXPECT_EQ(plot.scale().updates(), 0);
        // These two are assertions because the loop below indexes both the gauges and the number
        // labels up to toolsets.
        ASSERT_EQ(plot.gaugeCount(), toolsets);
        ASSERT_EQ(plot.numberLabels().size(), static_cast<std::size_t>(toolsets));
        for (int32_t i = 0; i < toolsets; ++i) {
            const TBufPlot::Gauge gauge = plot.gauge(i);
            EXPECT_EQ(gauge.name, QStringLiteral("Autogauge%1").arg(i));
            // Bars are 17 wide but only 16 apart, so neighbours share one column: bar 0 covers x
            // 48 to 64 and bar 1 starts at 64.
            EXPECT_EQ(gauge.geometry, QRect(i * 16 + 48, 24, 17, 150));
            EXPECT_EQ(gauge.maximum, 1);
            EXPECT_EQ(gauge.position, 0);
            EXPECT_EQ(gauge.color, QColor(Qt::black));
            // The designed 12 pixels, right-aligned, shown whole.
            const QLabel* number = plot.numberLabels()[static_cast<std::size_t>(i)];
            EXPECT_EQ(number->text(), QString::number(i));
            // mapTo gives window coordinates even if the label sits inside another widget, where
            // its own pos() would be relative to that parent.
            EXPECT_EQ(QRect(number->mapTo(&plot, QPoint(0, 0)), number->size()),
                      QRect(i * 16 + 48, 184, 12, 13));
            EXPECT_EQ(number->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
            EXPECT_LE(number->fontMetrics().horizontalAdvance(number->text()), number->width())
                << i;
        }
        ASSERT_NE(plot.toolsetLabel(), nullptr);
        EXPECT_EQ(plot.toolsetLabel()->text(), "Toolset");
        EXPECT_EQ(plot.toolsetLabel()->pos(), QPoint(width / 2 - 17, 200));
        // One widget paints all bars and covers exactly their places.
        const auto* bars = plot.findChild<QWidget*>("Gauges");
        ASSERT_NE(bars, nullptr);
        // The extra pixel is the last bar's right edge: three bars cover 3 * 16 + 1 = 49 pixels.
        // With no bars the strip has no width but keeps its height.
        EXPECT_EQ(QRect(bars->mapTo(&plot, QPoint(0, 0)), bars->size()),
                  toolsets == 0 ? QRect(48, 24, 0, 150) : QRect(48, 24, toolsets * 16 + 1, 150));
        EXPECT_EQ(plot.findChild<QWidget*>("GaugeScroll"), nullptr);
        // With BRINDALE_SCREENSHOT_DIR set, keeps a picture of the window there to look at.
        if (const QString shots = qEnvironmentVariable("BRINDALE_SCREENSHOT_DIR");
            !shots.isEmpty()) {
            // save() returns false when the file cannot be written, so the directory must already
            // exist or the test fails.
            EXPECT_TRUE(plot.grab().save(shots + QStringLiteral("/buffers_%1.png").arg(toolsets)));
        }
    }
}

// More toolsets than the screen holds at the designed width: narrower bars, then a scrolled
// strip; never wider than the screen, every shown number whole in the window's own face.
TEST(BufPlot, ManyToolsetsFitTheScreen) {
    for (const int32_t toolsets : {60, 106, 256}) {
        SCOPED_TRACE(toolsets);
        TBufPlot plot;
        // Only toolsets 0 and 1 get names, so the tool tip checks below cover both the named and
        // the unnamed form.
        plot.setToolsetNames({QStringLiteral("clean"), QStringLiteral("diffusion")});
        plot.InitGauges(toolsets);
        const QRect screen = plot.screen()->availableGeometry();
        // Guards the premise of the test: on a screen wide enough for the designed window, the
        // narrowing checks below would not apply.
        ASSERT_GT(gauges::windowWidth(toolsets), screen.width());
        EXPECT_LE(plot.frameGeometry().width(), screen.width());
        EXPECT_TRUE(screen.contains(plot.frameGeometry()));
        EXPECT_GE(plot.layout().pitch, gauges::kMinBarPitch);
        EXPECT_LT(plot.layout().pitch, 16);
        const auto* scroll = plot.findChild<QWidget*>("GaugeScroll");
        EXPECT_EQ(scroll != nullptr, plot.layout().scrolls);
        if (!plot.layout().scrolls) {
            // Index toolsets is one past the last bar, so its left edge marks where the row of
            // bars ends.
            EXPECT_LE(plot.layout().barLeft(toolsets), plot.width());
        }
        for (const QLabel* number : plot.numberLabels()) {
            EXPECT_LE(number->fontMetrics().horizontalAdvance(number->text()), number->width());
            EXPECT_EQ(number->font(), plot.font());
        }
        EXPECT_EQ(plot.toolTipOf(1), "Toolset 1 diffusion: 0 lots in buffer");
        EXPECT_EQ(plot.toolTipOf(toolsets - 1),
                  QStringLiteral("Toolset %1: 0 lots in buffer").arg(toolsets - 1));
        if (const QString shots = qEnvironmentVariable("BRINDALE_SCREENSHOT_DIR");
            !shots.isEmpty()) {
            EXPECT_TRUE(plot.grab().save(shots + QStringLiteral("/buffers_%1.png").arg(toolsets)));
        }
    }
}

// The colour in the middle of a row of bar i's inside, `fromBottom` pixels above its bottom.
QColor barPixel(const QImage& image, const TBufPlot::Gauge& gauge, int fromBottom) {
    // Row 0 is the lowest row inside the frame. For a bar at y 24 with height 150, bottom() is
    // 173, so fromBottom 0 reads y 172 and 147 reads y 25, the top inside row.
    const QRect place = gauge.geometry;
    return image.pixelColor(place.center().x(), place.bottom() - 1 - fromBottom);
}

TEST(BufPlot, SetGaugesSetsEveryBarAndPaintsItAtOnce) {
    TBufPlot plot;
    plot.InitGauges(3);
    // Being full does not by itself turn a bar red: bar 0 stands at 5 of 5 here and stays black,
    // while at 10 of 10 below it is red.
    plot.SetGauges(levels({5, 3, 0}));
    EXPECT_EQ(plot.MaxLabel->text(), "5");
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(plot.gauge(i).maximum, 5);
    EXPECT_EQ(plot.gauge(0).position, 5);
    EXPECT_EQ(plot.gauge(1).position, 3);
    EXPECT_EQ(plot.gauge(0).color, QColor(Qt::black));

    plot.SetGauges(levels({10, 3, 0}));
    EXPECT_EQ(plot.gauge(0).maximum, 10);
    EXPECT_EQ(plot.gauge(0).color, QColor(Qt::red));
    EXPECT_EQ(plot.gauge(1).color, QColor(Qt::black));
    EXPECT_EQ(plot.MaxLabel->text(), "10"); // the scale the full red bar stands for

    // Bar 0 is full and red; bar 1 is filled 3/10 of its 148 inside pixels in black; bar 2 is
    // empty.
    const QImage image = plot.grab().toImage();
    EXPECT_EQ(barPixel(image, plot.gauge(0), 0), QColor(Qt::red));
    EXPECT_EQ(barPixel(image, plot.gauge(0), 147), QColor(Qt::red));
    // 148 * 3 / 10 is 44.4, which fills 44 rows: 0 to 43 are black and row 44 is the first white
    // one.
    EXPECT_EQ(barPixel(image, plot.gauge(1), 0), QColor(Qt::black));
    EXPECT_EQ(barPixel(image, plot.gauge(1), 43), QColor(Qt::black));
    EXPECT_EQ(barPixel(image, plot.gauge(1), 44), QColor(Qt::white));
    EXPECT_EQ(barPixel(image, plot.gauge(2), 0), QColor(Qt::white));

    // Two updates have already been made, so these nine bring the count to 11. The label must keep
    // matching the scale throughout.
    for (int update = 3; update <= 11; ++update)
        plot.SetGauges(levels({1, 1, 1}));
    EXPECT_EQ(plot.MaxLabel->text(), QString::number(plot.scale().scale()));
    EXPECT_EQ(plot.scale().updates(), 11);
}

TEST(BufPlot, BarsRepaintedInPartsLookAsWhenPaintedWhole) {
    TBufPlot plot;
    plot.InitGauges(6);
    QApplication::processEvents(); // exposed, so that repaints reach the screen
    ASSERT_TRUE(plot.windowHandle()->isExposed());
    // Between steps some bars rise, some fall and some stay put: from the second to the third, bar
    // 2 jumps from 0 to 12, bar 3 drops from 9 to 2 and bar 0 keeps its 10. A partial repaint that
    // misses an area would leave old pixels there.
    const std::array<Levels, 5> steps{levels({5, 3, 0, 9, 1, 1}), levels({10, 3, 0, 9, 0, 2}),
                                      levels({10, 4, 12, 2, 0, 2}), levels({1, 1, 1, 1, 1, 1}),
                                      levels({0, 30, 2, 2, 7, 0})};
    for (const Levels& step : steps) {
        plot.SetGauges(step);
        QWidget& bars = *plot.findChild<QWidget*>("Gauges");
        const QImage partly = onScreen(plot, bars);
        // grab() renders the widget afresh and in full, which makes it the reference. The
        // conversion is needed because QImage equality also compares the pixel format.
        const QImage whole = bars.grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(partly, whole) << "after levels " << step[0];
    }
}

TEST(BufPlot, ALongScaleStaysLeftOfTheBars) {
    TBufPlot plot;
    plot.InitGauges(3);
    plot.SetGauges(levels({1234567, 3, 0}));
    EXPECT_EQ(plot.MaxLabel->text(), "1234567");
    // A wide number may move the label left of its designed x of 24, but not past the window's
    // edge, and it must not be cut off.
    EXPECT_LE(plot.MaxLabel->geometry().right(), gauges::kStripLeft);
    EXPECT_GE(plot.MaxLabel->x(), 0);
    EXPECT_LE(plot.MaxLabel->fontMetrics().horizontalAdvance("1234567"), plot.MaxLabel->width());
}

TEST(BufPlot, ResetGaugesRemovesBarsAndTheirLabelsAndHides) {
    TBufPlot plot;
    plot.InitGauges(16);
    plot.SetGauges(levels({4}));
    // The checks that follow run without returning to the event loop, so the widgets must be gone
    // when this call returns. Children merely scheduled with deleteLater would still be found.
    plot.ResetGauges();
    EXPECT_FALSE(plot.isVisible());
    EXPECT_EQ(plot.MaxLabel->text(), "0");
    EXPECT_EQ(plot.gaugeCount(), 0);
    EXPECT_EQ(plot.findChild<QWidget*>("Gauges"), nullptr);
    EXPECT_EQ(labelsOf(plot).size(), 3); // the fixed ones

    // A new run with fewer toolsets shows only its own numbers.
    plot.InitGauges(4);
    // Three fixed labels, four numbers and the toolset caption make 8. Had the 16 numbers and
    // caption of the first run stayed, there would be 25.
    EXPECT_EQ(labelsOf(plot).size(), 3 + 4 + 1);
    EXPECT_EQ(plot.gaugeCount(), 4);
    EXPECT_EQ(plot.gauge(0).position, 0);
}

TEST(BufPlot, ClosedByHandItOnlyHidesAndUpdatesGoOn) {
    TBufPlot plot;
    plot.InitGauges(2);
    // The window lives on the stack, so closing must hide it without deleting it.
    EXPECT_TRUE(plot.close());
    EXPECT_FALSE(plot.isVisible());
    // Levels set while hidden must be kept, so that the window shows them as soon as it reappears.
    plot.SetGauges(levels({7, 2}));
    EXPECT_EQ(plot.gauge(0).position, 7);
    EXPECT_EQ(plot.gauge(1).position, 2);
    plot.show();
    const QImage image = plot.grab().toImage();
    // At 7 of 7 the fill reaches the top inside row.
    EXPECT_EQ(barPixel(image, plot.gauge(0), 147), QColor(Qt::black));
}

} // namespace
