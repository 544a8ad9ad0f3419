/*
 * Turns the text of share, count and turn options into exact decimals, held as an integer and a
 * count of decimal places, without floating point. A plain number ends in the fast path; anything
 * else is read again from its first character by the general reader, which alone tells the kinds
 * of failure apart. Rounding to whole numbers stays on the text and so has no digit limit. The
 * functions share no state, and the reader's result is written on success only.
 */
#include "decimal.h"

#include <algorithm>
#include <array>

namespace stromarix::batch {

DecimalProblem parseDecimalAfterDigits(std::string_view text, std::size_t digits,
                                       std::int64_t units, bool commaDecimal, Decimal& out) noexcept
{
    // Plain decimals ("12.5"): at most nine characters, so at most nine
    // digits on either side; the same as the general reading gives.
    if (text.size() <= kMaxDecimalDigits && digits < text.size() && text.size() > 1 &&
        (text[digits] == '.' || (text[digits] == ',' && commaDecimal))) {
        // For "12.5" the caller passes digits 2 and units 12; the loop makes units 125, and the
        // scale is 4 - 2 - 1 = 1.
        std::size_t i = digits + 1;
        for (; i < text.size() && static_cast<unsigned char>(text[i] - '0') <= 9; ++i)
            units = units * 10 + (text[i] - '0');
        if (i == text.size()) {
            out = withoutTrailingZeros(Decimal{units, static_cast<int>(i - digits - 1)});
            return DecimalProblem::None;
        }
    }
    // The digits already read are dropped here, as a space, a sign or a stray character needs the
    // whole text.
    return parseDecimalText(text, commaDecimal, out);
}

DecimalProblem parseDecimalText(std::string_view text, bool commaDecimal, Decimal& out) noexcept
{
    // Only spaces are trimmed, and only outside the sign: a tab, or the space in "+ 3", makes the
    // text not a number.
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    if (text.empty())
        return DecimalProblem::Empty;
    bool negative = false;
    if (text.front() == '+' || text.front() == '-') {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    std::int64_t units = 0;
    int whole = 0;    // significant digits before the decimal sign
    int fraction = 0; // digits after it
    bool digits = false;
    bool point = false;
    bool nonzero = false;
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            digits = true;
            if (point) {
                // Zeros count here, so ten decimals are refused even when all are zero, whereas
                // leading zeros before the decimal sign are free. Nine digits on each side keep
                // units below 10^18, which fits 64 bits.
                if (++fraction > kMaxDecimalDigits)
                    return DecimalProblem::TooManyDigits;
            } else if (units != 0 || c != '0') {
                if (++whole > kMaxDecimalDigits)
                    return DecimalProblem::TooManyDigits;
            }
            units = units * 10 + (c - '0');
            nonzero = nonzero || c != '0';
        } else if ((c == '.' || (c == ',' && commaDecimal)) && !point) {
            point = true;
        } else {
            return DecimalProblem::NotANumber;
        }
    }
    if (!digits)
        return DecimalProblem::NotANumber;
    // Checked after the whole text, so "-12x" is not a number rather than negative, and "-0.0"
    // passes as zero.
    if (negative && nonzero)
        return DecimalProblem::Negative;
    out = withoutTrailingZeros(Decimal{units, fraction});
    return DecimalProblem::None;
}

std::optional<std::string> roundedToWhole(std::string_view text, bool commaDecimal)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    const bool negative = !text.empty() && text.front() == '-';
    if (!text.empty() && (text.front() == '+' || text.front() == '-'))
        text.remove_prefix(1);
    // The first sign found splits the number; a second one, as in "1.234,5", lands in the fraction
    // and fails the digit check below.
    const std::size_t sign = text.find_first_of(commaDecimal ? ".," : ".");
    if (sign == std::string_view::npos)
        return std::nullopt;
    const std::string_view whole = text.substr(0, sign);
    const std::string_view fraction = text.substr(sign + 1);
    auto digits = [](std::string_view s) {
        return std::ranges::all_of(s, [](char c) { return c >= '0' && c <= '9'; });
    };
    if (whole.size() + fraction.size() == 0 || !digits(whole) || !digits(fraction))
        return std::nullopt;

    // For a whole part that is empty or all zeros the search gives npos; min turns that into the
    // size, since substr throws on a start past the end.
    std::string rounded(whole.substr(std::min(whole.find_first_not_of('0'), whole.size())));
    if (rounded.empty())
        rounded = "0";
    // Up from a half on, a half itself only to the even neighbour.
    const char first = fraction.empty() ? '0' : fraction.front();
    // "2.501" is beyond half, "2.50" is exactly half: zeros after the 5 do not count.
    const bool beyondHalf = first > '5' || (first == '5' && fraction.find_first_not_of('0', 1) !=
                                                                std::string_view::npos);
    const bool half = first == '5' && !beyondHalf;
    if (beyondHalf || (half && (rounded.back() - '0') % 2 == 1)) {
        // Carries through trailing nines: "199.5" turns "199" into "100" and then raises the 1,
        // giving "200"; "99.5" runs out of digits and gets a 1 in front, "100".
        std::size_t i = rounded.size();
        while (i > 0 && rounded[i - 1] == '9')
            rounded[--i] = '0';
        if (i == 0)
            rounded.insert(rounded.begin(), '1');
        else
            ++rounded[i - 1];
    }
    // "-0.4" gives "0", never "-0".
    if (negative && rounded != "0")
        rounded.insert(rounded.begin(), '-');
    return rounded;
}

std::string_view describe(DecimalProblem problem) noexcept
{
    switch (problem) {
    case DecimalProblem::None:
        break;
    case DecimalProblem::Empty:
        return "is empty";
    case DecimalProblem::NotANumber:
        return "is not a number";
    case DecimalProblem::Negative:
        return "is negative";
    case DecimalProblem::TooManyDigits:
        return "has more than nine digits before or after the decimal point";
    }
    return "";
}

std::optional<Turns> parseTurns(std::string_view text, std::string& error)
{
    Turns turns;
    for (std::size_t i = 0; i < 3; ++i) {
        const std::size_t comma = text.find(',');
        const bool last = i == 2;
        // The first two parts need a comma after them and the third must have none, so both "1,2"
        // and "1,2,3,4" are refused.
        if (last != (comma == std::string_view::npos)) {
            error = "give three numbers, right, straight and left, separated by commas";
            return std::nullopt;
        }
        const std::string_view part = last ? text : text.substr(0, comma);
        // The comma separates the values here, so only a point can be the decimal sign.
        const DecimalProblem p = parseDecimal(part, false, turns[i]);
        if (p != DecimalProblem::None) {
            error = "the " + std::string(turnName(i)) + " value '" + std::string(part) + "' " +
                    std::string(describe(p));
            return std::nullopt;
        }
        if (!last)
            text.remove_prefix(comma + 1);
    }
    return turns;
}

} // namespace stromarix::batch
