// A program folder holding the fake engine, the seven windows created in it, and a recorder
// in place of the dialogs, so that nothing blocks and every message can be checked.
#pragma once

#include "IntCont/int_control.h"
#include "fake_engine.h"
#include "main_window/main_window.h"
#include "recording_dialogs.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <dlfcn.h>

class MainWindowTest : public ::testing::Test {
protected:
    // `engineFolder` holds the libCorvex5.so that the program folder links to; nullptr for a
    // program folder without an engine.
    void start(const char* engineFolder = FAKE_ENGINE_DIR) {
        ASSERT_TRUE(folder.isValid());
        if (engineFolder) {
            const QString engine = folder.filePath(QStringLiteral("libCorvex5.so"));
            ASSERT_TRUE(QFile::link(QString::fromLatin1(engineFolder) + "libCorvex5.so", engine));
            // Held for the whole test, so the records survive the window's Reset.
            library = dlopen(QFile::encodeName(engine).constData(), RTLD_NOW | RTLD_LOCAL);
            ASSERT_NE(library, nullptr) << dlerror();
            auto control =
                reinterpret_cast<FakeEngineControlFn>(dlsym(library, "FakeEngine_control"));
            ASSERT_NE(control, nullptr);
            fake = control();
            fake->clear();
        }
        windows = std::make_unique<BrindaleWindows>(folder.path(), dialogs);
        form().terminateApplication = [this] { ++terminations; };
        form().startEditor = [this](const QString& path) {
            editorPaths << path;
            return true;
        };
    }

    void TearDown() override {
        windows.reset();
        if (library)
            dlclose(library);
    }

    TForm1& form() { return *windows->Form1; }
    TInt_control& panel() { return *windows->Int_control; }

    std::vector<FakeCall> callsOf(std::string_view name) const {
        std::vector<FakeCall> result;
        for (const FakeCall& call : fake->calls())
            if (call.name == name)
                result.push_back(call);
        return result;
    }
    std::vector<int32_t> simMinutes() const {
        std::vector<int32_t> result;
        for (const FakeCall& call : callsOf("_Corvex_Sim"))
            result.push_back(call.ints.at(0));
        return result;
    }

    void initialize(bool monitored = false, int32_t toolsets = 3) {
        fake->setResult("_Corvex_GetToolsetCount", toolsets);
        form().CheckPlot->setChecked(monitored);
        form().InitButton->click();
        ASSERT_TRUE(form().runState().initialised);
    }

    QTemporaryDir folder;
    RecordingDialogs dialogs;
    void* library = nullptr;
    FakeEngineControl* fake = nullptr;
    std::unique_ptr<BrindaleWindows> windows;
    int terminations = 0;
    QStringList editorPaths;
};
