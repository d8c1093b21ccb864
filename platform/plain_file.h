// Reading a whole plain file of bounded size, refusing what stands in a file's place (a folder,
// a named pipe, a device, a loop of links) by what it is. The engine's model readers use it.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

struct PlainFile {
    std::string text;
    // Empty when read; else why not, in words that follow the file's name: "no such file",
    // "is a folder, not a file", `too_large`, ...
    std::string problem;
};

// Never blocks on a named pipe. Reading stops at `limit` bytes in case the file grows.
PlainFile readPlainFile(const std::string& path, std::size_t limit, const std::string& too_large);

} // namespace platform
