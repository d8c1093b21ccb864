/*
 * Turns an evaluation request and its result into one line of tab-separated fields each, and back.
 * The first field names the kind of line: "evaluate", "figures" or "failed". Encoder and decoder
 * must agree on the number and order of the fields, so a change to one needs the same change in
 * the other. A decoder gives nullopt for a line with a wrong field count, a wrong first word or a
 * field that does not read, and does not fill in defaults.
 */
#include "evaluation.h"

#include "numbers.h"
#include "protocol.h"

#include <cstdio>
#include <cstdlib>

namespace console {

namespace {

// Empty fields are kept, so "a\t\tb" gives three fields and an empty line gives one. The fields
// are views into line and are valid only as long as its text is.
std::vector<std::string_view> fieldsOf(std::string_view line) {
    if (line.ends_with('\n'))
        line.remove_suffix(1);
    std::vector<std::string_view> fields;
    for (std::size_t tab; (tab = line.find('\t')) != std::string_view::npos;) {
        fields.push_back(line.substr(0, tab));
        line.remove_prefix(tab + 1);
    }
    fields.push_back(line);
    return fields;
}

std::string countsText(const std::vector<int32_t>& counts) {
    std::string text;
    for (const int32_t count : counts) {
        if (!text.empty())
            text += ' ';
        text += std::to_string(count);
    }
    return text;
}

// Reads "3 1 4" as {3, 1, 4}. An empty text is a valid empty list, and one number that does not
// read refuses the whole text.
std::optional<std::vector<int32_t>> countsOf(std::string_view text) {
    std::vector<int32_t> counts;
    while (!text.empty()) {
        const std::size_t blank = text.find(' ');
        const auto count = wholeNumber<int32_t>(text.substr(0, blank));
        if (!count)
            return std::nullopt;
        counts.push_back(*count);
        // The last number has no blank after it; the rest is then removed whole, which ends the
        // loop.
        text.remove_prefix(blank == std::string_view::npos ? text.size() : blank + 1);
    }
    return counts;
}

// Hexadecimal notation writes the bits of the double without rounding, so exactOf gets the same
// value back.
std::string exact(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%a", value);
    return text;
}

// strtod needs a terminated string, hence the copy. It must use up the whole text, so "1.5x" is
// refused; the empty text is tested separately because there the end pointer would match.
std::optional<double> exactOf(std::string_view text) {
    const std::string copy(text);
    char* end = nullptr;
    const double value = std::strtod(copy.c_str(), &end);
    if (copy.empty() || end != copy.c_str() + copy.size())
        return std::nullopt;
    return value;
}

} // namespace

// The free texts are escaped because a raw tab or newline in them would shift the fields or end
// the line early.
std::string encodeRequest(const EvaluationRequest& r) {
    return "evaluate\t" + std::to_string(r.iteration) + "\t" + std::to_string(r.replication) +
           "\t" + escaped(r.commandLine) + "\t" + escaped(r.inputFolder) + "\t" +
           escaped(r.outputFolder) + "\t" + std::to_string(r.totalMinutes) + "\t" +
           std::to_string(r.warmUpMinutes) + "\t" + countsText(r.counts) + "\n";
}

std::optional<EvaluationRequest> decodeRequest(std::string_view line) {
    const auto f = fieldsOf(line);
    if (f.size() != 9 || f[0] != "evaluate")
        return std::nullopt;
    EvaluationRequest r;
    const auto iteration = wholeNumber<int32_t>(f[1]);
    const auto replication = wholeNumber<int32_t>(f[2]);
    auto commandLine = unescaped(f[3]);
    auto input = unescaped(f[4]);
    auto output = unescaped(f[5]);
    const auto total = wholeNumber<int32_t>(f[6]);
    const auto warmUp = wholeNumber<int32_t>(f[7]);
    auto counts = countsOf(f[8]);
    if (!iteration || !replication || !commandLine || !input || !output || !total || !warmUp ||
        !counts)
        return std::nullopt;
    // Filled by position, so the values must stand in the order in which EvaluationRequest
    // declares its members.
    return EvaluationRequest{*iteration,        *replication,       std::move(*commandLine),
                             std::move(*input), std::move(*output), *total,
                             *warmUp,           std::move(*counts)};
}

std::string encodeResult(const EvaluationResult& result) {
    if (!result.figures)
        return "failed\t" + escaped(result.error) + "\n";
    const simspec::RunFigures& f = *result.figures;
    return "figures\t" + std::to_string(f.wafers) + "\t" + exact(f.wipMean) + "\t" +
           exact(f.wipSpread) + "\t" + std::to_string(f.simulationInterval) + "\t" +
           countsText(f.lastUse) + "\n";
}

// A "failed" line is a valid result with an error and no figures; nullopt means that the text is
// no result at all.
std::optional<EvaluationResult> decodeResult(std::string_view text) {
    const auto f = fieldsOf(text);
    EvaluationResult result;
    if (f.size() == 2 && f[0] == "failed") {
        auto error = unescaped(f[1]);
        if (!error)
            return std::nullopt;
        result.error = std::move(*error);
        return result;
    }
    if (f.size() != 6 || f[0] != "figures")
        return std::nullopt;
    const auto wafers = wholeNumber<int32_t>(f[1]);
    const auto mean = exactOf(f[2]);
    const auto spread = exactOf(f[3]);
    const auto interval = wholeNumber<int32_t>(f[4]);
    auto usage = countsOf(f[5]);
    if (!wafers || !mean || !spread || !interval || !usage)
        return std::nullopt;
    result.figures = simspec::RunFigures{*wafers, *mean, *spread, *interval, std::move(*usage)};
    return result;
}

} // namespace console
