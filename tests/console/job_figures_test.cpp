// The console takes a run's figures from the engine's tables, never from texts.
#include "job_figures.h"

#include <gtest/gtest.h>

namespace {

// The window is (5000 - 1000) / 1440 = 2.7778 days. The quoted warning holds a comma, which must
// not split the field, and late_lots is empty, which means not measured rather than zero.
const std::string kSummary =
    "model,name,seed,warmup_min,end_min,window_days,warning,lots_out,wip_mean_lots,"
    "late_lots,hot_lots_out\n"
    "SMT2020_HVLM,hv,7,1000,5000,2.7778,\"careful, this\",12,45.25,,3\n";
// Product 3 has a row for all lots and one for hot lots, and product 4 lacks its 95th percentile.
const std::string kProducts =
    "product,class,lots_out,cycle_time_mean_days,cycle_time_p95_days,flow_factor_median\n"
    "3,all,10,52.1250,60.0000,1.910\n"
    "3,hot,2,31.0000,33.0000,1.150\n"
    "4,all,2,28.5000,,1.800\n";

TEST(ConsoleFigures, TakesEveryMeasuredColumnAndTheProductFigures) {
    const auto t = console::figuresOfTables(kSummary, kProducts, "s.csv", "p.csv");
    ASSERT_EQ(t.error, "");
    EXPECT_EQ(t.warning, "careful, this");
    EXPECT_TRUE(t.hasFigures);
    // The whole map is compared, so an extra key fails as well as a missing one. The empty
    // late_lots and the empty percentile of product 4 leave no entry, the hot row gives nothing,
    // and neither the run's seed and times nor a product's own lots_out become figures.
    EXPECT_EQ(t.figures, (std::map<std::string, double>{
                             {"lots_out", 12},
                             {"wip_mean_lots", 45.25},
                             {"hot_lots_out", 3},
                             {"product_3_cycle_time_mean_days", 52.125},
                             {"product_3_cycle_time_p95_days", 60},
                             {"product_3_flow_factor_median", 1.91},
                             {"product_4_cycle_time_mean_days", 28.5},
                             {"product_4_flow_factor_median", 1.8},
                         }));
}

TEST(ConsoleFigures, TablesThatDoNotReadAreNamed) {
    const struct {
        std::string summary, products;
        const char* error;
    } cases[] = {
        {"", kProducts, "s.csv, line 1: the table is empty; a header line was expected"},
        {"warmup_min,end_min\n0,1\n0,2\n", kProducts,
         "s.csv, line 3: a summary holds exactly one row"},
        {"warmup_min,end_min\n0\n", kProducts, "s.csv, line 2: 1 fields where the header has 2"},
        {"warmup_min,end_min,lots_out\n0,1,many\n", kProducts,
         "s.csv, line 2: \"many\" in column \"lots_out\" is not a number"},
        {kSummary, "lots_out\n1\n", "p.csv, line 1: the column \"product\" is missing"},
        {kSummary, "product,class\nx,all\n", "p.csv, line 2: the product \"x\" is not a number"},
        {kSummary, "product,class,lots_out\n3,all,1\n4,all\n",
         "p.csv, line 3: 2 fields where the header has 3; the row is set aside"},
    };
    for (const auto& c : cases) {
        const auto t = console::figuresOfTables(c.summary, c.products, "s.csv", "p.csv");
        EXPECT_NE(t.error.find(c.error), std::string::npos) << t.error;
    }
}

TEST(ConsoleFigures, ARunWithoutAWindowHasNoFigures) {
    // Warm-up and end are both 100, so nothing was measured and lots_out is empty. That is a
    // warning and no error, and a products table with only its header reads without complaint.
    const auto t = console::figuresOfTables(
        "model,name,warmup_min,end_min,warning,lots_out\nm,n,100,100,the warm-up is too long,\n",
        "product,class\n", "s", "p");
    EXPECT_EQ(t.error, "");
    EXPECT_FALSE(t.hasFigures);
    EXPECT_EQ(t.warning, "the warm-up is too long");
}

} // namespace
