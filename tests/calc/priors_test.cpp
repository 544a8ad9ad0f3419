// Starting movements from what is known of the turns: shares, one split for
// every arm, turn weights, and the rule that decides how each arm starts.

#include "named_cases.h"
#include "stromarix/calculation.h"
#include "stromarix/priors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>

using namespace stromarix;

namespace {

using stromarix::testkit::PrintTo;

// "12.5" as units and scale; the tests write their numbers plainly.
Decimal decimal(std::string_view text)
{
    Decimal d;
    bool point = false;
    for (const char c : text) {
        if (c == '.') {
            point = true;
            continue;
        }
        d.units = d.units * 10 + (c - '0');
        d.scale += point ? 1 : 0;
    }
    return d;
}

Turns turns(std::string_view text)
{
    Turns t;
    for (std::size_t i = 0; i < 3; ++i) {
        const std::size_t comma = text.find(',');
        t[i] = decimal(text.substr(0, comma));
        text.remove_prefix(comma == std::string_view::npos ? text.size() : comma + 1);
    }
    return t;
}

VolumeSheet sheetWith(const std::array<std::int32_t, 4>& in, const std::array<std::int32_t, 4>& out)
{
    VolumeSheet s;
    for (Arm a : kArms) {
        s.Write(inCell(a), in[static_cast<std::size_t>(a)]);
        s.Write(outCell(a), out[static_cast<std::size_t>(a)]);
    }
    return s;
}

// As texts: a result beyond 32 bits is kept in full and would not read.
std::array<std::string, 28> cells(const VolumeSheet& s)
{
    std::array<std::string, 28> m{};
    for (int i = 0; i < kCellCount; ++i)
        m[static_cast<std::size_t>(i)] = s.Text(cellAt(i));
    return m;
}

struct SplitCase {
    const char* name;
    std::int32_t entry;
    const char* shares;
    std::array<std::int64_t, 3> seeds;
};

class Split : public ::testing::TestWithParam<SplitCase> {};

TEST_P(Split, ScalesTheSharesToAWholeAndRoundsHalfToEven)
{
    const SplitCase& c = GetParam();
    EXPECT_EQ(splitEntry(c.entry, turns(c.shares)), c.seeds);
}

INSTANTIATE_TEST_SUITE_P(
    Shares, Split,
    ::testing::Values(
        SplitCase{"Percentages", 1000, "15,70,15", {150, 700, 150}},
        SplitCase{"NotSummingTo100", 1000, "1,3,1", {200, 600, 200}},
        SplitCase{"Thirds", 100, "1,1,1", {33, 33, 33}},
        SplitCase{"HalfDownToEven", 5, "1,1,0", {2, 2, 0}},
        SplitCase{"HalfUpToEven", 7, "1,1,0", {4, 4, 0}},
        SplitCase{"MixedScales", 999, "12.5,75,12.5", {125, 749, 125}},
        SplitCase{"Negative", -7, "1,1,0", {-4, -4, 0}},
        SplitCase{"AllZero", 100, "0,0,0", {0, 0, 0}},
        // Products beyond 32 bits, within 64.
        SplitCase{"Wide", INT32_MAX, "12.5,75,12.5", {268435456, 1610612735, 268435456}},
        SplitCase{"Largest", INT32_MAX, "999999999.999999999,1,0", {2147483645, 2, 0}}),
    testkit::caseName);

TEST(TurnWeights, AreWholeNumbersWithoutCommonFactor)
{
    EXPECT_EQ(TurnWeights::from(turns("1,3,1"))->w, (std::array<std::int64_t, 3>{1, 3, 1}));
    EXPECT_EQ(TurnWeights::from(turns("2,6,2"))->w, (std::array<std::int64_t, 3>{1, 3, 1}));
    EXPECT_EQ(TurnWeights::from(turns("1,2.6,1"))->w, (std::array<std::int64_t, 3>{5, 13, 5}));
    EXPECT_TRUE(TurnWeights::from(turns("1.5,1.50,1.5"))->unit());
    EXPECT_FALSE(TurnWeights::from(turns("1,0,1")));
    // The largest weight allowed, and one more.
    EXPECT_TRUE(TurnWeights::from(turns("1,1073741824,1")));
    EXPECT_FALSE(TurnWeights::from(turns("1,1073741825,1")));
    // Lined up on nine decimals, 2 becomes 2 * 10^9: more than a weight may be.
    EXPECT_FALSE(TurnWeights::from(turns("0.000000001,2,1")));
}

TEST(WeightedEstimate, SpreadsByExitTimesWeight)
{
    // East: right to North (200), straight to West (300), left to South (100).
    // With 1,3,1 the divisor is 200 + 900 + 100 = 1200: 500 * 200 / 1200 =
    // 83.3, 500 * 900 / 1200 = 375, 500 * 100 / 1200 = 41.7.
    const VolumeSheet s = sheetWith({500, 0, 0, 0}, {0, 100, 300, 200});
    EXPECT_EQ(weightedEstimate(s, Arm::East, *TurnWeights::from(turns("1,3,1"))),
              (std::array<std::int64_t, 3>{83, 375, 42}));
    EXPECT_EQ(weightedEstimate(s, Arm::East, TurnWeights{}),
              (std::array<std::int64_t, 3>{167, 250, 83}));
}

// A sheet of random totals of every size, zero and negative exits among
// them, and 32-bit sums that wrap.
class RandomTotals {
public:
    explicit RandomTotals(std::uint64_t seed) : m_rng(seed) {}
    VolumeSheet next(std::int64_t hi)
    {
        std::uniform_int_distribution<std::int64_t> v(-hi / 8, hi);
        std::array<std::int32_t, 4> in{};
        std::array<std::int32_t, 4> out{};
        for (std::size_t a = 0; a < 4; ++a) {
            in[a] = m_rng() % 4 == 0 ? 0 : static_cast<std::int32_t>(v(m_rng));
            out[a] = m_rng() % 4 == 0 ? 0 : static_cast<std::int32_t>(v(m_rng));
        }
        return sheetWith(in, out);
    }

private:
    std::mt19937_64 m_rng;
};

struct Outcome {
    std::array<std::string, 28> cells;
    std::string error;
};

template <typename Action> Outcome run(VolumeSheet sheet, Action&& action)
{
    Outcome o;
    try {
        action(sheet);
    } catch (const std::exception& e) {
        o.error = e.what();
    }
    o.cells = cells(sheet);
    return o;
}

// Unit weights, however written, start every arm as "Toedelen" does, cell
// for cell and error for error, on sheets where it fails too.
TEST(StartMovements, UnitWeightsAreExactlyToedelen)
{
    RandomTotals totals(7);
    StartPlan written;
    written.weights = *TurnWeights::from(turns("2.5,2.5,2.5"));
    int failures = 0;
    for (std::int64_t hi : {std::int64_t{20}, std::int64_t{2000}, std::int64_t{INT32_MAX}}) {
        for (int i = 0; i < 20000; ++i) {
            const VolumeSheet sheet = totals.next(hi);
            const Outcome toedelen = run(sheet, [](VolumeSheet& s) { Distribute(s); });
            for (const StartPlan& plan : {StartPlan{}, written}) {
                const Outcome o = run(sheet, [&plan](VolumeSheet& s) {
                    StartMovements(s, plan);
                    UpdateDifferences(s);
                });
                ASSERT_EQ(o.error, toedelen.error);
                ASSERT_EQ(o.cells, toedelen.cells);
            }
            failures += toedelen.error.empty() ? 0 : 1;
        }
    }
    EXPECT_GT(failures, 0); // the error paths were compared too
}

// Each arm starts from its own totals and plan alone: an arm's start is the
// same whatever the other arms start from.
TEST(StartMovements, AnArmDependsOnItsOwnPlanOnly)
{
    RandomTotals totals(9);
    const std::array<ArmStart, 3> starts{ArmStart::Weighted, ArmStart::Shares, ArmStart::Split};
    std::mt19937 rng(4);
    int compared = 0;
    for (int i = 0; i < 20000; ++i) {
        const VolumeSheet sheet = totals.next(i % 2 == 0 ? 500 : 100000);
        StartPlan a;
        a.weights = *TurnWeights::from(turns("1,3,1"));
        a.split = turns("20,60,20");
        for (std::size_t arm = 0; arm < 4; ++arm) {
            a.arms[arm] = starts[rng() % 3];
            a.shares[arm] = turns(arm % 2 == 0 ? "1,8,1" : "30,40,30");
        }
        // b differs from a in one arm only.
        StartPlan b = a;
        const std::size_t changed = rng() % 4;
        const auto was = static_cast<std::size_t>(
            std::find(starts.begin(), starts.end(), a.arms[changed]) - starts.begin());
        b.arms[changed] = starts[(was + 1 + rng() % 2) % 3];
        const Outcome oa = run(sheet, [&a](VolumeSheet& s) { StartMovements(s, a); });
        const Outcome ob = run(sheet, [&b](VolumeSheet& s) { StartMovements(s, b); });
        if (!oa.error.empty() || !ob.error.empty())
            continue;
        for (Arm arm : kArms) {
            if (static_cast<std::size_t>(arm) == changed)
                continue;
            for (Cell c : movementsFrom(arm))
                ASSERT_EQ(oa.cells[static_cast<std::size_t>(index(c))],
                          ob.cells[static_cast<std::size_t>(index(c))]);
        }
        ++compared;
    }
    EXPECT_GT(compared, 10000);
}

TEST(StartMovements, TypedArmsKeepTheirValues)
{
    VolumeSheet s = sheetWith({50, 0, 0, 100}, {0, 0, 0, 150});
    s.SetText(Cell::EastRight, "50");
    s.SetText(Cell::EastStraight, "");
    s.SetText(Cell::EastLeft, "7");
    StartPlan plan;
    plan.arms[0] = ArmStart::Typed;
    StartMovements(s, plan);
    EXPECT_EQ(s.Text(Cell::EastRight), "50");
    EXPECT_EQ(s.Text(Cell::EastStraight), "");
    EXPECT_EQ(s.Text(Cell::EastLeft), "7");
    // North's traffic has no arm to leave by: it starts at 0, as "Toedelen" starts it.
    for (Cell c : movementsFrom(Arm::North))
        EXPECT_EQ(s.Text(c), "0");
}

// East's start where its seeds meet exits of 0 or round to nothing; the
// other arms have no entry.
struct EastStartCase {
    const char* name;
    std::array<std::int32_t, 4> in;
    std::array<std::int32_t, 4> out;
    ArmStart start; // East's; the other arms as `others`
    ArmStart others;
    const char* turns;                                     // East's shares, or the split
    std::array<const char*, 3> east;                       // East's three movements after the start
    std::optional<std::array<std::int64_t, 3>> calibrated; // and after "Kalibreren"
};

class EastStart : public ::testing::TestWithParam<EastStartCase> {};

TEST_P(EastStart, StartsTheMovementsAsTheExitsAllow)
{
    const EastStartCase& c = GetParam();
    VolumeSheet s = sheetWith(c.in, c.out);
    StartPlan plan;
    plan.arms = {c.start, c.others, c.others, c.others};
    plan.shares[0] = turns(c.turns);
    plan.split = turns(c.turns);
    StartMovements(s, plan);
    const std::array<Cell, 3> east = movementsFrom(Arm::East);
    for (std::size_t t = 0; t < 3; ++t)
        EXPECT_EQ(s.Text(east[t]), c.east[t]) << cellName(east[t]);
    if (c.others != ArmStart::Typed) {
        for (Arm arm : {Arm::South, Arm::West, Arm::North})
            for (Cell m : movementsFrom(arm))
                EXPECT_EQ(s.Text(m), "0") << cellName(m);
    }
    if (!c.calibrated)
        return;
    Calibrate(s);
    for (std::size_t t = 0; t < 3; ++t)
        EXPECT_EQ(s.Read(east[t]), (*c.calibrated)[t]) << cellName(east[t]);
}

INSTANTIATE_TEST_SUITE_P(Cases, EastStart,
                         ::testing::Values(
                             // West's exit is 0: East straight (to West) gets nothing of its 70 %.
                             EastStartCase{"SplitIntoAnExitOfZeroStartsAtZero",
                                           {1000, 0, 0, 0},
                                           {0, 400, 0, 600},
                                           ArmStart::Split,
                                           ArmStart::Weighted,
                                           "15,70,15",
                                           {"150", "0", "150"},
                                           std::array<std::int64_t, 3>{600, 0, 400}},
                             // All of East's share goes straight on, to West, whose exit is 0.
                             EastStartCase{"ArmLeftWithNothingStartsFromToedelen",
                                           {1000, 0, 0, 0},
                                           {0, 400, 0, 600},
                                           ArmStart::Shares,
                                           ArmStart::Typed,
                                           "0,100,0",
                                           {"600", "0", "400"},
                                           std::nullopt},
                             // An entry of 1 split three ways rounds to nothing, by shares and by
                             // "Toedelen" alike.
                             EastStartCase{"SeedsThatRoundToNothingAreNoError",
                                           {1, 0, 0, 0},
                                           {0, 300, 400, 300},
                                           ArmStart::Split,
                                           ArmStart::Weighted,
                                           "25,45,30",
                                           {"0", "0", "0"},
                                           std::nullopt}),
                         testkit::caseName);

TEST(StartMovements, TrafficWithNowhereToGoStartsAtZeroAsInToedelen)
{
    // Every exit but East's own is 0: "Toedelen" leaves East's 1000 unplaced,
    // and so does every other start; the difference shows it.
    for (const char* weights : {"1,1,1", "1,3,1"}) {
        VolumeSheet s = sheetWith({1000, 0, 0, 0}, {1000, 0, 0, 0});
        StartPlan plan;
        plan.split = turns("15,70,15");
        plan.weights = *TurnWeights::from(turns(weights));
        for (const ArmStart start : {ArmStart::Split, ArmStart::Weighted}) {
            plan.arms[0] = start;
            StartMovements(s, plan);
            UpdateDifferences(s);
            for (Cell c : kMovementCells)
                EXPECT_EQ(s.Text(c), "0") << weights;
            EXPECT_EQ(s.Read(Cell::EastInDiff), 1000);
        }
    }
}

TEST(StartMovements, SharesThatAreAllZeroCannotSplitAnEntry)
{
    VolumeSheet s = sheetWith({1000, 0, 0, 0}, {0, 400, 0, 600});
    StartPlan plan;
    plan.arms[0] = ArmStart::Shares;
    plan.shares[0] = turns("0,0,0");
    try {
        StartMovements(s, plan);
        ADD_FAILURE();
    } catch (const ShareProblem& e) {
        EXPECT_EQ(e.arm(), Arm::East);
        EXPECT_EQ(e.entry(), 1000);
        EXPECT_STREQ(e.what(), "the shares of East are all 0 while EastIn is 1000");
    }
    // With no entry there is nothing to split.
    VolumeSheet empty = sheetWith({0, 0, 0, 0}, {0, 400, 0, 600});
    EXPECT_NO_THROW(StartMovements(empty, plan));
}

TEST(ChooseStart, SharesThenTypedValuesThenTheOlderCountThenTheDefault)
{
    struct Case {
        ArmFacts facts;
        ArmStart start;
    };
    // typed, shares, priorTraffic, split, replaceTyped
    for (const Case& c : {Case{{false, true, true, true, false}, ArmStart::Shares},
                          Case{{true, false, true, true, false}, ArmStart::Typed},
                          Case{{true, false, false, true, true}, ArmStart::Split},
                          Case{{true, false, true, true, true}, ArmStart::Prior},
                          Case{{false, false, true, false, false}, ArmStart::Prior},
                          Case{{true, false, false, false, true}, ArmStart::Weighted},
                          Case{{false, false, false, false, false}, ArmStart::Weighted}}) {
        const ArmFacts& f = c.facts;
        EXPECT_EQ(chooseStart(f), c.start)
            << f.typed << f.shares << f.priorTraffic << f.split << f.replaceTyped;
    }
}

// An older count's shares split the entry as the arm's own would; where they
// lead only into exits of 0, the arm starts as "Toedelen" and says so.
TEST(StartMovements, OlderCountsSharesAndTheArmsThatFellBack)
{
    const Turns older = turns("20,30,50");
    VolumeSheet own = sheetWith({100, 0, 0, 0}, {0, 300, 400, 300});
    VolumeSheet prior = own;
    StartPlan plan;
    plan.arms[0] = ArmStart::Shares;
    plan.shares[0] = older;
    EXPECT_EQ(StartMovements(own, plan), 0);
    plan.arms[0] = ArmStart::Prior;
    EXPECT_EQ(StartMovements(prior, plan), 0);
    for (Cell c : kMovementCells)
        EXPECT_EQ(prior.Text(c), own.Text(c)) << cellName(c);
    EXPECT_EQ(prior.Text(Cell::EastRight), "20");

    // East's only traffic turned left, into South, which has no exit now;
    // West's split leads only into South too.
    VolumeSheet s = sheetWith({100, 0, 100, 0}, {100, 0, 100, 0});
    plan.arms = {ArmStart::Prior, ArmStart::Weighted, ArmStart::Split, ArmStart::Weighted};
    plan.shares[0] = turns("0,0,7");
    plan.split = turns("100,0,0");
    EXPECT_EQ(StartMovements(s, plan), 0b0101);
    VolumeSheet t = sheetWith({100, 0, 100, 0}, {100, 0, 100, 0});
    Distribute(t);
    for (Cell c : kMovementCells)
        EXPECT_EQ(s.Text(c), t.Text(c)) << cellName(c);
}

TEST(ExplainZeroTotals, NamesTheTotalAndTheMovements)
{
    VolumeSheet s = sheetWith({10, 10, 0, 0}, {10, 10, 0, 0});
    std::array<std::int32_t, 12> start{};
    start[1] = 5; // EastStraight, to West
    start[5] = 3; // SouthLeft, to West
    start[7] = 2; // WestStraight, from West
    EXPECT_EQ(explainZeroTotals(s, start),
              "WestOut is 0 but starting movements lead into it: EastStraight 5, SouthLeft 3; "
              "WestIn is 0 but starting movements leave from it: WestStraight 2");
    EXPECT_EQ(explainZeroTotals(s, {}), "");
}

} // namespace
