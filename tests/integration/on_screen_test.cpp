// Brindale's windows on a real X server (run under Xvfb at 1280 x 800 and 1920 x 1080): a
// monitored run on the demo fab and on the SMT2020 High Volume/Low Mix data set opens the
// gauges and the WIP chart on the screen, clear of the main window and the control panel, and
// the gauges fit the screen whatever the toolset count; the windows the user opens besides
// are on the screen with their frames, and the forms whole.
#include "demo_program.h"

#include "InitData/load_data.h"
#include "IntCont/int_control.h"
#include "PlotBuff/buf_plot.h"
#include "PlotWip/wip_plot.h"
#include "Results/results_window.h"
#include "SimSpecial/sim_spec.h"
#include "Ueber/about_box.h"
#include "whole_controls.h"

#include <QApplication>
#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <filesystem>
#include <vector>

namespace {

class OnScreen : public EndToEnd {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QStringLiteral("xcb"))
            GTEST_SKIP() << "needs an X server; runs under xvfb-run";
        EndToEnd::SetUp();
    }

    // Where a user starts: the main window at its designed place.
    void initialize(const QString& commandLine, bool monitor = true) {
        form().show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form()));
        form().Edit1->setText(commandLine);
        form().CheckPlot->setChecked(monitor);
        form().InitButton->click();
        ASSERT_TRUE(form().runState().initialised) << statusList().join('\n').toStdString();
        QTest::qWait(50);
    }

    // The main window, the panel, the chart and the gauges: on the screen and none over
    // another, as the window manager put them.
    void expectClearAndOnScreen(const QString& shot) {
        QTest::qWait(200);
        const QRect screen = form().screen()->availableGeometry();
        QWidget& panel = *windows->Int_control;
        ASSERT_TRUE(panel.isVisible());
        const std::vector<QWidget*> shown{&form(), &panel, windows->WipPlot.get(),
                                          windows->BufPlot.get()};
        for (std::size_t i = 0; i < shown.size(); ++i) {
            SCOPED_TRACE(shown[i]->objectName().toStdString());
            ASSERT_TRUE(shown[i]->isVisible());
            EXPECT_TRUE(screen.contains(shown[i]->frameGeometry()));
            for (std::size_t j = i + 1; j < shown.size(); ++j)
                EXPECT_FALSE(shown[i]->frameGeometry().intersects(shown[j]->frameGeometry()))
                    << shown[j]->objectName().toStdString();
        }
        screenshot(shot);
    }

    void screenshot(const QString& shot) {
        const QRect screen = form().screen()->availableGeometry();
        if (const QString shots = qEnvironmentVariable("BRINDALE_SCREENSHOT_DIR");
            !shots.isEmpty()) {
            const QString name = QStringLiteral("%1/%2_%3x%4.png")
                                     .arg(shots, shot)
                                     .arg(screen.width())
                                     .arg(screen.height());
            EXPECT_TRUE(form().screen()->grabWindow(0).save(name));
        }
    }
};

TEST_F(OnScreen, DemoFabWindowsAreClearOfTheMainWindowAndThePanel) {
    initialize(QStringLiteral("-in_strt lot_sequence.strt -out fabdll -t 20000"));
    const TBufPlot& buffers = *windows->BufPlot;
    ASSERT_EQ(buffers.gaugeCount(), 16);
    // The designed window: it fits every screen.
    EXPECT_EQ(buffers.size(), QSize(16 * 16 + 100, 246));
    // The chart as designed where the screen has room for it, else smaller.
    if (form().screen()->availableGeometry().height() >= 1000) {
        EXPECT_EQ(windows->WipPlot->size(), QSize(590, 401));
    }
    EXPECT_TRUE(buffers.toolTipOf(1).startsWith(QStringLiteral("Toolset 1 diffusion: ")));
    form().Edit2->setText(QStringLiteral("20000"));
    form().SimuButton->click();
    EXPECT_EQ(form().ElTimeEdit->text(), "20000");
    // The status bar and the progress bar stay in view.
    expectClearAndOnScreen(QStringLiteral("demo"));

    // Again after a Reset: the same places, nothing grown off the screen.
    const QSize chart = windows->WipPlot->size();
    form().ResetButton->click();
    form().InitButton->click();
    ASSERT_TRUE(form().runState().initialised);
    EXPECT_EQ(windows->WipPlot->size(), chart);
    expectClearAndOnScreen(QStringLiteral("demo_again"));

    // The results of the Final output beside them: never over the main window, and over none
    // of the others where the screen holds them all.
    form().SimuButton->click();
    form().FinalButton->click();
    const QWidget* results = form().resultsWindow();
    ASSERT_NE(results, nullptr);
    ASSERT_TRUE(results->isVisible());
    QTest::qWait(200);
    const QRect screen = form().screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(results->frameGeometry()));
    EXPECT_FALSE(results->frameGeometry().intersects(form().frameGeometry()));
    if (screen.width() >= 1920) {
        for (const QWidget* other : {static_cast<QWidget*>(windows->Int_control.get()),
                                     static_cast<QWidget*>(windows->WipPlot.get()),
                                     static_cast<QWidget*>(windows->BufPlot.get())})
            EXPECT_FALSE(results->frameGeometry().intersects(other->frameGeometry()))
                << other->objectName().toStdString();
    }
    screenshot(QStringLiteral("demo_results"));
}

