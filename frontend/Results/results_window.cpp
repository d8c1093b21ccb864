/*
 * Shows the tables of one or more runs in a window with four tabs: a sortable figures table, and
 * charts of distributions, tool groups and WIP. The shared state is runs_: setRuns, addRun and a
 * successful openSummary change it and then go through refresh, which rewrites the labels, refills
 * the table model and the product choices, and draws the charts again. The choices above the
 * distribution plot redraw that chart alone. Charts are not updated in place but built anew and
 * swapped into their views. Pictures and tables to be saved are first made in memory, then written
 * whole.
 */
#include "results_window.h"

#include "Results/result_figures.h"
#include "Results/results_place.h"
#include "Results/results_settings.h"
#include "atomic_file.h"
#include "dialogs.h"
#include "help_window.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QAreaSeries>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QBoxPlotSeries>
#include <QBoxSet>
#include <QBuffer>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHorizontalBarSeries>
#include <QHorizontalStackedBarSeries>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSortFilterProxyModel>
#include <QSvgGenerator>
#include <QTabWidget>
#include <QTableView>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

using namespace results;

namespace {

const QString kSummaryFilter = QStringLiteral("Run results (*_summary.csv);;all files (*.*)");
// Taken as the outer size, frame included, when showBeside first places the window; until then the
// constructor sets it as the inner size.
constexpr Size kPreferredSize{960, 720};
// The lower bound that resultsPlace shrinks towards; it is not set as the widget's own minimum
// size.
constexpr Size kMinimumSize{560, 400};
// Pixels of chart height for one bar; drawToolsets multiplies it by the number of bars.
constexpr int kToolsetBarHeight = 26;
// More raw process times than this would hide the histogram behind their lines.
constexpr std::size_t kMostMarks = 12;
const QString kHelpFile = QStringLiteral("CORVEXSTART.HLP");
constexpr int kHelpContext = 16;
// Lots in and lots out in every run, the runs told apart by the line's style.
const QColor kLotsInColour(0x2c, 0xa0, 0x2c);
const QColor kLotsOutColour(0x94, 0x67, 0xbd);
constexpr std::array<Qt::PenStyle, 3> kRunPenStyles{Qt::SolidLine, Qt::DashLine, Qt::DotLine};

const std::array<QColor, 6> kRunColours{QColor(0x1f, 0x77, 0xb4), QColor(0xd6, 0x27, 0x28),
                                        QColor(0x2c, 0xa0, 0x2c), QColor(0xff, 0x7f, 0x0e),
                                        QColor(0x94, 0x67, 0xbd), QColor(0x8c, 0x56, 0x4b)};

// Colours go by the run's position in runs_, so a run has the same one in the charts that colour
// by run. They repeat after six: the seventh run (index 6) gets the first colour again.
QColor runColour(std::size_t run) {
    return kRunColours[run % kRunColours.size()];
}

QString text(const std::string& s) {
    return QString::fromStdString(s);
}

// Charts draw their titles, legends and labels as HTML: a name from a table is shown as text.
QString shown(const std::string& s) {
    return text(s).toHtmlEscaped();
}

// The table's text functions take the point as a single char. A locale whose decimal point is
// longer than one character or outside ASCII falls back to '.'.
char decimalPoint() {
    const QString point = QLocale().decimalPoint();
    return point.size() == 1 && point[0].unicode() < 128 ? point[0].toLatin1() : '.';
}

// The pointers lead into the vector passed in and hold until it is changed, so callers use them
// within one call and do not store them.
std::vector<const RunResults*> pointers(const std::vector<RunResults>& runs) {
    std::vector<const RunResults*> result;
    for (const RunResults& run : runs)
        result.push_back(&run);
    return result;
}

// The chart has no parent; it belongs to a view once setChart has taken it. The title is drawn as
// HTML, so names put into it must have gone through shown().
QChart* newChart(const QString& title) {
    auto* chart = new QChart;
    chart->setTitle(title);
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->setBackgroundRoundness(0);
    return chart;
}

// The view keeps its place in the layout; the chart it showed goes.
void replaceChart(QChartView* view, QChart* chart) {
    // setChart gives the previous chart back to the caller instead of deleting it. It has to be
    // fetched before the call and deleted after it, or each redraw would leak a chart with its
    // series and axes.
    QChart* old = view->chart();
    view->setChart(chart);
    delete old;
}

// Round ticks. A time axis keeps the run's own end and puts its ticks at round days from 0.
QValueAxis* valueAxis(const QString& title, double low, double high, bool nice = true) {
    auto* axis = new QValueAxis;
    axis->setTitleText(title);
    axis->setRange(low, high);
    axis->setLabelFormat(QStringLiteral("%g"));
    // applyNiceNumbers may widen the range, so code that needs the real top of the axis has to
    // read max() back instead of using the value it passed in.
    if (nice) {
        axis->applyNiceNumbers();
    } else if (high > low) {
        // Aims at about five intervals and rounds the step to 1, 2 or 5 times a power of ten. For
        // 0 to 365, rough is 73 and power 10; the ratio 7.3 gives a step of 50, with ticks at 0,
        // 50 and so on to 350. An empty range is kept out by the condition above, since log10 of 0
        // is not finite.
        const double rough = (high - low) / 5;
        const double power = std::pow(10.0, std::floor(std::log10(rough)));
        const double step = rough / power < 2 ? power : rough / power < 5 ? 2 * power : 5 * power;
        axis->setTickType(QValueAxis::TicksDynamic);
        // Ticks are counted from 0 and not from the low end, so an axis starting at 7.5 still has
        // round numbers.
        axis->setTickAnchor(0);
        axis->setTickInterval(step);
    }
    return axis;
}

// The series must be in the chart before it can take axes, and the axes must have been added with
// addAxis before this is called; otherwise attachAxis fails and the series is drawn without their
// scale.
void attach(QChart* chart, QAbstractSeries* series, QAbstractAxis* x, QAbstractAxis* y) {
    chart->addSeries(series);
    series->attachAxis(x);
    series->attachAxis(y);
}

// Works only once the series is in the chart, because the legend makes its markers when a series
// is added.
void hideFromLegend(QChart* chart, QAbstractSeries* series) {
    for (QLegendMarker* marker : chart->legend()->markers(series))
        marker->setVisible(false);
}

QChartView* newChartView(const QString& name, const QString& accessibleName) {
    auto* view = new QChartView(newChart({}));
    view->setObjectName(name);
    view->setAccessibleName(accessibleName);
    view->setRenderHint(QPainter::Antialiasing);
    return view;
}

// Hands the control back with its own type, so that it can be created, named and stored in one
// expression.
template <class Control>
Control* named(Control* control, const QString& name, const QString& accessibleName) {
    control->setObjectName(name);
    control->setAccessibleName(accessibleName);
    return control;
}

QPushButton* button(const QString& caption, const QString& name) {
    auto* b = new QPushButton(caption);
    b->setObjectName(name);
    // U+2026 is the ellipsis: the caption "Save table…" gets the accessible name "Save table".
    b->setAccessibleName(QString(caption).remove(QChar(0x2026)));
    return b;
}

// Label and box are created without a parent; they get one when the row's layout becomes part of a
// page. The buddy link ties the label to its box for keyboard and accessibility use.
QComboBox* labelledCombo(const QString& caption, const QString& name, QHBoxLayout* row) {
    auto* label = new QLabel(caption);
    label->setObjectName(name + QStringLiteral("Label"));
    auto* combo = new QComboBox;
    combo->setObjectName(name);
    combo->setAccessibleName(caption);
    label->setBuddy(combo);
    row->addWidget(label);
    row->addWidget(combo);
    return combo;
}

// The figures table with its first columns, the product and class, kept in view while the
// others scroll: a second view of the same model lies over them.
class FrozenColumnsTable : public QTableView {
public:
    // The second view is a child widget outside any layout, so this class has to keep its size,
    // column widths, row heights, scroll position and sorting in step with the main view by hand.
    FrozenColumnsTable() : front_(new QTableView(this)) {
        front_->setObjectName(QStringLiteral("FrozenColumns"));
        // Keyboard focus stays with the main view, which handles movement for both.
        front_->setFocusPolicy(Qt::NoFocus);
        front_->verticalHeader()->hide();
        front_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        front_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        front_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        front_->setEditTriggers(QAbstractItemView::NoEditTriggers);
        front_->setSelectionBehavior(QAbstractItemView::SelectRows);
        front_->setStyleSheet(QStringLiteral("QTableView { border: none; }"));
        // Puts the main view's cells beneath the second view; the other way round they would cover
        // the frozen columns.
        viewport()->stackUnder(front_);
        // Both views scroll vertically by pixel, so that one scroll bar value means the same
        // offset in each. Were one to count rows and the other pixels, the rows would drift apart.
        setHorizontalScrollMode(ScrollPerPixel);
        setVerticalScrollMode(ScrollPerPixel);
        front_->setVerticalScrollMode(ScrollPerPixel);
        // A resized column changes the second view's column and also its total width, so the
        // overlay is placed again.
        connect(horizontalHeader(), &QHeaderView::sectionResized, this,
                [this](int column, int, int width) {
                    front_->setColumnWidth(column, width);
                    placeFront();
                });
        connect(verticalHeader(), &QHeaderView::sectionResized, this,
                [this](int row, int, int height) { front_->setRowHeight(row, height); });
        // The two scroll bars drive each other. This does not loop, because setValue emits nothing
        // when the value is unchanged.
        connect(verticalScrollBar(), &QAbstractSlider::valueChanged, front_->verticalScrollBar(),
                &QAbstractSlider::setValue);
        connect(front_->verticalScrollBar(), &QAbstractSlider::valueChanged, verticalScrollBar(),
                &QAbstractSlider::setValue);
        // A click on a frozen heading sorts as one on the heading it covers.
        front_->horizontalHeader()->setSectionsClickable(true);
        // A first click on a heading sorts ascending, a second on the same one descending, a third
        // ascending again. The main view does the sorting; as both views show the same model, the
        // second one follows.
        connect(front_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
            const QHeaderView* header = horizontalHeader();
            const bool flip = header->sortIndicatorSection() == column &&
                              header->sortIndicatorOrder() == Qt::AscendingOrder;
            sortByColumn(column, flip ? Qt::DescendingOrder : Qt::AscendingOrder);
        });
    }

