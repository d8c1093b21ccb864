#include "shell.h"

#include <QProcess>
#include <QStringList>

namespace platform {

bool startTextEditor(const QString& path) {
    return QProcess::startDetached(QStringLiteral("xdg-open"), QStringList{path});
}

} // namespace platform
