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

// An arm's place in the walking order, for arrays of four.
constexpr std::size_t armIndex(Arm a) noexcept
{
    return static_cast<std::size_t>(a);
}

// "East", "South", "West", "North": the arms as cell names and files spell them.
constexpr std::string_view armName(Arm a) noexcept
{
    constexpr std::array<std::string_view, 4> names{"East", "South", "West", "North"};
    return names[armIndex(a)];
}

// Turns in an arm's order; a turn indexes the arrays of three that go with
// an arm (its movement cells, its shares, turn weights).
inline constexpr std::size_t kRight = 0;
inline constexpr std::size_t kStraight = 1;
inline constexpr std::size_t kLeft = 2;
inline constexpr std::size_t kTurnCount = 3;

// "right", "straight", "left": the turns as options and reports name them.
constexpr std::string_view turnName(std::size_t turn) noexcept
{
    constexpr std::array<std::string_view, kTurnCount> names{"right", "straight", "left"};
    return names[turn];
}

// Cells of one arm: entry, right, straight, left, exit, then its two
// differences after the twenty volume cells.
constexpr Cell inCell(Arm a) noexcept
{
    return cellAt(static_cast<int>(a) * 5);
}
constexpr Cell movementOf(Arm origin, std::size_t turn) noexcept
{
    return cellAt(static_cast<int>(origin) * 5 + 1 + static_cast<int>(turn));
}
constexpr Cell rightCell(Arm a) noexcept
{
    return movementOf(a, kRight);
}
constexpr Cell straightCell(Arm a) noexcept
{
    return movementOf(a, kStraight);
}
constexpr Cell leftCell(Arm a) noexcept
{
    return movementOf(a, kLeft);
}
constexpr Cell outCell(Arm a) noexcept
{
    return cellAt(static_cast<int>(a) * 5 + 4);
}
// The eight differences in cell order: each arm's entry, then its exit.
constexpr Cell differenceAt(std::size_t i) noexcept
{
    return cellAt(kVolumeCellCount + static_cast<int>(i));
}
constexpr Cell inDiffCell(Arm a) noexcept
{
    return differenceAt(armIndex(a) * 2);
}
constexpr Cell outDiffCell(Arm a) noexcept
{
    return differenceAt(armIndex(a) * 2 + 1);
}

// The arm a cell belongs to: for a movement, the arm it enters from.
constexpr Arm armOf(Cell c) noexcept
{
    return isVolumeCell(c) ? static_cast<Arm>(index(c) / 5)
                           : static_cast<Arm>((index(c) - kVolumeCellCount) / 2);
}

constexpr bool isMovementCell(Cell c) noexcept
{
    return isVolumeCell(c) && index(c) % 5 != 0 && index(c) % 5 != 4;
}

// The turn a movement cell makes.
constexpr std::size_t turnOf(Cell movement) noexcept
{
    return static_cast<std::size_t>(index(movement) % 5 - 1);
}

// The arm the right, straight and left turn from `origin` lead to: traffic
// keeps to the right, so a right turn reaches the arm before in the walking
// order and a left turn the arm after.
constexpr Arm destination(Arm origin, std::size_t turn) noexcept
{
    return static_cast<Arm>((armIndex(origin) + 3 - turn) % 4);
}

// The turn from `origin` that reaches `to`, another arm.
constexpr std::size_t turnTo(Arm origin, Arm to) noexcept
{
    return (armIndex(origin) + 3 - armIndex(to)) % 4;
}

// The three movements of an arm, in the order right, straight, left.
constexpr std::array<Cell, 3> movementsFrom(Arm a) noexcept
{
    return {movementOf(a, kRight), movementOf(a, kStraight), movementOf(a, kLeft)};
}

// The three movements that end at an arm, origins in the order East, South,
// West, North.
constexpr std::array<Cell, 3> movementsInto(Arm to) noexcept
{
    std::array<Cell, 3> cells{};
    std::size_t i = 0;
    for (Arm origin : kArms)
        if (origin != to)
            cells[i++] = movementOf(origin, turnTo(origin, to));
    return cells;
}

// The order in which the exit half-pass and "Toedelen" take the destinations.
inline constexpr std::array<Arm, 4> kDestinationOrder{Arm::North, Arm::West, Arm::South, Arm::East};

// The twelve movement cells in sheet order (East right ... North left).
inline constexpr std::size_t kMovementCount = 12;
constexpr std::array<Cell, kMovementCount> movementCells() noexcept
{
    std::array<Cell, kMovementCount> cells{};
    std::size_t i = 0;
    for (Arm a : kArms)
        for (Cell c : movementsFrom(a))
            cells[i++] = c;
    return cells;
}
inline constexpr std::array<Cell, kMovementCount> kMovementCells = movementCells();

// A movement's place in sheet order (EastRight 0 ... NorthLeft 11), and
// back. Files and tables of twelve are in this order.
constexpr std::size_t movementIndex(Arm origin, std::size_t turn) noexcept
{
    return armIndex(origin) * kTurnCount + turn;
}
constexpr std::size_t movementIndex(Cell movement) noexcept
{
    return movementIndex(armOf(movement), turnOf(movement));
}
constexpr Cell movementAt(std::size_t m) noexcept
{
    return kMovementCells[m];
}

// "EastIn", "EastRight", "NorthOutDiff" etc.; the names are stable and used
// in files.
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
