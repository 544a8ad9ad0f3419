#pragma once

// ScaleCell against the x87 unit itself, where the build's long double is the
// 80-bit format. Shared by the unit test and the long run (x87-long).

#include "scale_cell.h"
#include "stromarix/volume_sheet.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <random>
#include <utility>

#if LDBL_MANT_DIG == 64 && (defined(__x86_64__) || defined(__i386__))
#define STROMARIX_HAVE_X87 1
#else
#define STROMARIX_HAVE_X87 0
#endif

namespace stromarix::testkit {

// A 32-bit target with a sum and a value of the given width: 32 bits for
// ScaleCell, 64 for the weighted exit totals the starting movements use.
template <typename Operand> struct TripleOf {
    std::int32_t target;
    Operand sum;
    Operand value;
};
using Triple = TripleOf<std::int32_t>;
using WideTriple = TripleOf<std::int64_t>;

__extension__ typedef __int128 I128;

#if STROMARIX_HAVE_X87
// Quotient and product each go through memory as 80-bit values, so nothing is
// kept in a register at another precision; llrintl rounds in the current mode,
// which is to nearest, ties to even.
template <typename Operand> std::int64_t x87ScaleCell(const TripleOf<Operand>& t)
{
    volatile long double target = t.target;
    volatile long double sum = t.sum;
    volatile long double value = t.value;
    volatile long double quotient = target / sum;
    volatile long double product = quotient * value;
    return std::llrintl(product);
}
#endif

// Operands of every size from one bit to 32, with either sign, so that small
// counts and values near the 32-bit limits both come up often.
class TripleSource {
public:
    explicit TripleSource(std::uint64_t seed) : m_rng(seed) {}

    std::int32_t operand()
    {
        if (m_rng() % 64 == 0)
            return 0;
        const bool negative = (m_rng() & 1) != 0;
        const int bits = static_cast<int>(m_rng() % 32) + 1;
        if (bits == 32) // only -2^31 has 32 bits
            return negative ? INT32_MIN : INT32_MAX;
        const auto m = static_cast<std::int64_t>(ofBits(bits));
        return static_cast<std::int32_t>(negative ? -m : m);
    }

    Triple random()
    {
        Triple t{operand(), operand(), operand()};
        return t;
    }

    // target * value / sum is exactly k + 1/2, yet target / sum has no exact
    // binary form (the 7, 6, 99 kind): sum = 2^j * u with u odd, value a
    // multiple of 2^(j-1) * u, target and the rest of value odd.
    Triple exactHalf()
    {
        for (;;) {
            const auto u = static_cast<std::int64_t>(ofBits(static_cast<int>(pick(2, 16))) | 1);
            const int j = static_cast<int>(pick(1, 8));
            const std::int64_t sum = (std::int64_t{1} << j) * u;
            const std::int64_t step = (std::int64_t{1} << (j - 1)) * u;
            const auto w = static_cast<std::int64_t>(ofBits(static_cast<int>(pick(1, 31))) | 1);
            const std::int64_t value = step * w;
            const auto target =
                static_cast<std::int64_t>(ofBits(static_cast<int>(pick(1, 31))) | 1);
            if (sum > INT32_MAX || value > INT32_MAX || target % u == 0)
                continue;
            return signed_(target, sum, value);
        }
    }

    // target * value / sum is k + 1/2 + d / (2 * sum) for a small odd d: as
    // close to a half as an odd sum lets it be without being one. The rounding
    // of the quotient then decides the result whenever the product is large.
    Triple nearHalf()
    {
        for (;;) {
            const auto sum = static_cast<std::int64_t>(ofBits(static_cast<int>(pick(2, 31))) | 1);
            const auto target = static_cast<std::int64_t>(ofBits(static_cast<int>(pick(1, 31))));
            if (std::gcd(target, sum) != 1)
                continue;
            const std::int64_t d = static_cast<std::int64_t>(pick(0, 7)) * 2 - 7; // -7 .. 7, odd
            // value = d / (2 * target) modulo sum
            const std::int64_t inverse = inverseModulo<std::int64_t>(2 * target % sum, sum);
            const auto residue = static_cast<std::uint64_t>(((d % sum) + sum) % sum);
            auto value = static_cast<std::int64_t>(residue * static_cast<std::uint64_t>(inverse) %
                                                   static_cast<std::uint64_t>(sum));
            if (value == 0)
                continue;
            const std::int64_t room = (INT32_MAX - value) / sum;
            value += static_cast<std::int64_t>(pick(0, static_cast<std::uint32_t>(room))) * sum;
            return signed_(target, sum, value);
        }
    }

    // Sums and values of any size up to 62 bits, either sign.
    WideTriple wideRandom()
    {
        const Triple t = random();
        return WideTriple{t.target, wideOperand(), wideOperand()};
    }

