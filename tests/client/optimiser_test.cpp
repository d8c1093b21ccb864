// The optimiser's loop over a recording engine and a view with fixed parameters: the engine
// calls of a run, the rows it writes, a stop and a lost engine.
#include "optimiser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Keeps a log of the calls that drive a run, in order, and answers with fixed figures. The plain
// getters are left out of the log, so the expected lists show the steps and not how often a figure
// is asked for.
class RecordingEngine : public simspec::OptimiserEngine {
public:
    std::vector<std::string> calls;
    int32_t wafers = 500;
    int32_t usage = 50;
    bool loseAtInitialise = false;

    void initialise(int32_t configuration) override {
        calls.push_back("init " + std::to_string(configuration));
        if (loseAtInitialise)
            throw simspec::OptimiserEngineLost{"gone"};
    }
    void setMachineCounts(std::span<const int32_t> counts) override {
        std::string text = "counts";
        for (const int32_t count : counts)
            text += " " + std::to_string(count);
        calls.push_back(text);
    }
    int32_t simulate(int32_t configuration) override {
        calls.push_back("sim " + std::to_string(configuration));
        return wafers;
    }
    double wipMean() const override { return 10.5; }
    double wipSpread() const override { return 2.5; }
    int32_t simulationInterval() const override { return 200000; }
    int32_t warmUpTime() const override { return 0; }
    void finalOutput() override { calls.push_back("final"); }
    void readLastUse(std::span<int32_t> use) override {
        calls.push_back("use");
        std::fill(use.begin(), use.end(), usage);
    }
    void reset() override { calls.push_back("reset"); }
};

// Answers the optimiser's questions with constants and keeps a copy of each evaluation and the
// number of each ended pass; the remaining notifications are ignored.
class FixedView : public simspec::OptimiserView {
public:
    int32_t configurations = 3;
    bool stopAfterFirst = false;
    std::vector<simspec::Evaluation> evaluations;
    std::vector<int32_t> passesEnded;

    int32_t iterations() override { return configurations; }
    simspec::Economics economics() override { return {1000, 2628000}; }
    bool constantTemperature() override { return false; }
    bool annealingOnly() override { return false; }
    simspec::Thresholds thresholds() override { return {25, 40, 65}; }
    uint32_t seed() override { return 7; }
    bool stopRequested() override { return stopAfterFirst; }
    void passStarted(int32_t, double, double) override {}
    void temperatureCooled(long double) override {}
    void rulesScanned(const simspec::RuleScan&) override {}
    void badDraw(int32_t) override {}
    void evaluated(const simspec::Evaluation& evaluation) override {
        evaluations.push_back(evaluation);
    }
    void passEnded(int32_t k) override { passesEnded.push_back(k); }
};

// Draws 1 for every step and 0.9 for every acceptance.
class UpAndHigh : public simspec::RandomSource {
public:
    std::vector<uint32_t> seeds;
    void seed(uint32_t s) override { seeds.push_back(s); }
    int32_t drawBit() override { return 1; }
    double drawUnit() override { return 0.9; }
};

class OptimiserTest : public ::testing::Test {
protected:
    void SetUp() override {
        tables.clear();
        // Toolset 0 may move between 1 and 5; toolset 1 is fixed at 2.
        const std::vector<simspec::ToolsetLimits> limits{{1, 5, 3, 1000000}, {2, 2, 2, 500000}};
        const std::vector<int32_t> model{3, 2};
        simspec::applyLimits(tables, limits, model);
        path = (std::filesystem::temp_directory_path() /
                ("optimiser_test_" + std::to_string(::getpid()) + ".data"))
                   .string();
        // A file left over under this name would fail the test that expects no data file.
        std::filesystem::remove(path);
    }
    void TearDown() override { std::filesystem::remove(path); }

