// The time integral of a level (lots in the fab, lots in a queue), kept as the level changes,
// with the part of it that lies after the warm-up.
#pragma once

#include "kernel/sim_time.h"

#include <cstdint>

namespace corvex::results {

class LevelClock {
public:
    explicit LevelClock(Ticks warmup = 0) : warmup_(warmup) {}

    void set(int64_t level, Ticks now) {
        advance(now);
        level_ = level;
    }
    void add(int64_t delta, Ticks now) { set(level_ + delta, now); }
    int64_t level() const { return level_; }

    // Level-ticks from time 0 to now.
    int64_t areaUpTo(Ticks now) const { return area_ + level_ * (now - since_); }
    // Level-ticks from the end of the warm-up to now; 0 before it.
    int64_t windowArea(Ticks now) const {
        if (now <= warmup_)
            return 0;
        return areaUpTo(now) - (since_ <= warmup_ ? areaUpTo(warmup_) : area_at_warmup_);
    }

private:
    void advance(Ticks now) {
        if (now <= since_)
            return;
        if (since_ <= warmup_ && now > warmup_)
            area_at_warmup_ = areaUpTo(warmup_);
        area_ = areaUpTo(now);
        since_ = now;
    }

    Ticks warmup_;
    int64_t level_ = 0;
    Ticks since_ = 0;
    int64_t area_ = 0;
    int64_t area_at_warmup_ = 0;
};

} // namespace corvex::results
