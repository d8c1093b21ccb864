// The interactive control panel: queries and changes the engine's model between simulation
// intervals, and prepares a new lot for the next one. The main window enables and disables
// its buttons to follow the state of a run.
#pragma once

#include "dialogs.h"
#include "engine_connection.h"
#include "int_control_logic.h"
#include "ui_int_control.h"

#include <QWidget>

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class HelpWindow;
}

// The controls are the form's (int_control.ui), named as the window names them.
class TInt_control : public QWidget, public Ui::TInt_control {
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
