// The results window: the figures table and the plots of one run, or of several side by side.
// A thin view over the result tables and figures of this folder.
#pragma once

#include "Results/result_figures.h"
#include "Results/result_table.h"
#include "result_tables.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QChartView;
class QFileInfo;
class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QTabWidget;
class QTableView;
class FigureModel;

namespace platform {
class Dialogs;
class HelpWindow;
} // namespace platform

// The NAME_summary.csv in `folder` written last; an empty QFileInfo when there is none.
QFileInfo latestRunSummary(const QString& folder);

class TResults : public QWidget {
public:
    explicit TResults(QWidget* parent = nullptr);
    ~TResults() override;

    // Shows these runs in place of those shown; the first is the reference of a comparison.
    void setRuns(std::vector<results::RunResults> runs);
    void addRun(results::RunResults run);
    const std::vector<results::RunResults>& runs() const { return runs_; }

    // Reads the run of a NAME_summary.csv and shows it alone, or beside those shown; a table
    // that cannot be read leaves the runs as they were and shows why.
    bool openSummary(const QString& path, bool add);

    // The settings file that keeps the "Open after Final output" box.
    void setSettingsFile(const QString& path);

    // The program's one help window, shown for F1 here too; until set, the window has its own.
    void setHelpWindow(platform::HelpWindow* help) { help_ = help; }
    void showHelp();
    // The help file F1 opens: the one in the program's folder.
    QString helpFile;

    // Opens the window beside `mainWindow`, never over it; later at the size and place the user
    // gave it, unless that covers the main window.
    void showBeside(const QWidget* mainWindow);

    // File dialogs; tests replace them. Each returns the chosen path or an empty text.
    std::function<QString(const QString& title, const QString& start, const QString& filter)>
        chooseOpenFile;
    std::function<QString(const QString& title, const QString& start, const QString& filter)>
        chooseSaveFile;

    // The plot of a tab as a PNG or SVG file, the table as CSV and on the clipboard.
    bool savePlot(int tab, const QString& path, QString& error);
    bool saveTable(const QString& path, QString& error);
    void copyTable();
    const results::FigureTable& figureTable() const;

    enum Tab { FiguresTab, DistributionTab, ToolsetsTab, WipTab };

    QLabel* RunLabel;
    QLabel* MessageLabel;
    QPushButton* AddRunButton;
    QCheckBox* AutoOpenCheck;
    QTabWidget* ResultTabs;
    QTableView* FiguresTable;
    QComboBox* SelectionCombo;
    QComboBox* MeasureCombo;
    QComboBox* PlotKindCombo;
    QChartView* DistributionChart;
    QScrollArea* ToolsetScroll;
    QChartView* ToolsetChart;
    QScrollArea* WipScroll;
    QWidget* WipPage;
    QChartView* WipChart;
    QChartView* FlowChart;
    QPushButton* SavePngButton;
    QPushButton* SaveSvgButton;
    QPushButton* SaveCsvButton;
    QPushButton* CopyButton;

private:
    // The window's parts, top to bottom, and the pages of its tabs.
    QHBoxLayout* createRunRow();
    QTabWidget* createTabs();
    QWidget* createFiguresTable();
    QWidget* createDistributionPage();
    QWidget* createToolsetPage();
    QWidget* createWipPage();
    QHBoxLayout* createSaveRow();
    void AddRunButtonClick();
    void AutoOpenCheckClick(bool on);
    void SavePlotClick(bool svg);
    void SaveCsvButtonClick();
    void showMessage(const QString& text);
    void refresh();
    void fillTable();
    void fillSelections();
    void drawDistribution();
    void drawToolsets();
    void drawWip();
    QWidget* plotOf(int tab) const;
    QString lastFolder() const;

    std::vector<results::RunResults> runs_;
    std::vector<results::Selection> selections_;
    FigureModel* model_;
    QString settingsFile_;
    platform::HelpWindow* help_ = nullptr;
    std::unique_ptr<platform::Dialogs> dialogs_; // for a help window of its own
    bool placed_ = false;
};
