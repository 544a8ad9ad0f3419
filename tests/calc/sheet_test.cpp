// Writing numbers back as text, and the layout of the sheet's cells.

#include "sheet_helpers.h"

#include "named_cases.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace stromarix;
using stromarix::testkit::caseName;

namespace {

using stromarix::testkit::PrintTo;

// Write takes 64-bit values but Read gives back only 32-bit ones. readable tells whether value
// survives the round trip; text is what the cell must hold in either case.
struct Written {
    const char* name;
    std::int64_t value;
    std::string text;
    bool readable;
};

class WriteStores : public ::testing::TestWithParam<Written> {};

TEST_P(WriteStores, DecimalText)
{
    const Written& c = GetParam();
    VolumeSheet s;
    // With other text already in the cell, a Write that stored nothing would fail the text check
    // below, whatever a new sheet holds.
    s.SetText(Cell::EastStraight, "junk");
    s.Write(Cell::EastStraight, c.value);
    EXPECT_EQ(s.Text(Cell::EastStraight), c.text);
    if (c.readable) {
        EXPECT_EQ(s.Read(Cell::EastStraight), c.value);
    } else {
        // The message must quote the stored text, so a cell holding 2147483648 fails with
        // '2147483648' is not a valid integer value.
        try {
            (void)s.Read(Cell::EastStraight);
            FAIL() << c.value << " was read back";
        } catch (const ConversionError& e) {
            EXPECT_EQ(std::string(e.what()), "'" + c.text + "' is not a valid integer value");
        }
    }
}

// The rows sit on both sides of the 32-bit limits: 2147483647 reads back and 2147483648 does not.
// LargestProduct is 2^62, the largest result ScaleCell can give for 32-bit operands.
INSTANTIATE_TEST_SUITE_P(
    Write, WriteStores,
    ::testing::Values(Written{"Zero", 0, "0", true}, Written{"Negative", -42, "-42", true},
                      Written{"Positive", 115, "115", true},
                      Written{"Max32", INT32_MAX, "2147483647", true},
                      Written{"Min32", INT32_MIN, "-2147483648", true},
                      Written{"JustAbove32", 2147483648LL, "2147483648", false},
                      Written{"JustBelow32", -2147483649LL, "-2147483649", false},
                      Written{"Max64", INT64_MAX, "9223372036854775807", false},
                      Written{"Min64", INT64_MIN, "-9223372036854775808", false},
                      Written{"LargestProduct", 4611686018427387904LL, "4611686018427387904",
                              false}),
    caseName);

TEST(Write, OverwritesAnUnreadableText)
{
    VolumeSheet s;
    s.SetText(Cell::NorthLeft, "x");
    s.Write(Cell::NorthLeft, 7);
    EXPECT_EQ(s.Read(Cell::NorthLeft), 7);
}

// Writing 2^40 succeeds and only the later Read throws. The failure belongs to the stored text, so
// a new Write is enough to make the cell readable again.
TEST(Write, ValueOutOfRangeThenInRange)
{
    VolumeSheet s;
    s.Write(Cell::SouthLeft, std::int64_t{1} << 40);
    EXPECT_THROW((void)s.Read(Cell::SouthLeft), ConversionError);
    s.Write(Cell::SouthLeft, -3);
    EXPECT_EQ(s.Read(Cell::SouthLeft), -3);
}

TEST(Layout, NamesRoundTripAndAreDistinct)
{
    std::set<std::string_view> names;
    for (int i = 0; i < kCellCount; ++i) {
        const Cell c = cellAt(i);
        names.insert(cellName(c));
        EXPECT_EQ(cellFromName(cellName(c)), c);
    }
    // The set drops duplicates, so two cells sharing a name would leave it smaller than the number
    // of cells.
    EXPECT_EQ(names.size(), static_cast<std::size_t>(kCellCount));
    EXPECT_EQ(cellName(Cell::EastIn), "EastIn");
    EXPECT_EQ(cellName(Cell::NorthOutDiff), "NorthOutDiff");
    // The lookup is case-sensitive, and an unknown name gives an empty optional instead of an
    // exception.
    EXPECT_FALSE(cellFromName("Eastin").has_value());
    EXPECT_FALSE(cellFromName("").has_value());
}

TEST(Layout, ArmCellsFollowTheNames)
{
    // Indexed by the numeric value of Arm, so the order must stay East 0, South 1, West 2, North
    // 3.
    const char* arms[] = {"East", "South", "West", "North"};
    for (Arm a : kArms) {
        const std::string arm = arms[static_cast<int>(a)];
        EXPECT_EQ(armName(a), arm);
        EXPECT_EQ(cellName(inCell(a)), arm + "In");
        EXPECT_EQ(cellName(rightCell(a)), arm + "Right");
        EXPECT_EQ(cellName(straightCell(a)), arm + "Straight");
        EXPECT_EQ(cellName(leftCell(a)), arm + "Left");
        EXPECT_EQ(cellName(outCell(a)), arm + "Out");
        EXPECT_EQ(cellName(inDiffCell(a)), arm + "InDiff");
        EXPECT_EQ(cellName(outDiffCell(a)), arm + "OutDiff");
        // Only totals and differences are checked here; the next test checks armOf for the
        // movement cells.
        for (Cell c : {inCell(a), outCell(a), inDiffCell(a), outDiffCell(a)})
            EXPECT_EQ(armOf(c), a) << cellName(c);
    }
}

// The movement helpers against the turning table as the tests write it out.
TEST(Layout, MovementHelpersFollowTheTurningTable)
{
    for (std::size_t arm = 0; arm < 4; ++arm)
        for (std::size_t turn = 0; turn < 3; ++turn) {
            const auto origin = static_cast<Arm>(arm);
            // Movements are numbered 0 to 11, three per origin. South's left turn is 1 * 3 + 2 =
            // 5, which movementCell places at sheet position 5 / 3 * 5 + 1 + 5 % 3 = 8.
            const std::size_t m = arm * 3 + turn;
            const Cell c = testkit::movementCell(m);
            const auto to = static_cast<Arm>(testkit::kDestinationOf[arm][turn]);
            SCOPED_TRACE(cellName(c));
            EXPECT_EQ(movementOf(origin, turn), c);
            EXPECT_EQ(movementsFrom(origin)[turn], c);
            EXPECT_EQ(armOf(c), origin);
            EXPECT_EQ(turnOf(c), turn);
            EXPECT_TRUE(isMovementCell(c));
            EXPECT_EQ(movementIndex(c), m);
            EXPECT_EQ(movementIndex(origin, turn), m);
            EXPECT_EQ(movementAt(m), c);
            EXPECT_EQ(destination(origin, turn), to);
            // turnTo undoes destination. That is possible because the three destinations in a row
            // of the table differ: South reaches East, North and West, so West can only mean turn
            // 2.
            EXPECT_EQ(turnTo(origin, to), turn);
        }
}

// Each movement ends at the arm the traffic rule sends it to, and each arm
// receives exactly three movements, listed by origin East, South, West, North.
TEST(Layout, MovementsIntoAnArmMatchTheTurningTable)
{
    // The expected list is rebuilt by scanning origins in order and keeping the turns that lead to
    // dest. For North this finds East right, South straight and West left, which must be into[0],
    // into[1] and into[2].
    for (Arm dest : kArms) {
        const std::array<Cell, 3> into = movementsInto(dest);
        int found = 0;
        for (Arm origin : kArms) {
            const std::array<Cell, 3> from = movementsFrom(origin);
            for (std::size_t m = 0; m < 3; ++m) {
                if (testkit::kDestinationOf[static_cast<std::size_t>(origin)][m] !=
                    static_cast<int>(dest))
                    continue;
                // into holds three cells, so the test has to stop before a fourth match would
                // index past its end.
                ASSERT_LT(found, 3);
                EXPECT_EQ(into[static_cast<std::size_t>(found)], from[m])
                    << "into " << static_cast<int>(dest);
                ++found;
            }
        }
        // The assertion in the loop catches too many matches; this one catches too few.
        EXPECT_EQ(found, 3);
    }
}

} // namespace
