// The toolset buffer gauges, one bar per toolset, fed by a monitored Simulate.
#pragma once

#include <QWidget>

#include <array>
#include <cstdint>

class TBufPlot : public QWidget {
public:
    explicit TBufPlot(QWidget* parent = nullptr);

    void InitGauges(const int32_t& toolsetCount);
    void SetGauges(const std::array<int32_t, 256>& levels);
    void ResetGauges();

private:
    int32_t toolsets_ = 0;
};
