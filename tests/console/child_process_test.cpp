// Work in forked processes: outcomes by index whatever order the processes end in, and how a
// process that handed back nothing ended.
#include "child_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>
#include <unistd.h>

namespace {

using console::runInChildren;

TEST(ChildProcesses, OutcomesKeepTheirIndexWhenLaterOnesEndFirst) {
    const auto outcomes = runInChildren(4, 4, [](std::size_t i) {
        // The sleep shrinks with the index, from 240 ms for work 0 to 60 ms for work 3, so side by
        // side they end in reverse order.
        std::this_thread::sleep_for(std::chrono::milliseconds(60 * (4 - static_cast<int>(i))));
        return "work " + std::to_string(i) + " of process " + std::to_string(::getpid());
    });
    ASSERT_EQ(outcomes.size(), 4u);
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        ASSERT_TRUE(outcomes[i].text) << outcomes[i].failure;
        EXPECT_TRUE(outcomes[i].text->starts_with("work " + std::to_string(i) + " of process "));
        // The caller's own process id in the text would mean that the work ran in this process and
        // not in a child.
        EXPECT_EQ(outcomes[i].text->find(std::to_string(::getpid())), std::string::npos);
    }
}

TEST(ChildProcesses, AProcessThatEndsWithoutItsTextIsDescribed) {
    const auto outcomes = runInChildren(3, 2, [](std::size_t i) -> std::string {
        // SIGKILL cannot be caught and _exit skips normal cleanup, so neither process gets as far
        // as returning a text.
        if (i == 0)
            std::raise(SIGKILL);
        if (i == 1)
            ::_exit(3);
        return "fine";
    });
    EXPECT_FALSE(outcomes[0].text);
    EXPECT_EQ(outcomes[0].failure, "its process ended by signal 9 (Killed)");
    EXPECT_FALSE(outcomes[1].text);
    EXPECT_NE(outcomes[1].failure.find("ended with status 3"), std::string::npos);
    EXPECT_EQ(outcomes[2].text, "fine");
}

} // namespace