    // The base call comes first because it creates the selection model for the new model. Sharing
    // that one with the second view makes a selected row show as selected across both.
    void setModel(QAbstractItemModel* model) override {
        QTableView::setModel(model);
        front_->setModel(model);
        front_->setSelectionModel(selectionModel());
    }

    // Keeps the first `count` columns in view; called again after the model's columns change.
    void freeze(int count) {
        frozen_ = count;
        // Shows columns as well as hiding them, since the count goes from 2 to 3 and back with the
        // number of runs. A model must be set before this is called.
        for (int column = 0; column < model()->columnCount(); ++column) {
            front_->setColumnHidden(column, column >= frozen_);
            front_->setColumnWidth(column, columnWidth(column));
        }
        placeFront();
    }

protected:
    // No layout moves the overlay, so it is fitted again after the main view has taken its new
    // size.
    void resizeEvent(QResizeEvent* event) override {
        QTableView::resizeEvent(event);
        placeFront();
    }
    // Requests for a frozen column are dropped, so that making such a cell current does not move
    // the columns scrolled beside it.
    void scrollTo(const QModelIndex& index, ScrollHint hint) override {
        if (index.column() >= frozen_)
            QTableView::scrollTo(index, hint);
    }

private:
    // Makes the overlay as wide as the frozen columns together, such as 200 for widths of 120 and
    // 80, and as high as heading and cells. The loop is also bounded by the header's count,
    // because an empty table has no columns although two are to be frozen.
    void placeFront() {
        int width = 0;
        for (int column = 0; column < frozen_ && column < horizontalHeader()->count(); ++column)
            width += columnWidth(column);
        front_->setGeometry(frameWidth(), frameWidth(), width,
                            viewport()->height() + horizontalHeader()->height());
    }

    QTableView* front_;
    int frozen_ = 0;
};

// A picture or table file written whole (platform::writeFileAtomically): the old file stays
// when the new one cannot be.
bool writeWhole(const QString& path, std::string_view content, QString& error) {
    // The result is 0 on success and otherwise an error number that strerror can put into words.
    if (const int failed =
            platform::writeFileAtomically(QFile::encodeName(path).toStdString(), content);
        failed != 0) {
        // strerror answers in the system's local encoding, not necessarily UTF-8.
        error = QString::fromLocal8Bit(std::strerror(failed));
        return false;
    }
    return true;
}

} // namespace

// The figures table as the views ask for it, cell by cell: a model of a hundred thousand rows
// holds no item per cell.
class FigureModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    // The swap lies between beginResetModel and endResetModel, so that the proxy and the views
    // drop their indexes into the old table before they ask for cells of the new one. The decimal
    // point is kept with the table for use in data().
    void show(FigureTable table, char point) {
        beginResetModel();
        table_ = std::move(table);
        point_ = point;
        endResetModel();
    }
    const FigureTable& table() const { return table_; }
    // A valid parent would be a cell, and cells of a table have no children.
    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(table_.rows.size());
    }
    int columnCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(table_.headers.size());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
            static_cast<std::size_t>(section) < table_.headers.size())
            return text(table_.headers[static_cast<std::size_t>(section)]);
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid())
            return {};
        // Row and column are used unchecked. The column count comes from the headers, so each row
        // must hold at least as many cells as there are headers.
        const Cell& cell = table_.rows[static_cast<std::size_t>(index.row())]
                                      [static_cast<std::size_t>(index.column())];
        // A cell with text but no number is not absent: it is shown and sorted as text.
        const bool absent = !cell.value && cell.text.empty();
        switch (role) {
        case Qt::DisplayRole:
            // An absent figure appears as an en dash, so that it cannot be mistaken for 0.
            return absent ? QStringLiteral("\u2013") : text(cellText(cell, point_));
        case Qt::UserRole: // what the table sorts by: numbers as numbers
            // Returned as a double, so that 9 sorts before 10; as text, "10" would come first.
            if (cell.value)
                return *cell.value;
            return absent ? QVariant() : QVariant(text(cell.text));
        case Qt::TextAlignmentRole:
            if (cell.value)
                return QVariant(Qt::AlignRight | Qt::AlignVCenter);
            return absent ? QVariant(Qt::AlignCenter) : QVariant();
        default:
            return {};
        }
    }

private:
    FigureTable table_;
    char point_ = '.';
};

