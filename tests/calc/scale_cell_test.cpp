// The proportional update and its rounding.

#include "scale_cell.h"
#include "stromarix/volume_sheet.h"

#include "named_cases.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace stromarix;
using stromarix::testkit::caseName;

namespace {

using stromarix::testkit::PrintTo;

// expected is 64 bits wide because three 32-bit operands can give a result far beyond 32 bits:
// INT32_MIN / 1 * INT32_MIN is 2^62.
struct Scaled {
    const char* name;
    std::int32_t target, sum, value;
    std::int64_t expected;
};

class ScaleCellGives : public ::testing::TestWithParam<Scaled> {};

TEST_P(ScaleCellGives, RoundedResult)
{
    const Scaled& c = GetParam();
    EXPECT_EQ(ScaleCell(c.target, c.sum, c.value), c.expected);
}

// The largest magnitude that 32-bit operands can reach: |target| and |value| are at most 2^31, and
// a sum that is not zero is at least 1 in magnitude.
constexpr std::int64_t k2Pow62 = std::int64_t{1} << 62;

INSTANTIATE_TEST_SUITE_P(
    ScaleCell, ScaleCellGives,
    ::testing::Values(Scaled{"Third", 100, 300, 100, 33}, Scaled{"HalfToEvenDown", 5, 2, 1, 2},
                      Scaled{"HalfToEvenUp", 7, 2, 1, 4}, Scaled{"NegativeHalf", -5, 2, 1, -2},
                      Scaled{"HalfToZero", 1, 6, 3, 0}, Scaled{"OneAndHalf", 1, 6, 9, 2},
                      // 7 * 99 / 6 is 115.5, but the rounded quotient puts the product below it.
                      Scaled{"ExtendedQuotientDecides", 7, 6, 99, 115},
                      Scaled{"ExtendedQuotientDecidesNegated", -7, 6, 99, -115},
                      Scaled{"ExtendedQuotientDecidesTwoSigns", 7, -6, -99, 115},
                      Scaled{"ZeroTarget", 0, 5, 5, 0}, Scaled{"ZeroValue", 5, 3, 0, 0},
                      Scaled{"NegativeZeroIsZero", -1, 4, 2, 0},
                      Scaled{"NegativeSum", 300, -100, 7, -21},
                      Scaled{"Identity", 123456789, 123456789, -987654321, -987654321},
                      Scaled{"LargestMagnitude", INT32_MIN, 1, INT32_MIN, k2Pow62},
                      Scaled{"LargestNegative", INT32_MIN, -1, INT32_MIN, -k2Pow62},
                      Scaled{"MaxSquared", INT32_MAX, 1, INT32_MAX, 4611686014132420609LL},
                      Scaled{"MinOverMin", INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN},
                      Scaled{"Tiny", 1, INT32_MIN, 1, 0},
                      Scaled{"TinyTimesLarge", 1, INT32_MAX, INT32_MAX, 1},
                      Scaled{"QuarterOfMin", 1, 4, INT32_MIN, -536870912}),
    caseName);

// There is no sum field because the test passes 0 itself. The target alone selects the message: a
// nonzero target over 0 is a division by zero, while 0 over 0 is an invalid operation.
struct DivisionFailure {
    const char* name;
    std::int32_t target, value;
    const char* message;
};

class ZeroSum : public ::testing::TestWithParam<DivisionFailure> {};

TEST_P(ZeroSum, RaisesArithmeticError)
{
    const DivisionFailure& c = GetParam();
    // The exception is caught by hand because its message is checked too, not just its type. If
    // ScaleCell returns, FAIL reports that and leaves the test body.
    try {
        (void)ScaleCell(c.target, 0, c.value);
        FAIL() << "no error";
    } catch (const ArithmeticError& e) {
        // Both sides are C strings, so EXPECT_EQ would compare their addresses instead of their
        // characters.
        EXPECT_STREQ(e.what(), c.message);
    }
}

// The division comes first, so a zero value does not spare it.
INSTANTIATE_TEST_SUITE_P(
    ScaleCell, ZeroSum,
    ::testing::Values(DivisionFailure{"ByZero", 5, 3, "Floating point division by zero"},
                      DivisionFailure{"NegativeByZero", -5, 3, "Floating point division by zero"},
                      DivisionFailure{"ByZeroZeroValue", 5, 0, "Floating point division by zero"},
                      DivisionFailure{"ZeroByZero", 0, 3, "Invalid floating point operation"},
                      DivisionFailure{"ZeroByZeroZeroValue", 0, 0,
                                      "Invalid floating point operation"}),
    caseName);

struct Rounded {
    const char* name;
    Extended x;
    std::int64_t expected;
};

class RoundHalfEvenGives : public ::testing::TestWithParam<Rounded> {};

TEST_P(RoundHalfEvenGives, NearestTiesToEven)
{
    const Rounded& c = GetParam();
    EXPECT_EQ(RoundHalfEven(c.x), c.expected);
}

// The top bit of a 64-bit significand. With exponent -63 it stands for 1, with -64 for one half.
// The nonzero significands in the table below all have this bit set.
constexpr std::uint64_t kTop = std::uint64_t{1} << 63;

// significand * 2^exponent
constexpr Extended ext(bool negative, std::uint64_t significand, int exponent)
{
    return Extended{negative, significand, exponent};
}

// The hexadecimal rows read as significand times 2^exponent: 0xA000000000000000 is 2.5 * 2^62, so
// exponent -62 makes it 2.5, and one unit more or less in the last place moves it off the tie.
// Exponent -1 leaves a single fraction bit: 0x8000000000000003 becomes 2^62 + 1.5, a tie that goes
// up to the even 2^62 + 2. Exponent -300 lies far beyond the width of the significand, where a
// plain shift by that count would be undefined.
INSTANTIATE_TEST_SUITE_P(
    RoundHalfEven, RoundHalfEvenGives,
    ::testing::Values(
        Rounded{"Zero", ext(false, 0, 0), 0},
        Rounded{"TwoAndHalf", ext(false, 0xA000000000000000u, -62), 2},
        Rounded{"ThreeAndHalf", ext(false, 0xE000000000000000u, -62), 4},
        Rounded{"MinusTwoAndHalf", ext(true, 0xA000000000000000u, -62), -2},
        Rounded{"MinusThreeAndHalf", ext(true, 0xE000000000000000u, -62), -4},
        Rounded{"OneAndHalf", ext(false, 0xC000000000000000u, -63), 2},
        Rounded{"Half", ext(false, kTop, -64), 0}, Rounded{"MinusHalf", ext(true, kTop, -64), 0},
        Rounded{"JustAboveHalf", ext(false, kTop + 1, -64), 1},
        Rounded{"JustBelowHalf", ext(false, ~std::uint64_t{0}, -65), 0},
        Rounded{"JustBelowTwoAndHalf", ext(false, 0x9FFFFFFFFFFFFFFFu, -62), 2},
        Rounded{"JustAboveTwoAndHalf", ext(false, 0xA000000000000001u, -62), 3},
        Rounded{"Quarter", ext(false, kTop, -65), 0},
        Rounded{"VerySmall", ext(false, kTop, -300), 0}, Rounded{"One", ext(false, kTop, -63), 1},
        Rounded{"LargeExactInteger", ext(false, kTop, -1), std::int64_t{1} << 62},
        Rounded{"LargeWithHalf", ext(false, 0x8000000000000001u, -1), std::int64_t{1} << 62},
        Rounded{"LargeOddWithHalf", ext(false, 0x8000000000000003u, -1),
                (std::int64_t{1} << 62) + 2},
        Rounded{"NegativeLargeHalf", ext(true, 0x8000000000000003u, -1),
                -((std::int64_t{1} << 62) + 2)}),
    caseName);

// The update on 64-bit sums and values, as weighted exits need it: ScaleCell's
// own worked cases, and random ones against ScaleCell itself.
std::int64_t wide(std::int32_t target, std::int64_t sum, std::int64_t value)
{
    // The 64-bit parameters widen the arguments, so scaleCellInline receives a 64-bit sum and
    // value even when the numbers are small.
    return scaleCellInline(target, sum, value);
}

TEST(ScaleCellOnWideOperands, GivesWhatScaleCellGivesOn32Bits)
{
    EXPECT_EQ(wide(7, 6, 99), 115);
    EXPECT_EQ(wide(5, 2, 1), 2);
    EXPECT_EQ(wide(1, 6, 3), 0);
    EXPECT_EQ(wide(-5, 2, 1), -2);
    // The random widths below stop at 31 bits, so INT32_MIN has to be tried here; the result is
    // -2^62.
    EXPECT_EQ(wide(INT32_MIN, -1, INT32_MIN), ScaleCell(INT32_MIN, -1, INT32_MIN));
    // A fixed seed repeats the same operands from run to run with the same standard library, so a
    // mismatch can be reproduced.
    std::mt19937_64 rng(12);
    // Width 4 draws from -8 to 7, where ties are frequent; width 31 draws from -2^30 to 2^30 - 1.
    // A width of 32 would not work with this formula, since 2^31 does not fit the int being
    // shifted.
    for (int bits : {4, 8, 16, 31}) {
        std::uniform_int_distribution<std::int32_t> v(-(1 << (bits - 1)), (1 << (bits - 1)) - 1);
        for (int i = 0; i < 200000; ++i) {
            const std::int32_t t = v(rng);
            const std::int32_t s = v(rng);
            const std::int32_t x = v(rng);
            // A zero sum throws instead of giving a value to compare; the next test covers that
            // case.
            if (s == 0)
                continue;
            // ASSERT stops at the first mismatch and prints its operands, where EXPECT could
            // report up to 800000 of them.
            ASSERT_EQ(wide(t, s, x), ScaleCell(t, s, x)) << t << " " << s << " " << x;
        }
    }
}

TEST(ScaleCellOnWideOperands, FailsAsScaleCellDoesAndBeyond64Bits)
{
    EXPECT_THROW(wide(5, 0, 3), ArithmeticError);
    // 0 over 0 must raise the other message than 5 over 0, so the text is compared here.
    // ADD_FAILURE does not leave the test, and the checks after this block still run.
    try {
        wide(0, 0, 3);
        ADD_FAILURE();
    } catch (const ArithmeticError& e) {
        EXPECT_STREQ(e.what(), "Invalid floating point operation");
    }
    try {
        // The exact product is just under 2^71, more than a 64-bit result can hold.
        wide(INT32_MAX, 1, std::int64_t{1} << 40);
        ADD_FAILURE();
    } catch (const ArithmeticError& e) {
        EXPECT_STREQ(e.what(), "Floating point overflow");
    }
    // Wide sums and values, exact quotient well away from a half.
    EXPECT_EQ(wide(1000, std::int64_t{3} << 40, std::int64_t{1} << 40), 333);
}

} // namespace
