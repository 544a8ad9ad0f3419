#pragma once

// ScaleCell for the calculation's own loops, where the call itself would
// cost as much as the common case.

#include "stromarix/volume_sheet.h"

#include <cstdint>

namespace stromarix {

// The extended-format route for magnitudes 0 < t, s, v <= 2^31.
std::int64_t ScaleCellExact(std::uint64_t t, std::uint64_t s, std::uint64_t v,
                            bool negative) noexcept;

inline std::int64_t scaleCellInline(std::int32_t target, std::int32_t sum, std::int32_t value)
{
    if (sum == 0) [[unlikely]] {
        if (target == 0)
            throw ArithmeticError("Invalid floating point operation");
        throw ArithmeticError("Floating point division by zero");
    }
    if (target == 0 || value == 0)
        return 0;
    auto magnitude = [](std::int32_t x) {
        const auto wide = static_cast<std::int64_t>(x);
        return static_cast<std::uint64_t>(wide < 0 ? -wide : wide);
    };
    const std::uint64_t t = magnitude(target);
    const std::uint64_t s = magnitude(sum);
    const std::uint64_t v = magnitude(value);
    const bool negative = ((target < 0) != (sum < 0)) != (value < 0);

    // Most results lie far from a half. The two roundings of the extended
    // format move the product by less than its size times 2^-62.9, under
    // 2^-30.9 for a result below 2^32; where the exact t * v / s lies more
    // than 2^-29 from a half, its own nearest integer is the answer. Only the
    // rest (exact halves like 7 * 99 / 6, and near misses) takes the long way.
    const std::uint64_t n = t * v; // at most 2^62
    if (n < (s << 32)) [[likely]] {
        const std::uint64_t q = n / s;
        const std::uint64_t twice = (n % s) * 2;
        const std::uint64_t gap = twice > s ? twice - s : s - twice;
        if ((gap << 28) > s) [[likely]] {
            const auto m = static_cast<std::int64_t>(q + (twice > s ? 1 : 0));
            return negative ? -m : m;
        }
    }
    return ScaleCellExact(t, s, v, negative);
}

} // namespace stromarix
