// Brindale: the operator's front end to a fab simulation engine.
#include "main_window/main_window.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Brindale"));
    platform::QtDialogs dialogs;
    // The engine, the settings file and the help file are taken from the program's own folder.
    BrindaleWindows windows(QCoreApplication::applicationDirPath(), dialogs);
    windows.Form1->show();
    return QApplication::exec();
}
