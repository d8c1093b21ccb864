#include "csv.h"

#include <gtest/gtest.h>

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

} // namespace
