// What the front-end benchmarks share: a program folder with the fake engine in it, its script
// kept loaded for the run, dialogs that answer at once, and a main() that runs offscreen.
#pragma once

#include "dialogs.h"
#include "fake_engine.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <dlfcn.h>

struct SilentDialogs : platform::Dialogs {
    platform::DialogButton message(platform::DialogKind, const QString&, const QString&,
                                   const QList<platform::DialogButton>&) override {
        return platform::DialogButton::Ok;
    }
    QString openFile(const QString&, const QString&, const QString&) override { return {}; }
};

struct FakeEngineFolder {
    FakeEngineFolder() {
        QFile::link(QStringLiteral(FAKE_ENGINE_DIR "libCorvex5.so"),
                    dir.filePath(QStringLiteral("libCorvex5.so")));
        library = dlopen(QFile::encodeName(dir.filePath("libCorvex5.so")).constData(), RTLD_NOW);
        if (library == nullptr)
            std::abort();
        fake = reinterpret_cast<FakeEngineControlFn>(dlsym(library, "FakeEngine_control"))();
        fake->clear();
        fake->setRecording(false);
    }
    ~FakeEngineFolder() { dlclose(library); }

    QTemporaryDir dir;
    void* library = nullptr;
    FakeEngineControl* fake = nullptr;
};

inline int runBenchmarksOffscreen(int argc, char** argv) {
    // Windows are created but never shown on a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir runtime;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        QFile::setPermissions(runtime.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    }
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
