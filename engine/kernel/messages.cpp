/*
 * Formats the engine's reports and sends them to the front end's window. The text methods do
 * nothing when the window is 0. Each text goes out as a pointer to a local buffer, which is gone
 * once the method returns.
 */
#include "kernel/messages.h"

#include "corvex5.h"
#include "wmsg.h"

#include <cinttypes>
#include <cstdio>
#include <string>

namespace corvex {

void Messenger::status(std::string_view text) const {
    if (window_ == 0)
        return;
    // The view is read-only and need not end in a NUL, so the text is copied.
    std::string copy(text);
    for (char& c : copy)
        if (c == '=')
            c = ':';
    SendMessageA(window_, CORVEX_MSG_STATUS, 0, reinterpret_cast<intptr_t>(copy.c_str()));
}

void Messenger::progress(int percent, int wip) const {
    if (window_ == 0)
        return;
    char text[64];
    std::snprintf(text, sizeof text, "Status = %3d%% wip = %d;", percent, wip);
    SendMessageA(window_, CORVEX_MSG_STATUS, 0, reinterpret_cast<intptr_t>(text));
}

void Messenger::lotReady(int32_t lot, int32_t product, Ticks finish, Ticks start) const {
    if (window_ == 0)
        return;
    char text[160];
    // The difference is rounded down by itself: start 900 and finish 2100 ticks give minute 2 and
    // cycle time 1.
    std::snprintf(text, sizeof text,
                  "Lot %d product %d ready at %" PRId64 " min, cycle time %" PRId64 " min", lot,
                  product, ticksToMinutes(finish), ticksToMinutes(finish - start));
    SendMessageA(window_, CORVEX_MSG_LOTS_READY, 0, reinterpret_cast<intptr_t>(text));
}

void Messenger::endOfRun(int64_t minute, int64_t lots_ready, int64_t wip) const {
    if (window_ == 0)
        return;
    status("End of the simulation time at minute " + std::to_string(minute) + ": " +
           std::to_string(lots_ready) + " lots ready, WIP " + std::to_string(wip));
}

void Messenger::yieldNow() {
    // Read before sending, so the time the send takes counts towards the next interval.
    last_yield_ = clock_();
    if (window_ != 0)
        SendMessageA(window_, CORVEX_MSG_YIELD, 0, 0);
}

} // namespace corvex
