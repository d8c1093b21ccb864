/*
 * Checks the optimiser's calculations one stage at a time, in the order a pass uses them: cost and
 * objective, temperature, rule scan, move, and acceptance. State lives in ToolsetTables, where a
 * move writes only the candidate counts and an acceptance makes them current. Random numbers come
 * from a scripted source, so each case fixes both the result and the number of draws used. The
 * last tests cover the texts and rounding used for display.
 */
#include "optimiser_logic.h"
#include "scripted_random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using simspec::AcceptCode;
using simspec::ToolsetTables;

// One row of a case table, in the order minimum, maximum, current, last use and price. The price
// may be left out because the rules and moves do not depend on it.
struct Toolset {
    int32_t minimum;
    int32_t maximum;
    int32_t current;
    int32_t lastUse;
    int32_t price = 0;
};

ToolsetTables tablesOf(std::initializer_list<Toolset> toolsets) {
    ToolsetTables tables;
    tables.clear();
    for (const Toolset& t : toolsets) {
        // The old count is the index and the increment makes room for the entry, so toolsets get
        // the numbers 0, 1, 2 in the order listed.
        const auto i = static_cast<std::size_t>(tables.count++);
        tables.minimum[i] = t.minimum;
        tables.maximum[i] = t.maximum;
        tables.start[i] = t.current;
        tables.current[i] = t.current;
        // Candidates start equal to the current counts, which lets the objective tests price a
        // table without making a move first.
        tables.candidate[i] = t.current;
        tables.lastUse[i] = t.lastUse;
        tables.price[i] = t.price;
    }
    return tables;
}

std::vector<int32_t> candidates(const ToolsetTables& tables) {
    // The arrays have a fixed size, so only the first count entries belong to the case.
    return {tables.candidate.begin(), tables.candidate.begin() + tables.count};
}

TEST(ToolsetTablesTest, ClearLeavesUsageAtOneHundredInEveryEntry) {
    ToolsetTables tables = tablesOf({{1, 5, 3, 40, 7}});
    tables.clear();
    EXPECT_EQ(tables.count, 0);
    for (std::size_t i = 0; i < simspec::kMaxToolsets; ++i) {
        EXPECT_EQ(tables.lastUse[i], 100);
        // The bitwise OR is 0 only if all six values are 0, so one comparison covers them,
        // negative leftovers included.
        EXPECT_EQ(tables.minimum[i] | tables.maximum[i] | tables.start[i] | tables.current[i] |
                      tables.candidate[i] | tables.price[i],
                  0);
    }
}

