/*
 * Reads the percentage and the WIP out of one engine status text. parseStatusText cuts each number
 * out by position, strips its blanks and converts it, the percentage first. The first number that
 * fails stores its message and ends the parse, so a bad percentage leaves both WIP fields unset.
 */
#include "status_text.h"

#include "convert.h"

#include <algorithm>

namespace run {

namespace {

std::string_view stripBlanks(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    // Text of blanks alone has no last character to measure to, and substr would throw at npos.
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

} // namespace

StatusText parseStatusText(std::string_view text) {
    StatusText result;
    const auto equals = text.find('=');
    if (equals == std::string_view::npos)
        return result;
    result.progress = true;
    // The step of two passes "=" and one character after it: "progress = 42% wip = 17;" gives "42%
    // ". The min keeps a text ending in "=" from making substr throw.
    result.percentField = std::string(text.substr(std::min(text.size(), equals + 2), 4));

    // A copy loses the sign, since percentField is shown with it.
    std::string percent = result.percentField;
    if (const auto sign = percent.find('%'); sign != std::string::npos)
        percent.erase(sign, 1);
    const std::string_view percentNumber = stripBlanks(percent);
    result.percent = convert::toInt32(percentNumber);
    if (!result.percent) {
        result.error = convert::notAnIntegerMessage(percentNumber);
        return result;
    }

    // The WIP stands after "wip", its next "=", and before the following ";".
    std::string_view wip;
    if (const auto word = text.find("wip"); word != std::string_view::npos) {
        std::string_view rest = text.substr(word + 1);
        if (const auto wipEquals = rest.find('='); wipEquals != std::string_view::npos) {
            rest.remove_prefix(wipEquals + 1);
            // Without ";" the WIP stays empty, and that empty text goes to the conversion.
            if (const auto end = rest.find(';'); end != std::string_view::npos)
                wip = rest.substr(0, end);
        }
    }
    const std::string_view wipNumber = stripBlanks(wip);
    result.wip = convert::toInt32(wipNumber);
    if (!result.wip) {
        result.error = convert::notAnIntegerMessage(wipNumber);
        return result;
    }
    // The text keeps its blanks: the example above stores " 17" beside the number 17.
    result.wipText = std::string(wip);
    return result;
}

} // namespace run
