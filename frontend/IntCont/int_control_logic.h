// The rules of the interactive control panel, without widgets: the new-lot command, the text
// shown for a lot's location, the stop-field labels per mode, and which operations check
// their fields themselves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace intcont {

// The engine's command text holds 100 characters and its terminator.
constexpr std::size_t kMaxLotCommand = 100;

// Field texts as typed, unconverted: the engine parses them itself.
struct NewLotFields {
    std::string_view process;
    std::string_view product;
    std::string_view wafers;
    std::string_view priority;
    std::string_view step;
    std::string_view flowFactor;
};

std::string newLotCommand(const NewLotFields& fields);
bool fitsCommandText(std::string_view command);
std::string lotCommandTooLongMessage(std::size_t length);

// "std" (stored), "scr" (scrapped), "rdy" (ready) for the engine's special toolsets, else the
// number.
std::string findLotText(int32_t toolset);

struct StopLabels {
    const char* lot;
    const char* step;
};
// Labels of the stop lot and step fields for a stop mode; nullopt keeps the current ones.
std::optional<StopLabels> stopLabels(int32_t mode);

enum class Operation {
    BuffSize,
    WipSet,
    FindLot,
    ChangePrio,
    StoreLot,
    RetLot,
    AveUse,
    IndUse,
    SetMaint,
    GetProd,
    SetStop,
    AddMach,
};

// Guarded operations answer an unreadable field with "Check input data!"; the others with
// the general conversion-error message.
bool guardsFields(Operation operation);

constexpr const char* kCheckInputData = "Check input data!";
constexpr const char* kFunctionNotAvailable = "Function not available!";
// What _Corvex_MachineCount returns when adding machines is not possible.
constexpr int32_t kNotAvailable = -2;

struct FieldError {
    bool guarded;        // show kCheckInputData with a Cancel button
    std::string message; // the text of the box
};

// Converts the operation's field texts in argument order; the first one that does not read
// as an integer decides the error, and the engine must not be called.
std::variant<std::vector<int32_t>, FieldError> readFields(Operation operation,
                                                          std::span<const std::string> texts);

} // namespace intcont
