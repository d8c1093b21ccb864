// The WIP chart of a monitored run: one point per Simulate step.
#pragma once

#include "PlotWip/wip_points.h"

#include <QWidget>

#include <functional>

#include <cstdint>
#include <optional>

class QChartView;
class QGraphicsRectItem;
class QGraphicsSimpleTextItem;
class QScatterSeries;
class QValueAxis;
class WipMarks;

class TWipPlot : public QWidget {
public:
    // Opens the help at the window's topic; F1 calls it.
    std::function<void()> showHelp;
    explicit TWipPlot(QWidget* parent = nullptr);
    ~TWipPlot() override;

    // The warm-up time of the run, in simulated minutes; InitPlot marks it on the chart.
    std::function<int32_t()> warmUpTime;
    // The main window gets the input focus back through this after InitPlot.
    QWidget* mainWindow = nullptr;

    void InitPlot(const int32_t& totalSimulationTime);
    // The least room the chart takes beside the others where the designed size does not fit.
    static QSize smallestSize() { return {360, 260}; }
    void SetWip(const int32_t& time, const int32_t& wip);
    void ResetPlot();

    QChartView* Chart1 = nullptr;
    // Holds the points in the chart's order; the white end-of-run point carries its colour as
    // the point's configuration. Drawn inside Chart1 by an item of the window's own, not added
    // to the chart, whose drawing of a series costs too much per added point.
    QScatterSeries* Series1;
    QValueAxis* timeAxis() const { return timeAxis_; }
    QValueAxis* wipAxis() const { return wipAxis_; }
    // The shaded warm-up and its label; hidden without a warm-up.
    const QGraphicsRectItem* warmUpBand() const { return warmUpBand_; }
    const QGraphicsSimpleTextItem* warmUpLabel() const { return warmUpLabel_; }

private:
    // Returns whether the ranges changed.
    bool applyAxisRanges();
    void placeWhitePoint(std::optional<std::size_t> before);
    void placeWarmUp();

    wip::WipPoints points_;
    QValueAxis* timeAxis_;
    QValueAxis* wipAxis_;
    WipMarks* marks_;
    QGraphicsRectItem* warmUpBand_;
    QGraphicsSimpleTextItem* warmUpLabel_;
    bool placed_ = false;
};
