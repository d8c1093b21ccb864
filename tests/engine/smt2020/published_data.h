// The published SMT2020 data sets, read once per test program from the shared folder beside
// the repository. They are not ours and never copied into the tree; tests that need them skip
// when the folder is absent.
#pragma once

#include "testbed_readers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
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

} // namespace corvex::smt2020

// Declares `testbed` as the data set, or skips the test saying where it was looked for.
#define READ_PUBLISHED_OR_SKIP(testbed, data_set)                                                  \
    const ::corvex::smt2020::Testbed* testbed = ::corvex::smt2020::publishedTestbed(data_set);     \
    if (testbed == nullptr)                                                                        \
    GTEST_SKIP() << "skipped: the SMT2020 data set " << data_set << " is not in "                  \
                 << ::corvex::smt2020::publishedFolder(data_set)                                   \
                 << " (download it from the testbed's page at the FernUniversitaet in Hagen)"
