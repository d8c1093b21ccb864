// The specialties window: tool-count optimisation and the bottleneck-control run. Shown by the
// main window's "Sim Special" button; its closing clears the main window's specialties-open
// flag through onClosed.
#pragma once

#include <QWidget>

#include <functional>

class TSimSpec : public QWidget {
public:
    explicit TSimSpec(QWidget* parent = nullptr);

    std::function<void()> onClosed;

protected:
    void closeEvent(QCloseEvent* event) override;
};
