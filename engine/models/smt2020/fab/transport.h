// Moves between the locations of two tool groups, from fromto.txt. A move the file does not
// list takes no time (into and out of the delay places).
#pragma once

#include "kernel/random.h"
#include "models/smt2020/files/testbed.h"

#include <vector>

namespace corvex::testbed {

class TransportTable {
public:
    TransportTable(const smt2020::Testbed& model, bool whole_width, bool enabled);

    Ticks sample(int32_t from_group, int32_t to_group, RandomStream& rng) const {
        const Distribution& d = moves_[static_cast<std::size_t>(
            location_[static_cast<std::size_t>(from_group)] * locations_ +
            location_[static_cast<std::size_t>(to_group)])];
        return d.kind == Distribution::Kind::Constant ? d.a : d.sample(rng);
    }
    double meanMinutes(int32_t from_group, int32_t to_group) const {
        return moves_[static_cast<std::size_t>(location_[static_cast<std::size_t>(from_group)] *
                                                   locations_ +
                                               location_[static_cast<std::size_t>(to_group)])]
                   .mean() /
               kTicksPerMinute;
    }

private:
    int32_t locations_ = 0;
    std::vector<int32_t> location_;   // per tool group
    std::vector<Distribution> moves_; // locations x locations
};

} // namespace corvex::testbed
