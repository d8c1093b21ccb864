// Sequence-dependent setups: the setup states by number, the time to change a tool from one to
// another, and the minimum run of lots after a change.
#pragma once

#include "kernel/sim_time.h"
#include "models/smt2020/files/testbed.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace corvex::testbed {

constexpr int32_t kNoSetup = -1;

class SetupTable {
public:
    explicit SetupTable(const smt2020::Testbed& model);

    // kNoSetup for the empty name; names the model never mentions get a number of their own.
    int32_t id(std::string_view name);
    int32_t count() const { return static_cast<int32_t>(names_.size()); }
    const std::string& name(int32_t id) const { return names_.at(static_cast<std::size_t>(id)); }

    // Time to bring a tool in setup `from` into `to` for a step. No time when the step needs
    // none or the tool is in it already; else the step's own setup time when it has one, else
    // the matrix's change from `from`, else its change from any state, else none.
    Ticks changeTime(int32_t from, int32_t to, bool has_step_time, Ticks step_time) const {
        if (to == kNoSetup || from == to)
            return 0;
        if (has_step_time)
            return step_time;
        if (from != kNoSetup) {
            const Ticks t = matrix_[static_cast<std::size_t>(from) * names_.size() +
                                    static_cast<std::size_t>(to)];
            if (t >= 0)
                return t;
        }
        const Ticks any = from_any_[static_cast<std::size_t>(to)];
        return any >= 0 ? any : 0;
    }

    // Lots that run in `setup` after a change to it on a tool of `setup_group`; 0: none.
    int32_t minimumRun(int32_t setup_group, int32_t setup) const;

private:
    void grow();

    std::vector<std::string> names_;
    std::unordered_map<std::string, int32_t> ids_;
    std::vector<Ticks> matrix_;                      // count x count, -1: not given
    std::vector<Ticks> from_any_;                    // per target, -1: not given
    std::vector<std::vector<int32_t>> minimum_runs_; // per setup group, per setup
    std::vector<smt2020::SetupChange> changes_;
};

} // namespace corvex::testbed
