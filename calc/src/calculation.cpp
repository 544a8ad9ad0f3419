#include "stromarix/calculation.h"

#include <cstdlib>
#include <optional>

namespace stromarix {

namespace {

// Sums are 32-bit two's complement and may wrap; do it on unsigned types.
std::int32_t add(std::int32_t a, std::int32_t b) noexcept
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

std::int32_t subtract(std::int32_t a, std::int32_t b) noexcept
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

std::int32_t sumOf(const VolumeSheet& sheet, Cell a, Cell b, Cell c)
{
    const std::int32_t x = sheet.Read(a);
    const std::int32_t y = sheet.Read(b);
    return add(add(x, y), sheet.Read(c));
}

struct ExitDifference {
    Cell diff;
    std::array<Cell, 3> movements; // in reading order
    Cell exit;
};

// Each exit difference reads its movements starting from the arm after the
// destination.
constexpr std::array<ExitDifference, 4> kExitDifferences{{
    {Cell::EastOutDiff, {Cell::SouthRight, Cell::WestStraight, Cell::NorthLeft}, Cell::EastOut},
    {Cell::SouthOutDiff, {Cell::WestRight, Cell::NorthStraight, Cell::EastLeft}, Cell::SouthOut},
    {Cell::WestOutDiff, {Cell::NorthRight, Cell::EastStraight, Cell::SouthLeft}, Cell::WestOut},
    {Cell::NorthOutDiff, {Cell::EastRight, Cell::SouthStraight, Cell::WestLeft}, Cell::NorthOut},
}};

struct Share {
    Cell movement;
    Cell entry;
    std::array<Cell, 3> divisor; // exits of the arms other than the origin, in reading order
};

// The distribution's twelve shares in the order they run, destinations North,
// West, South, East.
constexpr std::array<Arm, 4> kDestinationOrder{Arm::North, Arm::West, Arm::South, Arm::East};
constexpr std::array<std::array<Share, 3>, 4> kShares{{
    {{{Cell::EastRight, Cell::EastIn, {Cell::SouthOut, Cell::WestOut, Cell::NorthOut}},
      {Cell::SouthStraight, Cell::SouthIn, {Cell::EastOut, Cell::WestOut, Cell::NorthOut}},
      {Cell::WestLeft, Cell::WestIn, {Cell::EastOut, Cell::NorthOut, Cell::SouthOut}}}},
    {{{Cell::EastStraight, Cell::EastIn, {Cell::SouthOut, Cell::WestOut, Cell::NorthOut}},
      {Cell::SouthLeft, Cell::SouthIn, {Cell::EastOut, Cell::WestOut, Cell::NorthOut}},
      {Cell::NorthRight, Cell::NorthIn, {Cell::EastOut, Cell::SouthOut, Cell::WestOut}}}},
    {{{Cell::EastLeft, Cell::EastIn, {Cell::SouthOut, Cell::WestOut, Cell::NorthOut}},
      {Cell::WestRight, Cell::WestIn, {Cell::EastOut, Cell::SouthOut, Cell::NorthOut}},
      {Cell::NorthStraight, Cell::NorthIn, {Cell::EastOut, Cell::SouthOut, Cell::WestOut}}}},
    {{{Cell::SouthRight, Cell::SouthIn, {Cell::EastOut, Cell::WestOut, Cell::NorthOut}},
      {Cell::WestStraight, Cell::WestIn, {Cell::EastOut, Cell::SouthOut, Cell::NorthOut}},
      {Cell::NorthLeft, Cell::NorthIn, {Cell::EastOut, Cell::SouthOut, Cell::WestOut}}}},
}};

// Scales the three cells one after the other to the target; the sum is read
// afresh for each, so later cells see the earlier ones' new values.
void scaleArm(VolumeSheet& sheet, Cell target, const std::array<Cell, 3>& cells)
{
    for (Cell c : cells) {
        const std::int32_t t = sheet.Read(target);
        const std::int32_t s = sumOf(sheet, cells[0], cells[1], cells[2]);
        sheet.Write(c, ScaleCell(t, s, sheet.Read(c)));
    }
}

// What decides the calibration's future at the end of a pass: the twenty
// volumes and the eight differences it compares the next pass with.
using State = std::array<std::int32_t, kCellCount>;

bool capture(const VolumeSheet& sheet, State& state) noexcept
{
    for (int i = 0; i < kCellCount; ++i)
        if (!sheet.TryRead(cellAt(i), state[static_cast<std::size_t>(i)]))
            return false;
    return true;
}

std::int64_t imbalance(const State& state) noexcept
{
    std::int64_t total = 0;
    for (int i = kVolumeCellCount; i < kCellCount; ++i)
        total += std::llabs(state[static_cast<std::size_t>(i)]);
    return total;
}

void exitHalfPass(VolumeSheet& sheet)
{
    for (Arm dest : kDestinationOrder) {
        const std::array<Cell, 3> cells = movementsInto(dest);
        if (sumOf(sheet, cells[0], cells[1], cells[2]) != 0)
            scaleArm(sheet, outCell(dest), cells);
    }
}

void entryHalfPass(VolumeSheet& sheet)
{
    for (Arm origin : kArms) {
        const std::array<Cell, 3> cells = movementsFrom(origin);
        if (sumOf(sheet, cells[0], cells[1], cells[2]) > 0)
            scaleArm(sheet, inCell(origin), cells);
    }
}

// One pass: the exit half-pass, the differences, the entry half-pass, the
// differences, with a yield after each step. False when a yield says stop.
template <typename Yield> bool runPass(VolumeSheet& sheet, Yield&& yield)
{
    exitHalfPass(sheet);
    if (!yield())
        return false;
    UpdateDifferences(sheet);
    if (!yield())
        return false;
    entryHalfPass(sheet);
    if (!yield())
        return false;
    UpdateDifferences(sheet);
    return yield();
}

// The passes again, from an end-of-pass state, on a sheet of its own and
// without hooks. The same values give the same passes, so this retraces what
// the calibration did, as long as the user changed nothing in between.
class Replay {
public:
    explicit Replay(const State& from) : m_state(from)
    {
        for (int i = 0; i < kCellCount; ++i)
            m_sheet.Write(cellAt(i), from[static_cast<std::size_t>(i)]);
    }

