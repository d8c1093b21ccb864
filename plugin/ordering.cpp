#include "ordering.h"

namespace tesmarin {

const lot_data& Lookups::lotInTable(int32_t lot_id) const {
    const auto found = lots->find(lot_id);
    return found == lots->end() ? default_lot : found->second;
}

int32_t Lookups::runSheetPosition(int32_t run_sheet_no) const {
    // A missing number resolves to position 0 without being added to the index: an added entry
    // would only ever answer 0 again.
    const auto found = index->find(run_sheet_no);
    return found == index->end() ? 0 : found->second;
}

int32_t Lookups::wait(const lot_type& x) const {
    return static_cast<int32_t>(static_cast<uint32_t>(clock) -
                                static_cast<uint32_t>(lot(x.lot_id).queue_entry_time));
}

int64_t Lookups::nextQueueLoad(const lot_type& x) const {
    const int64_t next = int64_t{x.step} + 1;
    if (next >= lot(x.lot_id).route_length)
        return no_next_step_key;
    // Outside the run sheet or the run-sheet array the lot is treated as having no next step.
    if (next < 0 || next >= run_sheet_steps)
        return no_next_step_key;
    const int32_t position = runSheetPosition(x.run_sheet_no);
    if (position < 0 || static_cast<std::size_t>(position) >= sheets->size())
        return no_next_step_key;
    const int32_t toolset = (*sheets)[static_cast<std::size_t>(position)].steps[next].toolset;
    int64_t load = next_step_addend;
    // A toolset outside the table and an unregistered slot count as empty queues.
    if (toolset < 0 || static_cast<std::size_t>(toolset) >= queues->size())
        return load;
    for (const lot_queue* queue : (*queues)[static_cast<std::size_t>(toolset)]) {
        if (queue != nullptr)
            load += static_cast<int64_t>(queue->size());
    }
    return load;
}

void sortDispatchType1(lot_queue& queue, const Lookups& lookups) {
    stableSortInPlace(queue, [&](const lot_type& x, const lot_type& y) {
        return lookups.attribute(x) < lookups.attribute(y);
    });
    stableSortInPlace(queue, [&](const lot_type& x, const lot_type& y) {
        return lookups.recent(x) < lookups.recent(y);
    });
}

void sortDispatchType2(lot_queue& queue, const Lookups& lookups) {
    stableSortInPlace(queue, [&](const lot_type& x, const lot_type& y) {
        return lookups.nextQueueLoad(x) < lookups.nextQueueLoad(y);
    });
}

} // namespace tesmarin
