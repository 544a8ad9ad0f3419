#pragma once

// The proportional update's one core, for the calculation's own loops and
// for the starting movements, whose weighted sums need more than 32 bits.

#include "stromarix/volume_sheet.h"

#include "integers.h"

#include <cstdint>
#include <type_traits>

namespace stromarix {

// GCC and Clang (MinGW-w64 included) have it; no other compiler is supported.
__extension__ typedef unsigned __int128 U128;

// An exact extended-precision number: (-1)^negative * significand * 2^exponent,
// with the significand's top bit set unless the number is zero.
struct Extended {
    bool negative = false;
    std::uint64_t significand = 0;
    int exponent = 0;
};

// Nearest integer, ties to even (2.5 -> 2, 3.5 -> 4, -2.5 -> -2). The value
// must lie below 2^63 in size.
std::int64_t RoundHalfEven(const Extended& x) noexcept;

// The long way, for results within about 2^-29 of a half: (t / s) rounded
// to a 64-bit significand, times v, rounded again, then to the nearest
// integer with the given sign, for magnitudes 0 < t, s, v < 2^64. Narrow
// says that all three are at most 2^31, so that the division fits 64-bit
// registers. Wide results of 2^63 or more throw ArithmeticError.
template <bool Narrow>
std::int64_t scaleCellNearHalf(std::uint64_t t, std::uint64_t s, std::uint64_t v, bool negative);
extern template std::int64_t scaleCellNearHalf<true>(std::uint64_t, std::uint64_t, std::uint64_t,
                                                     bool);
extern template std::int64_t scaleCellNearHalf<false>(std::uint64_t, std::uint64_t, std::uint64_t,
                                                      bool);

[[noreturn]] void throwZeroSum(bool zeroTarget);

// ScaleCell where the calculation's loops can inline it, and for the 64-bit
// sums and values that weighted exits need: the same result as ScaleCell
// wherever both apply. Throws ArithmeticError for a zero sum, and, with
// 64-bit operands, for a result of 2^63 or more.
template <typename Target, typename Sum, typename Value>
inline std::int64_t scaleCellInline(Target target, Sum sum, Value value)
{
    static_assert(sizeof(Target) <= 4, "the target is a cell value");
    // Holds the product t * v and the sum shifted by 32 bits: 64 bits for
    // 32-bit operands, 128 otherwise.
    constexpr bool narrow = sizeof(Sum) <= 4 && sizeof(Value) <= 4;
    using Wide = std::conditional_t<narrow, std::uint64_t, U128>;
    if (sum == 0) [[unlikely]]
        throwZeroSum(target == 0);
    const std::uint64_t t = magnitude(target);
    const std::uint64_t s = magnitude(sum);
    const std::uint64_t v = magnitude(value);
    const bool negative = ((target < 0) != (sum < 0)) != (value < 0);

    // Most results lie far from a half. The two roundings of the extended
    // format move the product by less than its size times 2^-62.9, under
    // 2^-30.9 for a result below 2^32; where the exact t * v / s lies more
    // than 2^-29 from a half, its own nearest integer is the answer. Only the
    // rest (exact halves like 7 * 99 / 6, and near misses) takes the long way.
    // A zero target or value lands here too, as 0. No branch depends on the
    // direction of rounding: it is a coin toss, and a mispredicted branch
    // costs more than the division.
    const Wide n = static_cast<Wide>(t) * v;
    const Wide q = n / s;
    const Wide twice = (n % s) * 2;
    const bool up = twice > s;
    const Wide gap = up ? twice - s : s - twice;
    if ((n < (static_cast<Wide>(s) << 32)) & ((gap << 28) > s)) [[likely]] {
        const auto m = static_cast<std::int64_t>(q) + static_cast<std::int64_t>(up);
        const auto sign = -static_cast<std::int64_t>(negative);
        return (m ^ sign) - sign;
    }
    return scaleCellNearHalf<narrow>(t, s, v, negative);
}

} // namespace stromarix
