#include "optimiser.h"

namespace simspec {

int32_t objectiveOf(const Economics& economics, int32_t simulationInterval, int32_t warmUpTime,
                    int32_t wafersOut, const ToolsetTables& tables) {
    const ObjectiveInput input{economics.revenuePerWafer, economics.depreciation,
                               simulationInterval, warmUpTime, wafersOut};
    const ObjectiveResult result = objective(input, tables);
    if (!result.objective)
        throw OptimiserAbort{result.error};
    return result.objective->value;
}

std::string loadTables(ToolsetTables& tables, std::string_view machineSetText,
                       std::string_view machineSetName, std::string_view limitsText,
                       std::string_view limitsName) {
    const auto machineSet = readMachineSet(machineSetText, machineSetName);
    if (!machineSet.value)
        return machineSet.error;
    const auto limits = readLimits(limitsText, limitsName);
    if (!limits.value)
        return limits.error;
    applyLimits(tables, *limits.value, *machineSet.value);
    if (const auto error = priceRangeError(tables))
        return *error;
    return {};
}

int32_t Optimiser::evaluate(int32_t wafers) {
    return objectiveOf(view_.economics(), engine_.simulationInterval(), engine_.warmUpTime(),
                       wafers, tables_);
}

void Optimiser::writeRow(int32_t iteration, int32_t objective, int32_t wafers, AcceptCode code,
                         const ToolsetTable& counts) {
    const DataRow row{iteration,
                      objective,
                      wafers,
                      roundedWip(engine_.wipMean()),
                      roundedWip(engine_.wipSpread()),
                      static_cast<int32_t>(code),
                      {counts.data(), static_cast<std::size_t>(tables_.count)}};
    if (!dataFile_.writeRow(row))
        throw OptimiserAbort{dataFile_.error()};
}

void Optimiser::run(const ToolsetTables& tables, int32_t annealingConstant,
                    const std::string& dataFilePath) {
    tables_ = tables;
    annealingConstant_ = annealingConstant;
    temperature_ = annealingConstant;
    probability_ = 0;

    const auto counts = [this] {
        return std::span<const int32_t>(tables_.candidate.data(),
                                        static_cast<std::size_t>(tables_.count));
    };
    engine_.setMachineCounts(counts());
    const int32_t firstWafers = engine_.simulate(1);
    if (view_.stopRequested())
        return;
    engine_.reset();
    currentObjective_ = evaluate(firstWafers);
    if (!dataFile_.create(dataFilePath, tables_.count))
        throw OptimiserAbort{dataFile_.error()};
    writeRow(1, currentObjective_, firstWafers, AcceptCode::Better, tables_.start);
    Acceptance first;
    first.code = AcceptCode::Better;
    first.better = true;
    view_.evaluated({1, currentObjective_, firstWafers, currentObjective_, first});

    random_.seed(view_.seed());
    const int32_t configurations = view_.iterations();
    for (int32_t k = 1; k < configurations; ++k) {
        pass(k);
        if (view_.stopRequested())
            break;
    }
}

void Optimiser::pass(int32_t k) {
    view_.passStarted(k, engine_.wipMean(), engine_.wipSpread());
    if (!view_.constantTemperature()) {
        temperature_ = cooledTemperature(annealingConstant_, k);
        view_.temperatureCooled(temperature_);
    }
    RuleScan scan;
    Thresholds limits{};
    if (!view_.annealingOnly()) {
        limits = view_.thresholds();
        scan = scanRules(tables_, k, limits);
        view_.rulesScanned(scan);
    }
    for (const int32_t draw : move(tables_, k, scan, limits, random_))
        view_.badDraw(draw);

    const int32_t iteration = k + 1;
    engine_.initialise(iteration);
    engine_.setMachineCounts(std::span<const int32_t>(tables_.candidate.data(),
                                                      static_cast<std::size_t>(tables_.count)));
    const int32_t wafers = engine_.simulate(iteration);
    const int32_t objective = evaluate(wafers);

    const Acceptance acceptance =
        accept(tables_, currentObjective_, objective, temperature_, probability_, random_);
    probability_ = acceptance.probability;
    writeRow(iteration, objective, wafers, acceptance.code, tables_.candidate);
    view_.evaluated({iteration, objective, wafers, currentObjective_, acceptance});
    if (acceptance.better)
        engine_.finalOutput();
    if (view_.stopRequested())
        return;

    engine_.readLastUse(
        std::span<int32_t>(tables_.lastUse.data(), static_cast<std::size_t>(tables_.count)));
    view_.passEnded(k);
    engine_.reset();
}

} // namespace simspec