    std::string data() const {
        // Binary mode keeps the "\r\n" line ends that the expected texts spell out; a missing file
        // reads as an empty text.
        std::ifstream file(path, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    simspec::ToolsetTables tables;
    std::string path;
    RecordingEngine engine;
    FixedView view;
    UpAndHigh random;
};

TEST_F(OptimiserTest, RunsEveryConfigurationAndWritesItsRow) {
    simspec::Optimiser optimiser(view, random);
    optimiser.run(engine, tables, 1000000, path);
    // data() reads the file through a stream of its own, so the optimiser closes it first.
    optimiser.close();

    // Equal wafers: a step up costs machines, so configuration 2 is worse and, with p far
    // above 0.9, accepted by chance; configuration 3 steps up again.
    const std::vector<std::string> expected{"counts 3 2", "sim 1", "reset", "init 2", "counts 4 2",
                                            "sim 2",      "use",   "reset", "init 3", "counts 5 2",
                                            "sim 3",      "use",   "reset"};
    // The first configuration is simulated without an initialise of its own, and the usage is read
    // from the second on. No "final" appears, as no later configuration beats the current one.
    EXPECT_EQ(engine.calls, expected);
    EXPECT_EQ(random.seeds, std::vector<uint32_t>{7});
    ASSERT_EQ(view.evaluations.size(), 3u);
    EXPECT_EQ(view.evaluations[1].acceptance.code, simspec::AcceptCode::ByChance);
    EXPECT_EQ(view.passesEnded, (std::vector<int32_t>{1, 2}));
    // Row 1: 500 wafers at 1000 make 500000; the machines, 3 * 1000000 + 2 * 500000 = 4000000,
    // times 200000 / 2628000 cost about 304414.003, which leaves 195585.997, written as 195585.
    // The figures 10.5 and 2.5 are rounded to even, to 10 and 2. The last two columns are the
    // machine counts.
    EXPECT_EQ(data(), "Tool count optimization\r\n"
                      "Iter. objective  wafers meanWIP  stdWIP  accept   0   1\r\n"
                      "    1    195585     500      10       2       1   3   2\r\n"
                      "    2    119482     500      10       2       2   4   2\r\n"
                      "    3     43378     500      10       2       2   5   2\r\n");
}

TEST_F(OptimiserTest, BetterConfigurationAsksForFinalOutput) {
    view.configurations = 2;
    // The base call keeps the log complete; its own 500 wafers are dropped. Configuration 2 brings
    // 500 wafers more, worth 500000, against about 76104 for the extra machine, and so is better.
    struct MoreWafers : RecordingEngine {
        int32_t simulate(int32_t configuration) override {
            RecordingEngine::simulate(configuration);
            return configuration == 1 ? 500 : 1000;
        }
    } better;
    simspec::Optimiser optimiser(view, random);
    optimiser.run(better, tables, 1000000, path);
    // Index 6 follows "counts 3 2", "sim 1", "reset", "init 2", "counts 4 2" and "sim 2": the
    // output is asked for right after the simulation that proved better.
    EXPECT_EQ(better.calls[6], "final");
    EXPECT_EQ(view.evaluations.back().acceptance.code, simspec::AcceptCode::Better);
    EXPECT_EQ(view.evaluations.back().currentObjective, view.evaluations.back().objective);
}

TEST_F(OptimiserTest, StopDuringFirstSimulationLeavesNoDataFile) {
    view.stopAfterFirst = true;
    simspec::Optimiser optimiser(view, random);
    optimiser.run(engine, tables, 1000000, path);
    // The first simulation is made, yet gives no row, and not even a reset follows.
    EXPECT_EQ(engine.calls, (std::vector<std::string>{"counts 3 2", "sim 1"}));
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(view.evaluations.empty());
}

TEST_F(OptimiserTest, LostEngineEndsTheRunWithTheRowsWritten) {
    // The first configuration needs no initialise, so the engine is lost on the way to the second,
    // when row 1 already exists.
    engine.loseAtInitialise = true;
    simspec::Optimiser optimiser(view, random);
    EXPECT_THROW(optimiser.run(engine, tables, 1000000, path), simspec::OptimiserEngineLost);
    optimiser.close();
    EXPECT_EQ(data(), "Tool count optimization\r\n"
                      "Iter. objective  wafers meanWIP  stdWIP  accept   0   1\r\n"
                      "    1    195585     500      10       2       1   3   2\r\n");
}

// Figures that depend on the configuration, so that acceptances and usage rules differ from
// pass to pass: the wafers of a simulation, and a usage per toolset.
simspec::RunFigures figuresOf(std::span<const int32_t> counts, int32_t replication) {
    simspec::RunFigures f;
    // The product and % are worked out before the sum: 3 machines in toolset 0 give 333 % 101 =
    // 30, so 430 wafers plus the replication.
    f.wafers = 400 + 37 * counts[0] * counts[0] % 101 + replication;
    f.wipMean = 10 + counts[0] + 0.5 * replication;
    f.wipSpread = 2.5;
    f.simulationInterval = 200000;
    // Counts 1 to 6 give a usage of 13, 26, 39, 52, 65 and 78, which spreads them around the
    // view's thresholds 25, 40 and 65.
    for (const int32_t count : counts)
        f.lastUse.push_back(count * 13 % 90);
    return f;
}

// Feeds figuresOf through the interface of one simulation at a time, with replication 1 to match
// the first run of FiguresRounds. The inherited spread 2.5 and interval 200000 equal those of
// figuresOf and need no override; a change there has to be made in both places.
class FiguresEngine : public RecordingEngine {
public:
    int32_t simulate(int32_t configuration) override {
        RecordingEngine::simulate(configuration);
        return figuresOf(counts_, 1).wafers;
    }
    void setMachineCounts(std::span<const int32_t> counts) override {
        counts_.assign(counts.begin(), counts.end());
    }
    double wipMean() const override { return figuresOf(counts_, 1).wipMean; }
    void readLastUse(std::span<int32_t> use) override {
        // Takes as many values as use has room for, so the counts set before must cover at least
        // that many toolsets.
        std::copy_n(figuresOf(counts_, 1).lastUse.begin(), use.size(), use.begin());
    }

private:
    std::vector<int32_t> counts_;
};

// Evaluates a whole round at a time: the result has one entry per configuration, in the order
// given, and inside it one set of figures per replication.
class FiguresRounds : public simspec::RoundEngine {
public:
    int32_t replications = 1;
    std::vector<std::vector<std::vector<int32_t>>> rounds; // the configurations asked for
    std::vector<std::size_t> kept;

    int32_t warmUpTime() const override { return 0; }
    std::vector<std::vector<simspec::RunFigures>>
    evaluate(int32_t, const std::vector<simspec::ToolsetTable>& configurations) override {
        std::vector<std::vector<simspec::RunFigures>> figures;
        auto& round = rounds.emplace_back();
        for (const auto& table : configurations) {
            // The first two entries are the toolsets of the fixture; a third toolset would need a
            // wider span here.
            const std::span<const int32_t> counts(table.data(), 2);
            round.emplace_back(counts.begin(), counts.end());
            auto& runs = figures.emplace_back();
            for (int32_t r = 1; r <= replications; ++r)
                runs.push_back(figuresOf(counts, r));
        }
        return figures;
    }
    void keepFinalOutput(std::size_t configuration) override { kept.push_back(configuration); }
};

TEST_F(OptimiserTest, RoundsOfOneRepeatTheSearchStepByStep) {
    view.configurations = 12;
    simspec::ToolsetTables wide = tables;
    wide.maximum[1] = 6; // both toolsets move, so random steps and usage rules both show
    // Two generators, each seeded by its own optimiser from view.seed(), so that both searches
    // draw the same numbers.
    simspec::MersenneRandom first, second;
    FiguresEngine sequential;
    simspec::Optimiser one(view, first);
    one.run(sequential, wide, 3000, path);
    one.close();
    // Taken now, because the second search writes to the same path.
    const std::string expected = data();

    FiguresRounds rounds;
    simspec::Optimiser inRounds(view, second);
    inRounds.run(rounds, 1, wide, 3000, path);
    inRounds.close();
    EXPECT_EQ(data(), expected);
    EXPECT_EQ(rounds.rounds.size(), 12u);
}

TEST_F(OptimiserTest, ARoundDrawsNeighboursOfTheCurrentAndDecidesInDrawOrder) {
    view.configurations = 4;
    // Steps up from 3: each neighbour of a round is 4, all worse than 3 with equal wafers and
    // accepted by chance (p far above 0.9) in turn, so the current is 4 after the round.
    struct Even : FiguresRounds {
        std::vector<std::vector<simspec::RunFigures>>
        evaluate(int32_t first, const std::vector<simspec::ToolsetTable>& configurations) override {
            // The base call records the round; the wafers are then levelled so that machine cost
            // alone decides.
            auto figures = FiguresRounds::evaluate(first, configurations);
            for (auto& runs : figures)
                for (auto& run : runs)
                    run.wafers = 500;
            return figures;
        }
    } rounds;
    simspec::Optimiser optimiser(view, random);
    optimiser.run(rounds, 3, tables, 1000000, path);
    optimiser.close();
    using Counts = std::vector<int32_t>;
    // The starting configuration is a round by itself, and the other three fill the second.
    ASSERT_EQ(rounds.rounds.size(), 2u);
    // Each has 3 + 1 machines in toolset 0: neighbours are drawn from the configuration that is
    // current when the round begins, not from one another, which would have led on to 5.
    EXPECT_EQ(rounds.rounds[1], (std::vector<Counts>{{4, 2}, {4, 2}, {4, 2}}));
    ASSERT_EQ(view.evaluations.size(), 4u);
    for (std::size_t i = 1; i < 4; ++i)
        EXPECT_EQ(view.evaluations[i].acceptance.code, simspec::AcceptCode::ByChance);
    EXPECT_EQ(view.passesEnded, (std::vector<int32_t>{1, 2, 3}));
    EXPECT_TRUE(rounds.kept.empty());
    EXPECT_EQ(data(), "Tool count optimization\r\n"
                      "Iter. objective  wafers meanWIP  stdWIP  accept   0   1\r\n"
                      "    1    195585     500      14       2       1   3   2\r\n"
                      "    2    119482     500      14       2       2   4   2\r\n"
                      "    3    119482     500      14       2       2   4   2\r\n"
                      "    4    119482     500      14       2       2   4   2\r\n");
}

TEST_F(OptimiserTest, RepeatedRunsGiveTheMeanAndTheBetterKeepsItsOutput) {
    view.configurations = 2;
    FiguresRounds rounds;
    rounds.replications = 2;
    struct Down : UpAndHigh {
        int32_t drawBit() override { return 0; }
    } down;
    simspec::Optimiser optimiser(view, down);
    optimiser.run(rounds, 2, tables, 1000000, path);
    optimiser.close();
    // Configuration 1 (3 2): 400 + 333 % 101 + r = 430 + r wafers, mean 431.5, rounded to
    // even 432, machine cost 304415, objective (126585 + 127585) / 2; WIP (13.5 + 14) / 2.
    // Configuration 2 (2 2): 447 + r wafers, cost 228311: better, and its output is kept.
    const std::string text = data();
    EXPECT_NE(text.find("    1    127085     432      14       2       1   3   2\r\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("    2    220189     448      13       2       1   2   2\r\n"),
              std::string::npos)
        << text;
    // The index counts within the round: configuration 2 is entry 0 of the second round, and it is
    // kept because it is better.
    EXPECT_EQ(rounds.kept, std::vector<std::size_t>{0});
}

TEST(OptimiserInputs, LoadTablesNamesTheFaultyFile) {
    simspec::ToolsetTables tables;
    tables.clear();
    const std::string machineSet = "m\r\n1\r\nh\r\na\t3\t\r\n";
    EXPECT_EQ(simspec::loadTables(tables, machineSet, "m.mset",
                                  "l\r\n1\r\nh\r\na\t1\t5\t0\t100\t\r\n", "m.opti"),
              "");
    EXPECT_EQ(tables.start[0], 3);
    // The limits row stops after 5, two fields short of the good one, while the machine set is the
    // same as before, so the message must blame m.opti.
    const std::string error =
        simspec::loadTables(tables, machineSet, "m.mset", "l\r\n1\r\nh\r\na\t1\t5\r\n", "m.opti");
    EXPECT_NE(error.find("m.opti"), std::string::npos) << error;
}

} // namespace
