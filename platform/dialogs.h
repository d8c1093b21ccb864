// Message boxes, message dialogs and file-open dialogs behind one small interface, so that
// tests can replace them with a recorder and nothing blocks on a modal box.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace platform {

enum class DialogKind { Plain, Error, Warning, Information, Confirmation };
enum class DialogButton { Ok, Cancel, Yes, No };

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // Shows a modal box with the given buttons and returns the one pressed.
    virtual DialogButton message(DialogKind kind, const QString& caption, const QString& text,
                                 const QList<DialogButton>& buttons) = 0;
    // File-open dialog; returns the chosen file's path, or an empty text when cancelled.
    virtual QString openFile(const QString& title, const QString& folder,
                             const QString& filter) = 0;
};

// The real dialogs, parented to a window.
class QtDialogs : public Dialogs {
public:
    explicit QtDialogs(QWidget* parent = nullptr) : parent_(parent) {}
    DialogButton message(DialogKind kind, const QString& caption, const QString& text,
                         const QList<DialogButton>& buttons) override;
    QString openFile(const QString& title, const QString& folder, const QString& filter) override;

private:
    QWidget* parent_;
};

} // namespace platform
