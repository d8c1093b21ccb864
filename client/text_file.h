// Reading a whole text file that a user or another program wrote, and splitting it into lines
// the way the windows' file readers expect.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace text {

// A line ends at CR LF, at LF or at a lone CR; a last line without a line end still counts, and
// a final line end makes no empty line. An empty text has no lines.
std::vector<std::string> splitLines(std::string_view text);

struct FileText {
    std::string text;
    std::string error; // names the file; empty when the text was read
};

// The whole file (platform::readPlainFile), in the windows' words. A missing file, a folder or any
// other non-regular file (a named pipe never blocks the call), a file that cannot be read, one
// larger than `maxBytes` (checked before reading, and reading stops there) and one holding a NUL
// byte (not a text file) give an error and no text.
FileText readTextFile(const std::string& path, std::size_t maxBytes);

// The error for a text of the file `path` that holds a NUL byte; empty when it holds none.
std::string binaryError(std::string_view text, const std::string& path);

} // namespace text
