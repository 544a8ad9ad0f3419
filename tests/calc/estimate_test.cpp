// Estimate: a row's whole estimate, the starting movements by the plan and
// then "Kalibreren", as the batch program asks for it.

#include "sheet_helpers.h"

#include "named_cases.h"
#include "stromarix/priors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace stromarix;
using namespace stromarix::testkit;

namespace {

using stromarix::testkit::PrintTo;

// A hundred in and out at every arm: "Toedelen" gives each movement 100 * 100
// / 300 = 33.3, so 33; each arm then sends 99 of its 100 and receives 99 of
// its 100. Every later step scales 33 by 100 / 99 and keeps 33, so the
// second pass repeats the first's differences and ends the calibration.
VolumeSheet evenSheet()
{
    VolumeSheet s = sheetWithTotals({100, 100, 100, 100}, {100, 100, 100, 100});
    markDifferencesOld(s);
    return s;
}

constexpr std::array<std::int32_t, 8> kEvenDifferences{1, -1, 1, -1, 1, -1, 1, -1};

struct EstimateCase {
    const char* name;
    bool eastTyped; // East's movements typed (34, 33, 33) and kept
    bool firstOnly; // stop after the starting movements
    std::int32_t passes;
    bool differencesUpdated;
    std::array<std::int32_t, 3> east; // East's movements afterwards
};

class EstimateSteps : public ::testing::TestWithParam<EstimateCase> {};

TEST_P(EstimateSteps, StartThenCalibrate)
{
    const EstimateCase& c = GetParam();
    VolumeSheet s = evenSheet();
    StartPlan plan;
    if (c.eastTyped) {
        plan.arms[armIndex(Arm::East)] = ArmStart::Typed;
        s.Write(Cell::EastRight, 34);
        s.Write(Cell::EastStraight, 33);
        s.Write(Cell::EastLeft, 33);
    }
    EstimateOptions options;
    options.firstOnly = c.firstOnly;
    const CalibrationResult r = Estimate(s, plan, options);

    EXPECT_EQ(r.end, CalibrationEnd::Stable);
    EXPECT_EQ(r.passes, c.passes);
    EXPECT_EQ(s.Read(Cell::EastRight), c.east[0]);
    EXPECT_EQ(s.Read(Cell::EastStraight), c.east[1]);
    EXPECT_EQ(s.Read(Cell::EastLeft), c.east[2]);
    for (Cell m : {Cell::SouthRight, Cell::WestStraight, Cell::NorthLeft})
        EXPECT_EQ(s.Read(m), 33) << cellName(m);
    if (c.differencesUpdated)
        EXPECT_EQ(differenceCells(s), expectedDifferences(s));
    else
        EXPECT_EQ(s.Text(Cell::EastInDiff), "old");
}

INSTANTIATE_TEST_SUITE_P(
    Estimate, EstimateSteps,
    ::testing::Values(EstimateCase{"ToedelenThenKalibreren", false, false, 2, true, {33, 33, 33}},
                      // Passes 0: the first estimate alone, with its differences.
                      EstimateCase{"FirstEstimateOnly", false, true, 0, true, {33, 33, 33}},
                      // Typed movements go to the calibration as they are: no differences
                      // are written for them first.
                      EstimateCase{
                          "TypedArmKeptForTheFirstEstimate", true, true, 0, false, {34, 33, 33}},
                      // 34 + 33 + 33 is East's 100: the entry half-pass keeps them.
                      EstimateCase{"TypedArmCalibrated", true, false, 2, true, {34, 33, 33}}),
    caseName);

TEST(Estimate, ReportsEveryPassAndStopsAtTheBound)
{
    VolumeSheet s = evenSheet();
    std::vector<std::int32_t> started;
    EstimateOptions options;
    options.passStarted = [&started](std::int32_t pass) { started.push_back(pass); };
    EXPECT_EQ(Estimate(s, StartPlan{}, options).passes, 2);
    EXPECT_EQ(started, (std::vector<std::int32_t>{1, 2}));

    VolumeSheet bounded = evenSheet();
    options.maxPasses = 1;
    const CalibrationResult r = Estimate(bounded, StartPlan{}, options);
    EXPECT_EQ(r.end, CalibrationEnd::Bound);
    EXPECT_EQ(r.passes, 1);
    EXPECT_EQ(differenceCells(bounded), kEvenDifferences);
}

// Typed movements into an exit of 0: the exit half-pass scales EastStraight
// (5) and SouthLeft (3) to 0, and then NorthRight meets 0 / 0. The error
// names the starting values, not the zeros the pass had written.
TEST(Estimate, ZeroOverZeroOnTypedMovementsSaysWhere)
{
    VolumeSheet s = sheetWithTotals({5, 3, 0, 0}, {4, 4, 0, 0});
    s.Write(Cell::EastStraight, 5);
    s.Write(Cell::SouthLeft, 3);
    StartPlan plan;
    plan.arms.fill(ArmStart::Typed);
    try {
        Estimate(s, plan);
        FAIL() << "no error";
    } catch (const ArithmeticError& e) {
        EXPECT_STREQ(e.what(), "Invalid floating point operation: WestOut is 0 but starting "
                               "movements lead into it: EastStraight 5, SouthLeft 3");
    }
    EXPECT_EQ(s.Read(Cell::EastStraight), 0); // what was written stays written
}

// The same totals started by "Toedelen": nothing starts into an exit of 0.
// East's 5 all goes left to South (exits 4 of South, West and North 4), and
// South's 3 right to East; the passes then swing between 4 into each exit
// and the entries, and the second pass repeats the first.
TEST(Estimate, ToedelenStartsNothingIntoAnExitOfZero)
{
    VolumeSheet s = sheetWithTotals({5, 3, 0, 0}, {4, 4, 0, 0});
    const CalibrationResult r = Estimate(s, StartPlan{});
    EXPECT_EQ(r.end, CalibrationEnd::Stable);
    EXPECT_EQ(r.passes, 2);
    for (std::size_t m = 0; m < 12; ++m) {
        const Cell c = movementCell(m);
        EXPECT_EQ(s.Read(c), c == Cell::EastLeft     ? 5
                             : c == Cell::SouthRight ? 3
                                                     : 0)
            << cellName(c);
    }
    EXPECT_EQ(differenceCells(s), (std::array<std::int32_t, 8>{0, -1, 0, 1, 0, 0, 0, 0}));
}

} // namespace
