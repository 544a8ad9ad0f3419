#include "stromarix/calculation.h"

#include "cycle_watch.h"
#include "integers.h"
#include "scale_cell.h"
#include "value_sheet.h"

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>

namespace stromarix {

namespace {

template <typename Sheet> std::int32_t sumOf(const Sheet& sheet, Cell a, Cell b, Cell c)
{
    const std::int32_t x = sheet.Read(a);
    const std::int32_t y = sheet.Read(b);
    return wrapAdd(wrapAdd(x, y), sheet.Read(c));
}

// Scales the three cells one after the other to the target; the sum is read
// afresh for each, so later cells see the earlier ones' new values.
template <typename Sheet> void scaleArm(Sheet& sheet, Cell target, const std::array<Cell, 3>& cells)
{
    for (Cell c : cells) {
        const std::int32_t t = sheet.Read(target);
        const std::int32_t s = sumOf(sheet, cells[0], cells[1], cells[2]);
        sheet.Write(c, scaleCellInline(t, s, sheet.Read(c)));
    }
}

// A value sheet whose volume cells all read, for the sums of a pass: none
// of its reads can fail, so none asks.
class ReadableValues {
public:
    explicit ReadableValues(ValueSheet& sheet) noexcept : m_sheet(sheet) {}
    std::int32_t Read(Cell c) const noexcept { return m_sheet.Value(c); }
    void Write(Cell c, std::int64_t value) noexcept { m_sheet.Write(c, value); }

private:
    ValueSheet& m_sheet;
};

template <typename Sheet> void updateDifferences(Sheet& sheet)
{
    if constexpr (std::is_same_v<Sheet, ValueSheet>) {
        if (sheet.Readable(ValueSheet::kVolumes)) {
            ReadableValues values(sheet);
            updateDifferences(values);
            return;
        }
    }
    for (Arm a : kArms) {
        const std::array<Cell, 3> from = movementsFrom(a);
        const std::int32_t moved = sumOf(sheet, from[0], from[1], from[2]);
        sheet.Write(inDiffCell(a), wrapSubtract(sheet.Read(inCell(a)), moved));
    }
    // Every movement has been read above, so the order of these reads shows
    // in no error, and a wrapping sum is the same in any order.
    for (Arm a : kArms) {
        const std::array<Cell, 3> into = movementsInto(a);
        const std::int32_t moved = sumOf(sheet, into[0], into[1], into[2]);
        sheet.Write(outDiffCell(a), wrapSubtract(moved, sheet.Read(outCell(a))));
    }
}

template <typename Sheet> bool capture(const Sheet& sheet, PassState& state) noexcept
{
    if constexpr (std::is_same_v<Sheet, ValueSheet>) {
        if (sheet.Readable(ValueSheet::kAllCells)) {
            for (int i = 0; i < kCellCount; ++i)
                state[static_cast<std::size_t>(i)] = sheet.Value(cellAt(i));
            return true;
        }
    }
    for (int i = 0; i < kCellCount; ++i)
        if (!sheet.TryRead(cellAt(i), state[static_cast<std::size_t>(i)]))
            return false;
    return true;
}

// The four arms of a half-pass share no cell, so they can be scaled side by
// side: the work of one arm then overlaps that of the others instead of
// waiting for it. This does exactly what the arm-by-arm order does, each
// cell written once, as long as nothing fails; where a step would fail (a
// zero sum, a cell that does not read, a value beyond 32 bits) it writes
// nothing and says false, and the arm-by-arm order runs instead and fails
// where it must. Nobody looks at the sheet within a half-pass.
template <bool Entry, typename Sheet> bool halfPassSideBySide(Sheet& sheet)
{
    std::array<std::int32_t, 4> target{};
    std::array<std::array<std::int32_t, 3>, 4> m{};
    std::array<bool, 4> scaled{};
    for (std::size_t k = 0; k < 4; ++k) {
        const Arm arm = Entry ? kArms[k] : kDestinationOrder[k];
        const std::array<Cell, 3> cells = Entry ? movementsFrom(arm) : movementsInto(arm);
        bool readable = sheet.TryRead(Entry ? inCell(arm) : outCell(arm), target[k]);
        for (std::size_t j = 0; j < 3; ++j)
            readable = sheet.TryRead(cells[j], m[k][j]) && readable;
        if (!readable)
            return false;
        const std::int32_t sum = wrapAdd(wrapAdd(m[k][0], m[k][1]), m[k][2]);
        scaled[k] = Entry ? sum > 0 : sum != 0;
    }
    // The three rounds written out too: with no loop between them the
    // processor has every division of the half-pass in view at once.
#pragma GCC unroll 3
    for (std::size_t j = 0; j < 3; ++j) {
        // The four arms' updates written out one after the other, so that
        // their divisions overlap; the compiler does not always see it.
#pragma GCC unroll 4
        for (std::size_t k = 0; k < 4; ++k) {
            if (!scaled[k])
                continue;
            const std::int32_t sum = wrapAdd(wrapAdd(m[k][0], m[k][1]), m[k][2]);
            if (sum == 0)
                return false;
            const std::int64_t v = scaleCellInline(target[k], sum, m[k][j]);
            if (v < INT32_MIN || v > INT32_MAX)
                return false;
            m[k][j] = static_cast<std::int32_t>(v);
        }
    }
    for (std::size_t k = 0; k < 4; ++k) {
        if (!scaled[k])
            continue;
        const Arm arm = Entry ? kArms[k] : kDestinationOrder[k];
        const std::array<Cell, 3> cells = Entry ? movementsFrom(arm) : movementsInto(arm);
        for (std::size_t j = 0; j < 3; ++j)
            sheet.Write(cells[j], m[k][j]);
    }
    return true;
}

template <typename Sheet> void exitHalfPass(Sheet& sheet)
{
    if (halfPassSideBySide<false>(sheet))
        return;
    for (Arm dest : kDestinationOrder) {
        const std::array<Cell, 3> cells = movementsInto(dest);
        if (sumOf(sheet, cells[0], cells[1], cells[2]) != 0)
            scaleArm(sheet, outCell(dest), cells);
    }
}

template <typename Sheet> void entryHalfPass(Sheet& sheet)
{
    if (halfPassSideBySide<true>(sheet))
        return;
    for (Arm origin : kArms) {
        const std::array<Cell, 3> cells = movementsFrom(origin);
        if (sumOf(sheet, cells[0], cells[1], cells[2]) > 0)
            scaleArm(sheet, inCell(origin), cells);
    }
}

// One pass: the exit half-pass, the differences, the entry half-pass, the
// differences, with a yield after each step. False when a yield says stop.
template <typename Sheet, typename Yield> bool runPass(Sheet& sheet, Yield&& yield)
{
    exitHalfPass(sheet);
    if (!yield())
        return false;
    updateDifferences(sheet);
    if (!yield())
        return false;
    entryHalfPass(sheet);
    if (!yield())
        return false;
    updateDifferences(sheet);
    return yield();
}

// The cycle watch's replay: the passes on a sheet of its own.
class SheetWalk final : public PassWalk {
public:
    explicit SheetWalk(const PassState& from) : m_state(from)
    {
        for (int i = 0; i < kCellCount; ++i)
            m_sheet.Write(cellAt(i), from[static_cast<std::size_t>(i)]);
    }

