#pragma once

// What happens to one row: the window's actions on a sheet of its own, and
// the output line with the results in their columns.

#include "csv_io.h"

#include <stromarix/calculation.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace stromarix::batch {

struct RowOptions {
    bool distributeOnly = false;
    std::int32_t maxPasses = kDefaultMaxPasses;
};

enum class RowEnd : std::uint8_t { Stable, Cycle, Bound, Distributed, Error };
std::string_view endName(RowEnd end) noexcept;

// Where each output column takes its value from.
struct OutputColumn {
    enum class Kind : std::uint8_t { Input, Cell, Passes, Ended, Message };
    Kind kind = Kind::Input;
    Cell cell = Cell::EastIn; // for Kind::Cell
    int input = -1;           // the input column it replaces, or -1 when added
};

// The input's columns matched to the sheet, and the output's columns.
class Layout {
public:
    // Fails with a message that says what to fix (a missing or doubled column).
    static Layout fromHeader(const std::vector<std::string>& header, std::string& error);

    std::size_t inputColumns() const noexcept { return m_inputColumns; }
    // The input column of a cell, or -1.
    int column(Cell c) const noexcept { return m_column[static_cast<std::size_t>(index(c))]; }
    const std::vector<OutputColumn>& output() const noexcept { return m_output; }
    const std::vector<std::string>& outputHeader() const noexcept { return m_outputHeader; }

private:
    std::size_t m_inputColumns = 0;
    std::array<int, kCellCount> m_column{};
    std::vector<OutputColumn> m_output;
    std::vector<std::string> m_outputHeader;
};

struct RowResult {
    RowEnd end = RowEnd::Error;
    bool warning = false; // the totals differ
};

// Runs the row's actions and appends its output line (ended by `lineEnd`).
RowResult processRow(const CsvRecord& record, const Layout& layout, const RowOptions& options,
                     char separator, std::string_view lineEnd, std::string& out);

} // namespace stromarix::batch
