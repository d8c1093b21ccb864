// What the results window's plots need, computed from a run's tables: histogram bins and box-plot
// figures of the cycle time or flow factor, the tool groups ranked by utilisation, and the time
// window the figures cover.
#pragma once

#include "result_tables.h"

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace results {

constexpr double kMinutesPerDay = 1440.0;
// Values further from 0 than this are left out of the plots: no cycle time, flow factor or
// simulated time of a fab comes near it, and a plot's arithmetic stays finite below it.
constexpr double kLargestPlotted = 1e9;
constexpr std::size_t kMostBins = 100;

bool plottable(double value);
// The figure when it is there and plottable.
Figure plotted(const Figure& value);

// Bins [start + i * width, start + (i + 1) * width); the last one also holds its upper edge.
struct BinLayout {
    double start = 0;
    double width = 1;
    std::size_t count = 1;
    double end() const { return start + width * static_cast<double>(count); }
    bool operator==(const BinLayout&) const = default;
};

// About `target` bins of a round width (1, 2, 2.5 or 5 times a power of ten) over [low, high],
// starting at a multiple of the width; one bin of width 1 around values closer than 1e-9 (and
// 1e-9 of their size). Both ends are taken within +-kLargestPlotted.
BinLayout binLayout(double low, double high, std::size_t target);
// One layout for every run of a comparison, so that their bars line up: as many bins as the
// Freedman-Diaconis width (2 IQR / cube root of the count, over all runs' values together) gives,
// Sturges' log2(count) + 1 where the interquartile range is 0, between 1 and kMostBins.
BinLayout binLayout(std::span<const std::vector<double>> samples);
// Counts per bin; values outside the layout are left out.
std::vector<std::size_t> histogram(std::span<const double> values, const BinLayout& bins);

struct BoxFigures {
    std::size_t count = 0;
    double minimum = 0, lowerQuartile = 0, median = 0, upperQuartile = 0, maximum = 0;
    // The furthest values within 1.5 interquartile ranges of the box; the rest are outliers.
    double lowerWhisker = 0, upperWhisker = 0;
    double mean = 0;
};
// Quartiles interpolated between the order statistics; nullopt for no values.
std::optional<BoxFigures> boxFigures(std::vector<double> values);

enum class Measure { CycleTime, FlowFactor };

// A product and class to show; an empty product means every product, an empty class every class.
struct Selection {
    std::string product;
    std::string lotClass;
    bool operator==(const Selection&) const = default;
};
// Every product, then each product and each of its classes, in the products table's order of
// the first run that has them.
std::vector<Selection> selections(std::span<const RunResults* const> runs);
std::string selectionText(const Selection& selection);

// The cycle times (days) or flow factors of the lots of the selection that have the figure and
// can be plotted, and how many lots were left out as beyond kLargestPlotted.
struct Distribution {
    std::vector<double> values;
    std::size_t leftOut = 0;
};
Distribution distribution(const RunResults& run, Measure measure, const Selection& selection);
// Where the raw process time lies on the measure's axis, in ascending order: the product's raw
// process time in days (every product's for all products), or 1 for the flow factor.
std::vector<double> rawProcessMarks(const RunResults& run, Measure measure,
                                    const Selection& selection);

// The tool groups' utilisation, taken as 100 - idle where the table gives no utilisation.
Figure utilisation(const ToolsetRow& toolset);
// Indices of the tool groups, the most utilised first; equal ones, and those without a figure at
// the end, in model order.
std::vector<std::size_t> rankByUtilisation(std::span<const ToolsetRow> toolsets);

// "Litho: 3 tools, utilisation 85.0 %, busy 70.0 %, setup 5.0 %, ..." with "–" for what the
// table does not give.
std::string toolsetTip(const ToolsetRow& toolset);

// The span of the figures: from the end of the warm-up to Final output, in days.
struct FigureWindow {
    double warmupDays = 0;
    double endDays = 0;
    double days() const { return endDays - warmupDays; }
};
FigureWindow figureWindow(const Summary& summary);
// "days 365.0 to 1095.0 (730.0 days after a warm-up of 365.0 days)"
std::string windowText(const Summary& summary);
// The end of the last interval the WIP table marks as warm-up, in days; 0 without one.
double warmupEndDays(std::span<const WipRow> wip);
// Empty when the runs' figures cover the same window; else a note naming each run's window.
std::string windowsNote(std::span<const RunResults* const> runs);

// A number with `decimals` places and `point` as the decimal separator, in scientific notation
// from 1e15 on; "–" when absent or not finite.
std::string formatFigure(const Figure& value, int decimals, char point = '.');

} // namespace results
