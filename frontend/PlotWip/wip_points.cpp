/*
 * Keeps the points of a WIP chart in time order, along with the axis maxima that hold them. A run
 * begins with start, which sets the maxima and places the white end point; add then widens the
 * maxima as needed and keeps whiteIndex_ on that point when others are inserted before it.
 */
#include "wip_points.h"

#include <algorithm>

namespace wip {

int64_t grownMaximum(int64_t maximum, int64_t value) {
    if (value <= maximum)
        return maximum;
    // Takes the first of 1, 2, 5, 10, 20, 50 ... that holds the value: 130 over a maximum of 100
    // gives 200.
    for (int64_t decade = 1;; decade *= 10)
        for (const int64_t step : {1, 2, 5})
            if (step * decade >= value)
                return step * decade;
}

double days(int64_t minutes) {
    return static_cast<double>(minutes) / kMinutesPerDay;
}

double labelStep(double maximum, int most) {
    for (double decade = 1e-3;; decade *= 10)
        for (const double step : {1.0, 2.0, 5.0})
            if (step * decade * most >= maximum)
                return step * decade;
}

void WipPoints::start(int32_t totalTime, int32_t warmUpTime) {
    clear();
    warmUpTime_ = warmUpTime;
    // A run without a positive total time still gets a time axis that can be drawn.
    timeMaximum_ = std::max(totalTime, 1);
    wipMaximum_ = 1;
    whiteIndex_ = insert({totalTime, 0, true});
}

std::size_t WipPoints::add(int32_t time, int32_t wip) {
    timeMaximum_ = grownMaximum(timeMaximum_, time);
    wipMaximum_ = grownMaximum(wipMaximum_, wip);
    const std::size_t index = insert({time, wip, false});
    if (whiteIndex_ && *whiteIndex_ >= index)
        ++*whiteIndex_;
    return index;
}

std::optional<double> WipPoints::warmUpShare() const {
    if (warmUpTime_ <= 0)
        return std::nullopt;
    return std::min(1.0, static_cast<double>(warmUpTime_) / static_cast<double>(timeMaximum_));
}

void WipPoints::clear() {
    points_.clear();
    whiteIndex_.reset();
}

std::size_t WipPoints::insert(Point point) {
    // upper_bound puts a point after those of equal time, so one added at the end time lands
    // behind the white point and leaves its index alone.
    const auto place =
        std::upper_bound(points_.begin(), points_.end(), point.time,
                         [](int32_t time, const Point& other) { return time < other.time; });
    const auto inserted = points_.insert(place, point);
    return static_cast<std::size_t>(inserted - points_.begin());
}

} // namespace wip
