// The About box: program name and version, the build's version and source revision, closed by
// its OK button.
#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;
class QFrame;

class TAboutBox : public QDialog {
public:
    explicit TAboutBox(QWidget* parent = nullptr);

    void OKButtonClick();
    // "Brindale 0.5.0, revision ...": the build, as Brindale --version and Corvex5 --version
    // name it.
    static QString versionText();

    QFrame* Panel1;
    QLabel* ProgramIcon;
    QLabel* ProductName;
    QLabel* Version;
    QLabel* BuildVersion;
    QPushButton* OKButton;
};
