// Reading the decimal numbers of share and count columns and of the turn
// options.

#include "decimal.h"

#include "named_cases.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace stromarix;
using namespace stromarix::batch;

namespace {

using stromarix::testkit::PrintTo;

// The value is units divided by 10 to the power of scale: 12.5 is 125 with scale 1. Units and
// scale count only where problem is None.
struct DecimalCase {
    const char* name;
    const char* text;
    // Whether a comma is taken as the decimal mark: "12,5" is 12.5 with it and NotANumber without.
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
    // After a problem d is not looked at, so these cases promise nothing about what it then holds.
    if (c.problem == DecimalProblem::None) {
        EXPECT_EQ(d.units, c.units);
        EXPECT_EQ(d.scale, c.scale);
    }
}

// Trailing zeros after the point are dropped, so 2.500 is 25 with scale 1, and leading zeros do
// not count as digits. Nine digits on either side of the point are accepted and give at most 18 in
// units, which fits 64 bits; a tenth on either side is TooManyDigits. "-0" is read as 0 and is not
// Negative.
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
    stromarix::testkit::caseName);

// Plain texts take a shorter way; a leading blank sends the same text the
// general way, and the two must agree.
TEST(DecimalRead, PlainTextsReadAsByTheGeneralWay)
{
    // The fixed seed gives the same texts on every run, so a failure can be repeated.
    std::mt19937 rng(3);
    // The extra zeros make 0 three of the 14 characters, so leading and trailing zeros turn up
    // more often.
    const std::string alphabet = "0123456789.,00";
    for (int i = 0; i < 20000; ++i) {
        // Lengths run from 0 to 10. The empty text is thus among them, and ten digits in a row can
        // pass the limit of nine.
        std::string text(rng() % 11, ' ');
        for (char& c : text)
            c = alphabet[rng() % alphabet.size()];
        for (const bool comma : {false, true}) {
            Decimal plain;
            Decimal general;
            const DecimalProblem p = parseDecimal(text, comma, plain);
            ASSERT_EQ(p, parseDecimal(" " + text, comma, general)) << text;
            // The two ways must agree on the problem too, but the values are compared only where
            // there is none.
            if (p == DecimalProblem::None) {
                ASSERT_EQ(plain.units, general.units) << text;
                ASSERT_EQ(plain.scale, general.scale) << text;
            }
        }
    }
}

struct RoundCase {
    const char* name;
    const char* text;
    bool comma;
    const char* rounded; // nullptr: left as it stands
};

// Runs once for each text with the result that rounding it must give.
class RoundToWhole : public ::testing::TestWithParam<RoundCase> {};

TEST_P(RoundToWhole, GivesTheNearestWholeNumberHalvesToEven)
{
    const RoundCase& c = GetParam();
    const std::optional<std::string> r = roundedToWhole(c.text, c.comma);
    // The text in r is printed only when the first check fails, which is when r holds one. In the
    // other branch "(none)" equals no expected result, so a missing value fails the check without
    // being dereferenced.
    if (c.rounded == nullptr)
        EXPECT_FALSE(r) << *r;
    else
        EXPECT_EQ(r.value_or("(none)"), c.rounded);
}

// An exact half goes to the even neighbour: 2.5 gives 2, 3.5 gives 4, and 999.5 carries into a
// fourth digit. "Long" has more digits than a 64-bit integer can hold, so the nine-digit limit of
// parseDecimal must not apply here. A number without a point is left as it stands, while "12.0"
// and "12." become 12, and -0.4 loses its sign.
INSTANTIATE_TEST_SUITE_P(
    Totals, RoundToWhole,
    ::testing::Values(
        RoundCase{"Point", "1234.56", false, "1235"},
        RoundCase{"CommaWithSemicolons", "1234,56", true, "1235"},
        RoundCase{"CommaOtherwise", "1234,56", false, nullptr},
        RoundCase{"Down", "1234.49", false, "1234"}, RoundCase{"HalfToEvenDown", "2.5", false, "2"},
        RoundCase{"HalfToEvenUp", "3.5", false, "4"}, RoundCase{"HalfOfZero", "0.5", false, "0"},
        RoundCase{"HalfWithZeros", "2.5000", false, "2"},
        // A double reads this as 2.5 exactly, and would round it to 2.
        RoundCase{"JustOverHalf", "2.50000000000000001", false, "3"},
        RoundCase{"Carry", "999.5", false, "1000"},
        RoundCase{"Long", "99999999999999999999.7", false, "100000000000000000000"},
        RoundCase{"ZeroDecimals", " 12.0 ", false, "12"},
        RoundCase{"NothingAfterThePoint", "12.", false, "12"},
        RoundCase{"NothingBefore", ".51", false, "1"},
        RoundCase{"LeadingZeros", "007.2", false, "7"}, RoundCase{"Plus", "+7.6", false, "8"},
        RoundCase{"Negative", "-3.5", false, "-4"}, RoundCase{"NegativeToZero", "-0.4", false, "0"},
        RoundCase{"Whole", "12", false, nullptr}, RoundCase{"Empty", "", false, nullptr},
        RoundCase{"OnlyPoint", ".", false, nullptr},
        RoundCase{"TwoPoints", "1.2.3", false, nullptr},
        RoundCase{"Hexadecimal", "$1F.5", false, nullptr},
        RoundCase{"BlankInside", "1 .5", false, nullptr},
        RoundCase{"Exponent", "1.5e3", false, nullptr}),
    stromarix::testkit::caseName);

// Against the decimal reading and integer arithmetic, on random texts.
TEST(RoundToWhole, AgreesWithIntegerArithmetic)
{
    std::mt19937 rng(7);
    for (int i = 0; i < 20000; ++i) {
        // At most five digits before the point and one to six after it stay within parseDecimal's
        // limits. With the point always there, roundedToWhole must return a text.
        std::string text = std::to_string(rng() % 100000);
        text += '.';
        text += std::to_string(rng() % 1000000).substr(0, 1 + rng() % 6);
        Decimal d;
        ASSERT_EQ(parseDecimal(text, false, d), DecimalProblem::None) << text;
        // Ten to the power of scale, which splits units into whole part and rest. For 12.50 units
        // is 125 and scale 1, so power is 10, whole 12 and the rest 5.
        std::int64_t power = 1;
        for (int s = 0; s < d.scale; ++s)
            power *= 10;
        std::int64_t whole = d.units / power;
        // Comparing twice the rest with power finds the half without fractions. For 12.50 both are
        // 10, an exact half, and 12 is even, so it stays; 13.5 would go up to 14.
        const std::int64_t twice = 2 * (d.units % power);
        if (twice > power || (twice == power && whole % 2 == 1))
            ++whole;
        ASSERT_EQ(roundedToWhole(text, false), std::to_string(whole)) << text;
    }
}

// The values are named by position, right, straight, left, and a message quotes the text at fault.
// Too few and too many values are both refused. The same string serves all the calls, so each
// message checked must have replaced the one before.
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

} // namespace
