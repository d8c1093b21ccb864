/*
 * Holds the arithmetic of a simulated annealing search over the machine counts of the toolsets. In
 * a pass, scanRules looks at the last usage, move derives the candidate counts from the current
 * ones, objective values the candidates, and accept makes them current or leaves the current ones
 * in place. These steps share the ToolsetTables passed in, so they depend on that order and on
 * lastUse being filled before the scan. The cost factor, temperature and probability are rounded
 * by toReal48 to a narrower number format, which affects which candidates are accepted. The
 * remaining functions turn times, temperatures and probabilities into text.
 */
#include "optimiser_logic.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace simspec {

namespace {

constexpr int kReal48Bits = 40; // significant bits, the hidden one included
// frexp exponents (value = m x 2^e, 0.5 <= m < 1) that the 8-bit exponent (bias 129) holds.
constexpr int kReal48MinExponent = -127;
constexpr int kReal48MaxExponent = 127;

bool fitsInt32(int64_t value) {
    return value >= std::numeric_limits<int32_t>::min() &&
           value <= std::numeric_limits<int32_t>::max();
}

std::string rangeMessage(const char* what, int64_t value) {
    return std::string("The ") + what + " " + std::to_string(value) +
           " does not fit in a 32-bit integer.";
}

// The format must take exactly three long long values; the casts are there because int64_t may be
// a different type of the same size.
std::string twoDigits(const char* format, int64_t hours, int64_t minutes, int64_t seconds) {
    char text[48];
    std::snprintf(text, sizeof text, format, static_cast<long long>(hours),
                  static_cast<long long>(minutes), static_cast<long long>(seconds));
    return text;
}

long double frac(long double value) {
    return value - std::floor(value);
}

} // namespace

// lastUse is set to kStartUsage and not to 0, because a usage of 0 lies below any positive
// threshold and would count as low usage in scanRules.
void ToolsetTables::clear() {
    count = 0;
    minimum.fill(0);
    maximum.fill(0);
    start.fill(0);
    current.fill(0);
    candidate.fill(0);
    price.fill(0);
    lastUse.fill(kStartUsage);
}

// Rounds to 40 significant bits and to the exponent range above. Too small a value becomes 0, too
// large a one the largest number of the format with its sign, and NaN becomes 0.
long double toReal48(long double value) {
    if (value == 0 || std::isnan(value))
        return value == 0 ? value : 0;
    // frexp gives no defined exponent for an infinity, so a huge finite number takes its place and
    // ends in the overflow branch below.
    if (std::isinf(value))
        value = std::copysign(std::numeric_limits<long double>::max(), value);
    int exponent = 0;
    // Scaling the mantissa by 2^40 makes the bits to keep a whole number that rint can round. For
    // 0.1 the mantissa is 0.8 and the exponent -3; 0.8 x 2^40 rounds to 879609302221, which is
    // then scaled by 2^-43.
    const long double mantissa = std::frexp(value, &exponent);
    // rint rounds ties to even in the default rounding mode.
    long double rounded = std::rint(std::ldexp(mantissa, kReal48Bits));
    rounded = std::ldexp(rounded, exponent - kReal48Bits);
    // Rounding can lift the mantissa to 1.0 and so raise the exponent by one; it is read again
    // before the range is tested.
    std::frexp(rounded, &exponent);
    if (exponent < kReal48MinExponent)
        return 0;
    if (exponent > kReal48MaxExponent) {
        const long double largest =
            std::ldexp(1.0L - std::ldexp(1.0L, -kReal48Bits), kReal48MaxExponent);
        return std::copysign(largest, value);
    }
    return rounded;
}

ObjectiveResult objective(const ObjectiveInput& input, const ToolsetTables& tables) {
    if (input.depreciation == 0)
        return {std::nullopt, "The depreciation is 0; the objective cannot be formed."};
    // With an interval of 1000, a warm-up of 200 and a depreciation of 400 the factor is 2. Three
    // machines at price 50 then cost 300, and 10 wafers at 100 each leave an objective of 1000 -
    // 300 = 700.
    const int64_t measured = int64_t{input.simulationInterval} - input.warmUpTime;
    const long double factor =
        toReal48(static_cast<long double>(measured) / static_cast<long double>(input.depreciation));
    int64_t cost = 0;
    for (int32_t i = 0; i < tables.count; ++i) {
        const auto t = static_cast<std::size_t>(i);
        const int64_t product = int64_t{tables.candidate[t]} * tables.price[t];
        if (!fitsInt32(product))
            return {std::nullopt, rangeMessage("machine count times price", product)};
        // Each toolset's cost is rounded by itself before it is added. With a factor of 0.5, two
        // products of 1 give 0 + 0, as rint takes ties to even, and not 1.
        const long double term = std::rint(factor * static_cast<long double>(product));
        if (std::fabs(term) > static_cast<long double>(std::numeric_limits<int32_t>::max()))
            return {std::nullopt,
                    rangeMessage("machine cost of a toolset", static_cast<int64_t>(term))};
        cost += static_cast<int64_t>(term);
        // The running sum is tested after each toolset, so it is refused even where a later
        // negative price would bring it back into range.
        if (!fitsInt32(cost))
            return {std::nullopt, rangeMessage("machine cost", cost)};
    }
    const int64_t revenue = int64_t{input.revenuePerWafer} * input.wafersOut;
    if (!fitsInt32(revenue))
        return {std::nullopt, rangeMessage("revenue", revenue)};
    const int64_t value = revenue - cost;
    if (!fitsInt32(value))
        return {std::nullopt, rangeMessage("objective", value)};
    return {Objective{static_cast<int32_t>(cost), static_cast<int32_t>(value)}, {}};
}

