// A dispatch plug-in for the engine's tests: with ORDER_REVERSE it reverses every queue it is
// asked to order, else it leaves every queue as it is. Its report counts the requests and what
// the engine got wrong in them, so that a test sees both that it was asked and what it saw.
#include "tesmarin.h"

#include <array>
#include <string>
#include <vector>

namespace {

int32_t g_clock = 0;
std::vector<std::array<const lot_queue*, 3>> g_queues;
run_sheet_array g_sheets;
run_sheet_index g_index;
long g_requests = 0, g_lots = 0;
long g_unknown = 0;      // lots the lot table lacks
long g_off_route = 0;    // a step outside the lot's route, or a route without a run sheet
long g_future = 0;       // queued after the clock
long g_unregistered = 0; // a queue not registered for its toolset
std::string g_report;

} // namespace

extern "C" {

bool _ApiInitMach(const machine_table& machines, const void*, const int32_t*) {
    g_queues.assign(machines.size(), {});
    return true;
}

bool _ApiInitQueues(const lot_queue& queue, const int32_t* toolset, const int32_t* slot) {
    if (*toolset >= 0 && static_cast<std::size_t>(*toolset) < g_queues.size() && *slot >= 0 &&
        *slot < 3)
        g_queues[static_cast<std::size_t>(*toolset)][static_cast<std::size_t>(*slot)] = &queue;
    return true;
}

int32_t _Update_Rs(const run_sheet_array& sheets, const run_sheet_index& index) {
    g_sheets = sheets;
    g_index = index;
    return 0;
}

bool _UpdateClock(const int32_t* clock) {
    g_clock = *clock;
    return true;
}

int32_t _Sort_Queue(const int32_t* toolset, const int32_t* dispatch_type, const int32_t*,
                    lot_queue& queue, const lot_table& lots) {
    ++g_requests;
    const auto& registered = g_queues.at(static_cast<std::size_t>(*toolset));
    if (&queue != registered[0] && &queue != registered[1] && &queue != registered[2])
        ++g_unregistered;
    for (const lot_type& lot : queue) {
        ++g_lots;
        const auto data = lots.find(lot.lot_id);
        const auto sheet = g_index.find(lot.run_sheet_no);
        if (data == lots.end()) {
            ++g_unknown;
            continue;
        }
        if (sheet == g_index.end() || lot.step < 0 || lot.step >= data->second.route_length ||
            g_sheets.at(static_cast<std::size_t>(sheet->second)).reserved1 !=
                data->second.route_length ||
            g_sheets[static_cast<std::size_t>(sheet->second)].steps[lot.step].toolset != *toolset)
            ++g_off_route;
        if (data->second.queue_entry_time > g_clock)
            ++g_future;
    }
#ifdef ORDER_REVERSE
    queue.reverse();
#endif
    return *dispatch_type == 2 ? tesmarin_sorted_type2 : tesmarin_sorted_type1;
}

const char* _GetDebugInfo() {
    g_report = std::to_string(g_requests) + " requests, " + std::to_string(g_lots) + " lots, " +
               std::to_string(g_unknown) + " unknown, " + std::to_string(g_off_route) +
               " off their route, " + std::to_string(g_future) + " queued after the clock, " +
               std::to_string(g_unregistered) + " in unregistered queues";
    return g_report.c_str();
}

} // extern "C"
