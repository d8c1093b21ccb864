#include "buf_plot.h"

#include "common/clear_window_place.h"
#include "form_font.h"

#include <QLabel>
#include <QPaintEvent>
#include <QPainter>

#include <utility>

using namespace gauges;

// All bars in one widget: one paint event is far cheaper than one per toolset. A step repaints
// only the part of the bars that changed colour since the last step. What a hidden window
// misses is painted whole when it shows again.
class GaugeBars : public QWidget {
public:
    GaugeBars(const GaugeScale& scale, const std::array<int32_t, kMaxBars>& positions,
              QWidget* parent)
        : QWidget(parent), scale_(scale), positions_(positions) {
        setObjectName(QStringLiteral("Gauges"));
        setAccessibleName(QStringLiteral("Lots in buffer"));
        setAttribute(Qt::WA_OpaquePaintEvent);
        const int32_t bars = scale.bars();
        setGeometry(barLeft(0), kBarTop, bars > 0 ? barLeft(bars - 1) - barLeft(0) + kBarWidth : 0,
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
            const int32_t x = barLeft(i) - barLeft(0) + 1;
            if (now.red != before.red || before.fill < 0) {
                changed |= QRect(x, 1, kBarWidth - 2, kInside);
            } else {
                const int32_t top = 1 + kInside - std::max(now.fill, before.fill);
                changed |= QRect(x, top, kBarWidth - 2, std::abs(now.fill - before.fill));
            }
        }
        if (!changed.isEmpty())
            repaint(changed);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        const QRect area = event->rect();
        // Filled rectangles only: outlines cost more than the fills they surround.
        painter.fillRect(QRect(area.left(), 0, area.width(), 1), Qt::black);
        painter.fillRect(QRect(area.left(), kBarHeight - 1, area.width(), 1), Qt::black);
        for (int32_t i = 0; i < scale_.bars(); ++i) {
            const int32_t x = barLeft(i) - barLeft(0);
            if (x > area.right() || x + kBarWidth <= area.left())
                continue;
            const Look look = lookOf(i);
            painter.fillRect(x, 0, 1, kBarHeight, Qt::black);
            painter.fillRect(x + kBarWidth - 1, 0, 1, kBarHeight, Qt::black);
            painter.fillRect(x + 1, 1, kBarWidth - 2, kInside - look.fill, Qt::white);
            painter.fillRect(x + 1, 1 + kInside - look.fill, kBarWidth - 2, look.fill,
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
    Look lookOf(int32_t bar) const {
        return {fillHeight(positions_[static_cast<std::size_t>(bar)], scale_.scale(), kInside),
                bar == scale_.highlighted()};
    }

    const GaugeScale& scale_;
    const std::array<int32_t, kMaxBars>& positions_;
    std::array<Look, kMaxBars> painted_;
};

TBufPlot::TBufPlot(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("BufPlot"));
    setWindowTitle(QStringLiteral("Corvex Toolset Buffers"));
    setFont(formFont(8));
    setProperty("helpContext", 15);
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

// Numbers from 100 on do not fit the designed width: clipped, "110" would read "10". They
// take the whole distance between bars, centred, in a face small enough to leave a gap
// between neighbours.
QLabel* TBufPlot::makeNumberLabel(int32_t bar) {
    auto* number = new QLabel(QString::number(bar), this);
    number->setAlignment(Qt::AlignRight | Qt::AlignTop);
    number->setGeometry(barLeft(bar), kNumberTop, kNumberWidth, kNumberHeight);
    if (number->fontMetrics().horizontalAdvance(number->text()) > kNumberWidth) {
        number->setGeometry(barLeft(bar), kNumberTop, kBarPitch, kNumberHeight);
        number->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        QFont font = number->font();
        font.setPixelSize(QFontInfo(font).pixelSize());
        while (font.pixelSize() > 6 &&
               QFontMetrics(font).horizontalAdvance(number->text()) > kBarPitch - 2)
            font.setPixelSize(font.pixelSize() - 1);
        number->setFont(font);
    }
    number->show();
    return number;
}

void TBufPlot::InitGauges(const int32_t& toolsetCount) {
    removeGauges();
    scale_ = GaugeScale(toolsetCount);
    positions_.fill(0);
    const int32_t bars = scale_.bars();
    const int32_t width = windowWidth(bars);
    setFixedSize(width, kWindowHeight);

    bars_ = new GaugeBars(scale_, positions_, this);
    bars_->show();
    numberLabels_.reserve(static_cast<std::size_t>(bars));
    for (int32_t i = 0; i < bars; ++i)
        numberLabels_.push_back(makeNumberLabel(i));
    toolsetLabel_ = makeLabel(QStringLiteral("Toolset"), toolsetLabelLeft(width), kToolsetTop);
    toolsetLabel_->setAlignment(Qt::AlignCenter);
    toolsetLabel_->show();

    moveClearOfOtherWindows(*this, placed_);
    show();
}

void TBufPlot::SetGauges(const std::array<int32_t, 256>& levels) {
    const bool labelDue = scale_.update(levels);
    std::copy_n(levels.begin(), scale_.bars(), positions_.begin());
    if (labelDue) {
        MaxLabel->setText(QString::number(scale_.scale()));
        MaxLabel->adjustSize();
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
    delete bars_;
    bars_ = nullptr;
    for (QLabel* number : numberLabels_)
        delete number;
    numberLabels_.clear();
    delete toolsetLabel_;
    toolsetLabel_ = nullptr;
}

TBufPlot::Gauge TBufPlot::gauge(int32_t index) const {
    return {QStringLiteral("Autogauge%1").arg(index),
            QRect(barLeft(index), kBarTop, kBarWidth, kBarHeight), scale_.scale(),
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
