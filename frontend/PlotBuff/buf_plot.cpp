#include "buf_plot.h"

#include "common/clear_window_place.h"
#include "main_window/form_font.h"

#include <QLabel>
#include <QPainter>

using namespace gauges;

// All bars in one widget: a monitored step repaints every bar, and one paint event is far
// cheaper than one per toolset.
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
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        constexpr int32_t inside = kBarHeight - 2;
        for (int32_t i = 0; i < scale_.bars(); ++i) {
            const int32_t x = barLeft(i) - barLeft(0);
            painter.setPen(Qt::black);
            painter.drawRect(x, 0, kBarWidth - 1, kBarHeight - 1);
            const int32_t fill =
                fillHeight(positions_[static_cast<std::size_t>(i)], scale_.scale(), inside);
            painter.fillRect(x + 1, 1 + inside - fill, kBarWidth - 2, fill,
                             i == scale_.highlighted() ? Qt::red : Qt::black);
        }
    }

private:
    const GaugeScale& scale_;
    const std::array<int32_t, kMaxBars>& positions_;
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
    Label1->setGeometry(8, 80, 27, 39);
}

QLabel* TBufPlot::makeLabel(const QString& text, int x, int y) {
    auto* label = new QLabel(text, this);
    label->move(x, y);
    label->adjustSize();
    return label;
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
    for (int32_t i = 0; i < bars; ++i) {
        auto* number = new QLabel(QString::number(i), this);
        number->setAlignment(Qt::AlignRight | Qt::AlignTop);
        number->setGeometry(barLeft(i), kNumberTop, kNumberWidth, kNumberHeight);
        number->show();
        numberLabels_.push_back(number);
    }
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
        bars_->repaint();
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
