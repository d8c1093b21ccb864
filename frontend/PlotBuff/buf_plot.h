// The toolset buffer gauges, one bar per toolset, fed by a monitored Simulate.
#pragma once

#include "PlotBuff/gauge_scale.h"

#include <QColor>
#include <QRect>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <vector>

class QLabel;
class GaugeBars;

class TBufPlot : public QWidget {
public:
    explicit TBufPlot(QWidget* parent = nullptr);

    void InitGauges(const int32_t& toolsetCount);
    void SetGauges(const std::array<int32_t, 256>& levels);
    void ResetGauges();
    void FormShow();

    QLabel* MinLabel;
    QLabel* MaxLabel;
    QLabel* Label1;

    // What bar i shows; the bars are painted by one widget, so they are not widgets themselves.
    struct Gauge {
        QString name;
        QRect geometry; // in the window
        int32_t maximum;
        int32_t position;
        QColor color;
    };
    int32_t gaugeCount() const { return scale_.bars(); }
    Gauge gauge(int32_t index) const;
    const gauges::GaugeScale& scale() const { return scale_; }
    // The number labels under the bars and the "Toolset" label, while the bars exist.
    const std::vector<QLabel*>& numberLabels() const { return numberLabels_; }
    QLabel* toolsetLabel() const { return toolsetLabel_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* makeLabel(const QString& text, int x, int y);
    QLabel* makeNumberLabel(int32_t bar);
    void removeGauges();

    gauges::GaugeScale scale_;
    std::array<int32_t, gauges::kMaxBars> positions_{};
    GaugeBars* bars_ = nullptr;
    std::vector<QLabel*> numberLabels_;
    QLabel* toolsetLabel_ = nullptr;
    bool placed_ = false;
};
