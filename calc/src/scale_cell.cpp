// The proportional update, bit for bit as the 80-bit extended format computes
// it (64-bit significand, round to nearest, ties to even), but with integer
// arithmetic only: long double is 64 bits wide on some compilers and 128 on
// others, so it cannot be trusted to reproduce the results.

#include "scale_cell.h"

#include <bit>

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

// |a| / |b| for 0 < a, b <= 2^31, rounded to 64 bits.
Extended divide(std::uint64_t a, std::uint64_t b) noexcept
{
    // Bring both to A / B in [1, 2), remembering the power of two.
    std::uint64_t A = a;
    std::uint64_t B = b;
    int scale = 0;
    if (a >= b) {
        int s = std::countl_zero(b) - std::countl_zero(a);
        B = b << s;
        if (B > a) {
            B >>= 1;
            --s;
        }
        scale = s;
    } else {
        int s = std::countl_zero(a) - std::countl_zero(b);
        A = a << s;
        if (A < b) {
            A <<= 1;
            ++s;
        }
        scale = -s;
    }
    // Q = floor(A * 2^66 / B) = 2^66 + d1 * 2^33 + d2: 67 bits, the first of
    // which is 1. Remainders stay below B <= 2^31, so r << 33 fits 64 bits.
    const std::uint64_t r0 = A - B;
    const std::uint64_t n1 = r0 << 33;
    const std::uint64_t d1 = n1 / B;
    const std::uint64_t r1 = n1 % B;
    const std::uint64_t n2 = r1 << 33;
    const std::uint64_t d2 = n2 / B;
    const std::uint64_t r2 = n2 % B;

    Extended q;
    q.significand = kTop | (d1 << 30) | (d2 >> 3);
    q.exponent = scale - 63;
    roundSignificand(q.significand, q.exponent, d2 & 7, 3, r2 != 0);
    return q;
}

// x * c for a normalised x and 0 < c <= 2^31, rounded to 64 bits.
Extended multiply(const Extended& x, std::uint64_t c) noexcept
{
    const std::uint64_t lo = (x.significand & 0xFFFFFFFFu) * c;
    const std::uint64_t hi = (x.significand >> 32) * c;
    // P = hi * 2^32 + lo, at most 95 bits.
    std::uint64_t pLo = lo + (hi << 32);
    std::uint64_t pHi = (hi >> 32) + (pLo < lo ? 1 : 0);

    Extended p;
    if (pHi == 0) {
        const int s = std::countl_zero(pLo);
        p.significand = pLo << s;
        p.exponent = x.exponent - s;
        return p;
    }
    const int shift = 64 - std::countl_zero(pHi); // bits to drop, 1..32
    const std::uint64_t dropped = pLo & ((std::uint64_t{1} << shift) - 1);
    p.significand = (pHi << (64 - shift)) | (pLo >> shift);
    p.exponent = x.exponent + shift;
    roundSignificand(p.significand, p.exponent, dropped, shift, false);
    return p;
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

std::int64_t ScaleCellExact(std::uint64_t t, std::uint64_t s, std::uint64_t v,
                            bool negative) noexcept
{
    Extended q = divide(t, s);
    Extended p = multiply(q, v);
    p.negative = negative;
    return RoundHalfEven(p);
}

std::int64_t ScaleCell(std::int32_t target, std::int32_t sum, std::int32_t value)
{
    return scaleCellInline(target, sum, value);
}

} // namespace stromarix
