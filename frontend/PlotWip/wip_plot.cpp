#include "wip_plot.h"

#include "common/clear_window_place.h"
#include "form_font.h"

#include <QShortcut>

#include <QChart>
#include <QChartView>
#include <QGraphicsItem>
#include <QGraphicsLayout>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsView>
#include <QImage>
#include <QPainter>
#include <QScatterSeries>
#include <QStyleOptionGraphicsItem>
#include <QValueAxis>

#include <cmath>

namespace {

constexpr qreal kMarkerSize = 3;
// Points are not clipped at the edge of the plot area: a mark on an axis is drawn whole.
constexpr qreal kMargin = kMarkerSize;

QFont arial(int pixels, bool bold = false, bool italic = false) {
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

QValueAxis* makeAxis(const QString& title, const QString& labels) {
    auto* axis = new QValueAxis;
    axis->setTitleText(title);
    axis->setTitleFont(arial(12));
    axis->setTitleBrush(Qt::black);
    axis->setLabelsFont(arial(11));
    axis->setLabelsColor(Qt::black);
    axis->setLabelFormat(labels);
    axis->setLinePen(QPen(Qt::black, 1));
    axis->setGridLinePen(QPen(Qt::gray, 1, Qt::DotLine));
    axis->setTickCount(6);
    return axis;
}

} // namespace

// Draws the points of the series. A series added to the chart repositions and repaints every
// point whenever one is added: at 20 000 points about 0.8 s per point with the chart's own
// markers and 50 ms with image markers. This item keeps the drawn points in an image and
// draws only the new point into it, so that a monitored step repaints a few pixels.
class WipMarks : public QGraphicsItem {
public:
    WipMarks(const wip::WipPoints& points, const QScatterSeries& series, QChart& chart)
        : QGraphicsItem(&chart), points_(points), series_(series), chart_(chart) {
        setFlag(ItemUsesExtendedStyleOption);
        setZValue(1000); // above the grid and the axes, as the chart draws its series
        followPlotArea();
    }

    QRectF boundingRect() const override { return area_; }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*) override {
        if (!current())
            redraw();
        const QRectF exposed = option->exposedRect.intersected(area_);
        const qreal ratio = image_.devicePixelRatio();
        const QRectF source((exposed.topLeft() - area_.topLeft()) * ratio, exposed.size() * ratio);
        painter->drawImage(exposed, image_, source);
    }

    // Draws the point at `index` of the series into the kept image and returns the part of
    // the item to repaint; an empty rectangle when everything must be repainted.
    QRectF add(std::size_t index) {
        if (!current())
            return {};
        const wip::Point& point = points_.points()[index];
        const QRectF mark = markAt(point);
        // A mark placed under a later point of another colour needs the drawing order.
        if (const auto white = points_.whiteIndex();
            white && *white > index && mark.intersects(markAt(points_.points()[*white]))) {
            drawn_ = {};
            return {};
        }
        QPainter painter(&image_);
        prepare(painter);
        drawMark(painter, point);
        return mark;
    }

    void forget() { drawn_ = {}; }

    void followPlotArea() {
        prepareGeometryChange();
        area_ = areaAround(chart_.plotArea());
        forget();
    }

private:
    struct Frame {
        QRectF plot;
        int64_t timeMaximum = 0;
        int64_t wipMaximum = 0;
        qreal ratio = 0;
        bool operator==(const Frame&) const = default;
    };

    Frame frameNow() const {
        const QWidget* view = chart_.scene() && !chart_.scene()->views().isEmpty()
                                  ? chart_.scene()->views().front()
                                  : nullptr;
        return {chart_.plotArea(), points_.timeMaximum(), points_.wipMaximum(),
                view ? view->devicePixelRatioF() : 1.0};
    }
    // Whole pixels, so that the image's pixels are the view's.
    static QRectF areaAround(const QRectF& plot) {
        return plot.adjusted(-kMargin, -kMargin, kMargin, kMargin).toAlignedRect();
    }
    bool current() const { return drawn_ == frameNow() && !drawn_.plot.isEmpty(); }

