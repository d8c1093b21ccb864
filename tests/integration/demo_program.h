// A program folder of the test's own holding the reference engine, the plug-in and a copy of
// the demo fab, with Brindale's windows created in it and a recorder in place of the dialogs.
#pragma once

#include "dialogs.h"
#include "main_window/main_window.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// Answers at once instead of waiting for a user, and keeps the message texts so that a test can
// check what was said, or that nothing was.
struct CollectingDialogs : platform::Dialogs {
    platform::DialogButton message(platform::DialogKind, const QString&, const QString& text,
                                   const QList<platform::DialogButton>& buttons) override {
        texts << text;
        // The first button offered counts as pressed, and Ok when none is offered.
        return buttons.isEmpty() ? platform::DialogButton::Ok : buttons.front();
    }
    QString openFile(const QString&, const QString&, const QString&) override {
        return openFileAnswer;
    }
    QStringList texts;
    QString openFileAnswer;
};

// QFile::copy does not overwrite, so an existing target gives false.
inline bool copyFile(const QString& from, const QString& to) {
    return QFile::copy(from, to);
}

class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        // File names are appended directly, so the directory has to end in a separator.
        const QString bin = QStringLiteral(BRINDALE_BIN_DIR);
        for (const char* library : {"libCorvex5.so", "libTesmarin.so"})
            ASSERT_TRUE(copyFile(bin + library, folder.filePath(library))) << library;
        const QDir demo(bin + "IN");
        // Both folders must exist before files go in, as copying creates no directories.
        ASSERT_TRUE(QDir(folder.path()).mkpath("IN"));
        ASSERT_TRUE(QDir(folder.path()).mkpath("OUT"));
        for (const QString& file : demo.entryList(QDir::Files))
            ASSERT_TRUE(copyFile(demo.filePath(file), folder.filePath("IN/" + file)));
        // Created last, once the folder is filled; a failed assertion above leaves this null and
        // the test body does not run.
        windows = std::make_unique<BrindaleWindows>(folder.path(), dialogs);
        // Counts requests to end the application, so the test process carries on.
        form().terminateApplication = [this] { ++terminations; };
    }

    TForm1& form() { return *windows->Form1; }
    QString outFile(const QString& name) const { return folder.filePath("OUT/" + name); }
    QStringList statusList() const {
        QStringList items;
        for (int i = 0; i < form_()->ComboBox1->count(); ++i)
            items << form_()->ComboBox1->itemText(i);
        return items;
    }
    const TForm1* form_() const { return windows->Form1.get(); }

    // Members are destroyed in reverse order, so the windows go while the folder and the recorder
    // still exist.
    QTemporaryDir folder;
    CollectingDialogs dialogs;
    std::unique_ptr<BrindaleWindows> windows;
    int terminations = 0;
};
