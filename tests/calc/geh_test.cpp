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
    EXPECT_FALSE(geh(-5, 2));
    EXPECT_FALSE(gehUnderLimit(-5, 2));
}

TEST(GehTally, MeetsTheAimAtEightyFivePercent)
{
    GehTally t;
    for (int i = 0; i < 20; ++i)
        t.add(i % 3, i < 17);
    EXPECT_TRUE(t.meetsAim()); // 17 of 20
    t.add(0, false);
    EXPECT_FALSE(t.meetsAim()); // 17 of 21
    EXPECT_EQ(t.kindCounted, (std::array<std::int64_t, 3>{8, 7, 6}));
    EXPECT_FALSE(GehTally{}.meetsAim());
}

// East enters 120 and the three other arms take 40 each; nothing else moves.
// Spread by exit times weight, 1,1,1 gives 40, 40, 40 and 1,4,1 gives
// 120 * 40 / 240 = 20, 120 * 160 / 240 = 80 and 20; "Kalibreren" brings
// any start back to the exits, 40 each. The counts are 20, 80, 20: against
// 40, 40, 40 the GEH are 3.65, 5.16 and 3.65.
CountedRow eastToAll()
{
    CountedRow row;
    auto set = [&row](Cell c, std::int32_t v) {
        row.volumes[static_cast<std::size_t>(index(c))] = v;
    };
    set(Cell::EastIn, 120);
    set(Cell::NorthOut, 40);
    set(Cell::WestOut, 40);
    set(Cell::SouthOut, 40);
    // The row's own weights are not the ones tried.
    row.plan.weights = *TurnWeights::from({Decimal{1, 0}, Decimal{4, 0}, Decimal{1, 0}});
    for (const auto& [cell, count] :
         {std::pair{Cell::EastRight, 20.0}, std::pair{Cell::EastStraight, 80.0},
          std::pair{Cell::EastLeft, 20.0}}) {
        row.counts[movementIndex(cell)] = count;
        row.counted |= static_cast<std::uint16_t>(1u << movementIndex(cell));
    }
    // Estimated 0 and counted 0 would be under the limit; it is not counted.
    row.counts[movementIndex(Cell::NorthLeft)] = 0;
    return row;
}

// A row that no weights can estimate: its East shares are all 0 while East
// enters 10. Its counts agree with nothing, and add nothing.
CountedRow unusable()
{
    CountedRow row;
    row.volumes[static_cast<std::size_t>(index(Cell::EastIn))] = 10;
    row.volumes[static_cast<std::size_t>(index(Cell::SouthOut))] = 10;
    row.plan.arms[0] = ArmStart::Shares;
    row.counts[movementIndex(Cell::EastLeft)] = 10;
    row.counted = static_cast<std::uint16_t>(1u << movementIndex(Cell::EastLeft));
    return row;
}

struct UnderCase {
    const char* name;
    std::int64_t straight; // weights 1,straight,1
    bool firstOnly;
    std::int64_t under;
};

class CountUnderLimit : public ::testing::TestWithParam<UnderCase> {};

TEST_P(CountUnderLimit, CountsTheMovementsTheWeightsEstimateWithinGehFive)
{
    const UnderCase& c = GetParam();
    const std::vector<CountedRow> rows{eastToAll(), unusable(), eastToAll()};
    EstimateOptions options;
    options.firstOnly = c.firstOnly;
    const TurnWeights weights =
        *TurnWeights::from({Decimal{1, 0}, Decimal{c.straight, 0}, Decimal{1, 0}});
    EXPECT_EQ(countUnderLimit(rows, weights, options), 2 * c.under);
}

INSTANTIATE_TEST_SUITE_P(Weights, CountUnderLimit,
                         ::testing::Values(UnderCase{"ToedelenOnly", 1, true, 2},
                                           UnderCase{"StraightWeightFourOnly", 4, true, 3},
                                           UnderCase{"CalibratedToTheExits", 4, false, 2}),
                         caseName);

TEST(CountUnderLimit, NothingCountedIsNothingUnder)
{
    EXPECT_EQ(countUnderLimit({}, TurnWeights{}, {}), 0);
    const std::vector<CountedRow> rows{unusable()};
    EXPECT_EQ(countUnderLimit(rows, TurnWeights{}, {}), 0);
}

} // namespace
