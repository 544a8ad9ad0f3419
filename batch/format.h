#pragma once

// Numbers as the batch program writes them: GEH values with two decimals,
// percentages, and the GEH verdict of the summary.

#include <stromarix/geh.h>
#include <stromarix/priors.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace stromarix::batch {

// Appends a value of 0 or more with two decimals, halves rounded up, and the
// given decimal sign ("1.25", or "1,25" for files separated by semicolons).
void appendTwoDecimals(std::string& out, double value, char decimalSign);

// The same written at `p`, which has room for kTwoDecimalsMax characters;
// returns the end.
inline constexpr std::size_t kTwoDecimalsMax = 24;
char* putTwoDecimals(char* p, double value, char decimalSign) noexcept;

// A GEH as the GEH columns write it: two decimals, to nearest, except that
// a GEH under the limit never reads as the limit (4.996 is written 4.99, not
// 5.00) and one at the limit or above never reads under it; so a reader who
// keeps the values under 5.00 counts what GEHUnder5 and the summary count.
// `under` is the verdict, gehUnderLimit. Returns the end, as putTwoDecimals.
char* putGeh(char* p, double value, bool under, char decimalSign) noexcept;
void appendGeh(std::string& out, double value, bool under, char decimalSign);

// 81.2 for 812 of 1000: one decimal, to nearest, except that a share below
// the aim never reads as the aim (1699 of 2000 is 84.9, not 85.0) and a
// share below all never as 100.0; 0.0 when nothing was counted.
std::string percent(std::int64_t part, std::int64_t whole);

// "2.828" for 2828 thousandths: no trailing zeros, no point for a whole number.
std::string decimalText(const Decimal& d);

// "GEH under 5 for 812 of 1000 counted movements (81.2 %): below the 85 % aim";
// the aim is met at 85 % and above.
std::string describeTally(const GehTally& tally);

} // namespace stromarix::batch
