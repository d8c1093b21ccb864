/*
 * Formats progress and free text as single-line strings. The job, run and optimiser lines share
 * clockText for durations and secondsLeft for a straight-line estimate of the time to go. The
 * functions keep no state and print nothing: the caller passes in counts and seconds and gets back
 * a string or a number. editDistance stands apart as a plain word comparison.
 */
#include "progress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace console {

std::string clockText(double seconds) {
    // NaN and negative seconds fail the test and show as 0:00. Rounding comes before the split
    // into units, so 59.6 becomes 60 and reads 1:00, not 0:60.
    const long long whole = seconds > 0 ? std::llround(seconds) : 0;
    char text[48];
    if (whole >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60,
                      whole % 60);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    return text;
}

std::optional<double> secondsLeft(double fractionDone, double elapsedSeconds) {
    // Dividing by a tiny fraction would give a wild guess. A quarter done in 10 s gives 10 * 0.75
    // / 0.25 = 30 s left.
    if (fractionDone < 0.01 || elapsedSeconds < 0.5)
        return std::nullopt;
    if (fractionDone >= 1)
        return 0.0;
    return elapsedSeconds * (1 - fractionDone) / fractionDone;
}

std::string jobLine(const JobProgress& job) {
    // Widened before multiplying: in 32 bits, 100% of more than 21,474,836 minutes would overflow.
    const int64_t simulated = static_cast<int64_t>(job.totalMinutes) * job.percent / 100;
    std::string line = job.label + "  " + std::to_string(job.percent) + "%  WIP " +
                       std::to_string(job.wip) + "  sim " + std::to_string(simulated) + "/" +
                       std::to_string(job.totalMinutes) + " min  wall " +
                       clockText(job.wallSeconds);
    if (const auto left = secondsLeft(job.percent / 100.0, job.wallSeconds))
        line += "  left " + clockText(*left);
    return line;
}

std::string runLine(int finished, int failed, int total, const std::vector<JobProgress>& running,
                    double wallSeconds) {
    std::string line = std::to_string(finished) + "/" + std::to_string(total) + " done";
    if (failed > 0)
        line += ", " + std::to_string(failed) + " failed";
    // Running jobs add their fractions: 3 finished plus jobs at 45% and 12% make 3.57 of 8, about
    // 0.446 done. `finished` must include the failed jobs, or the estimate would come out too
    // high.
    double work = finished;
    for (const JobProgress& job : running) {
        line += "  " + job.label + " " + std::to_string(job.percent) + "%";
        work += job.percent / 100.0;
    }
    line += "  wall " + clockText(wallSeconds);
    if (total > 0)
        if (const auto left = secondsLeft(work / total, wallSeconds))
            line += "  left " + clockText(*left);
    return line;
}

std::string optimiserLine(int32_t iteration, int32_t iterations, int32_t best, int32_t current,
                          long double temperature, double wallSeconds) {
    std::string line = "iteration " + std::to_string(iteration) + "/" + std::to_string(iterations) +
                       "  best " + std::to_string(best) + "  current " + std::to_string(current) +
                       "  T " + std::to_string(static_cast<long long>(temperature)) + "  wall " +
                       clockText(wallSeconds);
    // No planned iterations counts as done, which avoids a division by zero.
    const double done = iterations > 0 ? static_cast<double>(iteration) / iterations : 1.0;
    if (const auto left = secondsLeft(done, wallSeconds))
        line += "  left " + clockText(*left);
    return line;
}

std::string fitWidth(std::string text, std::size_t width) {
    if (text.size() > width)
        text.resize(width);
    return text;
}

std::string shownText(std::string_view text, std::size_t longest) {
    std::string out;
    std::size_t shown = 0;
    for (; shown < text.size() && out.size() < longest; ++shown) {
        const unsigned char c = static_cast<unsigned char>(text[shown]);
        if (c < 0x20 || c == 0x7f) {
            static constexpr char kHex[] = "0123456789abcdef";
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else if (c == '\\') {
            out += "\\\\";
        } else {
            out += static_cast<char>(c);
        }
    }
    // `shown` counts input, not output, since an escape turns one character into up to four; only
    // unread input means a cut.
    if (shown < text.size())
        out += "... (" + std::to_string(text.size()) + " characters)";
    return out;
}

std::size_t editDistance(std::string_view a, std::string_view b) {
    // After round i, row[j] is the distance between the first i characters of `a` and the first j
    // of `b`, so one row replaces the whole table. `diagonal` saves the previous round's value at
    // j - 1 before it is overwritten.
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] =
                std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

} // namespace console
