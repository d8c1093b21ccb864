// What the engine tells its front end: status texts, lots-ready texts and the yield message,
// sent to the window handle given at initialisation. Window 0 means nobody listens, and the
// texts are then not even formatted.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace corvex {

class Messenger {
public:
    explicit Messenger(uint32_t window = 0) : window_(window) {}

    bool listening() const { return window_ != 0; }
    uint32_t window() const { return window_; }

    // A plain status text. Any '=' becomes ':', since the front end reads a text with '=' as
    // a progress report.
    void status(std::string_view text) const;
    // "Status = %3d%% wip = %d;"
    void progress(int percent, int wip) const;
    void lotReady(std::string_view text) const;
    void yieldNow();
    // Sends the yield message once kYieldEvery has passed since the last one; the margin below
    // 50 ms covers the events run between two looks at the clock.
    void yieldIfDue() {
        if (window_ != 0 && std::chrono::steady_clock::now() - last_yield_ >= kYieldEvery)
            yieldNow();
    }

    static constexpr auto kYieldEvery = std::chrono::milliseconds(40);

private:
    uint32_t window_ = 0;
    std::chrono::steady_clock::time_point last_yield_ = std::chrono::steady_clock::now();
};

} // namespace corvex
