#include "int_control.h"

#include "common/clear_window_place.h"
#include "form_font.h"
#include "help_window.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>

#include <variant>

namespace {

using intcont::Operation;

const QString kAppCaption = QStringLiteral("Brindale");
const QString kHelpFile = QStringLiteral("CORVEXSTART.HLP");

// Texts cross to the engine as 8-bit text, the same encoding the main window uses.
std::string engineText(const QString& text) {
    return text.toLocal8Bit().toStdString();
}

QString fromEngineText(const std::string& text) {
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

QGroupBox* makeGroup(QWidget* parent, const char* name, const QString& caption, int x, int y, int w,
                     const QString& hint = {}) {
    auto* group = new QGroupBox(caption, parent);
    group->setObjectName(QString::fromLatin1(name));
    group->setGeometry(x, y, w, 73);
    group->setAccessibleName(caption);
    if (!hint.isEmpty()) {
        group->setToolTip(hint);
        group->setAccessibleDescription(hint);
    }
    return group;
}

QLabel* makeLabel(QGroupBox* group, const char* name, const QString& caption, int x, int y, int w) {
    auto* label = new QLabel(caption, group);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(x, y, w, 14);
    return label;
}

// A field with a label is named after the label; one without is named after its group.
QLineEdit* makeEdit(QGroupBox* group, const char* name, const QString& text, QLabel* label, int x,
                    int y, int w, int h = 21) {
    auto* edit = new QLineEdit(text, group);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setGeometry(x, y, w, h);
    // Show a text wider than the field from its start, as typed.
    edit->setCursorPosition(0);
    if (label) {
        label->setBuddy(edit);
        edit->setAccessibleName(label->text());
    } else {
        edit->setAccessibleName(group->title().trimmed());
    }
    return edit;
}

// An output field: read-only and out of the Tab order, until a run may make it editable.
void showOnly(QLineEdit* edit) {
    edit->setReadOnly(true);
    edit->setFocusPolicy(Qt::ClickFocus);
}

QPushButton* makeButton(QGroupBox* group, const char* name, const QString& caption, int x, int y,
                        int w, int h = 23, const QString& hint = {}) {
    auto* button = new QPushButton(caption, group);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(x, y, w, h);
    button->setAccessibleName(caption);
    if (!hint.isEmpty()) {
        button->setToolTip(hint);
        button->setAccessibleDescription(hint);
    }
    button->setEnabled(false);
    return button;
}

} // namespace

TInt_control::TInt_control(const QString& folder, platform::Dialogs& dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window), dialogs_(dialogs), helpFile_(QDir(folder).filePath(kHelpFile)) {
    setObjectName(QStringLiteral("Int_control"));
    setProperty(kKeepUncoveredProperty, true);
    setWindowTitle(QStringLiteral("Corvex Interactive Control"));
    setFont(formFont(8));
    resize(489, 444);
    setProperty("helpContext", kHelpContext);
    createControls();

    connect(NewLotButton, &QPushButton::clicked, this, &TInt_control::NewLotButtonClick);
    connect(BuffSizeButton, &QPushButton::clicked, this, &TInt_control::BuffSizeButtonClick);
    connect(WipSetButton, &QPushButton::clicked, this, &TInt_control::WipSetButtonClick);
    connect(FindLotButton, &QPushButton::clicked, this, &TInt_control::FindLotButtonClick);
    connect(ChangePrioButton, &QPushButton::clicked, this, &TInt_control::ChangePrioButtonClick);
    connect(StoreLotButton, &QPushButton::clicked, this, &TInt_control::StoreLotButtonClick);
    connect(RetLotButton, &QPushButton::clicked, this, &TInt_control::RetLotButtonClick);
    connect(AveUseButton, &QPushButton::clicked, this, &TInt_control::AveUseButtonClick);
    connect(IndUseButton, &QPushButton::clicked, this, &TInt_control::IndUseButtonClick);
    connect(SetMaintButton, &QPushButton::clicked, this, &TInt_control::SetMaintButtonClick);
    connect(GetProdButton, &QPushButton::clicked, this, &TInt_control::GetProdButtonClick);
    connect(SetStopButton, &QPushButton::clicked, this, &TInt_control::SetStopButtonClick);
    connect(AddMachButton, &QPushButton::clicked, this, &TInt_control::AddMachButtonClick);
    // Get_OutputButton has no action here; the main window binds it.
    connect(ModeEdit, &QLineEdit::textChanged, this, &TInt_control::ModeEditChange);

    auto* help = new QShortcut(QKeySequence::HelpContents, this);
    connect(help, &QShortcut::activated, this, &TInt_control::showHelp);
}

TInt_control::~TInt_control() = default;

void TInt_control::createControls() {
    // Columns of the group grid; the narrower groups sit in the second, narrower column.
    constexpr int kCol[] = {8, 128, 240, 360};
    constexpr int kRow[] = {96, 176, 256, 336};
    constexpr int kWide = 113;
    constexpr int kNarrow = 105;

    NewLotGroup = makeGroup(this, "NewLotGroup", QStringLiteral("New lot"), 8, 16, 401);
    // Columns sized to their captions, so that "No. Wafers" and "Flow factor" stay readable.
    const auto newLotField = [this](int x, int w, const char* labelName, const QString& caption,
                                    const char* name, const QString& text, QLabel*& label) {
        label = makeLabel(NewLotGroup, labelName, caption, x, 16, w + 4);
        return makeEdit(NewLotGroup, name, text, label, x, 32, w);
    };
    Edit3 = newLotField(8, 44, "ProcessLabel", QStringLiteral("Process"), "Edit3",
                        QStringLiteral("512"), ProcessLabel);
    Edit4 = newLotField(58, 44, "ProductLabel", QStringLiteral("Product"), "Edit4",
                        QStringLiteral("1"), ProductLabel);
    Edit5 = newLotField(108, 60, "WafersLabel", QStringLiteral("No. Wafers"), "Edit5",
                        QStringLiteral("25"), WafersLabel);
    Edit6 = newLotField(174, 48, "PriorityLabel", QStringLiteral("Priority"), "Edit6",
                        QStringLiteral("0"), PriorityLabel);
    Edit7 = newLotField(228, 40, "StepLabel", QStringLiteral("Step"), "Edit7", QStringLiteral("0"),
                        StepLabel);
    Edit7->setToolTip(QStringLiteral("To fill fab start lot with step no.:"));
    Edit7->setAccessibleDescription(Edit7->toolTip());
    Edit8 = newLotField(274, 60, "FlowLabel", QStringLiteral("Flow factor"), "Edit8",
                        QStringLiteral("0.0"), FlowLabel);
    NewLotButton = makeButton(NewLotGroup, "NewLotButton", QStringLiteral("Enter"), 342, 31, 52, 23,
                              QStringLiteral("Enter new lot with lefthand parameters"));

    // Groups with up to two fields: label above field, button on the right.
    BufferGroup = makeGroup(this, "BufferGroup", QStringLiteral("Buffer"), kCol[0], kRow[0], kWide,
                            QStringLiteral("Get number of lots in toolset buffer"));
    BufInLabel = makeLabel(BufferGroup, "BufInLabel", QStringLiteral("No."), 6, 16, 32);
    Buf_in = makeEdit(BufferGroup, "Buf_in", QStringLiteral("0"), BufInLabel, 6, 32, 31);
    BufOutLabel = makeLabel(BufferGroup, "BufOutLabel", QStringLiteral("Lots"), 40, 16, 32);
    Buffer_out = makeEdit(BufferGroup, "Buffer_out", QStringLiteral("0"), BufOutLabel, 40, 32, 31);
    showOnly(Buffer_out);
    BuffSizeButton = makeButton(
        BufferGroup, "BuffSizeButton", QStringLiteral("Get"), 75, 31, 33, 23,
        QStringLiteral("Get buffer size or Enter bottleneck buffer and maximum control count"));
    // Its hint only appears once a run has enabled the button.
    BuffSizeButton->installEventFilter(this);

    WipGroup = makeGroup(this, "WipGroup", QStringLiteral("WIP"), kCol[1], kRow[0], kNarrow,
                         QStringLiteral("Change WIP"));
    WIP_in = makeEdit(WipGroup, "WIP_in", QStringLiteral("0"), nullptr, 6, 32, 44);
    WipSetButton = makeButton(WipGroup, "WipSetButton", QStringLiteral("Set"), 56, 31, 42);

    FindLotGroup = makeGroup(this, "FindLotGroup", QStringLiteral("Find Lot"), kCol[2], kRow[0],
                             kWide, QStringLiteral("Find current toolset for lot no.:"));
    LotInLabel = makeLabel(FindLotGroup, "LotInLabel", QStringLiteral("No."), 6, 16, 32);
    Lot_in = makeEdit(FindLotGroup, "Lot_in", QStringLiteral("1"), LotInLabel, 6, 32, 31);
    LotOutLabel = makeLabel(FindLotGroup, "LotOutLabel", QStringLiteral("Tool"), 40, 16, 32);
    Lot_Out = makeEdit(FindLotGroup, "Lot_Out", QString(), LotOutLabel, 40, 32, 31);
    showOnly(Lot_Out);
    FindLotButton = makeButton(FindLotGroup, "FindLotButton", QStringLiteral("Find"), 75, 31, 33);

    PrioGroup = makeGroup(this, "PrioGroup", QStringLiteral("Change Priority"), kCol[3], kRow[0],
                          kWide, QStringLiteral("Change lot priority"));
    PrioLotLabel = makeLabel(PrioGroup, "PrioLotLabel", QStringLiteral("Lot"), 6, 16, 32);
    PrioLotInEdit =
        makeEdit(PrioGroup, "PrioLotInEdit", QStringLiteral("1"), PrioLotLabel, 6, 32, 31);
    PrioLabel = makeLabel(PrioGroup, "PrioLabel", QStringLiteral("Prio"), 40, 16, 32);
    PrioInEdit = makeEdit(PrioGroup, "PrioInEdit", QStringLiteral("0"), PrioLabel, 40, 32, 31);
    ChangePrioButton = makeButton(PrioGroup, "ChangePrioButton", QStringLiteral("Set"), 75, 31, 33);

    StoreLotGroup = makeGroup(this, "StoreLotGroup", QStringLiteral("Store Lot"), kCol[0], kRow[1],
                              kWide, QStringLiteral("Store lot to central buffer"));
    StoreLotLabel = makeLabel(StoreLotGroup, "StoreLotLabel", QStringLiteral("No."), 6, 16, 40);
    StoreLotEdit =
        makeEdit(StoreLotGroup, "StoreLotEdit", QStringLiteral("0"), StoreLotLabel, 6, 32, 50);
    StoreLotButton =
        makeButton(StoreLotGroup, "StoreLotButton", QStringLiteral("Store"), 62, 31, 45);

    RetLotGroup = makeGroup(this, "RetLotGroup", QStringLiteral("Retrieve Lot"), kCol[1], kRow[1],
                            kNarrow, QStringLiteral("Retrieve lot from central buffer"));
    RetLotEdit = makeEdit(RetLotGroup, "RetLotEdit", QStringLiteral("0"), nullptr, 6, 32, 44);
    RetLotButton = makeButton(RetLotGroup, "RetLotButton", QStringLiteral("Ret."), 56, 31, 42);

    AveUseGroup =
        makeGroup(this, "AveUseGroup", QStringLiteral("Toolset Usage"), kCol[2], kRow[1], kWide);
    AveToolLabel = makeLabel(AveUseGroup, "AveToolLabel", QStringLiteral("Tool"), 6, 16, 32);
    AveToolEdit =
        makeEdit(AveUseGroup, "AveToolEdit", QStringLiteral("0"), AveToolLabel, 6, 32, 31);
    AveOutLabel = makeLabel(AveUseGroup, "AveOutLabel", QStringLiteral("%"), 40, 16, 32);
    AveOutEdit = makeEdit(AveUseGroup, "AveOutEdit", QString(), AveOutLabel, 40, 32, 31);
    showOnly(AveOutEdit);
    AveUseButton = makeButton(AveUseGroup, "AveUseButton", QStringLiteral("Get"), 75, 31, 33);

    // Groups with three fields: three columns, button below on the right.
    IndUseGroup =
        makeGroup(this, "IndUseGroup", QStringLiteral("Machine Usage"), kCol[3], kRow[1], kWide);
    IndToolLabel = makeLabel(IndUseGroup, "IndToolLabel", QStringLiteral("Tool"), 6, 14, 32);
    IndToolEdit =
        makeEdit(IndUseGroup, "IndToolEdit", QStringLiteral("0"), IndToolLabel, 6, 28, 31, 20);
    IndMacLabel = makeLabel(IndUseGroup, "IndMacLabel", QStringLiteral("Mac"), 40, 14, 32);
    IndMacEdit =
        makeEdit(IndUseGroup, "IndMacEdit", QStringLiteral("0"), IndMacLabel, 40, 28, 31, 20);
    IndOutLabel = makeLabel(IndUseGroup, "IndOutLabel", QStringLiteral("%"), 74, 14, 32);
    IndOutEdit = makeEdit(IndUseGroup, "IndOutEdit", QString(), IndOutLabel, 74, 28, 33, 20);
    showOnly(IndOutEdit);
    IndUseButton = makeButton(IndUseGroup, "IndUseButton", QStringLiteral("Get"), 62, 50, 45, 20);

    MaintGroup =
        makeGroup(this, "MaintGroup", QStringLiteral("Machine downtime"), kCol[0], kRow[2], kWide);
    MaintToolLabel = makeLabel(MaintGroup, "MaintToolLabel", QStringLiteral("Tool"), 6, 14, 32);
    MaintToolEdit =
        makeEdit(MaintGroup, "MaintToolEdit", QStringLiteral("0"), MaintToolLabel, 6, 28, 31, 20);
    MaintMachLabel = makeLabel(MaintGroup, "MaintMachLabel", QStringLiteral("Mach"), 40, 14, 32);
    MaintMachEdit =
        makeEdit(MaintGroup, "MaintMachEdit", QStringLiteral("0"), MaintMachLabel, 40, 28, 31, 20);
    // The greyed hint asks for the time; the field has no label of its own.
    MaintTimeEdit = makeEdit(MaintGroup, "MaintTimeEdit", QString(), nullptr, 74, 28, 33, 20);
    MaintTimeEdit->setPlaceholderText(QStringLiteral("Time?"));
    SetMaintButton =
        makeButton(MaintGroup, "SetMaintButton", QStringLiteral("Set"), 62, 50, 45, 20);

    ProdGroup =
        makeGroup(this, "ProdGroup", QStringLiteral("Product Status"), kCol[1], kRow[2], kNarrow);
    ProdLabel = makeLabel(ProdGroup, "ProdLabel", QStringLiteral("Product"), 6, 16, 48);
    ProdInEdit = makeEdit(ProdGroup, "ProdInEdit", QStringLiteral("0"), ProdLabel, 6, 32, 44);
    GetProdButton = makeButton(ProdGroup, "GetProdButton", QStringLiteral("Save"), 56, 31, 42);

    OutputGroup =
        makeGroup(this, "OutputGroup", QStringLiteral("Get output lots"), kCol[2], kRow[2], kWide);
    Get_OutputButton =
        makeButton(OutputGroup, "Get_OutputButton", QStringLiteral("Get"), 32, 31, 49);

    StopGroup = makeGroup(
        this, "StopGroup", QStringLiteral("Stop Simulation "), kCol[3], kRow[2], kWide,
        QStringLiteral(
            "Set stop mode, lot or process and step number where simulation shall halt."));
    StopLotLabel = makeLabel(StopGroup, "StopLotLabel", QStringLiteral("Lot"), 6, 14, 32);
    StopLotEdit =
        makeEdit(StopGroup, "StopLotEdit", QStringLiteral("1"), StopLotLabel, 6, 28, 31, 20);
    StopStepLabel = makeLabel(StopGroup, "StopStepLabel", QStringLiteral("Step"), 40, 14, 32);
    StopStepEdit =
        makeEdit(StopGroup, "StopStepEdit", QStringLiteral("1"), StopStepLabel, 40, 28, 31, 20);
    ModeLabel = makeLabel(StopGroup, "ModeLabel", QStringLiteral("Mde"), 74, 14, 32);
    ModeEdit = makeEdit(StopGroup, "ModeEdit", QStringLiteral("0"), ModeLabel, 74, 28, 33, 20);
    SetStopButton = makeButton(StopGroup, "SetStopButton", QStringLiteral("Set"), 62, 50, 45, 20);

    // Adding machines is not offered: the group stays hidden. It is not disabled as a whole,
    // so that the button keeps its own enabled state, which the main window switches.
    AddMachGroup = makeGroup(this, "AddMachGroup", QStringLiteral("New machine count"), kCol[0],
                             kRow[3], kWide, QStringLiteral("Only adding machines available"));
    MachNoLabel = makeLabel(AddMachGroup, "MachNoLabel", QStringLiteral("Tool"), 6, 16, 32);
    mach_no = makeEdit(AddMachGroup, "mach_no", QStringLiteral("0"), MachNoLabel, 6, 32, 31);
    NoToolsLabel = makeLabel(AddMachGroup, "NoToolsLabel", QStringLiteral("Mach."), 40, 16, 32);
    no_tools = makeEdit(AddMachGroup, "no_tools", QStringLiteral("1"), NoToolsLabel, 40, 32, 31);
    AddMachButton = makeButton(AddMachGroup, "AddMachButton", QStringLiteral("New"), 75, 31, 33);
    AddMachGroup->hide();
}

void TInt_control::setConnection(EngineConnection* connection) {
    connection_ = connection;
}

bool TInt_control::connected() const {
    return connection_ != nullptr && connection_->loaded();
}

bool TInt_control::eventFilter(QObject* watched, QEvent* event) {
    if (watched == BuffSizeButton) {
        if (event->type() == QEvent::EnabledChange && BuffSizeButton->isEnabled())
            buffSizeHintShown_ = true;
        if (event->type() == QEvent::ToolTip && !buffSizeHintShown_)
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TInt_control::showHelp() {
    if (!help_) {
        help_ = new platform::HelpWindow(dialogs_, this);
        help_->setWindowFlag(Qt::Window);
    }
    help_->showContext(helpFile_, kHelpContext);
}

std::optional<std::vector<int32_t>>
TInt_control::read(Operation operation, std::initializer_list<const QLineEdit*> fields) {
    std::vector<std::string> texts;
    texts.reserve(fields.size());
    for (const QLineEdit* field : fields)
        texts.push_back(engineText(field->text()));
    auto result = intcont::readFields(operation, texts);
    if (auto* values = std::get_if<std::vector<int32_t>>(&result))
        return std::move(*values);
    const auto& error = std::get<intcont::FieldError>(result);
    if (error.guarded)
        dialogs_.message(platform::DialogKind::Error, QStringLiteral("Error"),
                         fromEngineText(error.message), {platform::DialogButton::Cancel});
    else
        dialogs_.message(platform::DialogKind::Error, kAppCaption, fromEngineText(error.message),
                         {platform::DialogButton::Ok});
    return std::nullopt;
}

// Each operation converts its fields first, so that an unreadable one never reaches the
// engine, then makes its single call.

void TInt_control::BuffSizeButtonClick() {
    if (!connected())
        return;
    const auto v = read(Operation::BuffSize, {Buf_in});
    if (!v)
        return;
    const EngineConnection::Call call(*connection_);
    const int32_t size = connection_->api()._Corvex_GetBufferSize(&(*v)[0]);
    Buffer_out->setText(QString::number(size));
}

void TInt_control::WipSetButtonClick() {
    if (!connected())
        return;
    if (const auto v = read(Operation::WipSet, {WIP_in})) {
        const EngineConnection::Call call(*connection_);
        connection_->api()._Corvex_ChangeWip(&(*v)[0]);
    }
}

void TInt_control::FindLotButtonClick() {
    if (!connected())
        return;
    const auto v = read(Operation::FindLot, {Lot_in});
    if (!v)
        return;
    const EngineConnection::Call call(*connection_);
    const int32_t toolset = connection_->api()._Corvex_FindLot(&(*v)[0]);
    Lot_Out->setText(QString::fromStdString(intcont::findLotText(toolset)));
}

void TInt_control::ChangePrioButtonClick() {
    if (!connected())
        return;
    if (const auto v = read(Operation::ChangePrio, {PrioLotInEdit, PrioInEdit})) {
        const EngineConnection::Call call(*connection_);
        connection_->api()._Corvex_ChangePrio(&(*v)[0], &(*v)[1]);
    }
}

void TInt_control::StoreLotButtonClick() {
    if (!connected())
        return;
    if (const auto v = read(Operation::StoreLot, {StoreLotEdit})) {
        const EngineConnection::Call call(*connection_);
        connection_->api()._Corvex_StoreLot(&(*v)[0]);
    }
}

void TInt_control::RetLotButtonClick() {
    if (!connected())
        return;
    if (const auto v = read(Operation::RetLot, {RetLotEdit})) {
        const EngineConnection::Call call(*connection_);
        connection_->api()._Corvex_RetrieveLot(&(*v)[0]);
    }
}

void TInt_control::AveUseButtonClick() {
    if (!connected())
        return;
    const auto v = read(Operation::AveUse, {AveToolEdit});
    if (!v)
        return;
    const EngineConnection::Call call(*connection_);
    const int32_t usage = connection_->api()._Corvex_GetRecentBufAve(&(*v)[0]);
    AveOutEdit->setText(QString::number(usage));
}

void TInt_control::IndUseButtonClick() {
    if (!connected())
        return;
    const auto v = read(Operation::IndUse, {IndToolEdit, IndMacEdit});
    if (!v)
        return;
    const EngineConnection::Call call(*connection_);
    const int32_t usage = connection_->api()._Corvex_GetRecentBufInd(&(*v)[0], &(*v)[1]);
    IndOutEdit->setText(QString::number(usage));
}

void TInt_control::SetMaintButtonClick() {
    if (!connected())
        return;
    if (const auto v = read(Operation::SetMaint, {MaintToolEdit, MaintMachEdit, MaintTimeEdit})) {
        const EngineConnection::Call call(*connection_);
        connection_->api()._Corvex_SetMaintenance(&(*v)[0], &(*v)[1], &(*v)[2]);
    }
}

void TInt_control::GetProdButtonClick() {
    if (!connected())
        return;
    if (const auto v = read(Operation::GetProd, {ProdInEdit})) {
        const EngineConnection::Call call(*connection_);
        connection_->api()._Corvex_PrintProductStat(&(*v)[0]);
    }
}

void TInt_control::SetStopButtonClick() {
    if (!connected())
        return;
    if (const auto v = read(Operation::SetStop, {ModeEdit, StopLotEdit, StopStepEdit})) {
        const EngineConnection::Call call(*connection_);
        connection_->api()._Corvex_SetStop(&(*v)[0], &(*v)[1], &(*v)[2]);
    }
}

void TInt_control::AddMachButtonClick() {
    if (!connected())
        return;
    const auto v = read(Operation::AddMach, {mach_no, no_tools});
    if (!v)
        return;
    int32_t result = 0;
    {
        const EngineConnection::Call call(*connection_);
        result = connection_->api()._Corvex_MachineCount(&(*v)[0], &(*v)[1]);
    }
    if (result == intcont::kNotAvailable)
        dialogs_.message(platform::DialogKind::Warning, QStringLiteral("Warning"),
                         QString::fromLatin1(intcont::kFunctionNotAvailable),
                         {platform::DialogButton::Ok});
}

void TInt_control::NewLotButtonClick() {
    const std::string process = engineText(Edit3->text());
    const std::string product = engineText(Edit4->text());
    const std::string wafers = engineText(Edit5->text());
    const std::string priority = engineText(Edit6->text());
    const std::string step = engineText(Edit7->text());
    const std::string flow = engineText(Edit8->text());
    const std::string command =
        intcont::newLotCommand({process, product, wafers, priority, step, flow});
    // Cutting the command to fit would hand the engine a different lot than the one typed.
    if (!intcont::fitsCommandText(command)) {
        dialogs_.message(platform::DialogKind::Error, kAppCaption,
                         fromEngineText(intcont::lotCommandTooLongMessage(command.size())),
                         {platform::DialogButton::Ok});
        return;
    }
    if (onNewLotCommand)
        onNewLotCommand(command);
    NewLotButton->setEnabled(false);
}

void TInt_control::relabel(QLabel* label, QLineEdit* edit, const QString& text) {
    label->setText(text);
    edit->setAccessibleName(text);
}

void TInt_control::ModeEditChange() {
    const auto v = read(Operation::SetStop, {ModeEdit});
    if (!v)
        return;
    if (const auto labels = intcont::stopLabels((*v)[0])) {
        relabel(StopLotLabel, StopLotEdit, QString::fromLatin1(labels->lot));
        relabel(StopStepLabel, StopStepEdit, QString::fromLatin1(labels->step));
    }
}
