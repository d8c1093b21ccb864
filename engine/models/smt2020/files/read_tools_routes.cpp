// tool.txt.1l, the route files, setup.txt and setupgrp.txt.
#include "models/common/limits.h"
#include "testbed_readers.h"

namespace corvex::smt2020 {
namespace {

constexpr int32_t kMaxLotsPerSetupRun = 1000000;

// Splits the field at each ';' and keeps the order of the words: "rank_HP;rank_FIFO" gives
// HotLots, then Fifo. An empty field gives an empty list.
std::vector<ToolGroup::Rank> ranking(const TableRow& row, int column) {
    std::vector<ToolGroup::Rank> ranks;
    std::string_view rest = row.text(column);
    while (!rest.empty()) {
        const auto semicolon = rest.find(';');
        ranks.push_back(row.word<ToolGroup::Rank>(column, rest.substr(0, semicolon),
                                                  {{"rank_HP", ToolGroup::Rank::HotLots},
                                                   {"rank_RSETUP", ToolGroup::Rank::SameSetup},
                                                   {"rank_CR", ToolGroup::Rank::CriticalRatio},
                                                   {"rank_FIFO", ToolGroup::Rank::Fifo}}));
        // Without a further ';' the rest becomes empty and the loop ends. A ';' at the very end
        // does the same, so it adds no empty word.
        rest = semicolon == std::string_view::npos ? "" : rest.substr(semicolon + 1);
    }
    return ranks;
}

} // namespace

// CURSETUP may be empty but NEWSETUP may not, so a change can start from no named setup but must
// lead to a named one.
std::vector<SetupChange> readSetupChanges(std::string_view text, const std::string& file) {
    enum { kFrom, kTo, kTime, kUnits };
    const Table table(text, file, {"CURSETUP", "NEWSETUP", "STIME", "STUNITS"});
    std::vector<SetupChange> changes;
    NameIndex seen;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const TableRow row = table.row(i);
        SetupChange change;
        change.from = std::string(row.text(kFrom));
        change.to = std::string(row.required(kTo));
        change.time = row.duration(kTime, kUnits);
        // The pair is ordered: A to B and B to A are two changes, each with its own time. The TAB
        // keeps the two names apart within the key.
        if (!seen.emplace(change.from + '\t' + change.to, 0).second)
            row.fail(kTo, "the change from " + TableRow::quoted(change.from) + " to " +
                              TableRow::quoted(change.to) + " is given twice");
        changes.push_back(std::move(change));
    }
    return changes;
}

// Collects the setups of each group from consecutive lines. Rows (G1, A), (empty, B), (G2, C) give
// G1 with A and B, and G2 with C.
std::vector<SetupGroup> readSetupGroups(std::string_view text, const std::string& file) {
    enum { kGroup, kSetup, kMinimumRun };
    const Table table(text, file, {"SETUPGRP", "SETUP", "MINRUN"});
    std::vector<SetupGroup> groups;
    NameIndex index;
    // Index of the group that lines without a name continue; -1 until a first name has been read.
    int32_t current = -1;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const TableRow row = table.row(i);
        // A group's name stands on its first line only; the lines below continue it.
        if (!row.text(kGroup).empty()) {
            // The index stored is the place the new group is about to take, so it must be worked
            // out before the push. A name seen before yields its old entry, and the lines that
            // follow add to that group instead of starting a second one.
            const auto [it, added] =
                index.emplace(row.text(kGroup), static_cast<int32_t>(groups.size()));
            if (added)
                groups.push_back({std::string(row.text(kGroup)), {}});
            current = it->second;
        } else if (current < 0) {
            row.fail(kGroup, "missing; the first line must name its group");
        }
        // current is a valid index here: either a name on this line set it, or an earlier line did
        // and the check above let it pass.
        groups[static_cast<std::size_t>(current)].minimum_runs.push_back(
            {std::string(row.required(kSetup)), row.whole(kMinimumRun, 1, kMaxLotsPerSetupRun)});
    }
    return groups;
}

