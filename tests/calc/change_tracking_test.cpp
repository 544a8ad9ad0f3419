// TakeChanged: which cells a window has to refresh.

#include "sheet_helpers.h"

#include "named_cases.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace stromarix;
using namespace stromarix::testkit;

namespace {

using stromarix::testkit::PrintTo;

// Builds the masks the tests expect: bit n of TakeChanged and PeekChanged stands for the cell
// whose index is n, so a set of cells is the OR of their bits.
std::uint32_t bit(Cell c)
{
    return 1u << index(c);
}

// Follows one sheet through a chain of writes, so each step relies on the texts and the cleared
// marks that the steps before it left.
TEST(ChangeTracking, OnlyNewTextsCount)
{
    VolumeSheet s;
    EXPECT_EQ(s.TakeChanged(), 0u);

    s.SetText(Cell::EastIn, "0"); // the same text
    s.Write(Cell::SouthIn, 0);    // writes "0" over "0"
    EXPECT_EQ(s.PeekChanged(), 0u);

    s.SetText(Cell::EastIn, "00"); // same value, new text
    s.Write(Cell::NorthOutDiff, -3);
    s.SetText(Cell::WestLeft, "x"); // a text that does not read still changed
    EXPECT_EQ(s.PeekChanged(), bit(Cell::EastIn) | bit(Cell::NorthOutDiff) | bit(Cell::WestLeft));
    const std::uint32_t peeked = s.PeekChanged();
    EXPECT_EQ(s.TakeChanged(), peeked); // peeking does not clear
    EXPECT_EQ(s.TakeChanged(), 0u);     // taking does

    s.Write(Cell::EastIn, 0); // "00" becomes "0"
    // The cell still holds "-3" from the earlier write, so this one leaves its bit clear.
    s.Write(Cell::NorthOutDiff, -3);
    EXPECT_EQ(s.TakeChanged(), bit(Cell::EastIn));
}

TEST(ChangeTracking, DistributeMarksWhatItRewrote)
{
    // The order is East, South, West, North: 1000 enter from the east and 200, 300 and 500 leave
    // to the south, west and north.
    VolumeSheet s = sheetWithTotals({1000, 0, 0, 0}, {0, 200, 300, 500});
    (void)s.TakeChanged();
    Distribute(s);
    // Only the three east movements get new texts; the differences stay "0".
    EXPECT_EQ(s.TakeChanged(),
              bit(Cell::EastRight) | bit(Cell::EastStraight) | bit(Cell::EastLeft));
    (void)Calibrate(s);
    // The distributed movements 500, 300 and 200 already meet every entry and exit, so calibrating
    // writes the same texts again and no cell is marked.
    EXPECT_EQ(s.TakeChanged(), 0u);
}

// One write over a prepared text. In every row `changed` is true exactly when `before` and `after`
// differ.
struct Rewrite {
    const char* name;
    std::string before;
    std::int64_t value;
    std::string after;
    bool changed;
};

class WriteOver : public ::testing::TestWithParam<Rewrite> {};

// Write marks a cell exactly when its text changes, whatever text it held.
TEST_P(WriteOver, MarksOnlyANewText)
{
    const Rewrite& c = GetParam();
    VolumeSheet s;
    // Setting the starting text marks the cell itself unless it is "0", so the marks are taken
    // before the write under test. Otherwise "42" over "42" would look like a change.
    s.SetText(Cell::SouthStraight, c.before);
    (void)s.TakeChanged();
    s.Write(Cell::SouthStraight, c.value);
    EXPECT_EQ(s.Text(Cell::SouthStraight), c.after);
    EXPECT_EQ(s.TakeChanged(), c.changed ? bit(Cell::SouthStraight) : 0u);
    // Write takes 64-bit values but Read gives 32-bit ones: 3000000000 is stored as text without
    // an error, and only reading it back throws.
    if (c.value >= INT32_MIN && c.value <= INT32_MAX)
        EXPECT_EQ(s.Read(Cell::SouthStraight), c.value);
    else
        EXPECT_THROW((void)s.Read(Cell::SouthStraight), ConversionError);
}

// Value and length alone cannot decide a mark: "$A" reads as 10 and is as long as "10", yet
// writing 10 over it counts as a change.
INSTANTIATE_TEST_SUITE_P(
    ChangeTracking, WriteOver,
    ::testing::Values(
        Rewrite{"SameValue", "42", 42, "42", false}, Rewrite{"SameZero", "0", 0, "0", false},
        Rewrite{"SameNegative", "-42", -42, "-42", false},
        Rewrite{"OtherValueSameLength", "42", 43, "43", true},
        Rewrite{"LongerValue", "9", 10, "10", true}, Rewrite{"ShorterValue", "-100", 7, "7", true},
        Rewrite{"NegatedValue", "5", -5, "-5", true},
        Rewrite{"ZeroOverMinusZero", "-0", 0, "0", true},
        Rewrite{"LeadingZero", "042", 42, "42", true},
        Rewrite{"LeadingBlank", " 42", 42, "42", true}, Rewrite{"Plus", "+42", 42, "42", true},
        Rewrite{"HexOfSameLength", "$A", 10, "10", true},
        Rewrite{"UnreadableText", "abc", 1, "1", true}, Rewrite{"EmptyText", "", 0, "0", true},
        Rewrite{"BeyondIntoRange", "3000000000", 3, "3", true},
        Rewrite{"SameBeyond32Bits", "3000000000", 3000000000LL, "3000000000", false},
        Rewrite{"IntoBeyond32Bits", "3", 3000000000LL, "3000000000", true},
        Rewrite{"Min64", "0", INT64_MIN, "-9223372036854775808", true},
        Rewrite{"Max64", "-1", INT64_MAX, "9223372036854775807", true}),
    caseName);

struct TrackCase {
    const char* name;
    std::array<std::int64_t, 4> in, out;
    // With 300 the cycling totals end at the bound, well before their cycle begins; the uneven
    // ones are stable after 7 passes, far below 1000.
    std::int32_t maxPasses;
};

class RefreshAtYields : public ::testing::TestWithParam<TrackCase> {};

// A window that copies only the changed cells at every Yield always shows
// exactly what the sheet holds.
TEST_P(RefreshAtYields, CopyOfChangedCellsStaysTrue)
{
    const TrackCase& c = GetParam();
    VolumeSheet s = sheetWithTotals(c.in, c.out);
    Distribute(s);
    // Plays the window: one full copy at the start, after which a cell is copied again only when
    // its bit is set.
    std::vector<std::string> shown;
    for (int i = 0; i < kCellCount; ++i)
        shown.push_back(s.Text(cellAt(i)));
    (void)s.TakeChanged();

    int refreshes = 0;
    int mismatches = 0;
    auto refresh = [&] {
        const std::uint32_t changed = s.TakeChanged();
        refreshes += changed != 0 ? 1 : 0;
        for (int i = 0; i < kCellCount; ++i) {
            if ((changed & (1u << i)) != 0)
                shown[static_cast<std::size_t>(i)] = s.Text(cellAt(i));
            // Compares unmarked cells too. A marked cell has just been copied and must match, so a
            // mismatch means a text changed without its bit being set.
            mismatches += shown[static_cast<std::size_t>(i)] != s.Text(cellAt(i)) ? 1 : 0;
        }
    };
    CalibrationHooks hooks;
    hooks.Yield = [&] {
        refresh();
        return true;
    };
    (void)Calibrate(s, hooks, c.maxPasses);
    // Catches whatever was written after the last Yield.
    refresh();
    EXPECT_EQ(mismatches, 0);
    // Guards against an empty pass: without any marked change the copy would match trivially.
    EXPECT_GT(refreshes, 0);
}

INSTANTIATE_TEST_SUITE_P(
    ChangeTracking, RefreshAtYields,
    ::testing::Values(
        TrackCase{"Uneven", {400, 300, 200, 100}, {250, 250, 250, 250}, 1000},
        TrackCase{"Cycling", {27367, 29258, 9941, 10702}, {23984, 6756, 38562, 35743}, 300}),
    caseName);

} // namespace
