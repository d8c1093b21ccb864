/*
 * Searches for better machine counts by annealing: begin() sets the state, first() records the
 * starting configuration, and each further one goes through prepare(), a simulation and
 * conclude(). One run() simulates after each move; the other draws a round of candidates, has them
 * evaluated together and then decides on them in turn. tables_, temperature_, probability_ and
 * currentObjective_ carry over between decisions. Moves and acceptances draw from the same random
 * source, so changing the order of the calls changes the search.
 */
#include "optimiser.h"

#include <algorithm>
#include <cmath>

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

// Returns an empty string on success. The machine set is read first, so its error wins when both
// texts are bad. A price error is found after applyLimits, when the tables have already been
// changed.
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

void Optimiser::writeRow(int32_t iteration, const Measured& measured, AcceptCode code,
                         const ToolsetTable& counts) {
    const DataRow row{iteration,
                      measured.objective,
                      measured.wafers,
                      roundedWip(measured.wipMean),
                      roundedWip(measured.wipSpread),
                      static_cast<int32_t>(code),
                      {counts.data(), static_cast<std::size_t>(tables_.count)}};
    if (!dataFile_.writeRow(row))
        throw OptimiserAbort{dataFile_.error()};
}

void Optimiser::begin(const ToolsetTables& tables, int32_t annealingConstant) {
    tables_ = tables;
    annealingConstant_ = annealingConstant;
    // The uncooled constant stays in force for as long as the view asks for a constant
    // temperature.
    temperature_ = annealingConstant;
    probability_ = 0;
}

void Optimiser::first(const Measured& measured, const std::string& dataFilePath) {
    currentObjective_ = measured.objective;
    // Created after the first simulation, so a stop requested during that one creates no file.
    if (!dataFile_.create(dataFilePath, tables_.count))
        throw OptimiserAbort{dataFile_.error()};
    writeRow(1, measured, AcceptCode::Better, tables_.start);
    Acceptance first;
    first.code = AcceptCode::Better;
    first.better = true;
    view_.evaluated({1, currentObjective_, measured.wafers, currentObjective_, first});
    // Seeded before the first draw: the starting configuration is taken without accept(), so
    // nothing has used the source yet.
    random_.seed(view_.seed());
}

void Optimiser::run(OptimiserEngine& engine, const ToolsetTables& tables, int32_t annealingConstant,
                    const std::string& dataFilePath) {
    begin(tables, annealingConstant);
    engine.setMachineCounts(std::span<const int32_t>(tables_.candidate.data(),
                                                     static_cast<std::size_t>(tables_.count)));
    const int32_t firstWafers = engine.simulate(1);
    if (view_.stopRequested())
        return;
    // The WIP figures are read after this reset, by measure() here and by prepare() in the next
    // pass, so an engine must keep them across reset().
    engine.reset();
    first(measure(engine, firstWafers), dataFilePath);

    const int32_t configurations = view_.iterations();
    // Pass k simulates iteration k + 1: with 10 configurations, passes 1 to 9 give iterations 2 to
    // 10.
    for (int32_t k = 1; k < configurations; ++k) {
        pass(engine, k);
        if (view_.stopRequested())
            break;
    }
}

void Optimiser::run(RoundEngine& engine, int32_t roundSize, const ToolsetTables& tables,
                    int32_t annealingConstant, const std::string& dataFilePath) {
    begin(tables, annealingConstant);
    const auto firstRuns = engine.evaluate(1, {tables_.candidate});
    if (view_.stopRequested())
        return;
    // As in run(), the usage of the first configuration is not looked at: pass 1 has no rules.
    const Measured measured = measure(firstRuns.front(), engine.warmUpTime());
    wipMean_ = measured.wipMean;
    wipSpread_ = measured.wipSpread;
    first(measured, dataFilePath);

    const int32_t configurations = view_.iterations();
    for (int32_t k = 1; k < configurations && !view_.stopRequested();) {
        // The last round is cut to what remains: with 10 configurations and a round size of 4, the
        // rounds start at k = 1, 5 and 9 with sizes 4, 4 and 1. A round size below 1 counts as 1,
        // or k would not advance.
        const int32_t size = std::min(std::max(roundSize, 1), configurations - k);
        round(engine, k, size);
        k += size;
    }
}

void Optimiser::prepare(int32_t k, bool rules, double wipMean, double wipSpread) {
    view_.passStarted(k, wipMean, wipSpread);
    if (!view_.constantTemperature()) {
        // Computed from the constant and k, not from the previous temperature, so a view that ends
        // a constant temperature during the run lands on the value for pass k at once.
        temperature_ = cooledTemperature(annealingConstant_, k);
        view_.temperatureCooled(temperature_);
    }
    // Without rules, move() gets this empty scan and zero limits.
    RuleScan scan;
    Thresholds limits{};
    if (rules && !view_.annealingOnly()) {
        limits = view_.thresholds();
        scan = scanRules(tables_, k, limits);
        view_.rulesScanned(scan);
    }
    for (const int32_t draw : move(tables_, k, scan, limits, random_))
        view_.badDraw(draw);
}

