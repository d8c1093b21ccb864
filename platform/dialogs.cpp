/*
 * Translates the interface's own dialog kinds and buttons into Qt's message box values and runs
 * the boxes modally. The button mapping serves both ways: message() builds the box with it, then
 * maps the caller's list again to find which entry was pressed.
 */
#include "dialogs.h"

#include <QFileDialog>
#include <QMessageBox>

namespace platform {

namespace {

QMessageBox::Icon iconOf(DialogKind kind) {
    switch (kind) {
    case DialogKind::Error:
        return QMessageBox::Critical;
    case DialogKind::Warning:
        return QMessageBox::Warning;
    case DialogKind::Information:
        return QMessageBox::Information;
    case DialogKind::Confirmation:
        return QMessageBox::Question;
    case DialogKind::Plain:
        break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButton standardButtonOf(DialogButton button) {
    switch (button) {
    case DialogButton::Ok:
        return QMessageBox::Ok;
    case DialogButton::Cancel:
        return QMessageBox::Cancel;
    case DialogButton::Yes:
        return QMessageBox::Yes;
    case DialogButton::No:
        return QMessageBox::No;
    }
    return QMessageBox::Ok;
}

} // namespace

DialogButton QtDialogs::message(DialogKind kind, const QString& caption, const QString& text,
                                const QList<DialogButton>& buttons) {
    // NoButton leaves the choice to the loop below, so the box carries the caller's buttons in
    // place of a preset.
    QMessageBox box(iconOf(kind), caption, text, QMessageBox::NoButton, parent_);
    for (DialogButton button : buttons)
        box.addButton(standardButtonOf(button));
    const auto pressed = static_cast<QMessageBox::StandardButton>(box.exec());
    for (DialogButton button : buttons) {
        if (standardButtonOf(button) == pressed)
            return button;
    }
    // Reached when the result matches no listed button. The last entry then stands for the answer,
    // so {Yes, No} gives No; an empty list gives Ok.
    return buttons.isEmpty() ? DialogButton::Ok : buttons.back();
}

QString QtDialogs::openFile(const QString& title, const QString& folder, const QString& filter) {
    return QFileDialog::getOpenFileName(parent_, title, folder, filter);
}

} // namespace platform