// Tests each toolset at its maximum count, so a success rules out a product error in objective for
// candidates from 0 to that maximum. At 999 machines the highest price that passes is 2149633.
std::optional<std::string> priceRangeError(const ToolsetTables& tables) {
    for (int32_t i = 0; i < tables.count; ++i) {
        const auto t = static_cast<std::size_t>(i);
        const int64_t product = int64_t{tables.maximum[t]} * tables.price[t];
        if (!fitsInt32(product))
            return "Toolset " + std::to_string(i) + ": the maximum count " +
                   std::to_string(tables.maximum[t]) + " times the price " +
                   std::to_string(tables.price[t]) + " does not fit in a 32-bit integer.";
    }
    return std::nullopt;
}

long double cooledTemperature(int32_t annealingConstant, int32_t pass) {
    // The offset makes the logarithm about 1 in pass 1, so cooling starts at the annealing
    // constant: 1000 gives about 1000 in pass 1 and about 406 in pass 10.
    return toReal48(static_cast<long double>(annealingConstant) /
                    std::log(static_cast<long double>(pass) + kCoolingOffset));
}

std::string temperatureText(long double temperature) {
    // C0 is a 32-bit integer and ln(k + 1.718281828) is above 0.99, so T stays far inside.
    constexpr long double kLimit = 9.0e18L;
    // The bounds are applied before the cast, because converting a value outside the range of long
    // long is undefined. The fraction is cut off, not rounded.
    return std::to_string(
        static_cast<long long>(std::trunc(std::fmax(-kLimit, std::fmin(kLimit, temperature)))));
}

RuleScan scanRules(const ToolsetTables& tables, int32_t pass, const Thresholds& thresholds) {
    RuleScan scan;
    // The pass numbered kRuleStartIteration itself is still without rules; move uses the same
    // comparison for rulesApply.
    if (pass <= kRuleStartIteration)
        return scan;
    const auto find = [&](auto meets) {
        for (int32_t i = 0; i < tables.count; ++i)
            if (meets(static_cast<std::size_t>(i)))
                return true;
        return false;
    };
    // Low usage counts only where a machine can still be given up; a toolset already at its
    // minimum does not set the flag.
    scan.lowUsage = find([&](std::size_t t) {
        return tables.lastUse[t] < thresholds.minPercent && tables.minimum[t] < tables.current[t];
    });
    // The toolset found here is above 2 machines and above its minimum, so when move applies the
    // mid rule at least this count goes down.
    scan.midUsage = find([&](std::size_t t) {
        return tables.lastUse[t] < thresholds.midPercent && tables.minimum[t] < tables.current[t] &&
               tables.current[t] > 2;
    });
    scan.highUsage = find([&](std::size_t t) {
        return tables.lastUse[t] > thresholds.maxPercent && tables.maximum[t] > tables.current[t];
    });
    return scan;
}

// Writes only the candidate counts; the current ones stay for accept. Returned are the draws that
// were neither 0 nor 1, whose toolsets keep their current count.
std::vector<int32_t> move(ToolsetTables& tables, int32_t pass, const RuleScan& scan,
                          const Thresholds& thresholds, RandomSource& random) {
    std::vector<int32_t> badDraws;
    const bool rulesApply = pass > kRuleStartIteration;
    for (int32_t i = 0; i < tables.count; ++i) {
        const auto t = static_cast<std::size_t>(i);
        const int32_t current = tables.current[t];
        int32_t candidate = current;
        // Under a usage rule, toolsets with a usage between the two percentages keep their count,
        // and no random number is drawn for any toolset.
        if (scan.usageRule()) {
            if (tables.lastUse[t] < thresholds.minPercent)
                candidate = current - 1;
            if (tables.lastUse[t] > thresholds.maxPercent)
                candidate = current + 1;
        } else if (scan.midUsage && rulesApply && current > 2) {
            // Every toolset above two machines gives one up, not only the one that was found.
            candidate = current - 1;
        } else if (current == tables.maximum[t]) {
            candidate = current - 1;
        } else if (current == tables.minimum[t]) {
            candidate = current + 1;
        } else {
            // A draw is made only for a count strictly between its limits, so the number of draws
            // in a pass depends on the counts, and the order of the toolsets decides which draw
            // each one gets.
            const int32_t draw = random.drawBit();
            if (draw == 0)
                candidate = current - 1;
            else if (draw == 1)
                candidate = current + 1;
            else
                badDraws.push_back(draw);
        }
        // The steps above may leave the limits: under the mid rule a toolset with 3 machines and a
        // minimum of 3 gets 2, which is put back to 3. Equal limits hold a count in place the same
        // way.
        if (candidate > tables.maximum[t])
            candidate = tables.maximum[t];
        if (candidate < tables.minimum[t])
            candidate = tables.minimum[t];
        tables.candidate[t] = candidate;
    }
    return badDraws;
}

