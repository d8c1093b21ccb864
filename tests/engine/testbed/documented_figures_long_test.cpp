// The SMT2020 figures the documentation gives are the engine's: the runs behind them are
// repeated here, and the table of engine/README.md and the sentence of the manual must read
// as these runs give them. After a change of the engine's figures, paste the texts this test
// prints into both.
#include "fab_files.h"
#include "models/smt2020/testbed_run.h"
#include "published_data.h"
#include "results/result_tables.h"
#include "trace_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace corvex;
using corvex_test::num;
using corvex_test::readTable;

std::string fixed(double value, int decimals) {
    return results::fixedText(value, decimals);
}

// The products table of a year measured after a year's warm-up, seed 20201.
corvex_test::Table yearAfterAYear(const std::string& data_set, const std::string& ranking) {
    corvex_test::TempFolder in, out;
    // The run is given a temporary input folder that holds just a link to the data set, so what it
    // writes beside the data set stays out of the published folder.
    std::filesystem::create_directory_symlink(smt2020::publishedFolder(data_set),
                                              in.file(data_set));
    Options options;
    options.testbed = data_set;
    // An empty ranking leaves the choice to the data set's tool file; "fifo" or "cr" replaces it.
    // The rows labelled "as the tool file" come from runs with an empty ranking.
    options.testbed_ranking = ranking;
    options.output_name = "run";
    // 1051200 minutes are 730 days of 1440 and the warm-up is the first 365 of them, so the
    // figures cover the second year. No seed is set here: the default of Options applies, and
    // changing it moves the figures.
    options.total_minutes = 1051200;
    options.warmup_minutes = 525600;
    auto run = TestbedRun::create(options, in.path(), out.path(), Messenger());
    // The body is empty because the call itself advances the run; the final output is written once
    // it returns zero or less.
    while (run->simulate(options.total_minutes) > 0) {
    }
    // An ASSERT would not compile here, since it returns without a value from a function that must
    // return a table.
    EXPECT_TRUE(run->writeFinalOutput());
    return readTable(out.read("run_products.csv"));
}

// Four parallel lists: index i is the same product in each. cellOf fills them together, and
// cellText relies on that when it checks just the size of cycle before reading the others.
struct Cell {
    std::vector<double> cycle, flow, flow_p5, flow_p95;
};

// The class's figures over the products asked for.
Cell cellOf(const corvex_test::Table& products, const std::vector<std::string>& which,
            const std::string& lot_class) {
    Cell cell;
    // Figures come in the order of the table's rows, not of `which`. A product without a row of
    // this class adds nothing, so the cell may stay empty.
    for (std::size_t r = 0; r < products.at("product").size(); ++r) {
        const auto& product = products.at("product")[r];
        if (products.at("class")[r] != lot_class ||
            std::find(which.begin(), which.end(), product) == which.end())
            continue;
        cell.cycle.push_back(num(products.at("cycle_time_median_days")[r]));
        cell.flow.push_back(num(products.at("flow_factor_median")[r]));
        cell.flow_p5.push_back(num(products.at("flow_factor_p5")[r]));
        cell.flow_p95.push_back(num(products.at("flow_factor_p95")[r]));
    }
    return cell;
}

// "52.0, 1.91 (1.84-2.00)" for one product; "21.6-52.8, 1.81-1.99" over several.
std::string cellText(const Cell& c) {
    // No product has lots of this class. rowText turns the empty text into a blank cell, and the
    // return keeps range below from dereferencing the end of an empty list.
    if (c.cycle.empty())
        return "";
    if (c.cycle.size() == 1)
        return fixed(c.cycle[0], 1) + ", " + fixed(c.flow[0], 2) + " (" + fixed(c.flow_p5[0], 2) +
               "-" + fixed(c.flow_p95[0], 2) + ")";
    // The ends of a range are picked before rounding and separately for each figure, so the
    // shortest cycle time and the lowest flow factor may belong to different products. The
    // percentiles are left out over several products.
    const auto range = [](const std::vector<double>& v, int decimals) {
        return fixed(*std::min_element(v.begin(), v.end()), decimals) + "-" +
               fixed(*std::max_element(v.begin(), v.end()), decimals);
    };
    return range(c.cycle, 1) + ", " + range(c.flow, 2);
}

