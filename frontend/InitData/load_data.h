// The load-data window: run sheets, single lots and lot-status files for a freshly
// initialised model. Shown modally by the main window's "Load lots" button.
#pragma once

#include "engine_connection.h"

#include <QDialog>

class TLoadData : public QDialog {
public:
    explicit TLoadData(QWidget* parent = nullptr);

    // The connection the window calls through.
    void setConnection(EngineConnection* connection) { connection_ = connection; }

private:
    EngineConnection* connection_ = nullptr;
};