    const State& state() const noexcept { return m_state; }

    // False where the passes fail, which the calibration itself did not.
    bool pass()
    {
        try {
            runPass(m_sheet, [] { return true; });
        } catch (const std::runtime_error&) {
            return false;
        }
        return capture(m_sheet, m_state);
    }

private:
    VolumeSheet m_sheet;
    State m_state;
};

// Recognises that the end-of-pass states have become periodic (Brent's
// method: one saved state, moved to the current one at each power of two),
// then finds the cycle's best state, the first reached of equals, by
// replaying from the first state it saw, and lets the calibration run on to
// it. The replay can take hundreds of thousands of passes; it is spread over
// the calibration's own passes, a bounded share after each, so that the
// calibration still yields as often as ever. The same sheet always gives the
// same passes, whoever runs it. Memory: four states, and two scratch sheets
// while it replays.
class CycleWatch {
public:
    // Takes the state at the end of a pass; says true when the calibration
    // stands on the best state of a cycle and should end there.
    bool atBestOfCycle(const State& s)
    {
        switch (m_phase) {
        case Phase::Detect:
            if (m_seen == 0) {
                m_origin = s;
                m_seen = 1;
                return false;
            }
            if (m_seen < kQuietPasses) {
                ++m_seen;
                return false;
            }
            if (m_seen == kQuietPasses) {
                m_saved = s;
                m_power = 1;
                m_steps = 0;
                ++m_seen;
                return false;
            }
            ++m_seen;
            ++m_steps;
            if (s == m_saved) {
                m_length = m_steps;
                startReplay(s);
                return replayOn(s);
            }
            if (m_steps == m_power) {
                m_saved = s;
                m_power *= 2;
                m_steps = 0;
            }
            return false;
        case Phase::Replay:
            return replayOn(s);
        case Phase::Settle:
            ++m_steps;
            if (s == m_best)
                return true;
            if (m_steps >= m_length) // the user changed a cell: a new walk
                return restart(s);
            return false;
        }
        return false;
    }

    void reset() noexcept
    {
        m_phase = Phase::Detect;
        m_seen = 0;
        m_first.reset();
        m_ahead.reset();
    }

    // Most calibrations end within a few passes; the watch keeps only the
    // first state of those and does not look at the next ones.
    bool wantsState() const noexcept
    {
        return m_phase != Phase::Detect || m_seen == 0 || m_seen >= kQuietPasses;
    }
    void skip() noexcept { ++m_seen; }

    std::int32_t length() const noexcept { return m_length; }

private:
    bool restart(const State& s)
    {
        reset();
        return atBestOfCycle(s);
    }

    // From the origin, a replay one cycle length ahead meets the plain one
    // where the cycle begins; one more length from there visits each of its
    // states in the order first reached. The cycle must hold the state at
    // which it was seen, or the replay did not retrace the calibration.
    void startReplay(const State& seenAt)
    {
        m_phase = Phase::Replay;
        m_stage = Stage::Ahead;
        m_seenAt = seenAt;
        m_first.emplace(m_origin);
        m_ahead.emplace(m_origin);
        m_done = 0;
        m_holdsSeenAt = false;
        m_bestScore = INT64_MAX;
    }

