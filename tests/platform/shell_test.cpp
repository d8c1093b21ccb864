#include "shell.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// xdg-open reads a leading "-" as an option and "name:" as an address; the editor must get
// the file whatever the batch file is called.
TEST(TextEditor, TakesEveryPathAsAFile) {
    const QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    for (const QString name : {"jobs.bat", "-x.bat", "--help", "https:run.bat"}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(platform::textEditorArguments(name),
                  QStringList{QDir::current().absoluteFilePath(name)});
    }
    EXPECT_EQ(platform::textEditorArguments("/data/run.bat"), QStringList{"/data/run.bat"});
    QDir::setCurrent(before);
}

} // namespace