// Gives one group per row, in file order. Steps and attachments refer to a group by this position,
// so the order must not change once they have been read.
std::vector<ToolGroup> readToolGroups(std::string_view text, const std::string& file,
                                      const std::vector<SetupGroup>& setup_groups) {
    enum {
        kName,
        kArea,
        kLocation,
        kTools,
        kRule,
        kRanking,
        kWake,
        kBatchCriterion,
        kBatchUnit,
        kCapacity,
        kLoad,
        kLoadUnits,
        kUnload,
        kUnloadUnits,
        kSetupGroup
    };
    const Table table(text, file,
                      {"STNFAM", "STNGRP", "STNFAMLOC", "STNQTY", "RULE", "FWLRANK", "WAKERESRANK",
                       "BATCHCRITF", "BATCHPER", "STNCAP", "LTIME", "LTUNITS", "ULTIME", "ULTUNITS",
                       "SETUPGRP"});
    if (table.size() > static_cast<std::size_t>(kMaxToolsets))
        table.fail(1, "more than " + std::to_string(kMaxToolsets) + " tool groups");
    const NameIndex setup_group_index = indexByName(setup_groups);
    std::vector<ToolGroup> groups;
    NameIndex names;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const TableRow row = table.row(i);
        ToolGroup g;
        g.name = row.newName(kName, names, static_cast<int32_t>(i));
        g.area = std::string(row.required(kArea));
        g.location = std::string(row.required(kLocation));
        // At least one tool is required, as downtimeByArea divides by the tool count.
        g.tools = row.whole(kTools, 1, kMaxMachinesPerToolset);
        g.rule =
            row.choice<ToolGroup::Rule>(kRule, {{"rule_HotLotFIRST", ToolGroup::Rule::HotLotFirst},
                                                {"rule_LSSU", ToolGroup::Rule::LeastSetupFirst}});
        g.ranking = ranking(row, kRanking);
        g.wake_least_setup = row.choice<bool>(kWake, {{"", false}, {"wake_LeastSetupTime", true}});
        g.batch_same_step =
            row.choice<bool>(kBatchCriterion, {{"", false}, {"crit_sameroutestep", true}});
        // Batch sizes are wafers ("piece"), the only unit the data sets use.
        row.choice<int>(kBatchUnit, {{"", 0}, {"piece", 0}});
        // An empty field or 1 means not cascading, 2 means cascading. The number is read only when
        // the field is filled. readStep accepts part and batch intervals only for cascading
        // groups.
        g.cascading = !row.text(kCapacity).empty() && row.whole(kCapacity, 1, 2) == 2;
        // The unit is looked at only together with a time; with an empty time the group keeps the
        // default of its type. Unloading and the setup group below work the same way.
        if (!row.text(kLoad).empty())
            g.load = row.duration(kLoad, kLoadUnits);
        if (!row.text(kUnload).empty())
            g.unload = row.duration(kUnload, kUnloadUnits);
        if (!row.text(kSetupGroup).empty())
            g.setup_group = row.lookup(kSetupGroup, setup_group_index, "setup group");
        groups.push_back(std::move(g));
    }
    if (groups.empty())
        table.fail(2, "no tool groups");
    return groups;
}

