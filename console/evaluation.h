// One simulation of a configuration for --optimise, as a child process or a Slurm array task
// runs it, and the one-line texts through which its request and its figures travel (a pipe,
// or the round's files of an array job).
#pragma once

#include "optimiser.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace console {

struct EvaluationRequest {
    int32_t iteration = 0; // of the configuration, for messages
    int32_t replication = 1;
    std::string commandLine;  // with the replication's seed
    std::string inputFolder;  // absolute
    std::string outputFolder; // the run's own folder, for its final output
    int32_t totalMinutes = 0;
    int32_t warmUpMinutes = 0;
    std::vector<int32_t> counts;
};

struct EvaluationResult {
    std::optional<simspec::RunFigures> figures;
    std::string error; // why there are none
};

// One line each, ending in '\n'; the WIP figures exactly (hexadecimal).
std::string encodeRequest(const EvaluationRequest& request);
std::optional<EvaluationRequest> decodeRequest(std::string_view line);
std::string encodeResult(const EvaluationResult& result);
// Also a text without its '\n'; nullopt for anything that is no result.
std::optional<EvaluationResult> decodeResult(std::string_view text);

} // namespace console
