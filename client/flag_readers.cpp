/*
 * Looks a flag up in the engine command line and turns the word after it into a value, or into a
 * default with a message. findFlag does the search, readInteger and readText decide between the
 * outcomes, and the public readers supply the flag and its default.
 */
#include "flag_readers.h"

#include "convert.h"

#include <optional>

namespace flags {

namespace {

struct Found {
    bool found = false;
    std::string value; // empty when only blanks follow the flag
};

// In "-trace -t 500" the first "-t" is followed by "r" and passed over; the second is followed by
// a blank and gives "500".
Found findFlag(std::string_view text, std::string_view flag) {
    const std::string withBlank = std::string(flag) + ' ';
    for (auto at = text.find(flag); at != std::string_view::npos; at = text.find(flag)) {
        text.remove_prefix(at);
        if (text.starts_with(withBlank)) {
            text.remove_prefix(withBlank.size());
            const auto start = text.find_first_not_of(' ');
            if (start == std::string_view::npos)
                return {true, {}};
            text.remove_prefix(start);
            return {true, std::string(text.substr(0, text.find(' ')))};
        }
        // Without dropping a character, find would return the same place forever.
        text.remove_prefix(1);
    }
    return {};
}

std::string messageFor(std::string_view flag) {
    return "Could not initialize parameter to " + std::string(flag) + " flag.";
}

FlagValue<int32_t> readInteger(std::string_view text, std::string_view flag, int32_t fallback) {
    const Found found = findFlag(text, flag);
    // An absent flag gives the default silently. A flag with nothing but blanks after it goes on
    // to toInt32, which rejects the empty text, and so gets the message.
    if (!found.found)
        return {fallback, {}};
    if (const std::optional<int32_t> value = convert::toInt32(found.value))
        return {*value, {}};
    return {fallback, messageFor(flag)};
}

FlagValue<std::string> readText(std::string_view text, std::string_view flag) {
    Found found = findFlag(text, flag);
    if (!found.found)
        return {};
    if (found.value.empty())
        return {{}, messageFor(flag)};
    return {std::move(found.value), {}};
}

} // namespace

FlagValue<int32_t> totalSimulationTime(std::string_view commandLine) {
    return readInteger(commandLine, "-t", kDefaultTotalSimulationTime);
}

FlagValue<int32_t> warmUpTime(std::string_view commandLine) {
    return readInteger(commandLine, "-use", 0);
}

FlagValue<std::string> machineSetFile(std::string_view commandLine) {
    return readText(commandLine, "-in_mset");
}

FlagValue<std::string> outputName(std::string_view commandLine) {
    return readText(commandLine, "-out");
}

} // namespace flags
