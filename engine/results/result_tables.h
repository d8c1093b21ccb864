// The tables of a run a program reads, and the readable report, all written from one
// RunFigures: CSV with one header line, units in the column names, plain numbers with "." as
// decimal separator whatever the locale, and an empty field for a figure the model does not
// have.
#pragma once

#include "results/run_figures.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvex::results {

std::string summaryCsv(const RunFigures& f);    // NAME_summary.csv, one row
std::string productsCsv(const RunFigures& f);   // NAME_products.csv, per product and class
std::string lotsCsv(const RunFigures& f);       // NAME_lots.csv, per finished lot
std::string toolsetsCsv(const RunFigures& f);   // NAME_toolsets.csv, per toolset
std::string wipCsv(const RunFigures& f);        // NAME_wip.csv, per sampling interval
std::string unfinishedCsv(const RunFigures& f); // NAME_unfinished.csv, per lot in the fab

// The file names and texts of the six tables of output name `name`.
std::vector<std::pair<std::string, std::string>> resultTables(const RunFigures& f);

// NAME.out up to its model's own blocks: heading, window, warning, the run, products,
// classes, product classes and toolsets, each with its units.
std::string finalReportText(const RunFigures& f);

// A number with `decimals` places, "." as separator in every locale.
std::string fixedText(double value, int decimals);
// Minutes of a tick count: whole when exact, else up to three decimals.
std::string minutesText(Ticks t);
// A text as one CSV field: quoted only where it holds a comma, a quote or a line end.
std::string csvField(std::string_view text);

} // namespace corvex::results
