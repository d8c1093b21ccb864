// The figures table of the results window: one run's headline figures per product and class, or
// several runs side by side with a difference column for two; and its text for a file or the
// clipboard.
#pragma once

#include "result_tables.h"

#include <span>
#include <string>
#include <utility>
#include <vector>

namespace results {

struct Cell {
    std::string text; // shown as is: names, classes
    Figure value;     // a number, shown with `decimals` places; blank text and none: absent
    int decimals = 0;

    static Cell ofText(std::string text) { return {std::move(text), std::nullopt, 0}; }
    static Cell ofFigure(Figure value, int decimals) { return {{}, value, decimals}; }
};

struct FigureTable {
    std::vector<std::string> headers; // with the unit, e.g. "Cycle time mean [d]"
    std::vector<std::vector<Cell>> rows;
};

// One row for the whole fab (product "all products") and one per row of the products table;
// lots and wafers out per day over the figures' window, mean WIP for the fab row only.
FigureTable runTable(const RunResults& run);

// Row per figure (and product and class), a column per run, and "Difference B - A" (the second
// run's figure minus the first's, named by the runs) when there are exactly two runs.
FigureTable comparisonTable(std::span<const RunResults* const> runs);

// Fields separated by "," (quoted as the result tables are) with "." decimals and empty fields
// for absent figures: what a spreadsheet or a report reads.
std::string csvText(const FigureTable& table);
// Tab-separated with `point` as decimal separator, for pasting into a spreadsheet.
std::string tabText(const FigureTable& table, char point);

std::string cellText(const Cell& cell, char point);

} // namespace results
