#include "lot_status.h"

#include "convert.h"
#include "text_file.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace lotstatus {

namespace {

bool isControlOrBlank(char c) {
    // Without the cast, bytes from 128 up would be negative where char is signed and be trimmed
    // like blanks.
    return static_cast<unsigned char>(c) < 33;
}

std::string_view trimmedEnd(std::string_view text) {
    while (!text.empty() && isControlOrBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string_view trimmed(std::string_view text) {
    text = trimmedEnd(text);
    while (!text.empty() && isControlOrBlank(text.front()))
        text.remove_prefix(1);
    return text;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// A line of a broken file may be very long; the message quotes its start.
std::string quotable(std::string_view text) {
    constexpr std::size_t kShown = 40;
    return text.size() <= kShown ? std::string(text) : std::string(text.substr(0, kShown)) + "...";
}

// Blanks, sign, digits, one separator, digits, exponent, blanks; at least one digit before the
// exponent. Returns the number text with a point, or nothing.
std::optional<std::string> numberText(std::string_view text, char separator) {
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    std::string result;
    std::size_t i = 0;
    // A leading plus is dropped because std::from_chars does not accept one; a plus in the
    // exponent is allowed there and is kept.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-')
            result += '-';
        ++i;
    }
    // One flag serves both sides of the separator, so ".5" and "5." pass while a lone "." does
    // not.
    bool digits = false;
    for (; i < text.size() && isDigit(text[i]); ++i, digits = true)
        result += text[i];
    if (i < text.size() && text[i] == separator) {
        result += '.';
        for (++i; i < text.size() && isDigit(text[i]); ++i, digits = true)
            result += text[i];
    }
    if (!digits)
        return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        result += 'e';
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            result += text[i++];
        bool exponent = false;
        for (; i < text.size() && isDigit(text[i]); ++i, exponent = true)
            result += text[i];
        // An "e" needs at least one digit after it: "1e" and "1e+" are refused.
        if (!exponent)
            return std::nullopt;
    }
    // Whatever is left over, such as a second separator or a unit, makes the whole text invalid.
    if (i != text.size())
        return std::nullopt;
    return result;
}

// Nearest integer, a half to the even neighbour, whatever the rounding mode of the FPU.
std::optional<int32_t> roundHalfToEven(double value) {
    const double below = std::floor(value);
    const double rest = value - below;
    double rounded = below;
    // 24.5 gives 24 and 25.5 gives 26. For -2.5 the floor is -3, which is odd, so the result is
    // -2.
    if (rest > 0.5 || (rest == 0.5 && std::fmod(below, 2.0) != 0.0))
        rounded = below + 1.0;
    // Casting a double outside the target's range is undefined, so the range is checked first. The
    // negated form also turns away a NaN.
    if (!(rounded >= std::numeric_limits<int32_t>::min() &&
          rounded <= std::numeric_limits<int32_t>::max()))
        return std::nullopt;
    return static_cast<int32_t>(rounded);
}

} // namespace

std::optional<int32_t> flowFactorTimes10(std::string_view text, char decimalSeparator) {
    std::string local(text);
    // On a comma system the first point counts as a comma, so "2.5" and "2,5" both read as 25.
    // "1.234,5" then holds two commas and is refused. On a point system a comma is not accepted.
    if (decimalSeparator == ',')
        if (const auto point = local.find('.'); point != std::string::npos)
            local[point] = ',';
    const std::optional<std::string> number = numberText(local, decimalSeparator);
    if (!number)
        return std::nullopt;
    double value = 0.0;
    const char* end = number->data() + number->size();
    const auto [stop, error] = std::from_chars(number->data(), end, value);
    // A number too large for a double is reported as an error here and gives no value.
    if (error != std::errc() || stop != end)
        return std::nullopt;
    // Further decimals are rounded to tenths: 2.25 becomes 22.5 and then 22, 2.75 becomes 27.5 and
    // then 28.
    return roundHalfToEven(value * 10.0);
}

std::string notAFlowFactorMessage(std::string_view text) {
    return std::string("'").append(text).append("' is not a valid floating point value");
}

std::string flowFactorText(int32_t flowFactorX10, char decimalSeparator) {
    // The wider type lets the lowest int32_t be negated without overflow.
    const int64_t value = flowFactorX10;
    const int64_t magnitude = value < 0 ? -value : value;
    // The sign is written separately because -5 / 10 is 0 and would lose it: -5 gives "-0.5".
    // Whole values get no decimals, so 30 gives "3".
    std::string result = value < 0 ? "-" : "";
    result += std::to_string(magnitude / 10);
    if (magnitude % 10 != 0) {
        result += decimalSeparator;
        result += static_cast<char>('0' + magnitude % 10);
    }
    return result;
}

// The words may stand anywhere in the line, in lower case.
bool isFinishedLot(std::string_view line) {
    return line.find("ready") != std::string_view::npos ||
           line.find("scrap") != std::string_view::npos;
}

LineReading readLotLine(std::string_view line, char decimalSeparator) {
    std::size_t position = 0;
    Lot lot;
    // The integer fields 2 to 8 in file order; fields 1 and 9 are read past, 10 is the flow.
    int32_t* const integerField[10] = {nullptr,      &lot.startTime, &lot.priority,  &lot.process,
                                       &lot.product, &lot.wafers,    &lot.attribute, &lot.step,
                                       nullptr,      nullptr};
    for (int field = 1; field <= 10; ++field) {
        // Field 10 needs a TAB after it too; whatever follows that is not looked at.
        const auto tab = line.find('\t', position);
        const std::string prefix = "field " + std::to_string(field);
        if (tab == std::string_view::npos)
            return {std::nullopt, prefix + " is not followed by a TAB"};
        const std::string_view text = trimmedEnd(line.substr(position, tab - position));
        position = tab;
        // Skips the TAB together with any padding. Several TABs in a row count as one gap, so an
        // empty field between others is not seen as a field: the next text takes its number.
        while (position < line.size() && isControlOrBlank(line[position]))
            ++position;
        // Fields 1 and 9 match neither branch, so their content is not checked.
        if (int32_t* value = integerField[field - 1]) {
            const std::optional<int32_t> number = convert::toInt32(text);
            if (!number)
                return {std::nullopt, prefix + ": " + convert::notAnIntegerMessage(quotable(text))};
            *value = *number;
        } else if (field == 10) {
            const std::optional<int32_t> flow = flowFactorTimes10(text, decimalSeparator);
            if (!flow)
                return {std::nullopt, prefix + ": " + notAFlowFactorMessage(quotable(text))};
            lot.flowFactorX10 = *flow;
        }
    }
    return {lot, {}};
}

Reading readLotStatus(std::string_view text, std::string_view path, char decimalSeparator) {
    Reading reading;
    const std::vector<std::string> lines = text::splitLines(text);
    const std::string file(path);
    if (lines.size() < 2) {
        reading.error = file + " has no line 2 with the status-file number.";
        return reading;
    }
    const std::string_view numberLine = trimmed(lines[1]);
    const std::optional<int32_t> number = convert::toInt32(numberLine);
    if (!number) {
        reading.error =
            "Line 2 of " + file + ": " + convert::notAnIntegerMessage(quotable(numberLine)) + ".";
        return reading;
    }
    reading.statusFileNumber = *number;
    for (std::size_t i = kFirstLotLine; i < lines.size(); ++i) {
        // Tested before parsing, so a finished lot's line need not have valid fields.
        if (isFinishedLot(lines[i]))
            continue;
        LineReading line = readLotLine(lines[i], decimalSeparator);
        if (!line.lot) {
            reading.error =
                "Line " + std::to_string(i + 1) + " of " + file + ", " + line.error + ".";
            break;
        }
        reading.lots.push_back(*line.lot);
    }
    return reading;
}

} // namespace lotstatus
