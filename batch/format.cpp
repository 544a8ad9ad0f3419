#include "format.h"

namespace stromarix::batch {

namespace {

template <typename Unsigned>
char* putHundredths(char* p, Unsigned hundredths, char decimalSign) noexcept
{
    static constexpr char kPairs[] = "00010203040506070809101112131415161718192021222324"
                                     "25262728293031323334353637383940414243444546474849"
                                     "50515253545556575859606162636465666768697071727374"
                                     "75767778798081828384858687888990919293949596979899";
    Unsigned whole = hundredths / 100;
    const auto cents = static_cast<std::size_t>(hundredths % 100);
    if (whole < 100) {
        // Most GEH values: one or two digits before the sign, without a
        // branch that depends on which (the first write is overwritten by
        // the second when there is one digit).
        const auto w = static_cast<std::size_t>(whole);
        const std::size_t two = w >= 10 ? 1 : 0;
        p[0] = kPairs[2 * w + 1 - two];
        p[two] = kPairs[2 * w + 1];
        p += 1 + two;
        p[0] = decimalSign;
        p[1] = kPairs[2 * cents];
        p[2] = kPairs[2 * cents + 1];
        return p + 3;
    }
    std::size_t digits = 1;
    for (Unsigned w = whole; w >= 10; w /= 10)
        ++digits;
    p += digits;
    char* q = p;
    do {
        *--q = static_cast<char>('0' + whole % 10);
        whole /= 10;
    } while (whole != 0);
    p[0] = decimalSign;
    p[1] = kPairs[2 * cents];
    p[2] = kPairs[2 * cents + 1];
    return p + 3;
}

} // namespace

char* putTwoDecimals(char* p, double value, char decimalSign) noexcept
{
    // GEH is never negative; written once per counted movement, so no
    // general-purpose formatting. The GEH of 32-bit movements stays far
    // below 2^32 hundredths, where narrower arithmetic does.
    const double scaled = value * 100 + 0.5;
    if (scaled < 4294967296.0)
        return putHundredths(p, static_cast<std::uint32_t>(static_cast<std::int64_t>(scaled)),
                             decimalSign);
    return putHundredths(p, static_cast<std::uint64_t>(scaled), decimalSign);
}

char* putGeh(char* p, double value, bool under, char decimalSign) noexcept
{
    // Hundredths as putTwoDecimals makes them; 5.00 is 500 of them.
    constexpr double kLimit = kGehLimit * 100;
    const double scaled = value * 100 + 0.5;
    if (scaled >= 4294967296.0)
        return putHundredths(p, static_cast<std::uint64_t>(scaled), decimalSign);
    auto hundredths = static_cast<std::uint32_t>(static_cast<std::int64_t>(scaled));
    if (under && hundredths >= kLimit)
        hundredths = static_cast<std::uint32_t>(kLimit) - 1;
    else if (!under && hundredths < kLimit)
        hundredths = static_cast<std::uint32_t>(kLimit);
    return putHundredths(p, hundredths, decimalSign);
}

void appendGeh(std::string& out, double value, bool under, char decimalSign)
{
    char text[kTwoDecimalsMax];
    out.append(text, putGeh(text, value, under, decimalSign));
}

void appendTwoDecimals(std::string& out, double value, char decimalSign)
{
    char text[kTwoDecimalsMax];
    out.append(text, putTwoDecimals(text, value, decimalSign));
}

std::string percent(std::int64_t part, std::int64_t whole)
{
    if (whole <= 0 || part <= 0)
        return "0.0";
    // Tenths of a percent, to nearest, halves up: part and whole are counts.
    __extension__ typedef unsigned __int128 U128;
    const auto p = static_cast<U128>(part);
    const auto w = static_cast<U128>(whole);
    auto tenths = static_cast<std::int64_t>((p * 2000 + w) / (2 * w));
    // What is printed must not contradict the verdict: not all is never
    // 100.0, and a share below the aim never reads as the aim.
    if (part < whole && tenths >= 1000)
        tenths = 999;
    if (100 * p < kGehAimPercent * w && tenths >= 10 * kGehAimPercent)
        tenths = 10 * kGehAimPercent - 1;
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

std::string decimalText(const Decimal& d)
{
    const auto [units, scale] = withoutTrailingZeros(d);
    const std::int64_t whole = units / pow10(scale);
    std::string text = std::to_string(whole);
    if (scale > 0) {
        std::string fraction = std::to_string(units - whole * pow10(scale));
        text += '.';
        text.append(static_cast<std::size_t>(scale) - fraction.size(), '0');
        text += fraction;
    }
    return text;
}

std::string describeTally(const GehTally& t)
{
    return "GEH under 5 for " + std::to_string(t.under) + " of " + std::to_string(t.counted) +
           " counted movements (" + percent(t.under, t.counted) +
           " %): " + (t.meetsAim() ? "meets" : "below") + " the " + std::to_string(kGehAimPercent) +
           " % aim";
}

} // namespace stromarix::batch
