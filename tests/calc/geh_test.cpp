// The GEH statistic, its limit and the count of movements under it, against
// values worked out by hand.

#include "stromarix/geh.h"
#include "stromarix/learn.h"

#include "named_cases.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace stromarix;

namespace {

using stromarix::testkit::caseName;
using stromarix::testkit::PrintTo;

// Checks geh, gehUnderLimit and GehTally against fixed numbers. Each GehCase pairs an estimate and
// a count with the expected statistic and whether it lies under the limit, and the parameterized
// test feeds both numbers to both functions, so value and verdict are checked together. Two plain
// tests cover a sum below zero and the tally's share of movements under the limit.
struct GehCase {
    const char* name;
    double estimate;
    double count;
    double value; // worked out by hand, to three decimals
    bool under;
};

class Geh : public ::testing::TestWithParam<GehCase> {};

TEST_P(Geh, MatchesTheFormulaWorkedByHand)
{
    const GehCase& c = GetParam();
    const std::optional<double> g = geh(c.estimate, c.count);
    ASSERT_TRUE(g);
    EXPECT_NEAR(*g, c.value, 0.0005);
    EXPECT_EQ(gehUnderLimit(c.estimate, c.count), c.under);
}

// sqrt(2 * 20^2 / 180) = sqrt(4.444) = 2.108; sqrt(2 * 20^2 / 32) = 5 exactly;
// sqrt(2 * 19^2 / 31) = sqrt(23.29) = 4.826; sqrt(2 * 0.5^2 / 24.5) = 0.143; sqrt(2 * 10^12 / (3 *
// 10^6)) = 816.497.
INSTANTIATE_TEST_SUITE_P(Values, Geh,
                         ::testing::Values(GehCase{"Close", 100, 80, 2.108, true},
                                           GehCase{"ExactlyFiveIsNotUnder", 26, 6, 5.0, false},
                                           GehCase{"JustUnder", 25, 6, 4.826, true},
                                           GehCase{"BothZero", 0, 0, 0.0, true},
                                           GehCase{"CountOnly", 0, 50, 10.0, false},
                                           GehCase{"DecimalCount", 12, 12.5, 0.143, true},
                                           GehCase{"Large", 2000000, 1000000, 816.497, false}),
                         caseName);

TEST(Geh, UndefinedWhereTheSumIsNotPositive)
{
    // -5 + 2 = -3 would put a negative number under the root, so geh returns no value, and such a
    // pair does not count as under the limit.
    EXPECT_FALSE(geh(-5, 2));
    EXPECT_FALSE(gehUnderLimit(-5, 2));
}

TEST(GehTally, MeetsTheAimAtEightyFivePercent)
{
    // Kinds run 0, 1, 2 in turn over 20 additions, giving 7, 7 and 6; the extra addition of kind 0
    // below makes that 8, 7, 6.
    GehTally t;
    for (int i = 0; i < 20; ++i)
        t.add(i % 3, i < 17);
    // 17 / 20 is exactly 85 %, so the aim includes its boundary; 17 / 21 is about 81 %.
    EXPECT_TRUE(t.meetsAim()); // 17 of 20
    t.add(0, false);
    EXPECT_FALSE(t.meetsAim()); // 17 of 21
    EXPECT_EQ(t.kindCounted, (std::array<std::int64_t, 3>{8, 7, 6}));
    EXPECT_FALSE(GehTally{}.meetsAim());
}

} // namespace
