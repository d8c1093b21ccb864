/*
 * Turns the typed fields of the bottleneck-control run into checked numbers and answers the loop's
 * questions with plain arithmetic, keeping no state between calls. The check stops at the first
 * problem and then returns an error text with no parameters, so a caller tests `parameters` before
 * reading it. The step count, the release rule and the end test work on the numbers that check let
 * through.
 */
#include "bottleneck_logic.h"

#include "convert.h"

namespace simspec {

BottleneckCheck bottleneckParameters(const BottleneckFieldTexts& texts) {
    BottleneckCheck check;
    BottleneckParameters parameters;
    const struct {
        std::string_view text;
        int32_t& value;
    } numbers[] = {{texts.interval, parameters.interval},
                   {texts.totalTime, parameters.totalTime},
                   {texts.toolset, parameters.toolset},
                   {texts.maxControlCount, parameters.maxControlCount}};
    // Each value is written through its reference into `parameters`; the table's order decides
    // which bad field is reported first.
    for (const auto& number : numbers) {
        const std::optional<int32_t> value = convert::toInt32(number.text);
        if (!value) {
            check.error = convert::notAnIntegerMessage(number.text);
            return check;
        }
        number.value = *value;
    }
    if (parameters.interval < 1) {
        check.error = "The simulation interval is " + std::to_string(parameters.interval) +
                      " minutes; the bottleneck-control run needs at least 1 minute per step.";
        return check;
    }
    parameters.lotCommand = intcont::newLotCommand(texts.lot);
    if (!intcont::fitsCommandText(parameters.lotCommand)) {
        check.error = intcont::lotCommandTooLongMessage(parameters.lotCommand.size());
        return check;
    }
    check.parameters = std::move(parameters);
    return check;
}

int32_t bottleneckSteps(int32_t totalTime, int32_t interval) {
    // Guards the division against a zero interval.
    if (interval < 1 || totalTime < interval)
        return 0;
    // The remainder is dropped: 100 minutes at an interval of 30 give 3 steps.
    return totalTime / interval;
}

bool releasesLot(int32_t bufferCount, int32_t maxControlCount, int32_t step) {
    // With a maximum of 5, a count of 4 releases at step 3; a count of 5 skips step 3 and releases
    // at step 4.
    return bufferCount < maxControlCount || step % 2 == 0;
}

bool reachedTotalTime(int64_t advanced, int32_t totalTime, std::optional<int32_t> lastAnswer) {
    if (!lastAnswer)
        return totalTime <= 0;
    return *lastAnswer == 0 || advanced >= totalTime;
}

} // namespace simspec