// QDir::Time lists the newest file first, by time of modification. When the folder has no matching
// file the result is a default QFileInfo, which callers have to test for.
QFileInfo latestRunSummary(const QString& folder) {
    const QFileInfoList summaries =
        QDir(folder).entryInfoList({QStringLiteral("*_summary.csv")}, QDir::Files, QDir::Time);
    return summaries.isEmpty() ? QFileInfo() : summaries.front();
}

// The steps depend on each other: createRunRow also makes MessageLabel, which is added just after
// it, and the connections and the final refresh need the controls of all the rows and tabs to
// exist.
TResults::TResults(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("Results"));
    setWindowTitle(QStringLiteral("Brindale results"));
    resize(kPreferredSize.width, kPreferredSize.height);
    helpFile = QDir(QCoreApplication::applicationDirPath()).filePath(kHelpFile);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(createRunRow());
    layout->addWidget(MessageLabel);
    layout->addWidget(createTabs(), 1);
    layout->addLayout(createSaveRow());

    // The button handlers ask for paths through these two callables and take an empty answer to
    // mean that the user cancelled.
    chooseOpenFile = [this](const QString& title, const QString& start, const QString& filter) {
        return QFileDialog::getOpenFileName(this, title, start, filter);
    };
    chooseSaveFile = [this](const QString& title, const QString& start, const QString& filter) {
        return QFileDialog::getSaveFileName(this, title, start, filter);
    };

    connect(AddRunButton, &QPushButton::clicked, this, &TResults::AddRunButtonClick);
    // Uses clicked, which setChecked does not emit, so that showing the stored setting in
    // setSettingsFile does not write it back to the file.
    connect(AutoOpenCheck, &QCheckBox::clicked, this, &TResults::AutoOpenCheckClick);
    connect(CopyButton, &QPushButton::clicked, this, &TResults::copyTable);
    connect(SaveCsvButton, &QPushButton::clicked, this, &TResults::SaveCsvButtonClick);
    connect(SavePngButton, &QPushButton::clicked, this, [this] { SavePlotClick(false); });
    connect(SaveSvgButton, &QPushButton::clicked, this, [this] { SavePlotClick(true); });
    // These boxes redraw the distribution plot alone. Their first entries were added before this
    // point and so cause no drawing yet.
    connect(SelectionCombo, &QComboBox::currentIndexChanged, this, &TResults::drawDistribution);
    connect(MeasureCombo, &QComboBox::currentIndexChanged, this, &TResults::drawDistribution);
    connect(PlotKindCombo, &QComboBox::currentIndexChanged, this, &TResults::drawDistribution);
    // The figures tab has no plot to save. refresh applies the same rule when the runs change, so
    // the two places must agree.
    connect(ResultTabs, &QTabWidget::currentChanged, this, [this](int tab) {
        SavePngButton->setEnabled(tab != FiguresTab && !runs_.empty());
        SaveSvgButton->setEnabled(tab != FiguresTab && !runs_.empty());
    });
    connect(new QShortcut(QKeySequence::HelpContents, this), &QShortcut::activated, this,
            &TResults::showHelp);
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this,
            &QWidget::close);
    // Puts the window into its state without runs: the hint in RunLabel, empty charts and the save
    // buttons off.
    refresh();
}

TResults::~TResults() = default;

// MessageLabel is made here but not put into this row; the constructor places it beneath, across
// the whole width.
QHBoxLayout* TResults::createRunRow() {
    RunLabel = named(new QLabel, QStringLiteral("RunLabel"), QStringLiteral("Runs shown"));
    RunLabel->setWordWrap(true);
    RunLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    MessageLabel = named(new QLabel, QStringLiteral("MessageLabel"), QStringLiteral("Messages"));
    MessageLabel->setWordWrap(true);
    MessageLabel->setTextFormat(Qt::PlainText); // warnings and notes come from the tables
    MessageLabel->setStyleSheet(QStringLiteral("color: #b00000"));
    MessageLabel->hide();
    AddRunButton = button(QStringLiteral("Add run\u2026"), QStringLiteral("AddRunButton"));
    AddRunButton->setToolTip(QStringLiteral("Show a further run's results beside these"));
    AutoOpenCheck = new QCheckBox(QStringLiteral("Open after Final output"));
    AutoOpenCheck->setObjectName(QStringLiteral("AutoOpenCheck"));
    AutoOpenCheck->setAccessibleName(AutoOpenCheck->text());
    // On until setSettingsFile reads the stored value, which matches what an absent setting means.
    AutoOpenCheck->setChecked(true);

    auto* top = new QHBoxLayout;
    top->addWidget(RunLabel, 1);
    top->addWidget(AddRunButton, 0, Qt::AlignTop);
    top->addWidget(AutoOpenCheck, 0, Qt::AlignTop);
    return top;
}

// The order of the tabs must match the constants FiguresTab, DistributionTab, ToolsetsTab and
// WipTab, which are compared with the tab index, and the names in SavePlotClick, which are looked
// up by it.
QTabWidget* TResults::createTabs() {
    ResultTabs = named(new QTabWidget, QStringLiteral("ResultTabs"), QStringLiteral("Results"));

    ResultTabs->addTab(createFiguresTable(), QStringLiteral("Figures"));
    ResultTabs->addTab(createDistributionPage(), QStringLiteral("Distribution"));
    ResultTabs->addTab(createToolsetPage(), QStringLiteral("Tool groups"));
    ResultTabs->addTab(createWipPage(), QStringLiteral("WIP"));
    return ResultTabs;
}

QWidget* TResults::createFiguresTable() {
    model_ = new FigureModel(this);
    auto* proxy = new QSortFilterProxyModel(this);
    // The view sees the proxy and not model_, so sorting reorders the proxy's rows and leaves the
    // model's table as it was.
    proxy->setSourceModel(model_);
    // Sorting by the displayed text would compare numbers as strings; UserRole gives the plain
    // number where there is one.
    proxy->setSortRole(Qt::UserRole);
    FiguresTable =
        named(new FrozenColumnsTable, QStringLiteral("FiguresTable"), QStringLiteral("Figures"));
    FiguresTable->setModel(proxy);
    FiguresTable->setSortingEnabled(true);
    FiguresTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FiguresTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Widths follow the contents; the changes reach the frozen columns through the sectionResized
    // connection.
    FiguresTable->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    FiguresTable->verticalHeader()->hide();
    return FiguresTable;
}

QWidget* TResults::createDistributionPage() {
    auto* distributionPage =
        named(new QWidget, QStringLiteral("DistributionPage"), QStringLiteral("Distribution"));
    auto* choices = new QHBoxLayout;
    SelectionCombo =
        labelledCombo(QStringLiteral("Products"), QStringLiteral("SelectionCombo"), choices);
    MeasureCombo =
        labelledCombo(QStringLiteral("Measure"), QStringLiteral("MeasureCombo"), choices);
    // drawDistribution goes by position: index 1 is the flow factor, anything else the cycle time.
    MeasureCombo->addItems({QStringLiteral("Cycle time"), QStringLiteral("Flow factor")});
    PlotKindCombo = labelledCombo(QStringLiteral("Plot"), QStringLiteral("PlotKindCombo"), choices);
    // Here too the position counts: index 1 draws boxes, anything else histograms.
    PlotKindCombo->addItems({QStringLiteral("Histogram"), QStringLiteral("Box plot")});
    choices->addStretch(1);
    DistributionChart =
        newChartView(QStringLiteral("DistributionChart"), QStringLiteral("Distribution plot"));
    auto* distributionLayout = new QVBoxLayout(distributionPage);
    distributionLayout->addLayout(choices);
    distributionLayout->addWidget(DistributionChart, 1);
    return distributionPage;
}

