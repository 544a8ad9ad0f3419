/*
 * Writes a number with two decimals, sums tallies of counted movements and words a tally as one
 * line of text. The tallies are plain counters, so partial ones can be joined in whatever order
 * and give the same totals.
 */
#include "geh.h"

#include <cmath>
#include <cstdio>

namespace stromarix::batch {

void appendTwoDecimals(std::string& out, double value, char decimalSign)
{
    // GEH is never negative; written once per counted movement, so no
    // general-purpose formatting, and two digits at a time.
    static constexpr char kPairs[] = "00010203040506070809101112131415161718192021222324"
                                     "25262728293031323334353637383940414243444546474849"
                                     "50515253545556575859606162636465666768697071727374"
                                     "75767778798081828384858687888990919293949596979899";
    // Rounded to whole hundredths before a digit is taken, so that a carry reaches the integer
    // part: 4.999 becomes 500 and is written as 5.00.
    auto hundredths = static_cast<std::uint64_t>(value * 100 + 0.5);
    char text[32];
    // Filled from the end backwards, since the digits come out lowest first.
    char* p = text + sizeof text;
    auto pair = [&p](std::uint64_t two) {
        p -= 2;
        p[0] = kPairs[2 * two];
        p[1] = kPairs[2 * two + 1];
    };
    pair(hundredths % 100);
    hundredths /= 100;
    *--p = decimalSign;
    while (hundredths >= 100) {
        pair(hundredths % 100);
        hundredths /= 100;
    }
    if (hundredths >= 10)
        pair(hundredths);
    else
        *--p = static_cast<char>('0' + hundredths);
    out.append(p, static_cast<std::size_t>(text + sizeof text - p));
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

// A whole of zero gives 0.0 instead of a division by zero.
std::string percent(std::int64_t part, std::int64_t whole)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f",
                  whole > 0 ? 100.0 * static_cast<double>(part) / static_cast<double>(whole) : 0.0);
    return text;
}

std::string describeTally(const GehTally& t)
{
    // Compared in whole numbers, not by the rounded percentage: 2549 of 3000 is shown as 85.0 %,
    // but 254900 is less than 255000, so it reads "below".
    const bool meets = t.counted > 0 && 100 * t.under >= 85 * t.counted;
    return "GEH under 5 for " + std::to_string(t.under) + " of " + std::to_string(t.counted) +
           " counted movements (" + percent(t.under, t.counted) +
           " %): " + (meets ? "meets" : "below") + " the 85 % aim";
}

} // namespace stromarix::batch
