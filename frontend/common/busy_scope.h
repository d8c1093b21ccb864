// Counts the engine calls in progress. A handler that runs nested in one of them (through the
// yield message) sees a depth above 0 and must not release or re-initialise the engine.
#pragma once

class BusyScope {
public:
    explicit BusyScope(int& depth) : depth_(depth) { ++depth_; }
    ~BusyScope() { --depth_; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    int& depth_;
};
