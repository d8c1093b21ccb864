/*
 * Checks that toInt32 reads a text as one signed 32-bit decimal or returns nothing, and that
 * notAnIntegerMessage puts the refused text into its message.
 */
#include "convert.h"

#include <gtest/gtest.h>

TEST(IntegerConversion, ReadsSignedDecimalsWithLeadingBlanksOnly) {
    struct Case {
        const char* text;
        std::optional<int32_t> value;
    };
    const Case cases[] = {
        {"50000", 50000},
        {"  12", 12},
        {"-7", -7},
        {"+5", 5},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"2147483648", std::nullopt},
        {"12 ", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"+-1", std::nullopt},
        {"1.5", std::nullopt},
        {"abc", std::nullopt},
        {"Time?", std::nullopt},
    };
    // The quotes make a trailing blank, such as that of "12 ", visible in a failure message.
    for (const Case& c : cases)
        EXPECT_EQ(convert::toInt32(c.text), c.value) << '"' << c.text << '"';
}

TEST(IntegerConversion, MessageQuotesTheText) {
    EXPECT_EQ(convert::notAnIntegerMessage("x1"), "'x1' is not a valid integer value");
}
