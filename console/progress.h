// The texts of progress: the live line on a terminal and the plain lines of a log.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace console {

// "0:07", "12:34", "1:02:03"
std::string clockText(double seconds);

// The time still needed when `fractionDone` of the work took `elapsedSeconds`; nullopt until
// there is enough to go by.
std::optional<double> secondsLeft(double fractionDone, double elapsedSeconds);

struct JobProgress {
    std::string label;
    int32_t percent = 0;
    int32_t wip = 0;
    int32_t totalMinutes = 0;
    double wallSeconds = 0; // since the job's simulation began
};

// One job: "job1  45%  WIP 1234  sim 90000/200000 min  wall 0:03  left 0:04"
std::string jobLine(const JobProgress& job);

// Several jobs: "3/8 done, 1 failed  job4 45%  job5 12%  wall 0:12  left 0:20"; the time left
// is estimated from the share of all jobs' percentages.
std::string runLine(int finished, int failed, int total, const std::vector<JobProgress>& running,
                    double wallSeconds);

// The optimiser: "iteration 12/500  best 271689  current 250000  T 402359  wall 0:36  left 24:24"
std::string optimiserLine(int32_t iteration, int32_t iterations, int32_t best, int32_t current,
                          long double temperature, double wallSeconds);

// At most `width` characters, so that the terminal never wraps the live line.
std::string fitWidth(std::string text, std::size_t width);

// A text from a model, the engine or a user on a line of its own: control characters (line
// ends, ESC) are shown escaped ("\x1b") and backslashes doubled, so that they can neither
// break the line nor move the cursor; at most `longest` characters, the length said after a cut.
std::string shownText(std::string_view text, std::size_t longest = 200);

// The number of characters to insert, delete or replace to turn one word into the other, for
// a "did you mean".
std::size_t editDistance(std::string_view a, std::string_view b);

} // namespace console
