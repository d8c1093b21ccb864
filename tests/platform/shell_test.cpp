#include "shell.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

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

// The desktop's opener first; without it the editor of $VISUAL or $EDITOR, split into words
// without a shell; none when nothing named is there.
TEST(TextEditor, CommandFromTheOpenerOrTheEditorVariables) {
    struct Case {
        const char* name;
        QStringList programs; // what is on the path
        QString visual, editor;
        std::optional<platform::EditorCommand> expected;
    };
    const QStringList file{"/data/run.bat"};
    const std::vector<Case> cases{
        {"the opener", {"xdg-open", "gedit"}, "", "gedit", {{"xdg-open", file}}},
        {"VISUAL before EDITOR",
         {"kate", "gedit"},
         "kate -b",
         "gedit",
         {{"kate", QStringList{"-b"} + file}}},
        {"EDITOR", {"gedit"}, "", "gedit", {{"gedit", file}}},
        {"a named editor that is not there", {}, "", "gedit", std::nullopt},
        {"nothing at all", {}, "", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto command = platform::textEditorCommand(
            "/data/run.bat",
            [&](const QString& name) {
                return c.programs.contains(name) ? "/usr/bin/" + name : QString();
            },
            [&](const char* variable) {
                return QByteArray(variable) == "VISUAL" ? c.visual : c.editor;
            });
        EXPECT_EQ(command, c.expected);
    }
    const QString message = platform::noTextEditorMessage("/data/run.bat");
    for (const char* part : {"/data/run.bat", "xdg-open", "xdg-utils", "EDITOR"})
        EXPECT_TRUE(message.contains(part)) << part;
}

} // namespace
