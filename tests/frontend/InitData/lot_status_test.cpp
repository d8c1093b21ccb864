#include "lot_status.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using lotstatus::Lot;

struct FlowCase {
    const char* text;
    char separator;
    // Expected value in tenths, or nullopt when the text must be refused.
    std::optional<int32_t> x10;
};

// A tie goes to the even neighbour: 1.25 is 12.5 tenths and gives 12, 0.75 is 7.5 tenths and gives
// 8, -0.25 gives -2. The point converts under either separator, the comma only where it is the
// separator. The largest factor that fits is 214748364.7, which makes 2147483647 tenths; one tenth
// more is refused instead of wrapping round.
TEST(FlowFactor, ConvertsWithTheSystemSeparatorTimesTenHalfToEven) {
    const FlowCase cases[] = {
        {"1.25", ',', 12},
        {"0.75", ',', 8},
        {"2.5", ',', 25},
        {"1.25", '.', 12},
        {"0.75", '.', 8},
        {"1,25", ',', 12},
        {"0.0", '.', 0},
        {"3", '.', 30},
        {"3.", '.', 30},
        {".5", '.', 5},
        {"-0.25", '.', -2},
        {"-0.05", '.', 0},
        {"+2", '.', 20},
        {" 1.5 ", '.', 15},
        {"1e1", '.', 100},
        {"2.5E-1", '.', 2},
        {"214748364.7", '.', 2147483647},
        // A comma where the system writes a point does not convert, nor does a second point.
        {"1,25", '.', std::nullopt},
        {"1.2.5", ',', std::nullopt},
        {"1.2,5", ',', std::nullopt},
        {"", '.', std::nullopt},
        {".", '.', std::nullopt},
        {"-", '.', std::nullopt},
        {"1e", '.', std::nullopt},
        {"1e+", '.', std::nullopt},
        {"abc", '.', std::nullopt},
        {"1.5x", '.', std::nullopt},
        {"1 .5", '.', std::nullopt},
        {"nan", '.', std::nullopt},
        {"inf", '.', std::nullopt},
        {"0x10", '.', std::nullopt},
        {"\t1.5", '.', std::nullopt},
        // Beyond what the engine's 32-bit argument holds.
        {"214748364.8", '.', std::nullopt},
        {"1e10", '.', std::nullopt},
        {"1e400", '.', std::nullopt},
    };
    for (const FlowCase& c : cases)
        EXPECT_EQ(lotstatus::flowFactorTimes10(c.text, c.separator), c.x10)
            << "'" << c.text << "' with '" << c.separator << "'";
}

// A zero tenth is dropped together with its separator, so 30 gives "3". For -5 the whole part is 0
// and carries no sign, yet the text must still start with a minus. The lowest 32-bit value is
// included because its positive counterpart does not fit in int32_t; it is written as -2147483647
// - 1 because 2147483648 is no int literal.
TEST(FlowFactor, TextOfTheRoundedValue) {
    const struct {
        int32_t x10;
        char separator;
        const char* text;
    } cases[] = {{12, '.', "1.2"},
                 {12, ',', "1,2"},
                 {30, '.', "3"},
                 {0, '.', "0"},
                 {-5, '.', "-0.5"},
                 {-10, ',', "-1"},
                 {7, ',', "0,7"},
                 {2147483647, '.', "214748364.7"},
                 {-2147483647 - 1, '.', "-214748364.8"}};
    for (const auto& c : cases)
        EXPECT_EQ(lotstatus::flowFactorText(c.x10, c.separator), c.text) << c.x10;
}

// Formatting and parsing must undo each other for the same separator. The values cover both signs,
// zero, less than one whole (9 is "0.9") and whole numbers without a decimal part (10 is "1").
TEST(FlowFactor, ShownTextReadsBackToTheSameValue) {
    for (int32_t x10 : {-123, -1, 0, 1, 9, 10, 11, 25, 99999})
        for (char separator : {'.', ','})
            EXPECT_EQ(
                lotstatus::flowFactorTimes10(lotstatus::flowFactorText(x10, separator), separator),
                x10);
}

struct LineCase {
    const char* name;
    std::string line;
    // Empty when the line must be refused; an error text is then required as well.
    std::optional<Lot> lot;
    const char* error; // start of the error text
};

