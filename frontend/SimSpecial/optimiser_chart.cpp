/*
 * Plots the search while it runs, holding new points back so that drawing does not slow the loop.
 * Evaluations collect in two lists of the chart's own, and a flush copies both lists whole into
 * the series after widening the axes where needed. A run begins with a reset and must end with a
 * flush, or the points since the last one stay undrawn.
 */
#include "optimiser_chart.h"

#include "form_font.h"

#include <QChart>
#include <QLineSeries>
#include <QScatterSeries>
#include <QValueAxis>

#include <algorithm>

OptimiserChart::OptimiserChart(QWidget* parent) : QChartView(parent) {
    setObjectName(QStringLiteral("Chart"));
    setAccessibleName(QStringLiteral("Objective per configuration"));
    auto* chart = new QChart;
    chart->setMargins(QMargins(4, 4, 4, 4));
    chart->legend()->setAlignment(Qt::AlignBottom);
    // The face of the window's own fields, not the chart's larger default.
    const QFont face = formFont(8);
    chart->legend()->setFont(face);

    evaluated_ = new QScatterSeries;
    evaluated_->setName(QStringLiteral("Objective"));
    evaluated_->setMarkerSize(8);
    current_ = new QLineSeries;
    current_->setName(QStringLiteral("Current objective"));
    chart->addSeries(evaluated_);
    chart->addSeries(current_);

    iterationAxis_ = new QValueAxis;
    iterationAxis_->setTitleText(QStringLiteral("Configuration"));
    iterationAxis_->setLabelFormat(QStringLiteral("%d"));
    objectiveAxis_ = new QValueAxis;
    objectiveAxis_->setLabelFormat(QStringLiteral("%.0f"));
    for (QValueAxis* axis : {iterationAxis_, objectiveAxis_}) {
        axis->setLabelsFont(face);
        axis->setTitleFont(face);
    }
    // A series can be attached only to an axis its chart already holds, so series and axes are
    // added first. The chart owns them from then on, and the view owns the chart.
    chart->addAxis(iterationAxis_, Qt::AlignBottom);
    chart->addAxis(objectiveAxis_, Qt::AlignLeft);
    for (QAbstractSeries* series :
         {static_cast<QAbstractSeries*>(evaluated_), static_cast<QAbstractSeries*>(current_)}) {
        series->attachAxis(iterationAxis_);
        series->attachAxis(objectiveAxis_);
    }
    setChart(chart);
    setRenderHint(QPainter::Antialiasing);
    // Needs the series and axes to exist, so it comes last.
    reset(10);
}

void OptimiserChart::reset(int32_t configurations) {
    evaluatedPoints_.clear();
    currentPoints_.clear();
    evaluated_->clear();
    current_->clear();
    // A zero time point lies far back on the clock, so the first point after a reset is normally
    // drawn at once.
    lastFlush_ = {};
    // One more than planned, so that the last configuration's point is not cut by the edge.
    iterationAxis_->setRange(0, std::max(configurations, 1) + 1);
    iterationAxis_->applyNiceNumbers();
    objectiveAxis_->setRange(0, 1000);
    objectiveAxis_->applyNiceNumbers();
    lowest_ = 0;
    highest_ = 0;
}

void OptimiserChart::addEvaluation(int32_t iteration, int32_t objective, int32_t currentObjective) {
    evaluatedPoints_.append(QPointF(iteration, objective));
    currentPoints_.append(QPointF(iteration, currentObjective));
    const double low = std::min(objective, currentObjective);
    const double high = std::max(objective, currentObjective);
    // The first point sets both limits outright; merged with the initial 0, an objective of 5000
    // would leave the low limit at 0.
    lowest_ = evaluatedPoints_.size() == 1 ? low : std::min(lowest_, low);
    highest_ = evaluatedPoints_.size() == 1 ? high : std::max(highest_, high);
    if (Clock::now() - lastFlush_ >= kFlushInterval)
        flush();
}

void OptimiserChart::flush() {
    lastFlush_ = Clock::now();
    // Equal counts mean nothing new has arrived. This also covers an empty list, on which back()
    // must not be called.
    if (evaluatedPoints_.size() == evaluated_->count())
        return;
    // The axes move only when a point falls outside them, and then with room to spare.
    const double lastIteration = evaluatedPoints_.back().x();
    if (lastIteration >= iterationAxis_->max()) {
        // Doubling keeps rescaling rare: point 12 on an axis ending at 12 gives 0 to 24 before
        // rounding.
        iterationAxis_->setRange(0, 2 * lastIteration);
        iterationAxis_->applyNiceNumbers();
    }
    // A point on the axis's edge is drawn cut in half: the points keep a twentieth of the
    // axis clear at either end.
    const double clear = (objectiveAxis_->max() - objectiveAxis_->min()) / 20;
    // The first flush fits the axis to the data in place of the 0 to 1000 set by the reset, on
    // which the clear strip is 50.
    if (evaluated_->count() == 0 || lowest_ < objectiveAxis_->min() + clear ||
        highest_ > objectiveAxis_->max() - clear) {
        // Limits of 400 and 800 give a margin of 100 and a range of 300 to 900. The minimum of 1
        // keeps equal limits from giving an axis of no height.
        const double margin = std::max(1.0, (highest_ - lowest_) * 0.25);
        objectiveAxis_->setRange(lowest_ - margin, highest_ + margin);
        objectiveAxis_->applyNiceNumbers();
    }
    evaluated_->replace(evaluatedPoints_);
    current_->replace(currentPoints_);
}
