// How a calibration ends besides the stop rule: on a cycle, at the pass
// bound, or when a Yield asks it to stop; and what a user's change during a
// Yield does to that.

#include "reference_calibration.h"

#include "named_cases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <span>
#include <string>
#include <vector>

using namespace stromarix;
using namespace stromarix::testkit;

namespace {

using stromarix::testkit::PrintTo;

using Totals = std::array<std::int64_t, 4>; // East, South, West, North

// Entry and exit totals that do not balance and whose movements, after the
// distribution, fall into a cycle of 1084 passes after 1488.
const Totals kCyclingIn{27367, 29258, 9941, 10702};
const Totals kCyclingOut{23984, 6756, 38562, 35743};
const Totals kUnevenIn{400, 300, 200, 100};
const Totals kUnevenOut{250, 250, 250, 250};

VolumeSheet distributed(const Totals& in, const Totals& out)
{
    VolumeSheet s = sheetWithTotals(in, out);
    Distribute(s);
    return s;
}

// The state the plain passes reach after `pass` passes, going round the
// cycle once the run has found one.
const RefState& stateAfter(const RefRun& run, int pass)
{
    const auto i = static_cast<std::size_t>(pass - 1);
    if (i < run.states.size())
        return run.states[i];
    const auto start = static_cast<std::size_t>(run.cycleStart);
    return run.states[start + (i - start) % static_cast<std::size_t>(run.cycleLength)];
}

// Checks that the sheet stands on a best state of the run's cycle.
void expectBestOfCycle(const VolumeSheet& s, const CalibrationResult& r, const RefRun& run)
{
    ASSERT_GT(run.cycleLength, 0) << "the plain passes found no cycle";
    EXPECT_EQ(r.end, CalibrationEnd::Cycle);
    EXPECT_EQ(r.cycleLength, run.cycleLength);

    const std::span<const RefState> cycle = cycleOf(run);
    const RefState end = stateOf(s);
    ASSERT_NE(std::find(cycle.begin(), cycle.end(), end), cycle.end())
        << "ended on a state outside the cycle";
    EXPECT_EQ(imbalanceOf(end), imbalanceOf(firstBestOfCycle(run)));
}

TEST(CalibrationEnd, CycleEndsOnItsBestState)
{
    VolumeSheet s = distributed(kCyclingIn, kCyclingOut);
    const RefRun run = runReference(stateOf(s), {}, 20000);
    ASSERT_FALSE(run.stablePass.has_value());

    const CalibrationResult r = Calibrate(s);
    expectBestOfCycle(s, r, run);
    EXPECT_GE(r.cycleLength, 40);
    EXPECT_LE(r.cycleLength, 1300);
    // The library walked the same passes: it stands where the plain passes
    // stand after as many passes.
    EXPECT_EQ(stateOf(s), stateAfter(run, r.passes));
    // Found within a few lengths of the cycle once in it: saved states at
    // powers of two reach the cycle by twice its start, then one length to
    // see it come back, one to survey it and at most one to reach the best.
    EXPECT_LE(r.passes, 2 * std::max(run.cycleStart + 1, run.cycleLength) + 3 * run.cycleLength);
}

// Of several best states the calibration keeps the first it reached.
TEST(CalibrationEnd, CycleKeepsTheFirstOfEqualBestStates)
{
    VolumeSheet s = distributed(kCyclingIn, kCyclingOut);
    const RefRun run = runReference(stateOf(s), {}, 20000);
    const CalibrationResult r = Calibrate(s);
    ASSERT_EQ(r.end, CalibrationEnd::Cycle);

    EXPECT_EQ(stateOf(s), firstBestOfCycle(run));
}

struct BoundCase {
    const char* name;
    Totals in, out;
    std::int32_t maxPasses;
    CalibrationEnd end;
    std::int32_t passes;
};

class PassBound : public ::testing::TestWithParam<BoundCase> {};

TEST_P(PassBound, EndsAfterTheLastAllowedPass)
{
    const BoundCase& c = GetParam();
    VolumeSheet s = distributed(c.in, c.out);
    const RefRun run = runReference(stateOf(s), {}, std::max(c.maxPasses, 1));
    std::int32_t started = 0;
    CalibrationHooks hooks;
    hooks.PassStarted = [&](std::int32_t p) { started = p; };

    const CalibrationResult r = Calibrate(s, hooks, c.maxPasses);
    EXPECT_EQ(r.end, c.end);
    EXPECT_EQ(r.passes, c.passes);
    EXPECT_EQ(started, c.passes);
    EXPECT_EQ(stateOf(s), stateAfter(run, r.passes));
}

INSTANTIATE_TEST_SUITE_P(
    CalibrationEnd, PassBound,
    ::testing::Values(
        BoundCase{"OnePass", kUnevenIn, kUnevenOut, 1, CalibrationEnd::Bound, 1},
        BoundCase{"BeforeStable", kUnevenIn, kUnevenOut, 6, CalibrationEnd::Bound, 6},
        // The stop rule wins over the bound in the same pass.
        BoundCase{"StableOnTheLastPass", kUnevenIn, kUnevenOut, 7, CalibrationEnd::Stable, 7},
        BoundCase{"WellAbove", kUnevenIn, kUnevenOut, 1000, CalibrationEnd::Stable, 7},
        BoundCase{"BeforeTheCycleIsSeen", kCyclingIn, kCyclingOut, 1500, CalibrationEnd::Bound,
                  1500},
        BoundCase{"ZeroMeansOnePass", kCyclingIn, kCyclingOut, 0, CalibrationEnd::Bound, 1}),
    caseName);

struct StopCase {
    const char* name;
    Totals in, out;
    int stopAt; // the Yield (1-based) that says false
};

class StopAtYield : public ::testing::TestWithParam<StopCase> {};

TEST_P(StopAtYield, EndsAtOnceKeepingWhatWasWritten)
{
    const StopCase& c = GetParam();
    // An undisturbed run, with the sheet as each Yield saw it.
    VolumeSheet free = distributed(c.in, c.out);
    std::vector<std::vector<std::string>> seen;
    CalibrationHooks watch;
    watch.Yield = [&] {
        seen.push_back(texts(free));
        return true;
    };
    (void)Calibrate(free, watch, 2000);
    ASSERT_GE(seen.size(), static_cast<std::size_t>(c.stopAt));

    VolumeSheet s = distributed(c.in, c.out);
    int yields = 0;
    CalibrationHooks hooks;
    hooks.Yield = [&] { return ++yields != c.stopAt; };
    const CalibrationResult r = Calibrate(s, hooks, 2000);
    EXPECT_EQ(r.end, CalibrationEnd::Stopped);
    EXPECT_EQ(r.passes, (c.stopAt + 3) / 4);
    EXPECT_EQ(yields, c.stopAt);
    EXPECT_EQ(texts(s), seen[static_cast<std::size_t>(c.stopAt - 1)]);
}

INSTANTIATE_TEST_SUITE_P(
    CalibrationEnd, StopAtYield,
    ::testing::Values(StopCase{"AfterExitHalfPass", kUnevenIn, kUnevenOut, 1},
                      StopCase{"AfterFirstUpdate", kUnevenIn, kUnevenOut, 2},
                      StopCase{"AfterEntryHalfPass", kUnevenIn, kUnevenOut, 3},
                      StopCase{"AfterSecondUpdate", kUnevenIn, kUnevenOut, 4},
                      StopCase{"SecondPass", kUnevenIn, kUnevenOut, 5},
                      StopCase{"LastYieldOfStableRun", kUnevenIn, kUnevenOut, 28},
                      // Deep in the cycle watch: seen, surveyed or settling.
                      StopCase{"WhileCycling", kCyclingIn, kCyclingOut, 4 * 1700 + 3}),
    caseName);

// A cell the user changes at the last Yield of a pass makes a new state: the
// calibration carries on from it as the plain passes do from the same state.
struct ChangeCase {
    const char* name;
    int pass; // the pass at whose last Yield the user types; from the end if negative
    Cell cell;
    std::int64_t value;
    CalibrationEnd end;
};

class UserChange : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(UserChange, MakesANewState)
{
    const ChangeCase& c = GetParam();
    VolumeSheet s = distributed(kCyclingIn, kCyclingOut);
    int pass = c.pass;
    if (pass < 0) {
        VolumeSheet undisturbed = s;
        pass += Calibrate(undisturbed).passes;
    }
    const RefRun before = runReference(stateOf(s), {}, 20000);

