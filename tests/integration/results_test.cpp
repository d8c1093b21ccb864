// Brindale's results window showing a run of the reference engine on the demo fab: Initialize,
// Simulate and Final output, after which the window opens with the tables that Final output
// wrote.
#include "demo_program.h"

#include "Results/results_window.h"

#include <QChartView>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableView>

namespace {

TEST_F(EndToEnd, FinalOutputShowsTheRunInTheResultsWindow) {
    form().show();
    form().Edit1->setText("-in_strt lot_sequence.strt -out e2e -t 60000 -use 6000");
    form().InitButton->click();
    ASSERT_TRUE(form().runState().initialised) << statusList().join('\n').toStdString();
    form().Edit2->setText("60000");
    form().SimuButton->click();
    form().FinalButton->click();

    const TResults* window = form().resultsWindow();
    ASSERT_NE(window, nullptr) << "no results window after Final output";
    EXPECT_TRUE(window->isVisible());
    // The offscreen screen (800 x 600) has no room beside the main window; desktops do.
    const QRect screen = window->screen()->availableGeometry();
    if (screen.width() >= 1280 && screen.height() >= 800) {
        EXPECT_FALSE(window->frameGeometry().intersects(form().frameGeometry()));
    }
    ASSERT_EQ(window->runs().size(), 1u) << window->MessageLabel->text().toStdString();
    const results::RunResults& run = window->runs().front();
    EXPECT_EQ(run.name, "e2e");
    EXPECT_EQ(run.summaryPath, QFile::encodeName(outFile("e2e_summary.csv")).toStdString());
    EXPECT_EQ(run.summary.warmupMin, 6000);
    EXPECT_EQ(run.summary.endMin, 60000);
    ASSERT_TRUE(run.summary.lotsOut);
    EXPECT_GT(*run.summary.lotsOut, 0);
    EXPECT_EQ(run.lots.size(), static_cast<std::size_t>(*run.summary.lotsOut));
    EXPECT_FALSE(run.toolsets.empty());
    EXPECT_FALSE(run.wip.empty());
    EXPECT_TRUE(window->RunLabel->text().contains("days 4.2 to 41.7"))
        << window->RunLabel->text().toStdString();
    // The fab's row shows the engine's own figure; the demo fab has no due dates.
    EXPECT_EQ(window->FiguresTable->model()->index(0, 2).data().toString(),
              QString::number(*run.summary.lotsOut));
    EXPECT_EQ(window->FiguresTable->model()->index(0, 14).data().toString(), "\u2013");
    const auto wip = window->WipChart->chart()->series();
    EXPECT_TRUE(std::any_of(wip.begin(), wip.end(), [&run](QAbstractSeries* s) {
        auto* line = qobject_cast<QLineSeries*>(s);
        return line && line->count() == static_cast<int>(run.wip.size());
    }));

    // With BRINDALE_SCREENSHOT_DIR set, keeps pictures of the window's tabs there.
    const QString screenshots = qEnvironmentVariable("BRINDALE_SCREENSHOT_DIR");
    if (!screenshots.isEmpty()) {
        TResults& shown = *form().resultsWindow();
        for (int tab = 0; tab < shown.ResultTabs->count(); ++tab) {
            shown.ResultTabs->setCurrentIndex(tab);
            shown.grab().save(QStringLiteral("%1/demo_%2x%3_%4.png")
                                  .arg(screenshots)
                                  .arg(screen.width())
                                  .arg(screen.height())
                                  .arg(tab));
        }
    }
}

} // namespace
