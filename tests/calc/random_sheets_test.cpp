// Many seeded random sheets through the distribution and the calibration:
// every calibration ends (or fails with one of the two errors), the
// difference cells always agree with the volumes, and the library walks the
// same passes as the plain restatement.

#include "reference_calibration.h"

#include "named_cases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <span>
#include <string>

using namespace stromarix;
using namespace stromarix::testkit;

namespace {

using stromarix::testkit::PrintTo;

// Picks how make() shapes the arm totals. HandTyped gets the same totals there as Unbalanced; the
// tests set it apart by calling typeMovements() and by going on after a failed distribution.
enum class Kind { Balanced, Unbalanced, HandTyped, NegativeExits, Huge };

struct SheetFamily {
    const char* name;
    Kind kind;
    int sheets;
    std::uint64_t seed;
    int minStable; // enough sheets get through for the checks to mean something
};

constexpr std::int32_t kMaxPasses = 5000;

// Each sheet depends on the draws made before it, so adding, dropping or reordering a draw changes
// the later sheets of a family and can move its stable count against minStable.
class RandomSheets : public ::testing::TestWithParam<SheetFamily> {
protected:
    // Both ends are included, 0 and limit. A limit of -1 would make the divisor 0, so callers pass
    // 0 or more.
    std::int64_t upTo(std::int64_t limit)
    {
        return static_cast<std::int64_t>(m_rng() % static_cast<std::uint64_t>(limit + 1));
    }
    std::int64_t magnitude()
    {
        static constexpr std::array<std::int64_t, 4> kLimits{100, 10000, 100000, 1000000};
        return kLimits[m_rng() % kLimits.size()];
    }

    VolumeSheet make(Kind kind)
    {
        std::array<std::int64_t, 4> in{};
        std::array<std::int64_t, 4> out{};
        // Huge skips the draw inside magnitude() and may use the whole positive 32-bit range;
        // other kinds take one common limit for the eight totals of a sheet.
        const std::int64_t limit = kind == Kind::Huge ? INT32_MAX : magnitude();
        for (std::size_t a = 0; a < 4; ++a) {
            in[a] = upTo(limit);
            out[a] = upTo(limit);
        }
        if (kind == Kind::Balanced) {
            // Scale the exits to the entry total; the last takes the rest.
            const std::int64_t total = in[0] + in[1] + in[2] + in[3];
            // At least 1, or three exits of 0 would divide by zero below.
            const std::int64_t weights = std::max<std::int64_t>(1, out[0] + out[1] + out[2]);
            std::int64_t given = 0;
            for (std::size_t a = 0; a < 3; ++a) {
                // The divisor lies between weights and twice weights, so the three shares never
                // add up to more than total and the last exit can't go negative. With total 1000,
                // exits 100, 200, 100 and draws 0, 400, 100 the shares are 1000*100/400 = 250,
                // 1000*200/800 = 250 and 1000*100/500 = 200, which leaves 300 for the fourth.
                out[a] = total * out[a] / (weights + upTo(weights));
                given += out[a];
            }
            out[3] = total - given;
        }
        if (kind == Kind::NegativeExits || kind == Kind::Huge) {
            for (std::size_t a = 0; a < 4; ++a) {
                // About one exit in three turns negative, at full size for Huge and at a quarter
                // otherwise: 100 becomes -25. The next draw may still set it to 0, and entries can
                // turn negative too.
                if (m_rng() % 3 == 0)
                    out[a] = -out[a] / (kind == Kind::Huge ? 1 : 4);
                if (m_rng() % 5 == 0)
                    out[a] = 0;
                if (m_rng() % 6 == 0)
                    in[a] = -in[a];
            }
        }
        return sheetWithTotals(in, out);
    }

