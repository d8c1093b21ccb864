// Work done in forked processes of this program, a number at once, each handing back one text
// through a pipe; what a process that handed back nothing ended with.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace console {

// How a child process ended that left no result: by a signal, asked to stop, or its status.
std::string describeEnd(int status);

struct ChildOutcome {
    std::optional<std::string> text; // what the work returned
    std::string failure;             // else how its process ended
};

// Runs work(0) ... work(count - 1), up to `parallel` at once, each in a forked process that
// ignores SIGINT (a terminal's Ctrl-C reaches the whole process group; the caller decides
// when to stop) and ends with this process. Outcomes by index, whatever order they end in.
std::vector<ChildOutcome> runInChildren(std::size_t count, int parallel,
                                        const std::function<std::string(std::size_t)>& work);

} // namespace console