Acceptance Optimiser::conclude(int32_t iteration, const Measured& measured) {
    // accept() gets the current objective by reference, so the report below shows it as it stands
    // after the decision. The probability it returns is handed back to it at the next decision.
    const Acceptance acceptance =
        accept(tables_, currentObjective_, measured.objective, temperature_, probability_, random_);
    probability_ = acceptance.probability;
    writeRow(iteration, measured, acceptance.code, tables_.candidate);
    view_.evaluated(
        {iteration, measured.objective, measured.wafers, currentObjective_, acceptance});
    return acceptance;
}

// Needs at least one run, since the count is a divisor. The objective is worked out for each run
// and then averaged: 101 and 104 give 102.5, which rounds to 102.
Optimiser::Measured Optimiser::measure(const std::vector<RunFigures>& runs,
                                       int32_t warmUpTime) const {
    // Means of integers are rounded as the WIP figures are: to the nearest, halves to even.
    const auto n = static_cast<long double>(runs.size());
    long double objectives = 0, wafers = 0;
    Measured measured;
    for (const RunFigures& run : runs) {
        objectives +=
            objectiveOf(view_.economics(), run.simulationInterval, warmUpTime, run.wafers, tables_);
        wafers += run.wafers;
        measured.wipMean += run.wipMean;
        measured.wipSpread += run.wipSpread;
    }
    measured.objective = static_cast<int32_t>(std::rint(objectives / n));
    measured.wafers = static_cast<int32_t>(std::rint(wafers / n));
    measured.wipMean /= static_cast<double>(runs.size());
    measured.wipSpread /= static_cast<double>(runs.size());
    return measured;
}

ToolsetTable Optimiser::meanUsage(const std::vector<RunFigures>& runs) const {
    const auto n = static_cast<long double>(runs.size());
    ToolsetTable usage{};
    for (int32_t t = 0; t < tables_.count; ++t) {
        long double sum = 0;
        for (const RunFigures& run : runs)
            sum += run.lastUse.at(static_cast<std::size_t>(t));
        usage[static_cast<std::size_t>(t)] = static_cast<int32_t>(std::rint(sum / n));
    }
    return usage;
}

Optimiser::Measured Optimiser::measure(OptimiserEngine& engine, int32_t wafers) const {
    return {objectiveOf(view_.economics(), engine.simulationInterval(), engine.warmUpTime(), wafers,
                        tables_),
            wafers, engine.wipMean(), engine.wipSpread()};
}

// All candidates are drawn before any is decided on, so they are neighbours of the same
// configuration.
void Optimiser::round(RoundEngine& engine, int32_t k, int32_t size) {
    std::vector<ToolsetTable> candidates;
    std::vector<long double> temperatures;
    for (int32_t j = 0; j < size; ++j) {
        // The usage rules give one neighbour; the same rules again would give the same one.
        prepare(k + j, j == 0, wipMean_, wipSpread_);
        // Kept aside because the next prepare() overwrites both.
        candidates.push_back(tables_.candidate);
        temperatures.push_back(temperature_);
    }
    // Candidate j is iteration k + j + 1: a round of 4 at k = 5 covers iterations 6 to 9.
    const auto figures = engine.evaluate(k + 1, candidates);
    for (int32_t j = 0; j < size; ++j) {
        const auto c = static_cast<std::size_t>(j);
        // conclude() works on tables_.candidate and temperature_, so both are put back to what
        // this candidate was drawn with.
        tables_.candidate = candidates[c];
        temperature_ = temperatures[c];
        const Measured measured = measure(figures.at(c), engine.warmUpTime());
        if (conclude(k + j + 1, measured).better)
            engine.keepFinalOutput(c);
        // As in run(): the next rules look at the usage of the last configuration simulated.
        tables_.lastUse = meanUsage(figures.at(c));
        wipMean_ = measured.wipMean;
        wipSpread_ = measured.wipSpread;
        view_.passEnded(k + j);
    }
}

void Optimiser::pass(OptimiserEngine& engine, int32_t k) {
    prepare(k, true, engine.wipMean(), engine.wipSpread());
    const int32_t iteration = k + 1;
    // The fresh model comes first; counts set before it would belong to the model it replaces.
    engine.initialise(iteration);
    engine.setMachineCounts(std::span<const int32_t>(tables_.candidate.data(),
                                                     static_cast<std::size_t>(tables_.count)));
    const int32_t wafers = engine.simulate(iteration);
    const Acceptance acceptance = conclude(iteration, measure(engine, wafers));
    if (acceptance.better)
        engine.finalOutput();
    // The row is already written here; a stop skips the usage, the pass's end and the reset.
    if (view_.stopRequested())
        return;

    // Read before the reset, for the usage rules of the next pass.
    engine.readLastUse(
        std::span<int32_t>(tables_.lastUse.data(), static_cast<std::size_t>(tables_.count)));
    view_.passEnded(k);
    engine.reset();
}

} // namespace simspec
