// A dispatch rule of one's own: in every queue the engine asks about, the lot with the fewest
// steps left goes first, so lots near the end of their route leave the fab sooner. Lots with
// as many steps left keep their order.
#include <tesmarin.h>

#include <string>

namespace {

int32_t g_clock = 0;
long g_sorted = 0;
std::string g_report;

int32_t stepsLeft(const lot_type& lot, const lot_table& lots) {
    const auto found = lots.find(lot.lot_id);
    const lot_data data = found != lots.end() ? found->second : lot_data{};
    return data.route_length - lot.step;
}

} // namespace

extern "C" {

bool _ApiInitMach(const machine_table&, const void*, const int32_t*) {
    return true;
}

bool _ApiInitQueues(const lot_queue&, const int32_t*, const int32_t*) {
    return true;
}

int32_t _Update_Rs(const run_sheet_array&, const run_sheet_index&) {
    return 0;
}

bool _UpdateClock(const int32_t* clock) {
    g_clock = *clock;
    return true;
}

int32_t _Sort_Queue(const int32_t*, const int32_t* dispatch_type, const int32_t*, lot_queue& queue,
                    const lot_table& lots) {
    if (queue.size() < 2)
        return tesmarin_unchanged;
    // std::list::sort relinks the elements and keeps equal ones in their order.
    queue.sort([&](const lot_type& a, const lot_type& b) {
        return stepsLeft(a, lots) < stepsLeft(b, lots);
    });
    ++g_sorted;
    return *dispatch_type == 2 ? tesmarin_sorted_type2 : tesmarin_sorted_type1;
}

const char* _GetDebugInfo() {
    g_report = "fewest steps left: " + std::to_string(g_sorted) + " queues sorted by minute " +
               std::to_string(g_clock) + "\n";
    return g_report.c_str();
}

} // extern "C"
