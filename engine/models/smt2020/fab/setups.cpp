/*
 * Numbers setup names in the order they are first seen and keeps change times in dense tables
 * indexed by those numbers. The constructor passes the names of steps, changes and minimum runs to
 * id(), and each new name makes grow() rebuild both tables from the stored changes.
 */
#include "models/smt2020/fab/setups.h"

namespace corvex::testbed {

// changes_ is filled before the body runs because grow() reads it from the first new name on.
SetupTable::SetupTable(const smt2020::Testbed& model) : changes_(model.setup_changes) {
    for (const smt2020::Route& route : model.routes)
        for (const smt2020::Step& step : route.steps)
            id(step.setup);
    for (const smt2020::SetupChange& change : model.setup_changes) {
        id(change.from);
        id(change.to);
    }
    minimum_runs_.resize(model.setup_groups.size());
    for (std::size_t g = 0; g < model.setup_groups.size(); ++g)
        for (const auto& run : model.setup_groups[g].minimum_runs) {
            const int32_t s = id(run.setup);
            auto& runs = minimum_runs_[g];
            // Each group's list reaches only to its highest setup named; minimumRun gives 0 beyond
            // it.
            if (static_cast<std::size_t>(s) >= runs.size())
                runs.resize(static_cast<std::size_t>(s) + 1, 0);
            runs[static_cast<std::size_t>(s)] = run.lots;
        }
}

int32_t SetupTable::id(std::string_view name) {
    if (name.empty())
        return kNoSetup;
    const std::string key(name);
    if (const auto it = ids_.find(key); it != ids_.end())
        return it->second;
    const auto s = static_cast<int32_t>(names_.size());
    names_.push_back(key);
    ids_.emplace(key, s);
    grow();
    return s;
}

// Rebuilds the dense tables for the current number of states; names are few (tens).
void SetupTable::grow() {
    const std::size_t n = names_.size();
    // A new state shifts the rows, so the matrix is refilled: the change from 1 to 2 sits at 1 * 3
    // + 2 = 5 with three states, at 6 with four.
    matrix_.assign(n * n, -1);
    from_any_.assign(n, -1);
    for (const smt2020::SetupChange& change : changes_) {
        // A name without a number yet is passed over; the rebuild after its id() call picks the
        // change up.
        const auto to_it = ids_.find(change.to);
        if (to_it == ids_.end())
            continue;
        const auto to = static_cast<std::size_t>(to_it->second);
        if (change.from.empty()) {
            from_any_[to] = change.time;
        } else if (const auto from_it = ids_.find(change.from); from_it != ids_.end()) {
            matrix_[static_cast<std::size_t>(from_it->second) * n + to] = change.time;
        }
    }
}

int32_t SetupTable::minimumRun(int32_t setup_group, int32_t setup) const {
    if (setup_group < 0 || setup == kNoSetup ||
        static_cast<std::size_t>(setup_group) >= minimum_runs_.size())
        return 0;
    const auto& runs = minimum_runs_[static_cast<std::size_t>(setup_group)];
    return static_cast<std::size_t>(setup) < runs.size() ? runs[static_cast<std::size_t>(setup)]
                                                         : 0;
}

} // namespace corvex::testbed
