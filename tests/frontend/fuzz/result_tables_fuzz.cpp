// Any bytes as each of a run's result tables, and the figures of what reads: nothing aborts,
// the notes stay few, and every figure shown is finite, short and accounted for.
#include "Results/result_figures.h"
#include "Results/result_table.h"
#include "result_tables.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <string_view>

namespace {

void check(bool condition) {
    // A trap stops the fuzzer at the failing input and, unlike assert, stays in force when NDEBUG
    // is defined.
    if (!condition)
        __builtin_trap();
}

void checkTable(const results::FigureTable& table) {
    for (const auto& row : table.rows) {
        check(row.size() == table.headers.size());
        for (const results::Cell& cell : row) {
            check(!cell.value || std::isfinite(*cell.value));
            // The length limit holds for cells with a number; a cell of text alone may be longer,
            // since names come from the input.
            check(cell.value ? results::cellText(cell, ',').size() < 32 : true);
        }
    }
    check(!results::csvText(table).empty());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace results;
    // The same bytes go to every reader. A TableError is an accepted refusal, and the figures are
    // then computed from whatever did read, including nothing.
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    RunResults run;
    run.name = "fuzz";
    try {
        run.summary = readSummary(text, "fuzz_summary.csv");
    } catch (const TableError&) {
        run.summary = {};
    }
    // The notes of all tables gather in one list, so only the growth during this reader is
    // measured. It is checked after a refusal as well.
    const auto read = [&](auto reader, auto& rows) {
        const std::size_t before = run.notes.size();
        try {
            rows = reader(text, "fuzz.csv", run.notes);
        } catch (const TableError&) {
        }
        check(run.notes.size() - before <= kNotesPerTable + 1);
    };
    read(readProducts, run.products);
    read(readLots, run.lots);
    read(readToolsets, run.toolsets);
    read(readWip, run.wip);

    // The run is compared with itself, so there is no difference for windowsNote to report.
    const std::vector<const RunResults*> runs{&run, &run};
    checkTable(runTable(run));
    checkTable(comparisonTable(runs));
    check(windowsNote(runs).empty());
    for (const Selection& selection : selections(runs))
        for (const Measure measure : {Measure::CycleTime, Measure::FlowFactor}) {
            const Distribution d = distribution(run, measure, selection);
            const BinLayout bins = binLayout(std::span(&d.values, 1));
            check(std::isfinite(bins.start) && std::isfinite(bins.end()));
            // At least one bin is required even for a distribution without values.
            check(bins.count >= 1 && bins.count <= kMostBins + 2);
            const auto counts = histogram(d.values, bins);
            // The counts must add up to the number of values: none may fall outside the bins or be
            // counted twice.
            check(std::accumulate(counts.begin(), counts.end(), std::size_t{0}) == d.values.size());
            if (const auto box = boxFigures(d.values))
                check(std::isfinite(box->mean) && box->lowerWhisker <= box->upperWhisker);
            for (const double mark : rawProcessMarks(run, measure, selection))
                check(plottable(mark));
        }
    for (const std::size_t i : rankByUtilisation(run.toolsets))
        check(!toolsetTip(run.toolsets[i]).empty());
    check(!windowText(run.summary).empty());
    return 0;
}
