// The help system: a window that shows the bundled HTML help file at the topic of a context
// number. A help file named "X.HLP" is looked up as "X.html" in the same folder.
#pragma once

#include "dialogs.h"

#include <QString>
#include <QWidget>

class QLineEdit;
class QTextBrowser;

namespace platform {

class HelpWindow : public QWidget {
public:
    explicit HelpWindow(Dialogs& dialogs, QWidget* parent = nullptr);

    // Shows the topic with the anchor "context-<number>"; when the file is missing, says so in
    // a message box instead. Returns whether the help was shown.
    bool showContext(const QString& helpFile, int context);
    // Shows the list of topics at the top of the file, the same way.
    bool showContentsOf(const QString& helpFile);
    // The contents of the file shown now.
    void showContents();
    // Selects the next place of the text in the find field, from the top after the last one;
    // false when there is none.
    bool findNext();

    // The HTML file that stands in for a help file name.
    static QString htmlFileFor(const QString& helpFile);

    QTextBrowser* browser() const { return browser_; }

private:
    bool showAnchor(const QString& helpFile, const QString& anchor);

    Dialogs& dialogs_;
    QTextBrowser* browser_;
    QLineEdit* find_;
};

} // namespace platform
