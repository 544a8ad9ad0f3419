#include "stromarix/volume_sheet.h"

#include "integers.h"

namespace stromarix {

namespace {

constexpr std::array<std::string_view, kCellCount> kNames{
    "EastIn",       "EastRight",     "EastStraight", "EastLeft",     "EastOut",     "SouthIn",
    "SouthRight",   "SouthStraight", "SouthLeft",    "SouthOut",     "WestIn",      "WestRight",
    "WestStraight", "WestLeft",      "WestOut",      "NorthIn",      "NorthRight",  "NorthStraight",
    "NorthLeft",    "NorthOut",      "EastInDiff",   "EastOutDiff",  "SouthInDiff", "SouthOutDiff",
    "WestInDiff",   "WestOutDiff",   "NorthInDiff",  "NorthOutDiff",
};

int hexDigit(char c) noexcept
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string messageFor(std::string_view text)
{
    std::string m;
    m.reserve(text.size() + 34);
    m += '\'';
    m += text;
    m += "' is not a valid integer value";
    return m;
}

// A readable text that is the one way Write would spell its value: "0", or
// digits (after a "-") that start with 1 to 9. Any other readable text of the
// same value has a blank, a sign, a leading zero or a hex prefix.
bool isPlainDecimal(const std::string& t) noexcept
{
    if (t.size() == 1 && t[0] == '0')
        return true;
    const std::size_t i = !t.empty() && t[0] == '-' ? 1 : 0;
    return i < t.size() && t[i] >= '1' && t[i] <= '9';
}

// Writes the decimal form of v so that it ends just before end.
void writeDecimal(char* end, std::int64_t v) noexcept
{
    std::uint64_t m = magnitude(v);
    do {
        *--end = static_cast<char>('0' + m % 10);
        m /= 10;
    } while (m != 0);
    if (v < 0)
        *--end = '-';
}

// Characters in the decimal form of v.
std::size_t decimalLength(std::int64_t v) noexcept
{
    std::uint64_t m = magnitude(v);
    std::size_t n = v < 0 ? 2 : 1;
    for (; m >= 10; m /= 10)
        ++n;
    return n;
}

} // namespace

std::string_view cellName(Cell c) noexcept
{
    return kNames[static_cast<std::size_t>(index(c))];
}

std::optional<Cell> cellFromName(std::string_view name) noexcept
{
    for (int i = 0; i < kCellCount; ++i)
        if (kNames[static_cast<std::size_t>(i)] == name)
            return cellAt(i);
    return std::nullopt;
}

ConversionError::ConversionError(std::string_view text, Cell cell)
    : std::runtime_error(messageFor(text)), m_cell(cell)
{}

std::optional<std::int32_t> parseInteger(std::string_view text) noexcept
{
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    if (i == text.size())
        return std::nullopt;

    // Hex forms carry no sign.
    std::size_t hexStart = std::string_view::npos;
    if (text[i] == '$' || text[i] == 'x' || text[i] == 'X')
        hexStart = i + 1;
    else if (text[i] == '0' && i + 1 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X'))
        hexStart = i + 2;
    if (hexStart != std::string_view::npos) {
        if (hexStart == text.size())
            return std::nullopt;
        std::uint32_t bits = 0;
        int significant = 0;
        for (std::size_t j = hexStart; j < text.size(); ++j) {
            const int d = hexDigit(text[j]);
            if (d < 0)
                return std::nullopt;
            if (significant > 0 || d != 0)
                ++significant;
            if (significant > 8)
                return std::nullopt;
            bits = (bits << 4) | static_cast<std::uint32_t>(d);
        }
        return static_cast<std::int32_t>(bits); // the pattern as a signed value
    }

    bool negative = false;
    if (text[i] == '+' || text[i] == '-') {
        negative = text[i] == '-';
        ++i;
    }
    if (i == text.size())
        return std::nullopt;
    // Magnitude up to 2^31; anything above is out of range either way.
    constexpr std::uint64_t kLimit = 2147483648u;
    std::uint64_t size = 0;
    for (std::size_t j = i; j < text.size(); ++j) {
        const char c = text[j];
        if (c < '0' || c > '9')
            return std::nullopt;
        size = size * 10 + static_cast<std::uint64_t>(c - '0');
        if (size > kLimit)
            return std::nullopt;
    }
    if (negative)
        return static_cast<std::int32_t>(0 - static_cast<std::uint32_t>(size));
    if (size == kLimit)
        return std::nullopt;
    return static_cast<std::int32_t>(size);
}

VolumeSheet::VolumeSheet()
{
    // Not `= "0"`: g++ 12 at -O3 warns of a false overlap there (-Wrestrict),
    // which breaks a Release build with warnings as errors.
    for (Entry& e : m_cells) {
        e.text.assign(1, '0');
        e.plain = true;
    }
}

void VolumeSheet::spell(const Entry& e)
{
    e.text.resize(decimalLength(e.written));
    writeDecimal(e.text.data() + e.text.size(), e.written);
    e.stale = false;
}

void VolumeSheet::SetText(Cell c, std::string_view text)
{
    Entry& e = m_cells[static_cast<std::size_t>(index(c))];
    if (Text(c) == text)
        return;
    e.text.assign(text);
    const std::optional<std::int32_t> v = parseInteger(text);
    e.valid = v.has_value();
    e.value = v.value_or(0);
    // A typed text that is how Write would spell its value counts as written,
    // so writing the same value again changes nothing.
    e.plain = e.valid && isPlainDecimal(e.text);
    e.written = e.value;
    m_changed |= 1u << index(c);
}

void VolumeSheet::Write(Cell c, std::int64_t value)
{
    Entry& e = m_cells[static_cast<std::size_t>(index(c))];
    if (e.plain) {
        if (e.written == value)
            return;
    } else {
        // A typed text may already be this spelling (say, a value beyond 32
        // bits); then nothing changes.
        char buf[24];
        const std::size_t n = decimalLength(value);
        writeDecimal(buf + n, value);
        if (e.text == std::string_view(buf, n)) {
            e.plain = true;
            e.written = value;
            return;
        }
    }
    const bool fits = value >= INT32_MIN && value <= INT32_MAX;
    e.written = value;
    e.plain = true;
    e.stale = true;
    e.valid = fits;
    e.value = fits ? static_cast<std::int32_t>(value) : 0;
    m_changed |= 1u << index(c);
}

} // namespace stromarix