// Without the monitoring windows the panel alone still opens clear of the main window, wherever
// the user left that.
TEST_F(OnScreen, PanelIsClearOfAMainWindowLeftMidScreen) {
    form().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form()));
    const QRect screen = form().screen()->availableGeometry();
    form().move(screen.center().x() - form().frameGeometry().width() / 2, screen.top() + 100);
    QTest::qWait(200);
    initialize(QStringLiteral("-in_strt lot_sequence.strt -out fabdll -t 20000"), false);
    QTest::qWait(200);
    const QWidget& panel = *windows->Int_control;
    ASSERT_TRUE(panel.isVisible());
    EXPECT_TRUE(screen.contains(panel.frameGeometry()));
    EXPECT_TRUE(screen.contains(form().frameGeometry()));
    EXPECT_FALSE(panel.frameGeometry().intersects(form().frameGeometry()));
    screenshot(QStringLiteral("panel_alone"));
}

// Escape as the window system delivers it: on an open list it closes the list and asks nothing;
// with nothing open it is End, which asks before the run is lost.
TEST_F(OnScreen, EscapeOnAnOpenListLeavesTheRunAlone) {
    initialize(QStringLiteral("-in_strt lot_sequence.strt -out fabdll -t 20000"), false);
    form().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form()));
    form().ComboBox1->setFocus();
    form().ComboBox1->showPopup();
    QWidget* list = QApplication::activePopupWidget();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list));
    QTest::keyClick(list->windowHandle(), Qt::Key_Escape);
    QTest::qWait(100);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_TRUE(dialogs.texts.isEmpty()) << dialogs.texts.join('\n').toStdString();
    EXPECT_EQ(terminations, 0);

    QTest::keyClick(static_cast<QWidget&>(form()).windowHandle(), Qt::Key_Escape);
    QTest::qWait(100);
    ASSERT_EQ(dialogs.texts.size(), 1);
    EXPECT_TRUE(dialogs.texts.front().startsWith(QStringLiteral("A model is initialised.")));
}

// The load-data window, the About box and the specialties open on the screen, frame and all;
// the forms keep every control whole on the real server's fonts.
TEST_F(OnScreen, EveryOtherWindowIsOnTheScreen) {
    initialize(QStringLiteral("-in_strt lot_sequence.strt -out fabdll -t 20000 -use 5000"));
    const QRect screen = form().screen()->availableGeometry();
    const auto expectOnScreen = [&](QWidget& window, const QString& shot) {
        SCOPED_TRACE(window.objectName().toStdString());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QTest::qWait(200);
        EXPECT_TRUE(screen.contains(window.frameGeometry()));
        screenshot(shot);
    };
    // Modal from its button; shown here so that the test goes on while it is open.
    TLoadData& loadData = *windows->LoadData;
    loadData.show();
    expectOnScreen(loadData, QStringLiteral("load_data"));
    expectEveryControlWhole(loadData);
    EXPECT_FALSE(loadData.frameGeometry().intersects(form().frameGeometry()));
    EXPECT_FALSE(loadData.frameGeometry().intersects(windows->Int_control->frameGeometry()));
    loadData.close();

    form().About1->trigger();
    expectOnScreen(*windows->AboutBox, QStringLiteral("about"));
    windows->AboutBox->close();

    form().SimSpecButton->click();
    TSimSpec& specialties = *windows->SimSpec;
    expectOnScreen(specialties, QStringLiteral("specialties"));
    expectEveryControlWhole(specialties);
    EXPECT_FALSE(specialties.frameGeometry().intersects(form().frameGeometry()));
    specialties.close();
}

TEST_F(OnScreen, DataSetGaugesFitTheScreenAndNameTheirToolGroups) {
    const std::filesystem::path data = std::filesystem::path(SMT2020_DATA_DIR) / "SMT2020_HVLM";
    if (!std::filesystem::is_directory(data))
        GTEST_SKIP() << "SMT2020 data set not found at " << data << "; skipped";
    std::filesystem::create_directory_symlink(
        data, QFile::encodeName(folder.filePath("IN/SMT2020_HVLM")).toStdString());
    initialize(QStringLiteral("-smt SMT2020_HVLM -out hv -t 1440"));
    form().Edit2->setText(QStringLiteral("1440"));
    form().SimuButton->click();

    const TBufPlot& buffers = *windows->BufPlot;
    ASSERT_EQ(buffers.gaugeCount(), 106);
    const QRect screen = form().screen()->availableGeometry();
    EXPECT_LE(buffers.frameGeometry().width(), screen.width());
    // Every bar at least the readable minimum; where they do not all fit, they scroll.
    EXPECT_GE(buffers.layout().pitch, gauges::kMinBarPitch);
    if (const auto* scroll = buffers.findChild<QScrollArea*>(QStringLiteral("GaugeScroll")))
        EXPECT_GT(scroll->horizontalScrollBar()->maximum(), 0);
    else
        EXPECT_LE(buffers.layout().barLeft(106), buffers.width());
    // Every shown number whole in the window's face.
    for (const QLabel* number : buffers.numberLabels())
        EXPECT_LE(number->fontMetrics().horizontalAdvance(number->text()), number->width());
    EXPECT_EQ(buffers.numberLabels().front()->font().pixelSize(), buffers.font().pixelSize());
    // The tool groups of the data set's machine-set file, written by the first Initialize.
    const QString tip = buffers.toolTipOf(105);
    EXPECT_TRUE(tip.startsWith(QStringLiteral("Toolset 105 "))) << tip.toStdString();
    EXPECT_GT(tip.indexOf(QStringLiteral(" in buffer")), 0) << tip.toStdString();
    EXPECT_NE(tip, QString::fromStdString(
                       gauges::gaugeToolTip(105, {}, form().runState().bufferLevels[105])));
    expectClearAndOnScreen(QStringLiteral("hvlm"));
}

} // namespace
