/*
 * Checks the optimiser's files from both ends: the machine-set and limits texts it reads, and the
 * data file and log it writes. Parsing and formatting are tested on strings in memory, with
 * applyLimits joining the two inputs into the toolset tables. The tests that need real files use a
 * fixture that gives each of them a fresh temporary folder. Expected texts are compared byte for
 * byte, so column widths and CR LF line ends are part of what is fixed here.
 */
#include "optimiser_files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// Binary mode keeps CR LF as two characters on platforms that would otherwise translate it, which
// the byte comparisons depend on. A file that cannot be opened gives an empty string, not an
// error.
std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A file in the layout both input files share, with CR LF line ends.
std::string inputFile(const std::string& count, const std::vector<std::string>& lines) {
    std::string text = "heading\r\n" + count + "\r\nname\tfields\t\r\n";
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

// The cases also fix what is tolerated: blanks before a number, a last line without a line end,
// and anything at all after the announced lines. The limit of 255 characters counts the whole line
// without its line end: "a", tab, "3", tab and 251 more characters just fit.
TEST(MachineSetFileTest, ReadsFieldTwoOfEveryAnnouncedLine) {
    struct Case {
        const char* name;
        std::string content;
        std::vector<int32_t> counts;
    } cases[] = {
        {"CR LF", inputFile("3", {"clean\t6\t0\t", "etch\t4\t1\t", "test\t2\t"}), {6, 4, 2}},
        {"LF and no line end at the end", "h\n2\nh\na\t1\tx\nb\t7\t", {1, 7}},
        {"blanks around the count", inputFile("  2 ", {"a\t1\t", "b\t 2\t"}), {1, 2}},
        {"lines beyond the count are not read", inputFile("1", {"a\t5\t", "b\tjunk"}), {5}},
        {"character 26 ends the file", inputFile("1", {"a\t5\t"}) + "\x1a" + "b\tjunk\r\n", {5}},
        {"no toolsets", inputFile("0", {}), {}},
        {"a line of 255 characters", inputFile("1", {"a\t3\t" + std::string(251, 'x')}), {3}},
        {"a long comment after the announced lines",
         inputFile("1", {"a\t5\t", "# " + std::string(400, 'x')}),
         {5}},
    };
    // The character after "\x1a" stands in a literal of its own because b is a hex digit and would
    // otherwise be read as part of the escape.
    for (const Case& c : cases) {
        const auto result = simspec::readMachineSet(c.content, "mach_dat.mset");
        ASSERT_TRUE(result.value) << c.name << ": " << result.error;
        EXPECT_EQ(*result.value, c.counts) << c.name;
    }
}

TEST(InputFilesTest, RefuseWhatTheTablesCannotHold) {
    // Every line has its five fields and tabs, so the count of 257 is the only thing that can be
    // refused.
    const std::vector<std::string> lines257(257, "t\t1\t1\t1\t1\t");
    struct Case {
        const char* name;
        std::string content;
        // Selects the reader. The limits reader needs tabs after fields 2 to 5, the machine-set
        // reader only after field 2, so a line can be good for one and refused by the other.
        bool limitsFile;
        const char* message;
    } cases[] = {
        {"a line over 255 characters", inputFile("1", {"a\t3\t" + std::string(252, 'x')}), false,
         "f, line 4: the line holds 256 characters"},
        {"a long heading", std::string(256, 'h') + "\r\n1\r\n", true, "f, line 1:"},
        {"more than 256 toolsets", inputFile("257", lines257), true,
         "f, line 2: the toolset count 257 is outside 0 to 256"},
        {"a negative count", inputFile("-1", {}), false, "the toolset count -1"},
        {"fewer lines than announced", inputFile("3", {"a\t1\t", "b\t1\t"}), false,
         "announces 3 toolsets in line 2 but holds 2"},
        {"no count line", "heading only\r\n", true, "f ends before its toolset count"},
        {"a count that is no number", inputFile("x3", {}), false,
         "f, line 2: 'x3' is not a valid integer value"},
        {"field 2 without its tab", inputFile("1", {"a\t6"}), false,
         "f, line 4: field 2 is not followed by a tab"},
        {"field 5 without its tab", inputFile("1", {"a\t1\t2\t3\t4"}), true,
         "f, line 4: field 5 is not followed by a tab"},
        {"a field that is no number", inputFile("2", {"a\t1\t2\t3\t4\t", "b\t1\t2\t3\t4.5\t"}),
         true, "f, line 5: '4.5' is not a valid integer value"},
        {"a negative count in the limits", inputFile("1", {"a\t1\t-2\t3\t4\t"}), true,
         "f, line 4: a machine count below 0"},
        {"a maximum above what the engine takes", inputFile("1", {"a\t1\t1000\t3\t4\t"}), true,
         "f, line 4: a machine count above 999"},
        {"a start above what the engine takes", inputFile("1", {"a\t1\t0\t1200\t4\t"}), true,
         "f, line 4: a machine count above 999"},
        {"a long line among the announced ones", inputFile("2", {std::string(300, 'x'), "b\t1\t"}),
         false, "f, line 4: the line holds 300 characters"},
    };
    for (const Case& c : cases) {
        // Both calls pass "f" as the file name, which is why the messages start with it. The two
        // result types differ, so only their error texts are brought together here.
        const std::string error = c.limitsFile ? simspec::readLimits(c.content, "f").error
                                               : simspec::readMachineSet(c.content, "f").error;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
    }
}

TEST(MachineSetFileTest, NamesAreFieldOneOfEveryAnnouncedLine) {
    const auto result = simspec::readMachineSetNames(
        inputFile("3", {"clean\t6\t0\t", "Delay_32\t400\t", "\t2\t", "extra\t1\t"}), "m");
    ASSERT_TRUE(result.value) << result.error;
    EXPECT_EQ(*result.value, (std::vector<std::string>{"clean", "Delay_32", ""}));
    // Two toolsets are announced and one is present, so there is no value at all rather than a
    // shorter list.
    EXPECT_FALSE(simspec::readMachineSetNames(inputFile("2", {"a\t1\t"}), "m").value);
}

// The fields after the name are minimum, maximum, start and price, in that order. A sixth field is
// ignored, and a price may be negative although the machine counts may not.
TEST(LimitsFileTest, ReadsFieldsTwoToFive) {
    const auto result = simspec::readLimits(
        inputFile("2", {"clean\t1\t9\t6\t1500000\t", "test\t0\t0\t0\t-7\textra\t"}), "opti");
    ASSERT_TRUE(result.value) << result.error;
    ASSERT_EQ(result.value->size(), 2u);
    const simspec::ToolsetLimits& first = (*result.value)[0];
    EXPECT_EQ(first.minimum, 1);
    EXPECT_EQ(first.maximum, 9);
    EXPECT_EQ(first.start, 6);
    EXPECT_EQ(first.price, 1500000);
    EXPECT_EQ((*result.value)[1].price, -7);
}

// Zeros are filled first and the clamps follow: the maximum is raised to the minimum, then the
// start is brought between them. With limits 2, 0, 0 and a model count of 1, the maximum becomes 1
// and is raised to 2, and the start of 1 is raised to 2 as well. Clamping before filling would
// leave that start below its minimum.
TEST(LimitsFileTest, DefaultsAndClampsApplyInTheirOrder) {
    struct Case {
        const char* name;
        simspec::ToolsetLimits limits;
        std::optional<int32_t> modelCount; // none: beyond the machine-set file's lines
        int32_t minimum, maximum, start;
    } cases[] = {
        {"as given", {1, 9, 4, 10}, 6, 1, 9, 4},
        {"zeros take the model's count", {0, 0, 0, 10}, 5, 1, 5, 5},
        {"a maximum below the minimum becomes the minimum", {2, 0, 0, 10}, 1, 2, 2, 2},
        {"the model's count is lowered to the maximum", {1, 3, 0, 10}, 6, 1, 3, 3},
        {"the start is raised to the minimum", {3, 2, 1, 10}, 6, 3, 3, 3},
        {"beyond the machine-set file the model's count is 0",
         {0, 0, 0, 10},
         std::nullopt,
         1,
         1,
         1},
    };
    std::vector<simspec::ToolsetLimits> limits;
    std::vector<int32_t> model;
    for (const Case& c : cases) {
        limits.push_back(c.limits);
        // Counts are matched to limits by position, so a case without a model count has to stay
        // last. Anywhere else the counts after it would move up by one toolset.
        if (c.modelCount)
            model.push_back(*c.modelCount);
    }
    simspec::ToolsetTables tables;
    tables.clear();
    simspec::applyLimits(tables, limits, model);
    ASSERT_EQ(tables.count, static_cast<int32_t>(std::size(cases)));
    // Start, current and candidate must agree so that the first pass sets out from the start
    // vector. A last use of 100 stands until a run has supplied a real figure.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(tables.minimum[i], c.minimum) << c.name;
        EXPECT_EQ(tables.maximum[i], c.maximum) << c.name;
        EXPECT_EQ(tables.start[i], c.start) << c.name;
        EXPECT_EQ(tables.current[i], c.start) << c.name;
        EXPECT_EQ(tables.candidate[i], c.start) << c.name;
        EXPECT_EQ(tables.price[i], c.limits.price) << c.name;
        EXPECT_EQ(tables.lastUse[i], 100) << c.name;
    }
}

