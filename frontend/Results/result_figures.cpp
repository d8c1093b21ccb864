/*
 * Turns the rows of one or several runs into the numbers and labels that the plots draw. For a
 * chart, selections() offers the choices, distribution() collects the lots' values for one of
 * them, and binLayout() makes one layout from the samples, against which histogram() counts;
 * boxFigures() sums up such values as quartiles and whiskers. distribution() drops what
 * plottable() refuses, so the arithmetic after it works on bounded numbers. The functions keep no
 * state between calls, and the texts share formatFigure(), which puts a dash where a figure is
 * absent.
 */
#include "result_figures.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numeric>
#include <unordered_map>
#include <unordered_set>

namespace results {

namespace {

// The values must be in ascending order and at least one, as size() - 1 would wrap around for
// none. The result lies at position p * (n - 1), interpolated between its neighbours: for 1, 2, 3,
// 4 and p = 0.25 the position is 0.75, which gives 1 + (2 - 1) * 0.75 = 1.75.
double quantile(const std::vector<double>& sorted, double p) {
    const double position = p * static_cast<double>(sorted.size() - 1);
    const auto below = static_cast<std::size_t>(std::floor(position));
    const std::size_t above = std::min(below + 1, sorted.size() - 1);
    return sorted[below] + (sorted[above] - sorted[below]) * (position - std::floor(position));
}

} // namespace

// NaN fails the comparison and infinity exceeds the limit, so both are refused without a test of
// their own.
bool plottable(double value) {
    return std::abs(value) <= kLargestPlotted;
}

Figure plotted(const Figure& value) {
    return value && plottable(*value) ? value : std::nullopt;
}

BinLayout binLayout(double low, double high, std::size_t target) {
    target = std::clamp<std::size_t>(target, 1, kMostBins);
    low = std::clamp(low, -kLargestPlotted, kLargestPlotted);
    // Ends given in the wrong order collapse to low, which then leads to the single bin below.
    high = std::clamp(high, low, kLargestPlotted);
    if (!(high - low > 1e-9 * std::max({1.0, std::abs(low), std::abs(high)})))
        return {std::floor(low), 1, 1};
    // For 3 to 47 and a target of 10 the rough width is 4.4 and the power 1; the steps 1, 2 and
    // 2.5 are too small, so the width is 5, the start 0 and the count 10.
    const double rough = (high - low) / static_cast<double>(target);
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    double width = power * 10;
    // Within rounding of the division, a round width is taken as it is.
    for (const double step : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (power * step >= rough * (1 - 1e-9)) {
            width = power * step;
            break;
        }
    const double start = std::floor(low / width) * width;
    // Moving the start down to a multiple of the width can cost one bin more than the target: 9 to
    // 109 with a target of 10 has width 10, starts at 0 and needs 11.
    auto count = static_cast<std::size_t>(std::ceil((high - start) / width));
    // The top value belongs to the last bin only when it is not the start of a new one.
    if (start + width * static_cast<double>(count) < high || count == 0)
        ++count;
    return {start, width, count};
}

BinLayout binLayout(std::span<const std::vector<double>> samples) {
    std::vector<double> all;
    for (const auto& values : samples)
        for (const double v : values)
            if (plottable(v))
                all.push_back(v);
    if (all.empty())
        return {};
    std::ranges::sort(all);
    const auto n = static_cast<double>(all.size());
    const double range = all.back() - all.front();
    const double spread = quantile(all, 0.75) - quantile(all, 0.25);
    // For 1000 values with range 20 and interquartile range 2, the width is 2 * 2 / 10 = 0.4,
    // which makes 50 bins; the other binLayout() then rounds the width up to 0.5.
    const double bins = spread > 0 ? range / (2 * spread / std::cbrt(n)) : std::log2(n) + 1;
    // Limited while still a double: a tiny spread beside a wide range gives a huge number, and
    // converting one beyond size_t is undefined.
    const double target = std::clamp(std::ceil(bins), 1.0, static_cast<double>(kMostBins));
    return binLayout(all.front(), all.back(), static_cast<std::size_t>(target));
}

std::vector<std::size_t> histogram(std::span<const double> values, const BinLayout& bins) {
    std::vector<std::size_t> counts(bins.count, 0);
    for (const double v : values) {
        // Written as a negation so that NaN, which fails both comparisons, is skipped as well.
        if (!(v >= bins.start && v <= bins.end()))
            continue;
        const double index = std::floor((v - bins.start) / bins.width);
        // A value on the upper edge of the layout is moved into the last bin: with start 0, width
        // 5 and 10 bins, 50 gives index 10 and is counted in bin 9. The layout must have at least
        // one bin.
        ++counts[std::min(static_cast<std::size_t>(std::max(index, 0.0)), bins.count - 1)];
    }
    return counts;
}

namespace {

bool matches(const std::string& product, const std::string& lotClass, const Selection& s) {
    return (s.product.empty() || product == s.product) &&
           (s.lotClass.empty() || lotClass == s.lotClass);
}

} // namespace

std::optional<BoxFigures> boxFigures(std::vector<double> values) {
    if (values.empty())
        return std::nullopt;
    std::ranges::sort(values);
    BoxFigures box;
    box.count = values.size();
    box.minimum = values.front();
    box.maximum = values.back();
    box.lowerQuartile = quantile(values, 0.25);
    box.median = quantile(values, 0.5);
    box.upperQuartile = quantile(values, 0.75);
    const double reach = 1.5 * (box.upperQuartile - box.lowerQuartile);
    // Both searches find a value, as the maximum is not below the lower quartile and the minimum
    // not above the upper one. For 1, 2, 3, 4, 100 the quartiles are 2 and 4 and reach is 3, so
    // the limits are -1 and 7 and the whiskers 1 and 4.
    box.lowerWhisker = *std::ranges::lower_bound(values, box.lowerQuartile - reach);
    box.upperWhisker = *std::prev(std::ranges::upper_bound(values, box.upperQuartile + reach));
    box.mean =
        std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size());
    return box;
}

std::vector<Selection> selections(std::span<const RunResults* const> runs) {
    // Each product's classes right after it, whichever run brought them.
    std::vector<std::string> products;
    std::unordered_map<std::string, std::vector<std::string>> classes;
    std::unordered_set<std::string> seen; // "product\nclass", the newline in neither
    for (const RunResults* run : runs)
        for (const ProductRow& row : run->products) {
            if (row.product.empty()) // would read as every product
                continue;
            if (seen.insert(row.product + '\n').second)
                products.push_back(row.product);
            // The row of class "all" stands for the whole product, which the selection with an
            // empty class already covers.
            if (row.lotClass != "all" && !row.lotClass.empty() &&
                seen.insert(row.product + '\n' + row.lotClass).second)
                classes[row.product].push_back(row.lotClass);
        }
    std::vector<Selection> result{{}};
    for (const std::string& product : products) {
        result.push_back({product, {}});
        for (const std::string& lotClass : classes[product])
            result.push_back({product, lotClass});
    }
    return result;
}

std::string selectionText(const Selection& selection) {
    if (selection.product.empty())
        return "all products";
    return selection.lotClass.empty() ? selection.product
                                      : selection.product + " " + selection.lotClass;
}

Distribution distribution(const RunResults& run, Measure measure, const Selection& selection) {
    Distribution d;
    for (const LotRow& lot : run.lots) {
        if (!matches(lot.product, lot.lotClass, selection))
            continue;
        const Figure& value = measure == Measure::CycleTime ? lot.cycleTimeDays : lot.flowFactor;
        // A lot without the figure is passed over uncounted; leftOut counts those whose figure is
        // too large to plot.
        if (!value)
            continue;
        if (plottable(*value))
            d.values.push_back(*value);
        else
            ++d.leftOut;
    }
    return d;
}

std::vector<double> rawProcessMarks(const RunResults& run, Measure measure,
                                    const Selection& selection) {
    if (measure == Measure::FlowFactor)
        return {1.0};
    std::vector<double> marks;
    // The class of the selection plays no part: the mark comes from the product's "all" row.
    for (const ProductRow& row : run.products)
        if (row.lotClass == "all" && matches(row.product, row.lotClass, {selection.product, {}}))
            if (const Figure mark = plotted(row.rawProcessTimeDays))
                marks.push_back(*mark);
    std::ranges::sort(marks);
    marks.erase(std::unique(marks.begin(), marks.end()), marks.end());
    return marks;
}

Figure utilisation(const ToolsetRow& toolset) {
    if (toolset.utilisationPct)
        return toolset.utilisationPct;
    if (toolset.idlePct)
        return 100.0 - *toolset.idlePct;
    return std::nullopt;
}

std::vector<std::size_t> rankByUtilisation(std::span<const ToolsetRow> toolsets) {
    std::vector<std::size_t> order(toolsets.size());
    std::iota(order.begin(), order.end(), 0);
    std::ranges::stable_sort(order, [&toolsets](std::size_t a, std::size_t b) {
        const Figure ua = utilisation(toolsets[a]);
        const Figure ub = utilisation(toolsets[b]);
        // A present figure goes before an absent one and two absent ones are equal, which keeps
        // the order consistent as the sort requires. Utilisations of 70, none, 90 and 70 give the
        // indices 2, 0, 3, 1.
        if (!ua || !ub)
            return ua.has_value() && !ub.has_value();
        return *ua > *ub;
    });
    return order;
}

std::string toolsetTip(const ToolsetRow& t) {
    const auto pct = [](const Figure& v) { return formatFigure(v, 1) + " %"; };
    return t.name + ": " + formatFigure(t.tools, 0) + " tools, utilisation " + pct(utilisation(t)) +
           ", busy " + pct(t.busyPct) + ", setup " + pct(t.setupPct) + ", down " + pct(t.downPct) +
           ", maintenance " + pct(t.maintenancePct) + ", idle " + pct(t.idlePct) + ", " +
           formatFigure(t.lotsProcessed, 0) + " lots processed, queue " +
           formatFigure(t.queueMeanLots, 1) + " lots";
}

FigureWindow figureWindow(const Summary& summary) {
    return {summary.warmupMin.value_or(0) / kMinutesPerDay,
            summary.endMin.value_or(0) / kMinutesPerDay};
}

std::string windowText(const Summary& summary) {
    const FigureWindow w = figureWindow(summary);
    const auto day = [](double days) { return formatFigure(days, 1); };
    if (w.warmupDays > 0)
        return "days " + day(w.warmupDays) + " to " + day(w.endDays) + " (" + day(w.days()) +
               " days after a warm-up of " + day(w.warmupDays) + " days)";
    return "days 0 to " + day(w.endDays) + " (the whole run, no warm-up)";
}

// Takes the largest end, so the rows need not be in order of time.
double warmupEndDays(std::span<const WipRow> wip) {
    double end = 0;
    for (const WipRow& row : wip)
        if (row.warmup)
            end = std::max(end, row.endMin);
    return end / kMinutesPerDay;
}

std::string windowsNote(std::span<const RunResults* const> runs) {
    if (runs.size() < 2)
        return {};
    // Each run is compared with the first; the tolerance of a millionth of a day, under a tenth of
    // a second, absorbs rounding from the division into days.
    const auto same = [&runs](const RunResults* run) {
        const FigureWindow a = figureWindow(runs.front()->summary);
        const FigureWindow b = figureWindow(run->summary);
        return std::abs(a.warmupDays - b.warmupDays) < 1e-6 &&
               std::abs(a.endDays - b.endDays) < 1e-6;
    };
    if (std::ranges::all_of(runs, same))
        return {};
    std::string note = "The runs' figures cover different windows, so their counts differ by "
                       "that alone:";
    for (const RunResults* run : runs)
        note += "\n" + run->name + ": " + windowText(run->summary);
    return note;
}

std::string formatFigure(const Figure& value, int decimals, char point) {
    if (!value || !std::isfinite(*value))
        return "\u2013";
    // Not printf: the program's C locale may use a decimal comma.
    char text[64];
    // Fixed notation below 1e15 has at most 16 digits before the point, which with a sign, the
    // point and 17 places fits the buffer.
    const auto format =
        std::abs(*value) < 1e15 ? std::chars_format::fixed : std::chars_format::scientific;
    const auto [end, error] =
        std::to_chars(text, text + sizeof text, *value, format, std::clamp(decimals, 0, 17));
    if (error != std::errc())
        return "\u2013";
    std::string result(text, end);
    if (point != '.')
        std::ranges::replace(result, '.', point);
    return result;
}

} // namespace results