    const PassState& state() const noexcept override { return m_state; }

    bool pass() override
    {
        try {
            runPass(m_sheet, [] { return true; });
        } catch (const ArithmeticError&) {
            return false;
        } catch (const UnreadableCell&) {
            return false;
        }
        return capture(m_sheet, m_state);
    }

private:
    ValueSheet m_sheet;
    PassState m_state;
};

} // namespace

void UpdateDifferences(VolumeSheet& sheet)
{
    updateDifferences(sheet);
}

std::optional<std::string> BalanceWarning(const VolumeSheet& sheet)
{
    std::int32_t in = 0;
    for (Arm a : kArms)
        in = wrapAdd(in, sheet.Read(inCell(a)));
    std::int32_t out = 0;
    for (Arm a : kArms)
        out = wrapAdd(out, sheet.Read(outCell(a)));
    if (in == out)
        return std::nullopt;
    return "De totale som van ingaande intensiteiten is niet gelijk aan de totale som van "
           "uitgaande intensiteiten! (" +
           std::to_string(in) + " versus " + std::to_string(out) + ")";
}

namespace {

template <typename Sheet, typename Yield>
CalibrationResult calibrateOn(Sheet& sheet, const CalibrationHooks& hooks, std::int32_t maxPasses,
                              Yield&& yield)
{
    CalibrationResult result;
    std::array<std::int32_t, 8> stored{};
    CycleWatch watch([](const PassState& from) { return std::make_unique<SheetWalk>(from); });
    PassState state;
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
            const std::int32_t d = sheet.Read(differenceAt(i));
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

} // namespace

namespace {

// A watched calibration: the passes run on the value sheet like any other,
// and the volume sheet is brought up to date only when the watcher looks.
// The watcher may change cells while it looks (the user types), so the value
// sheet is read anew from the volume sheet after every look.
class Watcher {
public:
    Watcher(VolumeSheet& sheet, ValueSheet& values, const CalibrationHooks& hooks)
        : m_sheet(sheet), m_values(values), m_hooks(hooks), m_last(Clock::now())
    {}

    bool operator()()
    {
        if (m_hooks.YieldEvery.count() > 0 && !due())
            return true;
        // Nothing is left to write back, should the hook throw.
        m_values.HandOver(m_sheet);
        if (!m_hooks.Yield())
            return false; // the sheet may be gone with its window
        m_values = ValueSheet(m_sheet);
        m_last = Clock::now();
        return true;
    }

private:
    using Clock = std::chrono::steady_clock;

    // At the end of every fourth pass, once the time has come. A clock read
    // costs a twentieth of a pass on Linux and more on Windows; four passes,
    // with the cycle watch's replay after each, still take only a couple of
    // milliseconds.
    bool due()
    {
        if (++m_step < kStepsPerClockRead)
            return false;
        m_step = 0;
        return Clock::now() - m_last >= m_hooks.YieldEvery;
    }

    static constexpr int kStepsPerClockRead = 4 * CalibrationHooks::kPassesPerClockRead;
    VolumeSheet& m_sheet;
    ValueSheet& m_values;
    const CalibrationHooks& m_hooks;
    Clock::time_point m_last;
    int m_step = 0;
};

} // namespace

CalibrationResult Calibrate(VolumeSheet& sheet, const CalibrationHooks& hooks,
                            std::int32_t maxPasses)
{
    ValueSheet values(sheet);
    try {
        CalibrationResult result;
        if (hooks.Yield) {
            result = calibrateOn(values, hooks, maxPasses, Watcher(sheet, values, hooks));
            if (result.end == CalibrationEnd::Stopped)
                return result; // written back before the hook that said stop
        } else {
            result = calibrateOn(values, hooks, maxPasses, [] { return true; });
        }
        values.WriteBack(sheet);
        return result;
    } catch (const UnreadableCell& e) {
        // Written back, the cell holds the text that did not read, or the
        // value beyond 32 bits the pass wrote into it.
        values.WriteBack(sheet);
        throw ConversionError(sheet.Text(e.cell), e.cell);
    } catch (...) {
        values.WriteBack(sheet); // what was written stays written
        throw;
    }
}

} // namespace stromarix
