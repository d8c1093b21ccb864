// The status texts of an engine, as every client reads them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace run {

// What a status text from the engine says. A text with "=" is a progress report: the
// four-character percentage field two characters after the first "=", then the WIP after
// "wip ... =" up to ";". Fields are filled in order as far as they convert; `error` holds
// the conversion message for the first one that does not.
struct StatusText {
    bool progress = false;
    std::string percentField;           // shown as it is: title and first status panel
    std::optional<int32_t> percent;     // the percentage, when it converts
    std::optional<std::string> wipText; // the WIP text between "=" and ";", when it converts
    std::optional<int32_t> wip;
    std::string error;
};
StatusText parseStatusText(std::string_view text);

} // namespace run
