// The load-data window: run sheets, single lots and lot-status files for a freshly
// initialised model. Shown modally by the main window's "Load lots" button.
#pragma once

#include "dialogs.h"
#include "engine_connection.h"
#include "lot_status.h"
#include "ui_load_data.h"

#include <QDialog>

#include <functional>
#include <optional>

class QShowEvent;

namespace platform {
class HelpWindow;
}

// The controls are the form's (load_data.ui), named as the window names them.
class TLoadData : public QDialog, public Ui::TLoadData {
public:
    explicit TLoadData(platform::Dialogs& dialogs, QWidget* parent = nullptr);
    ~TLoadData() override;

    // The connection the window calls through; while it is missing or holds no engine the
    // operations do nothing.
    void setConnection(EngineConnection* connection) { connection_ = connection; }
    // The engine's output folder, where the lot-status files are; the open dialog starts there.
    std::function<QString()> outputFolder;

    void FormShow();
    void InitDataButtonClick();
    void NewLotButtonClick();
    void FabLogButtonClick();
    void CloseButtonClick();
    void showHelp();

    static constexpr int kHelpContext = 12;

    // What the open dialog is given.
    struct OpenDialog {
        QString defaultExt;
        QString fileName;
        QString filter;
    };
    const OpenDialog OpenDialog1;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void createControls();
    bool connected() const;
    // The system's decimal separator, as the flow-factor rules take it.
    static char decimalSeparator();
    void showLot(const lotstatus::Lot& lot);
    // Calls the engine; returns the lot number it gave.
    int32_t loadLot(const lotstatus::Lot& lot, int32_t statusFileNumber);
    void showErrorBox(const QString& text);

    platform::Dialogs& dialogs_;
    EngineConnection* connection_ = nullptr;
    bool placed_ = false;
    platform::HelpWindow* help_ = nullptr;
};
