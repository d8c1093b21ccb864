#include "job_figures.h"
#include "csv.h"

#include "summary.h"

#include <charconv>
#include <cmath>
#include <set>

namespace console {

namespace {

// Columns that say what ran rather than what it measured.
const std::set<std::string_view> kNotFigures = {
    "model",       "name",    "seed",     "warning",      "warmup_min",   "end_min",
    "window_days", "version", "revision", "input_sha256", "command_line", "reading"};
constexpr std::string_view kProductColumns[] = {"cycle_time_mean_days", "cycle_time_p95_days",
                                                "flow_factor_median"};

std::optional<double> number(const std::string& text) {
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() ||
        !std::isfinite(value))
        return std::nullopt;
    return value;
}

using Records = std::vector<std::vector<std::string>>;

// The records of a table with one header line and whole rows, or an error naming the file.
std::optional<Records> table(std::string_view text, const std::string& file, std::string& error) {
    auto records = csv::records(text);
    if (!records || records->empty()) {
        error = file + " is no table";
        return std::nullopt;
    }
    for (std::size_t r = 1; r < records->size(); ++r)
        if ((*records)[r].size() != records->front().size()) {
            error = file + " line " + std::to_string(r + 1) + " has " +
                    std::to_string((*records)[r].size()) + " fields, not " +
                    std::to_string(records->front().size());
            return std::nullopt;
        }
    return records;
}

} // namespace

std::string productFigureName(int32_t product, std::string_view column) {
    return "product_" + std::to_string(product) + "_" + std::string(column);
}

TableFigures figuresOfTables(std::string_view summary, std::string_view products,
                             const std::string& summaryName, const std::string& productsName) {
    TableFigures result;
    const auto summaryRows = table(summary, summaryName, result.error);
    if (!summaryRows)
        return result;
    if (summaryRows->size() != 2) {
        result.error =
            summaryName + " holds " + std::to_string(summaryRows->size() - 1) + " rows, not one";
        return result;
    }
    const auto& header = (*summaryRows)[0];
    const auto& row = (*summaryRows)[1];
    for (std::size_t c = 0; c < header.size(); ++c) {
        if (header[c] == "warning")
            result.warning = row[c];
        if (isProvenanceColumn(header[c]))
            result.provenance[header[c]] = row[c];
        if (kNotFigures.count(header[c]) > 0 || row[c].empty())
            continue;
        const auto value = number(row[c]);
        if (!value) {
            result.error =
                summaryName + " line 2 column " + header[c] + ": \"" + row[c] + "\" is no number";
            return result;
        }
        result.figures[header[c]] = *value;
    }
    result.hasFigures = !result.figures.empty();

    const auto productRows = table(products, productsName, result.error);
    if (!productRows)
        return result;
    const auto& columns = (*productRows)[0];
    const auto column = [&](std::string_view name) {
        for (std::size_t c = 0; c < columns.size(); ++c)
            if (columns[c] == name)
                return c;
        return columns.size();
    };
    const std::size_t productColumn = column("product"), classColumn = column("class");
    if (productColumn == columns.size() || classColumn == columns.size()) {
        result.error = productsName + " has no product or class column";
        return result;
    }
    for (std::size_t r = 1; r < productRows->size(); ++r) {
        const auto& fields = (*productRows)[r];
        if (fields[classColumn] != "all")
            continue;
        int32_t product = 0;
        const std::string& p = fields[productColumn];
        if (std::from_chars(p.data(), p.data() + p.size(), product).ptr != p.data() + p.size()) {
            result.error = productsName + " line " + std::to_string(r + 1) + ": product \"" + p +
                           "\" is no number";
            return result;
        }
        for (const std::string_view name : kProductColumns) {
            const std::size_t c = column(name);
            if (c == columns.size() || fields[c].empty())
                continue;
            if (const auto value = number(fields[c]))
                result.figures[productFigureName(product, name)] = *value;
        }
    }
    return result;
}

TableFigures readRunTables(const std::string& folder, const std::string& name) {
    const std::string summaryPath = folder + "/" + name + "_summary.csv";
    const std::string productsPath = folder + "/" + name + "_products.csv";
    const auto summary = readWholeFile(summaryPath);
    const auto products = readWholeFile(productsPath);
    if (!summary || !products) {
        TableFigures result;
        result.error = "cannot read " + (summary ? productsPath : summaryPath);
        return result;
    }
    return figuresOfTables(*summary, *products, summaryPath, productsPath);
}

} // namespace console
