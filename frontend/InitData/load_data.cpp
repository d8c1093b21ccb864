#include "load_data.h"

#include "convert.h"
#include "form_font.h"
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

#include <algorithm>
#include <array>

namespace {

const QString kHelpFile = QStringLiteral("CORVEXSTART.hlp");
const QString kCheckInputData = QStringLiteral("Check input data!");

QLabel* makeLabel(QWidget* parent, const char* name, const QString& caption, int x, int y, int w,
                  int h = 14) {
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(x, y, w, h);
    return label;
}

QLineEdit* makeEdit(QWidget* parent, const char* name, const QString& text, QLabel* label, int x,
                    int y, int w, const QString& hint = {}) {
    auto* edit = new QLineEdit(text, parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setGeometry(x, y, w, 21);
    label->setBuddy(edit);
    edit->setAccessibleName(label->text());
    if (!hint.isEmpty()) {
        edit->setToolTip(hint);
        edit->setAccessibleDescription(hint);
    }
    return edit;
}

QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption, int x, int y,
                        int w, const QString& hint = {}) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(x, y, w, 25);
    button->setAccessibleName(caption);
    button->setAutoDefault(false);
    if (!hint.isEmpty()) {
        button->setToolTip(hint);
        button->setAccessibleDescription(hint);
    }
    return button;
}

// Field texts reach the conversions as the 8-bit text the engine side uses.
std::string fieldText(const QLineEdit* edit) {
    return edit->text().toLocal8Bit().toStdString();
}

} // namespace

TLoadData::TLoadData(platform::Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), OpenDialog1{QStringLiteral("lstat"), QStringLiteral("corvex_0.lstat"),
                                   QStringLiteral("*.lstat (*.lstat);;all files (*.*)")},
      dialogs_(dialogs) {
    setObjectName(QStringLiteral("LoadData"));
    setWindowTitle(QStringLiteral("Corvex Load Data"));
    setFont(formFont(8));
    setProperty("helpContext", kHelpContext);
    createControls();

    connect(InitDataButton, &QPushButton::clicked, this, &TLoadData::InitDataButtonClick);
    connect(NewLotButton, &QPushButton::clicked, this, &TLoadData::NewLotButtonClick);
    connect(FabLogButton, &QPushButton::clicked, this, &TLoadData::FabLogButtonClick);
    connect(CloseButton, &QPushButton::clicked, this, &TLoadData::CloseButtonClick);
    auto* help = new QShortcut(QKeySequence::HelpContents, this);
    connect(help, &QShortcut::activated, this, &TLoadData::showHelp);
}

TLoadData::~TLoadData() = default;

void TLoadData::createControls() {
    // The window is 490 by 306 pixels with its frame.
    setFixedSize(482, 279);
    constexpr int kLeft = 12;

    RunSheetGroup = new QGroupBox(QStringLiteral("Load Run Sheet"), this);
    RunSheetGroup->setObjectName(QStringLiteral("RunSheetGroup"));
    RunSheetGroup->setGeometry(kLeft, 8, 185, 57);
    RunSheetGroup->setAccessibleName(RunSheetGroup->title());
    ProcLabel = makeLabel(RunSheetGroup, "ProcLabel", QStringLiteral("Process"), 10, 27, 46);
    ProcEdit = makeEdit(RunSheetGroup, "ProcEdit", {}, ProcLabel, 60, 23, 57);
    InitDataButton =
        makeButton(RunSheetGroup, "InitDataButton", QStringLiteral("Load"), 124, 21, 49);

    SaveOutBox = new QCheckBox(QStringLiteral("Save lots to output"), this);
    SaveOutBox->setObjectName(QStringLiteral("SaveOutBox"));
    SaveOutBox->setGeometry(224, 31, 170, 17);
    SaveOutBox->setToolTip(QStringLiteral("Save lot(s) loaded to *.out file, if processed"));
    SaveOutBox->setAccessibleName(SaveOutBox->text());
    SaveOutBox->setAccessibleDescription(SaveOutBox->toolTip());

    // The title of the lot row; the outcome of an entry may take more lines, which grow upwards
    // from the row.
    New_lot = makeLabel(this, "New_lot", QStringLiteral("New lot"), kLeft, 74, 450, 28);
    New_lot->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    New_lot->setAccessibleName(QStringLiteral("New lot"));

    // One row, left to right, labels above the fields. Where the captions in one line would not
    // leave room for the row in the window, the widest break between their words, so that the
    // row keeps to the window's width with any font.
    constexpr int kGap = 6;
    constexpr int kLabelY = 106;
    constexpr int kFieldY = 136;
    struct Column {
        QLabel*& label;
        const char* labelName;
        const char* caption;
        QLineEdit*& edit;
        const char* name;
        const char* text;
        int fieldWidth;
        const char* hint;
    };
    const std::array<Column, 8> columns{{
        {Label3, "Label3", "Process", Edit3, "Edit3", "512", 44, ""},
        {Label4, "Label4", "Product", Edit4, "Edit4", "1", 44, ""},
        {Label8, "Label8", "Attribute", Edit8, "Edit8", "0", 44, ""},
        {Label5, "Label5", "No. Wafers", Edit5, "Edit5", "25", 44, ""},
        {Label6, "Label6", "Priority", Edit6, "Edit6", "0", 44, ""},
        {Label7, "Label7", "Step", Edit7, "Edit7", "0", 40, "To fill fab start lot with step no.:"},
        {Label2, "Label2", "Flow fact.", Edit2, "Edit2", "0.0", 48, ""},
        {Label1, "Label1", "Start time", Edit1, "Edit1", "0", 52, ""},
    }};
    constexpr int kEnterWidth = 44;
    std::array<int, columns.size()> width{};
    std::array<int, columns.size()> wrappedWidth{};
    int rowWidth = kEnterWidth;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const QString caption = QString::fromLatin1(columns[i].caption);
        width[i] = std::max(columns[i].fieldWidth, fontMetrics().horizontalAdvance(caption) + 2);
        wrappedWidth[i] = columns[i].fieldWidth;
        for (const QString& word : caption.split(QLatin1Char(' ')))
            wrappedWidth[i] = std::max(wrappedWidth[i], fontMetrics().horizontalAdvance(word) + 2);
        rowWidth += width[i] + kGap;
    }
    while (kLeft + rowWidth + kLeft > this->width()) {
        std::size_t widest = 0;
        for (std::size_t i = 1; i < columns.size(); ++i)
            if (width[i] - wrappedWidth[i] > width[widest] - wrappedWidth[widest])
                widest = i;
        if (width[widest] == wrappedWidth[widest])
            break;
        rowWidth -= width[widest] - wrappedWidth[widest];
        width[widest] = wrappedWidth[widest];
    }
    int x = kLeft;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const Column& c = columns[i];
        c.label =
            makeLabel(this, c.labelName, QString::fromLatin1(c.caption), x, kLabelY, width[i], 28);
        c.label->setWordWrap(true);
        c.label->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
        c.edit = makeEdit(this, c.name, QString::fromLatin1(c.text), c.label, x, kFieldY, width[i],
                          QString::fromLatin1(c.hint));
        x += width[i] + kGap;
    }
    NewLotButton =
        makeButton(this, "NewLotButton", QStringLiteral("Enter"), x, kFieldY - 2, kEnterWidth,
                   QStringLiteral("Enter new lot with lefthand parameters"));

    const QString fabLog = QStringLiteral("Load lot status from file:");
    const int fabLogWidth = fontMetrics().horizontalAdvance(fabLog) + 2;
    FabLogLabel = makeLabel(this, "FabLogLabel", fabLog, kLeft, 190, fabLogWidth);
    FabLogButton = makeButton(this, "FabLogButton", QStringLiteral("Select"),
                              kLeft + fabLogWidth + 8, 184, 65);
    FabLogButton->setAccessibleDescription(FabLogLabel->text());

    CloseButton = makeButton(this, "CloseButton", QStringLiteral("Close"), 392, 238, 75);
}

