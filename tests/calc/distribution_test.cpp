// BalanceWarning and Distribute.

#include "sheet_helpers.h"

#include "named_cases.h"

#include <gtest/gtest.h>

#include <string>

using namespace stromarix;
using namespace stromarix::testkit;

namespace {

using stromarix::testkit::PrintTo;

using Totals = std::array<std::int64_t, 4>; // East, South, West, North

// Entry and exit totals with the text BalanceWarning must return; std::nullopt stands for totals
// that balance.
struct WarningCase {
    const char* name;
    Totals in, out;
    std::optional<std::string> warning;
};

class Warning : public ::testing::TestWithParam<WarningCase> {};

TEST_P(Warning, ComparesTheTotals)
{
    const WarningCase& c = GetParam();
    // Filling the sheet may itself mark cells as changed, so those marks are taken before the
    // call. What the last check finds can then come from BalanceWarning alone.
    VolumeSheet s = sheetWithTotals(c.in, c.out);
    (void)s.TakeChanged();
    EXPECT_EQ(BalanceWarning(s), c.warning);
    EXPECT_EQ(s.TakeChanged(), 0u); // reads only
}

// The text stops after the opening bracket; a case adds its own two sums and the closing bracket.
const std::string kWarning = "De totale som van ingaande intensiteiten is niet gelijk aan de "
                             "totale som van uitgaande intensiteiten! (";

// Balance is judged on the wrapped sums. In WrapsToBalance the entries add up to 2 to the 32nd,
// which wraps to 0 and equals the exits, so no warning is due. In BothWrap two times INT32_MIN
// plus 1 wraps to 1, and four times INT32_MAX wraps to -4.
INSTANTIATE_TEST_SUITE_P(
    BalanceWarning, Warning,
    ::testing::Values(
        WarningCase{"Balanced", {100, 100, 100, 100}, {100, 100, 100, 100}, std::nullopt},
        WarningCase{"BalancedOtherwise", {400, 300, 200, 100}, {250, 250, 250, 250}, std::nullopt},
        WarningCase{"Zeros", {0, 0, 0, 0}, {0, 0, 0, 0}, std::nullopt},
        WarningCase{
            "MoreIn", {100, 100, 100, 100}, {100, 100, 100, 90}, kWarning + "400 versus 390)"},
        WarningCase{"MoreOut", {0, 0, 0, 0}, {0, 7, 0, 0}, kWarning + "0 versus 7)"},
        WarningCase{"Negative", {-5, 0, 0, 0}, {0, 0, 0, 0}, kWarning + "-5 versus 0)"},
        // The totals are 32-bit sums and wrap.
        WarningCase{
            "InWraps", {INT32_MAX, 1, 0, 0}, {0, 0, 0, 0}, kWarning + "-2147483648 versus 0)"},
        WarningCase{"WrapsToBalance", {INT32_MAX, INT32_MAX, 2, 0}, {0, 0, 0, 0}, std::nullopt},
        WarningCase{"BothWrap",
                    {INT32_MIN, INT32_MIN, 0, 1},
                    {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX},
                    kWarning + "1 versus -4)"}),
    caseName);

// NorthIn is the last entry and EastOut the first exit. With both unreadable the error must quote
// NorthIn's text, so all entries come before the first exit.
TEST(BalanceWarning, EntriesAreReadBeforeExits)
{
    VolumeSheet s;
    s.SetText(Cell::EastOut, "a");
    s.SetText(Cell::NorthIn, "b");
    try {
        (void)BalanceWarning(s);
        FAIL() << "no error";
    } catch (const ConversionError& e) {
        EXPECT_STREQ(e.what(), "'b' is not a valid integer value");
    }
    // With the entry repaired the exit's "a" is still there, so the second call shows that the
    // exits are read too.
    s.SetText(Cell::NorthIn, "1");
    EXPECT_THROW((void)BalanceWarning(s), ConversionError);
}

// Totals to distribute, the twelve movements they must give, and the differences left by rounding
// and by exits that get nothing.
struct DistributionCase {
    const char* name;
    Totals in, out;
    std::array<std::int64_t, 12> movements;  // sheet order, East right ... North left
    std::array<std::int32_t, 8> differences; // cell order, EastInDiff, EastOutDiff, ...
};

class Distribution : public ::testing::TestWithParam<DistributionCase> {};

TEST_P(Distribution, SplitsEntriesByExits)
{
    const DistributionCase& c = GetParam();
    VolumeSheet s = sheetWithTotals(c.in, c.out);
    // Whatever was typed before is overwritten, even text that does not read.
    setMovements(s, {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9});
    // The difference update would fail on this text, so the test passes just when Distribute
    // replaces it before that update runs.
    s.SetText(Cell::WestStraight, "junk");
    Distribute(s);
    for (std::size_t i = 0; i < 12; ++i)
        EXPECT_EQ(s.Read(movementCell(i)), c.movements[i]) << cellName(movementCell(i));
    // Distribute brings the differences up to date itself; the test does not call
    // UpdateDifferences.
    EXPECT_EQ(differenceCells(s), c.differences);
}

// A movement is its entry times its exit, divided by the sum of the three exits other than the
// entry's own arm, then rounded. In Uneven, East gives 400 * 250 / 750 = 133.3, so 133, and West
// 66.7, so 67; West's three then add up to 201 and leave -1. In ZeroAndNegativeExits, West's right
// turn into South is 100 * 100 / (0 + 100 - 50) = 200, twice what enters there, because the
// negative exit makes the divisor smaller.
INSTANTIATE_TEST_SUITE_P(
    Distribute, Distribution,
    ::testing::Values(DistributionCase{"Even",
                                       {100, 100, 100, 100},
                                       {100, 100, 100, 100},
                                       {33, 33, 33, 33, 33, 33, 33, 33, 33, 33, 33, 33},
                                       {1, -1, 1, -1, 1, -1, 1, -1}},
                      DistributionCase{"Uneven",
                                       {400, 300, 200, 100},
                                       {250, 250, 250, 250},
                                       {133, 133, 133, 100, 100, 100, 67, 67, 67, 33, 33, 33},
                                       {1, -50, 0, -17, -1, 16, 1, 50}},
                      DistributionCase{"OneEntry",
                                       {1000, 0, 0, 0},
                                       {0, 200, 300, 500},
                                       {500, 300, 200, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                                       {0, 0, 0, 0, 0, 0, 0, 0}},
                      // Exits of 0 and below get nothing, but still count in the divisors.
                      DistributionCase{"ZeroAndNegativeExits",
                                       {100, 100, 100, 100},
                                       {0, 100, 200, -50},
                                       {0, 80, 40, 0, 0, 133, 200, 0, 0, 67, 33, 0},
                                       {-20, 0, -33, 173, -100, 80, 0, 50}},
                      DistributionCase{"Zeros", {0, 0, 0, 0}, {0, 0, 0, 0}, {}, {}}),
    caseName);

// Distribute's failures: where it stops, what it wrote, what it left.
struct DistributionFailure {
    // A failing distribution is set up either by exits whose sum is 0 or by an unreadable cell. In
    // the first kind `badCell` is just a filler and is not looked at.
    const char* name;
    Totals in, out;
    Cell badCell; // given the text "bad" when useBad is set
    bool useBad;
    std::string message;
    std::array<const char*, 12> movements; // texts afterwards, sheet order
};

class DistributionFails : public ::testing::TestWithParam<DistributionFailure> {};

// Checks the message, the movements written up to the failure, and that the difference update did
// not run after it.
TEST_P(DistributionFails, StopsAtTheFailingStep)
{
    const DistributionFailure& c = GetParam();
    VolumeSheet s = sheetWithTotals(c.in, c.out);
    // No case expects a "9" afterwards, so a leftover one would show that Distribute had not
    // cleared that movement.
    setMovements(s, {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9});
    markDifferencesOld(s);
    if (c.useBad)
        s.SetText(c.badCell, "bad");

    // The cases expect both arithmetic and conversion errors, so the handler takes their common
    // base and the message tells them apart.
    try {
        Distribute(s);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), c.message);
    }
    for (std::size_t i = 0; i < 12; ++i) {
        const Cell m = movementCell(i);
        EXPECT_EQ(s.Text(m), c.movements[i]) << cellName(m);
    }
    for (int i = kVolumeCellCount; i < kCellCount; ++i)
        EXPECT_EQ(s.Text(cellAt(i)), "old") << cellName(cellAt(i));
}

