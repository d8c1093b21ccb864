// The search as it goes: the objective of every evaluated configuration and the objective of
// the current (accepted) configuration, against the configuration number.
#pragma once

#include <QChartView>

#include <cstdint>

class QLineSeries;
class QScatterSeries;
class QValueAxis;

class OptimiserChart : public QChartView {
public:
    explicit OptimiserChart(QWidget* parent = nullptr);

    // Empty, with room for the configurations a run plans to evaluate.
    void reset(int32_t configurations);
    void addEvaluation(int32_t iteration, int32_t objective, int32_t currentObjective);

    QScatterSeries* evaluated() const { return evaluated_; }
    QLineSeries* current() const { return current_; }

private:
    QScatterSeries* evaluated_;
    QLineSeries* current_;
    QValueAxis* iterationAxis_;
    QValueAxis* objectiveAxis_;
    double lowest_ = 0;
    double highest_ = 0;
};