void TLoadData::showEvent(QShowEvent* event) {
    FormShow();
    QDialog::showEvent(event);
}

void TLoadData::FormShow() {
    New_lot->setText(QStringLiteral("New lot"));
    ProcEdit->clear();
}

bool TLoadData::connected() const {
    return connection_ != nullptr && connection_->loaded();
}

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
        const EngineConnection::Call call(*connection_);
        result = connection_->api()._Corvex_LoadRunSheet(&*process);
    }
    if (result == -1)
        showErrorBox(QStringLiteral("Could not load run sheet!"));
}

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
    const std::optional<int32_t> flow =
        lotstatus::flowFactorTimes10(fieldText(Edit2), decimalSeparator());
    if (!flow) {
        showErrorBox(kCheckInputData);
        return;
    }
    lot.flowFactorX10 = *flow;
    const int32_t number = loadLot(lot, 0);
    if (number >= 1)
        New_lot->setText(QStringLiteral("Lot no \r%1\rloaded.").arg(number));
    else
        showErrorBox(QStringLiteral("Could not enter lot!"));
}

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
    const QString folder = outputFolder ? outputFolder() : QString();
    const QString path = dialogs_.openFile(
        QStringLiteral("Open"), QDir(folder).filePath(OpenDialog1.fileName), OpenDialog1.filter);
    if (path.isEmpty())
        return;
    const std::string file = QFile::encodeName(path).toStdString();
    const text::FileText text = text::readTextFile(file, lotstatus::kMaxFileBytes);
    if (!text.error.empty()) {
        dialogs_.message(platform::DialogKind::Error, QStringLiteral("Brindale"),
                         QString::fromLocal8Bit(text.error), {platform::DialogButton::Ok});
        return;
    }
    const lotstatus::Reading reading =
        lotstatus::readLotStatus(text.text, file, decimalSeparator());
    for (const lotstatus::Lot& lot : reading.lots) {
        showLot(lot);
        const int32_t number = loadLot(lot, reading.statusFileNumber);
        if (number >= 1)
            New_lot->setText(QStringLiteral("Lot(s) no. 1 to %1 loaded.").arg(number));
        else
            showErrorBox(QStringLiteral("Could not enter lot!"));
    }
    if (!reading.error.empty())
        dialogs_.message(platform::DialogKind::Error, QStringLiteral("Brindale"),
                         QString::fromLocal8Bit(reading.error), {platform::DialogButton::Ok});
}

void TLoadData::CloseButtonClick() {
    close();
}

void TLoadData::showHelp() {
    if (!help_) {
        help_ = new platform::HelpWindow(dialogs_, this);
        help_->setWindowFlag(Qt::Window);
    }
    const QString file = QDir(QCoreApplication::applicationDirPath()).filePath(kHelpFile);
    help_->showContext(file, kHelpContext);
}
