// The figures of one engine run, read from the tables the engine writes with its final output,
// so that every figure is the engine's own: every measured column of NAME_summary.csv, and per
// product the mean and 95th-percentile cycle time and the median flow factor of
// NAME_products.csv.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace console {

struct TableFigures {
    std::map<std::string, double> figures; // by column name; empty fields are left out
    std::string warning;                   // the engine's warning on these figures
    std::map<std::string, std::string, std::less<>> provenance; // what made them (summary.h)
    bool hasFigures = false; // false when the run's window was empty
    std::string error;       // why the tables do not read
};

// "product_3_cycle_time_mean_days"
std::string productFigureName(int32_t product, std::string_view column);

// From the texts of the two tables; `summaryName` and `productsName` name them in errors.
TableFigures figuresOfTables(std::string_view summary, std::string_view products,
                             const std::string& summaryName, const std::string& productsName);
// From NAME_summary.csv and NAME_products.csv in folder.
TableFigures readRunTables(const std::string& folder, const std::string& name);

} // namespace console
