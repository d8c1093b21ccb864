// The demo fab's kinds of event, and the kernel's list and loop over them.
#pragma once

#include "kernel/event_list.h"
#include "kernel/event_loop.h"

#include <cstdint>

namespace corvex {

enum class EventKind : uint16_t {
    ProcessDone,    // a: toolset, b: machine
    MachineUp,      // a: toolset, b: machine; end of a repair or a maintenance
    MachineFail,    // a: toolset, b: machine
    Release,        // a: rule of the lot-start file
    MaintenanceDue, // a: toolset, b: machine; its minutes are kept under its number
};

static_assert(sizeof(EventKind) == 2);

using Event = BasicEvent<EventKind>;
static_assert(sizeof(Event) == 32, "a pop reads four events, two cache lines, at a time");

using EventList = BasicEventList<EventKind>;
using EventLoop = BasicEventLoop<EventKind>;

} // namespace corvex
