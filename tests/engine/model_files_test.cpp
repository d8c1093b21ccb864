// The model-file readers: what they accept, and that every refusal names file, line and field.
#include "api/command_line.h"
#include "fab_files.h"
#include "models/common/model_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

using namespace corvex;
using corvex_test::modelFile;

// The parsers are handed the text itself; this name serves only to begin their error texts.
const std::string kMachineSet = "mach.mset";

TEST(ModelFiles, MachineSetRecordsWithCrLfAndExtraFields) {
    // Three lines come before the records: a heading, the record count and the field names. The
    // blanks around the count and the sixth field of the first record are extras the reader has to
    // put up with.
    const std::string text = "heading\r\n 2 \r\nfields\r\n"
                             "litho\t3\t1\t1000.5\t60\tcomment\t\r\n"
                             "etch\t1\t0\t0\t0\t\r\n";
    const auto toolsets = parseMachineSet(text, kMachineSet);
    ASSERT_EQ(toolsets.size(), 2u);
    EXPECT_EQ(toolsets[0].name, "litho");
    EXPECT_EQ(toolsets[0].machines, 3);
    EXPECT_EQ(toolsets[0].dispatch_type, 1);
    // Times are given in minutes and kept in ticks of a thousandth of a minute, so 1000.5 becomes
    // 1000500.
    EXPECT_EQ(toolsets[0].mean_time_between_failures, 1000500);
    EXPECT_EQ(toolsets[0].mean_time_to_repair, 60000);
    EXPECT_EQ(toolsets[1].mean_time_between_failures, 0);
}

TEST(ModelFiles, RunSheetAndLotStarts) {
    // The last argument is the number of toolsets, which bounds field 2: with 2 toolsets, a step
    // may name 0 or 1.
    const auto steps = parseRunSheet(
        modelFile({{"0", "1", "10", "0.25", "3"}, {"1", "0", "5", "0", "0"}}), "7.rs", 2);
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].toolset, 1);
    // Both times are turned into ticks, 10 minutes into 10000 and 0.25 into 250, while the scrap
    // rate stays the whole number it was.
    EXPECT_EQ(steps[0].per_lot, 10000);
    EXPECT_EQ(steps[0].per_wafer, 250);
    EXPECT_EQ(steps[0].scrap_per_mille, 3);

    const auto rules = parseLotStarts(
        modelFile({{"0", "120", "0", "7", "2", "25", "-1", "4", "2.5"}}), "starts.strt");
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_EQ(rules[0].interval, 120000);
    // A lot count of 0 is accepted here because the interval is above zero;
    // LotStartRefusesEndlessReleasesAtOneMoment covers the same count with an interval of 0.
    EXPECT_EQ(rules[0].lots, 0);
    EXPECT_EQ(rules[0].priority, -1);
    EXPECT_EQ(rules[0].attribute, 4);
    EXPECT_EQ(rules[0].flow_factor_x10, 25);
}

// One refused input for MachineSetRefuses. The text is a std::string so that it can hold a NUL
// byte, and what also becomes the name of the test.
struct BadFile {
    const char* what;
    std::string text;
    std::string expected; // start of the error text
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const BadFile& file, std::ostream* out) {
    *out << file.what;
}

class MachineSetRefuses : public testing::TestWithParam<BadFile> {};

