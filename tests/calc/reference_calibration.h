#pragma once

// A plain re-statement of the calibration passes on an array of numbers, with
// its own tables and without any way to end but the stop rule. The tests use
// it to follow the library's calibration pass by pass and to find cycles by
// brute force.

#include "sheet_helpers.h"

#include <algorithm>
#include <map>
#include <optional>
#include <span>
#include <stdexcept>
#include <vector>

namespace stromarix::testkit {

// The twenty volumes in sheet order and the eight differences in cell order.
struct RefState {
    std::array<std::int32_t, 20> v{};
    std::array<std::int32_t, 8> d{};
    auto operator<=>(const RefState&) const = default;
};

inline RefState stateOf(const VolumeSheet& s)
{
    RefState r;
    for (std::size_t i = 0; i < 20; ++i)
        r.v[i] = s.Read(cellAt(static_cast<int>(i)));
    r.d = differenceCells(s);
    return r;
}

inline std::int64_t imbalanceOf(const RefState& s)
{
    std::int64_t total = 0;
    for (std::int32_t d : s.d)
        total += d < 0 ? -static_cast<std::int64_t>(d) : d;
    return total;
}

// A value that does not fit 32 bits, which the sheet could not read back.
struct RefOverflow : std::runtime_error {
    RefOverflow() : std::runtime_error("value beyond 32 bits") {}
};

namespace detail {

inline std::int32_t sum3(const RefState& s, const std::array<std::size_t, 3>& c)
{
    std::int64_t t = 0;
    for (std::size_t i : c)
        t += s.v[i];
    return wrap32(t);
}

inline void scale(RefState& s, std::int32_t target, const std::array<std::size_t, 3>& cells)
{
    for (std::size_t c : cells) {
        const std::int64_t r = ScaleCell(target, sum3(s, cells), s.v[c]);
        if (r < INT32_MIN || r > INT32_MAX)
            throw RefOverflow();
        s.v[c] = static_cast<std::int32_t>(r);
    }
}

inline void differences(RefState& s)
{
    s.d = differencesOf(s.v);
}

} // namespace detail

// One pass; throws ArithmeticError or RefOverflow where the pass would fail.
inline void refPass(RefState& s)
{
    // Movements into each arm, origins East, South, West, North.
    std::array<std::array<std::size_t, 3>, 4> into{};
    std::array<int, 4> found{};
    for (std::size_t origin = 0; origin < 4; ++origin)
        for (std::size_t m = 0; m < 3; ++m) {
            const auto dest = static_cast<std::size_t>(kDestinationOf[origin][m]);
            into[dest][static_cast<std::size_t>(found[dest]++)] = origin * 5 + 1 + m;
        }
    for (std::size_t dest : {3u, 2u, 1u, 0u}) // North, West, South, East
        if (detail::sum3(s, into[dest]) != 0)
            detail::scale(s, s.v[dest * 5 + 4], into[dest]);
    for (std::size_t origin = 0; origin < 4; ++origin) {
        const std::array<std::size_t, 3> from{origin * 5 + 1, origin * 5 + 2, origin * 5 + 3};
        if (detail::sum3(s, from) > 0)
            detail::scale(s, s.v[origin * 5], from);
    }
    detail::differences(s);
}

// The passes from a start whose stored differences are `stored`, until the
// stop rule holds or an end-of-pass state comes back.
struct RefRun {
    std::vector<RefState> states;  // states[i] is the state after pass i + 1
    std::optional<int> stablePass; // the pass at which the stop rule held
    int cycleStart = -1;           // index into states of the cycle's first state
    int cycleLength = 0;
};

inline RefRun runReference(RefState s, std::array<std::int32_t, 8> stored, int maxPasses)
{
    RefRun run;
    std::map<RefState, int> seen;
    for (int pass = 1; pass <= maxPasses; ++pass) {
        refPass(s);
        run.states.push_back(s);
        if (s.d == stored) {
            run.stablePass = pass;
            return run;
        }
        stored = s.d;
        const auto [it, fresh] = seen.emplace(s, pass - 1);
        if (!fresh) {
            run.cycleStart = it->second;
            run.cycleLength = pass - 1 - it->second;
            return run;
        }
    }
    return run;
}

// The states of the run's cycle, in the order first reached.
inline std::span<const RefState> cycleOf(const RefRun& run)
{
    return {run.states.data() + run.cycleStart, static_cast<std::size_t>(run.cycleLength)};
}

// The first reached of the cycle's states with the smallest imbalance.
inline const RefState& firstBestOfCycle(const RefRun& run)
{
    const std::span<const RefState> cycle = cycleOf(run);
    return *std::min_element(cycle.begin(), cycle.end(), [](const RefState& a, const RefState& b) {
        return imbalanceOf(a) < imbalanceOf(b);
    });
}

} // namespace stromarix::testkit
