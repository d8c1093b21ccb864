/*
 * Holds what successive calls leave behind (queue addresses, run-sheet copies, the clock, the
 * report) and turns a sort request into a reordered queue with a printout before and after. The
 * queue table must be sized before queues are registered, because a registration outside it is
 * dropped. A sort bundles this state with the caller's lot table into one Lookups, which the
 * printouts and the comparisons both read.
 */
#include "dispatcher.h"

#include <charconv>
#include <string_view>

namespace tesmarin {

namespace {

// An int64_t needs at most 20 characters with its sign, so the 24-byte buffer cannot run out.
// int32_t arguments widen to this overload.
void append(ReportText& text, int64_t number) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    text.append(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

void append(ReportText& text, std::string_view part) {
    text.append(part);
}

template <class... Parts> void appendLine(ReportText& text, const Parts&... parts) {
    (append(text, parts), ...);
    text.push_back('\n');
}

} // namespace

// One toolset entry exists from the start, so toolset 0 can be registered even before
// initMachines.
Dispatcher::Dispatcher() : queues_(1, queue_slots{}) {}

void Dispatcher::initMachines(const machine_table& machines) {
    queues_.resize(machines.size(), queue_slots{});
}

void Dispatcher::registerQueue(const lot_queue& queue, int32_t toolset, int32_t slot) {
    if (toolset < 0 || static_cast<std::size_t>(toolset) >= queues_.size())
        return;
    if (slot < 0 || static_cast<std::size_t>(slot) >= slots_per_toolset)
        return;
    queues_[static_cast<std::size_t>(toolset)][static_cast<std::size_t>(slot)] = &queue;
}

void Dispatcher::updateRunSheets(const run_sheet_array& sheets, const run_sheet_index& index) {
    // Copy before replacing, so that a failed copy leaves the previous ones whole.
    run_sheet_array sheets_copy = sheets;
    run_sheet_index index_copy = index;
    sheets_ = std::move(sheets_copy);
    index_ = std::move(index_copy);
}

int32_t Dispatcher::sortQueue(int32_t toolset, int32_t dispatch_type, int32_t prio_list,
                              lot_queue& queue, const lot_table& lots) {
    current_toolset_ = toolset;
    if (queue.size() < 2)
        return tesmarin_unchanged;
    if (dispatch_type != 1 && dispatch_type != 2) {
        appendLine(report_, "Dispatch type ", dispatch_type, " is currently not available!");
        return tesmarin_unchanged;
    }
    lot_view_.build(queue, lots);
    // Clears the view on every way out, including an exception while the report grows, so no
    // pointer into the caller's lot table outlives the request.
    struct Release {
        LotView& view;
        ~Release() { view.clear(); }
    } release{lot_view_};
    const Lookups lookups{&lots, &sheets_, &index_, &queues_, clock_, &lot_view_};
    writePrintout(queue, prio_list, lookups);
    if (dispatch_type == 1)
        sortDispatchType1(queue, lookups);
    else
        sortDispatchType2(queue, lookups);
    writePrintout(queue, prio_list, lookups);
    return dispatch_type == 1 ? tesmarin_sorted_type1 : tesmarin_sorted_type2;
}

void Dispatcher::writePrintout(const lot_queue& queue, int32_t prio_list, const Lookups& lookups) {
    appendLine(report_);
    appendLine(report_, "Printout of prio ", prio_list, " list at ", clock_, ".");
    for (const lot_type& lot : queue)
        appendLine(report_, lot.lot_id, "   ", lookups.attribute(lot));
    // Needs a non-empty queue; sortQueue returns early below two lots.
    const lot_type& front = queue.front();
    appendLine(report_, "Lot ", front.lot_id, " with attribute ", lookups.attribute(front),
               " and waiting time ", lookups.wait(front), " is ready for process in toolset ",
               current_toolset_, ".");
    appendLine(report_);
}

const char* Dispatcher::snapshot() {
    report_.copyTo(snapshot_);
    return snapshot_.c_str();
}

} // namespace tesmarin
