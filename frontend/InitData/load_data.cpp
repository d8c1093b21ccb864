/*
 * Runs the dialog that hands run sheets and lots to the engine. Each button handler first checks
 * the connection, then turns text into numbers, and calls the engine when the conversion has
 * succeeded. Typed lots and lots from a status file meet in loadLot(), and file lots are also
 * shown in the edit fields on their way. Failures end in message boxes, successes in the New_lot
 * text.
 */
#include "load_data.h"

#include "common/clear_window_place.h"
#include "convert.h"
#include "help_window.h"
#include "text_file.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>

#include <array>

namespace {

const QString kHelpFile = QStringLiteral("CORVEXSTART.hlp");
const QString kCheckInputData = QStringLiteral("Check input data!");

// Field texts reach the conversions as the 8-bit text the engine side uses.
std::string fieldText(const QLineEdit* edit) {
    return edit->text().toLocal8Bit().toStdString();
}

} // namespace

TLoadData::TLoadData(platform::Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), OpenDialog1{QStringLiteral("lstat"), QStringLiteral("corvex_0.lstat"),
                                   QStringLiteral("*.lstat (*.lstat);;all files (*.*)")},
      dialogs_(dialogs) {
    // Has to come before the connects, since the button pointers are set by setupUi().
    createControls();
    // The designed size, larger where the system's font needs more.
    resize(size().expandedTo(minimumSizeHint()));

    connect(InitDataButton, &QPushButton::clicked, this, &TLoadData::InitDataButtonClick);
    connect(NewLotButton, &QPushButton::clicked, this, &TLoadData::NewLotButtonClick);
    connect(FabLogButton, &QPushButton::clicked, this, &TLoadData::FabLogButtonClick);
    connect(CloseButton, &QPushButton::clicked, this, &TLoadData::CloseButtonClick);
    auto* help = new QShortcut(QKeySequence::HelpContents, this);
    connect(help, &QShortcut::activated, this, &TLoadData::showHelp);
}

TLoadData::~TLoadData() = default;

void TLoadData::createControls() {
    setupUi(this);
    // A field is read by its label's name.
    for (QLabel* label : findChildren<QLabel*>())
        if (QWidget* field = label->buddy())
            field->setAccessibleName(label->text());
}

void TLoadData::showEvent(QShowEvent* event) {
    // A spontaneous event comes from the window system, for example on restoring a minimised
    // window; the window then stays where the user left it.
    if (!event->spontaneous()) {
        // Beside the main window and the panel rather than over them.
        resize(moveClearOfOtherWindows(*this, placed_, size(), minimumSizeHint()));
    }
    FormShow();
    QDialog::showEvent(event);
}

// Resets the result text and the run-sheet number; the fields of a single lot keep what they held.
void TLoadData::FormShow() {
    New_lot->setText(QStringLiteral("New lot"));
    ProcEdit->clear();
}

// A connection can be set and still hold no engine, so both are asked before any call goes through
// it.
bool TLoadData::connected() const {
    return connection_ != nullptr && connection_->loaded();
}

// Anything other than a comma counts as a point, so the parsing rules have just two cases to
// handle.
char TLoadData::decimalSeparator() {
    return QLocale().decimalPoint() == QStringLiteral(",") ? ',' : '.';
}

void TLoadData::showErrorBox(const QString& text) {
    dialogs_.message(platform::DialogKind::Error, QStringLiteral("Error"), text,
                     {platform::DialogButton::Cancel});
}

void TLoadData::InitDataButtonClick() {
    if (!connected())
        return;
    const std::optional<int32_t> process = convert::toInt32(fieldText(ProcEdit));
    if (!process) {
        showErrorBox(kCheckInputData);
        return;
    }
    int32_t result = 0;
    {
        // The inner block ends the Call before an error box can open, so it is not held while the
        // user reads the message.
        const EngineConnection::Call call(*connection_);
        result = connection_->api()._Corvex_LoadRunSheet(&*process);
    }
    // Just -1 is reported as a failure; with any other result the window shows nothing.
    if (result == -1)
        showErrorBox(QStringLiteral("Could not load run sheet!"));
}

// Needs connected() to have been true, as the connection is used unchecked here. The engine takes
// each value by address, so the save flag needs a variable of its own. The result is passed on as
// it is; callers take 1 or more as a lot number and anything lower as a refusal.
int32_t TLoadData::loadLot(const lotstatus::Lot& lot, int32_t statusFileNumber) {
    const uint8_t save = SaveOutBox->isChecked() ? 1 : 0;
    const EngineConnection::Call call(*connection_);
    return connection_->api()._Corvex_LoadLot(&lot.process, &lot.product, &lot.attribute,
                                              &lot.wafers, &lot.priority, &lot.step, &lot.startTime,
                                              &statusFileNumber, &lot.flowFactorX10, &save);
}

