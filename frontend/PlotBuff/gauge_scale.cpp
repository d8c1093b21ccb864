/*
 * Works out where the buffer bars go, how high each is filled, what its tooltip says and which
 * scale they share. The free functions depend on their arguments alone, while GaugeScale carries a
 * ring of recent largest levels from one update to the next. An update averages that ring, then
 * lifts the result to the largest current level, so no bar exceeds the scale.
 */
#include "gauge_scale.h"

#include <algorithm>
#include <numeric>

namespace gauges {

GaugeLayout gaugeLayout(int32_t bars, int32_t freeWidth, int32_t numberWidth) {
    GaugeLayout layout;
    layout.bars = std::clamp(bars, 0, kMaxBars);
    layout.windowWidth = windowWidth(layout.bars);
    if (freeWidth > 0 && layout.windowWidth > freeWidth && layout.bars > 0) {
        // The division rounds down, so narrowed bars fit the free width unless the minimum pitch
        // steps in: 100 bars in 1000 pixels get pitch 9, but in 600 pixels 5 is raised to 6, and
        // the 700 pixels needed make them scroll.
        layout.pitch = std::max(kMinBarPitch, (freeWidth - windowWidth(0)) / layout.bars);
        layout.windowWidth = layout.bars * layout.pitch + windowWidth(0);
        if (layout.windowWidth > freeWidth) {
            layout.scrolls = true;
            layout.windowWidth = std::max(freeWidth, windowWidth(0));
        }
    }
    // The designed number label is 12 pixels wide under a 16-pixel pitch; a wider number gets
    // the room of several bars and is shown under every n-th bar only, in the same face.
    if (numberWidth > (layout.pitch == kBarPitch ? kNumberWidth : layout.pitch - 2)) {
        layout.numberEvery = 0;
        for (const int32_t every : {2, 5, 10, 20, 50, 100})
            if (every * layout.pitch - 4 >= numberWidth) {
                layout.numberEvery = every;
                break;
            }
        if (layout.numberEvery == 0)
            layout.numberEvery = 100;
    }
    return layout;
}

std::string gaugeToolTip(int32_t bar, std::string_view name, int32_t level) {
    std::string text = "Toolset ";
    text += std::to_string(bar);
    if (!name.empty())
        text += " " + std::string(name);
    text += ": " + std::to_string(level) + (level == 1 ? " lot" : " lots") + " in buffer";
    return text;
}

int32_t fillHeight(int32_t position, int32_t maximum, int32_t height) {
    if (maximum <= 0 || position <= 0 || height <= 0)
        return 0;
    if (position >= maximum)
        return height;
    return static_cast<int32_t>(int64_t{position} * height / maximum);
}

GaugeScale::GaugeScale(int32_t bars) : bars_(std::clamp(bars, 0, kMaxBars)) {}

bool GaugeScale::update(std::span<const int32_t> levels) {
    const auto used = levels.first(static_cast<std::size_t>(bars_));
    // At least 1, so that the scale stays positive when every buffer is empty.
    const int32_t largest = std::max(1, used.empty() ? 1 : *std::ranges::max_element(used));

    // Summed in 64 bits: ten large buffer levels overflow 32.
    const auto slot = static_cast<std::size_t>(updates_ % kHistory);
    history_[slot] = largest;
    const int64_t filled = std::min<int64_t>(updates_ + 1, kHistory);
    scale_ = static_cast<int32_t>(
        std::accumulate(history_.begin(), history_.begin() + filled, int64_t{0}) / filled);

    // The scale rises inside the loop, so the mark ends on the first bar with the largest level;
    // when none exceeds the average, the earlier mark stays.
    for (int32_t i = 0; i < bars_; ++i) {
        if (used[static_cast<std::size_t>(i)] > scale_) {
            scale_ = used[static_cast<std::size_t>(i)];
            highlighted_ = i;
        }
    }

    const bool labelDue = updates_ % kHistory == 0;
    ++updates_;
    return labelDue;
}

} // namespace gauges