    // Takes the replay up to kReplayShare passes further; at its end, the
    // calibration (now at s) settles on the best state.
    bool replayOn(const State& s)
    {
        for (std::int32_t budget = kReplayShare; budget > 0; --budget) {
            switch (m_stage) {
            case Stage::Ahead:
                if (!m_ahead->pass())
                    return restart(s);
                if (++m_done == m_length) {
                    m_stage = Stage::Meet;
                    m_done = 0;
                }
                break;
            case Stage::Meet:
                if (m_first->state() == m_ahead->state()) {
                    m_stage = Stage::Survey;
                    m_done = 0;
                    m_ahead.reset();
                    break;
                }
                if (m_done++ >= m_seen || !m_first->pass() || !m_ahead->pass())
                    return restart(s);
                break;
            case Stage::Survey: {
                const std::int64_t score = imbalance(m_first->state());
                if (score < m_bestScore) {
                    m_bestScore = score;
                    m_best = m_first->state();
                }
                m_holdsSeenAt = m_holdsSeenAt || m_first->state() == m_seenAt;
                if (!m_first->pass())
                    return restart(s);
                if (++m_done == m_length) {
                    m_first.reset();
                    if (!m_holdsSeenAt)
                        return restart(s);
                    m_phase = Phase::Settle;
                    m_steps = 0;
                    return s == m_best;
                }
                break;
            }
            }
        }
        return false;
    }

    static constexpr std::int64_t kQuietPasses = 16;
    // Replay passes after each pass of the calibration: well under a
    // millisecond, against the calibration's own fraction of one.
    static constexpr std::int32_t kReplayShare = 1024;
    enum class Phase : std::uint8_t { Detect, Replay, Settle };
    enum class Stage : std::uint8_t { Ahead, Meet, Survey };
    Phase m_phase = Phase::Detect;
    Stage m_stage = Stage::Ahead;
    std::int64_t m_seen = 0; // states since the origin, the origin included
    std::int64_t m_power = 1;
    std::int64_t m_done = 0; // replay passes in the current stage
    std::int32_t m_steps = 0;
    std::int32_t m_length = 0;
    bool m_holdsSeenAt = false;
    std::int64_t m_bestScore = INT64_MAX;
    std::optional<Replay> m_first;
    std::optional<Replay> m_ahead;
    // Each written before it is read; not cleared, as most calibrations end
    // before the watch needs them.
    State m_origin;
    State m_saved;
    State m_seenAt;
    State m_best;
};

} // namespace

void UpdateDifferences(VolumeSheet& sheet)
{
    for (Arm a : kArms) {
        const std::int32_t moved = sumOf(sheet, rightCell(a), straightCell(a), leftCell(a));
        sheet.Write(inDiffCell(a), subtract(sheet.Read(inCell(a)), moved));
    }
    for (const ExitDifference& d : kExitDifferences) {
        const std::int32_t moved = sumOf(sheet, d.movements[0], d.movements[1], d.movements[2]);
        sheet.Write(d.diff, subtract(moved, sheet.Read(d.exit)));
    }
}

std::optional<std::string> BalanceWarning(const VolumeSheet& sheet)
{
    std::int32_t in = 0;
    for (Arm a : kArms)
        in = add(in, sheet.Read(inCell(a)));
    std::int32_t out = 0;
    for (Arm a : kArms)
        out = add(out, sheet.Read(outCell(a)));
    if (in == out)
        return std::nullopt;
    return "De totale som van ingaande intensiteiten is niet gelijk aan de totale som van "
           "uitgaande intensiteiten! (" +
           std::to_string(in) + " versus " + std::to_string(out) + ")";
}

void Distribute(VolumeSheet& sheet)
{
    for (Cell c : movementCells())
        sheet.Write(c, 0);
    for (std::size_t d = 0; d < kDestinationOrder.size(); ++d) {
        if (sheet.Read(outCell(kDestinationOrder[d])) <= 0)
            continue;
        for (const Share& s : kShares[d]) {
            const std::int32_t divisor = sumOf(sheet, s.divisor[0], s.divisor[1], s.divisor[2]);
            const std::int32_t target = sheet.Read(s.entry);
            const std::int32_t value = sheet.Read(outCell(kDestinationOrder[d]));
            sheet.Write(s.movement, ScaleCell(target, divisor, value));
        }
    }
    UpdateDifferences(sheet);
}

CalibrationResult Calibrate(VolumeSheet& sheet, const CalibrationHooks& hooks,
                            std::int32_t maxPasses)
{
    CalibrationResult result;
    std::array<std::int32_t, 8> stored{};
    CycleWatch watch;
    State state;

    auto yield = [&hooks] { return !hooks.Yield || hooks.Yield(); };
    auto stopped = [&result] {
        result.end = CalibrationEnd::Stopped;
        return result;
    };

    for (;;) {
        ++result.passes;
        if (hooks.PassStarted)
            hooks.PassStarted(result.passes);

        if (!runPass(sheet, yield))
            return stopped();

        bool same = true;
        for (std::size_t i = 0; i < stored.size(); ++i) {
            const std::int32_t d = sheet.Read(cellAt(kVolumeCellCount + static_cast<int>(i)));
            same = same && d == stored[i];
            stored[i] = d;
        }
        if (same)
            return result;

        if (!watch.wantsState()) {
            watch.skip();
        } else if (!capture(sheet, state)) {
            watch.reset(); // the next pass meets the bad cell and fails there
        } else if (watch.atBestOfCycle(state)) {
            result.end = CalibrationEnd::Cycle;
            result.cycleLength = watch.length();
            return result;
        }
        if (result.passes >= maxPasses) {
            result.end = CalibrationEnd::Bound;
            return result;
        }
    }
}

} // namespace stromarix