// In the range 1 to 2 neighbouring values lie one ulp apart. 1 + ulp / 2 is halfway between 1,
// whose last bit is 0, and 1 + ulp, whose last bit is 1, so it goes down to 1; 1 + 3 * ulp / 2
// goes up to 1 + 2 * ulp for the same reason. Too small becomes 0 and too large becomes the
// largest value, so neither an infinity nor a denormal comes out.
TEST(Real48Test, KeepsFortySignificantBitsRoundingTiesToEven) {
    const long double one = 1.0L;
    const long double ulp = std::ldexp(1.0L, -39); // the last of the 39 stored fraction bits
    const long double smallest = std::ldexp(1.0L, -128);
    const long double largest = std::ldexp(1.0L - std::ldexp(1.0L, -40), 127);
    struct Case {
        const char* name;
        long double value;
        long double expected;
    } cases[] = {
        {"zero", 0, 0},
        {"one", one, one},
        {"last stored bit kept", one + ulp, one + ulp},
        {"tie to even rounds down", one + ulp / 2, one},
        {"tie to even rounds up", one + 3 * ulp / 2, one + 2 * ulp},
        {"above the tie rounds up", one + ulp / 2 + ulp / 8, one + ulp},
        {"negative", -(one + ulp / 2 + ulp / 8), -(one + ulp)},
        {"smallest exponent", smallest, smallest},
        {"below the smallest becomes 0", smallest / 2, 0},
        {"largest kept", largest, largest},
        {"beyond the largest saturates", std::ldexp(1.0L, 130), largest},
        {"rounding carries into the exponent", 2 - ulp / 4, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(simspec::toReal48(c.value), c.expected) << c.name;
    // A value with more bits than 40 loses them: a third is not a third any more.
    const long double third = simspec::toReal48(1.0L / 3);
    EXPECT_NE(third, 1.0L / 3);
    // A third lies between 1/4 and 1/2, where values are 2^-41 apart, so rounding to the nearest
    // is off by at most 2^-42.
    EXPECT_LE(std::fabs(third - 1.0L / 3), std::ldexp(1.0L, -42));
}

// Worked example: 3 machines at 1000000, charged for 200000 of 2628000 minutes, cost 228310.502,
// rounded to 228311; 500 wafers at 1000 bring 500000, which leaves 271689. A warm-up of 100000
// halves the charged time. Rounding is done per toolset: two shares of 2.5 become 2 + 2 = 4, where
// rounding their sum would give 5.
TEST(ObjectiveTest, ChargesEachToolsetItsRoundedShareOfTheMachinePrice) {
    struct Case {
        const char* name;
        simspec::ObjectiveInput input;
        std::initializer_list<Toolset> toolsets; // current counts are the candidates
        int32_t cost;
        int32_t value;
    } cases[] = {
        {"worked example",
         {1000, 2628000, 200000, 0, 500},
         {{1, 5, 3, 0, 1000000}},
         228311,
         271689},
        {"warm-up shortens the charged time",
         {1000, 2628000, 200000, 100000, 500},
         {{1, 5, 3, 0, 1000000}},
         114155,
         385845},
        {"half rounds down to even", {10, 2, 1, 0, 0}, {{1, 9, 5, 0, 1}}, 2, -2},
        {"half rounds up to even", {10, 2, 1, 0, 1}, {{1, 9, 7, 0, 1}}, 4, 6},
        {"each term is rounded, not the sum",
         {10, 2, 1, 0, 0},
         {{1, 9, 5, 0, 1}, {1, 9, 5, 0, 1}},
         4,
         -4},
        {"no toolsets costs nothing", {7, 100, 1000, 0, 3}, {}, 0, 21},
        {"a 10-digit loss", {1, 1, 1, 0, 0}, {{1, 9, 2, 0, 1000000000}}, 2000000000, -2000000000},
    };
    for (const Case& c : cases) {
        const simspec::ObjectiveResult result = simspec::objective(c.input, tablesOf(c.toolsets));
        ASSERT_TRUE(result.objective) << c.name << ": " << result.error;
        EXPECT_EQ(result.objective->cost, c.cost) << c.name;
        EXPECT_EQ(result.objective->value, c.value) << c.name;
    }
}

// Each case passes the earlier stages and fails at its own. Two toolsets of 2 * 1000000000 fit one
// by one, but their sum of 4000000000 exceeds 2147483647. In the last case revenue and cost both
// fit, and only 2000000000 minus -2000000000 does not. A depreciation of 0 is refused because it
// would be the divisor.
TEST(ObjectiveTest, RefusesWhatThirtyTwoBitsCannotHold) {
    struct Case {
        const char* name;
        simspec::ObjectiveInput input;
        std::initializer_list<Toolset> toolsets;
        const char* message;
    } cases[] = {
        {"depreciation 0", {1000, 0, 200000, 0, 500}, {{1, 5, 3, 0, 1000}}, "depreciation is 0"},
        {"count times price", {1, 1, 1, 0, 0}, {{1, 9, 3, 0, 1000000000}}, "count times price"},
        {"cost",
         {1, 1, 1, 0, 0},
         {{1, 9, 2, 0, 1000000000}, {1, 9, 2, 0, 1000000000}},
         "machine cost 4000000000"},
        {"revenue", {100000, 1, 0, 0, 100000}, {}, "revenue"},
        {"objective", {1, 1, 1, 0, 2000000000}, {{1, 9, 1, 0, -2000000000}}, "objective"},
    };
    for (const Case& c : cases) {
        const simspec::ObjectiveResult result = simspec::objective(c.input, tablesOf(c.toolsets));
        EXPECT_FALSE(result.objective) << c.name;
        EXPECT_NE(result.error.find(c.message), std::string::npos)
            << c.name << ": " << result.error;
    }
}

// A run may raise a count up to its maximum, so the product is checked there and not at the
// current count. Toolset 1, numbered from 0, has one machine now but could reach 3 * 1000000000,
// which 32 bits cannot hold; 2 * 1000000000 still fits.
TEST(ObjectiveTest, PriceRangeIsCheckedAtTheMaximumCount) {
    EXPECT_FALSE(simspec::priceRangeError(tablesOf({{1, 2, 1, 0, 1000000000}})));
    const auto error =
        simspec::priceRangeError(tablesOf({{1, 5, 1, 0, 1}, {1, 3, 1, 0, 1000000000}}));
    ASSERT_TRUE(error);
    EXPECT_NE(error->find("Toolset 1"), std::string::npos) << *error;
}

// The temperature is the constant divided by ln(pass + 1.718281828). For pass 2 that is 1000000 /
// ln(3.718281828), about 761462.86, and the text cuts the fraction off instead of rounding to
// 761463.
TEST(TemperatureTest, CoolsWithTheLogarithmOfThePass) {
    struct Case {
        int32_t constant;
        int32_t pass;
        long double expected;
        const char* text;
    } cases[] = {
        // 1.718281828 is a hair below e - 1, so the first pass is a hair above C0.
        {1000000, 1, 1000000.0001688732L, "1000000"},
        {1000000, 2, 761462.859686243L, "761462"},
        {1000000, 10, 406314.0931019155L, "406314"},
        {1000000, 499, 160874.03167176608L, "160874"},
        {1, 1, 1.0000000001688732L, "1"},
    };
    for (const Case& c : cases) {
        const long double t = simspec::cooledTemperature(c.constant, c.pass);
        // Rounding to 40 bits shifts a value by less than one part in 10^12, so a relative
        // tolerance of 1e-11 leaves room for it.
        EXPECT_NEAR(static_cast<double>(t), static_cast<double>(c.expected),
                    static_cast<double>(c.expected) * 1e-11)
            << c.pass;
        // Rounding a second time changes nothing only if the value already fits in 40 bits.
        EXPECT_EQ(t, simspec::toReal48(t)) << "held as a 48-bit real";
        EXPECT_EQ(simspec::temperatureText(t), c.text);
    }
    EXPECT_GT(simspec::cooledTemperature(1000000, 1), 1000000.0L);
}

// The defaults 25/40/65.
constexpr simspec::Thresholds kDefaults{25, 40, 65};

// Low needs usage below Min % and a count above the minimum. Mid needs usage below Mid %, more
// than two machines and a count above the minimum, so usage 10 with 5 machines sets low and mid
// together. High needs usage above Max % and a count below the maximum. Exactly 25 is not low but
// is still mid, and exactly 65 is not high.
TEST(RuleScanTest, FindsTheRulesFromPassTwoOn) {
    struct Case {
        const char* name;
        int32_t pass;
        std::initializer_list<Toolset> toolsets;
        simspec::Thresholds thresholds;
        bool low, mid, high;
    } cases[] = {
        {"pass 1 looks at no rule",
         1,
         {{1, 9, 5, 10}, {1, 9, 5, 90}},
         kDefaults,
         false,
         false,
         false},
        {"usage 100 at start adds", 2, {{1, 9, 5, 100}}, kDefaults, false, false, true},
        {"low usage", 2, {{1, 9, 5, 10}}, kDefaults, true, true, false},
        {"low usage at the minimum", 2, {{5, 9, 5, 10}}, kDefaults, false, false, false},
        {"mid usage", 2, {{1, 9, 5, 30}}, kDefaults, false, true, false},
        {"mid usage needs more than two", 2, {{1, 9, 2, 30}}, kDefaults, false, false, false},
        {"high usage at the maximum", 2, {{1, 5, 5, 90}}, kDefaults, false, false, false},
        {"thresholds are strict", 2, {{1, 9, 5, 25}, {1, 9, 5, 65}}, kDefaults, false, true, false},
        {"later toolsets are found too",
         2,
         {{1, 9, 5, 50}, {1, 9, 5, 50}, {1, 9, 5, 70}},
         kDefaults,
         false,
         false,
         true},
    };
    for (const Case& c : cases) {
        const simspec::RuleScan scan =
            simspec::scanRules(tablesOf(c.toolsets), c.pass, c.thresholds);
        EXPECT_EQ(scan.lowUsage, c.low) << c.name;
        EXPECT_EQ(scan.midUsage, c.mid) << c.name;
        EXPECT_EQ(scan.highUsage, c.high) << c.name;
        // Mid usage is left out on purpose: it has a rule of its own in the move and applies only
        // when neither low nor high was found.
        EXPECT_EQ(scan.usageRule(), c.low || c.high) << c.name;
    }
}

// A draw of 1 adds a machine and 0 takes one away. In the mid usage case 5 and 4 machines drop to
// 4 and 3 whatever their own usage, and the toolset at its minimum of 4 stays. The one with two
// machines falls through to the random step and uses the only draw, and the last, at its maximum
// of 2, steps down without one. When usage is both below Min % and above Max %, adding wins.
TEST(MoveTest, FollowsTheRulesBeforeTheRandomStep) {
    struct Case {
        const char* name;
        int32_t pass;
        std::initializer_list<Toolset> toolsets;
        simspec::Thresholds thresholds;
        std::deque<int32_t> draws;
        std::vector<int32_t> expected;
    } cases[] = {
        {"pass 1 steps at random although usage is extreme",
         1,
         {{1, 9, 5, 10}, {1, 9, 5, 90}},
         kDefaults,
         {1, 0},
         {6, 4}},
        {"minimum equal to maximum never changes", 2, {{3, 3, 3, 50}}, kDefaults, {}, {3}},
        {"at the maximum steps down, at the minimum up, without a draw",
         2,
         {{1, 4, 4, 50}, {2, 9, 2, 50}},
         kDefaults,
         {},
         {3, 3}},
        {"usage rule: low takes one, high adds one, between keeps",
         3,
         {{1, 9, 5, 10}, {1, 9, 5, 90}, {1, 9, 5, 50}, {1, 9, 1, 10}},
         kDefaults,
         {},
         {4, 6, 5, 1}},
        {"usage rule: a low toolset stays within its minimum",
         2,
         {{5, 9, 5, 10}, {1, 9, 5, 90}, {1, 9, 3, 10}},
         kDefaults,
         {},
         {5, 6, 2}},
        {"mid usage takes one from every toolset above two machines",
         2,
         {{1, 9, 5, 50}, {1, 9, 4, 30}, {4, 9, 4, 50}, {1, 9, 2, 50}, {1, 2, 2, 50}},
         kDefaults,
         {1},
         {4, 3, 4, 3, 1}},
        {"Min % above Max %: below Min and above Max adds one",
         2,
         {{1, 9, 5, 50}, {1, 9, 5, 70}},
         {60, 40, 45},
         {},
         {6, 6}},
    };
    for (Case& c : cases) {
        ToolsetTables tables = tablesOf(c.toolsets);
        ScriptedRandom random(c.draws, {});
        // The scan must see the same tables, pass and thresholds as the move, because the move
        // trusts its flags when it picks the rule for all toolsets.
        const simspec::RuleScan scan = simspec::scanRules(tables, c.pass, c.thresholds);
        const std::vector<int32_t> bad = simspec::move(tables, c.pass, scan, c.thresholds, random);
        EXPECT_TRUE(bad.empty()) << c.name;
        EXPECT_EQ(candidates(tables), c.expected) << c.name;
        // No draw may be left, which fixes which toolsets take a random step and not just where
        // they end up.
        EXPECT_EQ(random.bitsLeft(), 0u) << c.name << ": draws left over";
        // The move forms candidates only; the current counts stay.
        for (int32_t i = 0; i < tables.count; ++i)
            EXPECT_EQ(tables.current[static_cast<std::size_t>(i)],
                      (c.toolsets.begin() + i)->current)
                << c.name;
    }
}

// The 7 comes back in the list and its toolset keeps 5 machines. The next toolset still gets its
// own draw, and the 1 takes it from 5 to 6.
TEST(MoveTest, ADrawOutsideZeroAndOneIsReportedAndKeepsTheCount) {
    ToolsetTables tables = tablesOf({{1, 9, 5, 50}, {1, 9, 5, 50}});
    ScriptedRandom random({7, 1}, {});
    const std::vector<int32_t> bad = simspec::move(tables, 1, {}, kDefaults, random);
    EXPECT_EQ(bad, std::vector<int32_t>{7});
    EXPECT_EQ(candidates(tables), (std::vector<int32_t>{5, 6}));
}

TEST(MoveTest, CandidatesStayWithinTheirLimits) {
    // A current count outside the limits (the limits file changed between runs) is brought in.
    ToolsetTables tables = tablesOf({{1, 4, 6, 90}, {3, 9, 1, 10}});
    ScriptedRandom random({}, {});
    // Built by hand so that the usage rule applies whatever a scan of these odd counts would find.
    // 6 machines come down to the maximum of 4, and 1 machine goes up to the minimum of 3.
    const simspec::RuleScan scan{false, false, true};
    simspec::move(tables, 2, scan, kDefaults, random);
    EXPECT_EQ(candidates(tables), (std::vector<int32_t>{4, 3}));
}

// The probability is exp(difference / temperature), held as a 48-bit real: 171689 is 100000 worse,
// which gives exp(-0.1), about 0.905. It has to be greater than the draw, so a draw equal to it
// rejects, and so does a draw of 0 against a probability of 0. An equal objective gives 1 and
// passes with a draw below 1. A better one takes no draw and leaves the probability passed in,
// 0.25, as it was.
TEST(AcceptanceTest, TakesBetterAlwaysAndWorseByChance) {
    const long double temperature = 1000000;
    struct Case {
        const char* name;
        int32_t candidate;
        std::deque<double> draws;
        AcceptCode code;
        bool better, chance;
        long double probability;
    } cases[] = {
        {"better, no draw", 271690, {}, AcceptCode::Better, true, false, 0.25L},
        {"equal is accepted by chance",
         271689,
         {0.999999},
         AcceptCode::ByChance,
         false,
         true,
         1.0L},
        {"worse, probability above the draw",
         171689,
         {0.5},
         AcceptCode::ByChance,
         false,
         true,
         simspec::toReal48(std::exp(-0.1L))},
        {"worse, probability at the draw is rejected",
         171689,
         {static_cast<double>(simspec::toReal48(std::exp(-0.1L)))},
         AcceptCode::Rejected,
         false,
         false,
         simspec::toReal48(std::exp(-0.1L))},
        {"far worse underflows to 0", -2000000000, {0.0}, AcceptCode::Rejected, false, false, 0},
    };
    // The 40 significant bits of the probability fit into a double exactly, so the draw in the "at
    // the draw" case really is equal to it.
    for (Case& c : cases) {
        ToolsetTables tables = tablesOf({{1, 9, 5, 50}});
        // The candidate differs from the current count of 5, so the check below can tell whether
        // the acceptance copied it.
        tables.candidate[0] = 6;
        int32_t current = 271689;
        ScriptedRandom random({}, c.draws);
        const simspec::Acceptance result =
            simspec::accept(tables, current, c.candidate, temperature, 0.25L, random);
        EXPECT_EQ(result.code, c.code) << c.name;
        EXPECT_EQ(result.better, c.better) << c.name;
        EXPECT_EQ(result.chance, c.chance) << c.name;
        EXPECT_EQ(result.probability, c.probability) << c.name;
        EXPECT_EQ(random.unitsLeft(), 0u) << c.name;
        const bool accepted = c.code != AcceptCode::Rejected;
        // A rejection must leave both the objective and the counts alone; if only one of them
        // moved, later passes would compare against an objective that does not belong to the
        // counts.
        EXPECT_EQ(current, accepted ? c.candidate : 271689) << c.name;
        EXPECT_EQ(tables.current[0], accepted ? 6 : 5) << c.name;
    }
}

// Three digits are kept, and the exponent has a sign but no leading zeros. 0.99996 is 9.9996E-1,
// which rounds to 10.00 and therefore has to be written as 1.00E+0. Zero has no exponent of its
// own and gets +0.
TEST(TextsTest, ProbabilityInScientificNotationWithThreeDigits) {
    struct Case {
        long double p;
        char separator;
        const char* text;
    } cases[] = {
        {0.5L, '.', "5.00E-1"},     {1.0L, '.', "1.00E+0"},  {0.000123456L, '.', "1.23E-4"},
        {0.99996L, '.', "1.00E+0"}, {0.5L, ',', "5,00E-1"},  {0, '.', "0.00E+0"},
        {1e-30L, '.', "1.00E-30"},  {12.5L, '.', "1.25E+1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(simspec::probabilityText(c.p, c.separator), c.text);
}

// Both functions take days. The elapsed time counts on past 24 hours and rounds to the nearest
// second, while the long time shows only the time of day and drops the fraction. 1000 hours are 41
// days and 16 hours, hence 1000:00:30 against 16:00:30. Negative spans show as zero in both.
TEST(TextsTest, ElapsedTimeShowsHoursBeyondADayAndThreeDigitsFromOneHundred) {
    constexpr long double hour = 1.0L / 24;
    constexpr long double second = 1.0L / 86400;
    struct Case {
        long double days;
        const char* elapsed;
        const char* longTime;
    } cases[] = {
        {0, "00:00:00", "00:00:00"},
        {hour + 61 * second, "01:01:01", "01:01:01"},
        {25 * hour, "25:00:00", "01:00:00"},
        {99 * hour + 3599 * second, "99:59:59", "03:59:59"},
        {100 * hour, "100:00:00", "04:00:00"},
        {1000 * hour + 30 * second, "1000:00:30", "16:00:30"},
        // The fraction of a second that rounds up to the next minute carries into it.
        {59.6L * second, "00:01:00", "00:00:59"},
        {3599.7L * second, "01:00:00", "00:59:59"},
        {-second, "00:00:00", "00:00:00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(simspec::elapsedTimeText(c.days), c.elapsed) << c.elapsed;
        EXPECT_EQ(simspec::longTimeText(c.days), c.longTime) << c.elapsed;
    }
}

// Ties go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. Values too large for 32 bits stop
// at the maximum and a NaN gives 0, because converting either directly to an integer is undefined
// in C++.
TEST(TextsTest, WipRoundsHalvesToEven) {
    EXPECT_EQ(simspec::roundedWip(2.5), 2);
    EXPECT_EQ(simspec::roundedWip(3.5), 4);
    EXPECT_EQ(simspec::roundedWip(-2.5), -2);
    EXPECT_EQ(simspec::roundedWip(10.49), 10);
    EXPECT_EQ(simspec::roundedWip(1e12), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(simspec::roundedWip(std::nan("")), 0);
}

} // namespace
