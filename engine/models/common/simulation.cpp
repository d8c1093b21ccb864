/*
 * Wraps a model's advance() in the shared interval protocol: warn once, note the start, run the
 * loop, announce the end once; the stop point and file count persist in record_ between calls.
 */
#include "models/common/simulation.h"

namespace corvex {

int32_t Simulation::simulate(int32_t minutes) {
    if (finished())
        return 0;
    if (now() == 0 && !warned_) {
        // Set even when there is no warning, so a second interval that still starts at tick 0 does
        // not ask again.
        warned_ = true;
        if (const std::string warning = warmupWarning(); !warning.empty())
            messenger_.status("Warning: " + warning);
    }
    intervalStarts();
    messenger_.restartYieldClock();
    const int32_t advanced = advance(minutes);
    if (finished() && !record_.end_reported) {
        record_.end_reported = true;
        messenger_.endOfRun(elapsedMinutes(), outputCount(), wip());
    }
    return advanced;
}

void Simulation::setStop(int32_t mode, int32_t a, int32_t b) {
    // A refused mode leaves the earlier stop point in force.
    if (!StopPoint::knownMode(mode)) {
        messenger_.status(unknownStopModeText(mode));
        return;
    }
    record_.stop = mode == 0 ? StopPoint{} : StopPoint{mode, a, b};
    stopPointSet(mode != 0);
}

bool Simulation::stopMet(int32_t lot, int32_t process, int32_t step, int32_t toolset,
                         int32_t waiting) {
    const std::string met = record_.stop.metBy(lot, process, step, toolset, waiting);
    if (met.empty())
        return false;
    record_.stop = {};
    messenger_.status(stopMetText(now(), met));
    return true;
}

bool Simulation::writeLotStatus() {
    const int32_t number = record_.lot_status_files;
    if (!writeReport("corvex_" + std::to_string(number) + ".lstat", lotStatusReport(number)))
        return false;
    // Counted only after a successful write, so a failed corvex_3.lstat is tried again under
    // number 3.
    ++record_.lot_status_files;
    return true;
}

} // namespace corvex
