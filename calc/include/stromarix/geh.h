#pragma once

// The GEH statistic that compares an estimated movement M with a counted one
// C: sqrt(2 (M - C)^2 / (M + C)). Practice calls an estimate good when GEH
// is under 5 for at least 85 % of the counted movements.

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>

namespace stromarix {

inline constexpr double kGehLimit = 5.0;
// The share of counted movements under the limit that practice asks for.
inline constexpr int kGehAimPercent = 85;

// nullopt where it is not defined (M + C at or below 0, except both 0,
// which agree perfectly: 0).
inline std::optional<double> geh(double estimate, double count) noexcept
{
    const double sum = estimate + count;
    if (sum <= 0) {
        if (estimate == 0 && count == 0)
            return 0.0;
        return std::nullopt;
    }
    const double d = estimate - count;
    return std::sqrt(2 * d * d / sum);
}

// GEH < 5 without the square root: 2 (M - C)^2 < 25 (M + C). Exact for
// whole numbers, so a GEH of exactly 5 is not under 5.
inline bool gehUnderLimit(double estimate, double count) noexcept
{
    const double d = estimate - count;
    const double sum = estimate + count;
    if (sum <= 0)
        return estimate == 0 && count == 0;
    return 2 * d * d < kGehLimit * kGehLimit * sum;
}

// Counted movements and those under the limit, in all and by kind of turn
// (right, straight, left).
struct GehTally {
    std::int64_t counted = 0;
    std::int64_t under = 0;
    std::array<std::int64_t, 3> kindCounted{};
    std::array<std::int64_t, 3> kindUnder{};

    void add(int turn, bool underLimit) noexcept
    {
        // Arithmetic rather than a branch: whether a movement is under the
        // limit is anyone's guess.
        const std::int64_t u = underLimit ? 1 : 0;
        ++counted;
        ++kindCounted[static_cast<std::size_t>(turn)];
        under += u;
        kindUnder[static_cast<std::size_t>(turn)] += u;
    }
    void add(const GehTally& other) noexcept
    {
        counted += other.counted;
        under += other.under;
        for (std::size_t i = 0; i < 3; ++i) {
            kindCounted[i] += other.kindCounted[i];
            kindUnder[i] += other.kindUnder[i];
        }
    }
    // At least kGehAimPercent of the counted movements under the limit.
    bool meetsAim() const noexcept
    {
        return counted > 0 && 100 * under >= kGehAimPercent * counted;
    }
};

} // namespace stromarix
