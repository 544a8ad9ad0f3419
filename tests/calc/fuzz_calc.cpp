// libFuzzer target: arbitrary texts in the twenty volume cells, then the
// warning, the distribution and the calibration. Errors of the two known kinds
// are fine; a crash, a sanitizer report, a calibration without a proper end or
// differences that disagree with the movements are not.

#include "sheet_helpers.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace stromarix;
using namespace stromarix::testkit;

namespace {

constexpr std::int32_t kMaxPasses = 10000;

void check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "calc_fuzz: %s\n", what);
        std::abort();
    }
}

void checkDifferences(const VolumeSheet& sheet)
{
    const auto expected = expectedDifferences(sheet);
    check(expected.has_value(), "a volume cell does not read after an error-free action");
    check(*expected == differenceCells(sheet), "difference cells disagree with the volumes");
}

// How a calibration ended, and the sheet it left, as text.
std::string outcome(VolumeSheet sheet, const CalibrationHooks& hooks)
{
    std::string o;
    try {
        const CalibrationResult r = Calibrate(sheet, hooks, kMaxPasses);
        o = std::to_string(static_cast<int>(r.end)) + " " + std::to_string(r.passes) + " " +
            std::to_string(r.cycleLength);
    } catch (const ConversionError& e) {
        o = std::string(cellName(e.cell())) + e.what();
    } catch (const ArithmeticError& e) {
        o = e.what();
    }
    for (int i = 0; i < kCellCount; ++i)
        o += "|" + sheet.Text(cellAt(i));
    return o;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Texts separated by newlines fill the volume cells in sheet order; cells
    // without a text keep "0".
    VolumeSheet sheet;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::size_t start = 0;
    for (int i = 0; i < kVolumeCellCount && start <= input.size(); ++i) {
        std::size_t end = input.find('\n', start);
        if (end == std::string_view::npos)
            end = input.size();
        sheet.SetText(cellAt(i), input.substr(start, end - start));
        start = end + 1;
    }

    try {
        (void)BalanceWarning(sheet);
    } catch (const ConversionError&) {
    }

    try {
        Distribute(sheet);
        checkDifferences(sheet);
    } catch (const ConversionError&) {
    } catch (const ArithmeticError&) {
    }

    // A watched calibration hands its numbers to the sheet and takes them
    // back at every Yield; it must end exactly as the unwatched one does.
    {
        CalibrationHooks watched;
        watched.Yield = [] { return true; };
        check(outcome(sheet, {}) == outcome(sheet, watched),
              "watched and unwatched calibrations end differently");
    }

    try {
        std::int32_t lastPass = 0;
        CalibrationHooks hooks;
        hooks.PassStarted = [&lastPass](std::int32_t pass) {
            check(pass == lastPass + 1, "passes not counted one by one");
            lastPass = pass;
        };
        hooks.Yield = [] { return true; };
        const CalibrationResult r = Calibrate(sheet, hooks, kMaxPasses);
        check(r.passes == lastPass && r.passes >= 1 && r.passes <= kMaxPasses,
              "pass count out of range");
        switch (r.end) {
        case CalibrationEnd::Stable:
            check(r.cycleLength == 0, "cycle length on a stable end");
            break;
        case CalibrationEnd::Cycle:
            check(r.cycleLength >= 1 && r.cycleLength < r.passes, "cycle length out of range");
            break;
        case CalibrationEnd::Bound:
            check(r.passes == kMaxPasses, "bound reached before the limit");
            break;
        case CalibrationEnd::Stopped:
            check(false, "stopped although no hook asked for it");
            break;
        default:
            check(false, "no valid end");
        }
        checkDifferences(sheet);
    } catch (const ConversionError&) {
    } catch (const ArithmeticError&) {
    }
    return 0;
}
