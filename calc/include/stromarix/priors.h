#pragma once

// What is known of the turns before "Kalibreren", and the one rule by which
// every arm's movements start: typed by the user, split by turn shares, or
// the entry spread over the other arms by exit totals times turn weights.
// Equal weights are exactly "Toedelen".

#include "stromarix/calculation.h"
#include "stromarix/decimal.h"
#include "stromarix/volume_sheet.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

namespace stromarix {

// Right, straight, left: the shares or weights of one arm's three turns.
using Turns = std::array<Decimal, 3>;

// The entry times each share, the shares scaled to sum to 100 %, rounded
// half to even. Shares that are all 0 give 0.
std::array<std::int64_t, 3> splitEntry(std::int32_t entry, const Turns& shares) noexcept;

// Turn weights as whole numbers with no common factor, so that equal
// weights, however written, are (1, 1, 1).
struct TurnWeights {
    std::array<std::int64_t, 3> w{1, 1, 1}; // right, straight, left

    // A weight times a 32-bit exit total, three of them summed, must fit
    // 64 bits.
    static constexpr std::int64_t kMax = std::int64_t{1} << 30;

    bool unit() const noexcept { return w[0] == 1 && w[1] == 1 && w[2] == 1; }
    // Positive weights, each at most kMax once divided by their common
    // factor; nullopt otherwise.
    static std::optional<TurnWeights> from(const Turns& turns) noexcept;
};

// The first estimate of one arm's movements: its entry spread over the three
// other arms in proportion to exit total times the weight of the turn that
// reaches them; an arm whose exit is 0 or below gets nothing. Unit weights
// give "Toedelen"'s values, with its 32-bit divisor. Reads the sheet only;
// throws as ScaleCell does.
std::array<std::int64_t, 3> weightedEstimate(const VolumeSheet& sheet, Arm origin,
                                             const TurnWeights& weights);

// How an arm's movements start.
enum class ArmStart : std::uint8_t {
    Typed,    // as the movement cells hold them
    Shares,   // the arm's own turn shares
    Prior,    // the turn shares an older count of the crossroads saw
    Split,    // one split for every arm
    Weighted, // turn weights; unit weights are "Toedelen"
};

struct StartPlan {
    std::array<ArmStart, 4> arms{ArmStart::Weighted, ArmStart::Weighted, ArmStart::Weighted,
                                 ArmStart::Weighted};
    std::array<Turns, 4> shares{}; // for ArmStart::Shares and ArmStart::Prior
    Turns split{};                 // for ArmStart::Split
    TurnWeights weights;           // for ArmStart::Weighted

    bool anyTyped() const noexcept;
    // Every arm starts as "Toedelen" starts it.
    bool toedelen() const noexcept;
};

// What is known of one arm when its start is chosen.
struct ArmFacts {
    bool typed = false;        // movement values were typed for it
    bool shares = false;       // it has turn shares of its own
    bool priorTraffic = false; // an older count saw traffic on it
    bool split = false;        // one split is given for every arm
    bool replaceTyped = false; // only a first estimate is asked for: typed values give way
};

// How an arm starts: from its own shares; else from its typed values,
// unless they give way; else from the older count where it saw traffic;
// else from the split or the weights.
ArmStart chooseStart(const ArmFacts& arm) noexcept;

// Whether any of the three is above 0.
bool hasTraffic(const Turns& turns) noexcept;

// Shares that cannot split an entry: all 0 while the entry is not. The
// programs name the shares as their users give them (a file's columns).
class ShareProblem final : public std::runtime_error {
public:
    ShareProblem(Arm arm, std::int32_t entry);
    Arm arm() const noexcept { return m_arm; }
    std::int32_t entry() const noexcept { return m_entry; }

private:
    Arm m_arm;
    std::int32_t m_entry;
};

// Writes the starting movements of every arm that is not Typed, as
// "Toedelen" does: the arm's cells to 0 first, then the estimates into each
// destination in the order North, West, South, East. Into an arm whose exit
// total is 0 or below nothing starts, so its zeros, and the differences,
// show where traffic cannot go. An arm of any other start left with nothing
// while its entry is not 0 (shares that lead only into such arms, an entry
// rounded away) starts from what "Toedelen" gives it; the result has bit a
// set for each such arm (East 0 ... North 3). The differences are the
// caller's: "Toedelen" brings them up to date at once, while typed
// movements go to "Kalibreren" as they are. Throws ShareProblem,
// ConversionError or ArithmeticError.
std::uint8_t StartMovements(VolumeSheet& sheet, const StartPlan& plan);

struct EstimateOptions {
    bool firstOnly = false; // the starting movements only (passes 0)
    std::int32_t maxPasses = kDefaultMaxPasses;
    std::function<void(std::int32_t pass)> passStarted; // as CalibrationHooks::PassStarted
    // When set, receives StartMovements' arms that started as "Toedelen"
    // for want of anything else, also when the calibration then fails.
    std::uint8_t* startedAsToedelen = nullptr;
};

// A row's whole estimate, as the batch program asks for it: the movements
// started by the plan (with the differences brought up to date unless an arm
// is typed), then "Kalibreren" unless only the first estimate is asked for.
// Where typed movements lead the calibration to 0/0 the ArithmeticError says
// which total is 0 and which movements go there. Throws as the steps do.
CalibrationResult Estimate(VolumeSheet& sheet, const StartPlan& plan,
                           const EstimateOptions& options = {});

// Why the calibration met 0/0 on typed movements: the totals of 0 that
// starting movements lead into or leave from, e.g. "NorthOut is 0 but
// starting movements lead into it: EastRight 5, WestLeft 3". Empty when
// there is no such total. `start` holds the twelve movements in sheet order
// as they were before the calibration.
std::string explainZeroTotals(const VolumeSheet& sheet, const std::array<std::int32_t, 12>& start);

} // namespace stromarix
