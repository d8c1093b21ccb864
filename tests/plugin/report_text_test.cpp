// The report's storage: the text read back whole, across block boundaries, and blocks that
// stay where they are while the text grows.
#include "report_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tesmarin::ReportText;

TEST(ReportText, ReadsBackWhatWasAppendedAcrossBlocks) {
    ReportText text;
    EXPECT_EQ(text.str(), "");
    std::string expected;
    // Parts of every length up to a little over a block, so that parts straddle block ends.
    for (std::size_t length = 1; expected.size() < 3 * ReportText::block_size;
         length = length * 3 % (ReportText::block_size + 7) + 1) {
        const std::string part(length, static_cast<char>('a' + length % 26));
        text.append(part);
        text.push_back('\n');
        expected += part;
        expected += '\n';
    }
    EXPECT_EQ(text.size(), expected.size());
    EXPECT_GE(text.blockCount(), 3u);
    EXPECT_TRUE(text.str() == expected);

    std::string copy = "old text";
    text.copyTo(copy);
    EXPECT_TRUE(copy == expected);
}

TEST(ReportText, WrittenTextNeverMoves) {
    ReportText text;
    text.append("first line\n");
    const char* first = text.block(0);
    std::vector<const char*> blocks;
    while (text.blockCount() < 40) {
        text.append(std::string(1000, 'x'));
        if (text.blockCount() > blocks.size())
            blocks.push_back(text.block(blocks.size()));
    }
    EXPECT_EQ(text.block(0), first);
    for (std::size_t b = 0; b < blocks.size(); ++b)
        EXPECT_EQ(text.block(b), blocks[b]) << "block " << b;
    EXPECT_EQ(std::string(text.block(0), 11), "first line\n");
}

} // namespace
