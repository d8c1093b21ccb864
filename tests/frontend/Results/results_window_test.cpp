// The results window under the offscreen platform, on the hand-made tables of two runs.
#include "Results/results_window.h"
#include "help_window.h"
#include "recording_dialogs.h"

#include <QAreaSeries>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QBoxPlotSeries>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QHorizontalBarSeries>
#include <QHorizontalStackedBarSeries>
#include <QImage>
#include <QLabel>
#include <QLineSeries>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QToolTip>
#include <QValueAxis>

#include <gtest/gtest.h>

#include <map>

namespace {

// File names are appended straight to this path, as in kFixtures + "fifo" + suffix, so the macro
// must be a string literal that brings its own trailing separator.
const QString kFixtures = QStringLiteral(RESULTS_FIXTURES);

// Picks the chart's series of one type and keeps the chart's order, which the tests rely on when
// they index the result. The two boundary lines inside an area series are not series of the chart,
// so they do not turn up among the line series. The pointers stay the chart's own: fetch them
// again after a change that redraws the plot.
template <class Series> QList<Series*> seriesOf(QChartView* view) {
    QList<Series*> found;
    for (QAbstractSeries* s : view->chart()->series())
        if (auto* typed = qobject_cast<Series*>(s))
            found << typed;
    return found;
}

// Reads through the table's current model, so after a sort row 0 is the new top row. A row or
// column out of range gives an invalid index and so an empty text, which shows up as a failed
// comparison rather than a crash.
QString cell(const QTableView* table, int row, int column) {
    return table->model()->index(row, column).data().toString();
}

// The "fifo" tables with some replaced, as the run "name" in `folder`; returns its summary.
QString writeRun(const QTemporaryDir& folder, const QString& name,
                 const std::map<QString, std::string>& replaced) {
    // The keys of `replaced` are these suffixes, underscore and extension included. A key spelled
    // otherwise matches none of them and the fifo table is copied instead.
    for (const char* suffix :
         {"_summary.csv", "_products.csv", "_lots.csv", "_toolsets.csv", "_wip.csv"}) {
        const QString target = folder.filePath(name + suffix);
        const auto it = replaced.find(suffix);
        if (it == replaced.end()) {
            // QFile::copy does not overwrite an existing file, so each run written to a folder
            // needs a name not yet used there.
            QFile::copy(kFixtures + "fifo" + suffix, target);
            continue;
        }
        // Opened without the Text flag, so the bytes land as given, with "\n" line ends on each
        // platform. The file is closed at the end of each pass, before the caller gets the path.
        QFile file(target);
        if (file.open(QIODevice::WriteOnly))
            file.write(it->second.data(), static_cast<qint64>(it->second.size()));
    }
    // The summary's path is enough for the caller, as openSummary takes just that one; the other
    // four tables lie beside it under the same run name.
    return folder.filePath(name + "_summary.csv");
}

// Googletest builds a new fixture for each test, so open runs, sort order and combo box choices do
// not carry over from one test to the next. The clipboard and the tooltip belong to the
// application and are shared.
class ResultsWindowTest : public ::testing::Test {
protected:
    // Opens a fixture run by its short name; with `add` it joins the runs already open. A failed
    // ASSERT leaves just this helper, not the calling test, which goes on with whatever the window
    // then holds.
    void open(const char* name, bool add = false) {
        ASSERT_TRUE(window.openSummary(kFixtures + name + "_summary.csv", add))
            << window.MessageLabel->text().toStdString();
    }
    // With BRINDALE_SCREENSHOT_DIR set, keeps a picture of every tab there to look at.
    void keepPictures(const QString& prefix) {
        const QString folder = qEnvironmentVariable("BRINDALE_SCREENSHOT_DIR");
        if (folder.isEmpty())
            return;
        for (int tab = 0; tab < window.ResultTabs->count(); ++tab) {
            window.ResultTabs->setCurrentIndex(tab);
            // A page is pictured after it becomes the current tab, since grab() draws what the
            // window shows at that moment. With the prefix "fixture" the first picture is
            // "fixture_results_0.png". The folder must exist already: save() does not create it,
            // and the test then fails here.
            EXPECT_TRUE(window.grab().save(
                QStringLiteral("%1/%2_results_%3.png").arg(folder, prefix).arg(tab)));
        }
        window.ResultTabs->setCurrentIndex(0);
    }

