#include "buf_plot.h"

#include "common/clear_window_place.h"
#include "form_font.h"

#include <QShortcut>

#include <QHelpEvent>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QToolTip>

#include <utility>

using namespace gauges;

// All bars in one widget: one paint event is far cheaper than one per toolset. A step repaints
// only the part of the bars that changed colour since the last step. What a hidden window
// misses is painted whole when it shows again.
class GaugeBars : public QWidget {
public:
    GaugeBars(const GaugeScale& scale, const std::array<int32_t, kMaxBars>& positions,
              const GaugeLayout& layout, const TBufPlot& plot, QWidget* parent)
        : QWidget(parent), scale_(scale), positions_(positions), layout_(layout), plot_(plot) {
        setObjectName(QStringLiteral("Gauges"));
        setAccessibleName(QStringLiteral("Lots in buffer"));
        setAttribute(Qt::WA_OpaquePaintEvent);
        const int32_t bars = scale.bars();
        setGeometry(layout.barLeft(0) - kStripLeft, kBarTop,
                    bars > 0 ? layout.barLeft(bars - 1) - layout.barLeft(0) + layout.barWidth() : 0,
                    kBarHeight);
        painted_.fill({-1, false});
    }

    void repaintChanges() {
        // One rectangle around the changes: a clip of many rectangles costs more than it saves.
        QRect changed;
        for (int32_t i = 0; i < scale_.bars(); ++i) {
            const Look now = lookOf(i);
            const Look before = std::exchange(painted_[static_cast<std::size_t>(i)], now);
            if (now == before)
                continue;
            const int32_t x = left(i) + 1;
            if (now.red != before.red || before.fill < 0) {
                changed |= QRect(x, 1, layout_.barWidth() - 2, kInside);
            } else {
                const int32_t top = 1 + kInside - std::max(now.fill, before.fill);
                changed |= QRect(x, top, layout_.barWidth() - 2, std::abs(now.fill - before.fill));
            }
        }
        if (!changed.isEmpty())
            repaint(changed);
    }

protected:
    bool event(QEvent* event) override {
        if (event->type() != QEvent::ToolTip)
            return QWidget::event(event);
        const auto* help = static_cast<QHelpEvent*>(event);
        const int32_t bar = help->pos().x() / layout_.pitch;
        if (bar >= 0 && bar < scale_.bars())
            QToolTip::showText(help->globalPos(), plot_.toolTipOf(bar), this,
                               QRect(left(bar), 0, layout_.barWidth(), kBarHeight));
        else
            QToolTip::hideText();
        return true;
    }

    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        const QRect area = event->rect();
        const int32_t width = layout_.barWidth();
        // Filled rectangles only: outlines cost more than the fills they surround.
        painter.fillRect(QRect(area.left(), 0, area.width(), 1), Qt::black);
        painter.fillRect(QRect(area.left(), kBarHeight - 1, area.width(), 1), Qt::black);
        for (int32_t i = 0; i < scale_.bars(); ++i) {
            const int32_t x = left(i);
            if (x > area.right() || x + width <= area.left())
                continue;
            const Look look = lookOf(i);
            painter.fillRect(x, 0, 1, kBarHeight, Qt::black);
            painter.fillRect(x + width - 1, 0, 1, kBarHeight, Qt::black);
            painter.fillRect(x + 1, 1, width - 2, kInside - look.fill, Qt::white);
            painter.fillRect(x + 1, 1 + kInside - look.fill, width - 2, look.fill,
                             look.red ? Qt::red : Qt::black);
        }
    }

private:
    static constexpr int32_t kInside = kBarHeight - 2;

    struct Look {
        int32_t fill; // -1: not painted yet
        bool red;
        bool operator==(const Look&) const = default;
    };
    int32_t left(int32_t bar) const { return layout_.barLeft(bar) - layout_.barLeft(0); }
    Look lookOf(int32_t bar) const {
        return {fillHeight(positions_[static_cast<std::size_t>(bar)], scale_.scale(), kInside),
                bar == scale_.highlighted()};
    }

    const GaugeScale& scale_;
    const std::array<int32_t, kMaxBars>& positions_;
    const GaugeLayout& layout_;
    const TBufPlot& plot_;
    std::array<Look, kMaxBars> painted_;
};

