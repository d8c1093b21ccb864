/*
 * Checks the rules behind the control panel as plain functions, with neither a window nor an
 * engine. Text typed by the user goes in, and out comes a command line, a label or a set of
 * integers. Field conversion returns a variant, either the values or a FieldError, and its guarded
 * flag separates the operations that answer with a general request to check the input from those
 * that quote the unreadable text.
 */
#include "int_control_logic.h"

#include <gtest/gtest.h>

#include <array>

using intcont::Operation;

namespace {

// Shared starting values; tests change a copy, so each case differs from them only in the fields
// it sets.
const intcont::NewLotFields kDefaults{"512", "1", "25", "0", "0", "0.0"};

TEST(NewLotCommand, JoinsTheFieldsAsTyped) {
    // The leading 1 and the 1000 after the third field come from the function, not from any field.
    EXPECT_EQ(intcont::newLotCommand(kDefaults), "1 512 1 25 1000 0 0 0.0");

    auto emptyProduct = kDefaults;
    emptyProduct.product = "";
    // An empty field keeps the blanks on both sides of it, hence two in a row after 512.
    EXPECT_EQ(intcont::newLotCommand(emptyProduct), "1 512  25 1000 0 0 0.0");

    // Not converted: a decimal comma, blanks and letters reach the engine unchanged.
    auto typed = kDefaults;
    typed.flowFactor = "0,5";
    typed.priority = " x";
    EXPECT_EQ(intcont::newLotCommand(typed), "1 512 1 25 1000  x 0 0,5");
}

TEST(NewLotCommand, HundredCharactersFitTheCommandText) {
    // With the other defaults, "1 " in front takes 2 characters and " 1 25 1000 0 0 0.0" behind
    // takes 18, so 80 digits reach exactly 100.
    const std::string process80(80, '9');
    auto fields = kDefaults;
    fields.process = process80;
    const std::string atLimit = intcont::newLotCommand(fields);
    ASSERT_EQ(atLimit.size(), 100u);
    EXPECT_TRUE(intcont::fitsCommandText(atLimit));

    const std::string process81(81, '9');
    fields.process = process81;
    const std::string over = intcont::newLotCommand(fields);
    ASSERT_EQ(over.size(), 101u);
    EXPECT_FALSE(intcont::fitsCommandText(over));
    // The length passed in is 101, so a "100" in the message can only be the limit.
    EXPECT_NE(intcont::lotCommandTooLongMessage(over.size()).find("100"), std::string::npos);
}

// Only 9990, 9997 and 9998 have names. Their neighbours 9991 and 9999 must still appear as plain
// numbers, as must zero and negative results.
TEST(FindLotText, NamesTheSpecialToolsetsOnly) {
    const std::array<std::pair<int32_t, const char*>, 8> cases{{{9990, "std"},
                                                                {9997, "scr"},
                                                                {9998, "rdy"},
                                                                {9999, "9999"},
                                                                {9991, "9991"},
                                                                {0, "0"},
                                                                {12, "12"},
                                                                {-3, "-3"}}};
    for (const auto& [toolset, text] : cases)
        EXPECT_EQ(intcont::findLotText(toolset), text) << toolset;
}

TEST(StopLabels, FollowTheMode) {
    struct Case {
        int32_t mode;
        const char* lot; // nullptr: labels unchanged
        const char* step;
    };
    const std::array<Case, 6> cases{{{1, "Lot", "Step"},
                                     {2, "Proc", "Step"},
                                     {3, "Tool", "Size"},
                                     {0, nullptr, nullptr},
                                     {4, nullptr, nullptr},
                                     {-1, nullptr, nullptr}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        const auto labels = intcont::stopLabels(c.mode);
        // A mode outside 1 to 3 yields no labels at all, which tells the caller to keep the ones
        // it has.
        ASSERT_EQ(labels.has_value(), c.lot != nullptr);
        if (labels) {
            EXPECT_STREQ(labels->lot, c.lot);
            EXPECT_STREQ(labels->step, c.step);
        }
    }
}

// Blanks in front and a plus sign are accepted, and the values keep the order of the texts.
TEST(ReadFields, ConvertsInArgumentOrder) {
    const std::vector<std::string> texts{"3", " -1", "+20"};
    const auto result = intcont::readFields(Operation::SetMaint, texts);
    // Has to stop the test on failure, because std::get throws when the variant holds the other
    // type.
    ASSERT_TRUE(std::holds_alternative<std::vector<int32_t>>(result));
    EXPECT_EQ(std::get<std::vector<int32_t>>(result), (std::vector<int32_t>{3, -1, 20}));
}

// The first text is valid and the second is not, so one bad field spoils the whole set. The
// message is the same whichever field it was.
TEST(ReadFields, GuardedOperationsAskToCheckTheInput) {
    const std::vector<std::string> texts{"1", "Time?"};
    for (Operation op :
         {Operation::AveUse, Operation::IndUse, Operation::SetMaint, Operation::GetProd}) {
        SCOPED_TRACE(static_cast<int>(op));
        EXPECT_TRUE(intcont::guardsFields(op));
        const auto result = intcont::readFields(op, texts);
        ASSERT_TRUE(std::holds_alternative<intcont::FieldError>(result));
        EXPECT_TRUE(std::get<intcont::FieldError>(result).guarded);
        EXPECT_EQ(std::get<intcont::FieldError>(result).message, "Check input data!");
    }
}

// Both the second and the third text are unreadable. The message quotes the empty one, which shows
// that conversion stops at the first failure.
TEST(ReadFields, OtherOperationsNameTheFirstUnreadableField) {
    const std::vector<std::string> texts{"1", "", "x"};
    for (Operation op :
         {Operation::BuffSize, Operation::WipSet, Operation::FindLot, Operation::ChangePrio,
          Operation::StoreLot, Operation::RetLot, Operation::SetStop, Operation::AddMach}) {
        SCOPED_TRACE(static_cast<int>(op));
        EXPECT_FALSE(intcont::guardsFields(op));
        const auto result = intcont::readFields(op, texts);
        ASSERT_TRUE(std::holds_alternative<intcont::FieldError>(result));
        EXPECT_FALSE(std::get<intcont::FieldError>(result).guarded);
        EXPECT_EQ(std::get<intcont::FieldError>(result).message, "'' is not a valid integer value");
    }
}

} // namespace
