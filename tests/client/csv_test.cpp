/*
 * Checks csv::record, which writes fields as one record, against csv::records, which reads a text
 * back into records and can report the line each one starts on. An unclosed quote gives no result
 * at all. The last test runs in a child process under a memory limit.
 */
#include "csv.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(Csv, FieldsSurviveQuotesCommasAndLineEnds) {
    const std::vector<std::string> fields = {"plain", "a,b", "say \"hi\"", "two\nlines", "", "\r"};
    const std::string text = csv::record(fields) + "\r\n" + csv::record({"x"}) + "\n";
    const auto records = csv::records(text);
    ASSERT_TRUE(records);
    ASSERT_EQ(records->size(), 2u);
    EXPECT_EQ((*records)[0], fields);
    EXPECT_EQ((*records)[1], std::vector<std::string>{"x"});
    EXPECT_FALSE(csv::records("a,\"open\n"));
    EXPECT_EQ(csv::records(",")->front(), (std::vector<std::string>{"", ""}));
}

TEST(Csv, BlankLinesAndAByteOrderMarkMakeNoRecords) {
    const struct {
        const char* what;
        std::string text;
        std::vector<std::vector<std::string>> records;
        std::vector<std::size_t> lines;
    } cases[] = {
        {"blank lines", "\n\na,b\r\n\r\n\nc\n\n", {{"a", "b"}, {"c"}}, {3, 6}},
        {"a byte-order mark", "\xEF\xBB\xBFh\n1\n", {{"h"}, {"1"}}, {1, 2}},
        {"a line end in a quoted field", "\"x\ny\",1\nz\n", {{"x\ny", "1"}, {"z"}}, {1, 3}},
        {"an empty quoted field", "\"\"\n", {{""}}, {1}},
        {"only blank lines", std::string(1000, '\n'), {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::size_t> lines;
        const auto records = csv::records(c.text, &lines);
        ASSERT_TRUE(records);
        EXPECT_EQ(*records, c.records);
        EXPECT_EQ(lines, c.lines);
    }
}

#if !defined(__SANITIZE_ADDRESS__)
// A record per blank line took gigabytes for a file of blank lines: the records of 50 million
// of them and one record fit in a few megabytes beyond the text.
TEST(Csv, ATextOfBlankLinesTakesNoMemoryOfItsOwn) {
    // The fork confines the lowered data limit to the child, which leaves by _exit so that it does
    // not carry on with the parent's test run.
    const pid_t child = ::fork();
    if (child == 0) {
        const std::string text = std::string(50'000'000, '\n') + "a,b\n";
        std::ifstream status("/proc/self/status");
        std::string line;
        long kilobytes = -1;
        // Read after the text is built, VmData already holds its 50 million bytes, so the limit
        // leaves 64 MB for csv::records.
        while (std::getline(status, line))
            if (line.starts_with("VmData:"))
                kilobytes = std::stol(line.substr(7));
        const rlim_t bytes = static_cast<rlim_t>(kilobytes + 64 * 1024) * 1024;
        const rlimit limit{bytes, bytes};
        // Exit code 2 tells a limit that could not be set from the 1 of a wrong result.
        if (kilobytes < 0 || ::setrlimit(RLIMIT_DATA, &limit) != 0)
            ::_exit(2);
        const auto records = csv::records(text);
        ::_exit(records && records->size() == 1 ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}
#endif

} // namespace
