// The helpers on decimal numbers that shares, counts and weights share.

#include "stromarix/decimal.h"

#include <gtest/gtest.h>

using namespace stromarix;

namespace {

TEST(Decimal, PowersOfTenUpTo18)
{
    // At the top of the loop p equals 10 to the n. The multiplication stops at n = 18 because 10
    // to the 19th no longer fits in a signed 64-bit integer.
    std::int64_t p = 1;
    for (int n = 0; n <= 18; ++n) {
        EXPECT_EQ(pow10(n), p) << n;
        if (n < 18)
            p *= 10;
    }
    EXPECT_EQ(pow10(18), 1000000000000000000);
}

TEST(Decimal, UnitsOnAFinerScale)
{
    EXPECT_EQ(unitsAt(Decimal{15, 1}, 3), 1500); // 1.5 in thousandths
    EXPECT_EQ(unitsAt(Decimal{7, 0}, 0), 7);
    // Nine more places multiply the units by 1000000000, close to the end of the 64-bit range.
    EXPECT_EQ(unitsAt(Decimal{999999999, 9}, 18), 999999999000000000);
}

TEST(Decimal, TrailingZerosAfterThePointOnly)
{
    // Compares the fields, not the value: 1.250 and 1.25 are equal as numbers but differ here.
    const auto same = [](Decimal a, Decimal b) { return a.units == b.units && a.scale == b.scale; };
    EXPECT_TRUE(same(withoutTrailingZeros(Decimal{1250, 3}), Decimal{125, 2}));
    EXPECT_TRUE(same(withoutTrailingZeros(Decimal{3000, 3}), Decimal{3, 0}));
    EXPECT_TRUE(same(withoutTrailingZeros(Decimal{100, 0}), Decimal{100, 0})); // 100 stays 100
    EXPECT_TRUE(same(withoutTrailingZeros(Decimal{0, 4}), Decimal{0, 0}));
    EXPECT_TRUE(same(withoutTrailingZeros(Decimal{105, 2}), Decimal{105, 2}));
}

TEST(Decimal, AsADouble)
{
    EXPECT_EQ(toDouble(Decimal{125, 2}), 1.25);
    EXPECT_EQ(toDouble(Decimal{3, 0}), 3.0);
    // 2.828 has no exact binary form, unlike 1.25 and 3, hence the tolerant comparison.
    EXPECT_DOUBLE_EQ(toDouble(Decimal{2828, 3}), 2.828);
}

} // namespace
