/*
 * Builds a fixed-size dialog from hand-placed widgets and fills in the build's version text. The
 * constructor does all the layout, and the OK button's click leads to close(). The version text
 * comes from a static method, so main can print it for --version before any application object
 * exists.
 */
#include "about_box.h"

#include "brindale_version.h"
#include "form_font.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("About"));
    setFixedSize(298, 213);
    setFont(formFont(8));

    // Each widget gets a parent, which deletes it; the member pointers are not owners and end with
    // the box.
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setLineWidth(2);
    Panel1->setGeometry(8, 8, 281, 161);

    ProgramIcon = new QLabel(Panel1);
    ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
    ProgramIcon->setGeometry(8, 8, 65, 57);
    ProgramIcon->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(48, 48));
    ProgramIcon->setAccessibleName(QStringLiteral("Program icon"));

    ProductName = new QLabel(QStringLiteral("Corvex Interactive"), Panel1);
    ProductName->setObjectName(QStringLiteral("ProductName"));
    ProductName->setFont(formFont(12, true));
    ProductName->setGeometry(88, 16, 185, 25);

    Version = new QLabel(QStringLiteral("Corvex Interactive   Version 3.0"), Panel1);
    Version->setObjectName(QStringLiteral("Version"));
    Version->setGeometry(88, 56, 185, 17);

    BuildVersion = new QLabel(versionText(), Panel1);
    BuildVersion->setObjectName(QStringLiteral("BuildVersion"));
    BuildVersion->setWordWrap(true);
    BuildVersion->setGeometry(88, 84, 185, 34);
    BuildVersion->setTextInteractionFlags(Qt::TextSelectableByMouse);

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setAccessibleName(QStringLiteral("OK"));
    // Centred by hand: (298 - 75) / 2 gives 111, so a new box width needs a new left edge here.
    OKButton->setGeometry(111, 178, 75, 25);
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &TAboutBox::OKButtonClick);

    // rect() starts at 0,0, so taking its centre from the screen's centre gives the top-left
    // corner to move to.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

QString TAboutBox::versionText() {
    // The pieces are joined at compile time, so both macros must be string literals.
    return QStringLiteral("Brindale " BRINDALE_VERSION ", revision " BRINDALE_REVISION);
}

void TAboutBox::OKButtonClick() {
    close();
}
