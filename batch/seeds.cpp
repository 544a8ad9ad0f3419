/*
 * Reads decimals as whole units with a scale and turns them into starting movement values for the
 * sheet. Three turn values become shares, through splitEntry, or weights, through
 * TurnWeights::from and weightedEstimate. seedSheet picks between these for an arm by its plan,
 * reads the arm's entry and exits, and writes the three results into its movement cells, so the
 * totals must be on the sheet before it runs. ScaleCellWide does the weighted scaling, in 128-bit
 * integers or, close to a half, in extended format steps that round as they go. explainZeroTotals
 * works from the starting values afterwards, to say which of them clash with a total of 0.
 */
#include "seeds.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <numeric>
#include <vector>

namespace stromarix::batch {

namespace {

// GCC and Clang (MinGW included) have it; the batch program is built with no
// other compiler. __extension__ keeps -Wpedantic quiet about it.
__extension__ typedef unsigned __int128 U128;

// Limits each side of the decimal sign separately. With nine whole digits and nine decimals the
// units stay below 10^18, which fits a signed 64-bit number, also after lineUp brings them to a
// scale of nine.
constexpr int kMaxDigits = 9;
constexpr std::int64_t kPow10[] = {1,
                                   10,
                                   100,
                                   1000,
                                   10000,
                                   100000,
                                   1000000,
                                   10000000,
                                   100000000,
                                   1000000000,
                                   10000000000LL,
                                   100000000000LL,
                                   1000000000000LL,
                                   10000000000000LL,
                                   100000000000000LL,
                                   1000000000000000LL,
                                   10000000000000000LL,
                                   100000000000000000LL,
                                   1000000000000000000LL};

// The three numbers on one scale.
std::array<std::int64_t, 3> lineUp(const Turns& t) noexcept
{
    // The largest scale wins, so the others are only multiplied and nothing is lost: 1.5, 2 and
    // 0.25 become 150, 200 and 25 on scale 2.
    const int scale = std::max({t[0].scale, t[1].scale, t[2].scale});
    std::array<std::int64_t, 3> v{};
    for (std::size_t i = 0; i < 3; ++i)
        v[i] = t[i].units * kPow10[scale - t[i].scale];
    return v;
}

std::uint64_t magnitude(std::int64_t v) noexcept
{
    // Negated as unsigned, because the lowest 64-bit value has no positive signed counterpart;
    // here it gives 2^63.
    return v < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
}

// The top bit of a normalised significand. The value of an Extended here is significand times
// 2^exponent, so 1 is kTop with exponent -63.
constexpr std::uint64_t kTop = std::uint64_t{1} << 63;

// Rounds to nearest, ties to even, after `shift` bits (1 to 64) were cut off. `dropped` holds
// those bits and `sticky` tells that something nonzero lies below them, which makes an apparent
// tie a little more than half.
void roundSignificand(std::uint64_t& sig, int& exponent, std::uint64_t dropped, int shift,
                      bool sticky) noexcept
{
    const std::uint64_t half = std::uint64_t{1} << (shift - 1);
    const bool up = dropped > half || (dropped == half && (sticky || (sig & 1) != 0));
    // Rounding up a significand of all ones wraps to 0; the true result is 2^64, written as 2^63
    // with the exponent one higher.
    if (up && ++sig == 0) {
        sig = kTop;
        ++exponent;
    }
}

// |a| / |b| for 0 < a, b < 2^64, rounded to a 64-bit significand; the same
// long division as ScaleCell's, with room for wider operands.
Extended divide(std::uint64_t a, std::uint64_t b) noexcept
{
    // Brought to B <= A < 2B, in 128 bits so that no shift overflows.
    U128 A = a;
    U128 B = b;
    int scale = 0;
    if (a >= b) {
        int s = std::countl_zero(b) - std::countl_zero(a);
        B = static_cast<U128>(b) << s;
        if (B > a) {
            B >>= 1;
            --s;
        }
        scale = s;
    } else {
        // The same alignment with the roles swapped: for 1 / 3, A goes from 1 to 2, still below 3,
        // then to 4 with s = 2, so the quotient is 4/3 with scale -2. A may need a 65th bit here.
        int s = std::countl_zero(a) - std::countl_zero(b);
        A = static_cast<U128>(a) << s;
        if (A < b) {
            A <<= 1;
            ++s;
        }
        scale = -s;
    }
    // Q = floor(A * 2^66 / B) = 2^66 + d1 * 2^33 + d2.
    const U128 r0 = A - B;
    // Two steps of 33 quotient bits each. A remainder is below B, which is at most 64 bits wide,
    // so shifted by 33 it stays well within 128 bits; one shift by 66 would not.
    const U128 n1 = r0 << 33;
    const auto d1 = static_cast<std::uint64_t>(n1 / B);
    const U128 r1 = n1 % B;
    const U128 n2 = r1 << 33;
    const auto d2 = static_cast<std::uint64_t>(n2 / B);
    const U128 r2 = n2 % B;

    Extended q;
    // Q has 67 bits, so three must go: the leading one lands on kTop, d1 moves from bit 33 to bit
    // 30, and the low three bits of d2 go to the rounding. A remainder left in r2 is the sticky
    // part. For 3 / 2, d1 is 2^32 and the significand 2^63 + 2^62.
    q.significand = kTop | (d1 << 30) | (d2 >> 3);
    q.exponent = scale - 63;
    roundSignificand(q.significand, q.exponent, d2 & 7, 3, r2 != 0);
    return q;
}

// x * c for a normalised x and 0 < c < 2^64, rounded to 64 bits.
Extended multiply(const Extended& x, std::uint64_t c) noexcept
{
    const U128 p = static_cast<U128>(x.significand) * c;
    const auto pHi = static_cast<std::uint64_t>(p >> 64);
    const auto pLo = static_cast<std::uint64_t>(p);
    Extended r;
    // With x normalised, the product stays below 2^64 only for c = 1, and then nothing has to be
    // rounded.
    if (pHi == 0) {
        const int s = std::countl_zero(pLo);
        r.significand = pLo << s;
        r.exponent = x.exponent - s;
        return r;
    }
    const int shift = 64 - std::countl_zero(pHi); // bits to drop, 1..64
    // A 64-bit shift of a 64-bit number is undefined, so dropping the whole low half is a case of
    // its own.
    const std::uint64_t dropped = shift == 64 ? pLo : pLo & ((std::uint64_t{1} << shift) - 1);
    r.significand = static_cast<std::uint64_t>(p >> shift);
    r.exponent = x.exponent + shift;
    roundSignificand(r.significand, r.exponent, dropped, shift, false);
    return r;
}

// round(n / d) for 0 <= n, 0 < d, ties to even.
template <typename Unsigned> Unsigned roundedQuotient(Unsigned n, Unsigned d) noexcept
{
    const Unsigned q = n / d;
    const Unsigned r = n % d;
    // 2r against d without overflow: r < d.
    return q + ((r > d - r || (r == d - r && (q & 1) != 0)) ? 1 : 0);
}

std::uint64_t roundedQuotient64(std::uint64_t n, std::uint64_t d) noexcept
{
    // An entry times a share of a few digits: a narrower division is faster.
    if ((n | d) <= std::numeric_limits<std::uint32_t>::max())
        return roundedQuotient(static_cast<std::uint32_t>(n), static_cast<std::uint32_t>(d));
    return roundedQuotient(n, d);
}

// Keeps the low 32 bits of the sum and reads them as signed: 2147483647 + 1 gives -2147483648.
std::int64_t wrapAdd(std::int64_t a, std::int64_t b) noexcept
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

std::string joinNames(const std::string& list, std::string_view item, bool last)
{
    if (list.empty())
        return std::string(item);
    return list + (last ? " and " : ", ") + std::string(item);
}

// Trailing zeros after the point say nothing; dropping them keeps the scale,
// and with it the lined-up numbers, small.
Decimal withoutTrailingZeros(std::int64_t units, int scale) noexcept
{
    // Stops at scale 0, so 12.50 becomes 125 on scale 1, while 100 keeps its zeros. Zero units run
    // down to scale 0 as well, whatever was typed.
    while (scale > 0 && units % 10 == 0) {
        units /= 10;
        --scale;
    }
    return Decimal{units, scale};
}

} // namespace

// Continues a number whose first `digits` characters the caller has already read into `units`. For
// "12.5" that is 2 and 12; the loop makes 125 and the scale is 4 - 2 - 1 = 1. The length check
// also keeps a lone "." out of this path.
DecimalProblem parseDecimalAfterDigits(std::string_view text, std::size_t digits,
                                       std::int64_t units, bool commaDecimal, Decimal& out) noexcept
{
    // Plain decimals ("12.5"): at most nine characters, so at most nine
    // digits on either side; the same as the general reading gives.
    if (text.size() <= kMaxDigits && digits < text.size() && text.size() > 1 &&
        (text[digits] == '.' || (text[digits] == ',' && commaDecimal))) {
        std::size_t i = digits + 1;
        for (; i < text.size() && static_cast<unsigned char>(text[i] - '0') <= 9; ++i)
            units = units * 10 + (text[i] - '0');
        if (i == text.size()) {
            out = withoutTrailingZeros(units, static_cast<int>(i - digits - 1));
            return DecimalProblem::None;
        }
    }
    // Starts again from the whole text, so units gathered before an unexpected character do not
    // matter.
    return parseDecimalText(text, commaDecimal, out);
}

// Strips spaces at both ends, takes one optional sign and at most one decimal sign. `out` is
// written only on success. The first problem met is returned, so ten digits followed by a letter
// count as too many digits.
DecimalProblem parseDecimalText(std::string_view text, bool commaDecimal, Decimal& out) noexcept
{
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
                // Zeros at the end count too: ten decimals are refused even when they are all 0,
                // since they are trimmed only after the loop. Zeros before the first significant
                // whole digit are not counted.
                if (++fraction > kMaxDigits)
                    return DecimalProblem::TooManyDigits;
            } else if (units != 0 || c != '0') {
                if (++whole > kMaxDigits)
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
    // Tested last, so "-x" is not a number rather than negative, and "-0" passes as 0.
    if (negative && nonzero)
        return DecimalProblem::Negative;
    out = withoutTrailingZeros(units, fraction);
    return DecimalProblem::None;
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
    constexpr std::array<std::string_view, 3> kNames{"right", "straight", "left"};
    for (std::size_t i = 0; i < 3; ++i) {
        const std::size_t comma = text.find(',');
        const bool last = i == 2;
        // The first two parts need a comma after them and the third must have none, so both two
        // and four numbers end here. Since the comma separates, the parts are read with the point
        // as the only decimal sign.
        if (last != (comma == std::string_view::npos)) {
            error = "give three numbers, right, straight and left, separated by commas";
            return std::nullopt;
        }
        const std::string_view part = last ? text : text.substr(0, comma);
        const DecimalProblem p = parseDecimal(part, false, turns[i]);
        if (p != DecimalProblem::None) {
            error = "the " + std::string(kNames[i]) + " value '" + std::string(part) + "' " +
                    std::string(describe(p));
            return std::nullopt;
        }
        if (!last)
            text.remove_prefix(comma + 1);
    }
    return turns;
}

// Gives each turn entry * share / total, rounded on its own, so the three need not add up to the
// entry: 10 over equal shares gives 3, 3 and 3. Shares must not be negative; if they are all 0 the
// result is too. A negative entry is split by its size and the sign put back.
std::array<std::int64_t, 3> splitEntry(std::int32_t entry, const Turns& shares) noexcept
{
    const std::array<std::int64_t, 3> v = lineUp(shares);
    const U128 total = static_cast<U128>(v[0]) + static_cast<U128>(v[1]) + static_cast<U128>(v[2]);
    std::array<std::int64_t, 3> out{};
    if (total == 0)
        return out;
    const std::uint64_t e = magnitude(entry);
    for (std::size_t i = 0; i < 3; ++i) {
        std::uint64_t product = 0;
        // In 64 bits where the numbers allow (shares with a few decimals):
        // the 128-bit division is many times slower.
        const auto m = static_cast<std::int64_t>(
            total <= std::numeric_limits<std::uint64_t>::max() &&
                    !__builtin_mul_overflow(e, static_cast<std::uint64_t>(v[i]), &product)
                ? roundedQuotient64(product, static_cast<std::uint64_t>(total))
                : roundedQuotient(static_cast<U128>(e) * static_cast<U128>(v[i]), total));
        out[i] = entry < 0 ? -m : m;
    }
    return out;
}

std::optional<TurnWeights> TurnWeights::from(const Turns& turns) noexcept
{
    std::array<std::int64_t, 3> v = lineUp(turns);
    if (v[0] <= 0 || v[1] <= 0 || v[2] <= 0)
        return std::nullopt;
    // Only the proportion matters, so 0.5, 1.5 and 1 line up as 5, 15 and 10 and reduce to 1, 3
    // and 2. Reducing before the limit below lets long decimals with a small ratio through.
    const std::int64_t g = std::gcd(std::gcd(v[0], v[1]), v[2]);
    TurnWeights w;
    for (std::size_t i = 0; i < 3; ++i) {
        w.w[i] = v[i] / g;
        // A weight times a 32-bit exit, three of them summed, must fit 64 bits.
        if (w.w[i] > (std::int64_t{1} << 30))
            return std::nullopt;
    }
    return w;
}

// Computes target / sum * value as a whole number: 100, 300 and 50 give 16.67, so 17. A sum of 0
// throws even when value is 0, so that test has to stay ahead of the early return.
std::int64_t ScaleCellWide(std::int32_t target, std::int64_t sum, std::int64_t value)
{
    if (sum == 0) {
        if (target == 0)
            throw ArithmeticError("Invalid floating point operation");
        throw ArithmeticError("Floating point division by zero");
    }
    if (target == 0 || value == 0)
        return 0;
    const std::uint64_t t = magnitude(target);
    const std::uint64_t s = magnitude(sum);
    const std::uint64_t v = magnitude(value);
    const bool negative = ((target < 0) != (sum < 0)) != (value < 0);

    // As in ScaleCell: far from a half, the exact quotient's nearest integer
    // is the answer; the two roundings of the extended format cannot move it.
    const U128 n = static_cast<U128>(t) * v;
    // Below 2^32 the two 64-bit roundings shift the result by less than about 2^-31, while the gap
    // test asks for more than 2^-29 between the quotient and a half. Ties and near ties fail that
    // test and take the slower path.
    if (n < (static_cast<U128>(s) << 32)) {
        const U128 q = n / s;
        const U128 twice = (n % s) * 2;
        const U128 gap = twice > s ? twice - s : s - twice;
        if ((gap << 28) > s) {
            const auto m = static_cast<std::int64_t>(q + (twice > s ? 1 : 0));
            return negative ? -m : m;
        }
    }

    // Divides first and then multiplies, rounding after each. Close to a half the outcome depends
    // on those roundings, so the order cannot be swapped.
    Extended p = multiply(divide(t, s), v);
    if (p.exponent >= 0) // 2^63 or more
        throw ArithmeticError("Floating point overflow");
    p.negative = negative;
    return RoundHalfEven(p);
}

// Shares the entry in proportion to exit times weight. An entry of 100 with exits 50, 30, 10 and
// weights 1, 3, 1 has divisor 50 + 90 + 10 = 150 and gives 33, 60 and 7.
std::array<std::int64_t, 3> weightedEstimate(const VolumeSheet& sheet, Arm origin,
                                             const TurnWeights& weights)
{
    std::array<std::int64_t, 3> exits{};
    std::int64_t divisor = 0;
    for (int turn = 0; turn < 3; ++turn) {
        exits[static_cast<std::size_t>(turn)] = sheet.Read(outCell(destination(origin, turn)));
        const std::int64_t part =
            exits[static_cast<std::size_t>(turn)] * weights.w[static_cast<std::size_t>(turn)];
        // "Toedelen" sums the exits in 32 bits, wrapping; so do unit weights.
        divisor = weights.unit() ? wrapAdd(divisor, part) : divisor + part;
    }
    const std::int32_t entry = sheet.Read(inCell(origin));
    std::array<std::int64_t, 3> out{};
    for (std::size_t turn = 0; turn < 3; ++turn) {
        // An exit of 0 or below gets nothing, yet a negative one has lowered the divisor. With no
        // positive exit ScaleCellWide is not called, so a divisor of 0 does not throw then; with
        // exits 5, -5 and 0 it does.
        if (exits[turn] > 0)
            out[turn] = ScaleCellWide(entry, divisor, exits[turn] * weights.w[turn]);
    }
    return out;
}

// Handles one arm at a time and leaves typed arms as they are. When an arm throws, the arms before
// it have already been written.
void seedSheet(VolumeSheet& sheet, const SeedPlan& plan)
{
    const TurnWeights toedelen;
    for (Arm a : kArms) {
        const ArmStart start = plan.arms[static_cast<std::size_t>(a)];
        if (start == ArmStart::Typed)
            continue;
        const std::array<Cell, 3> cells = movementsFrom(a);
        std::array<std::int64_t, 3> seeds{};
        if (start == ArmStart::Weighted) {
            seeds = weightedEstimate(sheet, a, plan.weights);
        } else {
            seeds = splitEntry(sheet.Read(inCell(a)), start == ArmStart::Shares
                                                          ? plan.shares[static_cast<std::size_t>(a)]
                                                          : plan.split);
            // Shares and the split take no account of the exits, so a turn whose exit has no
            // traffic is cleared here. Its part is not handed to the other turns.
            for (int turn = 0; turn < 3; ++turn) {
                if (sheet.Read(outCell(destination(a, turn))) <= 0)
                    seeds[static_cast<std::size_t>(turn)] = 0;
            }
        }
        const std::int32_t entry = sheet.Read(inCell(a));
        // Clearing can take away everything: an entry of 20 with shares 1, 0, 0 and a right exit
        // of 0 ends as three zeros. The arm is then estimated from its exits instead, so that its
        // traffic still starts somewhere if it can.
        if (entry != 0 && seeds == std::array<std::int64_t, 3>{}) {
            seeds = weightedEstimate(sheet, a, toedelen);
            // Zeros by rounding (an entry of 1 split three ways) are what
            // "Toedelen" gives too; only exits that are all 0 leave nowhere.
            bool anyExit = false;
            for (int turn = 0; turn < 3; ++turn)
                anyExit = anyExit || sheet.Read(outCell(destination(a, turn))) > 0;
            if (!anyExit) {
                std::string exits;
                for (int turn = 0; turn < 3; ++turn)
                    exits = joinNames(exits, cellName(outCell(destination(a, turn))), turn == 2);
                throw NowhereToGo(
                    std::string(cellName(inCell(a))) + " is " + std::to_string(entry) +
                    " but its traffic has nowhere to go: " + exits + " are all 0 or below");
            }
        }
        for (std::size_t turn = 0; turn < 3; ++turn)
            sheet.Write(cells[turn], seeds[turn]);
    }
}

// Names each total that reads as 0 while movements belonging to it started at something else,
// first for the exits and then for the entries. The result is empty when there is no such total.
std::string explainZeroTotals(const VolumeSheet& sheet, const std::array<std::int32_t, 12>& start)
{
    // Cell indexes run in rows of five, of which the remainders 1 to 3 are movements; `start`
    // holds just those, three to a row. Index 7 becomes 7 / 5 * 3 + 7 % 5 - 1 = 4.
    auto startOf = [&start](Cell c) {
        return start[static_cast<std::size_t>(index(c) / 5 * 3 + index(c) % 5 - 1)];
    };
    std::string text;
    auto add = [&](Cell total, const std::array<Cell, 3>& cells, std::string_view how) {
        std::int32_t value = 0;
        // A total that cannot be read is passed over, not taken as 0.
        if (!sheet.TryRead(total, value) || value != 0)
            return;
        std::vector<Cell> moving;
        for (Cell c : cells)
            if (startOf(c) != 0)
                moving.push_back(c);
        if (moving.empty())
            return;
        std::string list;
        for (std::size_t i = 0; i < moving.size(); ++i)
            list += (i == 0 ? "" : ", ") + std::string(cellName(moving[i])) + " " +
                    std::to_string(startOf(moving[i]));
        if (!text.empty())
            text += "; ";
        text += std::string(cellName(total)) + " is 0 but starting movements " + std::string(how) +
                ": " + list;
    };
    for (Arm a : kArms)
        add(outCell(a), movementsInto(a), "lead into it");
    for (Arm a : kArms)
        add(inCell(a), movementsFrom(a), "leave from it");
    return text;
}

} // namespace stromarix::batch
