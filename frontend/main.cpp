// Brindale: the operator's front end to a fab simulation engine.
#include "Ueber/about_box.h"
#include "main_window/main_window.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <string_view>

int main(int argc, char** argv) {
    // Answered before any window system is needed.
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]) == "--version") {
            std::printf("%s\n", TAboutBox::versionText().toUtf8().constData());
            return 0;
        }
    QApplication application(argc, argv);
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Brindale"));
    platform::QtDialogs dialogs;
    // The engine, the settings file and the help file are taken from the program's own folder.
    BrindaleWindows windows(QCoreApplication::applicationDirPath(), dialogs);
    windows.Form1->show();
    // For the check of an installed program: it starts, shows its window and ends.
    if (qEnvironmentVariableIsSet("BRINDALE_QUIT_WHEN_SHOWN"))
        QTimer::singleShot(0, &application, [&] {
            std::printf("Brindale shown: %s\n", windows.Form1->isVisible() ? "yes" : "no");
            QApplication::exit(windows.Form1->isVisible() ? 0 : 1);
        });
    return QApplication::exec();
}
