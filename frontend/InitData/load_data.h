// The load-data window: run sheets, single lots and lot-status files for a freshly
// initialised model. Shown modally by the main window's "Load lots" button.
#pragma once

#include "dialogs.h"
#include "engine_connection.h"
#include "lot_status.h"

#include <QDialog>

#include <functional>
#include <optional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QShowEvent;

namespace platform {
class HelpWindow;
}

class TLoadData : public QDialog {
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

    // "Load Run Sheet"
    QGroupBox* RunSheetGroup;
    QLabel* ProcLabel;
    QLineEdit* ProcEdit;
    QPushButton* InitDataButton;
    QCheckBox* SaveOutBox;
    // The lot row, left to right
    QLabel* New_lot;
    QLabel* Label3;
    QLineEdit* Edit3;
    QLabel* Label4;
    QLineEdit* Edit4;
    QLabel* Label8;
    QLineEdit* Edit8;
    QLabel* Label5;
    QLineEdit* Edit5;
    QLabel* Label6;
    QLineEdit* Edit6;
    QLabel* Label7;
    QLineEdit* Edit7;
    QLabel* Label2;
    QLineEdit* Edit2;
    QLabel* Label1;
    QLineEdit* Edit1;
    QPushButton* NewLotButton;
    // Lot-status file
    QLabel* FabLogLabel;
    QPushButton* FabLogButton;
    QPushButton* CloseButton;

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
    platform::HelpWindow* help_ = nullptr;
};
