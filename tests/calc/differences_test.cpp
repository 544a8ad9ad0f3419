// UpdateDifferences: values, 32-bit wrap-around, and where an error stops it.

#include "sheet_helpers.h"

#include "named_cases.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace stromarix;
using namespace stromarix::testkit;

namespace {

using stromarix::testkit::PrintTo;

using Cells = std::vector<std::pair<Cell, std::int64_t>>;

// One sheet and the differences it must give. Cells left out of `cells` are not written at all,
// and the cases count on them reading as 0, as "Zeros" does with an empty list.
struct DifferenceCase {
    const char* name;
    Cells cells;
    Cells expected; // difference cells; the others must read 0
};

class Differences : public ::testing::TestWithParam<DifferenceCase> {};

// Writes the listed volumes to a new sheet, runs the update once and compares all eight difference
// cells together, so a difference written to the wrong cell fails as well as a wrong value.
TEST_P(Differences, WrittenFromTheVolumes)
{
    const DifferenceCase& c = GetParam();
    VolumeSheet s;
    for (const auto& [cell, v] : c.cells)
        s.Write(cell, v);
    UpdateDifferences(s);

    // The array starts at 0 throughout, so a case names just its nonzero differences. Difference
    // cells come after the volume cells in the cell order, so taking kVolumeCellCount off a cell's
    // index gives its place from 0 to 7; a volume cell in `expected` would fall outside the array.
    std::array<std::int32_t, 8> expected{};
    for (const auto& [cell, v] : c.expected)
        expected[static_cast<std::size_t>(index(cell) - kVolumeCellCount)] =
            static_cast<std::int32_t>(v);
    EXPECT_EQ(differenceCells(s), expected);
    EXPECT_EQ(expectedDifferences(s), expected); // the helper agrees, so other tests may use it
}

// An entry difference is the total minus its three movements, an exit difference the three
// movements minus the total. EntryLeftOver gives 100 - 99 = 1, ExitUnderDelivered 120 - 150 = -30.
// In MovementSumWrapsToZero the movements add up to 2 * INT32_MAX + 2, which is 2 to the 32nd and
// wraps to 0, so 5 stays over. In ThreeMinimaWrap three times INT32_MIN wraps to INT32_MIN, and
// taking INT32_MAX off that wraps to 1.
INSTANTIATE_TEST_SUITE_P(
    UpdateDifferences, Differences,
    ::testing::Values(
        DifferenceCase{"Zeros", {}, {}},
        DifferenceCase{"EntryLeftOver",
                       {{Cell::EastIn, 100},
                        {Cell::EastRight, 33},
                        {Cell::EastStraight, 33},
                        {Cell::EastLeft, 33}},
                       // the three east movements end at North, West and South
                       {{Cell::EastInDiff, 1},
                        {Cell::NorthOutDiff, 33},
                        {Cell::WestOutDiff, 33},
                        {Cell::SouthOutDiff, 33}}},
        DifferenceCase{"ExitOverDelivered",
                       {{Cell::EastRight, 50},
                        {Cell::SouthStraight, 40},
                        {Cell::WestLeft, 30},
                        {Cell::NorthOut, 100}},
                       {{Cell::NorthOutDiff, 20},
                        {Cell::EastInDiff, -50},
                        {Cell::SouthInDiff, -40},
                        {Cell::WestInDiff, -30}}},
        DifferenceCase{"ExitUnderDelivered",
                       {{Cell::EastRight, 50},
                        {Cell::SouthStraight, 40},
                        {Cell::WestLeft, 30},
                        {Cell::NorthOut, 150}},
                       {{Cell::NorthOutDiff, -30},
                        {Cell::EastInDiff, -50},
                        {Cell::SouthInDiff, -40},
                        {Cell::WestInDiff, -30}}},
        DifferenceCase{"NegativeEntry", {{Cell::WestIn, -10}}, {{Cell::WestInDiff, -10}}},
        DifferenceCase{"IntoEast",
                       {{Cell::SouthRight, 1},
                        {Cell::WestStraight, 2},
                        {Cell::NorthLeft, 4},
                        {Cell::EastOut, 100}},
                       {{Cell::EastOutDiff, -93},
                        {Cell::SouthInDiff, -1},
                        {Cell::WestInDiff, -2},
                        {Cell::NorthInDiff, -4}}},
        // Sums are 32-bit two's complement: they wrap, they do not saturate.
        DifferenceCase{"MovementSumWrapsToZero",
                       {{Cell::SouthIn, 5},
                        {Cell::SouthRight, INT32_MAX},
                        {Cell::SouthStraight, INT32_MAX},
                        {Cell::SouthLeft, 2}},
                       {{Cell::SouthInDiff, 5},
                        {Cell::EastOutDiff, INT32_MAX},
                        {Cell::NorthOutDiff, INT32_MAX},
                        {Cell::WestOutDiff, 2}}},
        DifferenceCase{"EntryMinusOneWraps",
                       {{Cell::NorthIn, INT32_MIN}, {Cell::NorthRight, 1}},
                       {{Cell::NorthInDiff, INT32_MAX}, {Cell::WestOutDiff, 1}}},
        DifferenceCase{"ExitSubtractionWraps",
                       {{Cell::EastStraight, INT32_MAX}, {Cell::WestOut, -1}},
                       {{Cell::WestOutDiff, INT32_MIN}, {Cell::EastInDiff, -INT32_MAX}}},
        DifferenceCase{"ThreeMinimaWrap",
                       {{Cell::EastLeft, INT32_MIN},
                        {Cell::WestRight, INT32_MIN},
                        {Cell::NorthStraight, INT32_MIN},
                        {Cell::SouthOut, INT32_MAX}},
                       {{Cell::SouthOutDiff, 1},
                        {Cell::EastInDiff, INT32_MIN},
                        {Cell::WestInDiff, INT32_MIN},
                        {Cell::NorthInDiff, INT32_MIN}}}),
    caseName);

// A fixture with every volume readable and every difference nonzero; the
// difference cells start as "old" so that we can see which were written.
VolumeSheet failureFixture()
{
    VolumeSheet s;
    // The volumes differ from cell to cell, so a step that reads the wrong cell is likely to show
    // in its result.
    for (int i = 0; i < kVolumeCellCount; ++i)
        s.Write(cellAt(i), 10 + i);
    markDifferencesOld(s);
    return s;
}

// A sheet with one or more unreadable cells, and how far the update must get before it meets the
// first of them.
struct Failure {
    const char* name;
    // The numbers paired with the cells are not used; the pair is there because the list has the
    // same type as in DifferenceCase.
    Cells bad;          // cells given the text "#<n>", n their place in this list
    // From 0 to 7, counted along the `order` array in the test below, not along the cell order.
    int writtenSteps;   // steps of the update done before the failure
    std::string quoted; // the text the error quotes
};

class DifferencesFail : public ::testing::TestWithParam<Failure> {};

// Runs the update on two equal sheets, one of them with bad cells. The steps before the failure
// must match the sound sheet and the later ones must still read "old", which shows that the update
// writes step by step and does not roll back.
TEST_P(DifferencesFail, EarlierStepsStayWritten)
{
    const Failure& f = GetParam();
    VolumeSheet clean = failureFixture();
    UpdateDifferences(clean);

    VolumeSheet s = failureFixture();
    // The number in the text tells the bad cells apart, so with two of them the error message
    // shows which one was read first.
    for (std::size_t i = 0; i < f.bad.size(); ++i)
        s.SetText(f.bad[i].first, "#" + std::to_string(i));
    try {
        UpdateDifferences(s);
        // FAIL returns from the test without throwing, so the handler below does not see it.
        FAIL() << "no error";
    } catch (const ConversionError& e) {
        EXPECT_EQ(std::string(e.what()), "'" + f.quoted + "' is not a valid integer value");
    }
    // The update order: the four entry differences, then the four exit ones.
    const std::array<Cell, 8> order{Cell::EastInDiff,  Cell::SouthInDiff, Cell::WestInDiff,
                                    Cell::NorthInDiff, Cell::EastOutDiff, Cell::SouthOutDiff,
                                    Cell::WestOutDiff, Cell::NorthOutDiff};
    // Compares texts, not numbers, because "old" cannot be read as an integer.
    for (int step = 0; step < 8; ++step) {
        const Cell d = order[static_cast<std::size_t>(step)];
        if (step < f.writtenSteps)
            EXPECT_EQ(s.Text(d), clean.Text(d)) << cellName(d);
        else
            EXPECT_EQ(s.Text(d), "old") << cellName(d);
    }
}

// WestExit stops after the four entry steps and the exits of East and South, so six are written.
// In MovementBeforeTotal East and South are done, which makes two, and the error quotes "#1"
// because WestLeft, second in the list, is read before WestIn. A movement belongs to one entry
// line and one exit line; the entry line comes first, so a bad EastRight stops the update at step
// 0 and not at North's exit.
INSTANTIATE_TEST_SUITE_P(
    UpdateDifferences, DifferencesFail,
    ::testing::Values(
        Failure{"FirstMovement", {{Cell::EastRight, 0}}, 0, "#0"},
        Failure{"EastTotal", {{Cell::EastIn, 0}}, 0, "#0"},
        Failure{"SouthTotal", {{Cell::SouthIn, 0}}, 1, "#0"},
        Failure{"NorthLeft", {{Cell::NorthLeft, 0}}, 3, "#0"},
        Failure{"EastExit", {{Cell::EastOut, 0}}, 4, "#0"},
        Failure{"WestExit", {{Cell::WestOut, 0}}, 6, "#0"},
        Failure{"NorthExitLast", {{Cell::NorthOut, 0}}, 7, "#0"},
        // Within a line the movements are read before the total.
        Failure{"MovementBeforeTotal", {{Cell::WestIn, 0}, {Cell::WestLeft, 0}}, 2, "#1"},
        Failure{"RightBeforeStraight", {{Cell::SouthStraight, 0}, {Cell::SouthRight, 0}}, 1, "#1"},
        Failure{"EntryLinesBeforeExitLines", {{Cell::EastOut, 0}, {Cell::NorthIn, 0}}, 3, "#1"}),
    caseName);

TEST(UpdateDifferences, OutOfRangeMovementFailsLikeAnyBadText)
{
    VolumeSheet s = failureFixture();
    // 2 to the 33rd is a well-formed number but too large for 32 bits. The update must refuse it
    // instead of wrapping it as it does sums: West is the third step, so East and South are
    // already written and West still reads "old".
    s.Write(Cell::WestStraight, std::int64_t{1} << 33);
    EXPECT_THROW(UpdateDifferences(s), ConversionError);
    EXPECT_NE(s.Text(Cell::EastInDiff), "old");
    EXPECT_NE(s.Text(Cell::SouthInDiff), "old");
    EXPECT_EQ(s.Text(Cell::WestInDiff), "old");
}

} // namespace
