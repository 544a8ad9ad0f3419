#pragma once

// The input's columns matched to the sheet's cells, shares and counts by
// name, and the output's columns: the input's, then the results it lacks.

#include <stromarix/volume_sheet.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace stromarix::batch {

inline constexpr std::string_view kShareSuffix = "Share";
inline constexpr std::string_view kCountSuffix = "Count";
inline constexpr std::string_view kGehSuffix = "GEH";

// A column name without the blanks around it.
std::string_view trimmed(std::string_view s) noexcept;

// "EastRightShare" and the like.
std::string columnName(Cell c, std::string_view suffix);

// Where each output column takes its value from.
struct OutputColumn {
    enum class Kind : std::uint8_t { Input, Cell, Passes, Ended, Message, Start, Geh, GehUnder5 };
    Kind kind = Kind::Input;
    Cell cell = Cell::EastIn; // for Kind::Cell, and the movement for Kind::Geh
    int input = -1;           // the input column it replaces, or -1 when added
    // For Kind::Input: this and the following columns that carry the input's
    // next columns in order, which a plain record copies in one go.
    std::size_t run = 1;
};

// What the options add to the columns.
struct LayoutOptions {
    bool startColumn = false;     // "startedFrom": how each arm began
    std::vector<std::string> key; // the columns a file of counts is joined by
    // --counts: the input's header is followed by the twelve count columns
    // the join adds to every row (joinedCountNames()).
    bool joinedCounts = false;
};

// The input's columns matched to the sheet, and the output's columns.
class Layout {
public:
    // Fails with a message that says what to fix (a missing or doubled column).
    static Layout fromHeader(const std::vector<std::string>& header, std::string& error,
                             const LayoutOptions& options = {});

    // Columns whose names are a known column's but for case or one letter
    // ("eastrightshare", "EastRigthCount"): carried through, with a warning.
    const std::vector<std::string>& warnings() const noexcept { return m_warnings; }

    // The input columns of the key, in the order given.
    const std::vector<int>& keyColumns() const noexcept { return m_key; }

    std::size_t inputColumns() const noexcept { return m_inputColumns; }
    // The input column of a cell, or -1.
    int column(Cell c) const noexcept { return m_column[static_cast<std::size_t>(index(c))]; }
    // The input columns of the shares and counts of the twelve movements (in
    // sheet order), or -1.
    int shareColumn(std::size_t movement) const noexcept { return m_share[movement]; }
    int countColumn(std::size_t movement) const noexcept { return m_count[movement]; }
    bool hasMovements() const noexcept { return m_hasMovements; }
    bool hasShares() const noexcept { return m_hasShares; }
    bool hasCounts() const noexcept { return m_hasCounts; }
    // The output says how each arm began ("startedFrom").
    bool hasStartColumn() const noexcept { return m_hasStart; }
    const std::vector<OutputColumn>& output() const noexcept { return m_output; }
    const std::vector<std::string>& outputHeader() const noexcept { return m_outputHeader; }

private:
    struct ResultColumns;

    // Each header column to the cell, share, count or result it names; a
    // doubled name fails.
    bool matchColumns(const std::vector<std::string>& header, ResultColumns& found,
                      std::string& error);
    // Where the column of that name goes, or nullptr for one carried through.
    int* slotFor(std::string_view name, ResultColumns& found);
    bool findKey(const std::vector<std::string>& header, const std::vector<std::string>& key,
                 std::string& error);
    // The output: the input's columns, then the results the input lacks.
    void layOutInputs(const std::vector<std::string>& header);
    void layOutResults(const ResultColumns& found, bool startColumn);
    void addOutput(OutputColumn::Kind kind, Cell cell, std::string_view name, int input);
    void joinInputRuns();

    std::size_t m_inputColumns = 0;
    std::array<int, kCellCount> m_column{};
    std::array<int, 12> m_share{};
    std::array<int, 12> m_count{};
    bool m_hasMovements = false;
    bool m_hasShares = false;
    bool m_hasCounts = false;
    bool m_hasStart = false;
    std::vector<int> m_key;
    std::vector<std::string> m_warnings;
    std::vector<OutputColumn> m_output;
    std::vector<std::string> m_outputHeader;
};

} // namespace stromarix::batch