QWidget* TResults::createToolsetPage() {
    ToolsetChart = newChartView(QStringLiteral("ToolsetChart"), QStringLiteral("Tool groups plot"));
    ToolsetScroll =
        named(new QScrollArea, QStringLiteral("ToolsetScroll"), QStringLiteral("Tool groups"));
    // The chart fills the width of the area and may grow in height, while the minimum height set
    // by drawToolsets makes the area scroll when there are many groups.
    ToolsetScroll->setWidgetResizable(true);
    ToolsetScroll->setWidget(ToolsetChart);
    return ToolsetScroll;
}

// Both charts sit on one page widget, so that they scroll together and savePlot can take them as a
// single picture.
QWidget* TResults::createWipPage() {
    WipPage = named(new QWidget, QStringLiteral("WipPage"), QStringLiteral("WIP"));
    WipChart = newChartView(QStringLiteral("WipChart"), QStringLiteral("WIP plot"));
    FlowChart = newChartView(QStringLiteral("FlowChart"), QStringLiteral("Lots in and out plot"));
    // Each plot high enough to read; on a low window the page scrolls.
    WipChart->setMinimumHeight(280);
    FlowChart->setMinimumHeight(280);
    auto* wipLayout = new QVBoxLayout(WipPage);
    wipLayout->setContentsMargins(0, 0, 0, 0);
    wipLayout->addWidget(WipChart, 1);
    wipLayout->addWidget(FlowChart, 1);
    WipScroll = named(new QScrollArea, QStringLiteral("WipScroll"), QStringLiteral("WIP"));
    WipScroll->setWidgetResizable(true);
    WipScroll->setWidget(WipPage);
    return WipScroll;
}

QHBoxLayout* TResults::createSaveRow() {
    CopyButton = button(QStringLiteral("Copy table"), QStringLiteral("CopyButton"));
    CopyButton->setToolTip(QStringLiteral("Copy the table as tab-separated text"));
    SaveCsvButton = button(QStringLiteral("Save table\u2026"), QStringLiteral("SaveCsvButton"));
    SaveCsvButton->setToolTip(QStringLiteral("Save the table as a CSV file"));
    SavePngButton =
        button(QStringLiteral("Save plot as PNG\u2026"), QStringLiteral("SavePngButton"));
    SaveSvgButton =
        button(QStringLiteral("Save plot as SVG\u2026"), QStringLiteral("SaveSvgButton"));
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    for (QPushButton* b : {CopyButton, SaveCsvButton, SavePngButton, SaveSvgButton})
        bottom->addWidget(b);
    return bottom;
}

// The reference leads into the model and its content changes with the next fillTable. The rows are
// in the table's own order, whatever sorting the view shows.
const FigureTable& TResults::figureTable() const {
    return model_->table();
}

void TResults::showHelp() {
    // Created at the first call and used again afterwards. The help window is given a reference to
    // the dialogs object, which is why that is made first and kept as a member.
    if (!help_) {
        dialogs_ = std::make_unique<platform::QtDialogs>(this);
        help_ = new platform::HelpWindow(*dialogs_, this);
        // A widget with a parent would otherwise be drawn inside this window; the flag gives it a
        // window of its own.
        help_->setWindowFlag(Qt::Window);
    }
    help_->showContext(helpFile, kHelpContext);
}

// The hover handlers in the tool group chart look up runs_ by index when the mouse moves. A change
// to runs_ must therefore be followed by refresh, which replaces that chart before its old indexes
// can be used.
void TResults::setRuns(std::vector<RunResults> runs) {
    runs_ = std::move(runs);
    refresh();
}

void TResults::addRun(RunResults run) {
    runs_.push_back(std::move(run));
    refresh();
}

bool TResults::openSummary(const QString& path, bool add) {
    std::string error;
    // encodeName turns the path into the bytes the file system expects.
    auto run = openRun(QFile::encodeName(path).toStdString(), error);
    if (!run) {
        // On failure the runs already shown stay as they are. On success, refresh replaces the
        // message, so an earlier error disappears.
        showMessage(text(error));
        return false;
    }
    if (add)
        addRun(std::move(*run));
    else
        setRuns({std::move(*run)});
    return true;
}

// Brings the check box in line with the file and remembers the path for later clicks.
void TResults::setSettingsFile(const QString& path) {
    settingsFile_ = path;
    AutoOpenCheck->setChecked(openAfterFinalOutput(QFile::encodeName(path).toStdString()));
}

void TResults::AutoOpenCheckClick(bool on) {
    std::string error;
    // Without a settings file the click changes the box and nothing is stored. If saving fails,
    // the box keeps its new state and the message names the file.
    if (!settingsFile_.isEmpty() &&
        !setOpenAfterFinalOutput(QFile::encodeName(settingsFile_).toStdString(), on, error))
        showMessage(QStringLiteral("%1: %2").arg(settingsFile_, text(error)));
}

// Places the window at the first call. Later calls leave it where the user put it, unless it now
// overlaps the main window; then it is placed again at its current size. Without a main window it
// is simply shown.
void TResults::showBeside(const QWidget* mainWindow) {
    const QRect main = mainWindow ? mainWindow->frameGeometry() : QRect();
    // The thickness of the main window's frame, used as an estimate for this window's own, which
    // is not known before it is shown. An outer size of 1016 by 739 around an inner 1000 by 700
    // gives 16 by 39.
    const QSize frame = mainWindow ? main.size() - mainWindow->size() : QSize(0, 0);
    const auto toRect = [](const QRect& r) {
        return placement::Rect{r.x(), r.y(), r.width(), r.height()};
    };
    const bool coversMain = placed_ && mainWindow && frameGeometry().intersects(main);
    if (mainWindow && (!placed_ || coversMain)) {
        std::vector<placement::Rect> others;
        // Windows to keep clear of are the visible top-level ones; popups and tooltips vanish by
        // themselves and do not count.
        for (const QWidget* other : QApplication::topLevelWidgets())
            if (other != this && other != mainWindow && other->isVisible() && other->isWindow() &&
                other->windowType() != Qt::Popup && other->windowType() != Qt::ToolTip)
                others.push_back(toRect(other->frameGeometry()));
        // resultsPlace works with outer sizes, so the frame is added to the current inner size
        // here and taken off again below.
        const Size preferred = placed_ ? Size{width() + frame.width(), height() + frame.height()}
                                       : Size{kPreferredSize.width, kPreferredSize.height};
        const QScreen* screen = mainWindow->screen();
        const placement::Rect place = resultsPlace(toRect(screen->availableGeometry()),
                                                   toRect(main), others, preferred, kMinimumSize);
        // resize sets the inner size, while move takes the corner of the frame. With a frame of 16
        // by 39, an outer 960 by 720 becomes 944 by 681, and the corner goes in unchanged.
        resize(place.width - frame.width(), place.height - frame.height());
        move(place.left, place.top);
        placed_ = true;
    }
    show();
    raise();
}

// Replaces the message shown before; an empty text hides the label, so that it takes no room in
// the layout.
void TResults::showMessage(const QString& message) {
    MessageLabel->setText(message);
    MessageLabel->setVisible(!message.isEmpty());
}

