/*
 * Pins the exact texts that the console shows while work runs, and the line protocol that carries
 * messages over a pipe. The first three tests pass literal numbers to formatting functions and
 * compare whole strings, so a change of spacing or rounding fails here. The last one takes three
 * messages through encodeMessage, LineBuffer and decodeMessage in that order, then offers
 * decodeMessage lines it must refuse.
 */
#include "progress.h"
#include "protocol.h"

#include <gtest/gtest.h>

namespace {

TEST(ConsoleProgress, Clock) {
    EXPECT_EQ(console::clockText(0), "0:00");
    EXPECT_EQ(console::clockText(7.4), "0:07");
    EXPECT_EQ(console::clockText(754), "12:34");
    EXPECT_EQ(console::clockText(3723), "1:02:03");
    EXPECT_EQ(console::clockText(-3), "0:00");
}

TEST(ConsoleProgress, TimeLeft) {
    // Too small a share done or too short a time gives no estimate; otherwise it is elapsed * (1 -
    // share) / share, as 10 * 0.75 / 0.25 = 30.
    EXPECT_FALSE(console::secondsLeft(0.005, 10));
    EXPECT_FALSE(console::secondsLeft(0.5, 0.1));
    EXPECT_DOUBLE_EQ(*console::secondsLeft(0.25, 10), 30);
    EXPECT_DOUBLE_EQ(*console::secondsLeft(1, 10), 0);
}

TEST(ConsoleProgress, Lines) {
    EXPECT_EQ(console::jobLine({"job1", 45, 1234, 200000, 3}),
              "job1  45%  WIP 1234  sim 90000/200000 min  wall 0:03  left 0:04");
    EXPECT_EQ(console::jobLine({"job1", 0, 0, 200000, 0}),
              "job1  0%  WIP 0  sim 0/200000 min  wall 0:00");
    // The failed job counts among the 3 done: (3 + 0.5 + 0.5) / 8 is one half, so 16 s remain
    // after 16 s.
    EXPECT_EQ(console::runLine(3, 1, 8, {{"job5", 50, 0, 0, 0}, {"job6", 50, 0, 0, 0}}, 16),
              "3/8 done, 1 failed  job5 50%  job6 50%  wall 0:16  left 0:16");
    // 12 of 48 is a quarter, so 3 * 36 = 108 s are left; T is cut to a whole number, not rounded.
    EXPECT_EQ(console::optimiserLine(12, 48, 271689, -250000, 402359.9L, 36),
              "iteration 12/48  best 271689  current -250000  T 402359  wall 0:36  left 1:48");
    EXPECT_EQ(console::optimiserLine(1, 500, 5, 5, 1000000, 0.1),
              "iteration 1/500  best 5  current 5  T 1000000  wall 0:00");
    EXPECT_EQ(console::fitWidth("abcdef", 4), "abcd");
    EXPECT_EQ(console::shownText("a\tb\r\n\x1b[Kc\\"), "a\\x09b\\x0d\\x0a\\x1b[Kc\\\\");
    EXPECT_EQ(console::shownText(std::string(1 << 20, 'x'), 5), "xxxxx... (1048576 characters)");
}

TEST(ConsoleProtocol, MessagesSurviveThePipe) {
    console::Message status;
    // Tab, line feed and backslash mean something to the protocol, so they must be escaped on the
    // way and restored after it.
    status.text = "tab\there\nback\\slash\r";
    console::Message progress{console::Message::Kind::Progress, 45, 1234, {}, {}};
    console::Message row{console::Message::Kind::Row, 0, 0, {}, {}};
    row.row.job = 2;
    row.row.replication = 3;
    row.row.seed = 7;
    row.row.ok = true;
    row.row.commandLine = "-t 5\t-d";
    row.row.figures = {{"lots out", 4}, {"product 1 mean cycle time", 12.5}};

    console::LineBuffer buffer;
    const std::string bytes = console::encodeMessage(status) + console::encodeMessage(progress) +
                              console::encodeMessage(row);
    // In pieces, as a pipe may deliver them.
    buffer.append(bytes.substr(0, 10));
    EXPECT_FALSE(buffer.next());
    buffer.append(bytes.substr(10));

    const auto first = console::decodeMessage(*buffer.next());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->kind, console::Message::Kind::Status);
    EXPECT_EQ(first->text, status.text);
    const auto second = console::decodeMessage(*buffer.next());
    ASSERT_TRUE(second);
    EXPECT_EQ(second->percent, 45);
    EXPECT_EQ(second->wip, 1234);
    const auto third = console::decodeMessage(*buffer.next());
    ASSERT_TRUE(third);
    EXPECT_EQ(third->row.job, 2);
    EXPECT_EQ(third->row.replication, 3);
    EXPECT_EQ(third->row.commandLine, row.row.commandLine);
    EXPECT_EQ(third->row.figures, row.row.figures);
    EXPECT_FALSE(buffer.next());

    // Among the refused: a missing field, a number that is none, a lone backslash at the end and
    // an unknown escape.
    for (const char* line : {"", "status", "progress\t5", "progress\tx\t1", "status\tend\\",
                             "status\tbad \\q", "row\tnot a summary", "other\tx"}) {
        SCOPED_TRACE(line);
        EXPECT_FALSE(console::decodeMessage(line));
    }
}

} // namespace
