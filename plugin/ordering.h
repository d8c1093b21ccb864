// Dispatch ordering of one queue: the keys of a lot and the stable in-place sort.
#pragma once

#include "lot_view.h"
#include "tesmarin.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tesmarin {

constexpr int32_t long_wait_threshold = 1000;
constexpr int64_t next_step_addend = 2;
constexpr int64_t no_next_step_key = 1;
constexpr std::size_t slots_per_toolset = 3;

// Per toolset, the engine's three queues; nullptr while a slot is not registered.
using queue_slots = std::array<const lot_queue*, slots_per_toolset>;
using queue_table = std::vector<queue_slots>;

// The plug-in's view of the world during one request. The lot table is the caller's own, read
// in place (through `view` when one is built): a lot it lacks reads as a default-constructed
// lot_data, which is what a per-request copy with defaults added on lookup would give, without
// the copy's cost.
struct Lookups {
    const lot_table* lots = nullptr;
    const run_sheet_array* sheets = nullptr;
    const run_sheet_index* index = nullptr;
    const queue_table* queues = nullptr;
    int32_t clock = 0;
    const LotView* view = nullptr;

    const lot_data& lot(int32_t lot_id) const {
        return view != nullptr ? view->find(lot_id) : lotInTable(lot_id);
    }
    const lot_data& lotInTable(int32_t lot_id) const;
    // Position in the run sheets; 0 for a number the index lacks.
    int32_t runSheetPosition(int32_t run_sheet_no) const;
    // Clock minus queue entry time, wrapping as 32-bit arithmetic does.
    int32_t wait(const lot_type& lot) const;
    int32_t attribute(const lot_type& x) const { return lot(x.lot_id).attribute; }
    int32_t recent(const lot_type& x) const { return wait(x) <= long_wait_threshold ? 1 : 0; }
    // Lots waiting in the three queues of the lot's next toolset plus 2, or 1 without a next
    // step. Lengths are read now, so a queue being sorted counts in full.
    int64_t nextQueueLoad(const lot_type& x) const;
};

// Stable sort of the list in place by relinking its nodes (bottom-up merge, splice within the
// same list). The list keeps its length at every comparison and nothing is allocated.
template <class Less> void stableSortInPlace(lot_queue& queue, Less less) {
    const std::size_t n = queue.size();
    for (std::size_t width = 1; width < n; width *= 2) {
        auto first = queue.begin();
        while (first != queue.end()) {
            auto second = first;
            std::size_t left = 0;
            while (left < width && second != queue.end()) {
                ++second;
                ++left;
            }
            std::size_t right = 0;
            while (left > 0 && right < width && second != queue.end()) {
                if (less(*second, *first)) {
                    const auto moving = second++;
                    queue.splice(first, queue, moving);
                    ++right;
                } else {
                    ++first;
                    --left;
                }
            }
            // What is left of either run is already in place; skip to the next pair.
            while (right < width && second != queue.end()) {
                ++second;
                ++right;
            }
            first = second;
        }
    }
}

void sortDispatchType1(lot_queue& queue, const Lookups& lookups);
void sortDispatchType2(lot_queue& queue, const Lookups& lookups);

} // namespace tesmarin
