#pragma once

// The volume sheet: the 28 text cells of one crossroads and the rules by
// which a cell's text is read, a number is written back, and one
// proportional update is computed and rounded.

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace stromarix {

// Arms in the order the program walks them everywhere.
enum class Arm : std::uint8_t { East, South, West, North };
inline constexpr std::array<Arm, 4> kArms{Arm::East, Arm::South, Arm::West, Arm::North};

// Twenty volume cells (per arm: entry, right, straight, left, exit), then the
// eight difference cells.
enum class Cell : std::uint8_t {
    EastIn,
    EastRight,
    EastStraight,
    EastLeft,
    EastOut,
    SouthIn,
    SouthRight,
    SouthStraight,
    SouthLeft,
    SouthOut,
    WestIn,
    WestRight,
    WestStraight,
    WestLeft,
    WestOut,
    NorthIn,
    NorthRight,
    NorthStraight,
    NorthLeft,
    NorthOut,
    EastInDiff,
    EastOutDiff,
    SouthInDiff,
    SouthOutDiff,
    WestInDiff,
    WestOutDiff,
    NorthInDiff,
    NorthOutDiff,
};

inline constexpr int kCellCount = 28;
inline constexpr int kVolumeCellCount = 20;

constexpr int index(Cell c) noexcept
{
    return static_cast<int>(c);
}
constexpr Cell cellAt(int i) noexcept
{
    return static_cast<Cell>(i);
}
constexpr bool isVolumeCell(Cell c) noexcept
{
    return index(c) < kVolumeCellCount;
}

// Cells of one arm.
constexpr Cell inCell(Arm a) noexcept
{
    return cellAt(static_cast<int>(a) * 5);
}
constexpr Cell rightCell(Arm a) noexcept
{
    return cellAt(static_cast<int>(a) * 5 + 1);
}
constexpr Cell straightCell(Arm a) noexcept
{
    return cellAt(static_cast<int>(a) * 5 + 2);
}
constexpr Cell leftCell(Arm a) noexcept
{
    return cellAt(static_cast<int>(a) * 5 + 3);
}
constexpr Cell outCell(Arm a) noexcept
{
    return cellAt(static_cast<int>(a) * 5 + 4);
}
constexpr Cell inDiffCell(Arm a) noexcept
{
    return cellAt(kVolumeCellCount + static_cast<int>(a) * 2);
}
constexpr Cell outDiffCell(Arm a) noexcept
{
    return cellAt(kVolumeCellCount + static_cast<int>(a) * 2 + 1);
}

// The three movements of an arm, in the order right, straight, left.
constexpr std::array<Cell, 3> movementsFrom(Arm a) noexcept
{
    return {rightCell(a), straightCell(a), leftCell(a)};
}

// The three movements that end at an arm, origins in the order East, South,
// West, North.
constexpr std::array<Cell, 3> movementsInto(Arm destination) noexcept
{
    switch (destination) {
    case Arm::North:
        return {Cell::EastRight, Cell::SouthStraight, Cell::WestLeft};
    case Arm::West:
        return {Cell::EastStraight, Cell::SouthLeft, Cell::NorthRight};
    case Arm::South:
        return {Cell::EastLeft, Cell::WestRight, Cell::NorthStraight};
    case Arm::East:
        break;
    }
    return {Cell::SouthRight, Cell::WestStraight, Cell::NorthLeft};
}

// The order in which the exit half-pass and "Toedelen" take the destinations.
inline constexpr std::array<Arm, 4> kDestinationOrder{Arm::North, Arm::West, Arm::South, Arm::East};

// The twelve movement cells in sheet order (East right ... North left).
constexpr std::array<Cell, 12> movementCells() noexcept
{
    std::array<Cell, 12> cells{};
    std::size_t i = 0;
    for (Arm a : kArms)
        for (Cell c : movementsFrom(a))
            cells[i++] = c;
    return cells;
}
inline constexpr std::array<Cell, 12> kMovementCells = movementCells();

constexpr bool isMovementCell(Cell c) noexcept
{
    return isVolumeCell(c) && index(c) % 5 != 0 && index(c) % 5 != 4;
}

// A movement cell's place in sheet order (EastRight 0 ... NorthLeft 11), and
// back. Files and tables of twelve are in this order.
constexpr std::size_t movementIndex(Cell movement) noexcept
{
    return static_cast<std::size_t>(index(movement) / 5 * 3 + index(movement) % 5 - 1);
}
constexpr Cell movementAt(std::size_t m) noexcept
{
    return kMovementCells[m];
}

// The arm the right (0), straight (1) and left (2) turn from `origin` lead
// to: traffic keeps to the right, so right turns reach the arm before.
constexpr Arm destination(Arm origin, int turn) noexcept
{
    return static_cast<Arm>((static_cast<int>(origin) + 3 - turn) % 4);
}

// "EastIn", "EastRightDiff" etc.; the names are stable and used in files.
std::string_view cellName(Cell c) noexcept;
std::optional<Cell> cellFromName(std::string_view name) noexcept;

// A cell text that is not a valid integer. The message quotes the text; the
// cell is kept beside it for callers that must say where it stands.
class ConversionError final : public std::runtime_error {
public:
    ConversionError(std::string_view text, Cell cell);
    Cell cell() const noexcept { return m_cell; }

private:
    Cell m_cell;
};

// A zero divisor in the proportional update.
class ArithmeticError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads a text by the conversion rule: leading blanks, optional sign before
// decimal digits, or unsigned hex after "$", "x", "X", "0x", "0X" (at most
// eight significant digits, taken as a 32-bit pattern). Nothing may follow.
std::optional<std::int32_t> parseInteger(std::string_view text) noexcept;

// ((target / sum) * value) in the 80-bit extended format, quotient rounded
// first, then the product, then rounded half-even to an integer. Computed
// with exact integer arithmetic so that every platform gives the same result.
// Throws ArithmeticError for a zero sum.
std::int64_t ScaleCell(std::int32_t target, std::int32_t sum, std::int32_t value);

// The 28 cells. Each keeps its text and, beside it, the text's value, so a
// Read of an unchanged cell costs no parsing.
class VolumeSheet {
public:
    VolumeSheet();

    const std::string& Text(Cell c) const
    {
        const Entry& e = m_cells[index(c)];
        if (e.stale)
            spell(e);
        return e.text;
    }
    void SetText(Cell c, std::string_view text);

    // The value by the conversion rule; throws ConversionError.
    std::int32_t Read(Cell c) const
    {
        const Entry& e = m_cells[index(c)];
        if (e.valid) [[likely]]
            return e.value;
        throw ConversionError(Text(c), c);
    }
    // Like Read, but says false instead of throwing.
    bool TryRead(Cell c, std::int32_t& value) const noexcept
    {
        const Entry& e = m_cells[index(c)];
        value = e.value;
        return e.valid;
    }

    // Stores the decimal text of any 64-bit value; a value outside 32 bits is
    // kept in full and fails on the next Read.
    void Write(Cell c, std::int64_t value);

    // Bit i is set when cell i's text has changed since the last call; the
    // window uses it to refresh only the fields that need it.
    std::uint32_t TakeChanged() noexcept
    {
        const std::uint32_t changed = m_changed;
        m_changed = 0;
        return changed;
    }
    std::uint32_t PeekChanged() const noexcept { return m_changed; }

private:
    // A written value keeps its number and spells its text only when someone
    // asks for it: the calibration writes each movement many times a pass.
    struct Entry {
        mutable std::string text;
        std::int64_t written = 0; // the value, when plain is set
        std::int32_t value = 0;
        bool valid = true;
        bool plain = false;         // text is the decimal form of written
        mutable bool stale = false; // text still has to be spelt
    };
    static void spell(const Entry& e);
    std::array<Entry, kCellCount> m_cells;
    std::uint32_t m_changed = 0;
};

} // namespace stromarix
