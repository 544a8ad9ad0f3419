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
    EXPECT_EQ(x87ScaleCell({7, 6, 99}), 115);
    EXPECT_EQ(ScaleCell(7, 6, 99), 115);
#else
    GTEST_SKIP() << "long double is not the x87 format in this build";
#endif
}

} // namespace
