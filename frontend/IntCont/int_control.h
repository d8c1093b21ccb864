// The interactive control panel: queries and changes the engine's model between simulation
// intervals, and prepares a new lot for the next one. The main window enables and disables
// its buttons to follow the state of a run.
#pragma once

#include "dialogs.h"
#include "engine_connection.h"
#include "int_control_logic.h"

#include <QWidget>

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace platform {
class HelpWindow;
}

class TInt_control : public QWidget {
public:
    // The program's one help window, shown for F1 here too; until set, the window has its own.
    void setHelpWindow(platform::HelpWindow* help) { help_ = help; }
    // `folder` is the program's folder, where the help file is.
    TInt_control(const QString& folder, platform::Dialogs& dialogs, QWidget* parent = nullptr);
    ~TInt_control() override;

    // The connection the operations call through; while it is missing or holds no engine the
    // operations do nothing.
    void setConnection(EngineConnection* connection);

    // Receives the new-lot command that NewLotButtonClick built; the main window keeps it as
    // its pending lot command.
    std::function<void(const std::string&)> onNewLotCommand;

    // Operations
    void BuffSizeButtonClick();
    void WipSetButtonClick();
    void FindLotButtonClick();
    void ChangePrioButtonClick();
    void StoreLotButtonClick();
    void RetLotButtonClick();
    void AveUseButtonClick();
    void IndUseButtonClick();
    void SetMaintButtonClick();
    void GetProdButtonClick();
    void SetStopButtonClick();
    void AddMachButtonClick();
    void NewLotButtonClick();
    void ModeEditChange();

    void showHelp();

    static constexpr int kHelpContext = 13;

    // "New lot"
    QGroupBox* NewLotGroup;
    QLabel* ProcessLabel;
    QLineEdit* Edit3;
    QLabel* ProductLabel;
    QLineEdit* Edit4;
    QLabel* WafersLabel;
    QLineEdit* Edit5;
    QLabel* PriorityLabel;
    QLineEdit* Edit6;
    QLabel* StepLabel;
    QLineEdit* Edit7;
    QLabel* FlowLabel;
    QLineEdit* Edit8;
    QPushButton* NewLotButton;
    // "Buffer"
    QGroupBox* BufferGroup;
    QLabel* BufInLabel;
    QLineEdit* Buf_in;
    QLabel* BufOutLabel;
    QLineEdit* Buffer_out;
    QPushButton* BuffSizeButton;
    // "WIP"
    QGroupBox* WipGroup;
    QLineEdit* WIP_in;
    QPushButton* WipSetButton;
    // "Find Lot"
    QGroupBox* FindLotGroup;
    QLabel* LotInLabel;
    QLineEdit* Lot_in;
    QLabel* LotOutLabel;
    QLineEdit* Lot_Out;
    QPushButton* FindLotButton;
    // "Change Priority"
    QGroupBox* PrioGroup;
    QLabel* PrioLotLabel;
    QLineEdit* PrioLotInEdit;
    QLabel* PrioLabel;
    QLineEdit* PrioInEdit;
    QPushButton* ChangePrioButton;
    // "Store Lot"
    QGroupBox* StoreLotGroup;
    QLabel* StoreLotLabel;
    QLineEdit* StoreLotEdit;
    QPushButton* StoreLotButton;
    // "Retrieve Lot"
    QGroupBox* RetLotGroup;
    QLineEdit* RetLotEdit;
    QPushButton* RetLotButton;
    // "Toolset Usage"
    QGroupBox* AveUseGroup;
    QLabel* AveToolLabel;
    QLineEdit* AveToolEdit;
    QLabel* AveOutLabel;
    QLineEdit* AveOutEdit;
    QPushButton* AveUseButton;
    // "Machine Usage"
    QGroupBox* IndUseGroup;
    QLabel* IndToolLabel;
    QLineEdit* IndToolEdit;
    QLabel* IndMacLabel;
    QLineEdit* IndMacEdit;
    QLabel* IndOutLabel;
    QLineEdit* IndOutEdit;
    QPushButton* IndUseButton;
    // "Machine downtime"
    QGroupBox* MaintGroup;
    QLabel* MaintToolLabel;
    QLineEdit* MaintToolEdit;
    QLabel* MaintMachLabel;
    QLineEdit* MaintMachEdit;
    QLineEdit* MaintTimeEdit;
    QPushButton* SetMaintButton;
    // "Product Status"
    QGroupBox* ProdGroup;
    QLabel* ProdLabel;
    QLineEdit* ProdInEdit;
    QPushButton* GetProdButton;
    // "Get output lots"
    QGroupBox* OutputGroup;
    QPushButton* Get_OutputButton;
    // "Stop Simulation "
    QGroupBox* StopGroup;
    QLabel* StopLotLabel;
    QLineEdit* StopLotEdit;
    QLabel* StopStepLabel;
    QLineEdit* StopStepEdit;
    QLabel* ModeLabel;
    QLineEdit* ModeEdit;
    QPushButton* SetStopButton;
    // "New machine count"
    QGroupBox* AddMachGroup;
    QLabel* MachNoLabel;
    QLineEdit* mach_no;
    QLabel* NoToolsLabel;
    QLineEdit* no_tools;
    QPushButton* AddMachButton;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls();
    bool connected() const;
    // The fields' integer values in argument order, or nullopt after telling the user which
    // field did not convert.
    std::optional<std::vector<int32_t>> read(intcont::Operation operation,
                                             std::initializer_list<const QLineEdit*> fields);
    void relabel(QLabel* label, QLineEdit* edit, const QString& text);

    platform::Dialogs& dialogs_;
    QString helpFile_;
    EngineConnection* connection_ = nullptr;
    bool buffSizeHintShown_ = false;
    platform::HelpWindow* help_ = nullptr;
};
