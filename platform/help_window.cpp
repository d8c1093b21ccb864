#include "help_window.h"

#include <QDir>
#include <QFileInfo>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextFrame>
#include <QUrl>
#include <QVBoxLayout>

namespace platform {

HelpWindow::HelpWindow(Dialogs& dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window), dialogs_(dialogs), browser_(new QTextBrowser(this)) {
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("Help"));
    browser_->setObjectName(QStringLiteral("HelpBrowser"));
    browser_->setAccessibleName(QStringLiteral("Help text"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser_);
    resize(520, 420);
}

QString HelpWindow::htmlFileFor(const QString& helpFile) {
    const QFileInfo info(helpFile);
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".html"));
}

bool HelpWindow::showContext(const QString& helpFile, int context) {
    const QString html = htmlFileFor(helpFile);
    if (!QFileInfo(html).isFile()) {
        dialogs_.message(DialogKind::Error, QStringLiteral("Help"),
                         QStringLiteral("The help file %1 was not found.").arg(html),
                         {DialogButton::Ok});
        return false;
    }
    QUrl url = QUrl::fromLocalFile(QFileInfo(html).absoluteFilePath());
    url.setFragment(QStringLiteral("context-%1").arg(context));
    browser_->setSource(url);
    show();
    raise();
    // Room after the last topic, so that every topic, the last one too, can come to the top.
    QTextFrameFormat format = browser_->document()->rootFrame()->frameFormat();
    format.setBottomMargin(browser_->viewport()->height());
    browser_->document()->rootFrame()->setFrameFormat(format);
    browser_->scrollToAnchor(url.fragment());
    return true;
}

} // namespace platform