void TLoadData::NewLotButtonClick() {
    if (!connected())
        return;
    lotstatus::Lot lot;
    // Pairs each field with the member it fills. The fields are checked in this order and the
    // first bad one ends the attempt, before the engine has been called.
    const std::array<std::pair<const QLineEdit*, int32_t*>, 7> integers{{
        {Edit3, &lot.process},
        {Edit4, &lot.product},
        {Edit5, &lot.wafers},
        {Edit6, &lot.priority},
        {Edit7, &lot.step},
        {Edit8, &lot.attribute},
        {Edit1, &lot.startTime},
    }};
    for (const auto& [edit, value] : integers) {
        const std::optional<int32_t> number = convert::toInt32(fieldText(edit));
        if (!number) {
            showErrorBox(kCheckInputData);
            return;
        }
        *value = *number;
    }
    // The lot carries the flow factor in tenths: a typed 2.5 becomes 25.
    const std::optional<int32_t> flow =
        lotstatus::flowFactorTimes10(fieldText(Edit2), decimalSeparator());
    if (!flow) {
        showErrorBox(kCheckInputData);
        return;
    }
    lot.flowFactorX10 = *flow;
    // A typed lot belongs to no status file and passes 0 as the file number.
    const int32_t number = loadLot(lot, 0);
    if (number >= 1)
        New_lot->setText(QStringLiteral("Lot no \r%1\rloaded.").arg(number));
    else
        showErrorBox(QStringLiteral("Could not enter lot!"));
}

// Writes to the same fields NewLotButtonClick() reads, with the flow factor in the form it
// accepts: 25 becomes 2.5, or 2,5 where the system uses a comma. After a file the last lot handled
// stays in the fields.
void TLoadData::showLot(const lotstatus::Lot& lot) {
    Edit3->setText(QString::number(lot.process));
    Edit4->setText(QString::number(lot.product));
    Edit5->setText(QString::number(lot.wafers));
    Edit6->setText(QString::number(lot.priority));
    Edit7->setText(QString::number(lot.step));
    Edit8->setText(QString::number(lot.attribute));
    Edit1->setText(QString::number(lot.startTime));
    Edit2->setText(
        QString::fromStdString(lotstatus::flowFactorText(lot.flowFactorX10, decimalSeparator())));
}

void TLoadData::FabLogButtonClick() {
    if (!connected())
        return;
    // The callback may be unset; the empty folder then makes QDir use the program's current
    // directory.
    const QString folder = outputFolder ? outputFolder() : QString();
    const QString path = dialogs_.openFile(
        QStringLiteral("Open"), QDir(folder).filePath(OpenDialog1.fileName), OpenDialog1.filter);
    if (path.isEmpty())
        return;
    // The file is opened by its 8-bit name, so the path is put into the encoding Qt uses for file
    // names.
    const std::string file = QFile::encodeName(path).toStdString();
    const text::FileText text = text::readTextFile(file, lotstatus::kMaxFileBytes);
    if (!text.error.empty()) {
        dialogs_.message(platform::DialogKind::Error, QStringLiteral("Brindale"),
                         QString::fromLocal8Bit(text.error), {platform::DialogButton::Ok});
        return;
    }
    // The file is parsed as a whole before the first engine call. An error in it does not discard
    // the lots read ahead of the bad line, so these are still loaded below.
    const lotstatus::Reading reading =
        lotstatus::readLotStatus(text.text, file, decimalSeparator());
    for (const lotstatus::Lot& lot : reading.lots) {
        showLot(lot);
        // Each lot is a separate engine call. A refused lot brings up its own error box and the
        // loop goes on with the next one.
        const int32_t number = loadLot(lot, reading.statusFileNumber);
        if (number >= 1)
            New_lot->setText(QStringLiteral("Lot(s) no. 1 to %1 loaded.").arg(number));
        else
            showErrorBox(QStringLiteral("Could not enter lot!"));
    }
    // Comes after the loop, so the lots ahead of the bad line are already loaded when the user
    // sees the reason.
    if (!reading.error.empty())
        dialogs_.message(platform::DialogKind::Error, QStringLiteral("Brindale"),
                         QString::fromLocal8Bit(reading.error), {platform::DialogButton::Ok});
}

void TLoadData::CloseButtonClick() {
    close();
}

void TLoadData::showHelp() {
    // Built on the first request and kept for later ones. Qt::Window makes it a window of its own
    // although it is given the dialog as parent.
    if (!help_) {
        help_ = new platform::HelpWindow(dialogs_, this);
        help_->setWindowFlag(Qt::Window);
    }
    const QString file = QDir(QCoreApplication::applicationDirPath()).filePath(kHelpFile);
    help_->showContext(file, kHelpContext);
}
