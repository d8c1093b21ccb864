/*
 * Shows help pages in a small browser window with history buttons, a contents button and a find
 * field. Requests for a topic or for the contents meet in showAnchor(), which finds the HTML file,
 * loads it and scrolls to the anchor, or reports a missing file through the injected dialogs. The
 * browser's current source is the window's memory of which help file is open; showContents() reads
 * it back from there.
 */
#include "help_window.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLineEdit>
#include <QRegularExpression>
#include <QShortcut>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace platform {

namespace {

// The manual's own style sheet sets a large serif face for paper-like pages; in a help window
// the system's face reads better and shows more of a topic.
class HelpBrowser : public QTextBrowser {
public:
    using QTextBrowser::QTextBrowser;
    // Removes style blocks before the browser parses the page. Resources of other types, such as
    // images, pass through as loaded.
    QVariant loadResource(int type, const QUrl& name) override {
        QVariant resource = QTextBrowser::loadResource(type, name);
        if (type != QTextDocument::HtmlResource)
            return resource;
        // The lazy match ends at the first closing tag, so text between two style blocks survives.
        // The dot has to match line breaks because a style sheet usually spans several lines.
        static const QRegularExpression style(QStringLiteral("<style[^>]*>.*?</style>"),
                                              QRegularExpression::DotMatchesEverythingOption);
        // The resource may arrive as text or as raw bytes; bytes are decoded as UTF-8 here.
        QString html = resource.typeId() == QMetaType::QString
                           ? resource.toString()
                           : QString::fromUtf8(resource.toByteArray());
        return html.remove(style);
    }
};

QToolButton* toolButton(QWidget* parent, const char* name, const QString& caption,
                        const QString& hint) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(caption);
    button->setToolTip(hint);
    button->setAccessibleName(hint);
    return button;
}

} // namespace

// The widgets get this window as parent, so Qt deletes them with it. The dialogs are held by
// reference and must outlive the window.
HelpWindow::HelpWindow(Dialogs& dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window), dialogs_(dialogs), browser_(new HelpBrowser(this)) {
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("Help"));
    browser_->setObjectName(QStringLiteral("HelpBrowser"));
    browser_->setAccessibleName(QStringLiteral("Help text"));

    auto* back = toolButton(this, "HelpBack", QStringLiteral("\u25c0"), QStringLiteral("Back"));
    auto* forward =
        toolButton(this, "HelpForward", QStringLiteral("\u25b6"), QStringLiteral("Forward"));
    auto* contents =
        toolButton(this, "HelpContents", QStringLiteral("&Contents"), QStringLiteral("Contents"));
    find_ = new QLineEdit(this);
    find_->setObjectName(QStringLiteral("HelpFind"));
    find_->setPlaceholderText(QStringLiteral("Find (Ctrl+F)"));
    find_->setAccessibleName(QStringLiteral("Find"));
    find_->setClearButtonEnabled(true);
    // There is no history yet. From here on the browser's availability signals switch both
    // buttons.
    back->setEnabled(false);
    forward->setEnabled(false);
    connect(back, &QToolButton::clicked, browser_, &QTextBrowser::backward);
    connect(forward, &QToolButton::clicked, browser_, &QTextBrowser::forward);
    connect(browser_, &QTextBrowser::backwardAvailable, back, &QToolButton::setEnabled);
    connect(browser_, &QTextBrowser::forwardAvailable, forward, &QToolButton::setEnabled);
    connect(contents, &QToolButton::clicked, this, &HelpWindow::showContents);
    connect(find_, &QLineEdit::returnPressed, this, [this] { findNext(); });
    connect(new QShortcut(QKeySequence::Find, this), &QShortcut::activated, this, [this] {
        find_->setFocus();
        find_->selectAll();
    });
    connect(new QShortcut(QKeySequence::Back, this), &QShortcut::activated, browser_,
            &QTextBrowser::backward);
    connect(new QShortcut(QKeySequence::Forward, this), &QShortcut::activated, browser_,
            &QTextBrowser::forward);
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this,
            &QWidget::close);

    auto* bar = new QHBoxLayout;
    bar->addWidget(back);
    bar->addWidget(forward);
    bar->addWidget(contents);
    bar->addStretch();
    bar->addWidget(find_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(bar);
    layout->addWidget(browser_);
    resize(640, 560);
}

// Cuts at the last dot, so "a.b.HLP" gives "a.b.html". A name that already ends in ".html" maps to
// itself, which showContents() relies on when it passes the open page back in.
QString HelpWindow::htmlFileFor(const QString& helpFile) {
    const QFileInfo info(helpFile);
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".html"));
}

bool HelpWindow::showContext(const QString& helpFile, int context) {
    return showAnchor(helpFile, QStringLiteral("context-%1").arg(context));
}

bool HelpWindow::showContentsOf(const QString& helpFile) {
    return showAnchor(helpFile, QStringLiteral("TOC"));
}

void HelpWindow::showContents() {
    // Before the first page is loaded there is no file to show the contents of, so the call does
    // nothing. toLocalFile() leaves out the anchor of the current topic.
    if (!browser_->source().isEmpty())
        showAnchor(browser_->source().toLocalFile(), QStringLiteral("TOC"));
}

// The search runs on from the text cursor, which the previous match has left selected; that is how
// repeated Enter steps from match to match.
bool HelpWindow::findNext() {
    const QString text = find_->text();
    if (text.isEmpty())
        return false;
    if (browser_->find(text))
        return true;
    // Past the last match: on from the top.
    QTextCursor cursor = browser_->textCursor();
    // The second search covers the whole page, so a sole match is found again. If it fails too,
    // the cursor stays at the start.
    cursor.movePosition(QTextCursor::Start);
    browser_->setTextCursor(cursor);
    return browser_->find(text);
}

// The result tells whether the file was there. An anchor that the page lacks still gives true,
// with the page shown.
bool HelpWindow::showAnchor(const QString& helpFile, const QString& anchor) {
    const QString html = htmlFileFor(helpFile);
    if (!QFileInfo(html).isFile()) {
        dialogs_.message(DialogKind::Error, QStringLiteral("Help"),
                         QStringLiteral("The help file %1 was not found.").arg(html),
                         {DialogButton::Ok});
        return false;
    }
    // A file URL needs an absolute path; a relative help file name is resolved against the working
    // folder.
    QUrl url = QUrl::fromLocalFile(QFileInfo(html).absoluteFilePath());
    url.setFragment(anchor);
    browser_->setSource(url);
    show();
    // An already open window may lie behind others, where show() alone would not bring it forward.
    raise();
    // Room after the last topic, so that every topic, the last one too, can come to the top.
    QTextFrameFormat format = browser_->document()->rootFrame()->frameFormat();
    // Taken after show(), so that the viewport's height is that of the visible window, and after
    // setSource(), since the margin belongs to the loaded document.
    format.setBottomMargin(browser_->viewport()->height());
    browser_->document()->rootFrame()->setFrameFormat(format);
    // setSource() scrolled while the page still lacked the margin, so a topic near the end could
    // not reach the top. Scrolling again uses the added room.
    browser_->scrollToAnchor(url.fragment());
    return true;
}

} // namespace platform
