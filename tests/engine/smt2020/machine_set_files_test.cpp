// The machine-set and limits files written for a testbed, read back the way the engine and
// the front end's optimiser read them.
#include "machine_set_files.h"
#include "mini_data_set.h"
#include "models/common/model_files.h"
#include "published_data.h"
#include "testbed_readers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace corvex::smt2020 {
namespace {

// Renders a testbed as a machine-set file and a tool-count limits file, then reads the text back
// with parseMachineSet and records and compares it with the testbed's tool groups. The small
// testbed is read from a temporary folder that is gone once miniTestbed returns, so the tests work
// on the parsed data alone. The fixture tests go through writeMachineSetFiles and look at what
// ends up on disk: which files are written, which are kept and which names are refused.
Testbed miniTestbed() {
    const DataSetFolder folder(miniDataSet());
    return readTestbed(folder.path());
}

// The fields of every record line (from line 4), as the optimiser splits them at TABs.
std::vector<std::vector<std::string>> records(const std::string& text) {
    std::vector<std::vector<std::string>> lines;
    std::istringstream in(text);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        // getline removes the line feed only, so the carriage return must still be there. The
        // header lines are checked too, although they are not returned.
        EXPECT_FALSE(line.empty() || line.back() != '\r') << "line " << number + 1;
        EXPECT_LE(line.size(), 256u) << "line " << number + 1; // 255 characters and the CR
        if (++number < 4)
            continue;
        std::vector<std::string> fields;
        // Cuts off the carriage return, which would otherwise stick to the last field.
        std::istringstream split(line.substr(0, line.size() - 1));
        for (std::string field; std::getline(split, field, '\t');)
            fields.push_back(field);
        lines.push_back(fields);
    }
    return lines;
}

// Binary mode keeps the carriage returns, so the comparison with the generated text is byte for
// byte.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(MachineSetFiles, MachineSetReadsBackAsTheEngineReadsIt) {
    const Testbed testbed = miniTestbed();
    const auto toolsets = parseMachineSet(machineSetText(testbed), "mini.mset");
    ASSERT_EQ(toolsets.size(), testbed.tool_groups.size());
    for (std::size_t i = 0; i < toolsets.size(); ++i) {
        EXPECT_EQ(toolsets[i].name, testbed.tool_groups[i].name);
        EXPECT_EQ(toolsets[i].machines, testbed.tool_groups[i].tools);
        EXPECT_EQ(toolsets[i].dispatch_type, 0);
        EXPECT_EQ(toolsets[i].mean_time_between_failures, 0);
    }
}

TEST(MachineSetFiles, LimitsLetToolsVaryAndKeepWaitingPlaces) {
    const auto lines = records(toolCountLimitsText(miniTestbed()));
    ASSERT_EQ(lines.size(), 4u);
    // name, minimum, maximum, start count, price
    EXPECT_EQ(lines[0], (std::vector<std::string>{"Furnace_1", "1", "6", "3", "1000000"}));
    EXPECT_EQ(lines[2], (std::vector<std::string>{"Implant_2", "1", "2", "1", "1000000"}));
    EXPECT_EQ(lines[3], (std::vector<std::string>{"Delay_1", "50", "50", "50", "0"}));
}

TEST(MachineSetFiles, PublishedDataSetsGiveOneLinePerToolGroup) {
    for (const char* name : {"SMT2020_LVHM", "SMT2020_HVLM"}) {
        SCOPED_TRACE(name);
        READ_PUBLISHED_OR_SKIP(testbed, name);
        const auto toolsets = parseMachineSet(machineSetText(*testbed), "published.mset");
        const auto limits = records(toolCountLimitsText(*testbed));
        ASSERT_EQ(toolsets.size(), 106u);
        ASSERT_EQ(limits.size(), 106u);
        for (std::size_t i = 0; i < toolsets.size(); ++i) {
            // Field 3 is the start count, which has to equal the machine count in the other file.
            EXPECT_EQ(std::to_string(toolsets[i].machines), limits[i][3]);
            EXPECT_LE(std::stoi(limits[i][2]), 999);
        }
    }
}

class MachineSetFolder : public testing::Test {
protected:
    DataSetFolder folder{{}};
    std::filesystem::path path(const char* name) const {
        return std::filesystem::path(folder.path()) / name;
    }
};

TEST_F(MachineSetFolder, WritesBothFilesOnce) {
    const Testbed testbed = miniTestbed();
    const auto written = writeMachineSetFiles(testbed, folder.path(), "mini");
    EXPECT_EQ(written,
              (std::vector<std::string>{path("mini.mset").string(), path("mini.opti").string()}));
    EXPECT_EQ(readFile(path("mini.mset")), machineSetText(testbed));
    EXPECT_EQ(readFile(path("mini.opti")), toolCountLimitsText(testbed));
    // No partly written file may be left beside the finished one.
    EXPECT_FALSE(std::filesystem::exists(path("mini.mset.part")));
}

// A user's edited counts override the testbed's, so they must survive a second writing.
TEST_F(MachineSetFolder, KeepsFilesThatExist) {
    std::ofstream(path("mini.mset")) << "edited";
    const auto written = writeMachineSetFiles(miniTestbed(), folder.path(), "mini");
    // The returned list names only what was written, so the file that was kept is not in it.
    EXPECT_EQ(written, std::vector<std::string>{path("mini.opti").string()});
    EXPECT_EQ(readFile(path("mini.mset")), "edited");
}

TEST_F(MachineSetFolder, RefusesNamesTheOptimiserCannotPair) {
    const Testbed testbed = miniTestbed();
    // An empty name, one with a dot and ones with a path separator are refused.
    for (const char* name : {"", "mini.v2", "../mini", "a/b"}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(writeMachineSetFiles(testbed, folder.path(), name), TestbedError);
    }
    EXPECT_THROW(writeMachineSetFiles(testbed, path("absent").string(), "mini"), TestbedError);
    // Refusal has to come before anything is written, and the absent folder must not be created
    // either.
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

} // namespace
} // namespace corvex::smt2020
