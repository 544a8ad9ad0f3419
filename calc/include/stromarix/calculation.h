#pragma once

// The calculations on a volume sheet: balance differences, distribution and
// calibration. Every step reads the cells it needs afresh and writes its
// result at once, so a later step sees what an earlier one wrote. An error
// (ConversionError, ArithmeticError) ends the action where it stands; what was
// written stays written.

#include "stromarix/volume_sheet.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace stromarix {

// Recomputes the eight difference cells from the twenty volume cells.
void UpdateDifferences(VolumeSheet& sheet);

// The warning text when total entry and total exit differ; reads only.
std::optional<std::string> BalanceWarning(const VolumeSheet& sheet);

// First estimate: each entry split over the other arms in proportion to
// their exits; ends with UpdateDifferences.
void Distribute(VolumeSheet& sheet);

struct CalibrationHooks {
    // Called at the start of every pass with its number, 1 for the first.
    std::function<void(std::int32_t pass)> PassStarted;
    // Called four times a pass so that a window can handle pending events;
    // the sheet then holds what the pass has written so far, and what the
    // hook changes in it counts from there on. Returning false asks the
    // calibration to stop at once (the window is closing); the sheet keeps
    // what has been written so far, and is not touched again.
    std::function<bool()> Yield;
    // When set, Yield is called only at the end of a pass, and only once this
    // much time has passed since the last Yield returned: a window needs to
    // handle its events a thousand times a second, not a million. The time
    // is looked at after every kPassesPerClockRead passes.
    std::chrono::nanoseconds YieldEvery{0};
    static constexpr int kPassesPerClockRead = 4;
};

enum class CalibrationEnd : std::uint8_t {
    Stable,  // one pass left the eight differences as the pass before
    Cycle,   // the movements came back to an earlier state; best state kept
    Bound,   // the pass limit was reached
    Stopped, // a Yield hook asked to stop
};

struct CalibrationResult {
    CalibrationEnd end = CalibrationEnd::Stable;
    std::int32_t passes = 0;      // number of the last pass run
    std::int32_t cycleLength = 0; // passes in the cycle, for CalibrationEnd::Cycle
};

inline constexpr std::int32_t kDefaultMaxPasses = 1000000;

// Balances the movements pass by pass until the differences repeat. Besides
// that stop rule it ends when the twenty volumes fall into a cycle (on the
// state of the cycle with the smallest total absolute difference) and after
// maxPasses passes at the latest.
CalibrationResult Calibrate(VolumeSheet& sheet, const CalibrationHooks& hooks = {},
                            std::int32_t maxPasses = kDefaultMaxPasses);

} // namespace stromarix
