#include "stromarix/priors.h"

#include "stromarix/calculation.h"

#include "integers.h"
#include "scale_cell.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <vector>

namespace stromarix {

namespace {

// The three numbers on one scale.
std::array<std::int64_t, 3> lineUp(const Turns& t) noexcept
{
    const int scale = std::max({t[0].scale, t[1].scale, t[2].scale});
    std::array<std::int64_t, 3> v{};
    for (std::size_t i = 0; i < 3; ++i)
        v[i] = unitsAt(t[i], scale);
    return v;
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

// The arms other than `origin`, in the walking order: their exits make
// "Toedelen"'s divisor.
constexpr std::array<Arm, 3> otherArms(Arm origin) noexcept
{
    std::array<Arm, 3> arms{};
    std::size_t i = 0;
    for (Arm a : kArms)
        if (a != origin)
            arms[i++] = a;
    return arms;
}
constexpr std::array<std::array<Arm, 3>, 4> kOtherArms{otherArms(Arm::East), otherArms(Arm::South),
                                                       otherArms(Arm::West), otherArms(Arm::North)};

// One term of "Toedelen": the origin's entry times the destination's exit
// over the exits of every arm but the origin, summed in 32 bits, wrapping.
inline std::int64_t toedelenTerm(const VolumeSheet& sheet, Cell movement, Arm to)
{
    const Arm origin = armOf(movement);
    std::int32_t divisor = 0;
    for (Arm a : kOtherArms[armIndex(origin)])
        divisor = wrapAdd(divisor, sheet.Read(outCell(a)));
    const std::int32_t target = sheet.Read(inCell(origin));
    return scaleCellInline(target, divisor, sheet.Read(outCell(to)));
}

// The same with turn weights: each exit times the weight of the turn from
// the origin that reaches it, summed in 64 bits. Unit weights are "Toedelen".
std::int64_t weightedTerm(const VolumeSheet& sheet, Cell movement, Arm to,
                          const TurnWeights& weights)
{
    if (weights.unit())
        return toedelenTerm(sheet, movement, to);
    const Arm origin = armOf(movement);
    std::int64_t divisor = 0;
    for (Arm a : kOtherArms[armIndex(origin)])
        divisor += sheet.Read(outCell(a)) * weights.w[turnTo(origin, a)];
    const std::int32_t target = sheet.Read(inCell(origin));
    return scaleCellInline(target, divisor,
                           sheet.Read(outCell(to)) * weights.w[turnTo(origin, to)]);
}

void writeArm(VolumeSheet& sheet, Arm a, const std::array<std::int64_t, 3>& values)
{
    const std::array<Cell, 3> cells = movementsFrom(a);
    for (std::size_t turn = 0; turn < 3; ++turn)
        sheet.Write(cells[turn], values[turn]);
}

constexpr std::array<std::int64_t, 3> kNothing{};

} // namespace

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
    const std::int64_t g = std::gcd(std::gcd(v[0], v[1]), v[2]);
    TurnWeights w;
    for (std::size_t i = 0; i < 3; ++i) {
        w.w[i] = v[i] / g;
        if (w.w[i] > kMax)
            return std::nullopt;
    }
    return w;
}

std::array<std::int64_t, 3> weightedEstimate(const VolumeSheet& sheet, Arm origin,
                                             const TurnWeights& weights)
{
    std::array<std::int64_t, 3> out{};
    for (Arm to : kDestinationOrder) {
        if (to == origin || sheet.Read(outCell(to)) <= 0)
            continue;
        const std::size_t turn = turnTo(origin, to);
        out[turn] = weightedTerm(sheet, movementOf(origin, turn), to, weights);
    }
    return out;
}

bool StartPlan::anyTyped() const noexcept
{
    return std::ranges::any_of(arms, [](ArmStart s) { return s == ArmStart::Typed; });
}

bool StartPlan::toedelen() const noexcept
{
    return weights.unit() &&
           std::ranges::all_of(arms, [](ArmStart s) { return s == ArmStart::Weighted; });
}

ArmStart chooseStart(const ArmFacts& arm) noexcept
{
    if (arm.shares)
        return ArmStart::Shares;
    if (arm.typed && !arm.replaceTyped)
        return ArmStart::Typed;
    if (arm.priorTraffic)
        return ArmStart::Prior;
    return arm.split ? ArmStart::Split : ArmStart::Weighted;
}

bool hasTraffic(const Turns& turns) noexcept
{
    return turns[0].units > 0 || turns[1].units > 0 || turns[2].units > 0;
}

ShareProblem::ShareProblem(Arm arm, std::int32_t entry)
    : std::runtime_error("the shares of " + std::string(armName(arm)) + " are all 0 while " +
                         std::string(cellName(inCell(arm))) + " is " + std::to_string(entry)),
      m_arm(arm), m_entry(entry)
{}

namespace {

ArmStart startOf(const StartPlan& plan, Arm a) noexcept
{
    return plan.arms[static_cast<std::size_t>(a)];
}

// An arm whose shares are all 0 cannot carry its entry anywhere.
void refuseSharesOfNothing(const VolumeSheet& sheet, const StartPlan& plan)
{
    for (Arm a : kArms) {
        if (startOf(plan, a) != ArmStart::Shares)
            continue;
        const Turns& t = plan.shares[static_cast<std::size_t>(a)];
        if (t[0].units != 0 || t[1].units != 0 || t[2].units != 0)
            continue;
        const std::int32_t entry = sheet.Read(inCell(a));
        if (entry != 0)
            throw ShareProblem(a, entry);
    }
}

// The terms of the arms that start from the weights, destination by
// destination as "Toedelen" writes them.
void writeWeightedArms(VolumeSheet& sheet, const StartPlan& plan, bool plainToedelen)
{
    for (Arm to : kDestinationOrder) {
        if (sheet.Read(outCell(to)) <= 0)
            continue;
        for (Cell movement : movementsInto(to)) {
            if (plainToedelen) // the common case, without a look at the plan
                sheet.Write(movement, toedelenTerm(sheet, movement, to));
            else if (startOf(plan, armOf(movement)) == ArmStart::Weighted)
                sheet.Write(movement, weightedTerm(sheet, movement, to, plan.weights));
        }
    }
}

// An arm's three starting movements from its shares, the split or the older
// count; none where the exit they reach is empty.
std::array<std::int64_t, 3> splitArm(const VolumeSheet& sheet, const StartPlan& plan, Arm a,
                                     ArmStart start, std::int32_t entry)
{
    std::array<std::int64_t, 3> values = splitEntry(
        entry, start == ArmStart::Split ? plan.split : plan.shares[static_cast<std::size_t>(a)]);
    for (std::size_t turn = 0; turn < kTurnCount; ++turn)
        if (sheet.Read(outCell(destination(a, turn))) <= 0)
            values[turn] = 0;
    return values;
}

// The arms not started as plain "Toedelen": weighted arms as written, the
// others split; an arm with traffic left with nothing falls back to
// "Toedelen". Returns the arms that fell back, one bit each.
std::uint8_t startOtherArms(VolumeSheet& sheet, const StartPlan& plan)
{
    const TurnWeights toedelen;
    std::uint8_t fellBack = 0;
    for (Arm a : kArms) {
        const ArmStart start = startOf(plan, a);
        if (start == ArmStart::Typed || (start == ArmStart::Weighted && plan.weights.unit()))
            continue;
        std::array<std::int64_t, 3> values{};
        const std::int32_t entry = sheet.Read(inCell(a));
        if (start == ArmStart::Weighted) {
            for (std::size_t turn = 0; turn < 3; ++turn) {
                std::int32_t v = 0;
                (void)sheet.TryRead(movementsFrom(a)[turn], v);
                values[turn] = v;
            }
        } else {
            values = splitArm(sheet, plan, a, start, entry);
        }
        if (entry != 0 && values == kNothing) {
            values = weightedEstimate(sheet, a, toedelen);
            fellBack |= static_cast<std::uint8_t>(1u << static_cast<unsigned>(a));
        }
        writeArm(sheet, a, values);
    }
    return fellBack;
}

} // namespace

std::uint8_t StartMovements(VolumeSheet& sheet, const StartPlan& plan)
{
    refuseSharesOfNothing(sheet, plan);
    for (Arm a : kArms)
        if (startOf(plan, a) != ArmStart::Typed)
            writeArm(sheet, a, kNothing);
    const bool plainToedelen = plan.toedelen();
    writeWeightedArms(sheet, plan, plainToedelen);
    if (plainToedelen)
        return 0;
    return startOtherArms(sheet, plan);
}

CalibrationResult Estimate(VolumeSheet& sheet, const StartPlan& plan,
                           const EstimateOptions& options)
{
    const std::uint8_t fellBack = StartMovements(sheet, plan);
    if (options.startedAsToedelen != nullptr)
        *options.startedAsToedelen = fellBack;
    const bool typed = plan.anyTyped();
    if (!typed)
        UpdateDifferences(sheet);
    if (options.firstOnly)
        return CalibrationResult{};
    std::array<std::int32_t, 12> start{};
    if (typed)
        for (std::size_t m = 0; m < 12; ++m)
            (void)sheet.TryRead(movementAt(m), start[m]);
    CalibrationHooks hooks;
    hooks.PassStarted = options.passStarted;
    try {
        return Calibrate(sheet, hooks, options.maxPasses);
    } catch (const ArithmeticError& e) {
        const std::string why = typed ? explainZeroTotals(sheet, start) : "";
        if (why.empty())
            throw;
        throw ArithmeticError(std::string(e.what()) + ": " + why);
    }
}

void Distribute(VolumeSheet& sheet)
{
    StartMovements(sheet, StartPlan{});
    UpdateDifferences(sheet);
}

std::string explainZeroTotals(const VolumeSheet& sheet, const std::array<std::int32_t, 12>& start)
{
    auto startOf = [&start](Cell c) { return start[movementIndex(c)]; };
    std::string text;
    auto add = [&](Cell total, const std::array<Cell, 3>& cells, std::string_view how) {
        std::int32_t value = 0;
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

} // namespace stromarix
