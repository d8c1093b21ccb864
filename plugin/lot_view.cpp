/*
 * Resolves a queue's lots once into a hash table with linear probing, so that later lookups skip
 * the lot table's tree.
 */
#include "lot_view.h"

#include <algorithm>
#include <bit>

namespace tesmarin {

void LotView::build(const lot_queue& queue, const lot_table& lots) {
    lots_ = &lots;
    // At most half full, so that probes stay short.
    const std::size_t size = std::bit_ceil(std::max<std::size_t>(queue.size() * 2, 4));
    slots_.assign(size, Slot{});
    mask_ = size - 1;
    // Three lots give size 8, mask 7 and shift 61, so the top three hash bits pick the slot.
    shift_ = 64u - static_cast<unsigned>(std::countr_zero(size));
    for (const lot_type& lot : queue) {
        std::size_t i = slotOf(lot.lot_id);
        while (slots_[i].data != nullptr && slots_[i].lot_id != lot.lot_id)
            i = (i + 1) & mask_;
        // A repeated lot number stops at its existing slot and is not resolved again.
        if (slots_[i].data == nullptr)
            slots_[i] = Slot{lot.lot_id, &findInTable(lot.lot_id)};
    }
}

void LotView::clear() {
    lots_ = nullptr;
    slots_.clear();
}

const lot_data& LotView::findInTable(int32_t lot_id) const {
    if (lots_ == nullptr)
        return default_lot;
    const auto found = lots_->find(lot_id);
    return found == lots_->end() ? default_lot : found->second;
}

} // namespace tesmarin