// Fields 1 and 9 may hold anything, but each of the ten fields needs a TAB behind it, the last one
// included. Blanks and TABs that follow a TAB belong to that same separator, so an empty field
// cannot be written between two TABs: in "1\t5\t\t512" the 512 becomes field 3, and every later
// value moves up by one place.
TEST(LotLine, FieldsTwoToEightAndTenBetweenSeparators) {
    // Values in the order of the line: fields 2 to 8 as they stand, then field 10, where 3.0
    // becomes 30.
    const Lot written{-30000, 0, 512, 1, 25, 1, 82, 30};
    const LineCase cases[] = {
        {"as the engine writes it", "1\t-30000\t0\t512\t1\t25\t1\t82\twait\t3.0\t", written, ""},
        {"line starting with a TAB", "\t-30000\t0\t512\t1\t25\t1\t82\twait\t3.0\t", written, ""},
        {"blanks and TABs after a TAB belong to the separator",
         "1\t \t-30000\t  0\t\t\t512\t1\t25\t1\t82\twait\t3.0\t", written, ""},
        {"blanks and control characters ending a field are dropped",
         "1\t-30000 \t0\x01\t512\t1\t25\t1\t82\twait\t3.0 \t", written, ""},
        {"what follows field 10's separator is ignored",
         "1\t-30000\t0\t512\t1\t25\t1\t82\twait\t3.0\tmore\tand \xff more", written, ""},
        {"bytes above 127 in the ignored fields",
         "\xe9\xff\t-30000\t0\t512\t1\t25\t1\t82\t\xb5\t3.0\t", written, ""},
        {"two TABs in a row shift the fields after them",
         "1\t5\t\t512\t1\t25\t1\t82\t9\twait\t3.0\t", Lot{5, 512, 1, 25, 1, 82, 9, 30}, ""},
        {"flow factor rounded half to even", "1\t0\t0\t512\t1\t25\t1\t82\twait\t1.25\t",
         Lot{0, 0, 512, 1, 25, 1, 82, 12}, ""},
        {"no TAB after the flow factor", "1\t-30000\t0\t512\t1\t25\t1\t82\twait\t3.0", std::nullopt,
         "field 10 is not followed by a TAB"},
        {"empty line", "", std::nullopt, "field 1 is not followed by a TAB"},
        {"only blanks", "   ", std::nullopt, "field 1 is not followed by a TAB"},
        {"a field missing at the end", "1\t-30000\t0\t512\t1\t25\t1\t82\t", std::nullopt,
         "field 9 is not followed by a TAB"},
        {"a word where an integer belongs", "1\t-30000\t0\tabc\t1\t25\t1\t82\twait\t3.0\t",
         std::nullopt, "field 4: 'abc' is not a valid integer value"},
        {"a blank inside a number", "1\t-30000\t0\t5 12\t1\t25\t1\t82\twait\t3.0\t", std::nullopt,
         "field 4: '5 12' is not a valid integer value"},
        {"an integer beyond 32 bits", "1\t-30000\t0\t512\t1\t25\t1\t4294967296\twait\t3.0\t",
         std::nullopt, "field 8: '4294967296' is not a valid integer value"},
        {"a byte above 127 in a number", "1\t-30000\t0\t512\xe9\t1\t25\t1\t82\twait\t3.0\t",
         std::nullopt, "field 4: '512\xe9' is not a valid integer value"},
        {"a flow factor with a comma", "1\t-30000\t0\t512\t1\t25\t1\t82\twait\t3,0\t", std::nullopt,
         "field 10: '3,0' is not a valid floating point value"},
    };
    for (const LineCase& c : cases) {
        const lotstatus::LineReading reading = lotstatus::readLotLine(c.line, '.');
        EXPECT_EQ(reading.lot, c.lot) << c.name;
        // For the rows that expect success the prefix is empty and matches any text; the next
        // check is the one that catches an unexpected error there.
        EXPECT_TRUE(reading.error.starts_with(c.error)) << c.name << ": " << reading.error;
        // A reading holds either a lot or an error text, never both and never neither.
        EXPECT_EQ(reading.error.empty(), c.lot.has_value()) << c.name;
    }
}

TEST(LotLine, ErrorQuotesOnlyTheStartOfAVeryLongField) {
    // Field 2 is 100001 characters long. Quoted whole it would swamp the message, so the message
    // must stay below 120 characters and still show how the field begins.
    const std::string line = "1\t" + std::string(100000, '7') + "x\t0\t";
    const lotstatus::LineReading reading = lotstatus::readLotLine(line, '.');
    EXPECT_FALSE(reading.lot);
    EXPECT_LT(reading.error.size(), 120u) << reading.error;
    EXPECT_TRUE(reading.error.starts_with("field 2: '777")) << reading.error;
}

// The words are looked for anywhere in the line, without splitting it into fields: "already"
// counts because it contains "ready", and "scrapped later" because it contains "scrap". Capital
// letters do not match, so a lot marked Ready is still read.
TEST(LotLine, FinishedLotsAreRecognisedCaseSensitively) {
    const struct {
        const char* line;
        bool finished;
    } cases[] = {{"1\t0\t0\t512\t1\t25\t1\t82\tready\t3.0\t", true},
                 {"1\t0\t0\t512\t1\t25\t1\t82\tscrap\t3.0\t", true},
                 {"already", true},
                 {"scrapped later", true},
                 {"1\t0\t0\t512\t1\t25\t1\t82\tReady\t3.0\t", false},
                 {"SCRAP", false},
                 {"1\t0\t0\t512\t1\t25\t1\t82\twait\t3.0\t", false},
                 {"", false}};
    for (const auto& c : cases)
        EXPECT_EQ(lotstatus::isFinishedLot(c.line), c.finished) << c.line;
}

const char* const kHeading = "Corvex5 lot status\n";
const char* const kColumns = "lots\t3\twip\t2\t\nlot\tstart\tpriority\n\n";

