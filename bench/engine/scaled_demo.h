// The demo fab, and the demo fab repeated side by side, as the engine benchmarks run them.
#pragma once

#include "models/demo/fab.h"

#include <string>

namespace corvex_bench {

inline const std::string kDemo = CORVEX_DEMO_DIR;

inline corvex::Options demoOptions(bool plugin, int32_t total_minutes = 200000) {
    corvex::Options o;
    o.lot_start_file = "lot_sequence.strt";
    o.output_name = "bench";
    o.total_minutes = total_minutes;
    o.use_plugin = plugin;
    o.prio_list = plugin ? 1 : 0;
    return o;
}

inline std::string demoFile(const std::string& name) {
    return corvex::readModelFile(kDemo + "/" + name, name);
}

// The demo fab repeated `copies` times side by side: toolsets, routes and releases of copy k
// are those of the demo, shifted to their own toolsets and process numbers.
inline corvex::FabModel scaledDemo(int copies) {
    using namespace corvex;
    const auto toolsets = parseMachineSet(demoFile("mach_dat.mset"), "mach_dat.mset");
    const auto releases = parseLotStarts(demoFile("lot_sequence.strt"), "lot_sequence.strt");
    const auto count = static_cast<int32_t>(toolsets.size());
    FabModel model;
    for (int k = 0; k < copies; ++k) {
        for (ToolsetSpec t : toolsets) {
            t.name += '_'; // appended in two parts: GCC 12 -O3 misreads "_" + string as overlap
            t.name += std::to_string(k);
            model.toolsets.push_back(t);
        }
        for (int32_t process : {512, 513, 514}) {
            const std::string name = std::to_string(process) + ".rs";
            auto steps = parseRunSheet(demoFile(name), name, count);
            for (StepSpec& s : steps)
                s.toolset += k * count;
            model.routes.emplace_back(process + 1000 * k, steps);
        }
        for (ReleaseRule r : releases) {
            r.process += 1000 * k;
            r.product += 10 * k;
            model.releases.push_back(r);
        }
    }
    return model;
}

} // namespace corvex_bench
