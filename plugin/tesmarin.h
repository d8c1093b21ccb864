// Binary interface of the Tesmarin dispatch plug-in.
//
// An engine includes this header, loads libTesmarin.so and calls the six exports below. The
// records are laid out byte for byte (little-endian, 32-bit words); the containers cross the
// boundary by reference, so engine and plug-in must be built with the same standard library.
//
// Calls come from one thread, one at a time. The expected order is _ApiInitMach, then
// _ApiInitQueues for every toolset and slot, _Update_Rs before the first dispatch type 2
// request, _UpdateClock whenever simulated time advances, then any number of _Sort_Queue and
// _GetDebugInfo calls. No export checks its arguments or catches anything: a failure to
// obtain memory leaves the call as std::bad_alloc. Every pointer argument must be non-null.
//
// An engine running an SMT2020 data set hands over the same containers: a tool group is a
// toolset (in the order of tool.txt.1l), a route_N.txt the run sheet numbered N, and a queue
// slot 0, 1, 2 holds the super hot, hot and regular lots of its group.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <vector>

// One waiting lot, the element of a queue. The plug-in reads lot_id, run_sheet_no and step in
// place and never creates, copies or frees a lot_type.
struct lot_type {
    int32_t reserved0 = 0;
    int32_t reserved1 = 0;
    int32_t lot_id = 0;       // key into the lot table
    int32_t run_sheet_no = 0; // key into the run-sheet index
    int32_t step = 0;         // step of the run sheet, from 0, at which the lot waits
    int32_t reserved2 = 0;
    int32_t reserved3 = 0;
    int32_t reserved4 = 0;
};
static_assert(sizeof(lot_type) == 32);
static_assert(offsetof(lot_type, lot_id) == 8);
static_assert(offsetof(lot_type, run_sheet_no) == 12);
static_assert(offsetof(lot_type, step) == 16);

// The engine's data about one lot, the value of the lot table. A default-constructed record is
// what the plug-in uses for a lot that the lot table lacks: attribute 0, no next step
// (route_length 1) and queue_entry_time 0, so such a lot has waited the whole clock. Fields
// whose default is otherwise unset start at 0 here.
struct lot_data {
    int32_t reserved0 = 0;
    int32_t queue_entry_time = 0; // clock value at which the lot joined its queue
    int32_t reserved1 = 0;
    int32_t reserved2 = -1;
    int32_t reserved3 = 0;
    int32_t reserved4 = 0;
    int32_t reserved5 = 0;
    int32_t reserved6 = 0;
    int32_t reserved7 = 0;
    int32_t reserved8 = 0;
    int32_t reserved9 = -1;
    int32_t reserved10 = 0;
    int32_t reserved11 = -1;
    float reserved12 = 1.0f;
    int32_t reserved13 = 0;
    int32_t reserved14 = 0;
    int32_t route_length = 1; // the lot has a next step while step + 1 < route_length
    uint8_t reserved15 = 0;
    uint8_t padding[3] = {0, 0, 0};
    int32_t reserved16 = 0;
    int32_t reserved17 = 0;
    int32_t reserved18 = 0;
    int32_t reserved19 = 1;
    int32_t reserved20 = 0;
    // Dispatch attribute: lower comes first in dispatch type 1. On an SMT2020 data set the
    // lot's priority class as its slot numbers it: 0 super hot, 1 hot, 2 regular.
    int32_t attribute = 0;
};
static_assert(sizeof(lot_data) == 96);
static_assert(offsetof(lot_data, queue_entry_time) == 4);
static_assert(offsetof(lot_data, reserved12) == 52);
static_assert(offsetof(lot_data, route_length) == 64);
static_assert(offsetof(lot_data, reserved15) == 68);
static_assert(offsetof(lot_data, reserved16) == 72);
static_assert(offsetof(lot_data, attribute) == 92);

constexpr int32_t run_sheet_steps = 700;

// One step of a route; toolset is the index of the toolset (and of its queue_table entry)
// that performs the step.
struct run_sheet_step {
    int32_t toolset = 0;
    int32_t reserved0 = 0;
    int32_t reserved1 = 0;
};
static_assert(sizeof(run_sheet_step) == 12);

