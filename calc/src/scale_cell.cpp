// The proportional update, bit for bit as the 80-bit extended format computes
// it (64-bit significand, round to nearest, ties to even), but with integer
// arithmetic only: long double is 64 bits wide on some compilers and 128 on
// others, so it cannot be trusted to reproduce the results.

#include "scale_cell.h"

#include <bit>
#include <type_traits>

namespace stromarix {

namespace {

constexpr std::uint64_t kTop = std::uint64_t{1} << 63;

// Rounds sig * 2^shift + (dropped / 2^shift) to an integer significand, ties
// to even; sticky says whether anything nonzero lies below the dropped bits.
// Keeps the significand normalised, adjusting the exponent on a carry out.
void roundSignificand(std::uint64_t& sig, int& exponent, std::uint64_t dropped, int shift,
                      bool sticky) noexcept
{
    const std::uint64_t half = std::uint64_t{1} << (shift - 1);
    const bool up = dropped > half || (dropped == half && (sticky || (sig & 1) != 0));
    if (up && ++sig == 0) {
        sig = kTop;
        ++exponent;
    }
}

// a / b for 0 < a, b < 2^64, rounded to a 64-bit significand. `Word` holds
// the remainders shifted by 33 bits: 64 bits when b <= 2^31.
template <typename Word> Extended divide(std::uint64_t a, std::uint64_t b) noexcept
{
    // Brought to B <= A < 2B, remembering the power of two.
    Word A = a;
    Word B = b;
    int scale = 0;
    if (a >= b) {
        int s = std::countl_zero(b) - std::countl_zero(a);
        B = static_cast<Word>(b) << s;
        if (B > a) {
            B >>= 1;
            --s;
        }
        scale = s;
    } else {
        int s = std::countl_zero(a) - std::countl_zero(b);
        A = static_cast<Word>(a) << s;
        if (A < b) {
            A <<= 1;
            ++s;
        }
        scale = -s;
    }
    // Q = floor(A * 2^66 / B) = 2^66 + d1 * 2^33 + d2: 67 bits, the first of
    // which is 1. Remainders stay below B.
    const Word r0 = A - B;
    const Word n1 = r0 << 33;
    const auto d1 = static_cast<std::uint64_t>(n1 / B);
    const Word r1 = n1 % B;
    const Word n2 = r1 << 33;
    const auto d2 = static_cast<std::uint64_t>(n2 / B);
    const Word r2 = n2 % B;

    Extended q;
    q.significand = kTop | (d1 << 30) | (d2 >> 3);
    q.exponent = scale - 63;
    roundSignificand(q.significand, q.exponent, d2 & 7, 3, r2 != 0);
    return q;
}

// x * c for a normalised x and 0 < c < 2^64, rounded to 64 bits.
Extended multiply(const Extended& x, std::uint64_t c) noexcept
{
    const U128 p = static_cast<U128>(x.significand) * c;
    const auto pHi = static_cast<std::uint64_t>(p >> 64);
    const auto pLo = static_cast<std::uint64_t>(p);
    Extended r;
    if (pHi == 0) {
        const int s = std::countl_zero(pLo);
        r.significand = pLo << s;
        r.exponent = x.exponent - s;
        return r;
    }
    const int shift = 64 - std::countl_zero(pHi); // bits to drop, 1..64
    const std::uint64_t dropped = shift == 64 ? pLo : pLo & ((std::uint64_t{1} << shift) - 1);
    r.significand = static_cast<std::uint64_t>(p >> shift);
    r.exponent = x.exponent + shift;
    roundSignificand(r.significand, r.exponent, dropped, shift, false);
    return r;
}

} // namespace

std::int64_t RoundHalfEven(const Extended& x) noexcept
{
    std::uint64_t m = 0;
    if (x.significand == 0) {
        m = 0;
    } else if (x.exponent >= 0) {
        m = x.significand << x.exponent;
    } else if (x.exponent > -64) {
        const int k = -x.exponent;
        m = x.significand >> k;
        const std::uint64_t frac = x.significand & ((std::uint64_t{1} << k) - 1);
        const std::uint64_t half = std::uint64_t{1} << (k - 1);
        if (frac > half || (frac == half && (m & 1) != 0))
            ++m;
    } else if (x.exponent == -64) {
        m = x.significand > kTop ? 1 : 0; // [0.5, 1): only exactly 0.5 goes to 0
    }
    const auto s = static_cast<std::int64_t>(m);
    return x.negative ? -s : s;
}

template <bool Narrow>
std::int64_t scaleCellNearHalf(std::uint64_t t, std::uint64_t s, std::uint64_t v, bool negative)
{
    using Word = std::conditional_t<Narrow, std::uint64_t, U128>;
    Extended p = multiply(divide<Word>(t, s), v);
    if (!Narrow && p.exponent >= 0) // 2^63 or more
        throw ArithmeticError("Floating point overflow");
    p.negative = negative;
    return RoundHalfEven(p);
}
template std::int64_t scaleCellNearHalf<true>(std::uint64_t, std::uint64_t, std::uint64_t, bool);
template std::int64_t scaleCellNearHalf<false>(std::uint64_t, std::uint64_t, std::uint64_t, bool);

void throwZeroSum(bool zeroTarget)
{
    if (zeroTarget)
        throw ArithmeticError("Invalid floating point operation");
    throw ArithmeticError("Floating point division by zero");
}

std::int64_t ScaleCell(std::int32_t target, std::int32_t sum, std::int32_t value)
{
    return scaleCellInline(target, sum, value);
}

} // namespace stromarix
