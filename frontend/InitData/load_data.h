// The load-data window: run sheets, single lots and lot-status files for a freshly
// initialised model. Shown modally by the main window's "Load lots" button.
#pragma once

#include "engine_api.h"

#include <QDialog>

class TLoadData : public QDialog {
public:
    explicit TLoadData(QWidget* parent = nullptr);

    // The engine the window calls; nullptr while none is bound.
    void setEngine(const EngineApi* engine) { engine_ = engine; }

private:
    const EngineApi* engine_ = nullptr;
};
