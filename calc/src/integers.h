#pragma once

// Integer helpers shared by the calculation's files.

#include <cstdint>

namespace stromarix {

// Sums of cell values are 32-bit two's complement and may wrap; the wrap is
// done on unsigned types, where it is defined.
constexpr std::int32_t wrapAdd(std::int32_t a, std::int32_t b) noexcept
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
constexpr std::int32_t wrapSubtract(std::int32_t a, std::int32_t b) noexcept
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

// |v|, also for the most negative value.
constexpr std::uint64_t magnitude(std::int64_t v) noexcept
{
    return v < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
}

} // namespace stromarix
