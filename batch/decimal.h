#pragma once

// Reading the decimal numbers of share and count columns and of the turn
// options.

#include <stromarix/priors.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace stromarix::batch {

enum class DecimalProblem : std::uint8_t { None, Empty, NotANumber, Negative, TooManyDigits };

// Reads "12", "12.5", " .5 " or "+3"; with commaDecimal also "12,5". At most
// kMaxDecimalDigits digits before and after the decimal sign.
DecimalProblem parseDecimalText(std::string_view text, bool commaDecimal, Decimal& out) noexcept;

// Goes on reading `text` from `digits`, the count of digits at its start
// that make `units`: a plain decimal in one pass, or else in full.
DecimalProblem parseDecimalAfterDigits(std::string_view text, std::size_t digits,
                                       std::int64_t units, bool commaDecimal,
                                       Decimal& out) noexcept;

// The same. Most counts and shares are written plainly ("12", "12.5"):
// whole numbers are read here, without a call.
inline DecimalProblem parseDecimal(std::string_view text, bool commaDecimal, Decimal& out) noexcept
{
    std::int64_t units = 0;
    std::size_t i = 0;
    if (text.size() <= kMaxDecimalDigits) {
        for (; i < text.size() && static_cast<unsigned char>(text[i] - '0') <= 9; ++i)
            units = units * 10 + (text[i] - '0');
        if (i == text.size() && i > 0) {
            out.units = units;
            out.scale = 0;
            return DecimalProblem::None;
        }
    }
    return parseDecimalAfterDigits(text, i, units, commaDecimal, out);
}

// --round: a number with decimals ("1234.56"; with commaDecimal also
// "1234,56") as the whole number nearest to it, halves to even ("2.5" gives
// "2", "3.5" gives "4"), worked out on its digits, so exact at any length.
// nullopt for a text without a decimal sign, or one that is no such number:
// those are read as they stand.
std::optional<std::string> roundedToWhole(std::string_view text, bool commaDecimal);

// "is not a number", "is negative", ...
std::string_view describe(DecimalProblem problem) noexcept;

// Reads "R,S,L" as given to --split or --turn-weights; says what is wrong
// in `error` otherwise.
std::optional<Turns> parseTurns(std::string_view text, std::string& error);

} // namespace stromarix::batch
