/*
 * Gathers the figures of one run from its summary and products tables into one map from column
 * name to value. Provenance columns go to a map of their own, and the columns that only name the
 * run are left out. Faults in the tables are thrown as TableError inside and come out as the error
 * text of the result, so a caller must look at error before it uses the figures.
 */
#include "job_figures.h"

#include "result_tables.h"
#include "summary.h"

#include <charconv>
#include <set>

namespace console {

namespace {

// Columns besides the provenance that say what ran rather than what it measured.
const std::set<std::string_view> kNotFigures = {"name", "seed", "command_line"};

// Pairs a column name with the ProductRow member that holds it, so a further product figure needs
// only a new entry in the table below.
struct ProductFigure {
    std::string_view column;
    results::Figure results::ProductRow::*figure;
};
constexpr ProductFigure kProductFigures[] = {
    {"cycle_time_mean_days", &results::ProductRow::cycleTimeMeanDays},
    {"cycle_time_p95_days", &results::ProductRow::cycleTimeP95Days},
    {"flow_factor_median", &results::ProductRow::flowFactorMedian}};

} // namespace

std::string productFigureName(int32_t product, std::string_view column) {
    return "product_" + std::to_string(product) + "_" + std::string(column);
}

TableFigures figuresOfTables(std::string_view summary, std::string_view products,
                             const std::string& summaryName, const std::string& productsName) {
    TableFigures result;
    try {
        const results::Summary s = results::readSummary(summary, summaryName);
        result.warning = s.warning;
        for (const auto& [column, text] : s.fields)
            if (isProvenanceColumn(column))
                result.provenance[column] = text;
        for (const auto& [column, value] : s.figures)
            if (value && kNotFigures.count(column) == 0 && !isProvenanceColumn(column))
                result.figures[column] = *value;
        // Set before the product figures are added, so it depends on the summary table alone.
        result.hasFigures = !result.figures.empty();

        // A row set aside would leave a product out of the statistics unnoticed.
        results::Notes notes;
        const std::vector<results::ProductRow> rows =
            results::readProducts(products, productsName, notes);
        // The first note is enough to refuse the tables.
        if (!notes.empty())
            throw results::TableError(notes.front());
        for (const results::ProductRow& row : rows) {
            // Only the row over all lot classes counts; rows of single classes would write to the
            // same figure names.
            if (row.lotClass != "all")
                continue;
            int32_t product = 0;
            const std::string& p = row.product;
            const auto [end, error] = std::from_chars(p.data(), p.data() + p.size(), product);
            // The whole text must be a number: "12" passes, while "12a" and an empty product are
            // refused.
            if (error != std::errc() || end != p.data() + p.size())
                throw results::TableError(productsName, row.line,
                                          "the product " + results::quote(p) + " is not a number");
            for (const ProductFigure& f : kProductFigures)
                if (const results::Figure value = row.*f.figure)
                    result.figures[productFigureName(product, f.column)] = *value;
        }
    } catch (const results::TableError& e) {
        // Figures gathered before the fault stay in the result beside the error.
        result.error = e.what();
    }
    return result;
}

TableFigures readRunTables(const std::string& folder, const std::string& name) {
    const std::string summaryPath = folder + "/" + name + "_summary.csv";
    const std::string productsPath = folder + "/" + name + "_products.csv";
    try {
        return figuresOfTables(results::readTableFile(summaryPath),
                               results::readTableFile(productsPath), summaryPath, productsPath);
    } catch (const results::TableError& e) {
        // A table that cannot be read gives a result with nothing but the error, so callers meet
        // one way of failing.
        TableFigures result;
        result.error = e.what();
        return result;
    }
}

} // namespace console
