/*
 * Reads an integer with std::from_chars, which ignores the locale, and words the message for text
 * that does not convert.
 */
#include "convert.h"

#include <charconv>

namespace convert {

std::optional<int32_t> toInt32(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size() && text[start] == ' ')
        ++start;
    text.remove_prefix(start);
    // std::from_chars takes a minus but no plus, so the plus goes here; "+-5" would otherwise read
    // as -5.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-')
            return std::nullopt;
    }
    int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::string notAnIntegerMessage(std::string_view text) {
    return std::string("'").append(text).append("' is not a valid integer value");
}

} // namespace convert
