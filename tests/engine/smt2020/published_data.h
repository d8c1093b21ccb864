// The published SMT2020 data sets, read once per test program from the shared folder beside
// the repository. They are not ours and never copied into the tree; tests that need them skip
// when the folder is absent.
#pragma once

#include "testbed_readers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <string>

namespace corvex::smt2020 {

inline std::string publishedFolder(const std::string& data_set) {
    return std::string(SMT2020_DATA_DIR) + "/" + data_set;
}

// The data set, or nullptr when its folder is absent.
inline const Testbed* publishedTestbed(const std::string& data_set) {
    static std::map<std::string, std::unique_ptr<Testbed>> read;
    auto& slot = read[data_set];
    if (!slot && std::filesystem::is_directory(publishedFolder(data_set)))
        slot = std::make_unique<Testbed>(readTestbed(publishedFolder(data_set)));
    return slot.get();
}

// The paper's Table IV (LV/HM): availability and the preventive maintenance's share of all
// downtime per area, in percent. The table gives the three metrology areas together, their
// maintenance share as "about 90".
struct AreaCase {
    const char* area;
    double availability_percent;
    double maintenance_share_percent;
};

inline void PrintTo(const AreaCase& c, std::ostream* out) {
    *out << c.area << ", " << c.availability_percent << " % / " << c.maintenance_share_percent
         << " %";
}

inline constexpr AreaCase kPaperTableIV[] = {
    {"Dielectric", 80.4, 71.4}, {"Diffusion", 92.5, 80.6}, {"Dry_Etch", 88.5, 80.4},
    {"Implant", 80.2, 70.8},    {"Litho", 86.4, 51.6},     {"Planar", 80.0, 90.3},
    {"TF", 85.2, 71.1},         {"Wet_Etch", 89.1, 80.5},  {"Def_Met", 96.5, 90.0},
    {"Litho_Met", 96.5, 90.0},  {"TF_Met", 96.5, 90.0}};

} // namespace corvex::smt2020

// Declares `testbed` as the data set, or skips the test saying where it was looked for.
#define READ_PUBLISHED_OR_SKIP(testbed, data_set)                                                  \
    const ::corvex::smt2020::Testbed* testbed = ::corvex::smt2020::publishedTestbed(data_set);     \
    if (testbed == nullptr)                                                                        \
    GTEST_SKIP() << "skipped: the SMT2020 data set " << data_set << " is not in "                  \
                 << ::corvex::smt2020::publishedFolder(data_set)                                   \
                 << " (download it from the testbed's page at the FernUniversitaet in Hagen)"