    // target * value / sum within a few 2 * sum-ths of k + 1/2, with sums and
    // values well beyond 32 bits: value = d / (2 * target) modulo sum.
    WideTriple wideNearHalf()
    {
        for (;;) {
            const auto sum =
                static_cast<std::int64_t>(wideBits(static_cast<int>(pick(33, 61))) | 1);
            const auto target = static_cast<std::int64_t>(ofBits(static_cast<int>(pick(1, 31))));
            if (std::gcd(target, sum) != 1)
                continue;
            const std::int64_t d = static_cast<std::int64_t>(pick(0, 7)) * 2 - 7;
            const I128 inverse = inverseModulo<I128>(2 * target % sum, sum);
            const I128 residue = ((d % sum) + sum) % sum;
            auto value = static_cast<std::int64_t>(residue * inverse % sum);
            if (value == 0)
                continue;
            const std::int64_t room = (std::int64_t{1} << 62) / sum;
            value +=
                static_cast<std::int64_t>(m_rng() % static_cast<std::uint64_t>(room + 1)) * sum;
            const std::uint64_t signs = m_rng();
            return WideTriple{static_cast<std::int32_t>((signs & 1) ? -target : target),
                              (signs & 2) ? -sum : sum, (signs & 4) ? -value : value};
        }
    }

private:
    std::int64_t wideOperand()
    {
        if (m_rng() % 64 == 0)
            return 0;
        const auto m = static_cast<std::int64_t>(wideBits(static_cast<int>(pick(1, 62))));
        return (m_rng() & 1) != 0 ? -m : m;
    }

    // A number of exactly `bits` bits, 1 <= bits <= 62.
    std::uint64_t wideBits(int bits)
    {
        const auto top = std::uint64_t{1} << (bits - 1);
        return top | (m_rng() & (top - 1));
    }

    // A number of exactly `bits` bits, 1 <= bits <= 31.
    std::uint32_t ofBits(int bits)
    {
        const auto top = std::uint32_t{1} << (bits - 1);
        return top | static_cast<std::uint32_t>(m_rng() & (top - 1));
    }

    std::uint32_t pick(std::uint32_t lo, std::uint32_t hi)
    {
        return lo + static_cast<std::uint32_t>(m_rng() % (std::uint64_t{hi} - lo + 1));
    }

    Triple signed_(std::int64_t target, std::int64_t sum, std::int64_t value)
    {
        const std::uint64_t signs = m_rng();
        return Triple{static_cast<std::int32_t>((signs & 1) ? -target : target),
                      static_cast<std::int32_t>((signs & 2) ? -sum : sum),
                      static_cast<std::int32_t>((signs & 4) ? -value : value)};
    }

    // a's inverse modulo m (extended Euclid), for a and m without a common
    // factor.
    template <typename Int> static Int inverseModulo(Int a, Int m)
    {
        Int r0 = m, r1 = a, s0 = 0, s1 = 1;
        while (r1 != 0) {
            const Int q = r0 / r1;
            r0 = std::exchange(r1, r0 - q * r1);
            s0 = std::exchange(s1, s0 - q * s1);
        }
        return ((s0 % m) + m) % m;
    }

    std::mt19937_64 m_rng;
};

// What the library gives for a triple: ScaleCell itself for 32-bit operands.
template <typename Operand> std::int64_t libraryScaleCell(const TripleOf<Operand>& t)
{
    if constexpr (sizeof(Operand) == 4)
        return ScaleCell(t.target, t.sum, t.value);
    else
        return scaleCellInline(t.target, t.sum, t.value);
}

struct Comparison {
    std::uint64_t compared = 0;
    std::uint64_t mismatches = 0;
    WideTriple first{}; // the first mismatch, if any
};

#if STROMARIX_HAVE_X87
// Compares `count` triples from `next` and counts the disagreements. Results
// of 2^63 or more (only wide operands reach them) are not compared: the x87
// unit cannot round them to an integer, and the library refuses them.
template <typename Next> Comparison compareWithX87(std::uint64_t count, Next&& next)
{
    Comparison c;
    for (std::uint64_t i = 0; i < count; ++i) {
        const auto t = next();
        if (t.sum == 0)
            continue;
        const long double size = std::fabs(static_cast<long double>(t.target) / t.sum * t.value);
        if (size >= 9.2e18L)
            continue;
        ++c.compared;
        if (libraryScaleCell(t) != x87ScaleCell(t)) {
            if (c.mismatches == 0)
                c.first = WideTriple{t.target, t.sum, t.value};
            ++c.mismatches;
        }
    }
    return c;
}
#endif

} // namespace stromarix::testkit
