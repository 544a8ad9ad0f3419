// Calibrate: results, hooks, and where an error leaves the sheet.

#include "reference_calibration.h"

#include "named_cases.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

using namespace stromarix;
using namespace stromarix::testkit;

namespace {

using stromarix::testkit::PrintTo;

using Totals = std::array<std::int64_t, 4>; // East, South, West, North
using Movements = std::array<std::int64_t, 12>;

struct CalibrationCase {
    const char* name;
    Totals in, out;
    std::optional<Movements> typed; // movements typed by hand; otherwise distributed
    std::int32_t passes;
    Movements movements;
    std::array<std::int32_t, 8> differences; // cell order
};

class Calibration : public ::testing::TestWithParam<CalibrationCase> {};

TEST_P(Calibration, EndsByTheStopRule)
{
    const CalibrationCase& c = GetParam();
    VolumeSheet s = sheetWithTotals(c.in, c.out);
    if (c.typed)
        setMovements(s, *c.typed);
    else
        Distribute(s);
    const RefState start = stateOf(s);

    const CalibrationResult r = Calibrate(s);
    EXPECT_EQ(r.end, CalibrationEnd::Stable);
    EXPECT_EQ(r.passes, c.passes);
    EXPECT_EQ(r.cycleLength, 0);
    for (std::size_t i = 0; i < 12; ++i) {
        const Cell m = movementCell(i);
        EXPECT_EQ(s.Read(m), c.movements[i]) << cellName(m);
    }
    EXPECT_EQ(differenceCells(s), c.differences);

    // The plain restatement agrees pass for pass.
    const RefRun ref = runReference(start, {}, 1000);
    EXPECT_EQ(ref.stablePass, c.passes);
    EXPECT_EQ(ref.states.back(), stateOf(s));
}

constexpr Movements kThirtyThree{33, 33, 33, 33, 33, 33, 33, 33, 33, 33, 33, 33};

INSTANTIATE_TEST_SUITE_P(
    Calibrate, Calibration,
    ::testing::Values(CalibrationCase{"Zeros", {}, {}, Movements{}, 1, {}, {}},
                      // Nothing moves, but the first pass is compared with eight zeros.
                      CalibrationCase{"Even",
                                      {100, 100, 100, 100},
                                      {100, 100, 100, 100},
                                      std::nullopt,
                                      2,
                                      kThirtyThree,
                                      {1, -1, 1, -1, 1, -1, 1, -1}},
                      CalibrationCase{"Uneven",
                                      {400, 300, 200, 100},
                                      {250, 250, 250, 250},
                                      std::nullopt,
                                      7,
                                      {115, 131, 153, 132, 78, 91, 63, 79, 59, 30, 34, 37},
                                      {1, -2, -1, 0, -1, 2, -1, 2}},
                      CalibrationCase{"AlreadyBalanced",
                                      {1000, 0, 0, 0},
                                      {0, 200, 300, 500},
                                      std::nullopt,
                                      1,
                                      {500, 300, 200, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                                      {}},
                      // Into North 0, 0, 5 with NorthOut 0: all become 0, no error.
                      CalibrationCase{"ZeroExitLastCellSet",
                                      {},
                                      {},
                                      Movements{0, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0},
                                      1,
                                      {},
                                      {}},
                      // The exit half-pass scales a negative sum...
                      CalibrationCase{"NegativeSumScaledIntoArm",
                                      {20, 0, 0, 0},
                                      {0, 0, 0, 20},
                                      Movements{-10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                                      1,
                                      {20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                                      {}},
                      // ...the entry half-pass leaves it alone.
                      CalibrationCase{"NegativeSumLeftOutOfArm",
                                      {20, 0, 0, 0},
                                      {0, 0, 0, -10},
                                      Movements{-10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                                      2,
                                      {-10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                                      {30, 0, 0, 0, 0, 0, 0, 0}}),
    caseName);

TEST(Calibrate, StoredDifferencesStartAtZeroNotAtTheCells)
{
    VolumeSheet s = sheetWithTotals({1000, 0, 0, 0}, {0, 200, 300, 500});
    Distribute(s);
    for (int i = kVolumeCellCount; i < kCellCount; ++i)
        s.SetText(cellAt(i), "5");
    EXPECT_EQ(Calibrate(s).passes, 1);
}

TEST(Calibrate, HooksRunFourYieldsAPassInOrder)
{
    VolumeSheet s = sheetWithTotals({400, 300, 200, 100}, {250, 250, 250, 250});
    Distribute(s);
    std::vector<std::int32_t> passes;
    std::vector<bool> agree; // at each Yield: do the differences match the movements?
    CalibrationHooks hooks;
    hooks.PassStarted = [&](std::int32_t p) {
        EXPECT_EQ(agree.size(), 4 * passes.size());
        passes.push_back(p);
    };
    hooks.Yield = [&] {
        agree.push_back(expectedDifferences(s) == differenceCells(s));
        return true;
    };
    const CalibrationResult r = Calibrate(s, hooks);
    ASSERT_EQ(r.passes, 7);
    EXPECT_EQ(passes, (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6, 7}));
    ASSERT_EQ(agree.size(), 28u);
    // Yield, update, Yield after each half-pass: the second Yield of each pair
    // sees the new differences; the first sees the half-pass's movements with
    // the differences from before it.
    int stale = 0;
    for (std::size_t i = 0; i < agree.size(); ++i) {
        if (i % 2 == 1)
            EXPECT_TRUE(agree[i]) << "Yield " << i;
        else
            stale += agree[i] ? 0 : 1;
    }
    EXPECT_GT(stale, 0);
}

// A window's watch: Yield only at the end of a pass at which the time is
// looked at, and only once its time has come. Whether it comes at every such
// pass or never, the run is the one an unwatched calibration makes, and the
// sheet is up to date at every Yield.
TEST(Calibrate, TimedYieldComesAtTheEndOfAPassOnceDue)
{
    VolumeSheet unwatched =
        sheetWithTotals({27367, 29258, 9941, 10702}, {23984, 6756, 38562, 35743});
    Distribute(unwatched);
    const VolumeSheet start = unwatched;
    const CalibrationResult expected = Calibrate(unwatched);
    ASSERT_EQ(expected.end, CalibrationEnd::Cycle);

    struct {
        const char* name;
        std::chrono::nanoseconds every;
        int yields;
    } const cases[] = {{"AlwaysDue", std::chrono::nanoseconds(1),
                        expected.passes / CalibrationHooks::kPassesPerClockRead},
                       {"NeverDue", std::chrono::hours(1), 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VolumeSheet s = start;
        std::int32_t started = 0;
        int yields = 0;
        int behind = 0; // Yields at which the differences were not the movements'
        CalibrationHooks hooks;
        hooks.PassStarted = [&](std::int32_t p) { started = p; };
        hooks.Yield = [&] {
            ++yields;
            behind += expectedDifferences(s) == differenceCells(s) ? 0 : 1;
            // Called once the pass has ended, before the next one starts.
            EXPECT_EQ(started, yields * CalibrationHooks::kPassesPerClockRead);
            return true;
        };
        hooks.YieldEvery = c.every;
        const CalibrationResult r = Calibrate(s, hooks);
        EXPECT_EQ(r.end, expected.end);
        EXPECT_EQ(r.passes, expected.passes);
        EXPECT_EQ(yields, c.yields);
        EXPECT_EQ(behind, 0);
        EXPECT_EQ(texts(s), texts(unwatched));
    }
}

// What the hook does to the sheet stays, even when it throws: the
// calibration has handed over its numbers before and writes none back after.
TEST(Calibrate, AYieldThatThrowsKeepsWhatItTyped)
{
    VolumeSheet s = sheetWithTotals({400, 300, 200, 100}, {250, 250, 250, 250});
    Distribute(s);
    int yields = 0;
    CalibrationHooks hooks;
    // The fifth Yield follows the second pass's exit half-pass, which has
    // just rewritten EastRight.
    hooks.Yield = [&] {
        if (++yields < 5)
            return true;
        s.SetText(Cell::EastRight, "77");
        throw std::runtime_error("the window's own error");
    };
    EXPECT_THROW(Calibrate(s, hooks), std::runtime_error);
    EXPECT_EQ(yields, 5);
    EXPECT_EQ(s.Text(Cell::EastRight), "77");
}

TEST(Calibrate, WritesNeitherEntriesNorExits)
{
    VolumeSheet s = sheetWithTotals({27367, 29258, 9941, 10702}, {23984, 6756, 38562, 35743});
    Distribute(s);
    (void)s.TakeChanged();
    (void)Calibrate(s, {}, 50);
    const std::uint32_t changed = s.TakeChanged();
    for (Arm a : kArms) {
        EXPECT_EQ(changed & (1u << index(inCell(a))), 0u);
        EXPECT_EQ(changed & (1u << index(outCell(a))), 0u);
    }
    EXPECT_NE(changed, 0u);
}

// Calibration failures: where the error meets the calibration and what the
// sheet holds afterwards. The difference cells start as "old".
struct CalibrationFailure {
    const char* name;
    Totals in, out;
    Movements typed;
    int emptyAtYield; // the user empties SouthIn at this Yield (1-based), 0 for never
    std::string message;
    Movements after;                        // movements afterwards
    std::array<const char*, 8> differences; // difference texts afterwards, cell order
    int passes;                             // PassStarted calls
    int yields;                             // Yield calls
};

class CalibrationFails : public ::testing::TestWithParam<CalibrationFailure> {};

TEST_P(CalibrationFails, StopsWhereTheErrorIs)
{
    const CalibrationFailure& c = GetParam();
    VolumeSheet s = sheetWithTotals(c.in, c.out);
    setMovements(s, c.typed);
    markDifferencesOld(s);

    int passes = 0;
    int yields = 0;
    CalibrationHooks hooks;
    hooks.PassStarted = [&](std::int32_t) { ++passes; };
    hooks.Yield = [&] {
        if (++yields == c.emptyAtYield)
            s.SetText(Cell::SouthIn, "");
        return true;
    };
    try {
        (void)Calibrate(s, hooks);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), c.message);
    }
    for (std::size_t i = 0; i < 12; ++i) {
        const Cell m = movementCell(i);
        EXPECT_EQ(s.Text(m), std::to_string(c.after[i])) << cellName(m);
    }
    for (std::size_t i = 0; i < 8; ++i) {
        const Cell d = differenceAt(i);
        EXPECT_EQ(s.Text(d), c.differences[i]) << cellName(d);
    }
    EXPECT_EQ(passes, c.passes);
    EXPECT_EQ(yields, c.yields);
}

constexpr std::array<const char*, 8> kOld{"old", "old", "old", "old", "old", "old", "old", "old"};
// Entries and exits of 100; the movements into every arm already add up to
// 100, so the exit half-pass changes nothing.
constexpr Totals kHundreds{100, 100, 100, 100};
constexpr Movements kBalancedIntoArms{40, 40, 40, 40, 30, 30, 30, 30, 30, 30, 30, 30};

INSTANTIATE_TEST_SUITE_P(
    Calibrate, CalibrationFails,
    ::testing::Values(
        // Into North 5, 0, 0 with NorthOut 0: EastRight becomes 0, then 0 / 0.
        CalibrationFailure{"ZeroByZeroIntoArm",
                           {},
                           {},
                           {5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                           0,
                           "Invalid floating point operation",
                           {},
                           kOld,
                           1,
                           0},
        // NorthOut 2 over -1, 2, 0 (sum 1): EastRight becomes -2 and the sum 0.
        CalibrationFailure{"DivisionByZeroIntoArm",
                           {},
                           {0, 0, 0, 2},
                           {-1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0},
                           0,
                           "Floating point division by zero",
                           {-2, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0},
                           kOld,
                           1,
                           0},
        // EastIn 0 over 50, 40, 0 in the entry half-pass; the differences are
        // those of the update after the exit half-pass.
        CalibrationFailure{"ZeroByZeroOutOfArm",
                           {},
                           {0, 0, 40, 50},
                           {10, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                           0,
                           "Invalid floating point operation",
                           {},
                           {"-90", "0", "0", "0", "0", "0", "0", "0"},
                           1,
                           2},
        // The user empties SouthIn at the first Yield: the update fails at its
        // second line.
        CalibrationFailure{"CellEmptiedBeforeUpdate",
                           kHundreds,
                           kHundreds,
                           kBalancedIntoArms,
                           1,
                           "'' is not a valid integer value",
                           kBalancedIntoArms,
                           {"-20", "old", "old", "old", "old", "old", "old", "old"},
                           1,
                           1},
        // At the second Yield: the entry half-pass rewrites East, then fails
        // at South.
        CalibrationFailure{"CellEmptiedAfterUpdate",
                           kHundreds,
                           kHundreds,
                           kBalancedIntoArms,
                           2,
                           "'' is not a valid integer value",
                           {33, 35, 37, 40, 30, 30, 30, 30, 30, 30, 30, 30},
                           {"-20", "0", "0", "0", "10", "0", "10", "0"},
                           1,
                           2}),
    caseName);

} // namespace
