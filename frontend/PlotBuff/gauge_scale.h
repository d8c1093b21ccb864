// The rules of the buffer gauges, without widgets: where the bars go, the common scale that
// follows the average of the recent largest buffers, and the red mark on the bar that rose
// above it.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace gauges {

constexpr int32_t kMaxBars = 256;
// No bar is red.
constexpr int32_t kNoBar = -1;

// Layout of the buffer window, in pixels.
constexpr int32_t kBarTop = 24;
constexpr int32_t kBarWidth = 17;
constexpr int32_t kBarHeight = 150;
constexpr int32_t kNumberTop = 184;
constexpr int32_t kNumberWidth = 12;
constexpr int32_t kNumberHeight = 13;
// Room for a number that the designed width does not hold: the distance between bars.
constexpr int32_t kBarPitch = 16;
constexpr int32_t kToolsetTop = 200;
constexpr int32_t kWindowHeight = 246;

constexpr int32_t windowWidth(int32_t bars) {
    return bars * kBarPitch + 100;
}
// Left of bar i and of its number label.
constexpr int32_t barLeft(int32_t bar) {
    return bar * kBarPitch + 48;
}
constexpr int32_t toolsetLabelLeft(int32_t windowWidth) {
    return windowWidth / 2 - 17;
}

// The layout where the designed window is wider than the screen's free width: bars narrow down
// to this distance (a bar of 7 pixels, 5 inside), and past that the bars scroll.
constexpr int32_t kMinBarPitch = 6;
// Left of the strip that holds the bars and their numbers, and scrolls when they do.
constexpr int32_t kStripLeft = 44;

struct GaugeLayout {
    int32_t bars = 0;
    int32_t pitch = kBarPitch;
    int32_t windowWidth = gauges::windowWidth(0);
    bool scrolls = false;
    // A number under every n-th bar, so that each is shown whole in the window's face.
    int32_t numberEvery = 1;

    int32_t barWidth() const { return pitch + 1; }
    // In the window, before any scrolling.
    int32_t barLeft(int32_t bar) const { return bar * pitch + 48; }
    // The strip from kStripLeft to the right of the last bar and its number, with the
    // designed margin after it.
    int32_t stripWidth() const { return std::max(0, barLeft(bars) + 52 - kStripLeft); }
    bool designed() const { return pitch == kBarPitch && !scrolls && numberEvery == 1; }
};

// `freeWidth`: the widest window the screen holds (0 for no limit); `numberWidth`: pixels of
// the widest bar number in the window's face. The designed layout wherever it fits.
GaugeLayout gaugeLayout(int32_t bars, int32_t freeWidth, int32_t numberWidth);

// What a bar's tooltip says: the toolset, its tool-group name where there is one, its level.
std::string gaugeToolTip(int32_t bar, std::string_view name, int32_t level);

// Height of the filled part of a bar whose inside is `height` pixels high.
int32_t fillHeight(int32_t position, int32_t maximum, int32_t height);

class GaugeScale {
public:
    // Counts outside 0..256 are taken as the nearest bound.
    explicit GaugeScale(int32_t bars = 0);

    // One update from the buffer levels of toolsets 0 to bars() - 1 (`levels` holds at least
    // that many). Returns whether the maximum label shows the scale now: at updates 1, 11, 21 ...
    bool update(std::span<const int32_t> levels);

    int32_t bars() const { return bars_; }
    // Maximum of every bar.
    int32_t scale() const { return scale_; }
    // The red bar, or kNoBar before any bar rose above the scale.
    int32_t highlighted() const { return highlighted_; }
    int64_t updates() const { return updates_; }

private:
    static constexpr int kHistory = 10;

    int32_t bars_ = 0;
    int32_t scale_ = 1;
    int32_t highlighted_ = kNoBar;
    int64_t updates_ = 0;
    std::array<int32_t, kHistory> history_{};
};

} // namespace gauges
