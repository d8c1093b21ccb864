#include "gauge_scale.h"

#include <algorithm>
#include <numeric>

namespace gauges {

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
    const int32_t largest = std::max(1, used.empty() ? 1 : *std::ranges::max_element(used));

    // Summed in 64 bits: ten large buffer levels overflow 32.
    const auto slot = static_cast<std::size_t>(updates_ % kHistory);
    history_[slot] = largest;
    const int64_t filled = std::min<int64_t>(updates_ + 1, kHistory);
    scale_ = static_cast<int32_t>(
        std::accumulate(history_.begin(), history_.begin() + filled, int64_t{0}) / filled);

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
