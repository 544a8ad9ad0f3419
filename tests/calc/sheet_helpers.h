#pragma once

// Small helpers shared by the calculation tests, the fuzzer and the long x87
// run. The expected differences are worked out here without the library's own
// tables, so a wrong table in the library cannot hide behind the same table in
// the test.

#include "stromarix/calculation.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace stromarix::testkit {

// Where each arm's right, straight and left movements go (arms E, S, W, N).
inline constexpr std::array<std::array<int, 3>, 4> kDestinationOf{{
    {3, 2, 1}, // East: right to North, straight to West, left to South
    {0, 3, 2}, // South: East, North, West
    {1, 0, 3}, // West: South, East, North
    {2, 1, 0}, // North: West, South, East
}};

inline std::int32_t wrap32(std::int64_t v)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
}

// The eight differences of twenty volume values, in cell order (EastInDiff,
// EastOutDiff, SouthInDiff, ...), summed in 64 bits and then wrapped to 32.
inline std::array<std::int32_t, 8> differencesOf(const std::array<std::int32_t, 20>& v)
{
    std::array<std::int64_t, 4> leaving{};
    std::array<std::int64_t, 4> arriving{};
    for (std::size_t arm = 0; arm < 4; ++arm)
        for (std::size_t m = 0; m < 3; ++m) {
            const std::int64_t x = v[arm * 5 + 1 + m];
            leaving[arm] += x;
            arriving[static_cast<std::size_t>(kDestinationOf[arm][m])] += x;
        }
    std::array<std::int32_t, 8> d{};
    for (std::size_t arm = 0; arm < 4; ++arm) {
        d[arm * 2] = wrap32(v[arm * 5] - leaving[arm]);
        d[arm * 2 + 1] = wrap32(arriving[arm] - v[arm * 5 + 4]);
    }
    return d;
}

// The differences of the sheet's volumes, or nothing when a volume cell does
// not read.
inline std::optional<std::array<std::int32_t, 8>> expectedDifferences(const VolumeSheet& sheet)
{
    std::array<std::int32_t, 20> v{};
    for (int i = 0; i < kVolumeCellCount; ++i)
        if (!sheet.TryRead(cellAt(i), v[static_cast<std::size_t>(i)]))
            return std::nullopt;
    return differencesOf(v);
}

// The eight difference cells as they stand, in cell order.
inline std::array<std::int32_t, 8> differenceCells(const VolumeSheet& sheet)
{
    std::array<std::int32_t, 8> d{};
    for (std::size_t i = 0; i < 8; ++i)
        d[i] = sheet.Read(differenceAt(i));
    return d;
}

// Texts of all cells, to compare the sheet as it stood at some moment.
inline std::vector<std::string> texts(const VolumeSheet& sheet)
{
    std::vector<std::string> t;
    for (int i = 0; i < kCellCount; ++i)
        t.push_back(sheet.Text(cellAt(i)));
    return t;
}

// A sheet with the given entry and exit totals (arms E, S, W, N).
inline VolumeSheet sheetWithTotals(const std::array<std::int64_t, 4>& in,
                                   const std::array<std::int64_t, 4>& out)
{
    VolumeSheet s;
    for (Arm a : kArms) {
        s.Write(inCell(a), in[static_cast<std::size_t>(a)]);
        s.Write(outCell(a), out[static_cast<std::size_t>(a)]);
    }
    return s;
}

// The i-th of the twelve movement cells in sheet order (East right ... North
// left), worked out here rather than taken from the library.
inline Cell movementCell(std::size_t i)
{
    return cellAt(static_cast<int>(i / 3 * 5 + 1 + i % 3));
}

// Gives the eight difference cells the text "old", so that a test sees which
// of them a step writes.
inline void markDifferencesOld(VolumeSheet& s)
{
    for (int i = kVolumeCellCount; i < kCellCount; ++i)
        s.SetText(cellAt(i), "old");
}

// Twelve movements in sheet order.
inline void setMovements(VolumeSheet& s, const std::array<std::int64_t, 12>& m)
{
    for (std::size_t i = 0; i < 12; ++i)
        s.Write(movementCell(i), m[i]);
}

} // namespace stromarix::testkit