// Runs once for each BadFile below. An exception of another type is not caught here and fails the
// test by itself.
TEST_P(MachineSetRefuses, WithFileLineAndField) {
    try {
        parseMachineSet(GetParam().text, kMachineSet);
        FAIL() << "accepted";
    } catch (const ModelFileError& e) {
        // Only the beginning is compared, so a case can pin the place of the error and leave the
        // rest of the wording open.
        EXPECT_EQ(std::string(e.what()).substr(0, GetParam().expected.size()), GetParam().expected)
            << e.what();
        // Messages::proc in loaded_engine.h takes a status text with an equals sign for a progress
        // report, so an error text holding one would be mistaken for progress if it were sent
        // there.
        EXPECT_EQ(std::string(e.what()).find('='), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(
    BadInput, MachineSetRefuses,
    testing::Values(
        BadFile{"empty file", "", "mach.mset line 2: record count missing"},
        BadFile{"count not a number", "h\nx\nh\n", "mach.mset line 2: record count 'x'"},
        BadFile{"no toolset", "h\n0\nh\n", "mach.mset line 2: a fab needs at least one"},
        BadFile{"too many toolsets", "h\n257\nh\n", "mach.mset line 2: record count 257"},
        BadFile{"fewer records than counted", "h\n2\nh\na\t1\t0\t0\t0\t\n",
                "mach.mset line 5: file ends after 1 records"},
        BadFile{"more records than counted", "h\n1\nh\na\t1\t0\t0\t0\t\nb\t1\t0\t0\t0\t\n",
                "mach.mset line 5: more records"},
        BadFile{"non-number", "h\n1\nh\na\tzwei\t0\t0\t0\t\n",
                "mach.mset line 4 field 2 (machine count): 'zwei' is not a whole number"},
        BadFile{"no machines", "h\n1\nh\na\t0\t0\t0\t0\t\n",
                "mach.mset line 4 field 2 (machine count): 0 is outside 1 to 999"},
        BadFile{"negative time", "h\n1\nh\na\t1\t0\t-5\t1\t\n",
                "mach.mset line 4 field 4 (mean time between failures): '-5' is negative"},
        BadFile{"time over the limit", "h\n1\nh\na\t1\t0\t1\t1000000000.5\t\n",
                "mach.mset line 4 field 5 (mean time to repair): '1000000000.5' is over the "
                "limit of 1000000000 minutes"},
        BadFile{"time in another notation", "h\n1\nh\na\t1\t0\t1e3\t1\t\n",
                "mach.mset line 4 field 4 (mean time between failures): '1e3' is not a number "
                "of minutes"},
        BadFile{"failures without repair time", "h\n1\nh\na\t1\t0\t100\t0\t\n",
                "mach.mset line 4 field 5 (mean time to repair)"},
        BadFile{"last field without TAB", "h\n1\nh\na\t1\t0\t0\t0\n",
                "mach.mset line 4 field 5 (mean time to repair): not followed by a TAB"},
        BadFile{"missing fields", "h\n1\nh\na\t1\t\n",
                "mach.mset line 4 field 3 (dispatch type): missing"},
        BadFile{"CR-only line ends", "h\r1\rh\ra\t1\t0\t0\t0\t\r",
                "mach.mset line 1: line ends with CR alone"},
        BadFile{"NUL byte", std::string("h\n1\nh\na\t1\0\t0\t0\t0\t\n", 19),
                "mach.mset line 4: contains a NUL byte"},
        BadFile{"overlong line", "h\n1\nh\n" + std::string(300, 'a') + "\t1\t0\t0\t0\t\n",
                "mach.mset line 4: longer than 255 characters"}),
    [](const testing::TestParamInfo<BadFile>& test) {
        // GoogleTest takes only letters, digits and underscores in these names, so "CR-only line
        // ends" becomes CR_only_line_ends. Two descriptions that differ only in other characters
        // would collide, and the names must be unique.
        std::string name = test.param.what;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

TEST(ModelFiles, RunSheetRefusals) {
    // Returns the error text, or "accepted" when nothing was thrown, so a failed comparison shows
    // what happened in either case.
    auto error = [](const std::string& text) {
        try {
            // With 3 toolsets the valid numbers are 0 to 2, which makes the 3 in the first case
            // the smallest one refused.
            parseRunSheet(text, "5.rs", 3);
        } catch (const ModelFileError& e) {
            return std::string(e.what());
        }
        return std::string("accepted");
    };
    EXPECT_EQ(error(modelFile({{"0", "3", "1", "0", "0"}})),
              "5.rs line 4 field 2 (toolset): 3 is outside 0 to 2");
    EXPECT_EQ(error(modelFile({{"1", "0", "1", "0", "0"}})),
              "5.rs line 4 field 1 (step number): steps must be numbered 0, 1, 2 ... in order; "
              "expected 0");
    // The text has no records at all, yet the error is about the count, so the limit is checked
    // before any record is looked for.
    EXPECT_EQ(error("h\n701\nh\n"), "5.rs line 2: record count 701 is over the limit of 700");
    // The first 39 characters are the file, line and field up to the blank after the colon; the
    // reason that follows is left open.
    EXPECT_EQ(error(modelFile({{"0", "0", "-1", "0", "0"}})).substr(0, 39),
              "5.rs line 4 field 3 (minutes per lot): ");
    EXPECT_EQ(error(modelFile({{"0", "0", "1", "0", "1001"}})),
              "5.rs line 4 field 5 (scrap per mille): 1001 is outside 0 to 1000");
}

TEST(ModelFiles, LotStartRefusesEndlessReleasesAtOneMoment) {
    try {
        // Interval and lot count are both 0. Since a count of 0 is refused here as more than one
        // lot, it does not mean that nothing is released; without an interval, the releases would
        // all fall on the same moment.
        parseLotStarts(modelFile({{"0", "0", "0", "7", "1", "25", "0", "0", "0"}}), "s.strt");
        FAIL() << "accepted";
    } catch (const ModelFileError& e) {
        EXPECT_STREQ(e.what(), "s.strt line 4 field 2 (interval): must be at least 1 minute "
                               "when more than one lot is released");
    }
}

TEST(ModelFiles, NumbersOutsideTheirRangeSayWhatIsWrong) {
    // Replaces one field of a valid record, so that an error can only come from that field.
    // position counts from 0, while the error texts count fields from 1.
    auto error = [](const std::string& field, int position) {
        std::vector<std::string> record{"0", "1", "1", "1", "1", "25", "0", "0", "1.0"};
        record[static_cast<std::size_t>(position)] = field;
        try {
            parseLotStarts(modelFile({record}), "s.strt");
        } catch (const ModelFileError& e) {
            const std::string text = e.what();
            // Cuts off the file, line and field name, which end with "): ", and leaves the reason
            // alone for the comparison.
            return text.substr(text.find("): ") + 3);
        }
        return std::string("accepted");
    };
    struct Case {
        std::string field;
        int position;
        std::string expected;
    };
    // Position 8 is the flow factor and 6 the priority. A decimal comma is read like a point, so
    // 1000000,1 is refused for its size and not its form. The limits themselves pass: 1000000 is
    // accepted and 1000000.1 is not. The priority stops at -2147483647, one short of what 32 bits
    // hold, so an accepted value can be negated without overflow.
    for (const Case& c :
         {Case{"1000000.1", 8, "'1000000.1' is over the limit of 1000000"},
          Case{"1000000,1", 8, "'1000000,1' is over the limit of 1000000"},
          Case{"-0.5", 8, "'-0.5' is negative"}, Case{"1.5x", 8, "'1.5x' is not a flow factor"},
          Case{"1e3", 8, "'1e3' is not a flow factor"},
          Case{"1000000001", 0, "'1000000001' is over the limit of 1000000000 minutes"},
          Case{"-5", 1, "'-5' is negative"}, Case{"soon", 0, "'soon' is not a number of minutes"},
          Case{"1000000", 8, "accepted"},
          Case{"-2147483648", 6, "-2147483648 is outside -2147483647 to 2147483647"},
          Case{"-2147483647", 6, "accepted"}, Case{"-1", 4, "-1 is outside 0 to 2147483647"},
          Case{"1001", 5, "1001 is outside 1 to 1000"}}) {
        EXPECT_EQ(error(c.field, c.position), c.expected) << c.field;
    }
}

// What stands where a model file should be, and how the refusal names it.
TEST(ModelFiles, ReadingRefusesWhatIsNoPlainFileByWhatItIs) {
    corvex_test::TempFolder in;
    in.write("empty.mset", "");
    std::filesystem::create_directory(in.file("folder.mset"));
    // Opening a pipe for reading normally waits for a writer, and there is none. A reader that did
    // not find out the kind of file first could hang here.
    ASSERT_EQ(::mkfifo(in.file("pipe.mset").c_str(), 0600), 0);
    // A symbolic link can be made before its target exists, which lets these two point at each
    // other.
    std::filesystem::create_symlink(in.file("loop2.mset"), in.file("loop1.mset"));
    std::filesystem::create_symlink(in.file("loop1.mset"), in.file("loop2.mset"));
    std::filesystem::create_symlink(in.file("gone.mset"), in.file("dangling.mset"));
    in.write("large.mset", "");
    // Growing an empty file sets its size without writing the content. One byte over the limit is
    // refused below, and a file of exactly the limit is read.
    std::filesystem::resize_file(in.file("large.mset"), kMaxModelFileBytes + 1);
    in.write("limit.mset", "");
    std::filesystem::resize_file(in.file("limit.mset"), kMaxModelFileBytes);
    struct Case {
        std::string path;
        std::string expected;
    };
    // A dangling link is reported like a missing file, because following it leads to nothing; the
    // loop has a message of its own.
    for (const Case& c : {Case{in.file("missing.mset"), "no such file"},
                          Case{in.file("dangling.mset"), "no such file"},
                          Case{in.file("folder.mset"), "is a folder, not a file"},
                          Case{in.file("pipe.mset"), "is a named pipe, not a file"},
                          Case{"/dev/null", "is a device, not a file"},
                          Case{in.file("loop1.mset"), "is a loop of symbolic links"},
                          Case{in.file("large.mset"), "larger than 4 MB"}}) {
        try {
            // The path says what to open, while the second argument is the name used in the error,
            // so the temporary folder does not appear in the text.
            readModelFile(c.path, "m.mset");
            // Unlike FAIL, this records the failure and goes on, so the remaining cases still run.
            ADD_FAILURE() << c.path << " accepted";
        } catch (const ModelFileError& e) {
            EXPECT_EQ(std::string(e.what()), "m.mset: " + c.expected) << c.path;
        }
    }
    // An empty file is no reading error. Refusing it is left to the parser, as the "empty file"
    // case of MachineSetRefuses shows.
    EXPECT_EQ(readModelFile(in.file("empty.mset"), "m.mset"), "");
    EXPECT_EQ(readModelFile(in.file("limit.mset"), "m.mset").size(), kMaxModelFileBytes);
}

TEST(ModelFiles, NumberReaders) {
    int32_t i = 0;
    EXPECT_TRUE(parseInt32("-12", i));
    EXPECT_EQ(i, -12);
    EXPECT_TRUE(parseInt32("+7", i));
    // One above the largest 32-bit value must be refused, not wrapped to a negative number.
    EXPECT_FALSE(parseInt32("2147483648", i));
    EXPECT_FALSE(parseInt32("1.5", i));
    EXPECT_FALSE(parseInt32("", i));
    // Only one sign is allowed.
    EXPECT_FALSE(parseInt32("+-1", i));

    Ticks t = 0;
    // The second argument is the limit in minutes. 1.0005 minutes are 1000.5 ticks, which round to
    // 1001.
    EXPECT_TRUE(parseMinutes("1.0005", 10, t));
    EXPECT_EQ(t, 1001); // rounded to whole ticks
    // Exponents and "nan" are refused although strtod would take them, so text is not read as a
    // number merely because the C library knows the notation.
    EXPECT_FALSE(parseMinutes("1e3", 1e9, t));
    EXPECT_FALSE(parseMinutes("nan", 1e9, t));
    EXPECT_FALSE(parseMinutes("11", 10, t));

    struct Case {
        const char* text;
        int32_t x10;
    };
    // Halves go to the even neighbour: 1.25 is 12.5 tenths and gives 12, 0.75 is 7.5 and gives 8,
    // and 1,35 with its decimal comma is 13.5 and gives 14. importLotStatus in lot_status_test.cpp
    // rounds the same way.
    for (const Case c : {Case{"1.25", 12}, Case{"0.75", 8}, Case{"2.5", 25}, Case{"1,35", 14},
                         Case{"0.0", 0}, Case{"3", 30}}) {
        // Starting from -1 shows that the reader really stores a value, even for "0.0".
        int32_t v = -1;
        EXPECT_TRUE(parseFlowFactor(c.text, v)) << c.text;
        EXPECT_EQ(v, c.x10) << c.text;
    }
    int32_t v = 0;
    EXPECT_FALSE(parseFlowFactor("-1.0", v));
}

// ---------------------------------------------------------------------------------------------

TEST(CommandLine, FlagsByTheFrontEndsRules) {
    struct Case {
        const char* text;
        const char* flag;
        // No value differs from an empty one: "-t" at the very end gives nullopt, while "-t  "
        // with blanks after it gives an empty string.
        std::optional<std::string> value;
    };
    // The flag must be followed by a blank, so -t5000 does not count, but it may begin inside a
    // word, as in "x-t 5". Several blanks before the value are skipped, and of two equal flags the
    // first wins.
    for (const Case& c : {Case{"-t 5000", "-t", "5000"}, Case{"-t5000", "-t", std::nullopt},
                          Case{"x-t 5", "-t", "5"}, Case{"-out fabdll -t", "-t", std::nullopt},
                          Case{"-t    77 -use 3", "-t", "77"}, Case{"-t  ", "-t", ""},
                          Case{"-in_strt lot_sequence.strt -out fabdll", "-out", "fabdll"},
                          Case{"-out a -out b", "-out", "a"}}) {
        EXPECT_EQ(readFlagValue(c.text, c.flag), c.value) << c.text << " " << c.flag;
    }
}

TEST(CommandLine, DefaultAndPresetCommandLines) {
    // Only two flags are given, so the machine set, the 200000 minutes and the plugin setting
    // checked below are defaults.
    const auto plain = parseCommandLine("-in_strt lot_sequence.strt -out fabdll");
    EXPECT_TRUE(plain.error.empty());
    EXPECT_TRUE(plain.notes.empty());
    EXPECT_EQ(plain.options.lot_start_file, "lot_sequence.strt");
    EXPECT_EQ(plain.options.output_name, "fabdll");
    EXPECT_EQ(plain.options.machine_set_file, "mach_dat.mset");
    EXPECT_EQ(plain.options.total_minutes, 200000);
    EXPECT_FALSE(plain.options.use_plugin);

    // The number in -p1 is joined to its flag, unlike the value of -t, which needs a blank before
    // it.
    const auto preset = parseCommandLine("-in_strt lot_sequence.strt -out fabdll -d -p1");
    EXPECT_TRUE(preset.options.use_plugin);
    EXPECT_EQ(preset.options.prio_list, 1);
    EXPECT_TRUE(preset.notes.empty());

    // An unknown flag leaves a note and does not stop the reading. The -d after it must be
    // recognised, or there would be a second note.
    const auto full = parseCommandLine("-t 1000 -use 100 -seed 42 -in_mset other.mset -x -d");
    EXPECT_EQ(full.options.total_minutes, 1000);
    EXPECT_EQ(full.options.warmup_minutes, 100);
    EXPECT_EQ(full.options.seed, 42u);
    EXPECT_EQ(full.options.machine_set_file, "other.mset");
    ASSERT_EQ(full.notes.size(), 1u);
    EXPECT_EQ(full.notes[0], "Unknown flag -x ignored");
}

TEST(CommandLine, UnreadableAndUnsafeValues) {
    // A value that is no number is only noted, and the default of 200000 minutes stays. The values
    // below can be read but are not allowed, and those are errors.
    const auto unreadable = parseCommandLine("-t abc -out x");
    EXPECT_TRUE(unreadable.error.empty());
    EXPECT_EQ(unreadable.options.total_minutes, 200000);
    ASSERT_EQ(unreadable.notes.size(), 1u);

    // File and output names must not lead out of their folder, whether by a relative or an
    // absolute path.
    EXPECT_FALSE(parseCommandLine("-out ../elsewhere").error.empty());
    EXPECT_FALSE(parseCommandLine("-in_mset /etc/passwd").error.empty());
    EXPECT_FALSE(parseCommandLine("-t 0").error.empty());
    EXPECT_FALSE(parseCommandLine("-use -5").error.empty());
}

TEST(CommandLine, TracesAndTheWipSeries) {
    // Without the flags there is no trace, and a WIP interval of 0 stands for no series.
    const auto none = parseCommandLine("-t 1000");
    EXPECT_FALSE(none.options.trace.any());
    EXPECT_EQ(none.options.wip_interval, 0);

    // This line differs from the next one only in the -trace_to value, so the error can only come
    // from 200.5x.
    const auto both = parseCommandLine("-trace steps,tools.gz -trace_groups Litho_1,Implant_128 "
                                       "-trace_from 100 -trace_to 200.5x -wip_interval 60");
    EXPECT_FALSE(both.error.empty()) << "-trace_to takes whole minutes";
    const auto parsed = parseCommandLine("-trace steps,tools.gz -trace_groups Litho_1,Implant_128 "
                                         "-trace_from 100 -trace_to 200 -wip_interval 60");
    ASSERT_TRUE(parsed.error.empty()) << parsed.error;
    EXPECT_TRUE(parsed.notes.empty());
    const results::TraceRequest& trace = parsed.options.trace;
    // The .gz ending belongs to the one trace it is attached to: tools is compressed, steps is
    // not.
    EXPECT_TRUE(trace.steps && trace.tools && trace.tools_gz);
    EXPECT_FALSE(trace.steps_gz);
    EXPECT_EQ(trace.groups, (std::vector<std::string>{"Litho_1", "Implant_128"}));
    // The trace window is kept in ticks, but the WIP interval below stays in minutes.
    EXPECT_EQ(trace.from, minutesToTicks(100));
    EXPECT_EQ(trace.to, minutesToTicks(200));
    EXPECT_EQ(parsed.options.wip_interval, 60);

    struct Refused {
        const char* line;
        const char* error;
    };
    // The bounds show in the cases: a window from 50 to 50 is empty and refused, and 2000000
    // minutes at an interval of 1 make 2000000 intervals, twice the limit. The -trace_groups case
    // shows that the other trace flags are refused without -trace.
    for (const Refused& r : {
             Refused{"-trace lots", "The -trace flag takes steps, tools or steps,tools"},
             Refused{"-trace", "The -trace flag takes steps, tools or steps,tools"},
             Refused{"-trace_groups Litho_1", "they need -trace"},
             Refused{"-trace tools -trace_from -5", "-trace_from flag needs a number of minutes"},
             Refused{"-trace tools -trace_from 50 -trace_to 50", "ends (-trace_to) before"},
             Refused{"-wip_interval 0", "must be above 0 minutes"},
             Refused{"-t 2000000 -wip_interval 1", "more than 1000000 intervals"},
         }) {
        // An accepted line has an empty error, in which no fragment is found, so the check below
        // fails for it too.
        const std::string error = parseCommandLine(r.line).error;
        EXPECT_NE(error.find(r.error), std::string::npos) << r.line << ": " << error;
    }
}

TEST(CommandLine, TestbedDataSetAndItsRanking) {
    const auto plain = parseCommandLine("-t 1000");
    EXPECT_TRUE(plain.options.testbed.empty());
    // The machine set file has a default name, so this flag is what tells a name given on the
    // command line from the default.
    EXPECT_FALSE(plain.options.machine_set_named);

    const auto testbed =
        parseCommandLine("-smt SMT2020_HVLM -in_mset SMT2020_HVLM.mset -rank cr -t 5000");
    EXPECT_TRUE(testbed.error.empty()) << testbed.error;
    EXPECT_TRUE(testbed.notes.empty());
    EXPECT_EQ(testbed.options.testbed, "SMT2020_HVLM");
    EXPECT_TRUE(testbed.options.machine_set_named);
    EXPECT_EQ(testbed.options.testbed_ranking, "cr");
    EXPECT_EQ(testbed.options.total_minutes, 5000);

    // The data set must be a plain name, neither a relative nor an absolute path. The last two
    // cases are a ranking that is not known and a ranking without a data set.
    for (const char* refused : {"-smt ../SMT2020_HVLM", "-smt /data/SMT2020_LVHM",
                                "-smt SMT2020_HVLM -rank lifo", "-rank fifo"})
        EXPECT_FALSE(parseCommandLine(refused).error.empty()) << refused;
}

TEST(CommandLine, TestbedReadingSettings) {
    // named stays false while no -reading flag is given, even though the four settings already
    // hold their defaults.
    const TestbedReading defaults = parseCommandLine("-smt mini").options.testbed_reading;
    EXPECT_FALSE(defaults.named);
    EXPECT_EQ(defaults.text(), "breakdowns_interrupt off, uniform_whole_width on, "
                               "time_limit_from_step_end off, transport on");

    struct Read {
        const char* line;
        bool breakdowns_interrupt, uniform_whole_width, time_limit_from_step_end, transport;
    };
    // Each row lists all four settings, so one that the line does not mention must keep its
    // default. The -reading flag may stand before -smt. When a setting is repeated within the
    // list, the last value wins, whereas readFlagValue takes the first of two equal flags.
    for (const Read& r : {
             Read{"-smt mini -reading breakdowns_interrupt=on", true, true, false, true},
             Read{"-smt mini -reading uniform_whole_width=off", false, false, false, true},
             Read{"-smt mini -reading time_limit_from_step_end=on -t 50", false, true, true, true},
             Read{"-reading transport=off,breakdowns_interrupt=on -smt mini", true, true, false,
                  false},
             Read{"-smt mini -reading transport=on,transport=off", false, true, false, false},
         }) {
        const auto parsed = parseCommandLine(r.line);
        ASSERT_TRUE(parsed.error.empty()) << r.line << ": " << parsed.error;
        EXPECT_TRUE(parsed.notes.empty()) << r.line;
        const TestbedReading& got = parsed.options.testbed_reading;
        // named records that the flag was given, whatever values it set.
        EXPECT_TRUE(got.named) << r.line;
        EXPECT_EQ(got.breakdowns_interrupt, r.breakdowns_interrupt) << r.line;
        EXPECT_EQ(got.uniform_whole_width, r.uniform_whole_width) << r.line;
        EXPECT_EQ(got.time_limit_from_step_end, r.time_limit_from_step_end) << r.line;
        EXPECT_EQ(got.transport, r.transport) << r.line;
    }

    struct Refused {
        const char* line;
        const char* error;
    };
    // The first line is correct in itself and is refused only because no data set is named. The
    // others fail on an unknown setting, a missing value, a value other than on or off, and an
    // empty list.
    for (const Refused& r : {
             Refused{"-reading transport=off", "applies to an SMT2020 data set (-smt) only"},
             Refused{"-smt mini -reading scrap=on",
                     "The -reading flag knows breakdowns_interrupt, uniform_whole_width, "
                     "time_limit_from_step_end or transport, not \"scrap\""},
             Refused{"-smt mini -reading transport", "takes transport=on or transport=off"},
             Refused{"-smt mini -reading transport=yes", "not \"transport=yes\""},
             Refused{"-smt mini -reading  ", "needs NAME=on or NAME=off"},
         }) {
        const std::string error = parseCommandLine(r.line).error;
        EXPECT_NE(error.find(r.error), std::string::npos) << r.line << ": " << error;
    }
}

} // namespace
