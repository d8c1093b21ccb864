// What a job's process tells the process that started it, one message per line through a pipe:
// its progress, the engine's status texts and finally its summary row.
#pragma once

#include "summary.h"

#include <optional>
#include <string>
#include <string_view>

namespace console {

struct Message {
    enum class Kind { Progress, Status, Row };
    Kind kind = Kind::Status;
    int32_t percent = 0; // Progress
    int32_t wip = 0;     // Progress
    std::string text;    // Status
    RunRow row;          // Row
};

// A text on one line: tabs, line ends and backslashes escaped; nullopt for a bad escape.
std::string escaped(std::string_view text);
std::optional<std::string> unescaped(std::string_view text);

// One line, ending in '\n'; tabs, line ends and backslashes inside texts are escaped.
std::string encodeMessage(const Message& message);
// A line without its '\n'; nullopt for a line that is no message.
std::optional<Message> decodeMessage(std::string_view line);

// Splits what arrives on a pipe into whole lines, keeping an unfinished last line for later.
class LineBuffer {
public:
    void append(std::string_view bytes) { pending_.append(bytes); }
    // The next whole line without its '\n', if there is one.
    std::optional<std::string> next();

private:
    std::string pending_;
};

} // namespace console
