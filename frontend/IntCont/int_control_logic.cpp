/*
 * Turns typed field texts into a command string or integers, and engine numbers into display text,
 * without touching widgets or the engine. Conversion failures come back as values, so the caller
 * decides how to show them.
 */
#include "int_control_logic.h"

#include "convert.h"

namespace intcont {

// Fields 3, 7, 25, 2, 1 and 1.5 give "1 3 7 25 1000 2 1 1.5". The texts go in unchecked, and the
// caller tests the length with fitsCommandText.
std::string newLotCommand(const NewLotFields& fields) {
    std::string command = "1 ";
    command += fields.process;
    command += ' ';
    command += fields.product;
    command += ' ';
    command += fields.wafers;
    command += " 1000 ";
    command += fields.priority;
    command += ' ';
    command += fields.step;
    command += ' ';
    command += fields.flowFactor;
    return command;
}

// The limit is inclusive and leaves out the terminator: 100 bytes pass, 101 do not.
bool fitsCommandText(std::string_view command) {
    return command.size() <= kMaxLotCommand;
}

std::string lotCommandTooLongMessage(std::size_t length) {
    return "New lot command longer than " + std::to_string(kMaxLotCommand) + " characters (" +
           std::to_string(length) + "), lot not entered. Shorten the lot's fields.";
}

std::string findLotText(int32_t toolset) {
    switch (toolset) {
    case 9990:
        return "std";
    case 9997:
        return "scr";
    case 9998:
        return "rdy";
    default:
        return std::to_string(toolset);
    }
}

// The pointers refer to string literals, so callers may keep them.
std::optional<StopLabels> stopLabels(int32_t mode) {
    switch (mode) {
    case 1:
        return StopLabels{"Lot", "Step"};
    case 2:
        return StopLabels{"Proc", "Step"};
    case 3:
        return StopLabels{"Tool", "Size"};
    default:
        return std::nullopt;
    }
}

bool guardsFields(Operation operation) {
    switch (operation) {
    case Operation::AveUse:
    case Operation::IndUse:
    case Operation::SetMaint:
    case Operation::GetProd:
        return true;
    default:
        return false;
    }
}

// With "5", "x" and "3" the loop stops at "x": the 5 already converted is discarded and the 3 is
// never looked at.
std::variant<std::vector<int32_t>, FieldError> readFields(Operation operation,
                                                          std::span<const std::string> texts) {
    std::vector<int32_t> values;
    values.reserve(texts.size());
    for (const std::string& text : texts) {
        const std::optional<int32_t> value = convert::toInt32(text);
        if (!value) {
            if (guardsFields(operation))
                return FieldError{true, kCheckInputData};
            return FieldError{false, convert::notAnIntegerMessage(text)};
        }
        values.push_back(*value);
    }
    return values;
}

} // namespace intcont