// Only dots in the file name count, so the one in the folder "v1.2" does not cut the path.
// Everything after the first dot goes, which turns "model.v2.mset" into "model.opti", and a name
// without a dot gets one.
TEST(LimitsFileTest, PathIsTheMachineSetNameCutAfterItsFirstDot) {
    struct Case {
        const char* machineSet;
        const char* limits;
    } cases[] = {
        {"/bin/IN/mach_dat.mset", "/bin/IN/mach_dat.opti"},
        {"/home/u/.local/v1.2/IN/mach_dat.mset", "/home/u/.local/v1.2/IN/mach_dat.opti"},
        {"/bin/IN/model.v2.mset", "/bin/IN/model.opti"},
        {"C:\\fab\\IN\\mach_dat.mset", "C:\\fab\\IN\\mach_dat.opti"},
        {"/bin/IN/machines", "/bin/IN/machines.opti"},
        {"mach.", "mach.opti"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(simspec::limitsFilePath(c.machineSet), c.limits);
}

// The fixed part is 5 + 10 + 4 * 8 = 47 characters, and three toolsets add 12 to make 59. Toolsets
// are numbered from 0, so the last of 256 is 255 and begins at 47 + 4 * 255.
TEST(DataFileTest, HeadingHoldsFiveTenFourTimesEightAndFourPerToolset) {
    const std::string heading = simspec::dataFileHeading(3);
    EXPECT_EQ(heading.size(), 59u);
    EXPECT_EQ(heading, "Iter. objective  wafers meanWIP  stdWIP  accept   0   1   2");
    EXPECT_EQ(simspec::dataFileHeading(0).size(), 47u);
    EXPECT_EQ(simspec::dataFileHeading(256).size(), 47u + 4 * 256);
    EXPECT_EQ(simspec::dataFileHeading(256).substr(47 + 4 * 255), " 255");
}

// The widths are minimums and no digit is ever cut off. A count of 1000 fills its four columns, so
// "   4" and "1000" run together as "   41000". The minus sign counts too: -1234567890 takes 11
// characters and pushes the rest of the line right by one.
TEST(DataFileTest, NumbersAreRightAlignedAndLongOnesShiftTheLine) {
    const std::vector<int32_t> counts{6, 4, 1000};
    struct Case {
        const char* name;
        simspec::DataRow row;
        const char* line;
    } cases[] = {
        {"ordinary",
         {1, 271689, 500, 12, 3, 1, counts},
         "    1    271689     500      12       3       1   6   41000"},
        {"a 10-digit objective fills its column",
         {12, -123456789, 0, 0, 0, 2, counts},
         "   12-123456789       0       0       0       2   6   41000"},
        {"an 11-digit objective shifts the rest",
         {123456, -1234567890, -5, 0, 0, 0, counts},
         "123456-1234567890      -5       0       0       0   6   41000"},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& field : simspec::dataRowFields(c.row))
            line += field;
        EXPECT_EQ(line, c.line) << c.name;
    }
}

class DataFileOnDisk : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name is part of the path, so tests of this fixture running side by side in
        // separate processes do not delete each other's files.
        folder = fs::temp_directory_path() /
                 ("simspec_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                  "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // An aborted run never reaches TearDown, so leftovers are removed here before the folder
        // is made again.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    fs::path folder;
};

TEST_F(DataFileOnDisk, EveryRowCanBeReadWhileTheFileIsOpen) {
    const fs::path path = folder / "fabdll_opt.data";
    {
        // The inner block closes this stream, so the old text is on disk before create() has to
        // replace it.
        std::ofstream old(path);
        old << "an earlier run's file, longer than the new one will be";
    }
    simspec::DataFile file;
    ASSERT_TRUE(file.create(path.string(), 2)) << file.error();
    const std::string heading = "Tool count optimization\r\n"
                                "Iter. objective  wafers meanWIP  stdWIP  accept   0   1\r\n";
    // Read back while the file is still open: this holds only if each write reaches the file at
    // once and does not wait in a buffer until close(). It also shows that nothing of the old text
    // is left.
    EXPECT_EQ(slurp(path), heading);
    const std::vector<int32_t> first{3, 5};
    ASSERT_TRUE(file.writeRow({1, 271689, 500, 40, 7, 1, first}));
    const std::string row1 = "    1    271689     500      40       7       1   3   5\r\n";
    EXPECT_EQ(slurp(path), heading + row1);
    const std::vector<int32_t> second{2, 5};
    ASSERT_TRUE(file.writeRow({2, 300000, 510, 41, 6, 1, second}));
    file.close();
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(slurp(path),
              heading + row1 + "    2    300000     510      41       6       1   2   5\r\n");
}

TEST_F(DataFileOnDisk, AFileThatCannotBeCreatedSaysWhy) {
    simspec::DataFile file;
    // The folder "missing" is never made, and create() is expected to fail rather than to make it.
    const fs::path path = folder / "missing" / "x_opt.data";
    EXPECT_FALSE(file.create(path.string(), 1));
    EXPECT_NE(file.error().find("Cannot create file \"" + path.string() + "\""), std::string::npos)
        << file.error();
    // After a failed create() a row is refused through the return value, so a caller may go on
    // without a file.
    EXPECT_FALSE(file.writeRow({1, 0, 0, 0, 0, 1, {}}));
}

// Most values are texts that appear in the log as given. Only the start vector and the warm-up
// time are numbers that the writer has to format.
simspec::LogInput logInput() {
    simspec::LogInput input;
    input.dateTime = "01/02/2024 13:14:15";
    input.iterations = "500";
    input.revenuePerWafer = "1000";
    input.depreciation = "2628000";
    input.iterationsDone = "37";
    input.totalTime = "01:02:03";
    input.annealing = "271000";
    input.minPercent = "25";
    input.midPercent = "40";
    input.maxPercent = "65";
    input.startVector = {6, 4, 12};
    input.simulationDuration = "100000";
    input.warmUpTime = 20000;
    input.commandLine = "-in_strt lot_sequence.strt -out fabdll -t 100000";
    return input;
}

// The console and the window write the log through one writer and read the input files through
// one reader, with the window's messages.
TEST_F(DataFileOnDisk, LogReplacesTheEarlierOneWholeAndInputsAreReadWhole) {
    const fs::path log = folder / "fabdll_opt.log";
    // The temporary stream closes at the end of this statement. Its 5000 characters are far more
    // than the new log, so an overwrite without truncation would leave x's at the end.
    std::ofstream(log) << std::string(5000, 'x');
    EXPECT_EQ(simspec::writeLogFile(log.string(), logInput()), "");
    EXPECT_EQ(slurp(log), simspec::logText(logInput()));
    // Exactly one entry means that the writer leaves no temporary or backup file beside the log.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    const fs::path nowhere = folder / "missing" / "x_opt.log";
    EXPECT_EQ(simspec::writeLogFile(nowhere.string(), logInput()),
              "Cannot write file \"" + nowhere.string() + "\". No such file or directory");

    EXPECT_EQ(simspec::readInputFile(log.string()).value, slurp(log));
    // A folder needs a message of its own, because on some platforms opening one succeeds and only
    // the reading fails.
    const struct {
        fs::path path;
        std::string why;
    } refused[] = {
        {folder / "mach_dat.mset", "No such file or directory"},
        {folder, "It is a folder, not a file."},
    };
    for (const auto& c : refused) {
        const auto read = simspec::readInputFile(c.path.string());
        EXPECT_FALSE(read.value);
        EXPECT_EQ(read.error, "Cannot open file \"" + c.path.string() + "\". " + c.why);
    }
}

// The labels are padded to 21 characters, so the values line up from column 22; the first line is
// a sentence and has no such column. Each count of the start vector is followed by a blank, the
// last one included.
TEST(LogTest, FourteenLinesWithValuesFromColumnTwentyTwo) {
    EXPECT_EQ(simspec::logText(logInput()),
              "Input data of optimization at 01/02/2024 13:14:15\r\n"
              "No. of iterations:   500\r\n"
              "Rev. per wafer:      1000\r\n"
              "Depreciation:        2628000\r\n"
              "Iterations done:     37\r\n"
              "Total optim. time:   01:02:03\r\n"
              "Annealing const.:    271000\r\n"
              "Min. percentage:     25\r\n"
              "Mid. percentage:     40\r\n"
              "Max. percentage:     65\r\n"
              "Start vector:        6 4 12 \r\n"
              "Simulation duration: 100000\r\n"
              "Usage time:          20000\r\n"
              "Corvex command line: -in_strt lot_sequence.strt -out fabdll -t 100000\r\n");
}

// The extra lines come after the complete plain log, with the annealing-only line first when both
// are set. Neither flag changes anything in the lines before them.
TEST(LogTest, CheckBoxesAddTheirLines) {
    struct Case {
        bool saOnly, constant;
        const char* tail;
    } cases[] = {
        {true, false, "Simulated annealing only.\r\n"},
        {false, true, "Constant annealing tmeperature.\r\n"},
        {true, true, "Simulated annealing only.\r\nConstant annealing tmeperature.\r\n"},
    };
    const std::string plain = simspec::logText(logInput());
    for (const Case& c : cases) {
        simspec::LogInput input = logInput();
        input.simulatedAnnealingOnly = c.saOnly;
        input.constantTemperature = c.constant;
        EXPECT_EQ(simspec::logText(input), plain + c.tail);
    }
}

} // namespace