TBufPlot::TBufPlot(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("BufPlot"));
    setWindowTitle(QStringLiteral("Corvex Toolset Buffers"));
    setFont(formFont(8));
    setProperty("helpContext", 15);
    connect(new QShortcut(QKeySequence::HelpContents, this), &QShortcut::activated, this, [this] {
        if (showHelp)
            showHelp();
    });
    setFixedSize(274, kWindowHeight);

    MinLabel = makeLabel(QStringLiteral("0"), 24, 164);
    MinLabel->setObjectName(QStringLiteral("MinLabel"));
    MaxLabel = makeLabel(QStringLiteral("1"), 24, 20);
    MaxLabel->setObjectName(QStringLiteral("MaxLabel"));
    Label1 = makeLabel(QStringLiteral("Lots in buffer"), 8, 80);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    // As wide as its longest word, which the designed 27 pixels do not hold in every face.
    int width = 27;
    for (const QString& word : Label1->text().split(QLatin1Char(' ')))
        width = std::max(width, Label1->fontMetrics().horizontalAdvance(word) + 1);
    Label1->setGeometry(8, 80, width, 39);
}

QLabel* TBufPlot::makeLabel(const QString& text, int x, int y) {
    auto* label = new QLabel(text, this);
    label->move(x, y);
    label->adjustSize();
    return label;
}

QLabel* TBufPlot::makeNumberLabel(QWidget* strip, int32_t bar) {
    auto* number = new QLabel(QString::number(bar), strip);
    const int32_t left = layout_.barLeft(bar) - kStripLeft;
    if (layout_.numberEvery == 1 && layout_.pitch == kBarPitch) {
        number->setAlignment(Qt::AlignRight | Qt::AlignTop);
        number->setGeometry(left, kNumberTop, kNumberWidth, kNumberHeight);
    } else {
        // Under its bar and the next ones, which show no number of their own.
        number->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        number->setGeometry(left, kNumberTop,
                            std::max(kNumberWidth, layout_.numberEvery * layout_.pitch - 2),
                            kNumberHeight);
    }
    number->show();
    return number;
}

QSize TBufPlot::smallestSize() const {
    // A scroll bar takes the room under the "Toolset" label, so the height stays.
    const int32_t scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    return {300, std::max(kWindowHeight, kToolsetTop + scrollBar + 30)};
}

void TBufPlot::InitGauges(const int32_t& toolsetCount) {
    removeGauges();
    scale_ = GaugeScale(toolsetCount);
    positions_.fill(0);
    const int32_t bars = scale_.bars();
    const int32_t numberWidth =
        fontMetrics().horizontalAdvance(QString::number(std::max(bars - 1, 0)));

    // The designed window where the screen has room for it beside the main window and the
    // panel; else as wide as the room there is, the bars narrower or scrolled.
    const int32_t designed = windowWidth(bars);
    const QRect screenRoom = screen() ? screen()->availableGeometry() : QRect();
    const int32_t height = smallestSize().height();
    const QSize room = moveClearOfOtherWindows(*this, placed_, QSize(designed, height),
                                               smallestSize().boundedTo(QSize(designed, height)));
    int32_t freeWidth = room.width();
    if (screenRoom.isValid())
        freeWidth = std::min(freeWidth, screenRoom.width());
    buildGauges(gaugeLayout(bars, freeWidth, numberWidth), height);
    show();
    // The frame of a window shown for the first time is known only now; where it makes the
    // window wider than the screen, the bars take that much less.
    if (const int32_t frame = frameGeometry().width() - width();
        screenRoom.isValid() && frameGeometry().width() > screenRoom.width()) {
        buildGauges(gaugeLayout(bars, freeWidth - frame, numberWidth), height);
        move(std::max(screenRoom.left(), std::min(x(), screenRoom.right() + 1 - width() - frame)),
             y());
    }
}

