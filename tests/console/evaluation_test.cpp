// The texts through which an evaluation's request and figures travel: read back exactly, and
// anything else refused.
#include "evaluation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace {

using namespace console;

TEST(EvaluationTexts, RequestsAndResultsReadBackExactly) {
    // The command line holds a tab and a backslash and the output path a percent sign and quotes.
    // A tab also separates the fields of the line, so the encoder must escape the one inside a
    // value, or the fields after it would shift.
    const EvaluationRequest request{
        12,   3,        "-t 20000 -seed 20203\t-out a\\b", "/in", "/out/run 100% 'q'", 20000,
        2000, {6, 4, 1}};
    const std::string line = encodeRequest(request);
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1);
    const auto back = decodeRequest(line);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->commandLine, request.commandLine);
    EXPECT_EQ(back->outputFolder, request.outputFolder);
    EXPECT_EQ(
        (std::array{back->iteration, back->replication, back->totalMinutes, back->warmUpMinutes}),
        (std::array{12, 3, 20000, 2000}));
    EXPECT_EQ(back->counts, request.counts);

    // 0.1 + 0.2 is 0.30000000000000004 as a double, not 0.3, so a text with too few digits would
    // come back as a neighbouring value and fail the exact comparisons below.
    const simspec::RunFigures figures{4176, 67.123456789012345, 0.1 + 0.2, 20000, {25, 0, 100}};
    const auto result = decodeResult(encodeResult({figures, {}}));
    ASSERT_TRUE(result && result->figures);
    EXPECT_EQ(result->figures->wafers, 4176);
    EXPECT_EQ(result->figures->wipMean, figures.wipMean);
    EXPECT_EQ(result->figures->wipSpread, figures.wipSpread);
    EXPECT_EQ(result->figures->simulationInterval, 20000);
    EXPECT_EQ(result->figures->lastUse, figures.lastUse);

    const auto failed = decodeResult(encodeResult({std::nullopt, "no model\nat line 4"}));
    ASSERT_TRUE(failed);
    EXPECT_FALSE(failed->figures);
    EXPECT_EQ(failed->error, "no model\nat line 4");
}

TEST(EvaluationTexts, OtherTextsAreNoResults) {
    // In turn: nothing at all, the last field missing, a word for a number, a number with a
    // trailing letter, an unknown escape and an unknown first word.
    for (const char* text : {"", "figures\t1\t0x1p+0\t0x1p+0\t20000", "figures\tx\t1\t1\t1\t",
                             "figures\t1\t1.0q\t1\t1\t5", "failed\tbad \\q escape", "row\tx"})
        EXPECT_FALSE(decodeResult(text)) << text;
    EXPECT_FALSE(decodeRequest("evaluate\t1\t1\tcmd\t/in\t/out\t100\t0\t6 x"));
}

} // namespace