// One Markdown row with its line end, so that rows can be joined into a block. An empty label
// gives "| | product 4 | ...", which continues the label of the row above.
std::string rowText(const std::string& label, const std::string& products_label,
                    const corvex_test::Table& products, const std::vector<std::string>& which) {
    std::string row = (label.empty() ? "| |" : "| " + label + " |") + " " + products_label + " |";
    // This order is the order of the documented table's class columns.
    for (const char* lot_class : {"regular", "hot", "super_hot"}) {
        const std::string text = cellText(cellOf(products, which, lot_class));
        row += text.empty() ? " |" : " " + text + " |";
    }
    return row + "\n";
}

// A text with every run of blanks and line ends as one blank, as Markdown reads it.
std::string flowed(const std::string& text) {
    // "a  b\n c" becomes "a b c". Blanks at the start are dropped, one at the end stays, and tabs
    // are copied unchanged.
    std::string out;
    for (const char c : text) {
        const bool blank = c == ' ' || c == '\n';
        if (!blank)
            out += c;
        else if (!out.empty() && out.back() != ' ')
            out += ' ';
    }
    return out;
}

// A file that can't be opened reads as an empty text, so the search in it fails and the test
// reports the missing text.
std::string sourceFile(const std::string& path) {
    std::ifstream in(std::string(CORVEX_SOURCE_DIR) + "/" + path);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(DocumentedFigures, AreThoseOfTheRunsBehindThem) {
    READ_PUBLISHED_OR_SKIP(hv, "SMT2020_HVLM");
    READ_PUBLISHED_OR_SKIP(lv, "SMT2020_LVHM");
    (void)hv;
    (void)lv;
    // The empty ranking stands for FIFO in this data set and for critical ratio in the LV/HM one,
    // as the row labels below say.
    const auto hv_fifo = yearAfterAYear("SMT2020_HVLM", "");
    const auto hv_cr = yearAfterAYear("SMT2020_HVLM", "cr");
    const auto lv_fifo = yearAfterAYear("SMT2020_LVHM", "fifo");
    const auto lv_cr = yearAfterAYear("SMT2020_LVHM", "");
    const std::vector<std::string> all_lv = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"};
    // The six rows are searched for as one block, character by character, so the README must keep
    // their order, the single blanks and no padding of columns.
    const std::string table =
        rowText("HV/LM FIFO (as the tool file)", "product 3", hv_fifo, {"3"}) +
        rowText("", "product 4", hv_fifo, {"4"}) +
        rowText("HV/LM critical ratio", "product 3", hv_cr, {"3"}) +
        rowText("", "product 4", hv_cr, {"4"}) +
        rowText("LV/HM FIFO", "products 1-10", lv_fifo, all_lv) +
        rowText("LV/HM critical ratio (as the tool file)", "products 1-10", lv_cr, all_lv);
    // The sentence's range for hot lots pools the hot lots of products 3 and 4 with the super hot
    // lots of product 3.
    std::vector<double> hot_flow = cellOf(hv_fifo, {"3", "4"}, "hot").flow;
    // Looping over a member of the returned Cell is sound: binding the member keeps the whole
    // temporary alive until the loop ends.
    for (const double f : cellOf(hv_fifo, {"3"}, "super_hot").flow)
        hot_flow.push_back(f);
    // The sentence reads element 0 of these lists, so both products need a regular row in the
    // table.
    const Cell p3 = cellOf(hv_fifo, {"3"}, "regular"), p4 = cellOf(hv_fifo, {"4"}, "regular");
    const std::string sentence =
        "HV/LM FIFO product 3 regular " + fixed(p3.cycle[0], 1) + " days, " + fixed(p3.flow[0], 2) +
        "; product 4 regular " + fixed(p4.cycle[0], 1) + " days, " + fixed(p4.flow[0], 2) +
        "; hot lots " + fixed(*std::min_element(hot_flow.begin(), hot_flow.end()), 2) + " to " +
        fixed(*std::max_element(hot_flow.begin(), hot_flow.end()), 2) + ".";

    EXPECT_NE(sourceFile("engine/README.md").find(table), std::string::npos)
        << "engine/README.md should hold the table\n"
        << table;
    // Prose may be wrapped anywhere, so the file is flowed first; the sentence itself has single
    // blanks and needs no flowing.
    for (const char* manual : {"docs/manual/smt2020.md", "README.md"})
        EXPECT_NE(flowed(sourceFile(manual)).find(sentence), std::string::npos)
            << manual << " should hold the sentence\n"
            << sentence;
}

} // namespace
