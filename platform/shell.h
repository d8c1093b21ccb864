// Starting the desktop's text editor on a file.
#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// Starts the editor as a detached process with the path as its one argument, never through a
// shell, so no character of the path can change what runs. Returns false when it could not
// be started; the front end does not wait for it.
bool startTextEditor(const QString& path);

// The editor's arguments for a path: the path made absolute, so that a name starting with "-"
// or looking like "scheme:..." is still opened as a file, never read as an option or an address.
QStringList textEditorArguments(const QString& path);

} // namespace platform
