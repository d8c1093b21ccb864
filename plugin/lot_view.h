// The lot table as one request sees it: the engine's table, read in place, with the records
// of the queue's lots resolved once per request into a small open-addressing table. Keys are
// then computed at every comparison without walking a tree whose depth grows with the fab.
#pragma once

#include "tesmarin.h"

#include <cstdint>
#include <vector>

namespace tesmarin {

// What a lot number that the lot table lacks reads as.
inline constexpr lot_data default_lot{};

class LotView {
public:
    // Resolves every lot of the queue in `lots`. Allocates only when the queue is longer than
    // any before; `lots` must outlive the request.
    void build(const lot_queue& queue, const lot_table& lots);
    // The record of a lot of the queue, or of any other lot through the table.
    const lot_data& find(int32_t lot_id) const {
        if (!slots_.empty()) {
            for (std::size_t i = slotOf(lot_id);; i = (i + 1) & mask_) {
                const Slot& slot = slots_[i];
                if (slot.data == nullptr)
                    break;
                if (slot.lot_id == lot_id)
                    return *slot.data;
            }
        }
        return findInTable(lot_id);
    }
    // Drops the resolved records, so that nothing refers to the engine's table between requests.
    void clear();

private:
    struct Slot {
        int32_t lot_id = 0;
        const lot_data* data = nullptr; // nullptr marks a free slot
    };

    std::size_t slotOf(int32_t lot_id) const {
        const uint64_t hash = uint64_t{static_cast<uint32_t>(lot_id)} * 0x9E3779B97F4A7C15u;
        return static_cast<std::size_t>(hash >> shift_);
    }
    const lot_data& findInTable(int32_t lot_id) const;

    const lot_table* lots_ = nullptr;
    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
    unsigned shift_ = 64;
};

} // namespace tesmarin
