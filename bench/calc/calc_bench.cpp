// Speed of the calculation core; the targets are in CMakeLists.txt.

#include "sheet_helpers.h"
#include "stromarix/calculation.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <random>
#include <vector>

using namespace stromarix;
using stromarix::testkit::sheetWithTotals;

namespace {

void BM_ReadUnchanged(benchmark::State& state)
{
    VolumeSheet s = sheetWithTotals({400, 300, 200, 100}, {250, 250, 250, 250});
    Distribute(s);
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.Read(cellAt(i)));
        i = i == kCellCount - 1 ? 0 : i + 1;
    }
}
BENCHMARK(BM_ReadUnchanged);

// Operands of every size and sign, in an order the branch predictor cannot
// learn: half of them random, a quarter of the size the calibration meets, an
// eighth exact halves of the 7, 6, 99 kind (the slow, exact path) and an
// eighth divided by a multiple of three.
std::vector<std::array<std::int32_t, 3>> scaleOperands()
{
    std::mt19937_64 rng(7);
    auto operand = [&rng] {
        const int bits = static_cast<int>(rng() % 31) + 1;
        const auto v = static_cast<std::int32_t>(rng() >> (64 - bits)) | 1;
        return (rng() & 1) != 0 ? -v : v;
    };
    auto upTo = [&rng](std::int32_t n) {
        return static_cast<std::int32_t>(rng() % static_cast<std::uint64_t>(n));
    };
    std::vector<std::array<std::int32_t, 3>> ops;
    for (int i = 0; i < 4096; ++i) {
        switch (rng() % 8) {
        case 0:
        case 1:
        case 2:
        case 3:
            ops.push_back({operand(), operand(), operand()});
            break;
        case 4:
        case 5:
            ops.push_back({upTo(50000), upTo(50000) + 1, upTo(20000)});
            break;
        case 6: {
            // t * (u * w) / (2 * u) = t * w / 2 with t, w and u odd
            const std::int32_t u = 2 * upTo(500) + 3;
            ops.push_back({2 * upTo(5000) + 1, 2 * u, u * (2 * upTo(500) + 1)});
            break;
        }
        default:
            ops.push_back({operand(), 3 * (upTo(1000) + 1), upTo(100000)});
        }
    }
    return ops;
}

void BM_ScaleCell(benchmark::State& state)
{
    const auto ops = scaleOperands();
    std::size_t i = 0;
    for (auto _ : state) {
        const auto& o = ops[i];
        benchmark::DoNotOptimize(ScaleCell(o[0], o[1], o[2]));
        i = (i + 1) & (ops.size() - 1);
    }
}
BENCHMARK(BM_ScaleCell);

// Copying a prepared sheet resets it without pausing the timer; the copy's
// cost is part of the figure.
void BM_DistributeCalibrate(benchmark::State& state)
{
    const VolumeSheet prepared = sheetWithTotals({400, 300, 200, 100}, {250, 250, 250, 250});
    std::int32_t passes = 0;
    for (auto _ : state) {
        VolumeSheet s = prepared;
        Distribute(s);
        passes = Calibrate(s).passes;
        benchmark::DoNotOptimize(s);
    }
    state.counters["passes"] = passes;
}
BENCHMARK(BM_DistributeCalibrate);

void BM_CyclingSheet(benchmark::State& state)
{
    const VolumeSheet prepared =
        sheetWithTotals({27367, 29258, 9941, 10702}, {23984, 6756, 38562, 35743});
    CalibrationResult r;
    for (auto _ : state) {
        VolumeSheet s = prepared;
        Distribute(s);
        r = Calibrate(s);
        benchmark::DoNotOptimize(s);
    }
    state.counters["passes"] = r.passes;
    state.counters["cycle"] = r.cycleLength;
}
BENCHMARK(BM_CyclingSheet)->Unit(benchmark::kMillisecond);

// The longest stretch without a Yield, on a sheet whose cycle is found after
// 140,000 passes: the window answers no sooner than that (target 50 ms).
void BM_LongestYieldGap(benchmark::State& state)
{
    const VolumeSheet prepared =
        sheetWithTotals({629394, 387331, 634789, 348523}, {563034, 558214, 417154, 774832});
    CalibrationResult r;
    std::chrono::steady_clock::duration longest{};
    for (auto _ : state) {
        VolumeSheet s = prepared;
        Distribute(s);
        auto last = std::chrono::steady_clock::now();
        CalibrationHooks hooks;
        hooks.Yield = [&] {
            const auto now = std::chrono::steady_clock::now();
            longest = std::max(longest, now - last);
            last = now;
            return true;
        };
        r = Calibrate(s, hooks);
        benchmark::DoNotOptimize(s);
    }
    state.counters["passes"] = r.passes;
    state.counters["cycle"] = r.cycleLength;
    state.counters["longest_gap_ms"] = std::chrono::duration<double, std::milli>(longest).count();
}
BENCHMARK(BM_LongestYieldGap)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
