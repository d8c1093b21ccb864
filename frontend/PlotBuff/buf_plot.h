// The toolset buffer gauges, one bar per toolset, fed by a monitored Simulate.
#pragma once

#include "PlotBuff/gauge_scale.h"

#include <QColor>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>

#include <array>
#include <cstdint>
#include <vector>

class QLabel;
class QScrollArea;
class GaugeBars;

class TBufPlot : public QWidget {
public:
    // Opens the help at the window's topic; F1 calls it.
    std::function<void()> showHelp;
    explicit TBufPlot(QWidget* parent = nullptr);

    void InitGauges(const int32_t& toolsetCount);
    // The least room the window takes beside the others: narrower ones scroll their bars.
    QSize smallestSize() const;
    void SetGauges(const std::array<int32_t, 256>& levels);
    void ResetGauges();
    void FormShow();

    QLabel* MinLabel;
    QLabel* MaxLabel;
    QLabel* Label1;

    // The tool-group names of toolsets 0, 1, ... for the bars' tooltips, kept until replaced;
    // a bar without a name is named by its number only.
    void setToolsetNames(std::vector<QString> names);
    QString toolTipOf(int32_t bar) const;
    const gauges::GaugeLayout& layout() const { return layout_; }

    // What bar i shows; the bars are painted by one widget, so they are not widgets themselves.
    struct Gauge {
        QString name;
        QRect geometry; // in the window, before any scrolling
        int32_t maximum;
        int32_t position;
        QColor color;
    };
    int32_t gaugeCount() const { return scale_.bars(); }
    Gauge gauge(int32_t index) const;
    const gauges::GaugeScale& scale() const { return scale_; }
    // The number labels under the bars (under every layout().numberEvery-th bar) and the
    // "Toolset" label, while the bars exist.
    const std::vector<QLabel*>& numberLabels() const { return numberLabels_; }
    QLabel* toolsetLabel() const { return toolsetLabel_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* makeLabel(const QString& text, int x, int y);
    QLabel* makeNumberLabel(QWidget* strip, int32_t bar);
    void removeGauges();
    // The bars, their numbers and the "Toolset" label in `layout`, in a window `height`
    // pixels high where they scroll.
    void buildGauges(const gauges::GaugeLayout& layout, int32_t height);

    gauges::GaugeScale scale_;
    std::array<int32_t, gauges::kMaxBars> positions_{};
    gauges::GaugeLayout layout_;
    std::vector<QString> names_;
    // The bars and their numbers; inside a scroll area where they do not fit the screen.
    QWidget* strip_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    GaugeBars* bars_ = nullptr;
    std::vector<QLabel*> numberLabels_;
    QLabel* toolsetLabel_ = nullptr;
    bool placed_ = false;
};