    // Movements overwritten by hand after the distribution, now and then
    // with a text that does not read.
    void typeMovements(VolumeSheet& s)
    {
        // One to twelve writes; a cell can be hit twice, and the later write stands.
        const int typed = 1 + static_cast<int>(m_rng() % 12);
        const std::int64_t limit = magnitude();
        for (int i = 0; i < typed; ++i) {
            // Arms lie five cells apart with their movements at offsets 1 to 3, so the third arm's
            // last movement is 2*5 + 1 + 2 = 13. The totals at offsets 0 and 4 are never touched.
            const Cell c =
                cellAt(static_cast<int>(m_rng() % 4) * 5 + 1 + static_cast<int>(m_rng() % 3));
            // One write in eight is lowered by half the limit, so with limit 100 it falls between
            // -50 and 50 and negative movements occur as well.
            if (m_rng() % 50 == 0)
                s.SetText(c, "1 000");
            else
                s.Write(c, upTo(limit) - (m_rng() % 8 == 0 ? limit / 2 : 0));
        }
    }

    std::mt19937_64 m_rng;
};

void expectDifferencesAgree(const VolumeSheet& s, const char* after)
{
    const auto expected = expectedDifferences(s);
    // Leaves only this helper, before the empty optional is read; the calling test carries on.
    ASSERT_TRUE(expected.has_value()) << "a volume does not read after " << after;
    EXPECT_EQ(differenceCells(s), *expected) << "after " << after;
}

TEST_P(RandomSheets, CalibrationEndsAndDifferencesAgree)
{
    const SheetFamily& f = GetParam();
    m_rng.seed(f.seed);
    int stable = 0, cycle = 0, bound = 0, conversion = 0, arithmetic = 0;

    for (int n = 0; n < f.sheets; ++n) {
        SCOPED_TRACE("sheet " + std::to_string(n));
        VolumeSheet s = make(f.kind);
        // Stays false when either call below throws.
        bool distributed = false;
        try {
            (void)BalanceWarning(s);
            Distribute(s);
            distributed = true;
            expectDifferencesAgree(s, "the distribution");
        } catch (const ConversionError&) {
            ++conversion;
        } catch (const ArithmeticError&) {
            ++arithmetic;
        }
        if (f.kind == Kind::HandTyped)
            typeMovements(s);
        // Without a distribution there is no start worth calibrating, except for HandTyped, whose
        // typed cells are calibrated over whatever the failed action left.
        if (!distributed && f.kind != Kind::HandTyped)
            continue;

        // Taken before Calibrate changes the sheet. It stays empty when a volume does not read;
        // Calibrate must then throw, or the assertion on start below fails.
        std::optional<RefState> start;
        if (expectedDifferences(s))
            start = stateOf(s);
        std::int32_t lastPass = 0;
        CalibrationHooks hooks;
        hooks.PassStarted = [&lastPass](std::int32_t p) { lastPass = p; };
        try {
            const CalibrationResult r = Calibrate(s, hooks, kMaxPasses);
            ASSERT_EQ(r.passes, lastPass);
            expectDifferencesAgree(s, "the calibration");
            ASSERT_TRUE(start.has_value());
            // The stored differences start at zero, whatever the cells hold.
            const RefRun run = runReference(*start, {}, r.passes);
            switch (r.end) {
            case CalibrationEnd::Stable:
                ++stable;
                // The reference must settle on the very same pass and in the same state, not
                // merely settle.
                EXPECT_EQ(run.stablePass, r.passes);
                EXPECT_EQ(run.states.back(), stateOf(s));
                break;
            case CalibrationEnd::Cycle:
                ++cycle;
                ASSERT_GT(run.cycleLength, 0);
                EXPECT_EQ(r.cycleLength, run.cycleLength);
                EXPECT_LT(run.cycleStart, r.passes);
                {
                    // Hides the counter of the same name, which is already raised above. The
                    // braces keep this variable out of the case labels that follow.
                    const std::span<const RefState> cycle = cycleOf(run);
                    EXPECT_NE(std::find(cycle.begin(), cycle.end(), stateOf(s)), cycle.end());
                    // Compares the imbalance rather than the state, so another state of the cycle
                    // that is equally good passes too.
                    EXPECT_EQ(imbalanceOf(stateOf(s)), imbalanceOf(firstBestOfCycle(run)));
                }
                break;
            case CalibrationEnd::Bound:
                ++bound;
                EXPECT_EQ(r.passes, kMaxPasses);
                break;
            // No Yield hook is set here, so nothing can ask for a stop.
            case CalibrationEnd::Stopped:
                ADD_FAILURE() << "stopped without being asked";
                break;
            }
        } catch (const ConversionError&) {
            // A HandTyped sheet can be counted twice, once for its distribution and once for its
            // calibration, so the five counts may exceed the number of sheets.
            ++conversion;
        } catch (const ArithmeticError&) {
            ++arithmetic;
        }
    }
    RecordProperty("stable", stable);
    RecordProperty("cycle", cycle);
    RecordProperty("bound", bound);
    RecordProperty("conversionErrors", conversion);
    RecordProperty("arithmeticErrors", arithmetic);
    EXPECT_GE(stable, f.minStable);
    std::printf("%s: %d stable, %d cycle, %d bound, %d conversion and %d arithmetic errors\n",
                f.name, stable, cycle, bound, conversion, arithmetic);
}

// How a calibration ended: its result, or the error and its message.
struct Outcome {
    // Both error forms contain the word "error", which the test below searches for to count them.
    std::string what;
    std::array<std::string, kCellCount> texts;
    bool operator==(const Outcome&) const = default;
};

// Takes the sheet by value, so two calls with the same sheet start alike. The cells are copied
// after an error as well, which brings partly written results into the comparison.
Outcome calibrated(VolumeSheet s, const CalibrationHooks& hooks)
{
    Outcome o;
    try {
        const CalibrationResult r = Calibrate(s, hooks, kMaxPasses);
        o.what = "end " + std::to_string(static_cast<int>(r.end)) + " after " +
                 std::to_string(r.passes) + " passes, cycle " + std::to_string(r.cycleLength);
    } catch (const ConversionError& e) {
        o.what = "conversion error in " + std::string(cellName(e.cell())) + ": " + e.what();
    } catch (const ArithmeticError& e) {
        o.what = std::string("arithmetic error: ") + e.what();
    }
    for (int i = 0; i < kCellCount; ++i)
        o.texts[static_cast<std::size_t>(i)] = s.Text(cellAt(i));
    return o;
}

// A watched calibration writes the sheet back and reads it anew at every
// Yield; an unwatched one only at its end. Both must end alike, errors and
// what they leave written included.
TEST_P(RandomSheets, WatchedAndUnwatchedCalibrationsEndAlike)
{
    const SheetFamily& f = GetParam();
    // Moves the seed away from those of the test above, so this one draws other sheets.
    m_rng.seed(f.seed + 1000);
    CalibrationHooks watched;
    // Returning true lets the calibration go on.
    watched.Yield = [] { return true; };
    int errors = 0;
    for (int n = 0; n < f.sheets; ++n) {
        SCOPED_TRACE("sheet " + std::to_string(n));
        VolumeSheet s = make(f.kind);
        try {
            Distribute(s);
        } catch (const std::runtime_error&) {
            if (f.kind != Kind::HandTyped)
                continue;
        }
        if (f.kind == Kind::HandTyped)
            typeMovements(s);
        const Outcome plain = calibrated(s, {});
        EXPECT_EQ(plain, calibrated(s, watched)) << plain.what;
        errors += plain.what.find("error") != std::string::npos ? 1 : 0;
    }
    std::printf("%s: %d of the calibrations ended in an error\n", f.name, errors);
}

// The last two numbers are the seed and the least number of stable ends: Balanced needs 380 of its
// 400 sheets, Huge only 30.
INSTANTIATE_TEST_SUITE_P(
    Calibrate, RandomSheets,
    ::testing::Values(SheetFamily{"Balanced", Kind::Balanced, 400, 11, 380},
                      SheetFamily{"Unbalanced", Kind::Unbalanced, 400, 12, 380},
                      SheetFamily{"HandTyped", Kind::HandTyped, 400, 13, 300},
                      SheetFamily{"NegativeExits", Kind::NegativeExits, 400, 14, 300},
                      SheetFamily{"Huge", Kind::Huge, 400, 15, 30}),
    caseName);

} // namespace
