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
    std::mt19937 rng(3);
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
