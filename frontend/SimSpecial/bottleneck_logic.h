// The rules of the bottleneck-control run, without widgets: its parameters, the number of
// steps and when a step releases a lot.
#pragma once

#include "int_control_logic.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace simspec {

// The run's WIP value, so that the lot-start file never holds a release back.
constexpr int32_t kBottleneckWip = 100000;

struct BottleneckParameters {
    int32_t interval;
    int32_t totalTime;
    int32_t toolset;
    int32_t maxControlCount;
    std::string lotCommand;
};

struct BottleneckFieldTexts {
    std::string_view interval;
    std::string_view totalTime;
    std::string_view toolset;
    std::string_view maxControlCount;
    intcont::NewLotFields lot;
};

struct BottleneckCheck {
    std::optional<BottleneckParameters> parameters;
    std::string error;
};
// All four numbers must convert, the interval must be a minute or more and the new-lot
// command must fit the engine's command text; checked before the engine is touched.
BottleneckCheck bottleneckParameters(const BottleneckFieldTexts& texts);

// Whole intervals within the total time; none when the total time is shorter.
int32_t bottleneckSteps(int32_t totalTime, int32_t interval);

// Below the maximum control count every step releases a lot; at or above it only the even
// steps do (steps count from 1).
bool releasesLot(int32_t bufferCount, int32_t maxControlCount, int32_t step);

// Whether the run reached its total time, so that its final output is due: the engine
// answered 0 minutes to the last step (it stood at the end of its own total time), or the
// minutes it advanced add up to the total time. `lastAnswer` is empty when no step was made.
bool reachedTotalTime(int64_t advanced, int32_t totalTime, std::optional<int32_t> lastAnswer);

} // namespace simspec
