#pragma once

// Starting movements that the program makes itself, before "Kalibreren":
// an arm's entry split by turn shares (from the row or from --split), or
// spread over the other arms by exit totals times turn weights
// (--turn-weights; equal weights are exactly "Toedelen").

#include <stromarix/volume_sheet.h>

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace stromarix::batch {

// A non-negative decimal number as written: units / 10^scale.
struct Decimal {
    std::int64_t units = 0;
    int scale = 0;
};

enum class DecimalProblem : std::uint8_t { None, Empty, NotANumber, Negative, TooManyDigits };

// Reads "12", "12.5", " .5 " or "+3"; with commaDecimal also "12,5". At most
// nine digits before and nine after the decimal sign, so that three numbers
// lined up on one scale still add up within 64 bits.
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
    if (text.size() <= 9) {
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

// "is not a number", "is negative", ...
std::string_view describe(DecimalProblem problem) noexcept;

// Right, straight, left: the shares or weights of one arm's three turns.
using Turns = std::array<Decimal, 3>;

// Reads "R,S,L" as given to --split or --turn-weights; says what is wrong
// in `error` otherwise.
std::optional<Turns> parseTurns(std::string_view text, std::string& error);

// The entry times each share, the shares scaled to sum to 100 %, rounded
// half to even. The shares must not all be 0.
std::array<std::int64_t, 3> splitEntry(std::int32_t entry, const Turns& shares) noexcept;

// Turn weights as whole numbers with no common factor, so that equal
// weights, however written, are (1, 1, 1).
struct TurnWeights {
    std::array<std::int64_t, 3> w{1, 1, 1}; // right, straight, left

    bool unit() const noexcept { return w[0] == 1 && w[1] == 1 && w[2] == 1; }
    // Positive weights; nullopt when one is 0 or they need more digits than
    // a weight times an exit total leaves room for.
    static std::optional<TurnWeights> from(const Turns& turns) noexcept;
};

// The extended-format proportional update of ScaleCell on wider integers:
// (target / sum) rounded to a 64-bit significand, times value, rounded
// again, then to the nearest integer, ties to even. For 32-bit arguments it
// gives what ScaleCell gives. Throws ArithmeticError for a zero sum, and for
// a result beyond 64 bits.
std::int64_t ScaleCellWide(std::int32_t target, std::int64_t sum, std::int64_t value);

// The arm the right, straight and left turn from `origin` lead to.
constexpr Arm destination(Arm origin, int turn) noexcept
{
    return static_cast<Arm>((static_cast<int>(origin) + 3 - turn) % 4);
}

// The first estimate of one arm's movements: its entry spread over the three
// other arms in proportion to exit total times the weight of the turn that
// reaches them; an arm whose exit is 0 or below gets nothing, as in
// "Toedelen", whose values unit weights give exactly (the divisor is then
// the same 32-bit sum). Reads the sheet only; throws as ScaleCell does.
std::array<std::int64_t, 3> weightedEstimate(const VolumeSheet& sheet, Arm origin,
                                             const TurnWeights& weights);

// How the row's arms start.
enum class ArmStart : std::uint8_t {
    Typed,    // the row's movement values, as the window would calibrate them
    Shares,   // the row's share columns
    Split,    // --split
    Weighted, // --turn-weights, or "Toedelen" (unit weights)
};

struct SeedPlan {
    std::array<ArmStart, 4> arms{ArmStart::Weighted, ArmStart::Weighted, ArmStart::Weighted,
                                 ArmStart::Weighted};
    std::array<Turns, 4> shares{}; // for ArmStart::Shares
    Turns split{};                 // for ArmStart::Split
    TurnWeights weights;           // for ArmStart::Weighted
};

// A row whose traffic cannot be placed: an entry with no arm to leave by.
class NowhereToGo final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes the starting movements of every arm that is not Typed. Movements
// the program makes into an arm whose exit total is 0 or below start at 0,
// so that the calibration never has to scale traffic into an arm nobody
// leaves by; an arm left with nothing while its entry is not 0 starts from
// what "Toedelen" gives it. Throws NowhereToGo when even that is nothing,
// ConversionError or ArithmeticError as the calculation does.
void seedSheet(VolumeSheet& sheet, const SeedPlan& plan);

// Why the calibration met 0/0 on typed movements: the totals of 0 that
// starting movements lead into or leave from, e.g. "NorthOut is 0 but
// starting movements lead into it: EastRight 5, WestLeft 3". Empty when
// there is no such total.
// `start` holds the twelve movements in sheet order as they were before the
// calibration.
std::string explainZeroTotals(const VolumeSheet& sheet, const std::array<std::int32_t, 12>& start);

} // namespace stromarix::batch
