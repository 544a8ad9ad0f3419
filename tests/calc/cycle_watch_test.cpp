// The cycle watch on its own, fed made-up sequences of states with a known
// lead-in, cycle and best state in place of real passes.

#include "cycle_watch.h"

#include "named_cases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace stromarix;
using stromarix::testkit::caseName;

namespace {

using stromarix::testkit::PrintTo;

// A made-up calibration: the states 0, 1, 2, ... of a track follow each other
// and the last one leads back to the first state of the cycle. A state keeps
// its track and position where a real one keeps two volumes, and its score
// where a real one keeps a difference.
struct Track {
    std::int32_t id = 0;
    std::int32_t leadIn = 0;
    std::vector<std::int32_t> scores; // every state's, the lead-in's first
    std::int32_t failsAt = -1;        // a replayed pass from here fails

    std::int32_t size() const { return static_cast<std::int32_t>(scores.size()); }
    std::int32_t next(std::int32_t p) const { return p + 1 < size() ? p + 1 : leadIn; }
    PassState at(std::int32_t p) const
    {
        PassState s{};
        s[0] = id;
        s[1] = p;
        s[kVolumeCellCount + 3] = scores[static_cast<std::size_t>(p)];
        return s;
    }
};

// A track whose cycle states score 100 and up, except `best` (counted from
// the cycle's first state), which scores 1.
Track trackWith(std::int32_t id, std::int32_t leadIn, std::int32_t cycle, std::int32_t best)
{
    Track t{id, leadIn, {}};
    for (std::int32_t p = 0; p < leadIn + cycle; ++p)
        t.scores.push_back(100 + (p * 37) % 50);
    t.scores[static_cast<std::size_t>(leadIn + best)] = 1;
    return t;
}

class TrackWalk final : public PassWalk {
public:
    TrackWalk(const Track& track, const PassState& from, std::int64_t& passes)
        : m_track(track), m_state(from), m_passes(passes)
    {}
    const PassState& state() const noexcept override { return m_state; }
    bool pass() override
    {
        ++m_passes;
        if (m_state[1] == m_track.failsAt)
            return false;
        m_state = m_track.at(m_track.next(m_state[1]));
        return true;
    }

private:
    const Track& m_track;
    PassState m_state;
    std::int64_t& m_passes;
};

struct Outcome {
    bool ended = false;
    std::int64_t passes = 0;
    PassState state{};
    std::int32_t length = 0;
    std::int64_t mostReplayedInOnePass = 0;
    std::int64_t firstReplayingPass = 0;
};

// Runs the watch the way the calibration does, from position 0 of the first
// track, for at most maxPasses passes. At pass `switchAt` the sheet jumps to
// the second track's first state, as when the user types a new total.
Outcome watch(const std::vector<Track>& tracks, std::int64_t maxPasses, std::int64_t switchAt = -1)
{
    std::int64_t replayed = 0;
    CycleWatch w([&](const PassState& from) {
        const auto track = std::find_if(tracks.begin(), tracks.end(),
                                        [&](const Track& t) { return t.id == from[0]; });
        return std::make_unique<TrackWalk>(*track, from, replayed);
    });
    Outcome out;
    const Track* track = &tracks[0];
    std::int32_t p = 0;
    for (out.passes = 1; out.passes <= maxPasses; ++out.passes) {
        if (out.passes == switchAt) {
            track = &tracks[1];
            p = 0;
        }
        const PassState s = track->at(p);
        replayed = 0;
        if (!w.wantsState()) {
            w.skip();
        } else if (w.atBestOfCycle(s)) {
            out.ended = true;
            out.state = s;
            out.length = w.length();
            return out;
        }
        out.mostReplayedInOnePass = std::max(out.mostReplayedInOnePass, replayed);
        if (replayed > 0 && out.firstReplayingPass == 0)
            out.firstReplayingPass = out.passes;
        p = track->next(p);
    }
    return out;
}

// Brent's method sees the cycle within a few lengths of lead-in and cycle;
// the replay and the run to the best state add at most one of each.
std::int64_t passLimit(const Track& t)
{
    return 4 * std::int64_t{t.size()} + 64;
}

struct CycleCase {
    std::string name;
    std::int32_t leadIn;
    std::int32_t cycle;
    std::int32_t best;            // counted from the cycle's first state
    std::int32_t tie = -1;        // a later state of the cycle as good as the best
    std::int32_t leadInBest = -1; // a lead-in state better than any in the cycle
};

class CycleWatchFinds : public testing::TestWithParam<CycleCase> {};

TEST_P(CycleWatchFinds, TheCycleAndEndsOnItsFirstBestState)
{
    const CycleCase& c = GetParam();
    Track t = trackWith(1, c.leadIn, c.cycle, c.best);
    if (c.tie >= 0)
        t.scores[static_cast<std::size_t>(c.leadIn + c.tie)] = 1;
    if (c.leadInBest >= 0)
        t.scores[static_cast<std::size_t>(c.leadInBest)] = 0;

    const Outcome out = watch({t}, passLimit(t));
    ASSERT_TRUE(out.ended) << "no end within " << passLimit(t) << " passes";
    EXPECT_EQ(out.state, t.at(c.leadIn + c.best))
        << "ended on position " << out.state[1] << " after " << out.passes << " passes";
    EXPECT_EQ(out.length, c.cycle);
    // The replay is spread over the passes: at most two walks' share each.
    EXPECT_LE(out.mostReplayedInOnePass, 2 * CycleWatch::kReplayShare);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, CycleWatchFinds,
    testing::Values(CycleCase{"OneStateNoLeadIn", 0, 1, 0}, CycleCase{"TwoStatesNoLeadIn", 0, 2, 1},
                    CycleCase{"ShortLeadIn", 5, 3, 0},
                    CycleCase{"CycleFromTheQuietPassesOn", 16, 4, 3},
                    CycleCase{"LeadInLongerThanTheQuietPasses", 40, 7, 6},
                    CycleCase{"TieKeepsTheFirstReached", 12, 9, 2, 5},
                    CycleCase{"BetterStateInTheLeadInDoesNotCount", 20, 5, 3, -1, 7},
                    CycleCase{"CycleLongerThanLeadIn", 10, 1500, 1499},
                    CycleCase{"LongLeadInAndCycleOverManyShares", 3000, 2500, 1700, 2400}),
    caseName);

TEST(CycleWatch, NeverEndsWithoutACycle)
{
    const Track t = trackWith(1, 60000, 1, 0);
    EXPECT_FALSE(watch({t}, 50000).ended);
}

// A replay that fails where the calibration did not has not retraced it; the
// watch must not end on what such a replay found.
TEST(CycleWatch, ReplayFailingInTheCycleNeverEnds)
{
    Track t = trackWith(1, 30, 20, 4);
    t.failsAt = 30 + 11;
    EXPECT_FALSE(watch({t}, 20000).ended);
}

// Failing in the lead-in only: the watch starts again from where the
// calibration stands and still finds the best state.
TEST(CycleWatch, ReplayFailingInTheLeadInStartsAgainFromLater)
{
    Track t = trackWith(1, 30, 20, 4);
    t.failsAt = 3;
    const Outcome out = watch({t}, 20000);
    ASSERT_TRUE(out.ended);
    EXPECT_EQ(out.state, t.at(30 + 4));
    EXPECT_EQ(out.length, 20);
}

// A change typed by the user moves the calibration to another sequence at any
// moment: while the watch waits for a repeat, while it replays, or on the way
// to the best state. It must end on the new cycle's best state.
enum class Moment : std::uint8_t { FromStart, FromReplay, FromEnd };
struct ChangeCase {
    std::string name;
    Moment from; // counted from the first pass, the first replaying pass, or the end
    std::int64_t offset;
};

class CycleWatchAfterAChange : public testing::TestWithParam<ChangeCase> {};

TEST_P(CycleWatchAfterAChange, EndsOnTheNewCyclesBest)
{
    const ChangeCase& c = GetParam();
    const Track before = trackWith(1, 3000, 2500, 1700);
    const Track after = trackWith(2, 700, 1300, 200);
    const Outcome unchanged = watch({before}, passLimit(before));
    ASSERT_TRUE(unchanged.ended);
    ASSERT_GT(unchanged.passes - unchanged.firstReplayingPass, 100) << "no room to change";

    const std::int64_t anchor = c.from == Moment::FromStart    ? 0
                                : c.from == Moment::FromReplay ? unchanged.firstReplayingPass
                                                               : unchanged.passes;
    const std::int64_t switchAt = anchor + c.offset;
    const Outcome out = watch({before, after}, switchAt + 4 * passLimit(after), switchAt);
    ASSERT_TRUE(out.ended);
    EXPECT_EQ(out.state, after.at(700 + 200)) << "ended on track " << out.state[0];
    EXPECT_EQ(out.length, 1300);
}

INSTANTIATE_TEST_SUITE_P(Moments, CycleWatchAfterAChange,
                         testing::Values(ChangeCase{"InTheQuietPasses", Moment::FromStart, 3},
                                         ChangeCase{"WhileWaitingForARepeat", Moment::FromStart,
                                                    5000},
                                         ChangeCase{"AtTheFirstReplay", Moment::FromReplay, 0},
                                         ChangeCase{"WhileReplaying", Moment::FromReplay, 3},
                                         ChangeCase{"OnTheWayToTheBest", Moment::FromEnd, -50},
                                         ChangeCase{"OnTheLastPass", Moment::FromEnd, 0}),
                         caseName);

} // namespace
