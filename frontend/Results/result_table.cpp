/*
 * Lays out the figures of one run, or of several side by side, as rows of cells and writes such a
 * table as text. The list from figureColumns() drives both layouts: runTable() makes a column of
 * each entry and comparisonTable() a row per product and class, so an entry added there reaches
 * both. The cells keep figures as numbers, which lets csvText() and tabText() write the same table
 * with different decimal separators through cellText().
 */
#include "result_table.h"

#include "csv.h"
#include "result_figures.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <unordered_map>
#include <utility>

namespace results {

namespace {

// A figure worked out from the tables' figures; none where the arithmetic leaves the doubles.
Figure finite(double value) {
    return std::isfinite(value) ? Figure(value) : std::nullopt;
}

// The window given in the summary comes before the one worked out from the warm-up and the end;
// 1460 lots in 730 days are 2 per day. A window of no length gives no figure rather than a
// division by zero.
Figure perDay(const Figure& count, const RunResults& run) {
    const double days = run.summary.windowDays.value_or(figureWindow(run.summary).days());
    if (!count || days <= 0)
        return std::nullopt;
    return finite(*count / days);
}

// A figure of the table: its heading, places, and where the fab and a product row keep it.
struct FigureColumn {
    const char* heading;
    int decimals;
    std::function<Figure(const RunResults&)> fab;
    // Takes the run as well because the rates per day need its window.
    std::function<Figure(const RunResults&, const ProductRow&)> product;
};

const std::vector<FigureColumn>& figureColumns() {
    using R = const RunResults&;
    using P = const ProductRow&;
    // The order here is the order of the columns in one table and of the rows in the other. A
    // getter that returns an empty Figure marks a figure which that level does not have: the
    // product rows have no mean WIP, the fab row no raw process time.
    static const std::vector<FigureColumn> columns{
        {"Lots out", 0, [](R r) { return r.summary.lotsOut; }, [](R, P p) { return p.lotsOut; }},
        {"Wafers out", 0, [](R r) { return r.summary.wafersOut; },
         [](R, P p) { return p.wafersOut; }},
        {"Lots out [1/d]", 2, [](R r) { return r.summary.lotsOutPerDay; },
         [](R r, P p) { return perDay(p.lotsOut, r); }},
        {"Wafers out [1/d]", 1, [](R r) { return r.summary.wafersOutPerDay; },
         [](R r, P p) { return perDay(p.wafersOut, r); }},
        {"Mean WIP [lots]", 1, [](R r) { return r.summary.wipMeanLots; },
         [](R, P) { return Figure(); }},
        {"Cycle time mean [d]", 2, [](R r) { return r.summary.cycleTimeMeanDays; },
         [](R, P p) { return p.cycleTimeMeanDays; }},
        {"Cycle time median [d]", 2, [](R r) { return r.summary.cycleTimeMedianDays; },
         [](R, P p) { return p.cycleTimeMedianDays; }},
        {"Cycle time 95 % [d]", 2, [](R r) { return r.summary.cycleTimeP95Days; },
         [](R, P p) { return p.cycleTimeP95Days; }},
        {"Raw process time [d]", 2, [](R) { return Figure(); },
         [](R, P p) { return p.rawProcessTimeDays; }},
        {"Flow factor mean", 2, [](R r) { return r.summary.flowFactorMean; },
         [](R, P p) { return p.flowFactorMean; }},
        {"Flow factor median", 2, [](R r) { return r.summary.flowFactorMedian; },
         [](R, P p) { return p.flowFactorMedian; }},
        {"Flow factor 95 %", 2, [](R r) { return r.summary.flowFactorP95; },
         [](R, P p) { return p.flowFactorP95; }},
        {"Late lots", 0, [](R r) { return r.summary.lateLots; }, [](R, P p) { return p.lateLots; }},
    };
    return columns;
}

const char* const kAllProducts = "all products";

} // namespace

std::string cellText(const Cell& cell, char point) {
    // An absent figure is a cell without value and with empty text, so it stays blank here,
    // whereas formatFigure() would give a dash.
    if (!cell.value)
        return cell.text;
    return formatFigure(cell.value, cell.decimals, point);
}

FigureTable runTable(const RunResults& run) {
    FigureTable table;
    table.headers = {"Product", "Class"};
    for (const FigureColumn& column : figureColumns())
        table.headers.emplace_back(column.heading);
    std::vector<Cell> fab{Cell::ofText(kAllProducts), Cell::ofText("all")};
    for (const FigureColumn& column : figureColumns())
        fab.push_back(Cell::ofFigure(column.fab(run), column.decimals));
    table.rows.push_back(std::move(fab));
    for (const ProductRow& product : run.products) {
        std::vector<Cell> row{Cell::ofText(product.product), Cell::ofText(product.lotClass)};
        for (const FigureColumn& column : figureColumns())
            row.push_back(Cell::ofFigure(column.product(run, product), column.decimals));
        table.rows.push_back(std::move(row));
    }
    return table;
}

FigureTable comparisonTable(std::span<const RunResults* const> runs) {
    FigureTable table;
    table.headers = {"Product", "Class", "Figure"};
    std::unordered_map<std::string, int> seen;
    for (const RunResults* run : runs) {
        // Runs of the same name are told apart by a number: two runs "A" are headed "A" and "A
        // (2)".
        const int same = seen[run->name]++;
        table.headers.push_back(same == 0 ? run->name
                                          : run->name + " (" + std::to_string(same + 1) + ")");
    }
    const bool difference = runs.size() == 2;
    // Three fixed headings come first, so the names of the two runs are at 3 and 4, with any
    // number added above.
    if (difference)
        table.headers.push_back("Difference " + table.headers[4] + " - " + table.headers[3]);

    // Product and class pairs in the order the runs bring them, and where each run has them.
    using Key = std::pair<std::string, std::string>;
    const auto hash = [](const Key& k) {
        return std::hash<std::string>()(k.first) * 31 + std::hash<std::string>()(k.second);
    };
    std::unordered_map<Key, std::vector<const ProductRow*>, decltype(hash)> rowsOf(16, hash);
    std::vector<Key> keys{{kAllProducts, "all"}};
    for (std::size_t r = 0; r < runs.size(); ++r)
        for (const ProductRow& p : runs[r]->products) {
            Key key(p.product, p.lotClass);
            // A new key gets one empty slot per run, so a product that a run lacks keeps its place
            // in the columns. try_emplace copies the key, which can therefore still be compared
            // and moved below.
            auto [it, added] = rowsOf.try_emplace(key, runs.size(), nullptr);
            // The fab's key is in the list from the start, so a product row of that name is not
            // listed a second time.
            if (added && key != keys.front())
                keys.push_back(std::move(key));
            // Of repeated rows in one run, the first counts.
            if (!it->second[r])
                it->second[r] = &p;
        }

    for (const auto& key : keys) {
        const bool isFab = key == keys.front();
        // The fab row reads the summaries, and its key need not be in rowsOf, where at() would
        // throw.
        const std::vector<const ProductRow*>* rows = isFab ? nullptr : &rowsOf.at(key);
        for (const FigureColumn& column : figureColumns()) {
            std::vector<Cell> row{Cell::ofText(key.first), Cell::ofText(key.second),
                                  Cell::ofText(column.heading)};
            std::vector<Figure> values;
            for (std::size_t r = 0; r < runs.size(); ++r) {
                Figure value;
                if (isFab)
                    value = column.fab(*runs[r]);
                else if (const ProductRow* p = (*rows)[r])
                    value = column.product(*runs[r], *p);
                values.push_back(value);
                row.push_back(Cell::ofFigure(value, column.decimals));
            }
            if (std::ranges::none_of(values, [](const Figure& v) { return v.has_value(); }))
                continue; // a figure no run has, such as the WIP of a product
            if (difference) {
                // With either figure missing the change stays empty, but its cell is still added
                // to match the heading. 12.5 in the first run and 10 in the second give -2.5.
                Figure change;
                if (values[0] && values[1])
                    change = finite(*values[1] - *values[0]);
                row.push_back(Cell::ofFigure(change, column.decimals));
            }
            table.rows.push_back(std::move(row));
        }
    }
    return table;
}

std::string csvText(const FigureTable& table) {
    std::string text;
    const auto line = [&text](const std::vector<std::string>& fields) {
        text += csv::record(fields) + '\n';
    };
    line(table.headers);
    for (const auto& row : table.rows) {
        std::vector<std::string> fields;
        for (const Cell& cell : row)
            fields.push_back(cellText(cell, '.'));
        line(fields);
    }
    return text;
}

std::string tabText(const FigureTable& table, char point) {
    std::string text;
    const auto line = [&text](const std::vector<std::string>& fields) {
        for (std::size_t i = 0; i < fields.size(); ++i) {
            std::string field = fields[i];
            // A tab or newline inside a name would start a new cell or row where the text is
            // pasted.
            std::ranges::replace(field, '\t', ' ');
            std::ranges::replace(field, '\n', ' ');
            text += (i ? "\t" : "") + field;
        }
        text += '\n';
    };
    line(table.headers);
    for (const auto& row : table.rows) {
        std::vector<std::string> fields;
        for (const Cell& cell : row)
            fields.push_back(cellText(cell, point));
        line(fields);
    }
    return text;
}

} // namespace results
