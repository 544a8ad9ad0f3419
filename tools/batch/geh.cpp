#include "geh.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace stromarix::batch {

std::optional<double> geh(double estimate, double count) noexcept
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

bool gehUnderLimit(double estimate, double count) noexcept
{
    const double d = estimate - count;
    const double sum = estimate + count;
    if (sum <= 0)
        return estimate == 0 && count == 0;
    return 2 * d * d < kGehLimit * kGehLimit * sum;
}

void appendTwoDecimals(std::string& out, double value, char decimalSign)
{
    const auto hundredths = static_cast<std::int64_t>(std::floor(value * 100 + 0.5));
    char digits[24];
    const auto r = std::to_chars(digits, digits + sizeof digits, hundredths / 100);
    out.append(digits, r.ptr);
    const auto rest = static_cast<int>(hundredths % 100);
    out += decimalSign;
    out += static_cast<char>('0' + rest / 10);
    out += static_cast<char>('0' + rest % 10);
}

void GehTally::add(const GehTally& other) noexcept
{
    counted += other.counted;
    under += other.under;
    for (std::size_t i = 0; i < 3; ++i) {
        kindCounted[i] += other.kindCounted[i];
        kindUnder[i] += other.kindUnder[i];
    }
}

std::string percent(std::int64_t part, std::int64_t whole)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f",
                  whole > 0 ? 100.0 * static_cast<double>(part) / static_cast<double>(whole) : 0.0);
    return text;
}

std::string describeTally(const GehTally& t)
{
    const bool meets = t.counted > 0 && 100 * t.under >= 85 * t.counted;
    return "GEH under 5 for " + std::to_string(t.under) + " of " + std::to_string(t.counted) +
           " counted movements (" + percent(t.under, t.counted) +
           " %): " + (meets ? "meets" : "below") + " the 85 % aim";
}

} // namespace stromarix::batch