// The folder of the run added last, offered as the start for file dialogs; empty while no run is
// shown.
QString TResults::lastFolder() const {
    if (runs_.empty())
        return {};
    return QFileInfo(QFile::decodeName(runs_.back().summaryPath.c_str())).absolutePath();
}

void TResults::AddRunButtonClick() {
    const QString path =
        chooseOpenFile(QStringLiteral("Add a run's results"), lastFolder(), kSummaryFilter);
    if (!path.isEmpty())
        openSummary(path, true);
}

// Draws the whole window again from runs_, so it gives the same result whichever way the runs were
// changed.
void TResults::refresh() {
    QStringList lines;
    QStringList warnings;
    for (const RunResults& run : runs_) {
        const Summary& s = run.summary;
        // RunLabel is given HTML for the bold name and the line breaks, so names from the tables
        // are escaped. The warnings below are not, because MessageLabel shows plain text.
        QString line = QStringLiteral("<b>%1</b>").arg(text(run.name).toHtmlEscaped());
        if (!s.model.empty())
            line += QStringLiteral(" on %1").arg(text(s.model).toHtmlEscaped());
        if (s.seed)
            line += QStringLiteral(", seed %1").arg(text(formatFigure(s.seed, 0)));
        line += QStringLiteral(": figures over ") + text(windowText(s));
        lines << line;
        if (!s.warning.empty())
            warnings << text(run.name + ": " + s.warning);
        for (const std::string& note : run.notes)
            warnings << text(note);
    }
    if (const std::string note = windowsNote(pointers(runs_)); !note.empty())
        warnings << text(note);
    RunLabel->setText(lines.isEmpty() ? QStringLiteral("No run shown: Corvex / Results\u2026 "
                                                       "opens a run's NAME_summary.csv.")
                                      : lines.join(QStringLiteral("<br>")));
    // With no warnings the joined text is empty, which hides the label and with it an earlier
    // error.
    showMessage(warnings.join('\n'));
    setWindowTitle(runs_.empty() ? QStringLiteral("Brindale results")
                                 : QStringLiteral("Brindale results: ") + text(runs_.front().name));
    const bool any = !runs_.empty();
    // Adding a run stays possible in an empty window; copying and saving the table need at least
    // one run.
    for (QPushButton* b : {CopyButton, SaveCsvButton, AddRunButton})
        b->setEnabled(any || b == AddRunButton);
    SavePngButton->setEnabled(any && ResultTabs->currentIndex() != FiguresTab);
    SaveSvgButton->setEnabled(any && ResultTabs->currentIndex() != FiguresTab);
    fillTable();
    // Must come before drawDistribution, which reads the selections and the current entry that are
    // set here.
    fillSelections();
    drawDistribution();
    drawToolsets();
    drawWip();
}

// One run gets its own table, several are set side by side in a comparison, and none leaves a
// table without columns.
void TResults::fillTable() {
    const std::vector<const RunResults*> runs = pointers(runs_);
    FigureTable table;
    if (!runs.empty())
        table = runs.size() == 1 ? runTable(*runs.front()) : comparisonTable(runs);
    const int frozen = runs.size() > 1 ? 3 : 2; // product, class and, in a comparison, figure
    model_->show(std::move(table), decimalPoint());
    // The cast holds because createFiguresTable makes the table as this class. It has to follow
    // show(), since freeze goes through the columns of the new table.
    static_cast<FrozenColumnsTable*>(FiguresTable)->freeze(frozen);
    // Column -1 makes the proxy return to the order of its source. A sort column kept from the old
    // table could stand for a different figure in the new one.
    FiguresTable->sortByColumn(-1, Qt::AscendingOrder); // the tables' own order
}

void TResults::fillSelections() {
    // The choice is remembered by value before the list is replaced, because the box's index
    // refers to the old list and may mean another entry in the new one.
    const Selection current =
        SelectionCombo->currentIndex() >= 0 && !selections_.empty()
            ? selections_[static_cast<std::size_t>(SelectionCombo->currentIndex())]
            : Selection{};
    selections_ = selections(pointers(runs_));
    QStringList names;
    names.reserve(static_cast<qsizetype>(selections_.size()));
    for (const Selection& s : selections_)
        names << text(selectionText(s));
    // Clearing, filling and choosing would each signal a changed index and redraw the plot from a
    // half-filled box; refresh draws it once afterwards.
    const QSignalBlocker blocker(SelectionCombo);
    SelectionCombo->clear();
    SelectionCombo->addItems(names);
    const auto it = std::ranges::find(selections_, current);
    // A choice that the new runs no longer offer falls back to the first entry.
    SelectionCombo->setCurrentIndex(
        it == selections_.end() ? 0 : static_cast<int>(it - selections_.begin()));
}

