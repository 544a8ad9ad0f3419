#pragma once

// Decimal numbers as the files and options write them (shares, counts, turn
// weights), and the few things done with them everywhere.

#include <array>
#include <cstdint>

namespace stromarix {

// A non-negative decimal number as written: units / 10^scale, with at most
// nine digits before and nine after the decimal sign, so that three numbers
// lined up on one scale still add up within 64 bits.
struct Decimal {
    std::int64_t units = 0;
    int scale = 0;
};
inline constexpr int kMaxDecimalDigits = 9;

// 10^n for 0 <= n <= 18.
constexpr std::int64_t pow10(int n) noexcept
{
    constexpr std::array<std::int64_t, 19> powers = [] {
        std::array<std::int64_t, 19> p{};
        std::int64_t v = 1;
        for (std::int64_t& x : p) {
            x = v;
            v = v < 1000000000000000000 ? v * 10 : v;
        }
        return p;
    }();
    return powers[static_cast<std::size_t>(n)];
}

// The units of `d` on a scale of at least its own ("1.5" at scale 3: 1500).
constexpr std::int64_t unitsAt(const Decimal& d, int scale) noexcept
{
    return d.units * pow10(scale - d.scale);
}

// The same number without trailing zeros after the point ("12.50" as
// "12.5"): a smaller scale keeps numbers lined up with it small.
constexpr Decimal withoutTrailingZeros(Decimal d) noexcept
{
    while (d.scale > 0 && d.units % 10 == 0) {
        d.units /= 10;
        --d.scale;
    }
    return d;
}

// As a double: the units divided by 10 once for every decimal.
constexpr double toDouble(const Decimal& d) noexcept
{
    double v = static_cast<double>(d.units);
    for (int i = 0; i < d.scale; ++i)
        v /= 10;
    return v;
}

} // namespace stromarix
