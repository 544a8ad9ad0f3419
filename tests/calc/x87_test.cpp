// ScaleCell bit for bit against the x87 unit, where long double is that
// format. The long run of the same comparison is the x87-long target.

#include "named_cases.h"
#include "x87_compare.h"

#include <gtest/gtest.h>

using namespace stromarix;
using namespace stromarix::testkit;

namespace {

using stromarix::testkit::PrintTo;

__extension__ typedef __int128 Int128; // exact products of three 32-bit values

// One family of triples from TripleSource, at either operand width.
struct Family {
    const char* name;
    std::uint64_t count;
    std::uint64_t leastCompared; // wide results of 2^63 or more are not compared
    Comparison (*compare)(std::uint64_t count, TripleSource& source);
};

template <auto Next> Comparison compareFamily(std::uint64_t count, TripleSource& source)
{
#if STROMARIX_HAVE_X87
    return compareWithX87(count, [&] { return (source.*Next)(); });
#else
    (void)count;
    (void)source;
    return {};
#endif
}

class AgreesWithX87 : public ::testing::TestWithParam<Family> {};

TEST_P(AgreesWithX87, NoMismatch)
{
#if STROMARIX_HAVE_X87
    const Family& f = GetParam();
    TripleSource source(0x5eed0000u + f.count);
    const Comparison c = f.compare(f.count, source);
    EXPECT_GT(c.compared, f.leastCompared);
    EXPECT_EQ(c.mismatches, 0u) << "first: ScaleCell(" << c.first.target << ", " << c.first.sum
                                << ", " << c.first.value << ")";
#else
    GTEST_SKIP() << "long double is not the x87 format in this build";
#endif
}

INSTANTIATE_TEST_SUITE_P(
    X87, AgreesWithX87,
    ::testing::Values(
        Family{"Random", 1000000, 900000, &compareFamily<&TripleSource::random>},
        Family{"ExactHalf", 200000, 180000, &compareFamily<&TripleSource::exactHalf>},
        Family{"NearHalf", 200000, 180000, &compareFamily<&TripleSource::nearHalf>},
        Family{"WideRandom", 500000, 125000, &compareFamily<&TripleSource::wideRandom>},
        Family{"WideNearHalf", 200000, 50000, &compareFamily<&TripleSource::wideNearHalf>}),
    caseName);

// The generators must really make what they claim, or the comparison above
// would prove less than it says.

// 2 * target * value modulo |sum|, in [0, |sum|).
Int128 twiceModuloSum(const WideTriple& t)
{
    const Int128 sum = t.sum < 0 ? -static_cast<Int128>(t.sum) : t.sum;
    Int128 rest = (static_cast<Int128>(t.target) * 2 % sum) * (t.value % sum) % sum;
    if (rest < 0)
        rest += sum;
    return rest;
}

// Near a half: 2 * target * value lies within 7 of an odd multiple of the
// sum, but not on one. The wide family's sums lie beyond 32 bits.
struct NearHalfFamily {
    const char* name;
    WideTriple (*next)(TripleSource& source);
    int leastSumBits;
};

template <auto Next> WideTriple widened(TripleSource& source)
{
    const auto t = (source.*Next)();
    return WideTriple{t.target, t.sum, t.value};
}

class NearHalfTriples : public ::testing::TestWithParam<NearHalfFamily> {};

TEST_P(NearHalfTriples, MissAHalfByLittle)
{
    const NearHalfFamily& f = GetParam();
    TripleSource source(2);
    for (int i = 0; i < 10000; ++i) {
        const WideTriple t = f.next(source);
        const Int128 sum = t.sum < 0 ? -static_cast<Int128>(t.sum) : t.sum;
        ASSERT_GE(sum, Int128{1} << (f.leastSumBits - 1));
        const Int128 rest = twiceModuloSum(t);
        ASSERT_TRUE(rest <= 7 || sum - rest <= 7)
            << t.target << " " << static_cast<long long>(t.sum) << " "
            << static_cast<long long>(t.value);
        ASSERT_NE(rest, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    X87, NearHalfTriples,
    ::testing::Values(NearHalfFamily{"NearHalf", &widened<&TripleSource::nearHalf>, 2},
                      NearHalfFamily{"WideNearHalf", &widened<&TripleSource::wideNearHalf>, 33}),
    caseName);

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
