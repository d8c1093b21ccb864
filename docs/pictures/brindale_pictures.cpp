// brindale_pictures PROGRAM_FOLDER PICTURE_FOLDER: draws every window the manual shows, as a
// user meets it on the demo fab with the engine of PROGRAM_FOLDER, into PNG files. Run with
// QT_QPA_PLATFORM=offscreen by the docs build, so that every build with the manual has them.
#include "InitData/load_data.h"
#include "IntCont/int_control.h"
#include "PlotBuff/buf_plot.h"
#include "PlotWip/wip_plot.h"
#include "Results/results_window.h"
#include "SimSpecial/sim_spec.h"
#include "Ueber/about_box.h"
#include "main_window/main_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryDir>

#include <cstdio>
#include <filesystem>
#include <functional>

namespace {

// A run that would need an answer is a fault of the run set up here: the text goes to the
// build's output and the first button is taken.
class NoDialogs : public platform::Dialogs {
public:
    platform::DialogButton message(platform::DialogKind, const QString& caption,
                                   const QString& text,
                                   const QList<platform::DialogButton>& buttons) override {
        std::fprintf(stderr, "brindale_pictures: %s: %s\n", qPrintable(caption), qPrintable(text));
        ++shown;
        return buttons.isEmpty() ? platform::DialogButton::Ok : buttons.front();
    }
    QString openFile(const QString&, const QString&, const QString&) override { return {}; }
    int shown = 0;
};

template <typename T> T* child(QWidget& window, const char* name) {
    T* found = window.findChild<T*>(QString::fromLatin1(name));
    if (found == nullptr)
        qFatal("brindale_pictures: %s has no %s", qPrintable(window.objectName()), name);
    return found;
}

// The program's folder as the windows use it: the engine, the plug-in and the demo model,
// with settings, IN and OUT of its own, so that the build's own are left alone.
bool makeProgramFolder(const QString& program, const QString& folder) {
    namespace fs = std::filesystem;
    const fs::path from = QFile::encodeName(program).toStdString();
    const fs::path to = QFile::encodeName(folder).toStdString();
    std::error_code ec;
    for (const char* library : {"libCorvex5.so", "libTesmarin.so", "libwmsg.so"})
        fs::create_symlink(fs::canonical(from / library, ec), to / library, ec);
    if (!ec)
        fs::copy(from / "IN", to / "IN", fs::copy_options::recursive, ec);
    if (!ec)
        fs::create_directory(to / "OUT", ec);
    if (ec)
        std::fprintf(stderr, "brindale_pictures: cannot set up %s from %s: %s\n", to.c_str(),
                     from.c_str(), ec.message().c_str());
    return !ec;
}

class Pictures {
public:
    explicit Pictures(const QString& folder) : folder_(folder) {}
    void save(QWidget& window, const char* name) {
        QApplication::processEvents();
        if (!window.grab().save(folder_ + QLatin1Char('/') + QLatin1String(name))) {
            std::fprintf(stderr, "brindale_pictures: cannot write %s\n", name);
            failed_ = true;
        }
    }
    bool failed() const { return failed_; }

private:
    QString folder_;
    bool failed_ = false;
};

// One monitored run of the demo fab to its end and its Final output; returns the summary table
// of run NAME.
QString runDemo(BrindaleWindows& w, const QString& flags, const QString& name,
                const std::function<void()>& initialised = {}) {
    TForm1& form = *w.Form1;
    form.setFieldText(RunField::CommandLine, flags + QStringLiteral(" -out ") + name);
    child<QCheckBox>(form, "CheckPlot")->setChecked(true);
    form.InitButtonClick();
    if (initialised)
        initialised();
    // The whole run in one Simulate, which the monitor takes in steps.
    form.setFieldText(RunField::Interval, form.fieldText(RunField::TotalTime));
    if (!form.SimuButtonClick())
        qFatal("brindale_pictures: the demo run with \"%s\" did not simulate", qPrintable(flags));
    form.FinalButtonClick();
    return QDir(form.runState().outputDirectory).filePath(name + QStringLiteral("_summary.csv"));
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: brindale_pictures PROGRAM_FOLDER PICTURE_FOLDER\n");
        return 2;
    }
    const QString program = QFile::decodeName(argv[1]);
    const QString pictureFolder = QFile::decodeName(argv[2]);
    QTemporaryDir work;
    if (!work.isValid() || !QDir().mkpath(pictureFolder) ||
        !makeProgramFolder(program, work.path()))
        return 1;

    NoDialogs dialogs;
    Pictures pictures(pictureFolder);
    BrindaleWindows w(work.path(), dialogs);
    TForm1& form = *w.Form1;
    form.show();
    pictures.save(form, "main_window.png");
    form.About1Click();
    pictures.save(*w.AboutBox, "about_box.png");
    w.AboutBox->close();

    // A monitored run, and its results alone, then beside those of a second run.
    const QString first = runDemo(
        w, QStringLiteral("-in_strt lot_sequence.strt -t 20000 -use 5000 -d"), "first", [&] {
            w.LoadData->show();
            pictures.save(*w.LoadData, "load_data.png");
            w.LoadData->close();
        });
    pictures.save(*w.Int_control, "int_control.png");
    pictures.save(*w.BufPlot, "monitor_buffers.png");
    pictures.save(*w.WipPlot, "monitor_wip.png");
    TResults* results = form.resultsWindow();
    if (results == nullptr)
        qFatal("brindale_pictures: Final output opened no results window");
    pictures.save(*results, "results_figures.png");
    form.ResetButtonClick();
    const QString second = runDemo(
        w, QStringLiteral("-in_strt lot_sequence.strt -t 20000 -use 5000 -d -seed 7"), "second");
    results->openSummary(first, false);
    results->openSummary(second, true);
    child<QTabWidget>(*results, "ResultTabs")->setCurrentIndex(TResults::WipTab);
    pictures.save(*results, "results_two_runs_wip.png");
    results->close();
    form.ResetButtonClick();

    // The specialties window before and after a short search.
    form.setFieldText(RunField::CommandLine,
                      QStringLiteral("-in_strt lot_sequence.strt -t 5000 -d -out opt"));
    child<QCheckBox>(form, "CheckPlot")->setChecked(false);
    form.InitButtonClick();
    form.SimSpecButtonClick();
    pictures.save(*w.SimSpec, "sim_spec.png");
    child<QLineEdit>(*w.SimSpec, "IterEdit")->setText(QStringLiteral("12"));
    w.SimSpec->SimAnnealButtonClick();
    pictures.save(*w.SimSpec, "sim_spec_after_run.png");
    w.SimSpec->EndButtonClick();

    std::fprintf(stderr, "brindale_pictures: pictures in %s\n", qPrintable(pictureFolder));
    return pictures.failed() || dialogs.shown > 0 ? 1 : 0;
}