namespace {

// Positions in the column list that readRoute gives to Table; a name added or moved here must be
// added or moved there as well. The enum stands outside readRoute because readStep and
// readStepReferences use it too.
enum RouteColumn {
    kRoute,
    kStep,
    kDescription,
    kToolGroup,
    kKind,
    kTime,
    kSpread,
    kUnits,
    kPer,
    kBatchMin,
    kBatchMax,
    kSetup,
    kWhen,
    kSetupTime,
    kSetupUnits,
    kSameTool,
    kForStep,
    kBatchInterval,
    kBatchIntervalUnits,
    kPieceInterval,
    kPieceIntervalUnits,
    kReworkStep,
    kRework,
    kReworkType,
    kStepPercent,
    kLimitStep,
    kLimit,
    kLimitUnits
};

// The step number in `column` as an index: after the step at `from` when `later`, else
// before it; 0 for an empty field.
int32_t stepReference(const TableRow& row, int column, int32_t from, bool later,
                      std::size_t steps) {
    const int32_t number = row.whole(column, 1, static_cast<int32_t>(steps));
    // Compares as indices, and a step may not name itself. From index 4, which is step 5, a later
    // reference must be at least 6 and an earlier one at most 4.
    if (later ? number - 1 <= from : number - 1 >= from)
        row.fail(column, "step " + std::to_string(number) + " is not " +
                             (later ? "after" : "before") + " this step");
    return number - 1;
}

// Fills in everything that a row can tell without the rest of the route. Columns that name other
// steps are left to readStepReferences, which runs once all steps exist.
Step readStep(const TableRow& row, const NameIndex& group_index,
              const std::vector<ToolGroup>& groups) {
    Step s;
    s.name = std::string(row.text(kDescription));
    s.tool_group = row.lookup(kToolGroup, group_index, "tool group of tool.txt.1l");
    const ToolGroup& group = groups[static_cast<std::size_t>(s.tool_group)];
    s.process = row.timeSpec(kKind, kTime, kSpread, kUnits);
    s.per = row.choice<Step::Per>(kPer, {{"per_piece", Step::Per::Piece},
                                         {"per_lot", Step::Per::Lot},
                                         {"per_batch", Step::Per::Batch}});
    if (s.per == Step::Per::Batch) {
        // The minimum must be read first, as it is the lower bound for the maximum; a batch can
        // therefore never have a maximum below its minimum.
        s.batch_min_wafers = row.whole(kBatchMin, 1, kMaxWafers);
        s.batch_max_wafers = row.whole(kBatchMax, s.batch_min_wafers, kMaxWafers);
    } else {
        // A batch size on another kind of step is reported instead of being ignored, since it
        // would have no effect.
        for (int column : {kBatchMin, kBatchMax})
            if (!row.text(column).empty())
                row.fail(column, "batch sizes belong to per_batch steps only");
    }
    s.setup = std::string(row.text(kSetup));
    // WHEN is checked only if there is a setup; the single word accepted leaves nothing to store.
    if (!s.setup.empty())
        row.choice<int>(kWhen, {{"need", 0}});
    if (!row.text(kSetupTime).empty()) {
        if (s.setup.empty())
            row.fail(kSetupTime, "a setup time needs the SETUP it changes to");
        // Tells a step with a setup time of its own from one without, which setup_time alone could
        // not do if the time given is 0.
        s.has_setup_time = true;
        s.setup_time = row.duration(kSetupTime, kSetupUnits);
    }
    const bool piece_interval = !row.text(kPieceInterval).empty();
    const bool batch_interval = !row.text(kBatchInterval).empty();
    // Both intervals need a cascading group. If both fields are filled, the message points to the
    // part interval. No step can end up with both, as one needs per_piece and the other per_lot.
    if ((piece_interval || batch_interval) && !group.cascading)
        row.fail(piece_interval ? kPieceInterval : kBatchInterval,
                 "tool group " + group.name + " is not cascading (STNCAP)");
    if (piece_interval) {
        if (s.per != Step::Per::Piece)
            row.fail(kPieceInterval, "a part interval belongs to per_piece steps only");
        // meanProcessMinutes uses this as the gap between wafers: the first takes the full process
        // time, and each further one adds only the interval.
        s.piece_interval = row.duration(kPieceInterval, kPieceIntervalUnits);
    }
    if (batch_interval) {
        if (s.per != Step::Per::Lot)
            row.fail(kBatchInterval, "a batch interval belongs to per_lot steps only");
        s.batch_interval = row.duration(kBatchInterval, kBatchIntervalUnits);
    }
    // An empty field keeps the default of Step. The figure is a percentage, which doneShare in the
    // static figures turns into a share from 0 to 1.
    if (!row.text(kStepPercent).empty())
        s.step_percent = row.number(kStepPercent, 0, 100);
    return s;
}

// Rework, dedication and time limits name other steps, also later ones.
void readStepReferences(const TableRow& row, std::vector<Step>& steps, int32_t index) {
    // The vector must already hold the whole route, as the check on the dedicated step reads
    // another element. It does not grow here, so the reference stays valid.
    Step& s = steps[static_cast<std::size_t>(index)];
    // Either field being filled brings in the whole group, so a percentage or a step number is not
    // silently dropped when it stands alone. Rework leads back to an earlier step.
    if (!row.text(kRework).empty() || !row.text(kReworkStep).empty()) {
        s.rework_step = stepReference(row, kReworkStep, index, false, steps.size());
        s.rework_percent = row.number(kRework, 0, 100);
        row.choice<int>(kReworkType, {{"lot", 0}});
    }
    if (row.choice<bool>(kSameTool, {{"", false}, {"no", false}, {"yes", true}})) {
        // The reference points forward: this step names the later one that is to use the same
        // tool. That is possible only if both run on the same tool group, hence the check below,
        // which adds 1 to show the number as the file has it.
        s.dedicated_step = stepReference(row, kForStep, index, true, steps.size());
        if (steps[static_cast<std::size_t>(s.dedicated_step)].tool_group != s.tool_group)
            row.fail(kForStep, "step " + std::to_string(s.dedicated_step + 1) +
                                   " runs on another tool group");
    }
    if (!row.text(kLimitStep).empty()) {
        // The limit belongs to the step where it is written and names a later step as its end.
        s.time_limit_step = stepReference(row, kLimitStep, index, true, steps.size());
        s.time_limit = row.duration(kLimit, kLimitUnits);
    }
}

} // namespace

