// Which straight weight the counted rows teach.

#include "named_cases.h"
#include "stromarix/learn.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

using namespace stromarix;

namespace {

using stromarix::testkit::PrintTo;

TEST(StraightWeightCandidates, AreThreeAndTheSixteenthPowersOfTwo)
{
    const std::vector<Decimal> k = straightWeightCandidates();
    ASSERT_EQ(k.size(), 66u);
    EXPECT_EQ(k.front().units, 1000);
    EXPECT_EQ(k.back().units, 16000);
    // 2^(1/16) = 1.0443, 2^(25/16) = 2.9537, 2^(26/16) = 3.0844
    EXPECT_EQ(k[1].units, 1044);
    EXPECT_EQ(k[25].units, 2954);
    EXPECT_EQ(k[26].units, 3000);
    EXPECT_EQ(k[27].units, 3084);
    for (std::size_t i = 1; i < k.size(); ++i)
        EXPECT_LT(k[i - 1].units, k[i].units);
}

struct ChoiceCase {
    const char* name;
    std::vector<std::int64_t> under;      // by candidate, in the order of the candidates
    std::vector<std::int64_t> counted;    // likewise; the last value stands for the rest
    std::optional<std::int64_t> expected; // thousandths
};

class StraightWeightChoice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(StraightWeightChoice, TakesTheOneNearestThreeAmongTheBest)
{
    const ChoiceCase& c = GetParam();
    const std::vector<Decimal> k = straightWeightCandidates();
    std::vector<GehTally> tallies(k.size());
    for (std::size_t i = 0; i < k.size(); ++i) {
        tallies[i].under = c.under.empty() ? 0 : c.under[std::min(i, c.under.size() - 1)];
        tallies[i].counted = c.counted[std::min(i, c.counted.size() - 1)];
    }
    const std::optional<std::size_t> chosen = chooseStraightWeight(k, tallies);
    ASSERT_EQ(chosen.has_value(), c.expected.has_value());
    if (chosen) {
        EXPECT_EQ(k[*chosen].units, *c.expected);
    }
}

std::vector<std::int64_t> peakAt(std::size_t at, std::int64_t top, std::int64_t step)
{
    std::vector<std::int64_t> u(66);
    for (std::size_t i = 0; i < u.size(); ++i)
        u[i] = top - step * static_cast<std::int64_t>(i > at ? i - at : at - i);
    return u;
}

// 500 of 1000 under at 3 (candidate 26), 495 of 900 at 7.025 (candidate 46),
// none of 1000 elsewhere: the share decides, not the count.
std::vector<std::int64_t> fewerButBetter(bool under)
{
    std::vector<std::int64_t> v(66, under ? 0 : 1000);
    v[26] = under ? 500 : 1000;
    v[46] = under ? 495 : 900;
    return v;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StraightWeightChoice,
    ::testing::Values(ChoiceCase{"NothingCounted", {}, {0}, std::nullopt},
                      ChoiceCase{"Flat", {50}, {100}, 3000},
                      // A sharp best at 2^(45/16) = 7.025 (candidate 46), 30 of 1000 less
                      // per step: only the best is within 2 % (20) of itself.
                      ChoiceCase{"SharpBestFarFromThree", peakAt(46, 900, 30), {1000}, 7025},
                      // 10 less per step: candidates 44 to 48 are within 20; the one nearest
                      // 3 is 2^(43/16) = 6.442.
                      ChoiceCase{"NearestThreeWithinReach", peakAt(46, 900, 10), {1000}, 6442},
                      // 2 less per step: 36 to 56 are within reach, 36 is 2^(35/16) = 4.555.
                      ChoiceCase{"WiderReach", peakAt(46, 900, 2), {1000}, 4555},
                      // 1 less per step: 3 itself (candidate 26) is 20 below: within reach.
                      ChoiceCase{"GentleSlopeStaysAtThree", peakAt(46, 900, 1), {1000}, 3000},
                      // 55 % against 50 %: 3 is 5 points below the best share.
                      ChoiceCase{"ShareNotCount", fewerButBetter(true), fewerButBetter(false),
                                 7025},
                      // A candidate whose rows all ended in error has no share at all.
                      ChoiceCase{"OnlyOneCandidateCounted", std::vector<std::int64_t>(66, 0),
                                 [] {
                                     std::vector<std::int64_t> c(66, 0);
                                     c[10] = 4;
                                     return c;
                                 }(),
                                 1542}),
    testkit::caseName);

} // namespace