namespace {

// What a distribution plot shows: one sample of values per run, and the raw process times
// marked across it.
struct DistributionPlot {
    // Null until drawDistribution has put the title together. The struct does not own the chart;
    // it passes to the view at the end.
    QChart* chart;
    QString axisTitle;
    bool cycleTime;
    // One entry per run, in the order of runs_. seriesNames runs parallel to it, and the index
    // also picks the run's colour.
    std::vector<std::vector<double>> samples;
    std::vector<QString> seriesNames;
    // Must be in ascending order: plotBoxes takes the first as the lowest and the last as the
    // highest.
    std::vector<double> marks;
};

// Draws one dashed line at the given value, upright across a histogram or level across the boxes;
// from and to are its ends on the other axis.
void addRawProcessMark(const DistributionPlot& plot, QAbstractAxis* x, QAbstractAxis* y,
                       double value, bool vertical, double from, double to) {
    auto* line = new QLineSeries;
    line->setName(QStringLiteral("Raw process time"));
    line->setPen(QPen(Qt::black, 1.5, Qt::DashLine));
    if (vertical)
        line->append({QPointF(value, from), QPointF(value, to)});
    else
        line->append({QPointF(from, value), QPointF(to, value)});
    attach(plot.chart, line, x, y);
    // The marks share one name, so the lines after the first are kept out of the legend, which
    // would otherwise repeat it for each.
    if (value != plot.marks.front())
        hideFromLegend(plot.chart, line);
}

void plotHistograms(const DistributionPlot& plot) {
    // One layout of bins for all the samples together, so that the runs' histograms can be
    // compared bin by bin.
    const BinLayout bins = binLayout(plot.samples);
    std::size_t highest = 1;
    std::vector<std::vector<std::size_t>> counts;
    for (const auto& values : plot.samples) {
        counts.push_back(histogram(values, bins));
        // Dereferencing the maximum needs at least one bin. Starting from 1 keeps the count axis
        // from having no height.
        highest = std::max(highest, *std::ranges::max_element(counts.back()));
    }
    // The axis spans the bins, and the raw process times beside them.
    double low = bins.start;
    double high = bins.end();
    for (const double mark : plot.marks) {
        // A mark outside the bins gets one bin width of space: with bins from 10, a width of 0.5
        // and a mark at 8, the axis starts at 7.5.
        low = std::min(low, mark - bins.width);
        high = std::max(high, mark + bins.width);
    }
    // Keeps the computed range as it is; the count axis below gets 5 % of headroom and is then
    // rounded to nice numbers.
    auto* x = valueAxis(plot.axisTitle, low, high, false);
    auto* y = valueAxis(QStringLiteral("Lots [per bin of %1%2]")
                            .arg(QString::number(bins.width, 'g', 6),
                                 plot.cycleTime ? QStringLiteral(" d") : QString()),
                        0, static_cast<double>(highest) * 1.05);
    plot.chart->addAxis(x, Qt::AlignBottom);
    plot.chart->addAxis(y, Qt::AlignLeft);
    const std::size_t runs = plot.samples.size();
    for (std::size_t r = 0; r < runs; ++r) {
        auto* upper = new QLineSeries;
        // The outline is drawn as steps, two points per bin. With a start of 10, a width of 2 and
        // counts 3 and 5 it runs (10,0), (10,3), (12,3), (12,5), (14,5), and then drops to 0 at
        // the end of the bins.
        QList<QPointF> points{{bins.start, 0}};
        for (std::size_t i = 0; i < bins.count; ++i) {
            const double left = bins.start + bins.width * static_cast<double>(i);
            const auto n = static_cast<double>(counts[r][i]);
            points << QPointF(left, n) << QPointF(left + bins.width, n);
        }
        points << QPointF(bins.end(), 0);
        upper->replace(points);
        auto* area = new QAreaSeries(upper);
        // An area series does not own its boundary line. As its child the line is deleted together
        // with the area when the chart goes.
        upper->setParent(area);
        area->setName(plot.seriesNames[r]);
        QColor fill = runColour(r);
        // Several runs lie over one another, so their fill is thinner and the ones behind show
        // through.
        fill.setAlpha(runs > 1 ? 70 : 140);
        area->setBrush(fill);
        area->setPen(QPen(runColour(r), 1.5));
        attach(plot.chart, area, x, y);
    }
    // Reaches to the axis's own maximum, which may have been rounded up, so that the line crosses
    // the whole height.
    for (const double mark : plot.marks)
        addRawProcessMark(plot, x, y, mark, true, 0, y->max());
}

void plotBoxes(const DistributionPlot& plot, const QString& category) {
    auto* x = new QBarCategoryAxis;
    x->setTitleText(QStringLiteral("Products"));
    // A single category, in which the runs' boxes stand side by side.
    x->append(category);
    const std::vector<double>& marks = plot.marks;
    double low = marks.empty() ? 0 : marks.front();
    double high = marks.empty() ? 0 : marks.back();
    // True while neither a mark nor a box has given a range yet; the first box then sets low and
    // high instead of being compared with the 0 they start from.
    bool first = marks.empty();
    std::vector<std::optional<BoxFigures>> boxes;
    for (const auto& values : plot.samples) {
        // The entry is kept even when it is empty, so that boxes stays parallel to the samples and
        // can be read by run index below.
        boxes.push_back(boxFigures(values));
        if (!boxes.back())
            continue;
        // The range covers the lowest and highest values, although the box drawn below ends at its
        // whiskers.
        low = first ? boxes.back()->minimum : std::min(low, boxes.back()->minimum);
        high = first ? boxes.back()->maximum : std::max(high, boxes.back()->maximum);
        first = false;
    }
    // 5 % at each end: 2 to 12 becomes 1.5 to 12.5. The least margin of 0.01 keeps the axis from
    // having no length when the values are equal, so that 1.5 alone gives 1.49 to 1.51.
    const double margin = std::max((high - low) * 0.05, 0.01);
    auto* y = valueAxis(plot.axisTitle, low - margin, high + margin, false);
    plot.chart->addAxis(x, Qt::AlignBottom);
    plot.chart->addAxis(y, Qt::AlignLeft);
    for (std::size_t r = 0; r < plot.samples.size(); ++r) {
        auto* series = new QBoxPlotSeries;
        series->setName(plot.seriesNames[r]);
        series->setBrush(runColour(r).lighter(150));
        series->setPen(QPen(runColour(r), 1.5));
        // A run without box figures still gets its series and so its entry in the legend, but no
        // box. QBoxSet expects the five values from lowest to highest.
        if (const auto& b = boxes[r])
            series->append(new QBoxSet(b->lowerWhisker, b->lowerQuartile, b->median,
                                       b->upperQuartile, b->upperWhisker));
        attach(plot.chart, series, x, y);
    }
    // The first category is centred on 0 and is one unit wide, so -0.5 to 0.5 spans all of it.
    for (const double mark : marks)
        addRawProcessMark(plot, x, y, mark, false, -0.5, 0.5);
}

} // namespace

// Collects one sample per run for the chosen measure and products, completes the title with notes
// on what is not drawn, and then hands the plot to the histogram or box function.
void TResults::drawDistribution() {
    const Measure measure =
        MeasureCombo->currentIndex() == 1 ? Measure::FlowFactor : Measure::CycleTime;
    const bool cycleTime = measure == Measure::CycleTime;
    const int index = SelectionCombo->currentIndex();
    // The box has index -1 while it is empty, as with no runs; a default Selection is used then.
    const Selection selection = index >= 0 && static_cast<std::size_t>(index) < selections_.size()
                                    ? selections_[static_cast<std::size_t>(index)]
                                    : Selection{};
    QString title =
        QStringLiteral("%1 of %2, lots finished after the warm-up")
            .arg(cycleTime ? QStringLiteral("Cycle time") : QStringLiteral("Flow factor"),
                 shown(selectionText(selection)));
    DistributionPlot plot{nullptr,
                          cycleTime ? QStringLiteral("Cycle time [d]")
                                    : QStringLiteral("Flow factor [cycle time / raw process time]"),
                          cycleTime,
                          {},
                          {},
                          {}};
    // Summed over the runs, since the title gives one number for the whole plot.
    std::size_t leftOut = 0;
    for (const RunResults& run : runs_) {
        Distribution d = distribution(run, measure, selection);
        leftOut += d.leftOut;
        // The number of lots is read before the values are moved away in the next statement. It
        // counts the values plotted, without those left out.
        plot.seriesNames.push_back(
            QStringLiteral("%1 (%2 lots)").arg(shown(run.name)).arg(d.values.size()));
        plot.samples.push_back(std::move(d.values));
    }
    // The marks come from the first run alone, even when several are compared.
    if (!runs_.empty())
        plot.marks = rawProcessMarks(runs_.front(), measure, selection);
    // Twelve marks are still drawn; with thirteen none is, and the title gives their number
    // instead.
    if (plot.marks.size() > kMostMarks) {
        title += QStringLiteral("<br>%1 raw process times, not marked").arg(plot.marks.size());
        plot.marks.clear();
    }
    if (leftOut > 0)
        title += QStringLiteral("<br>%1 lots beyond %2 left out").arg(leftOut).arg(kLargestPlotted);
    plot.chart = newChart(title);
    // Also true when there are no runs. The plot functions are thus called with at least one
    // value, which the shared bins and the highest count rely on.
    if (std::ranges::all_of(plot.samples, [](const auto& s) { return s.empty(); }))
        plot.chart->setTitle(plot.chart->title() + QStringLiteral(": no lots"));
    else if (PlotKindCombo->currentIndex() == 1)
        plotBoxes(plot, shown(selectionText(selection)));
    else
        plotHistograms(plot);
    replaceChart(DistributionChart, plot.chart);
}