// Builds a route in two passes over the table: the first creates the steps, the second links them.
// tool_groups must be the final list, as each step keeps an index into it.
Route readRoute(std::string_view text, const std::string& file,
                const std::vector<ToolGroup>& tool_groups) {
    const Table table(text, file,
                      {"ROUTE",        "STEP",    "DESC",          "STNFAM",        "PDIST",
                       "PTIME",        "PTIME2",  "PTUNITS",       "PTPER",         "BATCHMN",
                       "BATCHMX",      "SETUP",   "WHEN",          "STIME",         "STUNITS",
                       "SVESTN",       "FORSTEP", "BatchInterval", "BatchIntUnits", "PartInterval",
                       "PartIntUnits", "RWKSTEP", "REWORK",        "RWKTYPE",       "StepPercent",
                       "STEP_CQT",     "CQT",     "CQTUNITS"});
    if (table.size() == 0)
        table.fail(2, "a route needs at least one step");
    // Checked before any row is read, so the later conversions of row numbers to int32_t stay in
    // range.
    if (table.size() > static_cast<std::size_t>(kMaxSteps))
        table.fail(1, "more than " + std::to_string(kMaxSteps) + " steps");
    const NameIndex group_index = indexByName(tool_groups);
    Route route;
    route.file = file;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const TableRow row = table.row(i);
        // The first row sets the route's name and the others must repeat it, so a file holds
        // exactly one route.
        if (i == 0)
            route.name = std::string(row.required(kRoute));
        else if (row.text(kRoute) != route.name)
            row.fail(kRoute, "every step must name route " + TableRow::quoted(route.name));
        // Forces step number and index to differ by exactly 1. stepReference and readWip rely on
        // this when they subtract 1 instead of searching for the step.
        if (row.whole(kStep, 1, kMaxSteps) != static_cast<int32_t>(i + 1))
            row.fail(kStep, "steps must be numbered 1, 2, 3 ... in order; expected " +
                                std::to_string(i + 1));
        route.steps.push_back(readStep(row, group_index, tool_groups));
    }
    // This cannot be merged into the loop above: a step may name a later one, whose tool group is
    // known only after all rows have been read.
    for (std::size_t i = 0; i < table.size(); ++i)
        readStepReferences(table.row(i), route.steps, static_cast<int32_t>(i));
    return route;
}

} // namespace corvex::smt2020
