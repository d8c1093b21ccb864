// Starting the desktop's text editor on a file.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace platform {

// Starts the editor as a detached process with the path as its one argument, never through a
// shell, so no character of the path can change what runs. Returns false when no editor could
// be started; the front end does not wait for it.
bool startTextEditor(const QString& path);

// The editor's arguments for a path: the path made absolute, so that a name starting with "-"
// or looking like "scheme:..." is still opened as a file, never read as an option or an address.
QStringList textEditorArguments(const QString& path);

struct EditorCommand {
    QString program;
    QStringList arguments;
    bool operator==(const EditorCommand&) const = default;
};
// The desktop's opener xdg-open where `findProgram` finds it, else the program $VISUAL or
// $EDITOR names (as `environment` gives them, split into words without a shell), else none.
std::optional<EditorCommand>
textEditorCommand(const QString& path, const std::function<QString(const QString&)>& findProgram,
                  const std::function<QString(const char*)>& environment);

// What the user is told when no editor could be started for `path`.
QString noTextEditorMessage(const QString& path);

} // namespace platform