// One route, copied as a plain block of 2102 words.
struct run_sheet {
    int32_t reserved0 = 0;
    int32_t reserved1 = 0;
    run_sheet_step steps[run_sheet_steps] = {};
};
static_assert(sizeof(run_sheet) == 8408);
static_assert(offsetof(run_sheet, steps) == 8);
static_assert(offsetof(run_sheet, steps) + offsetof(run_sheet_step, toolset) == 8);
static_assert(sizeof(bool) == 1, "the exports' flag results are one byte");

// Containers that cross the boundary; they always stay the engine's.
using lot_queue = std::list<lot_type>;                   // front element is served next
using lot_table = std::map<int32_t, lot_data>;           // lot number -> lot data
using run_sheet_array = std::vector<run_sheet>;          // indexed by position
using run_sheet_index = std::map<int32_t, int32_t>;      // run-sheet number -> position
using machine_table = std::vector<std::vector<int32_t>>; // one entry per toolset

// Results of _Sort_Queue.
constexpr int32_t tesmarin_unchanged = 1; // fewer than 2 lots, or dispatch type not available
constexpr int32_t tesmarin_sorted_type1 = 2;
constexpr int32_t tesmarin_sorted_type2 = 3;

extern "C" {

// Resizes the queue table to machines.size() toolsets: existing entries keep their
// registrations, new ones start with three empty slots, dropped ones are forgotten. Only the
// size is read; `unused` and `count` are not used. Returns true.
bool _ApiInitMach(const machine_table& machines, const void* unused, const int32_t* count);

// Registers the engine's queue for (toolset, slot), replacing the previous one. The plug-in
// keeps its address and only reads its length, during dispatch type 2 requests, so the queue must
// stay alive at the same address until it is re-registered, its toolset is dropped by
// _ApiInitMach or the plug-in is unloaded. A toolset outside the table or a slot outside 0..2
// registers nothing. Returns true.
bool _ApiInitQueues(const lot_queue& queue, const int32_t* toolset, const int32_t* slot);

// Replaces the plug-in's copies of the run sheets and the run-sheet index; later changes to the
// engine's containers are not seen until the next call. Returns 0.
int32_t _Update_Rs(const run_sheet_array& sheets, const run_sheet_index& index);

// Sets the dispatch clock. Returns true.
bool _UpdateClock(const int32_t* clock);

// Orders `queue` in place for the given toolset by relinking its elements (records keep their
// addresses; the length never changes), writing the priority-list printout before and after:
//   dispatch type 1: long waiters (clock - queue_entry_time above 1000, in wrapping 32-bit
//                    arithmetic) first, each group by ascending attribute, ties in their
//                    previous order; returns 2.
//   dispatch type 2: ascending load of each lot's next toolset (its three queues' lengths + 2,
//                    or 1 without a next step), ties in their previous order; returns 3.
// A queue of fewer than 2 lots returns 1 and writes nothing; any other dispatch type returns 1
// and writes one "not available" line. `lots` is read during the call only and never changed;
// a lot it lacks counts as a default-constructed lot_data. prio_list only labels the printout.
//
// Where the engine breaks its guarantees the order stays defined and nothing outside the
// plug-in's tables is read: a run-sheet number missing from the index means position 0; a
// position outside the run sheets or a next step outside 0..699 means the lot has no next step
// (key 1); a next toolset outside the queue table or an unregistered slot counts as empty.
int32_t _Sort_Queue(const int32_t* toolset, const int32_t* dispatch_type, const int32_t* prio_list,
                    lot_queue& queue, const lot_table& lots);

// Returns a NUL-terminated snapshot of the whole report written since load ("" while nothing
// has been written). The text belongs to the plug-in and stays valid until the next
// _GetDebugInfo call or until the plug-in is unloaded; fetching does not clear the report.
const char* _GetDebugInfo();

} // extern "C"

// Signatures as looked up with dlsym.
using tesmarin_api_init_mach_fn = decltype(&_ApiInitMach);
using tesmarin_api_init_queues_fn = decltype(&_ApiInitQueues);
using tesmarin_update_rs_fn = decltype(&_Update_Rs);
using tesmarin_update_clock_fn = decltype(&_UpdateClock);
using tesmarin_sort_queue_fn = decltype(&_Sort_Queue);
using tesmarin_get_debug_info_fn = decltype(&_GetDebugInfo);
