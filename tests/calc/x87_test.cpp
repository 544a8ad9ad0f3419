// ScaleCell bit for bit against the x87 unit, where long double is that
// format. The long run of the same comparison is the x87-long target.

#include "x87_compare.h"

#include <gtest/gtest.h>

using namespace stromarix;
using namespace stromarix::testkit;

namespace {

__extension__ typedef __int128 Int128; // exact products of three 32-bit values

struct Family {
    const char* name;
    std::uint64_t count;
    Triple (TripleSource::*next)();
};

void PrintTo(const Family& c, std::ostream* os)
{
    *os << c.name;
}

class AgreesWithX87 : public ::testing::TestWithParam<Family> {};

TEST_P(AgreesWithX87, NoMismatch)
{
#if STROMARIX_HAVE_X87
    const Family& f = GetParam();
    TripleSource source(0x5eed0000u + f.count);
    const Comparison c = compareWithX87(f.count, [&] { return (source.*f.next)(); });
    EXPECT_GT(c.compared, f.count * 9 / 10);
    EXPECT_EQ(c.mismatches, 0u) << "first: ScaleCell(" << c.first.target << ", " << c.first.sum
                                << ", " << c.first.value << ")";
#else
    GTEST_SKIP() << "long double is not the x87 format in this build";
#endif
}

INSTANTIATE_TEST_SUITE_P(X87, AgreesWithX87,
                         ::testing::Values(Family{"Random", 1000000, &TripleSource::random},
                                           Family{"ExactHalf", 200000, &TripleSource::exactHalf},
                                           Family{"NearHalf", 200000, &TripleSource::nearHalf}),
                         [](const auto& info) { return std::string(info.param.name); });

struct WideFamily {
    const char* name;
    std::uint64_t count;
    WideTriple (TripleSource::*next)();
};

void PrintTo(const WideFamily& c, std::ostream* os)
{
    *os << c.name;
}

class WideAgreesWithX87 : public ::testing::TestWithParam<WideFamily> {};

TEST_P(WideAgreesWithX87, NoMismatch)
{
#if STROMARIX_HAVE_X87
    const WideFamily& f = GetParam();
    TripleSource source(0x31de0000u + f.count);
    const Comparison c = compareWideWithX87(f.count, [&] { return (source.*f.next)(); });
    EXPECT_GT(c.compared, f.count / 4);
    EXPECT_EQ(c.mismatches, 0u) << "first: ScaleCellWide(" << c.first.target << ", ...)";
#else
    GTEST_SKIP() << "long double is not the x87 format in this build";
#endif
}

INSTANTIATE_TEST_SUITE_P(
    X87, WideAgreesWithX87,
    ::testing::Values(WideFamily{"WideRandom", 500000, &TripleSource::wideRandom},
                      WideFamily{"WideNearHalf", 200000, &TripleSource::wideNearHalf}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(X87, WideNearHalfTriplesMissAHalfByLittle)
{
    TripleSource source(3);
    for (int i = 0; i < 10000; ++i) {
        const WideTriple t = source.wideNearHalf();
        const Int128 sum = t.sum < 0 ? -static_cast<Int128>(t.sum) : t.sum;
        ASSERT_GT(sum, Int128{1} << 32);
        // 2 * target * value modulo sum lies within 7 of 0, not on it: the
        // exact quotient is that close to a half.
        const Int128 twice = (static_cast<Int128>(t.target) * 2 % sum) * (t.value % sum) % sum;
        Int128 rest = twice % sum;
        if (rest < 0)
            rest += sum;
        ASSERT_TRUE(rest <= 7 || sum - rest <= 7)
            << t.target << " " << static_cast<long long>(t.sum);
        ASSERT_NE(rest, 0);
    }
}

// The generators must really produce what they claim, or the comparison
// above would prove less than it says.
TEST(X87, ExactHalfTriplesLieOnAHalf)
{
    TripleSource source(1);
    for (int i = 0; i < 10000; ++i) {
        const Triple t = source.exactHalf();
        const Int128 twice = static_cast<Int128>(t.target) * t.value * 2;
        ASSERT_EQ(twice % t.sum, 0) << t.target << " " << t.sum << " " << t.value;
        ASSERT_NE((twice / t.sum) % 2, 0) << t.target << " " << t.sum << " " << t.value;
        // and the quotient alone is not exact in binary
        std::int64_t s = t.sum;
        while (s % 2 == 0)
            s /= 2;
        ASSERT_NE(t.target % s, 0);
    }
}

TEST(X87, NearHalfTriplesMissAHalfByLittle)
{
    TripleSource source(2);
    for (int i = 0; i < 10000; ++i) {
        const Triple t = source.nearHalf();
        // 2 * target * value - (2k + 1) * sum is at most 7 in size, not 0
        const Int128 twice = static_cast<Int128>(t.target) * t.value * 2;
        const Int128 sum = t.sum < 0 ? -static_cast<Int128>(t.sum) : t.sum;
        Int128 rest = twice % sum;
        if (rest < 0)
            rest += sum;
        const bool close = rest <= 7 || sum - rest <= 7;
        ASSERT_TRUE(close) << t.target << " " << t.sum << " " << t.value;
        ASSERT_NE(rest, 0);
    }
}

TEST(X87, TheClassicCase)
{
#if STROMARIX_HAVE_X87
    EXPECT_EQ(x87ScaleCell(Triple{7, 6, 99}), 115);
    EXPECT_EQ(ScaleCell(7, 6, 99), 115);
#else
    GTEST_SKIP() << "long double is not the x87 format in this build";
#endif
}

} // namespace
