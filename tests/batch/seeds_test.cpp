// The starting movements the batch program makes itself: shares, --split and
// --turn-weights, and what happens around arms with a total of 0.

#include "seeds.h"

#include <stromarix/calculation.h>

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace stromarix;
using namespace stromarix::batch;

namespace {

// Parses shares a test relies on being valid. A bad text is recorded as a failure with the
// parser's message, and the default Turns is returned so the caller can carry on. EXPECT is used
// because gtest's ASSERT macros need a function returning void.
Turns turns(const char* text)
{
    std::string error;
    const std::optional<Turns> t = parseTurns(text, error);
    EXPECT_TRUE(t.has_value()) << text << ": " << error;
    return t.value_or(Turns{});
}

// Builds a sheet holding the eight totals and no written movements. Both arrays are indexed by the
// Arm value, and the tests below rely on the order East, South, West, North: an out of {0, 100,
// 300, 200} means SouthOut 100, WestOut 300 and NorthOut 200.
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
std::array<std::string, 12> movements(const VolumeSheet& s)
{
    std::array<std::string, 12> m{};
    for (std::size_t i = 0; i < 12; ++i)
        m[i] = s.Text(movementCells()[i]);
    return m;
}

// One text and its expected reading. The value is units / 10^scale, so 12.5 is 125 with scale 1.
// When problem is not None, units and scale are fillers that the test does not look at.
struct DecimalCase {
    const char* name;
    const char* text;
    bool comma;
    DecimalProblem problem;
    std::int64_t units;
    int scale;
};

class DecimalRead : public ::testing::TestWithParam<DecimalCase> {};

TEST_P(DecimalRead, GivesUnitsAndScaleOrTheProblem)
{
    const DecimalCase& c = GetParam();
    Decimal d;
    EXPECT_EQ(parseDecimal(c.text, c.comma, d), c.problem);
    if (c.problem == DecimalProblem::None) {
        EXPECT_EQ(d.units, c.units);
        EXPECT_EQ(d.scale, c.scale);
    }
}

// The expected pairs are in lowest form: 2.500 gives 25 with scale 1, not 2500 with scale 3.
// Leading zeros do not count towards the nine digits allowed before the mark, which is why
// 000123456789 passes and 1234567890 does not. A minus sign is refused for -1.5 but accepted on a
// zero.
INSTANTIATE_TEST_SUITE_P(
    Shares, DecimalRead,
    ::testing::Values(
        DecimalCase{"Whole", "70", false, DecimalProblem::None, 70, 0},
        DecimalCase{"Point", "12.5", false, DecimalProblem::None, 125, 1},
        DecimalCase{"CommaWithSemicolons", "12,5", true, DecimalProblem::None, 125, 1},
        DecimalCase{"CommaOtherwise", "12,5", false, DecimalProblem::NotANumber, 0, 0},
        DecimalCase{"Blanks", "  .5 ", false, DecimalProblem::None, 5, 1},
        DecimalCase{"TrailingZeros", "2.500", false, DecimalProblem::None, 25, 1},
        DecimalCase{"Plus", "+3", false, DecimalProblem::None, 3, 0},
        DecimalCase{"MinusZero", "-0", false, DecimalProblem::None, 0, 0},
        DecimalCase{"Negative", "-1.5", false, DecimalProblem::Negative, 0, 0},
        DecimalCase{"Empty", "", false, DecimalProblem::Empty, 0, 0},
        DecimalCase{"OnlyPoint", ".", false, DecimalProblem::NotANumber, 0, 0},
        DecimalCase{"TwoPoints", "1.2.3", false, DecimalProblem::NotANumber, 0, 0},
        DecimalCase{"Exponent", "1e3", false, DecimalProblem::NotANumber, 0, 0},
        DecimalCase{"Percent", "15%", false, DecimalProblem::NotANumber, 0, 0},
        DecimalCase{"NineDigits", "000123456789.123456789", false, DecimalProblem::None,
                    123456789123456789, 9},
        DecimalCase{"TenDigits", "1234567890", false, DecimalProblem::TooManyDigits, 0, 0},
        DecimalCase{"TenDecimals", "0.1234567891", false, DecimalProblem::TooManyDigits, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Plain texts take a shorter way; a leading blank sends the same text the
// general way, and the two must agree.
TEST(DecimalRead, PlainTextsReadAsByTheGeneralWay)
{
    // The fixed seed gives the same texts on every run, so a failure can be repeated.
    std::mt19937 rng(3);
    // Zero stands in here three times among 14 characters, which makes leading and trailing zeros
    // more frequent. Lengths run from 0 to 10, so the empty text and texts of ten digits can come
    // up as well.
    const std::string alphabet = "0123456789.,00";
    for (int i = 0; i < 20000; ++i) {
        std::string text(rng() % 11, ' ');
        for (char& c : text)
            c = alphabet[rng() % alphabet.size()];
        for (const bool comma : {false, true}) {
            Decimal plain;
            Decimal general;
            const DecimalProblem p = parseDecimal(text, comma, plain);
            ASSERT_EQ(p, parseDecimal(" " + text, comma, general)) << text;
            if (p == DecimalProblem::None) {
                ASSERT_EQ(plain.units, general.units) << text;
                ASSERT_EQ(plain.scale, general.scale) << text;
            }
        }
    }
}

// A wrong count of numbers gets one general message, while a bad number is named by its turn and
// quoted as typed. The order right, straight, left decides which name is used.
TEST(Turns, SayWhatIsWrong)
{
    std::string error;
    EXPECT_FALSE(parseTurns("15,70", error));
    EXPECT_EQ(error, "give three numbers, right, straight and left, separated by commas");
    EXPECT_FALSE(parseTurns("15,70,15,1", error));
    EXPECT_FALSE(parseTurns("15,x,15", error));
    EXPECT_EQ(error, "the straight value 'x' is not a number");
    EXPECT_FALSE(parseTurns("15,70,-1", error));
    EXPECT_EQ(error, "the left value '-1' is negative");
}

// The seeds stand in the order of the shares: right, straight, left.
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
        // Products beyond 32 bits, within 64.
        SplitCase{"Wide", INT32_MAX, "12.5,75,12.5", {268435456, 1610612735, 268435456}},
        SplitCase{"Largest", INT32_MAX, "999999999.999999999,1,0", {2147483645, 2, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// The shares are brought to one common scale and divided by their greatest common divisor: 1,2.6,1
// becomes 10,26,10 and then 5,13,5. Equal shares therefore end as 1,1,1 whatever their size, which
// is what unit() reports. A share of zero yields no weights at all.
TEST(TurnWeights, AreWholeNumbersWithoutCommonFactor)
{
    EXPECT_EQ(TurnWeights::from(turns("1,3,1"))->w, (std::array<std::int64_t, 3>{1, 3, 1}));
    EXPECT_EQ(TurnWeights::from(turns("2,6,2"))->w, (std::array<std::int64_t, 3>{1, 3, 1}));
    EXPECT_EQ(TurnWeights::from(turns("1,2.6,1"))->w, (std::array<std::int64_t, 3>{5, 13, 5}));
    EXPECT_TRUE(TurnWeights::from(turns("1.5,1.50,1.5"))->unit());
    EXPECT_FALSE(TurnWeights::from(turns("1,0,1")));
    // Lined up on nine decimals, 2 becomes 2 * 10^9: more than a weight may be.
    EXPECT_FALSE(TurnWeights::from(turns("0.000000001,2,1")));
}

// ScaleCell's own worked cases, and random ones against ScaleCell itself.
TEST(ScaleCellWide, GivesWhatScaleCellGivesOn32Bits)
{
    // The arguments are value, divisor, factor. Exactly, 7 * 99 / 6 is 115.5, which half to even
    // would turn into 116. The expected 115 pins the rounding of the steps in between, so an exact
    // integer division would not pass here.
    EXPECT_EQ(ScaleCellWide(7, 6, 99), 115);
    EXPECT_EQ(ScaleCellWide(5, 2, 1), 2);
    EXPECT_EQ(ScaleCellWide(1, 6, 3), 0);
    EXPECT_EQ(ScaleCellWide(-5, 2, 1), -2);
    EXPECT_EQ(ScaleCellWide(INT32_MIN, -1, INT32_MIN), ScaleCell(INT32_MIN, -1, INT32_MIN));
    std::mt19937_64 rng(12);
    // Narrow ranges make exact halves and zero divisors frequent, wide ones give large products.
    // With 4 bits the values run from -8 to 7, with 31 bits from -2^30 to 2^30 - 1.
    for (int bits : {4, 8, 16, 31}) {
        std::uniform_int_distribution<std::int32_t> v(-(1 << (bits - 1)), (1 << (bits - 1)) - 1);
        for (int i = 0; i < 200000; ++i) {
            const std::int32_t t = v(rng);
            const std::int32_t s = v(rng);
            const std::int32_t x = v(rng);
            // A zero divisor throws, which the next test covers.
            if (s == 0)
                continue;
            ASSERT_EQ(ScaleCellWide(t, s, x), ScaleCell(t, s, x)) << t << " " << s << " " << x;
        }
    }
}

TEST(ScaleCellWide, FailsAsScaleCellDoesAndBeyond64Bits)
{
    EXPECT_THROW(ScaleCellWide(5, 0, 3), ArithmeticError);
    try {
        // Zero divided by zero has its own message, checked by text. ADD_FAILURE is reached only
        // when the call returns without throwing.
        ScaleCellWide(0, 0, 3);
        ADD_FAILURE();
    } catch (const ArithmeticError& e) {
        EXPECT_STREQ(e.what(), "Invalid floating point operation");
    }
    try {
        // The result would be about 2^71, beyond what 64 bits hold.
        ScaleCellWide(INT32_MAX, 1, std::int64_t{1} << 40);
        ADD_FAILURE();
    } catch (const ArithmeticError& e) {
        EXPECT_STREQ(e.what(), "Floating point overflow");
    }
    // Wide sums and values, exact quotient well away from a half.
    EXPECT_EQ(ScaleCellWide(1000, std::int64_t{3} << 40, std::int64_t{1} << 40), 333);
}

// Unit weights, however written, give "Toedelen" cell for cell: random
// sheets of every size, zero and negative exits, 32-bit sums that wrap.
TEST(WeightedEstimate, UnitWeightsAreExactlyToedelen)
{
    std::mt19937_64 rng(7);
    // Two ways to unit weights: the default, and equal shares reduced from 25,25,25 to 1,1,1.
    const std::array<TurnWeights, 2> units{TurnWeights{}, *TurnWeights::from(turns("2.5,2.5,2.5"))};
    int compared = 0;
    for (std::int64_t hi :
         {std::int64_t{20}, std::int64_t{2000}, std::int64_t{1} << 20, std::int64_t{INT32_MAX}}) {
        // The lower bound of -hi / 8 makes roughly one total in nine negative.
        std::uniform_int_distribution<std::int64_t> v(-hi / 8, hi);
        for (int i = 0; i < 20000; ++i) {
            std::array<std::int32_t, 4> in{};
            std::array<std::int32_t, 4> out{};
            for (std::size_t a = 0; a < 4; ++a) {
                in[a] = static_cast<std::int32_t>(v(rng));
                // Four rounds out of five force one exit to zero, a different arm each time; when
                // i % 5 is 4 none is forced.
                out[a] =
                    static_cast<std::int32_t>(static_cast<std::size_t>(i % 5) == a ? 0 : v(rng));
            }
            VolumeSheet expected = sheetWith(in, out);
            bool failed = false;
            try {
                Distribute(expected);
            } catch (const ArithmeticError&) {
                // An ArithmeticError stops the distribution partway, so the movements are not
                // comparable afterwards; the weighted way must then fail too. A ConversionError
                // leaves failed false, because the movements are complete and still have to match.
                failed = true;
            } catch (const ConversionError&) {
                // A movement beyond 32 bits fails the differences at the end,
                // after every movement has been written.
            }
            for (const TurnWeights& w : units) {
                VolumeSheet sheet = sheetWith(in, out);
                bool weightedFailed = false;
                try {
                    // Each arm's three results are written back in the order of movementsFrom,
                    // right, straight, left, as the 64-bit values they are.
                    for (Arm a : kArms) {
                        const auto m = weightedEstimate(sheet, a, w);
                        for (std::size_t t = 0; t < 3; ++t)
                            sheet.Write(movementsFrom(a)[t], m[t]);
                    }
                } catch (const ArithmeticError&) {
                    weightedFailed = true;
                }
                ASSERT_EQ(weightedFailed, failed);
                if (!failed) {
                    ASSERT_EQ(movements(sheet), movements(expected));
                    ++compared;
                }
            }
        }
    }
    // At most 4 * 20000 * 2 = 160000 comparisons are possible. The minimum keeps the test from
    // passing when most sheets end in an error and nothing is compared.
    EXPECT_GT(compared, 100000);
}

TEST(WeightedEstimate, SpreadsByExitTimesWeight)
{
    // East: right to North (200), straight to West (300), left to South (100).
    // With 1,3,1 the divisor is 200 + 900 + 100 = 1200: 500 * 200 / 1200 =
    // 83.3, 500 * 900 / 1200 = 375, 500 * 100 / 1200 = 41.7.
    const VolumeSheet s = sheetWith({500, 0, 0, 0}, {0, 100, 300, 200});
    EXPECT_EQ(weightedEstimate(s, Arm::East, *TurnWeights::from(turns("1,3,1"))),
              (std::array<std::int64_t, 3>{83, 375, 42}));
    // With unit weights the divisor is 200 + 300 + 100 = 600, giving 166.7, 250 and 83.3.
    EXPECT_EQ(weightedEstimate(s, Arm::East, TurnWeights{}),
              (std::array<std::int64_t, 3>{167, 250, 83}));
}

TEST(SeedSheet, ProgramSeedsIntoAnExitOfZeroStartAtZero)
{
    // West's exit is 0: East straight (to West) gets nothing of its 70 %.
    VolumeSheet s = sheetWith({1000, 0, 0, 0}, {0, 400, 0, 600});
    SeedPlan plan;
    plan.arms = {ArmStart::Split, ArmStart::Weighted, ArmStart::Weighted, ArmStart::Weighted};
    plan.split = turns("15,70,15");
    seedSheet(s, plan);
    // The split of 1000 is 150, 700 and 150. The 700 is dropped and not shared out over the other
    // two turns, which keep their 150.
    EXPECT_EQ(s.Read(Cell::EastRight), 150);
    EXPECT_EQ(s.Read(Cell::EastStraight), 0);
    EXPECT_EQ(s.Read(Cell::EastLeft), 150);
    // East is the one arm with traffic, so the exits settle the outcome: right must fill NorthOut
    // with 600 and left SouthOut with 400.
    Calibrate(s);
    EXPECT_EQ(s.Read(Cell::EastRight), 600);
    EXPECT_EQ(s.Read(Cell::EastLeft), 400);
}

TEST(SeedSheet, AnArmLeftWithNothingStartsFromToedelen)
{
    // All of East's share goes straight on, to West, whose exit is 0.
    VolumeSheet s = sheetWith({1000, 0, 0, 0}, {0, 400, 0, 600});
    SeedPlan plan;
    plan.arms = {ArmStart::Shares, ArmStart::Typed, ArmStart::Typed, ArmStart::Typed};
    // The shares are held per arm, and index 0 is East.
    plan.shares[0] = turns("0,100,0");
    seedSheet(s, plan);
    // The split leaves 0, 0, 0, so East is spread by its exits instead: 1000 * 600 / 1000 to North
    // and 1000 * 400 / 1000 to South.
    EXPECT_EQ(s.Read(Cell::EastRight), 600);
    EXPECT_EQ(s.Read(Cell::EastStraight), 0);
    EXPECT_EQ(s.Read(Cell::EastLeft), 400);
}

TEST(SeedSheet, SeedsThatRoundToNothingAreNoError)
{
    // An entry of 1 split three ways rounds to nothing, by shares and by
    // "Toedelen" alike; the exits are there, so the traffic is not stuck.
    VolumeSheet s = sheetWith({1, 0, 0, 0}, {0, 300, 400, 300});
    SeedPlan plan;
    plan.arms = {ArmStart::Split, ArmStart::Weighted, ArmStart::Weighted, ArmStart::Weighted};
    plan.split = turns("25,45,30");
    // The shares give 0.25, 0.45 and 0.3, and the exits give 0.3, 0.4 and 0.3. Every one rounds to
    // 0, and seedSheet must return without throwing NowhereToGo.
    seedSheet(s, plan);
    for (const std::string& m : movements(s))
        EXPECT_EQ(m, "0");
}

TEST(SeedSheet, TrafficWithNowhereToGoIsAnErrorThatSaysSo)
{
    // The one exit with room is East's own, and no movement leads from an arm back to itself. The
    // message lists the other exits in turn order: right, straight, left.
    VolumeSheet s = sheetWith({1000, 0, 0, 0}, {1000, 0, 0, 0});
    SeedPlan plan;
    plan.split = turns("15,70,15");
    plan.arms = {ArmStart::Split, ArmStart::Weighted, ArmStart::Weighted, ArmStart::Weighted};
    try {
        seedSheet(s, plan);
        ADD_FAILURE();
    } catch (const NowhereToGo& e) {
        EXPECT_STREQ(e.what(), "EastIn is 1000 but its traffic has nowhere to go: NorthOut, "
                               "WestOut and SouthOut are all 0 or below");
    }
}

TEST(ExplainZeroTotals, NamesTheTotalAndTheMovements)
{
    VolumeSheet s = sheetWith({10, 10, 0, 0}, {10, 10, 0, 0});
    // The index follows movementCells(): three turns per arm, arms in the order East, South, West,
    // North. Index 7 is therefore 2 * 3 + 1, West straight.
    std::array<std::int32_t, 12> start{};
    start[1] = 5; // EastStraight, to West
    start[5] = 3; // SouthLeft, to West
    start[7] = 2; // WestStraight, from West
    // NorthIn and NorthOut are 0 as well but are not named, since no starting movement uses them.
    // WestStraight is reported for its entry alone, because it leads to East, whose exit is 10.
    EXPECT_EQ(explainZeroTotals(s, start),
              "WestOut is 0 but starting movements lead into it: EastStraight 5, SouthLeft 3; "
              "WestIn is 0 but starting movements leave from it: WestStraight 2");
    // Without starting movements there is nothing to explain, even though four totals are 0.
    EXPECT_EQ(explainZeroTotals(s, {}), "");
}

} // namespace