    TResults window;
};

TEST_F(ResultsWindowTest, ShowsOneRunsFiguresAndPlots) {
    open("fifo");
    EXPECT_TRUE(window.RunLabel->text().contains("fifo"));
    // The length is the end less the warm-up: 8.0 - 1.0 = 7.0 days.
    EXPECT_TRUE(
        window.RunLabel->text().contains("days 1.0 to 8.0 (7.0 days after a warm-up of 1.0 days)"));
    EXPECT_FALSE(window.MessageLabel->isVisible());

    // Table: the fab, then every product and class; absent figures shown as "–", not 0.
    const QTableView* table = window.FiguresTable;
    ASSERT_EQ(table->model()->rowCount(), 7);
    EXPECT_EQ(cell(table, 0, 0), "all products");
    // Lots out per day: the fab's 7 lots over the 7.0 days after the warm-up give 1.00.
    EXPECT_EQ(cell(table, 0, 4), "1.00");
    EXPECT_EQ(cell(table, 0, 10), "\u2013"); // raw process time of the fab
    EXPECT_EQ(cell(table, 1, 6), "\u2013");  // mean WIP of a product
    // Sorted by the mean cycle time, the longest first: numbers, not texts.
    window.FiguresTable->sortByColumn(7, Qt::DescendingOrder);
    EXPECT_EQ(cell(table, 0, 0) + " " + cell(table, 0, 1), "P2 regular");
    EXPECT_EQ(cell(table, 6, 0) + " " + cell(table, 6, 1), "P1 hot");

    // Histogram of every lot's cycle time, with the two products' raw process times.
    ASSERT_EQ(seriesOf<QAreaSeries>(window.DistributionChart).size(), 1);
    // The raw process times are drawn as upright lines, so the x of a line's first point gives its
    // place, here days 2 and 3.
    const auto marks = seriesOf<QLineSeries>(window.DistributionChart);
    ASSERT_EQ(marks.size(), 2);
    EXPECT_EQ(marks[0]->at(0).x(), 2);
    EXPECT_EQ(marks[1]->at(0).x(), 3);
    // Each choice redraws the plot at once, which is why the series are fetched anew after it. If
    // the combo box has no entry with this text, setCurrentText leaves the old choice in place and
    // the checks below fail.
    window.SelectionCombo->setCurrentText("P1 regular");
    window.PlotKindCombo->setCurrentText("Box plot");
    const auto boxes = seriesOf<QBoxPlotSeries>(window.DistributionChart);
    ASSERT_EQ(boxes.size(), 1);
    ASSERT_EQ(boxes[0]->count(), 1);
    EXPECT_EQ(boxes[0]->boxSets()[0]->at(QBoxSet::Median), 4.5);
    window.MeasureCombo->setCurrentText("Flow factor");
    ASSERT_EQ(seriesOf<QLineSeries>(window.DistributionChart).size(), 1);
    // In the box plot the values run upwards, so the mark lies flat and its y is read. A lot that
    // takes exactly its raw process time has flow factor 1.
    EXPECT_EQ(seriesOf<QLineSeries>(window.DistributionChart)[0]->at(0).y(), 1); // at RPT

    // Tool groups: the most utilised at the top (the last category), a tooltip naming it.
    const auto bars = seriesOf<QHorizontalStackedBarSeries>(window.ToolsetChart);
    ASSERT_EQ(bars.size(), 1);
    // One stacked bar per tool group, built from five bar sets. A set is one share of the time and
    // an index into it is a tool group, so barSets()[0]->at(3) below is the first share of the
    // fourth category.
    ASSERT_EQ(bars[0]->count(), 5);
    auto* groups =
        qobject_cast<QBarCategoryAxis*>(window.ToolsetChart->chart()->axes(Qt::Vertical).front());
    ASSERT_NE(groups, nullptr);
    EXPECT_EQ(groups->categories(), (QStringList{"Etch", "Implant", "Litho", "Diffusion"}));
    EXPECT_EQ(bars[0]->barSets()[0]->at(3), 80); // busy share of Diffusion
    window.show();
    // Emitted by hand in place of a mouse moving over the bar. The index 0 is the first category,
    // Etch, the lowest bar of the plot.
    emit bars[0]->barSets()[0]->hovered(true, 0);
    EXPECT_TRUE(QToolTip::text().contains("Etch: 2 tools, utilisation 60.0 %"))
        << QToolTip::text().toStdString();

    // WIP over the whole run, the warm-up shaded up to day 1.
    const auto wip = seriesOf<QLineSeries>(window.WipChart);
    ASSERT_EQ(wip.size(), 1);
    EXPECT_EQ(wip[0]->count(), 8);
    const auto shade = seriesOf<QAreaSeries>(window.WipChart);
    ASSERT_EQ(shade.size(), 1);
    // The second point of the band's upper line is its right edge, where the warm-up ends.
    EXPECT_EQ(shade[0]->upperSeries()->at(1).x(), 1.0);
    EXPECT_EQ(seriesOf<QLineSeries>(window.FlowChart).size(), 2); // lots in and out
}

TEST_F(ResultsWindowTest, TheWarmUpIsShadedOnScreen) {
    open("fifo");
    window.resize(900, 700);
    window.show();
    // The tab has to be the current one before the chart is measured: a page that has not been
    // shown has not yet been laid out at its real size.
    window.ResultTabs->setCurrentIndex(TResults::WipTab);
    // Taken before the points are mapped, as grab() first brings a pending layout up to date; the
    // positions below then belong to the same geometry as the picture.
    const QImage picture = window.WipChart->grab().toImage();
    QChart* chart = window.WipChart->chart();
    // Day 0.5 lies inside the warm-up, which ends at day 1, and day 4.5 well after it. Both points
    // have the same height in the plot, so just the day differs. The mapped positions serve
    // directly as pixels, which holds at a device pixel ratio of 1.
    const QPointF inWarmUp = chart->mapToPosition(QPointF(0.5, 0.5));
    const QPointF after = chart->mapToPosition(QPointF(4.5, 0.5));
    const QColor shaded = picture.pixelColor(inWarmUp.toPoint());
    const QColor plain = picture.pixelColor(after.toPoint());
    // Compares lightness rather than fixed colours, so a change of palette passes as long as the
    // band stays darker than the background.
    EXPECT_LT(shaded.lightness(), plain.lightness())
        << shaded.name().toStdString() << " " << plain.name().toStdString();
    keepPictures(QStringLiteral("fixture"));
}

TEST_F(ResultsWindowTest, TwoRunsSideBySide) {
    open("fifo");
    open("cr", true);
    ASSERT_EQ(window.runs().size(), 2u);
    const auto* model = window.FiguresTable->model();
    // With two runs the table is turned round: a row is one figure of one product and class. The
    // columns are product, class, figure, the two runs and their difference.
    ASSERT_EQ(model->columnCount(), 6);
    EXPECT_EQ(model->headerData(3, Qt::Horizontal).toString(), "fifo");
    EXPECT_EQ(model->headerData(4, Qt::Horizontal).toString(), "cr");
    EXPECT_EQ(model->headerData(5, Qt::Horizontal).toString(), "Difference cr - fifo");
    EXPECT_EQ(cell(window.FiguresTable, 2, 2), "Lots out [1/d]");
    // The second run less the first: 6 lots in 7 days are 0.857 a day, and 0.857 - 1.00 = -0.143,
    // shown as -0.14. A negative figure means that the added run is lower.
    EXPECT_EQ(cell(window.FiguresTable, 2, 5), "-0.14");

    const auto areas = seriesOf<QAreaSeries>(window.DistributionChart);
    ASSERT_EQ(areas.size(), 2);
    EXPECT_NE(areas[0]->pen().color(), areas[1]->pen().color());
    EXPECT_TRUE(areas[0]->name().startsWith("fifo (7 lots)"));
    EXPECT_TRUE(areas[1]->name().startsWith("cr (6 lots)"));
    EXPECT_TRUE(window.DistributionChart->chart()->legend()->isVisible());
    // Two runs are drawn as plain bars side by side, one bar set for each run, in place of the
    // stacked shares of a single run.
    const auto utilisation = seriesOf<QHorizontalBarSeries>(window.ToolsetChart);
    ASSERT_EQ(utilisation.size(), 1);
    ASSERT_EQ(utilisation[0]->count(), 2);
    EXPECT_EQ(utilisation[0]->barSets()[1]->at(3), 88); // cr's Diffusion, ranked by fifo
    EXPECT_EQ(seriesOf<QLineSeries>(window.WipChart).size(), 2);
    keepPictures(QStringLiteral("fixture_two_runs"));
}

TEST_F(ResultsWindowTest, EveryControlHasANameAndAnAccessibleName) {
    int controls = 0;
    // The search goes through all levels, so it also finds widgets that Qt creates inside its own
    // controls. The two filters below leave the controls a user works with.
    for (QWidget* w : window.findChildren<QWidget*>()) {
        if (!qobject_cast<QAbstractButton*>(w) && !qobject_cast<QComboBox*>(w) &&
            !qobject_cast<QAbstractItemView*>(w) && !qobject_cast<QChartView*>(w) &&
            !qobject_cast<QTabWidget*>(w))
            continue;
        if (qobject_cast<QTabBar*>(w->parentWidget()) ||
            qobject_cast<QAbstractItemView*>(w->parentWidget()))
            continue; // parts of a control: scroll buttons of the tab bar, table headers
        ++controls;
        EXPECT_FALSE(w->objectName().isEmpty()) << w->metaObject()->className();
        EXPECT_FALSE(w->accessibleName().isEmpty()) << w->objectName().toStdString();
    }
    // Pins the number found, so that the loop cannot pass by finding nothing. A control added to
    // or removed from the window changes this number.
    EXPECT_EQ(controls, 15);
}

TEST_F(ResultsWindowTest, ABadTableIsNamedAndTheRunsStay) {
    open("fifo");
    EXPECT_FALSE(window.openSummary(kFixtures + "missing_summary.csv", true));
    EXPECT_EQ(window.runs().size(), 1u);
    // The window is never shown in this test, so isVisible() would be false in either case.
    // isHidden() tells whether the label itself has been hidden.
    EXPECT_FALSE(window.MessageLabel->isHidden());
    EXPECT_EQ(window.MessageLabel->text(),
              kFixtures + "missing_summary.csv: cannot be read (a run's tables are written by "
                          "Final output)");
}

// Values no run gives, and a warning written as HTML: every tab shows them without aborting, the
// warning as the text it is.
TEST_F(ResultsWindowTest, ExtremeValuesAndMarkupAreShownAsTheyAre) {
    QTemporaryDir folder;
    // 1.7e308 is close to the largest double, so the span from -1.7e308 to 1.7e308 overflows to
    // infinity, and 4e-323 is below the smallest normal double. Sums, axis ranges and bin widths
    // all meet such values. The products and toolsets tables stay those of fifo.
    const QString summary = writeRun(
        folder, "wild",
        {{"_summary.csv", "model,name,warmup_min,end_min,lots_out,warning\n"
                          "m,wild,0,1e300,1e70,\"<h1>big</h1><img src=x><a href=y>z</a>\"\n"},
         {"_lots.csv", "product,class,cycle_time_days,flow_factor\nP1,hot,1.7e308,1\n"
                       "P1,hot,-1.7e308,2\nP1,hot,0,3\nP1,hot,4e-323,4\nP1,hot,1,1.7e308\n"},
         {"_wip.csv", "start_min,end_min,warmup,wip_mean_lots,lots_in,lots_out\n"
                      "0,1.7e308,1,1e308,-1e308,4e-323\n0,1440,0,2,1,1\n"}});
    ASSERT_TRUE(window.openSummary(summary, false)) << window.MessageLabel->text().toStdString();
    // Left to detect the format itself, a QLabel would render the warning's tags as rich text
    // instead of showing them.
    EXPECT_EQ(window.MessageLabel->textFormat(), Qt::PlainText);
    EXPECT_TRUE(window.MessageLabel->text().contains("<h1>big</h1><img src=x>"));
    EXPECT_EQ(cell(window.FiguresTable, 0, 2), "1e+70");
    window.resize(900, 700);
    window.show();
    // Grabbing forces each page to be painted, so the values go through the drawing code and not
    // just through the tables, once for each kind of plot.
    for (const char* plot : {"Histogram", "Box plot"}) {
        window.PlotKindCombo->setCurrentText(plot);
        for (int tab = 0; tab < window.ResultTabs->count(); ++tab) {
            window.ResultTabs->setCurrentIndex(tab);
            EXPECT_FALSE(window.grab().isNull());
        }
    }
    // Of the five cycle times, 1.7e308 and -1.7e308 exceed 1e+09 in size; 0, 4e-323 and 1 do not.
    // The flow factor of 1.7e308 does not count, as cycle time is the measure shown.
    EXPECT_TRUE(window.DistributionChart->chart()->title().contains("2 lots beyond 1e+09"));
}

TEST_F(ResultsWindowTest, RunsOfDifferentWindowsAreComparedWithANote) {
    QTemporaryDir folder;
    // 7200 minutes / 1440 = 5.0 days with no warm-up, against fifo's days 1.0 to 8.0.
    std::string shorter = "model,name,warmup_min,end_min,lots_out\nm,short,0,7200,5\n";
    open("fifo");
    ASSERT_TRUE(window.openSummary(writeRun(folder, "short", {{"_summary.csv", shorter}}), true));
    // The label serves for notes as well as errors: openSummary has returned true and the run is
    // added, yet a message is on view.
    EXPECT_FALSE(window.MessageLabel->isHidden());
    EXPECT_TRUE(window.MessageLabel->text().startsWith("The runs' figures cover different windows"))
        << window.MessageLabel->text().toStdString();
    EXPECT_TRUE(window.MessageLabel->text().contains("short: days 0 to 5.0"));
    EXPECT_EQ(window.FiguresTable->model()->headerData(5, Qt::Horizontal).toString(),
              "Difference short - fifo");
}

// The product and class stay in view when the figures scroll sideways; the lots in and out are
// two series of their own colours in a plot high enough to read.
TEST_F(ResultsWindowTest, FrozenNamesAndReadableLotsInAndOut) {
    open("fifo");
    // Narrow on purpose: the columns must not fit, or the scroll bar would have no range and the
    // scrolling below would prove nothing.
    window.resize(560, 500);
    window.show();
    QTableView* table = window.FiguresTable;
    auto* frozen = table->findChild<QTableView*>("FrozenColumns");
    ASSERT_NE(frozen, nullptr);
    EXPECT_TRUE(frozen->isVisible());
    EXPECT_FALSE(frozen->isColumnHidden(1));
    EXPECT_TRUE(frozen->isColumnHidden(2));
    // Exactly as wide as the two columns it covers; a change to their widths must reach this view
    // too, or it would hide part of the third column or leave a gap.
    EXPECT_EQ(frozen->width(), table->columnWidth(0) + table->columnWidth(1));
    table->horizontalScrollBar()->setValue(table->horizontalScrollBar()->maximum());
    EXPECT_GT(table->horizontalScrollBar()->value(), 0);
    EXPECT_EQ(frozen->model()->index(1, 0).data().toString(), cell(table, 1, 0));
    // The table is scrolled to its far end here, while the frozen view still has its first column
    // at the left edge.
    EXPECT_EQ(frozen->columnViewportPosition(0), 0);
    // Its headings sort the table as the ones they cover do.
    emit frozen->horizontalHeader()->sectionClicked(1);
    EXPECT_EQ(table->horizontalHeader()->sortIndicatorSection(), 1);
    // The first click sorts the class upwards, "all" before "hot" before "regular"; the second
    // click on the same heading turns the order round and brings "regular" to the top.
    EXPECT_EQ(cell(table, 0, 1), "all");
    emit frozen->horizontalHeader()->sectionClicked(1);
    EXPECT_EQ(table->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
    EXPECT_EQ(cell(table, 0, 1), "regular");

    // The chart's height means something once its page has been shown and laid out.
    window.ResultTabs->setCurrentIndex(TResults::WipTab);
    EXPECT_GE(window.FlowChart->height(), 200);
    const auto flow = seriesOf<QLineSeries>(window.FlowChart);
    ASSERT_EQ(flow.size(), 2);
    EXPECT_NE(flow[0]->pen().color(), flow[1]->pen().color());
    EXPECT_TRUE(window.FlowChart->chart()->legend()->isVisible());
    // Each axis title has to give its unit in square brackets, in the style of "Lots out [1/d]".
    for (QChartView* view : {window.WipChart, window.FlowChart})
        for (QAbstractAxis* axis : view->chart()->axes())
            EXPECT_TRUE(axis->titleText().contains('[')) << axis->titleText().toStdString();
}

TEST_F(ResultsWindowTest, F1OpensItsHelpTopicAndEscapeClosesIt) {
    QTemporaryDir folder;
    // The window is given the path of a .HLP file that is not created. The topic comes from the
    // HTML file of the same base name beside it, at the anchor "context-16".
    QFile html(folder.filePath("CORVEXSTART.html"));
    ASSERT_TRUE(html.open(QIODevice::WriteOnly));
    html.write("<h1 id=\"context-16\">Results</h1>");
    // Closing writes out the buffered text; the help window reads the file while this object still
    // exists.
    html.close();
    // Declared before the help window, which is built on it, and so destroyed after it.
    RecordingDialogs dialogs;
    platform::HelpWindow help(dialogs);
    window.setHelpWindow(&help);
    window.helpFile = folder.filePath("CORVEXSTART.HLP");
    open("fifo");
    window.show();
    window.activateWindow();
    // Qt shortcuts fire in the active window, so the key has to wait for the activation. The help
    // window may take the activation when it opens, hence the same wait before Escape. The keys go
    // to the table to show that it does not swallow them.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(window.FiguresTable, Qt::Key_F1);
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_TRUE(help.isVisible());
    EXPECT_EQ(help.browser()->source().fragment(), "context-16");
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(window.FiguresTable, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(ResultsWindowTest, ExportsPlotsTheTableAndTheClipboard) {
    open("fifo");
    QTemporaryDir folder;
    for (int tab : {TResults::DistributionTab, TResults::ToolsetsTab, TResults::WipTab}) {
        QString error;
        const QString png = folder.filePath(QStringLiteral("plot%1.png").arg(tab));
        // The file name's extension picks the format: the same call writes pixels for .png and
        // shapes for .svg.
        ASSERT_TRUE(window.savePlot(tab, png, error)) << error.toStdString();
        const QImage image(png);
        EXPECT_FALSE(image.isNull()) << tab;
        EXPECT_GT(image.width(), 200) << tab;
        const QString svg = folder.filePath(QStringLiteral("plot%1.svg").arg(tab));
        ASSERT_TRUE(window.savePlot(tab, svg, error)) << error.toStdString();
        QFile file(svg);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        EXPECT_TRUE(text.contains("<svg")) << tab;
        // Drawn as vector shapes, not a picture.
        EXPECT_TRUE(text.contains("<path") || text.contains("<rect")) << tab;
        EXPECT_FALSE(text.contains("<image")) << tab;
    }
    // Saving goes through the chosen file's dialog, as a user does.
    window.chooseSaveFile = [&folder](const QString&, const QString&, const QString&) {
        return folder.filePath("figures.csv");
    };
    // click() runs the handler before it returns, so the file is complete when the next line opens
    // it.
    window.SaveCsvButton->click();
    QFile csv(folder.filePath("figures.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    // Compared byte for byte with the text made from the same table. The file is opened without
    // the Text flag, so changed line ends would be noticed.
    EXPECT_EQ(csv.readAll().toStdString(), results::csvText(window.figureTable()));
    // readAll() has left the position at the end; without going back, readLine() would return
    // nothing.
    EXPECT_TRUE(csv.seek(0));
    EXPECT_TRUE(csv.readLine().startsWith("Product,Class,Lots out,"));

    // The clipboard gets the same table with tabs between the cells, so it pastes into a
    // spreadsheet as columns.
    window.CopyButton->click();
    const QString copied = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(copied.startsWith("Product\tClass\tLots out\t")) << copied.toStdString();
    EXPECT_TRUE(copied.contains("\nall products\tall\t7\t175\t1.00\t")) << copied.toStdString();

    QString error;
    // The figures tab holds a table and no plot, so there is nothing to save as a picture. The
    // next call fails for another reason: its folder does not exist.
    EXPECT_FALSE(window.savePlot(TResults::FiguresTab, folder.filePath("x.png"), error));
    EXPECT_FALSE(window.savePlot(TResults::WipTab, folder.filePath("no/such/x.png"), error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(ResultsWindowTest, TheAutomaticOpeningIsKeptInTheSettingsFile) {
    QTemporaryDir folder;
    const QString ini = folder.filePath("Brindale.ini");
    window.setSettingsFile(ini);
    // The settings file does not exist yet, so this is the default: the box is ticked.
    EXPECT_TRUE(window.AutoOpenCheck->isChecked());
    window.show();
    window.AutoOpenCheck->click();
    QFile file(ini);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The click alone has written the file; the window need not be closed first. Only the changed
    // setting is in it.
    EXPECT_EQ(file.readAll(), "[Results]\nOpenAfterFinalOutput=0\n");
    // A second window has nothing in common with the first but the file, so its state must have
    // been read from there.
    TResults again;
    again.setSettingsFile(ini);
    EXPECT_FALSE(again.AutoOpenCheck->isChecked());
}

TEST_F(ResultsWindowTest, OpensBesideTheMainWindowAndKeepsItsPlace) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget main;
    // Where the main window opens; on the small offscreen screen, a small one in the corner.
    if (screen.width() >= 1280 && screen.height() >= 800)
        main.setGeometry(106, 96, 496, 407);
    else
        main.setGeometry(0, 0, 150, 100);
    main.show();
    open("fifo");
    window.showBeside(&main);
    EXPECT_TRUE(window.isVisible());
    // The frame geometry takes in title bar and borders, which must not overlap either.
    EXPECT_FALSE(window.frameGeometry().intersects(main.frameGeometry()));
    EXPECT_TRUE(screen.contains(window.frameGeometry()));
    EXPECT_GE(window.width(), 500);

    // Moved and resized by the user, it stays there; over the main window, it moves off.
    window.hide();
    // Shifted by 10 and 5 pixels but 40 and 30 smaller, so the new place lies within the old one:
    // still on the screen and clear of the main window. Nothing then gives showBeside a reason to
    // move it.
    const QRect chosen(window.x() + 10, window.y() + 5, window.width() - 40, window.height() - 30);
    window.setGeometry(chosen);
    window.showBeside(&main);
    EXPECT_EQ(window.geometry(), chosen);
    window.hide();
    // Puts the window right over the main one. showBeside has to find it a new place but keeps the
    // size the user chose.
    window.move(main.pos());
    window.showBeside(&main);
    EXPECT_FALSE(window.frameGeometry().intersects(main.frameGeometry()));
    EXPECT_EQ(window.size(), chosen.size());
    // The screen's size goes into the file names, so pictures from screens of different sizes do
    // not overwrite each other.
    const QString size = QStringLiteral("%1x%2").arg(screen.width()).arg(screen.height());
    keepPictures(size);
    const QString folder = qEnvironmentVariable("BRINDALE_SCREENSHOT_DIR");
    if (!folder.isEmpty()) { // the screen with both windows where they are
        // The scene is put together by hand: the main window is a plain labelled rectangle, and
        // the results window is pasted in at its position.
        QImage picture(screen.size(), QImage::Format_RGB32);
        picture.fill(Qt::darkGray);
        QPainter painter(&picture);
        painter.fillRect(main.geometry(), Qt::white);
        painter.drawText(main.geometry(), Qt::AlignCenter, QStringLiteral("main window"));
        painter.drawPixmap(window.pos(), window.grab());
        // The painter has to let go of the image before it is saved.
        painter.end();
        picture.save(folder + "/" + size + "_screen.png");
    }
}

} // namespace
