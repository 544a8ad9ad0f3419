// The conversion rule: how a cell's text becomes a 32-bit value.

#include "stromarix/volume_sheet.h"

#include "named_cases.h"

#include <gtest/gtest.h>

#include <string>

using namespace stromarix;
using stromarix::testkit::caseName;

namespace {

using stromarix::testkit::PrintTo;

// A text that converts, with the value it must give.
struct Readable {
    const char* name;
    std::string text;
    std::int32_t value;
};

class ReadsAs : public ::testing::TestWithParam<Readable> {};

// Checks the conversion by both routes, through a cell and through parseInteger directly, so the
// two cannot drift apart.
TEST_P(ReadsAs, GivesTheValue)
{
    const Readable& c = GetParam();
    VolumeSheet s;
    s.SetText(Cell::EastIn, c.text);
    EXPECT_EQ(s.Read(Cell::EastIn), c.value);
    EXPECT_EQ(parseInteger(c.text), c.value);
}

// Hexadecimal digits give a 32-bit pattern, not a magnitude: "$FFFFFFFF" is read as -1 and
// "$80000000" as the smallest value, although 2147483648 in decimal is too big. Blanks may come
// before the number, and a sign only before decimal digits.
INSTANTIATE_TEST_SUITE_P(
    Conversion, ReadsAs,
    ::testing::Values(
        Readable{"Zero", "0", 0}, Readable{"DoubleZero", "00", 0}, Readable{"MinusZero", "-0", 0},
        Readable{"LeadingBlanks", "  12", 12}, Readable{"Plus", "+7", 7},
        Readable{"LeadingZeros", "-0000000000042", -42}, Readable{"Dollar", "$1F", 31},
        Readable{"ZeroX", "0x1f", 31}, Readable{"ZeroBigX", "0X1F", 31},
        Readable{"SmallX", "x1f", 31}, Readable{"BigX", "X1f", 31},
        Readable{"BlanksThenHex", "   $a", 10}, Readable{"Max", "2147483647", 2147483647},
        Readable{"Min", "-2147483648", INT32_MIN},
        Readable{"HexAllOnesIsMinusOne", "$FFFFFFFF", -1},
        Readable{"HexSignBit", "$80000000", INT32_MIN}, Readable{"HexMax", "0x7fffffff", INT32_MAX},
        // Leading zeros are not significant digits.
        Readable{"HexNineDigitsLeadingZero", "$0FFFFFFFF", -1},
        Readable{"HexManyZeros", "0x00000000000000001", 1}, Readable{"HexZero", "$0", 0}),
    caseName);

struct Unreadable {
    const char* name;
    std::string text;
};

// Texts that must be refused whole; no part of them, such as the 12 in "12a", is taken as a value.
class FailsToRead : public ::testing::TestWithParam<Unreadable> {};

TEST_P(FailsToRead, QuotesTheWholeText)
{
    const Unreadable& c = GetParam();
    VolumeSheet s;
    s.SetText(Cell::NorthOut, c.text);
    EXPECT_FALSE(parseInteger(c.text).has_value());
    // The exception is caught by hand because its message is compared as well as its type.
    try {
        (void)s.Read(Cell::NorthOut);
        FAIL() << "'" << c.text << "' was read";
    } catch (const ConversionError& e) {
        // The quoted text is the cell's own, blanks included: "12 " gives '12 ' with the blank
        // inside the quotes.
        EXPECT_EQ(std::string(e.what()), "'" + c.text + "' is not a valid integer value");
    }
    // TryRead reports the same failure through its return value instead of an exception.
    std::int32_t v = 99;
    EXPECT_FALSE(s.TryRead(Cell::NorthOut, v));
}

// Many rows sit right beside a readable text: "2147483648" is one above the maximum, and
// "$1FFFFFFFF" has nine significant digits where "$0FFFFFFFF" has eight. A blank is accepted only
// in front, so "12 " and " 1 2" fail, and a tab does not count as a blank.
INSTANTIATE_TEST_SUITE_P(
    Conversion, FailsToRead,
    ::testing::Values(Unreadable{"TrailingBlank", "12 "}, Unreadable{"Decimal", "1.5"},
                      Unreadable{"Exponent", "1e3"}, Unreadable{"BlankAfterSign", "- 5"},
                      Unreadable{"Empty", ""}, Unreadable{"BlanksOnly", "   "},
                      Unreadable{"SignOnly", "-"}, Unreadable{"PlusOnly", "+"},
                      Unreadable{"TwoSigns", "+-1"}, Unreadable{"Tab", "\t1"},
                      Unreadable{"Letter", "12a"}, Unreadable{"TooBig", "2147483648"},
                      Unreadable{"TooSmall", "-2147483649"},
                      Unreadable{"FarTooBig", "99999999999999999999999"},
                      Unreadable{"PlusTooBig", "+2147483648"}, Unreadable{"SignedHex", "-$10"},
                      Unreadable{"PlusHex", "+0x10"}, Unreadable{"HexNineDigits", "$1FFFFFFFF"},
                      Unreadable{"DollarOnly", "$"}, Unreadable{"ZeroXOnly", "0x"},
                      Unreadable{"BadHexDigit", "$1G"}, Unreadable{"HexBlank", "$ 1"},
                      Unreadable{"InnerBlank", " 1 2"}, Unreadable{"HexWithH", "1Fh"}),
    caseName);

TEST(Conversion, ErrorNamesTheCellThatWasRead)
{
    // Every cell holds the same bad text, so only the error can tell which
    // one failed.
    VolumeSheet s;
    for (int i = 0; i < kCellCount; ++i)
        s.SetText(cellAt(i), "x");
    // Reads the cells one at a time, so an error that named a fixed cell, or the first bad one,
    // would fail for the others.
    for (int i = 0; i < kCellCount; ++i) {
        try {
            (void)s.Read(cellAt(i));
            ADD_FAILURE() << cellName(cellAt(i)) << " was read";
        } catch (const ConversionError& e) {
            EXPECT_EQ(e.cell(), cellAt(i)) << cellName(cellAt(i));
        }
    }
}

// A failed read leaves nothing behind that blocks the cell: the next Read goes by the new text.
TEST(Conversion, UnreadableCellReadsOnceItsTextIsMended)
{
    VolumeSheet s;
    s.SetText(Cell::WestLeft, "12 ");
    EXPECT_THROW((void)s.Read(Cell::WestLeft), ConversionError);
    s.SetText(Cell::WestLeft, "12");
    EXPECT_EQ(s.Read(Cell::WestLeft), 12);
}

// The blanks and the hexadecimal form stay in the text, and 31 appears only as the result of Read.
// SetText does not rewrite what was typed as "31".
TEST(Conversion, TextIsKeptAsTyped)
{
    VolumeSheet s;
    s.SetText(Cell::SouthIn, "  $1F");
    EXPECT_EQ(s.Text(Cell::SouthIn), "  $1F");
    EXPECT_EQ(s.Read(Cell::SouthIn), 31);
}

TEST(Conversion, NewSheetHoldsZeroTexts)
{
    // Being const, the sheet also shows that Text and Read need no write access.
    const VolumeSheet s;
    for (int i = 0; i < kCellCount; ++i) {
        EXPECT_EQ(s.Text(cellAt(i)), "0");
        EXPECT_EQ(s.Read(cellAt(i)), 0);
    }
}

} // namespace