// Builds a whole status file. The given line end goes behind the lot lines only; the five lines
// before them end in "\n" in every case.
std::string file(const std::string& number, const std::vector<std::string>& lotLines,
                 const char* end = "\n") {
    std::string text = std::string(kHeading) + number + "\n" + kColumns;
    for (const std::string& line : lotLines)
        text += line + end;
    return text;
}

// Lots 1 and 3 are skipped as finished, and lot 4 is kept because of its capital R. Lot 5 has a
// bad field 6, which ends the reading: lot 6 is correct but must not appear, while the lots read
// before the error stay in the result.
TEST(LotStatusFile, SkipsFinishedLotsAndStopsAtTheFirstBadLine) {
    const std::string text = file("7", {"1\t-100\t0\t512\t1\t25\t1\t82\tready\t3.0\t",
                                        "2\t-90\t1\t513\t2\t24\t2\t12\twait\t1.5\t",
                                        "3\t-80\t0\t514\t3\t25\t0\t40\tscrap\t2.5\t",
                                        "4\t-70\t-1\t512\t1\t13\t3\t5\tReady\t0.75\t",
                                        "5\t-60\t0\t512\t1\tx\t3\t5\twait\t0.75\t",
                                        "6\t-50\t0\t512\t1\t25\t0\t6\twait\t1.0\t"});
    const lotstatus::Reading reading = lotstatus::readLotStatus(text, "/out/corvex_7.lstat", '.');
    EXPECT_EQ(reading.statusFileNumber, 7);
    const std::vector<Lot> expected = {{-90, 1, 513, 2, 24, 2, 12, 15},
                                       {-70, -1, 512, 1, 13, 3, 5, 8}};
    EXPECT_EQ(reading.lots, expected);
    EXPECT_EQ(reading.error, "Line 10 of /out/corvex_7.lstat, field 6: 'x' is not a valid "
                             "integer value.");
}

TEST(LotStatusFile, LineEndsAndTheStatusFileNumber) {
    const std::string lot = "1\t-100\t0\t512\t1\t25\t1\t82\twait\t3.0\t";
    const Lot read{-100, 0, 512, 1, 25, 1, 82, 30};
    const struct {
        const char* name;
        std::string text;
        int32_t number;
        // Lots expected in the result, counting those read before an error.
        std::size_t lots;
        const char* error;
    } cases[] = {
        {"LF", file("3", {lot, lot}), 3, 2, ""},
        {"CR LF", file("3", {lot, lot}, "\r\n"), 3, 2, ""},
        {"CR only", file("3", {lot, lot}, "\r"), 3, 2, ""},
        {"no line end after the last line",
         file("3", {lot, lot}).substr(0, file("3", {lot, lot}).size() - 1), 3, 2, ""},
        {"number between blanks and TABs", file(" \t 12 \t", {lot}), 12, 1, ""},
        {"negative number", file("-1", {lot}), -1, 1, ""},
        {"exactly five lines", file("3", {}), 3, 0, ""},
        {"five lines without the last line end", file("3", {}).substr(0, file("3", {}).size() - 1),
         3, 0, ""},
        {"only finished lots", file("3", {lot + "ready", "scrap"}), 3, 0, ""},
        {"an empty line among the lot lines", file("3", {lot, "", lot}), 3, 1,
         "Line 7 of f.lstat, field 1 is not followed by a TAB."},
        {"empty file", "", 0, 0, "f.lstat has no line 2 with the status-file number."},
        {"one line", "heading only\n", 0, 0, "f.lstat has no line 2 with the status-file number."},
        {"number not an integer", file("x7", {lot}), 0, 0,
         "Line 2 of f.lstat: 'x7' is not a valid integer value."},
        {"empty line 2", file("", {lot}), 0, 0,
         "Line 2 of f.lstat: '' is not a valid integer value."},
    };
    for (const auto& c : cases) {
        const lotstatus::Reading reading = lotstatus::readLotStatus(c.text, "f.lstat", '.');
        EXPECT_EQ(reading.statusFileNumber, c.number) << c.name;
        EXPECT_EQ(reading.lots.size(), c.lots) << c.name;
        // The cases repeat one and the same lot line, so each lot that was read must equal this
        // one.
        for (const Lot& l : reading.lots)
            EXPECT_EQ(l, read) << c.name;
        EXPECT_EQ(reading.error, c.error) << c.name;
    }
}

// The file holds a point even when the system writes a comma; 1.25 must come out as 12 there too,
// not as an error.
TEST(LotStatusFile, CommaSystemsReadThePointOfTheFile) {
    const std::string text = file("0", {"1\t0\t0\t512\t1\t25\t1\t82\twait\t1.25\t"});
    const lotstatus::Reading reading = lotstatus::readLotStatus(text, "f.lstat", ',');
    // Stops the test here if no lot was read, since the next line indexes the first one.
    ASSERT_EQ(reading.lots.size(), 1u) << reading.error;
    EXPECT_EQ(reading.lots[0].flowFactorX10, 12);
}

} // namespace
