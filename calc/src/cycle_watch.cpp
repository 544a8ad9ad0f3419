#include "cycle_watch.h"

#include <cstdlib>
#include <utility>

namespace stromarix {

std::int64_t Imbalance(const PassState& state) noexcept
{
    std::int64_t total = 0;
    for (int i = kVolumeCellCount; i < kCellCount; ++i)
        total += std::llabs(state[static_cast<std::size_t>(i)]);
    return total;
}

CycleWatch::CycleWatch(PassWalkFactory walkFrom) : m_walkFrom(std::move(walkFrom)) {}

bool CycleWatch::atBestOfCycle(const PassState& s)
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

void CycleWatch::reset() noexcept
{
    m_phase = Phase::Detect;
    m_seen = 0;
    m_first.reset();
    m_ahead.reset();
}

bool CycleWatch::restart(const PassState& s)
{
    reset();
    return atBestOfCycle(s);
}

// From the origin, a replay one cycle length ahead meets the plain one
// where the cycle begins; one more length from there visits each of its
// states in the order first reached. The cycle must hold the state at
// which it was seen, or the replay did not retrace the calibration.
void CycleWatch::startReplay(const PassState& seenAt)
{
    m_phase = Phase::Replay;
    m_stage = Stage::Ahead;
    m_seenAt = seenAt;
    m_first = m_walkFrom(m_origin);
    m_ahead = m_walkFrom(m_origin);
    m_done = 0;
    m_holdsSeenAt = false;
    m_bestScore = INT64_MAX;
}

// Takes the replay up to kReplayShare passes further; at its end, the
// calibration (now at s) settles on the best state.
bool CycleWatch::replayOn(const PassState& s)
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
            const std::int64_t score = Imbalance(m_first->state());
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

} // namespace stromarix
