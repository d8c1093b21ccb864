// Whole numbers read from texts of the console program's own making and of its users.
#pragma once

#include <charconv>
#include <optional>
#include <string_view>

namespace console {

// The whole text as a decimal number of the type; nullopt for anything else (blanks, a sign
// the type cannot hold, trailing characters, a value out of range).
template <typename Integer> std::optional<Integer> wholeNumber(std::string_view text) {
    Integer value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace console
