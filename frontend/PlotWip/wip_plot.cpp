#include "wip_plot.h"

TWipPlot::TWipPlot(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("WipPlot"));
    setWindowTitle(QStringLiteral("Corvex Actual WIP"));
}

void TWipPlot::InitPlot(const int32_t& totalSimulationTime) {
    static_cast<void>(totalSimulationTime);
    show();
    if (mainWindow)
        mainWindow->activateWindow();
}

void TWipPlot::SetWip(const int32_t& time, const int32_t& wip) {
    static_cast<void>(time);
    static_cast<void>(wip);
}

void TWipPlot::ResetPlot() {
    hide();
}
