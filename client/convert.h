// The integer conversion that every field of the front end goes through, and the message that
// the application shows when a field does not convert.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace convert {

// Decimal 32-bit integer with an optional sign; leading blanks are skipped, anything else
// (trailing blanks included) makes the text unreadable.
std::optional<int32_t> toInt32(std::string_view text);

// "'abc' is not a valid integer value"
std::string notAnIntegerMessage(std::string_view text);

} // namespace convert
