/*
 * Splits appended text over fixed-size blocks and joins them again only when the whole report is
 * asked for.
 */
#include "report_text.h"

#include <algorithm>

namespace tesmarin {

void ReportText::append(std::string_view part) {
    while (!part.empty()) {
        if (blocks_.empty() || blocks_.back().size() == block_size)
            blocks_.emplace_back().reserve(block_size);
        std::string& last = blocks_.back();
        // With 10 bytes free, a 25-byte part puts 10 here and the remaining 15 in a new block on
        // the next round.
        const std::size_t n = std::min(part.size(), block_size - last.size());
        last.append(part.substr(0, n)); // within the reserved capacity: nothing moves
        part.remove_prefix(n);
        size_ += n;
    }
}

void ReportText::copyTo(std::string& out) const {
    out.clear();
    out.reserve(size_);
    for (const std::string& b : blocks_)
        out += b;
}

std::string ReportText::str() const {
    std::string out;
    copyTo(out);
    return out;
}

} // namespace tesmarin
