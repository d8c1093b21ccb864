// The tool-count optimiser's loop without a window: the first configuration, then one pass per
// further configuration (temperature, usage-rule scans, move, one whole simulation, acceptance,
// a row of the data file). It drives an engine through `OptimiserEngine` (one simulation after
// another) or `RoundEngine` (a round of configurations at once) and tells a front end what
// happened through `OptimiserView`, which also supplies the parameters when the loop reads
// them; Brindale's specialties window and the console's --optimise are both such fronts.
#pragma once

#include "optimiser_files.h"
#include "optimiser_logic.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace simspec {

// Ends the run where it stands, with the reason; the run's state stays as it was.
struct OptimiserAbort {
    std::string message;
};
// The engine is gone (an Initialize or Simulate failed): the run ends as after a stop.
struct OptimiserEngineLost {
    std::string message;
};

// What the loop needs of an engine. Implementations throw OptimiserEngineLost when the engine
// cannot go on and OptimiserAbort for anything else that ends the run.
class OptimiserEngine {
public:
    virtual ~OptimiserEngine() = default;
    // A fresh model from the run's command line, for every configuration after the first.
    virtual void initialise(int32_t configuration) = 0;
    virtual void setMachineCounts(std::span<const int32_t> counts) = 0;
    // Simulates the whole simulation time; returns the wafers out.
    virtual int32_t simulate(int32_t configuration) = 0;
    // The WIP mean and spread of the last simulation, the interval it simulated and the warm-up.
    virtual double wipMean() const = 0;
    virtual double wipSpread() const = 0;
    virtual int32_t simulationInterval() const = 0;
    virtual int32_t warmUpTime() const = 0;
    virtual void finalOutput() = 0;
    virtual void readLastUse(std::span<int32_t> usage) = 0;
    virtual void reset() = 0;
};

// One simulation of a configuration of a round.
struct RunFigures {
    int32_t wafers = 0;
    double wipMean = 0;
    double wipSpread = 0;
    int32_t simulationInterval = 0;
    std::vector<int32_t> lastUse; // one per toolset
};

// An engine that evaluates the configurations of a round at once, each a number of times with
// the same seeds in every round. Throws as OptimiserEngine does.
class RoundEngine {
public:
    virtual ~RoundEngine() = default;
    virtual int32_t warmUpTime() const = 0;
    // figures[c][r]: configuration c, iteration firstIteration + c, replication r + 1.
    virtual std::vector<std::vector<RunFigures>>
    evaluate(int32_t firstIteration, const std::vector<ToolsetTable>& configurations) = 0;
    // Configuration c of the last round was better than the current one: the final output of
    // its first replication becomes the run's.
    virtual void keepFinalOutput(std::size_t configuration) = 0;
};

struct Economics {
    int32_t revenuePerWafer;
    int32_t depreciation; // minutes
};

struct Evaluation {
    int32_t iteration;
    int32_t objective;
    int32_t wafers;
    int32_t currentObjective; // after the acceptance
    Acceptance acceptance;    // code Better for the first configuration
};

// The parameters are read when the loop needs them, so that a front end may change them
// during a run; the readers throw OptimiserAbort for a value that cannot be used.
class OptimiserView {
public:
    virtual ~OptimiserView() = default;
    virtual int32_t iterations() = 0;
    virtual Economics economics() = 0;
    virtual bool constantTemperature() = 0;
    virtual bool annealingOnly() = 0;
    virtual Thresholds thresholds() = 0;
    virtual uint32_t seed() = 0;
    virtual bool stopRequested() = 0;

    // Pass k begins; the WIP figures are those of the last simulation.
    virtual void passStarted(int32_t k, double wipMean, double wipSpread) = 0;
    virtual void temperatureCooled(long double temperature) = 0;
    virtual void rulesScanned(const RuleScan& scan) = 0;
    // A draw of the random step outside {0, 1}; its toolset kept its count.
    virtual void badDraw(int32_t draw) = 0;
    // A configuration has been evaluated and its row written; the first has no acceptance.
    virtual void evaluated(const Evaluation& evaluation) = 0;
    // Pass k is complete (not called for a pass that ended on a stop request).
    virtual void passEnded(int32_t k) = 0;
};

// The objective of a configuration, or OptimiserAbort.
int32_t objectiveOf(const Economics& economics, int32_t simulationInterval, int32_t warmUpTime,
                    int32_t wafersOut, const ToolsetTables& tables);

// The machine-set and limits files' contents turned into the tables; an error names the file.
std::string loadTables(ToolsetTables& tables, std::string_view machineSetText,
                       std::string_view machineSetName, std::string_view limitsText,
                       std::string_view limitsName);

class Optimiser {
public:
    Optimiser(OptimiserView& view, RandomSource& random) : view_(view), random_(random) {}

    // Runs from the first configuration, on the engine the caller initialised, to the last or to
    // a stop request. The tables come from loadTables; the data file is created after the first
    // configuration. Throws OptimiserAbort and OptimiserEngineLost.
    void run(OptimiserEngine& engine, const ToolsetTables& tables, int32_t annealingConstant,
             const std::string& dataFilePath);
    // The same search in rounds: after the first configuration, each round draws `roundSize`
    // neighbours of the current configuration (the usage rules give the first of them, random
    // steps the others), has them evaluated at once, and decides on them in the order drawn,
    // each with its pass's temperature against the configuration current by then. With a
    // round size of 1 and one replication this is run() step for step. The objective of a
    // configuration is the mean over its replications. A stop request ends it after a round.
    void run(RoundEngine& engine, int32_t roundSize, const ToolsetTables& tables,
             int32_t annealingConstant, const std::string& dataFilePath);
    // Closes the data file; the end of every run, also an aborted one.
    void close() { dataFile_.close(); }

    const ToolsetTables& tables() const { return tables_; }
    long double temperature() const { return temperature_; }

private:
    // A configuration's figures, over its replications.
    struct Measured {
        int32_t objective = 0;
        int32_t wafers = 0;
        double wipMean = 0;
        double wipSpread = 0;
    };

    void begin(const ToolsetTables& tables, int32_t annealingConstant);
    void first(const Measured& measured, const std::string& dataFilePath);
    void pass(OptimiserEngine& engine, int32_t k);
    void round(RoundEngine& engine, int32_t k, int32_t size);
    // Temperature, usage-rule scans (with `rules`) and move of pass k: the candidate.
    void prepare(int32_t k, bool rules, double wipMean, double wipSpread);
    // The acceptance of the candidate, its row and its report.
    Acceptance conclude(int32_t iteration, const Measured& measured);
    // The means over a configuration's replications; its figures on an engine just simulated.
    Measured measure(const std::vector<RunFigures>& runs, int32_t warmUpTime) const;
    Measured measure(OptimiserEngine& engine, int32_t wafers) const;
    ToolsetTable meanUsage(const std::vector<RunFigures>& runs) const;
    void writeRow(int32_t iteration, const Measured& measured, AcceptCode code,
                  const ToolsetTable& counts);

    OptimiserView& view_;
    RandomSource& random_;
    ToolsetTables tables_;
    DataFile dataFile_;
    int32_t annealingConstant_ = 0;
    long double temperature_ = 0;
    long double probability_ = 0;
    int32_t currentObjective_ = 0;
    // Of the last configuration of a round.
    double wipMean_ = 0;
    double wipSpread_ = 0;
};

} // namespace simspec