// The first run decides which groups appear and in what order; other runs are matched to it by
// name. One run is drawn as stacked shares of time, several as utilisation bars beside each other.
void TResults::drawToolsets() {
    QChart* chart = newChart(QStringLiteral("Tool groups by utilisation over the figures' window"));
    if (runs_.empty()) {
        replaceChart(ToolsetChart, chart);
        return;
    }
    const std::vector<ToolsetRow>& groups = runs_.front().toolsets;
    // Holds positions in groups, the most utilised first.
    const std::vector<std::size_t> order = rankByUtilisation(groups);
    // Categories run from the bottom up: the most utilised group goes last, at the top.
    QStringList names;
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        names << shown(groups[*it].name);
    // Turns a chart category into a position in groups. With an order of 4, 0, 2, category 0 is
    // group 2 and category 2 is group 4. The order is captured by copy because the hover handlers
    // still use it after this function has returned.
    const auto groupAt = [order](int category) {
        return order[order.size() - 1 - static_cast<std::size_t>(category)];
    };
    auto* y = new QBarCategoryAxis;
    y->setTitleText(QStringLiteral("Tool group"));
    y->append(names);
    QFont small = y->labelsFont();
    small.setPixelSize(11);
    y->setLabelsFont(small);
    // Above the bars, where it is seen without scrolling to the end.
    chart->legend()->setAlignment(Qt::AlignTop);
    auto* x = valueAxis(QStringLiteral("Share of the tools' time [%]"), 0, 100);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);

    // The pre style keeps the tip's own line breaks and spaces, which HTML would otherwise run
    // together; names in it are escaped by shown().
    const auto showTip = [](const std::string& tip) {
        QToolTip::showText(QCursor::pos(),
                           QStringLiteral("<p style='white-space:pre'>%1</p>").arg(shown(tip)));
    };
    if (runs_.size() == 1) {
        auto* series = new QHorizontalStackedBarSeries;
        struct Part {
            const char* name;
            // A pointer to the member that holds this share, so that one loop can read the five
            // columns.
            Figure ToolsetRow::*share;
            QColor colour;
        };
        const Part parts[] = {
            {"Busy", &ToolsetRow::busyPct, QColor(0x2c, 0xa0, 0x2c)},
            {"Setup", &ToolsetRow::setupPct, QColor(0xff, 0xbf, 0x00)},
            {"Down", &ToolsetRow::downPct, QColor(0xd6, 0x27, 0x28)},
            {"Maintenance", &ToolsetRow::maintenancePct, QColor(0x94, 0x67, 0xbd)},
            {"Idle", &ToolsetRow::idlePct, QColor(0xd0, 0xd0, 0xd0)}};
        for (const Part& part : parts) {
            // A share no group has, such as setups on the demo fab, stays out of the legend.
            if (std::ranges::none_of(
                    groups, [&part](const ToolsetRow& t) { return (t.*part.share).has_value(); }))
                continue;
            auto* set = new QBarSet(QString::fromLatin1(part.name));
            set->setColor(part.colour);
            set->setBorderColor(part.colour);
            // Values go in by category, in step with the names on the axis. A missing share is
            // entered as 0, since leaving it out would move the following bars to the wrong group.
            for (int c = 0; c < static_cast<int>(order.size()); ++c)
                set->append(plotted(groups[groupAt(c)].*part.share).value_or(0));
            // Runs when the mouse enters or leaves a bar; c is the category. It reads runs_ at
            // that moment, which holds because refresh replaces the chart after a change of runs.
            connect(set, &QBarSet::hovered, this, [this, groupAt, showTip](bool on, int c) {
                if (on)
                    showTip(toolsetTip(runs_.front().toolsets[groupAt(c)]));
            });
            series->append(set);
        }
        series->setBarWidth(0.8);
        attach(chart, series, y, x);
    } else {
        auto* series = new QHorizontalBarSeries;
        for (std::size_t r = 0; r < runs_.size(); ++r) {
            const RunResults& run = runs_[r];
            auto* set = new QBarSet(shown(run.name) + QStringLiteral(" utilisation"));
            set->setColor(runColour(r));
            set->setBorderColor(runColour(r));
            std::unordered_map<std::string, std::size_t> rowOf;
            for (std::size_t i = run.toolsets.size(); i-- > 0;) // the first of a name counts
                rowOf[run.toolsets[i].name] = i;
            std::vector<std::optional<std::size_t>> rows; // per category, in this run's table
            for (int c = 0; c < static_cast<int>(order.size()); ++c) {
                const auto it = rowOf.find(groups[groupAt(c)].name);
                // A group that this run does not have gets a bar of length 0 to keep its place,
                // and an empty entry in rows so that no tip is shown for it.
                if (it == rowOf.end()) {
                    rows.emplace_back();
                    set->append(0);
                } else {
                    rows.emplace_back(it->second);
                    set->append(plotted(utilisation(run.toolsets[it->second])).value_or(0));
                }
            }
            // The row positions and the run index are captured by copy, as both are local to this
            // loop.
            connect(set, &QBarSet::hovered, this, [this, r, rows, showTip](bool on, int c) {
                const auto row = rows[static_cast<std::size_t>(c)];
                if (on && row)
                    showTip(runs_[r].name + " " + toolsetTip(runs_[r].toolsets[*row]));
            });
            series->append(set);
        }
        series->setBarWidth(0.9);
        attach(chart, series, y, x);
    }
    // Ten groups in three runs make 30 bars and a height of 140 + 30 * 26 = 920 pixels.
    const int bars =
        static_cast<int>(order.size()) * (runs_.size() == 1 ? 1 : static_cast<int>(runs_.size()));
    ToolsetChart->setMinimumHeight(std::max(300, 140 + bars * kToolsetBarHeight));
    replaceChart(ToolsetChart, chart);
}

