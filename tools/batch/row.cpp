/*
 * Matches a CSV header to the cells of a sheet and turns each record into one output line.
 * Layout::fromHeader comes first: it notes where each cell stands in the input and what fills each
 * output column. processRow then loads a record into a fresh sheet through that layout,
 * distributes and calibrates, and walks the output columns to append the line. Conversion and
 * arithmetic errors end up as text in the row's message column, so one bad row does not end the
 * run.
 */
#include "row.h"

#include <algorithm>
#include <charconv>

namespace stromarix::batch {

namespace {

// The columns a header must have, in the order in which the error message lists them.
constexpr std::array<Cell, 8> kTotals{Cell::EastIn,  Cell::SouthIn,  Cell::WestIn,  Cell::NorthIn,
                                      Cell::EastOut, Cell::SouthOut, Cell::WestOut, Cell::NorthOut};

// Used both to recognise these columns in the input and to title them when they are added.
constexpr std::string_view kPasses = "passes";
constexpr std::string_view kEnded = "ended";
constexpr std::string_view kMessage = "message";

// Strips spaces only, not tabs. The result points into the argument, which must outlive it.
std::string_view trimmed(std::string_view s) noexcept
{
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

std::string lineLabel(std::int64_t line)
{
    return "line " + std::to_string(line) + ": ";
}

} // namespace

std::string_view endName(RowEnd end) noexcept
{
    // No default case, so that compilers can warn about an enumerator left out; the return below
    // also serves values outside the enumeration.
    switch (end) {
    case RowEnd::Stable:
        return "stable";
    case RowEnd::Cycle:
        return "cycle";
    case RowEnd::Bound:
        return "bound";
    case RowEnd::Distributed:
        return "distributed";
    case RowEnd::Error:
        break;
    }
    return "error";
}

// On failure sets `error` and returns an empty layout. On success `error` is left untouched, so
// the caller must pass it in empty.
Layout Layout::fromHeader(const std::vector<std::string>& header, std::string& error)
{
    Layout layout;
    layout.m_inputColumns = header.size();
    // -1 marks a cell without a column; the array's own zeros would mean the first column.
    layout.m_column.fill(-1);
    std::array<int, 3> extra{-1, -1, -1}; // passes, ended, message

    for (std::size_t i = 0; i < header.size(); ++i) {
        const std::string_view name = trimmed(header[i]);
        const int col = static_cast<int>(i);
        int* slot = nullptr;
        if (const std::optional<Cell> cell = cellFromName(name))
            slot = &layout.m_column[static_cast<std::size_t>(index(*cell))];
        else if (name == kPasses)
            slot = &extra[0];
        else if (name == kEnded)
            slot = &extra[1];
        else if (name == kMessage)
            slot = &extra[2];
        // A name not known here is carried through, and may appear more than once.
        if (slot == nullptr)
            continue;
        if (*slot >= 0) {
            error = "the column " + std::string(name) + " appears twice in the header row";
            return {};
        }
        *slot = col;
    }

    // Gathers all missing names, so that the user can mend the header in one go.
    std::string missing;
    for (Cell c : kTotals) {
        if (layout.column(c) < 0)
            missing += (missing.empty() ? "" : ", ") + std::string(cellName(c));
    }
    if (!missing.empty()) {
        std::string required;
        for (std::size_t i = 0; i < kTotals.size(); ++i)
            required += std::string(i == 0                    ? ""
                                    : i + 1 == kTotals.size() ? " and "
                                                              : ", ") +
                        std::string(cellName(kTotals[i]));
        error = "the header row lacks the column(s) " + missing + "; it must name " + required +
                ", separated by ',' or ';'";
        return {};
    }

    // Each input column starts as a plain copy at its own index, which lets `add` replace it by
    // that index.
    layout.m_output.resize(header.size());
    layout.m_outputHeader = header;
    for (std::size_t i = 0; i < header.size(); ++i)
        layout.m_output[i].input = static_cast<int>(i);
    // A column already in the input is overwritten in place and keeps its header text; others go
    // at the end. With eight totals and "passes" at index 8, "passes" stays there and the first
    // added column gets index 9.
    auto add = [&layout](OutputColumn::Kind kind, Cell cell, std::string_view name, int input) {
        OutputColumn out;
        out.kind = kind;
        out.cell = cell;
        out.input = input;
        if (input >= 0) {
            layout.m_output[static_cast<std::size_t>(input)] = out;
        } else {
            layout.m_output.push_back(out);
            layout.m_outputHeader.emplace_back(name);
        }
    };
    for (Cell c : movementCells())
        add(OutputColumn::Kind::Cell, c, cellName(c), layout.column(c));
    // The cells from kVolumeCellCount on are results: processRow writes them but does not read
    // them from the record.
    for (int i = kVolumeCellCount; i < kCellCount; ++i)
        add(OutputColumn::Kind::Cell, cellAt(i), cellName(cellAt(i)), layout.column(cellAt(i)));
    // EastIn is only a filler here; processRow looks at the cell for Kind::Cell alone.
    add(OutputColumn::Kind::Passes, Cell::EastIn, kPasses, extra[0]);
    add(OutputColumn::Kind::Ended, Cell::EastIn, kEnded, extra[1]);
    add(OutputColumn::Kind::Message, Cell::EastIn, kMessage, extra[2]);
    return layout;
}

// Appends a line whatever happens to the row, with as many columns as the output header, so the
// file stays rectangular. `out` is not cleared, so several rows can be gathered in it.
RowResult processRow(const CsvRecord& record, const Layout& layout, const RowOptions& options,
                     char separator, std::string_view lineEnd, std::string& out)
{
    RowResult result;
    std::string error;
    std::optional<std::string> warning;
    std::optional<std::int32_t> passes;
    VolumeSheet sheet;
    bool calculated = false;

    if (record.problem != CsvProblem::None) {
        error = lineLabel(record.line) + std::string(describe(record.problem));
    } else if (record.fields.size() != layout.inputColumns()) {
        error = lineLabel(record.line) + std::to_string(record.fields.size()) +
                " fields where the header row has " + std::to_string(layout.inputColumns());
    } else {
        // Set before the calculation: if that fails halfway, the cell columns show the sheet as it
        // then stands, not the input.
        calculated = true;
        for (int i = 0; i < kVolumeCellCount; ++i) {
            const int col = layout.column(cellAt(i));
            if (col >= 0)
                sheet.SetText(cellAt(i), record.fields[static_cast<std::size_t>(col)]);
        }
        // Any movement value given means the row brings its own starting point.
        const bool typed = std::ranges::any_of(movementCells(), [&](Cell c) {
            const int col = layout.column(c);
            return col >= 0 && !record.fields[static_cast<std::size_t>(col)].empty();
        });
        // Declared outside the try so that a failure can still report the pass it happened in: an
        // error during the third pass gives 3, one before calibration gives 0.
        std::int32_t started = 0;
        try {
            // Taken before Distribute and Calibrate work on the sheet. If one of them fails,
            // result.warning stays set although the message column shows the error.
            warning = BalanceWarning(sheet);
            result.warning = warning.has_value();
            if (options.distributeOnly) {
                Distribute(sheet);
                result.end = RowEnd::Distributed;
                passes = 0;
            } else {
                if (!typed)
                    Distribute(sheet);
                CalibrationHooks hooks;
                hooks.PassStarted = [&started](std::int32_t n) { started = n; };
                const CalibrationResult r = Calibrate(sheet, hooks, options.maxPasses);
                passes = r.passes;
                result.end = r.end == CalibrationEnd::Cycle   ? RowEnd::Cycle
                             : r.end == CalibrationEnd::Bound ? RowEnd::Bound
                                                              : RowEnd::Stable;
            }
        } catch (const ConversionError& e) {
            error = lineLabel(record.line) + std::string(cellName(e.cell())) + ": " + e.what();
        } catch (const ArithmeticError& e) {
            error = lineLabel(record.line) + e.what();
        }
        if (!error.empty()) {
            // `passes` has no value yet when a calculation throws. Rows that were never calculated
            // skip this and leave the column empty.
            passes = started;
            result.end = RowEnd::Error;
        }
    }

    const std::vector<OutputColumn>& columns = layout.output();
    // Room for an int32, which takes at most 11 characters; to_chars adds no terminator.
    char number[16];
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i > 0)
            out += separator;
        const OutputColumn& c = columns[i];
        const auto input = static_cast<std::size_t>(c.input);
        // For an added column the cast turns -1 into a huge index, hence the test of c.input
        // itself. The size test covers records shorter than the header, whose lacking fields stay
        // empty.
        const bool hasInput = c.input >= 0 && input < record.fields.size();
        switch (c.kind) {
        case OutputColumn::Kind::Input:
            if (hasInput)
                appendField(out, record.fields[input], separator);
            break;
        case OutputColumn::Kind::Cell:
            // Without a calculation the row's own values are kept, so the user can find and
            // correct them in the output.
            if (calculated)
                appendField(out, sheet.Text(c.cell), separator);
            else if (hasInput)
                appendField(out, record.fields[input], separator);
            break;
        case OutputColumn::Kind::Passes:
            if (passes) {
                const auto r = std::to_chars(number, number + sizeof number, *passes);
                out.append(number, r.ptr);
            }
            break;
        case OutputColumn::Kind::Ended:
            out += endName(result.end);
            break;
        case OutputColumn::Kind::Message:
            // One message per row: an error takes precedence over the warning about the totals.
            if (!error.empty())
                appendField(out, error, separator);
            else if (warning)
                appendField(out, *warning, separator);
            break;
        }
    }
    out += lineEnd;
    return result;
}

} // namespace stromarix::batch
