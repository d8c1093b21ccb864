/*
 * Connects the widgets of a control panel to engine calls and shows what comes back. The handlers
 * that call the engine stop while none is loaded, convert their fields through read, then make the
 * call while an EngineConnection::Call object is alive. read leaves the conversion to
 * intcont::readFields and reports a failure in a dialog, so a handler that gets nullopt just
 * returns. The new-lot handler instead joins its raw texts into a command and passes it to the
 * onNewLotCommand callback.
 */
#include "int_control.h"

#include "common/clear_window_place.h"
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
// A line edit's frame and text margins on both sides.
constexpr int kFieldMargins = 12;

// Texts cross to the engine as 8-bit text, the same encoding the main window uses.
std::string localEightBit(const QString& text) {
    return text.toLocal8Bit().toStdString();
}

// Inverse of localEightBit, for messages that may quote a field's text: decoding them as UTF-8
// would garble non-ASCII input where the system's encoding differs.
QString fromEngineText(const std::string& text) {
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

// The panel keeps dialogs by reference, so it must outlive the panel. createControls has to run
// before the connects, because setupUi creates the buttons they name; connecting ModeEdit
// afterwards also keeps text set by the form from triggering ModeEditChange.
TInt_control::TInt_control(const QString& folder, platform::Dialogs& dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window), dialogs_(dialogs), helpFile_(QDir(folder).filePath(kHelpFile)) {
    setProperty(kKeepUncoveredProperty, true);
    createControls();
    // The designed size, larger where the system's font needs more.
    resize(size().expandedTo(minimumSizeHint()));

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
    setupUi(this);
    for (QLineEdit* edit : findChildren<QLineEdit*>()) {
        // Show a text wider than the field from its start, as typed.
        edit->setCursorPosition(0);
        // The hint an empty field shows is read whole, whatever the font.
        if (!edit->placeholderText().isEmpty()) {
            // Lifts any maximum width set in the form, which could otherwise be smaller than the
            // minimum computed next.
            edit->setMaximumWidth(QWIDGETSIZE_MAX);
            edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(edit->placeholderText()) +
                                  kFieldMargins);
        }
        // A field without a label of its own is named after its group.
        if (const auto* group = qobject_cast<const QGroupBox*>(edit->parentWidget());
            group && edit->accessibleName().isEmpty())
            edit->setAccessibleName(group->title().trimmed());
    }
    // Runs after the group titles are assigned, so a field with its own label ends up with the
    // label's text. The ampersand marks a keyboard mnemonic in Qt label text and is dropped:
    // "&Lot" becomes "Lot".
    for (QLabel* label : findChildren<QLabel*>())
        if (QWidget* field = label->buddy())
            field->setAccessibleName(QString(label->text()).remove(QLatin1Char('&')));
    // Its hint only appears once a run has enabled the button.
    BuffSizeButton->installEventFilter(this);
}

// The panel keeps the pointer without owning it. Pass nullptr before the connection is destroyed,
// since connected() dereferences it on each engine operation.
void TInt_control::setConnection(EngineConnection* connection) {
    connection_ = connection;
}

// The handlers test this before reading their fields, so without an engine a click shows no
// conversion error either.
bool TInt_control::connected() const {
    return connection_ != nullptr && connection_->loaded();
}

// Swallows tooltip requests for BuffSizeButton until it has been enabled once. The flag is never
// cleared, so the hint is still let through after the button is disabled again.
bool TInt_control::eventFilter(QObject* watched, QEvent* event) {
    if (watched == BuffSizeButton) {
        // Qt sends EnabledChange after switching the state, so isEnabled() already tells the new
        // one.
        if (event->type() == QEvent::EnabledChange && BuffSizeButton->isEnabled())
            buffSizeHintShown_ = true;
        if (event->type() == QEvent::ToolTip && !buffSizeHintShown_)
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TInt_control::showHelp() {
    if (!help_) {
        // Created on the first request when setHelpWindow supplied none, and reused after that.
        // The panel is its parent and so deletes it.
        help_ = new platform::HelpWindow(dialogs_, this);
        help_->setWindowFlag(Qt::Window);
    }
    help_->showContext(helpFile_, kHelpContext);
}

// The order of the fields fixes the order of the values: {PrioLotInEdit, PrioInEdit} holding "12"
// and "3" yields {12, 3}. On success there is one value per field, so handlers index the vector
// without checking, up to the number of fields they listed.
std::optional<std::vector<int32_t>>
TInt_control::read(Operation operation, std::initializer_list<const QLineEdit*> fields) {
    std::vector<std::string> texts;
    texts.reserve(fields.size());
    for (const QLineEdit* field : fields)
        texts.push_back(localEightBit(field->text()));
    auto result = intcont::readFields(operation, texts);
    if (auto* values = std::get_if<std::vector<int32_t>>(&result))
        return std::move(*values);
    // Without a vector the variant holds a FieldError, so this get cannot throw.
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
    // The engine takes its arguments by pointer. v owns the integers and lives until the handler
    // returns, so the address stays valid during the call.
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
    // Special toolset numbers appear as words: 9998 is shown as "rdy", while 42 stays "42".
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
    // AveUse is a guarded operation: an unreadable field gives the fixed kCheckInputData text and
    // a Cancel button, not the message built from the input.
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
    // The values are matched by position only. Reordering this list without the arguments below
    // would swap them silently, since each is an int32_t.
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
    // Declared outside the block so that it outlives the Call object, which is destroyed before a
    // message box can open.
    int32_t result = 0;
    {
        const EngineConnection::Call call(*connection_);
        result = connection_->api()._Corvex_MachineCount(&(*v)[0], &(*v)[1]);
    }
    // Only this value, -2, is reported; other results leave the panel unchanged.
    if (result == intcont::kNotAvailable)
        dialogs_.message(platform::DialogKind::Warning, QStringLiteral("Warning"),
                         QString::fromLatin1(intcont::kFunctionNotAvailable),
                         {platform::DialogButton::Ok});
}

// Needs no engine connection, because it only hands on text. The six strings own the bytes that
// NewLotFields merely views, so they have to live until newLotCommand returns.
void TInt_control::NewLotButtonClick() {
    const std::string process = localEightBit(Edit3->text());
    const std::string product = localEightBit(Edit4->text());
    const std::string wafers = localEightBit(Edit5->text());
    const std::string priority = localEightBit(Edit6->text());
    const std::string step = localEightBit(Edit7->text());
    const std::string flow = localEightBit(Edit8->text());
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
    // Reached only when the command fits; after one that is too long the button stays enabled, so
    // the user can shorten the fields and try again.
    NewLotButton->setEnabled(false);
}

// Changes both texts together: the accessible name was copied once in createControls and does not
// follow the label by itself.
void TInt_control::relabel(QLabel* label, QLineEdit* edit, const QString& text) {
    label->setText(text);
    edit->setAccessibleName(text);
}

// Runs on each change of the text, so a partly typed mode is converted too. Typing 3 changes the
// labels to "Tool" and "Size"; 4 has no labels and leaves the current ones.
void TInt_control::ModeEditChange() {
    const auto v = read(Operation::SetStop, {ModeEdit});
    if (!v)
        return;
    if (const auto labels = intcont::stopLabels((*v)[0])) {
        relabel(StopLotLabel, StopLotEdit, QString::fromLatin1(labels->lot));
        relabel(StopStepLabel, StopStepEdit, QString::fromLatin1(labels->step));
    }
}