void TBufPlot::buildGauges(const GaugeLayout& layout, int32_t height) {
    removeGauges();
    layout_ = layout;
    const int32_t bars = layout_.bars;
    const int32_t scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int32_t stripHeight = kToolsetTop;
    const int32_t barsHeight = layout_.scrolls ? stripHeight + scrollBar : stripHeight;
    setFixedSize(layout_.windowWidth, layout_.scrolls ? height : kWindowHeight);

    strip_ = new QWidget;
    strip_->setObjectName(QStringLiteral("GaugeStrip"));
    strip_->resize(layout_.stripWidth(), stripHeight);
    if (layout_.scrolls) {
        scroll_ = new QScrollArea(this);
        scroll_->setObjectName(QStringLiteral("GaugeScroll"));
        scroll_->setAccessibleName(QStringLiteral("Toolsets"));
        scroll_->setFrameShape(QFrame::NoFrame);
        scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll_->setGeometry(kStripLeft, 0, layout_.windowWidth - kStripLeft, barsHeight);
        scroll_->setWidget(strip_);
        scroll_->show();
    } else {
        strip_->setParent(this);
        strip_->move(kStripLeft, 0);
        strip_->show();
    }

    bars_ = new GaugeBars(scale_, positions_, layout_, *this, strip_);
    bars_->show();
    for (int32_t i = 0; i < bars; i += layout_.numberEvery)
        numberLabels_.push_back(makeNumberLabel(strip_, i));
    toolsetLabel_ = makeLabel(QStringLiteral("Toolset"), toolsetLabelLeft(layout_.windowWidth),
                              layout_.scrolls ? barsHeight + 1 : kToolsetTop);
    toolsetLabel_->setAlignment(Qt::AlignCenter);
    toolsetLabel_->show();
    // The fixed labels stay in front of the strip, which starts left of the first bar.
    for (QLabel* label : {MinLabel, MaxLabel, Label1})
        label->raise();
}

void TBufPlot::setToolsetNames(std::vector<QString> names) {
    names_ = std::move(names);
}

QString TBufPlot::toolTipOf(int32_t bar) const {
    const auto index = static_cast<std::size_t>(bar);
    const QString name = index < names_.size() ? names_[index] : QString();
    return QString::fromStdString(gaugeToolTip(bar, name.toStdString(), positions_.at(index)));
}

void TBufPlot::SetGauges(const std::array<int32_t, 256>& levels) {
    scale_.update(levels);
    std::copy_n(levels.begin(), scale_.bars(), positions_.begin());
    // The label reads the scale the bars are drawn to now, not the one of a few updates ago.
    if (const QString scale = QString::number(scale_.scale()); MaxLabel->text() != scale) {
        MaxLabel->setText(scale);
        MaxLabel->adjustSize();
        // A long scale ends left of the bars instead of running under the first one.
        MaxLabel->move(std::clamp(kStripLeft - MaxLabel->width(), 0, 24), MaxLabel->y());
        MaxLabel->repaint();
    }
    if (bars_)
        bars_->repaintChanges();
}

void TBufPlot::ResetGauges() {
    removeGauges();
    scale_ = GaugeScale();
    MaxLabel->setText(QStringLiteral("0"));
    MaxLabel->adjustSize();
    hide();
}

// The number labels and the "Toolset" label go with the bars, so that a later InitGauges
// with fewer toolsets shows no numbers of bars that are gone.
void TBufPlot::removeGauges() {
    // The bars and numbers go with their strip.
    bars_ = nullptr;
    numberLabels_.clear();
    delete (scroll_ ? static_cast<QWidget*>(scroll_) : strip_);
    scroll_ = nullptr;
    strip_ = nullptr;
    delete toolsetLabel_;
    toolsetLabel_ = nullptr;
}

TBufPlot::Gauge TBufPlot::gauge(int32_t index) const {
    return {QStringLiteral("Autogauge%1").arg(index),
            QRect(layout_.barLeft(index), kBarTop, layout_.barWidth(), kBarHeight), scale_.scale(),
            positions_.at(static_cast<std::size_t>(index)),
            index == scale_.highlighted() ? QColor(Qt::red) : QColor(Qt::black)};
}

void TBufPlot::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    FormShow();
}

void TBufPlot::FormShow() {
    if (bars_)
        bars_->update();
}
