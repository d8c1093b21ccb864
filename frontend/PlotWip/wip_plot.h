// The WIP chart of a monitored run: one point per Simulate step.
#pragma once

#include <QWidget>

#include <cstdint>

class TWipPlot : public QWidget {
public:
    explicit TWipPlot(QWidget* parent = nullptr);

    // The main window gets the input focus back through this after InitPlot.
    QWidget* mainWindow = nullptr;

    void InitPlot(const int32_t& totalSimulationTime);
    void SetWip(const int32_t& time, const int32_t& wip);
    void ResetPlot();
};
