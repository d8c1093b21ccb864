#include "optimiser_chart.h"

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
    chart->addAxis(iterationAxis_, Qt::AlignBottom);
    chart->addAxis(objectiveAxis_, Qt::AlignLeft);
    for (QAbstractSeries* series :
         {static_cast<QAbstractSeries*>(evaluated_), static_cast<QAbstractSeries*>(current_)}) {
        series->attachAxis(iterationAxis_);
        series->attachAxis(objectiveAxis_);
    }
    setChart(chart);
    setRenderHint(QPainter::Antialiasing);
    reset(10);
}

void OptimiserChart::reset(int32_t configurations) {
    evaluated_->clear();
    current_->clear();
    iterationAxis_->setRange(0, std::max(configurations, 1));
    iterationAxis_->applyNiceNumbers();
    objectiveAxis_->setRange(0, 1000);
    objectiveAxis_->applyNiceNumbers();
    lowest_ = 0;
    highest_ = 0;
}

void OptimiserChart::addEvaluation(int32_t iteration, int32_t objective, int32_t currentObjective) {
    if (evaluated_->count() == 0) {
        lowest_ = std::min(objective, currentObjective);
        highest_ = std::max(objective, currentObjective);
    }
    evaluated_->append(iteration, objective);
    current_->append(iteration, currentObjective);
    lowest_ = std::min<double>({lowest_, double(objective), double(currentObjective)});
    highest_ = std::max<double>({highest_, double(objective), double(currentObjective)});
    const double margin = std::max(1.0, (highest_ - lowest_) * 0.05);
    if (iteration > iterationAxis_->max()) {
        iterationAxis_->setRange(0, iteration);
        iterationAxis_->applyNiceNumbers();
    }
    objectiveAxis_->setRange(lowest_ - margin, highest_ + margin);
    objectiveAxis_->applyNiceNumbers();
}
