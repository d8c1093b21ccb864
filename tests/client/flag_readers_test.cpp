/*
 * Checks the functions that look up one flag each in an engine command line and return a value
 * with a message. A number whose flag is not found gets its default and no message. A flag that is
 * found with an unusable value leaves a number at its default too, but unreadable() is then true
 * and the message names the flag.
 */
#include "flag_readers.h"

#include <gtest/gtest.h>

namespace {

struct IntCase {
    const char* line;
    int32_t total;
    bool totalUnreadable;
};

TEST(FlagReaders, TotalSimulationTime) {
    const IntCase cases[] = {
        {"-in_strt a.strt -t 5000 -out x", 5000, false},
        {"-t5000", 200000, false},     // no blank after the flag: not found
        {"-t abc", 200000, true},      // found, value unreadable
        {"x-t 5", 5, false},           // inside a longer word
        {"-out x -t", 200000, false},  // at the very end
        {"-t    77  -t 3", 77, false}, // extra blanks; the first occurrence wins
        {"-tx -t 9", 9, false},        // a non-matching occurrence is skipped
        {"-t    ", 200000, true},      // only blanks after the flag
        {"-T 5", 200000, false},       // case matters
        {"-in_strt lot_sequence.strt -out fabdll", 200000, false},
    };
    // "-t" counts as found when a blank follows it, wherever it stands. "-tx -t 9" passes over the
    // first "-t" and reads 9; "-out x -t" has no blank at the end and stays at 200000 without a
    // message.
    for (const IntCase& c : cases) {
        SCOPED_TRACE(c.line);
        const auto value = flags::totalSimulationTime(c.line);
        EXPECT_EQ(value.value, c.total);
        EXPECT_EQ(value.unreadable(), c.totalUnreadable);
        if (c.totalUnreadable) {
            EXPECT_EQ(value.message, "Could not initialize parameter to -t flag.");
        }
    }
}

TEST(FlagReaders, DefaultCommandLine) {
    const char* line = "-in_strt lot_sequence.strt -out fabdll";
    EXPECT_EQ(flags::totalSimulationTime(line).value, 200000);
    EXPECT_EQ(flags::warmUpTime(line).value, 0);
    EXPECT_EQ(flags::machineSetFile(line).value, "");
    EXPECT_EQ(flags::outputName(line).value, "fabdll");
    EXPECT_FALSE(flags::outputName(line).unreadable());
}

TEST(FlagReaders, TextAndWarmUpValues) {
    EXPECT_EQ(flags::machineSetFile("-in_mset  my.mset -d").value, "my.mset");
    EXPECT_EQ(flags::warmUpTime("-use 20000").value, 20000);

    const auto blankOut = flags::outputName("-out   ");
    EXPECT_EQ(blankOut.value, "");
    EXPECT_EQ(blankOut.message, "Could not initialize parameter to -out flag.");
    EXPECT_EQ(flags::machineSetFile("-in_mset ").message,
              "Could not initialize parameter to -in_mset flag.");
    // A fraction is refused whole, not cut to 1, and leaves the default 0.
    const auto badUse = flags::warmUpTime("-use 1.5");
    EXPECT_EQ(badUse.value, 0);
    EXPECT_EQ(badUse.message, "Could not initialize parameter to -use flag.");
}

} // namespace