// Goes through the rows twice: first for the ranges of the axes, then for the points of the lines.
// Both passes skip intervals whose end cannot be plotted, so that the axes fit what is drawn.
void TResults::drawWip() {
    QChart* wip = newChart(QStringLiteral("WIP over the whole run, mean per interval"));
    QChart* flow = newChart(QStringLiteral("Lots in and out per interval"));
    flow->legend()->setMarkerShape(QLegend::MarkerShapeFromSeries); // shows each run's line style
    if (runs_.empty()) {
        replaceChart(WipChart, wip);
        replaceChart(FlowChart, flow);
        return;
    }
    double end = 0;
    // Starting from 1 gives the axes some height even when the figures are absent or 0.
    double highest = 1;
    double highestFlow = 1;
    double interval = 0;
    for (const RunResults& run : runs_)
        for (const WipRow& row : run.wip) {
            if (!plottable(row.endMin / kMinutesPerDay))
                continue;
            end = std::max(end, row.endMin / kMinutesPerDay);
            // The length of the first usable interval, in days, stands for them all in the axis
            // title; 0 means that none has been found yet.
            if (interval == 0 && plottable(row.startMin / kMinutesPerDay))
                interval = (row.endMin - row.startMin) / kMinutesPerDay;
            highest = std::max(highest, plotted(row.wipMeanLots).value_or(0));
            highestFlow = std::max(
                {highestFlow, plotted(row.lotsIn).value_or(0), plotted(row.lotsOut).value_or(0)});
        }
    // The time axis ends at the last interval's end and is not rounded up.
    auto* x = valueAxis(QStringLiteral("Simulated time [d]"), 0, end, false);
    auto* y = valueAxis(QStringLiteral("WIP [lots]"), 0, highest * 1.05);
    wip->addAxis(x, Qt::AlignBottom);
    wip->addAxis(y, Qt::AlignLeft);
    // The shaded warm-up is that of the first run, also when others are shown with it.
    const double warmup = warmupEndDays(runs_.front().wip);
    if (warmup > 0 && plottable(warmup)) {
        auto* top = new QLineSeries;
        // A level line at the top of the axis, read after its rounding, so that the area beneath
        // it shades the full height.
        top->append({QPointF(0, y->max()), QPointF(warmup, y->max())});
        auto* shade = new QAreaSeries(top);
        // The area does not own this line either; as its child it goes with it.
        top->setParent(shade);
        shade->setName(QStringLiteral("Warm-up"));
        shade->setBrush(QColor(0, 0, 0, 28));
        shade->setPen(Qt::NoPen);
        attach(wip, shade, x, y);
    }
    // An axis can belong to one chart only, so the second plot needs its own with the same range.
    auto* fx = valueAxis(QStringLiteral("Simulated time [d]"), 0, end, false);
    // Per day where the intervals are days, as the figures table has it.
    const QString perInterval =
        interval == 1  ? QStringLiteral("1/d")
        : interval > 0 ? QStringLiteral("per %1 d").arg(QString::number(interval, 'g', 4))
                       : QStringLiteral("per interval");
    auto* fy = valueAxis(QStringLiteral("Lots [%1]").arg(perInterval), 0, highestFlow * 1.05);
    flow->addAxis(fx, Qt::AlignBottom);
    flow->addAxis(fy, Qt::AlignLeft);
    for (std::size_t r = 0; r < runs_.size(); ++r) {
        QList<QPointF> level;
        QList<QPointF> in;
        QList<QPointF> out;
        for (const WipRow& row : runs_[r].wip) {
            // A point stands at the end of its interval: the one from minute 1440 to 2880 is drawn
            // at 2 d.
            const double at = row.endMin / kMinutesPerDay;
            if (!plottable(at))
                continue;
            // An absent figure adds no point, so the line runs straight from the neighbour before
            // to the one after and does not drop to 0.
            if (const Figure lots = plotted(row.wipMeanLots))
                level << QPointF(at, *lots);
            if (const Figure lots = plotted(row.lotsIn))
                in << QPointF(at, *lots);
            if (const Figure lots = plotted(row.lotsOut))
                out << QPointF(at, *lots);
        }
        auto* series = new QLineSeries;
        series->setName(shown(runs_[r].name));
        series->setPen(QPen(runColour(r), 1.5));
        series->replace(level);
        attach(wip, series, x, y);
        // The styles repeat after three runs: the fourth is drawn solid again, like the first.
        const Qt::PenStyle style = kRunPenStyles[r % kRunPenStyles.size()];
        auto* lotsIn = new QLineSeries;
        lotsIn->setName(shown(runs_[r].name) + QStringLiteral(" in"));
        lotsIn->setPen(QPen(kLotsInColour, 2, style));
        lotsIn->replace(in);
        attach(flow, lotsIn, fx, fy);
        auto* lotsOut = new QLineSeries;
        lotsOut->setName(shown(runs_[r].name) + QStringLiteral(" out"));
        lotsOut->setPen(QPen(kLotsOutColour, 2, style));
        lotsOut->replace(out);
        attach(flow, lotsOut, fx, fy);
    }
    replaceChart(WipChart, wip);
    replaceChart(FlowChart, flow);
}

// Null means that the tab has no plot; savePlot and SavePlotClick both test for it. The WIP tab
// answers with the page that holds its two charts.
QWidget* TResults::plotOf(int tab) const {
    switch (tab) {
    case DistributionTab:
        return DistributionChart;
    case ToolsetsTab:
        return ToolsetChart;
    case WipTab:
        return WipPage;
    default:
        return nullptr;
    }
}

// Draws the tab's plot into memory in the format given by the path's ending and then writes the
// file. A false result comes with the reason in error.
bool TResults::savePlot(int tab, const QString& path, QString& error) {
    QWidget* plot = plotOf(tab);
    if (!plot) {
        error = QStringLiteral("This tab has no plot.");
        return false;
    }
    // A window never shown has not laid out its plots yet.
    if (plot->width() < 200 || plot->height() < 150)
        plot->resize(800, 500);
    // The picture is complete in this buffer before the target file is touched, so a failure while
    // drawing leaves an existing file as it was.
    QBuffer picture;
    picture.open(QIODevice::WriteOnly);
    // The ending decides, in upper or lower case; a path with another ending, or none, gets a PNG.
    if (path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive)) {
        QSvgGenerator svg;
        svg.setOutputDevice(&picture);
        svg.setSize(plot->size());
        // The view box equals the size, so that one unit in the drawing is one pixel of the
        // widget.
        svg.setViewBox(QRect(QPoint(0, 0), plot->size()));
        svg.setTitle(ResultTabs->tabText(tab));
        QPainter painter(&svg);
        plot->render(&painter);
        // The generator writes its document into the buffer when painting ends, so this comes
        // before the bytes are read.
        painter.end();
    } else if (!plot->grab().save(&picture, "PNG")) {
        error = QStringLiteral("The picture could not be written.");
        return false;
    }
    const QByteArray& bytes = picture.data();
    return writeWhole(path, {bytes.constData(), static_cast<std::size_t>(bytes.size())}, error);
}

// Writes the model's table, in its own order and not as sorted in the view. Unlike copyTable it
// does not pass on the locale's decimal point.
bool TResults::saveTable(const QString& path, QString& error) {
    return writeWhole(path, csvText(model_->table()), error);
}

// Uses the locale's decimal point, as the cells on screen do, so that a spreadsheet with the same
// locale reads the pasted figures as numbers.
void TResults::copyTable() {
    QGuiApplication::clipboard()->setText(text(tabText(model_->table(), decimalPoint())));
}

void TResults::SavePlotClick(bool svg) {
    const int tab = ResultTabs->currentIndex();
    // Covers the figures tab and an empty window, which keeps front() below from being called on
    // an empty list.
    if (!plotOf(tab) || runs_.empty())
        return;
    // Looked up by tab index, so the order must be that of createTabs.
    static const char* const kTabNames[] = {"table", "distribution", "toolsets", "wip"};
    // Folder of the run added last, name of the first: for a first run "A" on the WIP tab the name
    // offered is A_wip.svg or A_wip.png.
    const QString suggested =
        QStringLiteral("%1/%2_%3.%4")
            .arg(lastFolder(), text(runs_.front().name), QString::fromLatin1(kTabNames[tab]),
                 svg ? QStringLiteral("svg") : QStringLiteral("png"));
    const QString path = chooseSaveFile(
        svg ? QStringLiteral("Save plot as SVG") : QStringLiteral("Save plot as PNG"), suggested,
        svg ? QStringLiteral("SVG picture (*.svg)") : QStringLiteral("PNG picture (*.png)"));
    QString error;
    // An empty path means that the dialog was cancelled and is no error; nothing is written and no
    // message appears.
    if (!path.isEmpty() && !savePlot(tab, path, error))
        showMessage(QStringLiteral("%1: %2").arg(path, error));
}

void TResults::SaveCsvButtonClick() {
    // Without a run there is no first name to suggest and no table to save.
    if (runs_.empty())
        return;
    const QString path = chooseSaveFile(
        QStringLiteral("Save table"),
        QStringLiteral("%1/%2_figures.csv").arg(lastFolder(), text(runs_.front().name)),
        QStringLiteral("CSV table (*.csv)"));
    QString error;
    if (!path.isEmpty() && !saveTable(path, error))
        showMessage(QStringLiteral("%1: %2").arg(path, error));
}
