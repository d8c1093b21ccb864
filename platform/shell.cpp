/*
 * Chooses a program to open a text file with and starts it. The choice takes its program search
 * and environment as functions, so it can be exercised without the real system; startTextEditor()
 * supplies the real ones. xdg-open comes first, then VISUAL, then EDITOR.
 */
#include "shell.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

namespace platform {

std::optional<EditorCommand>
textEditorCommand(const QString& path, const std::function<QString(const QString&)>& findProgram,
                  const std::function<QString(const char*)>& environment) {
    const QString opener = QStringLiteral("xdg-open");
    if (!findProgram(opener).isEmpty())
        return EditorCommand{opener, textEditorArguments(path)};
    for (const char* variable : {"VISUAL", "EDITOR"}) {
        // The variable may hold arguments: "gedit --wait" gives the program "gedit" and the
        // arguments "--wait" and the path. An unset variable gives no words and is passed over.
        QStringList words = QProcess::splitCommand(environment(variable));
        if (words.isEmpty() || findProgram(words.front()).isEmpty())
            continue;
        const QString program = words.takeFirst();
        return EditorCommand{program, words + textEditorArguments(path)};
    }
    return std::nullopt;
}

bool startTextEditor(const QString& path) {
    const auto command = textEditorCommand(
        path, [](const QString& name) { return QStandardPaths::findExecutable(name); },
        [](const char* name) { return qEnvironmentVariable(name); });
    // Detached, so the editor can outlive this program. The result tells whether it started, not
    // how it ended.
    return command && QProcess::startDetached(command->program, command->arguments);
}

QStringList textEditorArguments(const QString& path) {
    // An absolute path begins with "/", so the editor cannot take a file name such as "-n" for an
    // option.
    return {QFileInfo(path).absoluteFilePath()};
}

QString noTextEditorMessage(const QString& path) {
    return QStringLiteral("No text editor could be started for %1: the program xdg-open was not "
                          "found, and neither VISUAL nor EDITOR names an editor that is there. "
                          "Install xdg-utils (for xdg-open), or set EDITOR to your editor, for "
                          "example EDITOR=gedit.")
        .arg(QFileInfo(path).absoluteFilePath());
}

} // namespace platform
