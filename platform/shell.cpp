#include "shell.h"

#include <QFileInfo>
#include <QProcess>
#include <QStringList>

namespace platform {

bool startTextEditor(const QString& path) {
    return QProcess::startDetached(QStringLiteral("xdg-open"), textEditorArguments(path));
}

QStringList textEditorArguments(const QString& path) {
    return {QFileInfo(path).absoluteFilePath()};
}

} // namespace platform
