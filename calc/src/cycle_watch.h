#pragma once

// The calibration's watch for a cycle: it sees the state at the end of every
// pass, recognises that the states have become periodic, and finds the
// cycle's best-balanced state by replaying the passes. It knows nothing of
// how a pass is computed; a PassWalk runs them for it.

#include "stromarix/volume_sheet.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

namespace stromarix {

// What decides the calibration's future at the end of a pass: the twenty
// volumes and the eight differences it compares the next pass with.
using PassState = std::array<std::int32_t, kCellCount>;

// How far a state is from balance: the sum of its absolute differences.
std::int64_t Imbalance(const PassState& state) noexcept;

// The passes again from a given state, on a copy of their own and without
// hooks. The same state gives the same passes, so a walk retraces what the
// calibration did, as long as the user changed nothing in between.
class PassWalk {
public:
    virtual ~PassWalk() = default;
    virtual const PassState& state() const noexcept = 0;
    // One pass further; false where the pass fails.
    virtual bool pass() = 0;
};

using PassWalkFactory = std::function<std::unique_ptr<PassWalk>(const PassState& from)>;

// Recognises that the end-of-pass states have become periodic (Brent's
// method: one saved state, moved to the current one at each power of two),
// then finds the cycle's best state, the first reached of equals, by
// replaying from the first state it saw, and lets the calibration run on to
// it. The replay can take hundreds of thousands of passes; it is spread over
// the calibration's own passes, a bounded share after each, so that the
// calibration still yields as often as ever. Memory: four states, and two
// walks while it replays.
class CycleWatch {
public:
    explicit CycleWatch(PassWalkFactory walkFrom);

    // Takes the state at the end of a pass; says true when the calibration
    // stands on the best state of a cycle and should end there.
    bool atBestOfCycle(const PassState& s);

    // Forgets everything: the next state starts a new watch.
    void reset() noexcept;

    // Most calibrations end within a few passes; the watch keeps only the
    // first state of those and does not look at the next ones. When this is
    // false, call skip() instead of atBestOfCycle().
    bool wantsState() const noexcept
    {
        return m_phase != Phase::Detect || m_seen == 0 || m_seen >= kQuietPasses;
    }
    void skip() noexcept { ++m_seen; }

    // Passes in the cycle, once one has been found.
    std::int32_t length() const noexcept { return m_length; }

    static constexpr std::int64_t kQuietPasses = 16;
    // Replay passes after each pass of the calibration: well under a
    // millisecond, against the calibration's own fraction of one.
    static constexpr std::int32_t kReplayShare = 1024;

private:
    bool restart(const PassState& s);
    void startReplay(const PassState& seenAt);
    bool replayOn(const PassState& s);

    enum class Phase : std::uint8_t { Detect, Replay, Settle };
    enum class Stage : std::uint8_t { Ahead, Meet, Survey };
    PassWalkFactory m_walkFrom;
    Phase m_phase = Phase::Detect;
    Stage m_stage = Stage::Ahead;
    std::int64_t m_seen = 0; // states since the origin, the origin included
    std::int64_t m_power = 1;
    std::int64_t m_done = 0; // replay passes in the current stage
    std::int32_t m_steps = 0;
    std::int32_t m_length = 0;
    bool m_holdsSeenAt = false;
    std::int64_t m_bestScore = INT64_MAX;
    std::unique_ptr<PassWalk> m_first;
    std::unique_ptr<PassWalk> m_ahead;
    // Each written before it is read; not cleared, as most calibrations end
    // before the watch needs them.
    PassState m_origin;
    PassState m_saved;
    PassState m_seenAt;
    PassState m_best;
};

} // namespace stromarix
