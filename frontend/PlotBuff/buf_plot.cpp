#include "buf_plot.h"

TBufPlot::TBufPlot(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("BufPlot"));
    setWindowTitle(QStringLiteral("Corvex Toolset Buffers"));
}

void TBufPlot::InitGauges(const int32_t& toolsetCount) {
    toolsets_ = toolsetCount;
    show();
}

void TBufPlot::SetGauges(const std::array<int32_t, 256>& levels) {
    static_cast<void>(levels);
}

void TBufPlot::ResetGauges() {
    toolsets_ = 0;
    hide();
}