// The movements when the very first share fails: Distribute sets all twelve to 0 before it works
// out any share.
constexpr std::array<const char*, 12> kAllZero{"0", "0", "0", "0", "0", "0",
                                               "0", "0", "0", "0", "0", "0"};

// The partial results show the order of the shares: they go exit by exit, first into North from
// East, South and West, then into West from East, South and North. In SixthDivisorZero the five
// written are 700 / -3 = -233, 700 / 27 = 26, -233 again, 1000 / -3 = -333 and 1000 / 27 = 37;
// then NorthRight divides by 10 - 20 + 10 = 0. In BadEastExitInDivisor the first share leaves
// East's own exit out of its divisor and gives 33; the second, from South, needs it and fails.
INSTANTIATE_TEST_SUITE_P(
    Distribute, DistributionFails,
    ::testing::Values(
        // South + West + North = 0 for the very first share.
        DistributionFailure{"FirstDivisorZero",
                            {100, 100, 100, 100},
                            {10, 5, -10, 5},
                            Cell::EastIn,
                            false,
                            "Floating point division by zero",
                            kAllZero},
        DistributionFailure{"ZeroByZero",
                            {0, 100, 100, 100},
                            {10, 5, -10, 5},
                            Cell::EastIn,
                            false,
                            "Invalid floating point operation",
                            kAllZero},
        // East + South + West = 0 at the sixth share (NorthRight): five written.
        DistributionFailure{
            "SixthDivisorZero",
            {100, 100, 100, 100},
            {10, -20, 10, 7},
            Cell::EastIn,
            false,
            "Floating point division by zero",
            {"-233", "-333", "0", "0", "26", "37", "0", "0", "-233", "0", "0", "0"}},
        DistributionFailure{"BadNorthExit",
                            {100, 100, 100, 100},
                            {100, 100, 100, 100},
                            Cell::NorthOut,
                            true,
                            "'bad' is not a valid integer value",
                            kAllZero},
        DistributionFailure{"BadWestEntry",
                            {100, 100, 100, 100},
                            {100, 100, 100, 100},
                            Cell::WestIn,
                            true,
                            "'bad' is not a valid integer value",
                            {"33", "0", "0", "0", "33", "0", "0", "0", "0", "0", "0", "0"}},
        // A bad exit whose arm's movements come first still fails as a divisor.
        DistributionFailure{"BadEastExitInDivisor",
                            {100, 100, 100, 100},
                            {100, 100, 100, 100},
                            Cell::EastOut,
                            true,
                            "'bad' is not a valid integer value",
                            {"33", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0"}}),
    caseName);

// A result beyond 32 bits is written in full; the difference update that
// follows fails on it and leaves the differences as they were.
TEST(Distribute, ResultBeyond32BitsIsWrittenThenFailsToRead)
{
    // East's right turn gets 1000000 * 1000000 / (0 - 999999 + 1000000), and as the divisor is 1
    // the result is 1000000000000.
    VolumeSheet s = sheetWithTotals({1000000, 0, 0, 0}, {0, 0, -999999, 1000000});
    markDifferencesOld(s);
    try {
        Distribute(s);
        FAIL() << "no error";
    } catch (const ConversionError& e) {
        EXPECT_STREQ(e.what(), "'1000000000000' is not a valid integer value");
    }
    EXPECT_EQ(s.Text(Cell::EastRight), "1000000000000");
    // East's entry difference is the first step of the update and reads EastRight, so it fails
    // before any difference is written.
    for (int i = kVolumeCellCount; i < kCellCount; ++i)
        EXPECT_EQ(s.Text(cellAt(i)), "old");
}

} // namespace
