/*
 * Gives lot states their short words and turns a one-line command into a NewLot, handed over only
 * when the whole line parses.
 */
#include "lot.h"

#include "model/command_line.h"
#include "model/model_files.h"

namespace corvex {

const char* stateWord(LotState state) {
    switch (state) {
    case LotState::Waiting:
        return "wait";
    case LotState::InProcess:
        return "proc";
    case LotState::Stored:
        return "stored";
    case LotState::Ready:
        return "ready";
    case LotState::Scrapped:
        return "scrap";
    }
    return "?";
}

bool parseNewLotCommand(std::string_view text, bool& has_lot, NewLot& lot) {
    const std::vector<std::string_view> words = splitWords(text, " \t");
    has_lot = false;
    // Text without words succeeds but yields no lot, so callers must test has_lot as well as the
    // result.
    if (words.empty())
        return true;
    int32_t code = 0;
    // The size test runs first, so words[0] to words[7] exist.
    if (words.size() != 8 || !parseInt32(words[0], code) || code != 1)
        return false;
    // Filled locally, so a bad word halfway leaves the caller's lot untouched.
    NewLot l;
    if (!parseInt32(words[1], l.process) || !parseInt32(words[2], l.product) ||
        !parseInt32(words[3], l.wafers) || !parseInt32(words[4], l.attribute) ||
        !parseInt32(words[5], l.priority) || !parseInt32(words[6], l.step) ||
        !parseFlowFactor(words[7], l.flow_factor_x10))
        return false;
    has_lot = true;
    lot = l;
    return true;
}

} // namespace corvex
