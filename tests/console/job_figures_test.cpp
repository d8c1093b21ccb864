#include "job_figures.h"

#include <gtest/gtest.h>

namespace {

TEST(ConsoleFigures, ReadyLotTexts) {
    const auto lot =
        console::parseReadyLot("Lot 12 product 3 ready at 4567 min, cycle time 890 min");
    ASSERT_TRUE(lot);
    EXPECT_EQ(lot->product, 3);
    EXPECT_EQ(lot->finishMinute, 4567);
    EXPECT_EQ(lot->cycleMinutes, 890);
    for (const char* text : {"", "Lot 12 product x ready at 4 min, cycle time 8 min",
                             "Lot 12 product 3 ready at 4 min", "Lots 1 product 3"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(console::parseReadyLot(text));
    }
}

TEST(ConsoleFigures, ProductsOfTheFinalOutput) {
    const std::string text =
        "Corvex5 final output of x at minute 200000, warm-up 0 minutes, WIP 246\n"
        "products\t2\t\n"
        "product\tlots out\twafers out\tmean cycle time\tmin cycle time\t\n"
        "1\t801\t20025\t14317.6\t9000.0\t\n"
        "3\t5\t65\t8999.5\t8000.0\t\n"
        "toolsets\t1\t\n";
    const auto products = console::parseFinalOutputProducts(text);
    ASSERT_TRUE(products);
    ASSERT_EQ(products->size(), 2u);
    EXPECT_EQ((*products)[0].product, 1);
    EXPECT_EQ((*products)[0].lotsOut, 801);
    EXPECT_DOUBLE_EQ((*products)[0].meanCycleTime, 14317.6);
    EXPECT_EQ((*products)[1].product, 3);

    EXPECT_EQ(console::parseFinalOutputProducts("products\t0\t\nproduct\t\n")->size(), 0u);
    EXPECT_FALSE(console::parseFinalOutputProducts("no products here\n"));
    EXPECT_FALSE(console::parseFinalOutputProducts("products\t2\t\nproduct\t\n1\t2\t3\t4\t\n"));
    EXPECT_FALSE(console::parseFinalOutputProducts("products\t1\t\nproduct\t\n1\tx\t3\t4\t\n"));
}

TEST(ConsoleFigures, NearestRankPercentile) {
    const struct {
        std::vector<int64_t> values;
        int64_t p95;
    } cases[] = {
        {{7}, 7},
        {{5, 1}, 5},
        {{20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}, 19},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21}, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.values.size());
        EXPECT_EQ(console::percentile95(c.values), c.p95);
    }
}

TEST(ConsoleFigures, WarmUpLeavesEarlyLotsAndReportsOut) {
    // Warm-up 100 of 1000 minutes: the WIP of reports above 10 % counts.
    console::JobFigures figures(100, 1000);
    figures.progress(5, 1000);
    figures.progress(10, 1000);
    figures.progress(11, 10);
    figures.progress(12, 20);
    figures.lotReady("Lot 1 product 1 ready at 99 min, cycle time 5000 min");
    figures.lotReady("Lot 2 product 1 ready at 100 min, cycle time 50 min");
    figures.lotReady("Lot 3 product 1 ready at 150 min, cycle time 70 min");
    figures.lotReady("Lot 4 product 2 ready at 150 min, cycle time 30 min");
    figures.lotReady("Lot 5 of product 2 is ready");
    EXPECT_EQ(figures.unreadLotTexts(), 1);
    console::RunRow row;
    figures.fill(row, 3, 75, {{1, 2, 60.04}, {2, 0, 0}});
    EXPECT_EQ(row.figures, (std::map<std::string, double>{{"lots out", 3},
                                                          {"wafers out", 75},
                                                          {"mean WIP", 15},
                                                          {"product 1 mean cycle time", 60},
                                                          {"product 1 p95 cycle time", 70},
                                                          {"product 2 p95 cycle time", 30}}));

    console::JobFigures noReports(1000, 1000);
    noReports.progress(100, 5);
    console::RunRow empty;
    noReports.fill(empty, 0, 0, {});
    EXPECT_FALSE(empty.figures.contains("mean WIP"));
}

} // namespace
