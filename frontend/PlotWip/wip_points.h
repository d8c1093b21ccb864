// The points of the WIP chart, without widgets: kept in ascending time, the white point that
// marks the end of the run, axes that grow so that every point stays in view, and the warm-up
// at the start of the run. Times are simulated minutes; the time axis shows days.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace wip {

struct Point {
    int32_t time;
    int32_t wip;
    bool white; // the end-of-run mark, drawn in the background colour
};

// The smallest of 1, 2, 5, 10, 20, 50 ... that is at least `value`, and never below `maximum`:
// an axis grows in a few round steps instead of at every new point.
int64_t grownMaximum(int64_t maximum, int64_t value);

constexpr int32_t kMinutesPerDay = 1440;
double days(int64_t minutes);
// The step between labelled values of an axis from 0 to `maximum`: 1, 2 or 5 times a power of
// ten, the smallest that needs at most `most` steps.
double labelStep(double maximum, int most = 8);

class WipPoints {
public:
    // Only the white point at (total time, 0); the time axis 0..total, the WIP axis 0..1.
    // The warm-up is the time from the start whose lots the statistics leave out.
    void start(int32_t totalTime, int32_t warmUpTime = 0);
    // Placed after every point of the same or an earlier time. Returns its index.
    std::size_t add(int32_t time, int32_t wip);
    // No point left, the white one included.
    void clear();

    const std::vector<Point>& points() const { return points_; }
    std::optional<std::size_t> whiteIndex() const { return whiteIndex_; }
    int64_t timeMaximum() const { return timeMaximum_; }
    int64_t wipMaximum() const { return wipMaximum_; }
    // The part of the time axis the warm-up covers, above 0 and at most 1; none without one.
    std::optional<double> warmUpShare() const;

private:
    std::size_t insert(Point point);

    std::vector<Point> points_;
    std::optional<std::size_t> whiteIndex_;
    int64_t timeMaximum_ = 1;
    int64_t wipMaximum_ = 1;
    int32_t warmUpTime_ = 0;
};

} // namespace wip