    QPointF centreOf(const wip::Point& point) const {
        const QRectF& plot = drawn_.plot;
        return {plot.left() + plot.width() * point.time / static_cast<qreal>(drawn_.timeMaximum),
                plot.bottom() - plot.height() * point.wip / static_cast<qreal>(drawn_.wipMaximum)};
    }
    // The pixels of a mark, centred on the pixel that holds the point, so that every mark has
    // the same shape.
    QRectF markAt(const wip::Point& point) const {
        const QPointF centre = centreOf(point);
        const qreal half = std::floor(kMarkerSize / 2);
        return {std::floor(centre.x()) - half, std::floor(centre.y()) - half, kMarkerSize,
                kMarkerSize};
    }

    void prepare(QPainter& painter) const { painter.translate(-area_.topLeft()); }
    void drawMark(QPainter& painter, const wip::Point& point) const {
        const QColor colour = point.white ? QColor(Qt::white) : series_.color();
        painter.setPen(QPen(point.white ? colour : series_.borderColor(), 1));
        painter.setBrush(colour);
        // An outlined ellipse covers one pixel more than its rectangle.
        painter.drawEllipse(markAt(point).adjusted(0, 0, -1, -1));
    }

    void redraw() {
        const Frame frame = frameNow();
        if (areaAround(frame.plot) != area_)
            followPlotArea();
        drawn_ = frame;
        image_ = QImage((area_.size() * frame.ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        image_.setDevicePixelRatio(frame.ratio);
        image_.fill(Qt::transparent);
        if (frame.plot.isEmpty())
            return;
        QPainter painter(&image_);
        prepare(painter);
        for (const wip::Point& point : points_.points())
            drawMark(painter, point);
    }

    const wip::WipPoints& points_;
    const QScatterSeries& series_;
    QChart& chart_;
    QRectF area_;
    Frame drawn_;
    QImage image_;
};

namespace {
const QSize kDesignedSize(590, 401);
} // namespace

TWipPlot::TWipPlot(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("WipPlot"));
    setWindowTitle(QStringLiteral("Corvex Actual WIP"));
    setFont(formFont(8));
    setProperty("helpContext", 15);
    connect(new QShortcut(QKeySequence::HelpContents, this), &QShortcut::activated, this, [this] {
        if (showHelp)
            showHelp();
    });
    setFixedSize(kDesignedSize);

    auto* chart = new QChart;
    chart->setTitle(QStringLiteral("Wip versus simulation time"));
    chart->setTitleFont(arial(16, true));
    chart->setTitleBrush(Qt::black);
    chart->legend()->hide();
    chart->setBackgroundBrush(Qt::white);
    chart->setBackgroundRoundness(0);
    chart->setPlotAreaBackgroundBrush(Qt::white);
    chart->setPlotAreaBackgroundVisible(true);
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->layout()->setContentsMargins(0, 0, 0, 0);

    timeAxis_ = makeAxis(QStringLiteral("Simulation time [d]"), QStringLiteral("%g"));
    // Whole days where the run is long enough, labelled from the start of the run.
    timeAxis_->setTickType(QValueAxis::TicksDynamic);
    timeAxis_->setTickAnchor(0);
    wipAxis_ = makeAxis(QStringLiteral("WIP [lots]"), QStringLiteral("%g"));
    chart->addAxis(timeAxis_, Qt::AlignBottom);
    chart->addAxis(wipAxis_, Qt::AlignLeft);
    applyAxisRanges();

    Series1 = new QScatterSeries(this);
    Series1->setObjectName(QStringLiteral("Series1"));
    Series1->setName(QStringLiteral("Wip"));
    Series1->setMarkerShape(QScatterSeries::MarkerShapeCircle);
    Series1->setMarkerSize(kMarkerSize);
    Series1->setColor(Qt::blue);
    Series1->setBorderColor(Qt::blue);
    Series1->setPointLabelsVisible(false);

    Chart1 = new QChartView(chart, this);
    Chart1->setObjectName(QStringLiteral("Chart1"));
    Chart1->setAccessibleName(chart->title());
    Chart1->setGeometry(16, 16, 553, 338);
    Chart1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Chart1->setLineWidth(1);
    Chart1->setRubberBand(QChartView::NoRubberBand);
    Chart1->setInteractive(false);
    Chart1->setFocusPolicy(Qt::NoFocus);

    marks_ = new WipMarks(points_, *Series1, *chart);
    // The warm-up, whose lots the statistics leave out, shaded behind the points.
    warmUpBand_ = new QGraphicsRectItem(chart);
    warmUpBand_->setBrush(QColor(255, 220, 150, 110));
    warmUpBand_->setPen(QPen(QColor(200, 120, 0), 1, Qt::DashLine));
    warmUpBand_->setZValue(1);
    warmUpLabel_ = new QGraphicsSimpleTextItem(QStringLiteral("Warm-up"), chart);
    warmUpLabel_->setFont(arial(11));
    warmUpLabel_->setBrush(QColor(150, 80, 0));
    warmUpLabel_->setZValue(1);
    placeWarmUp();
    connect(chart, &QChart::plotAreaChanged, this, [this] {
        marks_->followPlotArea();
        placeWarmUp();
    });
}

TWipPlot::~TWipPlot() = default;

void TWipPlot::InitPlot(const int32_t& totalSimulationTime) {
    points_.start(totalSimulationTime, warmUpTime ? warmUpTime() : 0);
    Series1->clear();
    Series1->clearPointsConfiguration();
    Series1->append(totalSimulationTime, 0);
    placeWhitePoint(std::nullopt);
    applyAxisRanges();
    placeWarmUp();
    marks_->forget();

    // The designed size where the screen has room beside the main window and the panel, else
    // smaller: a smaller chart beats one over the main window's status and progress.
    const QSize size = moveClearOfOtherWindows(*this, placed_, kDesignedSize, smallestSize())
                           .boundedTo(kDesignedSize);
    setFixedSize(size);
    Chart1->setGeometry(16, 16, size.width() - (kDesignedSize.width() - 553),
                        size.height() - (kDesignedSize.height() - 338));
    show();
    Chart1->viewport()->update();
    if (mainWindow)
        mainWindow->activateWindow();
}

void TWipPlot::SetWip(const int32_t& time, const int32_t& wip) {
    const auto whiteBefore = points_.whiteIndex();
    const std::size_t index = points_.add(time, wip);
    Series1->insert(static_cast<int>(index), QPointF(time, wip));
    placeWhitePoint(whiteBefore);

    QRectF changed;
    if (applyAxisRanges()) {
        marks_->forget();
        placeWarmUp();
    } else
        changed = marks_->add(index);
    if (changed.isEmpty())
        Chart1->viewport()->repaint();
    else
        Chart1->viewport()->repaint(
            Chart1->mapFromScene(marks_->mapRectToScene(changed)).boundingRect());
}

void TWipPlot::ResetPlot() {
    points_.clear();
    Series1->clear();
    Series1->clearPointsConfiguration();
    marks_->forget();
    placeWarmUp();
    hide();
}

// The series' point configuration is kept by index, so it moves with the white point.
void TWipPlot::placeWhitePoint(std::optional<std::size_t> before) {
    const auto now = points_.whiteIndex();
    if (before == now)
        return;
    if (before)
        Series1->clearPointConfiguration(static_cast<int>(*before));
    if (now)
        Series1->setPointConfiguration(static_cast<int>(*now), QXYSeries::PointConfiguration::Color,
                                       QColor(Qt::white));
}

bool TWipPlot::applyAxisRanges() {
    const qreal time = wip::days(points_.timeMaximum());
    const auto wip = static_cast<qreal>(points_.wipMaximum());
    if (timeAxis_->min() == 0 && timeAxis_->max() == time && wipAxis_->min() == 0 &&
        wipAxis_->max() == wip)
        return false;
    timeAxis_->setTickInterval(wip::labelStep(time));
    timeAxis_->setRange(0, time);
    wipAxis_->setRange(0, wip);
    // Wider labels narrow the plot area; lay the chart out now, not at the next event loop.
    if (QGraphicsLayout* layout = Chart1 ? Chart1->chart()->layout() : nullptr)
        layout->activate();
    return true;
}

void TWipPlot::placeWarmUp() {
    const std::optional<double> share = points_.warmUpShare();
    warmUpBand_->setVisible(share.has_value());
    warmUpLabel_->setVisible(share.has_value());
    if (!share)
        return;
    const QRectF plot = Chart1 ? Chart1->chart()->plotArea() : QRectF();
    warmUpBand_->setRect(plot.left(), plot.top(), plot.width() * *share, plot.height());
    // Inside the band where it fits, else just right of it.
    const QRectF text = warmUpLabel_->boundingRect();
    const qreal x = plot.width() * *share >= text.width() + 8
                        ? plot.left() + 4
                        : plot.left() + plot.width() * *share + 4;
    warmUpLabel_->setPos(x, plot.top() + 4);
}
