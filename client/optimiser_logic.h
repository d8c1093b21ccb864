// The rules of the tool-count optimiser, without widgets: the per-toolset tables, the
// objective, the 48-bit reals, the temperature, the usage-rule scans, the move, the acceptance
// and the texts the window shows.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace simspec {

constexpr int32_t kMaxToolsets = 256;
// Usage rules are looked at only in passes after this one: pass 1 still sees the usage of 100
// that Start puts in every entry.
constexpr int32_t kRuleStartIteration = 1;
// Ten digits, not the exact e - 1: the first pass's temperature is then a hair above C0.
constexpr long double kCoolingOffset = 1.718281828L;
constexpr int32_t kStartUsage = 100;

using ToolsetTable = std::array<int32_t, kMaxToolsets>;

struct ToolsetTables {
    int32_t count = 0; // n, from the limits file
    ToolsetTable minimum{};
    ToolsetTable maximum{};
    ToolsetTable start{};
    ToolsetTable current{};
    ToolsetTable candidate{};
    ToolsetTable price{};
    ToolsetTable lastUse{};

    // All zero, except the usage, which is 100 in every entry.
    void clear();
};

// A value held as a 48-bit real: 40 significant bits (39 stored and the hidden one), an 8-bit
// exponent and no subnormals. Rounds to nearest, ties to even; too small a value becomes 0
// and too large a one the largest such real.
long double toReal48(long double value);

// An evaluation that cannot be expressed in the optimiser's 32-bit integers, or a
// depreciation of 0: the objective is then no number at all.
struct Objective {
    int32_t cost = 0;
    int32_t value = 0;
};
struct ObjectiveInput {
    int32_t revenuePerWafer;
    int32_t depreciation; // minutes
    int32_t simulationInterval;
    int32_t warmUpTime;
    int32_t wafersOut;
};
struct ObjectiveResult {
    std::optional<Objective> objective;
    std::string error;
};
ObjectiveResult objective(const ObjectiveInput& input, const ToolsetTables& tables);

// The largest count x price product a toolset can reach; beyond 32 bits the objective cannot
// be formed, which is known before any simulation.
std::optional<std::string> priceRangeError(const ToolsetTables& tables);

// T = C0 / ln(k + 1.718281828), held as a 48-bit real.
long double cooledTemperature(int32_t annealingConstant, int32_t pass);
// The temperature as AnnealEdit shows it: truncated towards zero.
std::string temperatureText(long double temperature);

struct Thresholds {
    int32_t minPercent;
    int32_t midPercent;
    int32_t maxPercent;
};

// What the three usage-rule scans of a pass found.
struct RuleScan {
    bool lowUsage = false;  // Delete025Edit
    bool midUsage = false;  // Delete40Edit; the mid-usage flag
    bool highUsage = false; // AddEdit
    bool usageRule() const { return lowUsage || highUsage; }
};
RuleScan scanRules(const ToolsetTables& tables, int32_t pass, const Thresholds& thresholds);

// Uniform draws for the random step and the acceptance.
class RandomSource {
public:
    virtual ~RandomSource() = default;
    virtual void seed(uint32_t seed) = 0;
    // 0 or 1; anything else is a fault of the generator, which the move reports.
    virtual int32_t drawBit() = 0;
    // In [0, 1).
    virtual double drawUnit() = 0;
};

class MersenneRandom final : public RandomSource {
public:
    void seed(uint32_t seed) override { engine_.seed(seed); }
    int32_t drawBit() override { return std::uniform_int_distribution<int32_t>(0, 1)(engine_); }
    double drawUnit() override { return std::uniform_real_distribution<double>(0.0, 1.0)(engine_); }

private:
    std::mt19937 engine_;
};

// Sets every candidate count from the current counts and the scan; returns the draws outside
// {0, 1}, whose toolsets kept their current count.
std::vector<int32_t> move(ToolsetTables& tables, int32_t pass, const RuleScan& scan,
                          const Thresholds& thresholds, RandomSource& random);

enum class AcceptCode : int32_t { Rejected = 0, Better = 1, ByChance = 2 };

struct Acceptance {
    AcceptCode code = AcceptCode::Rejected;
    bool better = false;
    bool chance = false;
    // exp((o - current) / T) as a 48-bit real; the previous value when the candidate was
    // better, as no probability is formed then.
    long double probability = 0;
};
// Decides on the candidate and, when it is accepted, makes it the current configuration.
// Draws from `random` only when the candidate is not better.
Acceptance accept(ToolsetTables& tables, int32_t& currentObjective, int32_t candidateObjective,
                  long double temperature, long double previousProbability, RandomSource& random);

// "5.00E-1": three significant digits, the given decimal separator, the exponent with its
// sign and without leading zeros.
std::string probabilityText(long double probability, char decimalSeparator);

// Durations are in days, as the difference of two clock readings.
// "hh:mm:ss", hours from 100 on with three digits; the hours count whole days too.
std::string elapsedTimeText(long double days);
// The time-of-day part as the 24-hour long time format shows it, "hh:mm:ss".
std::string longTimeText(long double days);

// Rounded to the nearest integer, halves to even, within 32 bits.
int32_t roundedWip(double value);

} // namespace simspec
