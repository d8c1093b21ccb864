// The help system: a window that shows the bundled HTML help file at the topic of a context
// number. A help file named "X.HLP" is looked up as "X.html" in the same folder.
#pragma once

#include "dialogs.h"

#include <QString>
#include <QWidget>

class QTextBrowser;

namespace platform {

class HelpWindow : public QWidget {
public:
    explicit HelpWindow(Dialogs& dialogs, QWidget* parent = nullptr);

    // Shows the topic with the anchor "context-<number>"; when the file is missing, says so in
    // a message box instead. Returns whether the help was shown.
    bool showContext(const QString& helpFile, int context);

    // The HTML file that stands in for a help file name.
    static QString htmlFileFor(const QString& helpFile);

    QTextBrowser* browser() const { return browser_; }

private:
    Dialogs& dialogs_;
    QTextBrowser* browser_;
};

} // namespace platform