    // Watched at every step, or as a window watches: at the end of a pass
    // whose time has come, here every pass at which the time is looked at;
    // the user types at the last of those up to the case's pass.
    for (const bool timed : {false, true}) {
        SCOPED_TRACE(timed ? "timed" : "every step");
        constexpr int kStride = CalibrationHooks::kPassesPerClockRead;
        const int at = timed ? std::max(kStride, pass - pass % kStride) : pass;
        RefState changed = stateAfter(before, at);
        const std::array<std::int32_t, 8> stored = changed.d;
        changed.v[static_cast<std::size_t>(index(c.cell))] = static_cast<std::int32_t>(c.value);
        const RefRun after = runReference(changed, stored, 40000);

        VolumeSheet w = s;
        int yields = 0;
        CalibrationHooks hooks;
        hooks.Yield = [&] {
            if (++yields == (timed ? at / kStride : 4 * at))
                w.Write(c.cell, c.value);
            return true;
        };
        if (timed)
            hooks.YieldEvery = std::chrono::nanoseconds(1);
        const CalibrationResult r = Calibrate(w, hooks);
        EXPECT_EQ(r.end, c.end);
        if (after.stablePass) {
            EXPECT_EQ(r.end, CalibrationEnd::Stable);
            EXPECT_EQ(r.passes, at + *after.stablePass);
            EXPECT_EQ(stateOf(w), after.states.back());
        } else {
            expectBestOfCycle(w, r, after);
            EXPECT_EQ(stateOf(w), stateAfter(after, r.passes - at));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    CalibrationEnd, UserChange,
    ::testing::Values(
        ChangeCase{"EarlyMovement", 3, Cell::EastRight, 5000, CalibrationEnd::Cycle},
        // One movement knocked out of the cycle: this one then stabilises.
        ChangeCase{"MovementInTheCycle", 1600, Cell::SouthLeft, 1, CalibrationEnd::Stable},
        ChangeCase{"EntryBeforeTheCycleIsSeen", 3000, Cell::EastIn, 27368, CalibrationEnd::Cycle},
        // The cycle is seen at pass 3148; its replay runs over the next few.
        ChangeCase{"EntryWhileReplaying", 3150, Cell::EastIn, 27368, CalibrationEnd::Cycle},
        ChangeCase{"MovementWhileReplaying", 3150, Cell::SouthLeft, 1, CalibrationEnd::Stable},
        ChangeCase{"EntryOnTheWayToTheBest", -300, Cell::EastIn, 27368, CalibrationEnd::Cycle},
        ChangeCase{"EntryJustBeforeTheEnd", -1, Cell::WestIn, 9942, CalibrationEnd::Cycle},
        // Totals that balance: the calibration settles instead of cycling.
        ChangeCase{"ExitThatBalances", 3500, Cell::NorthOut, 35743 - (105045 - 77268),
                   CalibrationEnd::Stable}),
    caseName);

} // namespace
