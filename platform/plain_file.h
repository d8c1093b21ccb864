// The one reader of whole files: a plain file of bounded size, refusing what stands in a file's
// place (a folder, a named pipe, a device, a loop of links) by what it is. Every reader of a
// model, a table, a batch or task file goes through it and words the refusal its own way.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

enum class ReadProblem {
    None,
    Missing,  // ENOENT or ENOTDIR; `error` tells which
    Unopened, // open failed otherwise (ELOOP for a loop of links or, refused, any link)
    Unread,   // fstat or read failed
    Folder,
    NamedPipe,
    Device,
    NotPlain, // a socket and the like
    TooLarge, // more than the limit, also when it grew while read
};

enum class Links { Follow, Refuse };

struct PlainFile {
    std::string text; // empty unless read
    ReadProblem problem = ReadProblem::None;
    int error = 0; // the errno of Missing, Unopened and Unread
};

// Never blocks on a named pipe. Reading stops at `limit` bytes in case the file grows.
PlainFile readPlainFile(const std::string& path, std::size_t limit, Links links = Links::Follow);

// The engine's words for a refusal, following the file's name: "no such file", "is a folder, not
// a file", `tooLarge`, ...; empty when the file was read.
std::string refusal(const PlainFile& file, const std::string& tooLarge);

} // namespace platform
