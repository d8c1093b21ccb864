/*
 * Gives each lot state a short fixed word; a value outside the enumeration yields a question mark
 * instead.
 */
#include "lot.h"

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

} // namespace corvex
