#pragma once

// The calibration's working copy of a sheet: numbers only, no texts. The
// passes run here and hand their result back to the volume sheet at the end,
// or whenever a window looks, so that a pass costs the arithmetic and
// nothing else.

#include "stromarix/volume_sheet.h"

#include <array>
#include <cstdint>

namespace stromarix {

// Thrown by ValueSheet::Read for a cell that does not read as a 32-bit
// integer; the volume sheet makes the real ConversionError, which quotes the
// cell's text.
struct UnreadableCell {
    Cell cell;
};

class ValueSheet {
public:
    ValueSheet() = default;

    // The values of `sheet`; cells whose text does not read stay unreadable.
    explicit ValueSheet(const VolumeSheet& sheet) noexcept
    {
        for (int i = 0; i < kCellCount; ++i) {
            std::int32_t v = 0;
            if (!sheet.TryRead(cellAt(i), v))
                m_unreadable |= 1u << i;
            m_value[static_cast<std::size_t>(i)] = v;
        }
    }

    std::int32_t Read(Cell c) const
    {
        if ((m_unreadable >> index(c) & 1u) != 0) [[unlikely]]
            throw UnreadableCell{c};
        return static_cast<std::int32_t>(m_value[static_cast<std::size_t>(index(c))]);
    }
    bool TryRead(Cell c, std::int32_t& value) const noexcept
    {
        value = static_cast<std::int32_t>(m_value[static_cast<std::size_t>(index(c))]);
        return (m_unreadable >> index(c) & 1u) == 0;
    }

    // Whether every cell in `mask` (bit i for the cell at i) reads.
    bool Readable(std::uint32_t mask) const noexcept { return (m_unreadable & mask) == 0; }
    // The value of a cell that reads, without asking.
    std::int32_t Value(Cell c) const noexcept
    {
        return static_cast<std::int32_t>(m_value[static_cast<std::size_t>(index(c))]);
    }

    // Like VolumeSheet::Write: a value beyond 32 bits is kept and fails on
    // the next Read.
    void Write(Cell c, std::int64_t value) noexcept
    {
        const auto i = static_cast<unsigned>(index(c));
        m_value[i] = value;
        const bool fits = value >= INT32_MIN && value <= INT32_MAX;
        m_unreadable = (m_unreadable & ~(1u << i)) | (fits ? 0u : 1u << i);
        m_written |= 1u << i;
    }

    // Writes every cell written here into `sheet`, as the passes would have.
    void WriteBack(VolumeSheet& sheet) const
    {
        for (int i = 0; i < kCellCount; ++i)
            if ((m_written >> i & 1u) != 0)
                sheet.Write(cellAt(i), m_value[static_cast<std::size_t>(i)]);
    }
    // The same, after which the two agree and nothing is left to write back.
    void HandOver(VolumeSheet& sheet)
    {
        WriteBack(sheet);
        m_written = 0;
    }

    static constexpr std::uint32_t kVolumes = (1u << kVolumeCellCount) - 1;
    static constexpr std::uint32_t kAllCells = (1u << kCellCount) - 1;

private:
    std::array<std::int64_t, kCellCount> m_value{};
    std::uint32_t m_unreadable = 0;
    std::uint32_t m_written = 0;
};

} // namespace stromarix