Acceptance accept(ToolsetTables& tables, int32_t& currentObjective, int32_t candidateObjective,
                  long double temperature, long double previousProbability, RandomSource& random) {
    Acceptance result;
    // A better candidate needs no probability, so the result then repeats the one from before.
    result.probability = previousProbability;
    if (candidateObjective > currentObjective) {
        result.code = AcceptCode::Better;
        result.better = true;
    } else {
        const auto difference =
            static_cast<long double>(int64_t{candidateObjective} - int64_t{currentObjective});
        // The difference is 0 or negative here. At temperature 100 a loss of 50 gives exp(-0.5),
        // about 0.61; an equal objective gives 1, which any draw below 1 accepts.
        result.probability = toReal48(std::exp(difference / temperature));
        const double draw = random.drawUnit();
        result.chance = result.probability > static_cast<long double>(draw);
        if (result.chance)
            result.code = AcceptCode::ByChance;
    }
    // After a rejection the candidate counts stay as they are; the next move overwrites them from
    // the current ones.
    if (result.code != AcceptCode::Rejected) {
        tables.current = tables.candidate;
        currentObjective = candidateObjective;
    }
    return result;
}

std::string probabilityText(long double probability, char decimalSeparator) {
    if (probability == 0 || !std::isfinite(probability))
        return std::string("0") + decimalSeparator + "00E+0";
    char text[64];
    std::snprintf(text, sizeof text, "%.2Le", probability);
    // "d.dde[+-]xx": the mantissa, then the exponent as a number.
    std::string digits(text);
    const std::size_t e = digits.find('e');
    // Reading the exponent as a number drops its leading zeros: 0.0123 is printed as "1.23e-02"
    // and becomes "1,23E-2" with a comma as separator.
    const long exponent = std::strtol(digits.c_str() + e + 1, nullptr, 10);
    std::string mantissa = digits.substr(0, e);
    const std::size_t point = mantissa.find('.');
    if (point != std::string::npos)
        mantissa[point] = decimalSeparator;
    return mantissa + "E" + (exponent < 0 ? "-" : "+") + std::to_string(std::labs(exponent));
}

std::string elapsedTimeText(long double days) {
    // Written as a negation so that NaN, for which every comparison is false, becomes 0 as well.
    if (!(days >= 0))
        days = 0;
    const long double hourPart = frac(days) * 24;
    // Whole days go into the hours: 1.5 days gives 24 + 12 = 36 hours.
    int64_t hours =
        static_cast<int64_t>(std::floor(days)) * 24 + static_cast<int64_t>(std::floor(hourPart));
    const long double minutePart = frac(hourPart) * 60;
    int64_t minutes = static_cast<int64_t>(std::floor(minutePart));
    int64_t seconds = static_cast<int64_t>(std::rint(frac(minutePart) * 60));
    // A fraction of a second below the next minute rounds up to it: carry instead of
    // showing 60 seconds.
    if (seconds == 60) {
        seconds = 0;
        if (++minutes == 60) {
            minutes = 0;
            ++hours;
        }
    }
    // The precision sets the least number of digits, so 100 hours appear as "100:00:00" and longer
    // times are not cut.
    return twoDigits(hours > 99 ? "%3.3lld:%2.2lld:%2.2lld" : "%2.2lld:%2.2lld:%2.2lld", hours,
                     minutes, seconds);
}

std::string longTimeText(long double days) {
    if (!(days >= 0))
        days = 0;
    constexpr int64_t kMillisecondsPerDay = 86'400'000;
    // The time is rounded to milliseconds, but the seconds are then cut: 59.9 seconds show as 59,
    // while 59.9996 reach the next minute. The remainder turns a fraction that rounds up to a full
    // day into 00:00:00.
    const auto milliseconds =
        static_cast<int64_t>(std::rint(frac(days) * kMillisecondsPerDay)) % kMillisecondsPerDay;
    const int64_t seconds = milliseconds / 1000;
    return twoDigits("%2.2lld:%2.2lld:%2.2lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

int32_t roundedWip(double value) {
    if (std::isnan(value))
        return 0;
    // Ties go to the even number: 2.5 gives 2 and 3.5 gives 4. The bounds are tested before the
    // cast, which is undefined for values outside the 32-bit range.
    const double rounded = std::rint(value);
    if (rounded >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (rounded <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(rounded);
}

} // namespace simspec
