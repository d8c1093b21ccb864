// The search as it goes: the objective of every evaluated configuration and the objective of
// the current (accepted) configuration, against the configuration number.
#pragma once

#include <QChartView>
#include <QList>
#include <QPointF>

#include <chrono>
#include <cstdint>

class QLineSeries;
class QScatterSeries;
class QValueAxis;

class OptimiserChart : public QChartView {
public:
    explicit OptimiserChart(QWidget* parent = nullptr);

    // Empty, with room for the configurations a run plans to evaluate.
    void reset(int32_t configurations);
    // Every new point lays the whole series out again, so points reach the series at most a
    // few times a second; flush() hands over the rest.
    void addEvaluation(int32_t iteration, int32_t objective, int32_t currentObjective);
    void flush();

    QScatterSeries* evaluated() const { return evaluated_; }
    QLineSeries* current() const { return current_; }

private:
    using Clock = std::chrono::steady_clock;
    static constexpr Clock::duration kFlushInterval = std::chrono::milliseconds(250);

    QScatterSeries* evaluated_;
    QLineSeries* current_;
    QValueAxis* iterationAxis_;
    QValueAxis* objectiveAxis_;
    QList<QPointF> evaluatedPoints_;
    QList<QPointF> currentPoints_;
    Clock::time_point lastFlush_{};
    double lowest_ = 0;
    double highest_ = 0;
};
