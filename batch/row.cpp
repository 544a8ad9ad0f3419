#include "row.h"

#include <algorithm>
#include <charconv>

namespace stromarix::batch {

namespace {

constexpr std::array<Cell, 8> kTotals{Cell::EastIn,  Cell::SouthIn,  Cell::WestIn,  Cell::NorthIn,
                                      Cell::EastOut, Cell::SouthOut, Cell::WestOut, Cell::NorthOut};

constexpr std::string_view kPasses = "passes";
constexpr std::string_view kEnded = "ended";
constexpr std::string_view kMessage = "message";
constexpr std::string_view kShare = "Share";
constexpr std::string_view kCount = "Count";
constexpr std::string_view kGeh = "GEH";
constexpr std::string_view kGehUnder5 = "GEHUnder5";

// Both ways between a movement's cell and its position in sheet order
// (EastRight 0 ... NorthLeft 11), as tables: they are looked up for every
// counted movement.
constexpr auto kMovementIndex = [] {
    std::array<std::size_t, kCellCount> t{};
    for (int i = 0; i < kCellCount; ++i)
        t[static_cast<std::size_t>(i)] = static_cast<std::size_t>(i / 5 * 3 + i % 5 - 1);
    return t;
}();
constexpr std::array<Cell, 12> kMovements = movementCells();

// For a movement cell only.
constexpr std::size_t movementIndex(Cell c) noexcept
{
    return kMovementIndex[static_cast<std::size_t>(index(c))];
}

constexpr Cell movementAt(std::size_t m) noexcept
{
    return kMovements[m];
}

// "EastRightShare" with suffix "Share" is EastRight's share column.
std::optional<std::size_t> movementWithSuffix(std::string_view name, std::string_view suffix)
{
    if (name.size() <= suffix.size() || !name.ends_with(suffix))
        return std::nullopt;
    const std::optional<Cell> cell = cellFromName(name.substr(0, name.size() - suffix.size()));
    if (!cell || !isVolumeCell(*cell) || index(*cell) % 5 == 0 || index(*cell) % 5 == 4)
        return std::nullopt;
    return movementIndex(*cell);
}

constexpr std::array<std::string_view, 4> kArmNames{"East", "South", "West", "North"};

std::string withSuffix(Cell c, std::string_view suffix)
{
    return std::string(cellName(c)) + std::string(suffix);
}

std::string_view trimmed(std::string_view s) noexcept
{
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

// The error's message, which ends at a NUL in the cell's text (it is a C
// string); made again from the text with each NUL shown as \0.
std::string conversionMessage(const VolumeSheet& sheet, const ConversionError& e)
{
    const std::string& text = sheet.Text(e.cell());
    if (text.find('\0') == std::string::npos)
        return e.what();
    std::string shown;
    for (const char c : text) {
        if (c == '\0')
            shown += "\\0";
        else
            shown += c;
    }
    return ConversionError(shown, e.cell()).what();
}

std::string lineLabel(std::int64_t line)
{
    return "line " + std::to_string(line) + ": ";
}

} // namespace

std::string_view endName(RowEnd end) noexcept
{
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

Layout Layout::fromHeader(const std::vector<std::string>& header, std::string& error)
{
    Layout layout;
    layout.m_inputColumns = header.size();
    layout.m_column.fill(-1);
    layout.m_share.fill(-1);
    layout.m_count.fill(-1);
    std::array<int, 3> extra{-1, -1, -1}; // passes, ended, message
    std::array<int, 12> gehColumn{};
    gehColumn.fill(-1);
    int gehUnder5 = -1;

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
        else if (name == kGehUnder5)
            slot = &gehUnder5;
        else if (const std::optional<std::size_t> m = movementWithSuffix(name, kShare))
            slot = &layout.m_share[*m];
        else if (const std::optional<std::size_t> m = movementWithSuffix(name, kCount))
            slot = &layout.m_count[*m];
        else if (const std::optional<std::size_t> m = movementWithSuffix(name, kGeh))
            slot = &gehColumn[*m];
        if (slot == nullptr)
            continue;
        if (*slot >= 0) {
            error = "the column " + std::string(name) + " appears twice in the header row";
            return {};
        }
        *slot = col;
    }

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

    layout.m_output.resize(header.size());
    layout.m_outputHeader = header;
    for (std::size_t i = 0; i < header.size(); ++i)
        layout.m_output[i].input = static_cast<int>(i);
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
    for (int i = kVolumeCellCount; i < kCellCount; ++i)
        add(OutputColumn::Kind::Cell, cellAt(i), cellName(cellAt(i)), layout.column(cellAt(i)));
    add(OutputColumn::Kind::Passes, Cell::EastIn, kPasses, extra[0]);
    add(OutputColumn::Kind::Ended, Cell::EastIn, kEnded, extra[1]);
    add(OutputColumn::Kind::Message, Cell::EastIn, kMessage, extra[2]);

    layout.m_hasMovements =
        std::ranges::any_of(movementCells(), [&layout](Cell c) { return layout.column(c) >= 0; });
    layout.m_hasShares = std::ranges::any_of(layout.m_share, [](int c) { return c >= 0; });
    layout.m_hasCounts = std::ranges::any_of(layout.m_count, [](int c) { return c >= 0; });
    // GEH columns come with counts, or are filled in place when an earlier
    // output is read back in.
    const bool anyGeh =
        gehUnder5 >= 0 || std::ranges::any_of(gehColumn, [](int c) { return c >= 0; });
    if (layout.m_hasCounts || anyGeh) {
        for (Cell c : movementCells())
            add(OutputColumn::Kind::Geh, c, withSuffix(c, kGeh), gehColumn[movementIndex(c)]);
        add(OutputColumn::Kind::GehUnder5, Cell::EastIn, kGehUnder5, gehUnder5);
    }
    std::vector<OutputColumn>& out = layout.m_output;
    for (std::size_t i = out.size(); i-- > 1;) {
        if (out[i].kind == OutputColumn::Kind::Input &&
            out[i - 1].kind == OutputColumn::Kind::Input && out[i].input == out[i - 1].input + 1)
            out[i - 1].run = out[i].run + 1;
    }
    return layout;
}

namespace {

// A row's problem with its own columns, found before the calculation.
class RowProblem final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The field of an optional column, or empty.
std::string_view fieldOf(const CsvRecord& record, int column) noexcept
{
    return column >= 0 ? std::string_view(record.fields[static_cast<std::size_t>(column)])
                       : std::string_view();
}

// Reads the row's shares and counts, and decides how each arm starts.
// Returns a message when the row cannot be calculated as it stands.
std::string readExtras(const CsvRecord& record, const Layout& layout, const RowOptions& options,
                       char separator, SeedPlan& plan, bool& programSeeds,
                       std::array<double, 12>& counts, std::uint16_t& counted)
{
    const bool comma = separator == ';';
    programSeeds = options.split.has_value() || options.weights.has_value();
    if (options.split)
        plan.split = *options.split;
    if (options.weights)
        plan.weights = *options.weights;
    for (Arm a : kArms) {
        const auto arm = static_cast<std::size_t>(a);
        if (!layout.hasMovements() && !layout.hasShares()) {
            plan.arms[arm] = options.split ? ArmStart::Split : ArmStart::Weighted;
            continue;
        }
        const std::array<Cell, 3> cells = movementsFrom(a);
        int typed = -1;
        int shared = -1;
        for (std::size_t t = 0; t < 3; ++t) {
            if (typed < 0 && !fieldOf(record, layout.column(cells[t])).empty())
                typed = static_cast<int>(t);
            if (shared < 0 && !fieldOf(record, layout.shareColumn(arm * 3 + t)).empty())
                shared = static_cast<int>(t);
        }
        if (typed >= 0 && shared >= 0)
            return std::string(kArmNames[arm]) + " has movement values (" +
                   std::string(cellName(cells[static_cast<std::size_t>(typed)])) +
                   ") and shares (" + withSuffix(cells[static_cast<std::size_t>(shared)], kShare) +
                   "); an arm takes one or the other, not both";
        if (shared >= 0) {
            for (std::size_t t = 0; t < 3; ++t) {
                const int column = layout.shareColumn(arm * 3 + t);
                Decimal& share = plan.shares[arm][t];
                share = Decimal{};
                if (column < 0)
                    continue; // a share column the input lacks counts as 0
                const std::string_view text = fieldOf(record, column);
                const DecimalProblem p = parseDecimal(text, comma, share);
                if (p != DecimalProblem::None)
                    return withSuffix(cells[t], kShare) + ": '" + std::string(text) + "' " +
                           std::string(describe(p)) +
                           (p == DecimalProblem::Empty ? "; give 0 for a turn nobody makes" : "");
            }
            plan.arms[arm] = ArmStart::Shares;
            programSeeds = true;
        } else if (typed >= 0) {
            plan.arms[arm] = ArmStart::Typed;
        } else {
            plan.arms[arm] = options.split ? ArmStart::Split : ArmStart::Weighted;
        }
    }
    counted = 0;
    if (layout.hasCounts()) {
        for (std::size_t m = 0; m < 12; ++m) {
            const std::string_view text = fieldOf(record, layout.countColumn(m));
            if (text.empty())
                continue;
            Decimal d;
            const DecimalProblem p = parseDecimal(text, comma, d);
            if (p != DecimalProblem::None)
                return withSuffix(movementAt(m), kCount) + ": '" + std::string(text) + "' " +
                       std::string(describe(p));
            counts[m] = static_cast<double>(d.units);
            for (int i = 0; i < d.scale; ++i)
                counts[m] /= 10;
            counted |= static_cast<std::uint16_t>(1u << m);
        }
    }
    return {};
}

// An arm with shares that are all 0 has nothing to split its entry by.
void checkShares(const VolumeSheet& sheet, const SeedPlan& plan)
{
    for (Arm a : kArms) {
        const auto arm = static_cast<std::size_t>(a);
        if (plan.arms[arm] != ArmStart::Shares)
            continue;
        const Turns& t = plan.shares[arm];
        if (t[0].units != 0 || t[1].units != 0 || t[2].units != 0)
            continue;
        const std::int32_t entry = sheet.Read(inCell(a));
        if (entry != 0) {
            const std::array<Cell, 3> cells = movementsFrom(a);
            throw RowProblem(withSuffix(cells[0], kShare) + ", " + withSuffix(cells[1], kShare) +
                             " and " + withSuffix(cells[2], kShare) + " are all 0 while " +
                             std::string(cellName(inCell(a))) + " is " + std::to_string(entry));
        }
    }
}

// In a row with typed arms, an arm without any movement value starts from
// what "Toedelen" gives it, as if the user had typed the other arms after
// pressing "Toedelen". Unlike seedSheet, an arm whose traffic has nowhere to
// go keeps Toedelen's zeros: the typed values rule, as in the window.
void startFromToedelen(VolumeSheet& sheet, const SeedPlan& plan)
{
    const TurnWeights toedelen;
    for (Arm a : kArms) {
        if (plan.arms[static_cast<std::size_t>(a)] == ArmStart::Typed)
            continue;
        const std::array<std::int64_t, 3> seeds = weightedEstimate(sheet, a, toedelen);
        const std::array<Cell, 3> cells = movementsFrom(a);
        for (std::size_t turn = 0; turn < 3; ++turn)
            sheet.Write(cells[turn], seeds[turn]);
    }
}

} // namespace

RowResult processRow(const CsvRecord& record, const Layout& layout, const RowOptions& options,
                     char separator, std::string_view lineEnd, std::string& out, RowGeh* report)
{
    RowResult result;
    std::string error;
    std::optional<std::string> warning;
    std::optional<std::int32_t> passes;
    VolumeSheet sheet;
    bool calculated = false;
    std::array<double, 12> counts{};
    std::array<double, 12> gehs{};
    std::uint16_t counted = 0;
    std::uint16_t withGeh = 0; // movements with a GEH to write

    if (record.problem != CsvProblem::None) {
        error = lineLabel(record.line) + std::string(describe(record.problem));
    } else if (record.fields.size() != layout.inputColumns()) {
        error = lineLabel(record.line) + std::to_string(record.fields.size()) +
                " fields where the header row has " + std::to_string(layout.inputColumns());
    } else {
        calculated = true;
        for (int i = 0; i < kVolumeCellCount; ++i) {
            const int col = layout.column(cellAt(i));
            if (col >= 0)
                sheet.SetText(cellAt(i), record.fields[static_cast<std::size_t>(col)]);
        }
        SeedPlan plan;
        bool programSeeds = false;
        if (layout.hasShares() || layout.hasCounts() || options.split || options.weights) {
            const std::string problem =
                readExtras(record, layout, options, separator, plan, programSeeds, counts, counted);
            if (!problem.empty())
                error = lineLabel(record.line) + problem;
        } else if (layout.hasMovements()) {
            // Any movement value given means the arm brings its own starting point.
            for (Arm a : kArms) {
                const bool given = std::ranges::any_of(movementsFrom(a), [&](Cell c) {
                    return !fieldOf(record, layout.column(c)).empty();
                });
                plan.arms[static_cast<std::size_t>(a)] =
                    given ? ArmStart::Typed : ArmStart::Weighted;
            }
        }
        const bool typed =
            std::ranges::any_of(plan.arms, [](ArmStart s) { return s == ArmStart::Typed; });
        std::int32_t started = 0;
        if (error.empty()) {
            try {
                warning = BalanceWarning(sheet);
                result.warning = warning.has_value();
                if (programSeeds) {
                    checkShares(sheet, plan);
                    if (options.distributeOnly) {
                        // Typed values are replaced, as "Toedelen" replaces them.
                        for (ArmStart& s : plan.arms)
                            if (s == ArmStart::Typed)
                                s = options.split ? ArmStart::Split : ArmStart::Weighted;
                    }
                    seedSheet(sheet, plan);
                    UpdateDifferences(sheet);
                } else if (options.distributeOnly || !typed) {
                    Distribute(sheet);
                } else {
                    startFromToedelen(sheet, plan);
                }
                if (options.distributeOnly) {
                    result.end = RowEnd::Distributed;
                    passes = 0;
                } else {
                    std::array<std::int32_t, 12> start{};
                    if (typed)
                        for (std::size_t m = 0; m < 12; ++m)
                            (void)sheet.TryRead(movementAt(m), start[m]);
                    CalibrationHooks hooks;
                    hooks.PassStarted = [&started](std::int32_t n) { started = n; };
                    try {
                        const CalibrationResult r = Calibrate(sheet, hooks, options.maxPasses);
                        passes = r.passes;
                        result.end = r.end == CalibrationEnd::Cycle   ? RowEnd::Cycle
                                     : r.end == CalibrationEnd::Bound ? RowEnd::Bound
                                                                      : RowEnd::Stable;
                    } catch (const ArithmeticError& e) {
                        const std::string why = typed ? explainZeroTotals(sheet, start) : "";
                        if (why.empty())
                            throw;
                        throw RowProblem(std::string(e.what()) + ": " + why);
                    }
                }
            } catch (const ConversionError& e) {
                error = lineLabel(record.line) + std::string(cellName(e.cell())) + ": " +
                        conversionMessage(sheet, e);
            } catch (const ArithmeticError& e) {
                error = lineLabel(record.line) + e.what();
            } catch (const NowhereToGo& e) {
                error = lineLabel(record.line) + e.what();
            } catch (const RowProblem& e) {
                error = lineLabel(record.line) + e.what();
            }
        }
        if (!error.empty()) {
            passes = started;
            result.end = RowEnd::Error;
        } else if (counted != 0) {
            for (std::size_t m = 0; m < 12; ++m) {
                if ((counted >> m & 1) == 0)
                    continue;
                std::int32_t estimate = 0;
                if (!sheet.TryRead(movementAt(m), estimate))
                    continue;
                const std::optional<double> g = geh(estimate, counts[m]);
                if (!g)
                    continue;
                gehs[m] = *g;
                withGeh |= static_cast<std::uint16_t>(1u << m);
                const bool under = gehUnderLimit(estimate, counts[m]);
                result.geh.add(static_cast<int>(m % 3), under);
                if (report != nullptr) {
                    report->counted |= static_cast<std::uint16_t>(1u << m);
                    report->under |= static_cast<std::uint16_t>(under ? 1u << m : 0u);
                    report->estimate[m] = estimate;
                    report->count[m] = counts[m];
                    report->largest = std::max(report->largest, *g);
                }
            }
            if (report != nullptr && report->counted != 0) {
                report->line = record.line;
                if (!record.fields.empty())
                    report->label = record.fields[0];
            }
        }
    }

    const std::vector<OutputColumn>& columns = layout.output();
    // The cells hold the record's own texts or numbers, so in a plain record
    // nothing needs quotes.
    const bool plain = record.fields.plain();
    auto put = [&out, plain, separator](std::string_view value) {
        if (plain)
            out += value;
        else
            appendField(out, value, separator);
    };
    char number[16];
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i > 0)
            out += separator;
        const OutputColumn& c = columns[i];
        const auto input = static_cast<std::size_t>(c.input);
        const bool hasInput = c.input >= 0 && input < record.fields.size();
        switch (c.kind) {
        case OutputColumn::Kind::Input:
            if (plain && c.run > 1 && input + c.run <= record.fields.size()) {
                out += record.fields.span(input, input + c.run - 1);
                i += c.run - 1;
            } else if (hasInput) {
                put(record.fields[input]);
            }
            break;
        case OutputColumn::Kind::Cell:
            if (calculated)
                put(sheet.Text(c.cell));
            else if (hasInput)
                put(record.fields[input]);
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
            if (!error.empty())
                appendField(out, error, separator);
            else if (warning)
                appendField(out, *warning, separator);
            break;
        case OutputColumn::Kind::Geh: {
            // The GEH columns, side by side as a rule, go out in one piece.
            // Each is a different movement, so there are twelve at most.
            char text[12 * (kTwoDecimalsMax + 1)];
            char* p = text;
            for (;;) {
                const std::size_t m = movementIndex(columns[i].cell);
                // A decimal comma where spreadsheets that separate by ';'
                // expect it.
                if ((withGeh >> m & 1) != 0)
                    p = putTwoDecimals(p, gehs[m], separator == ';' ? ',' : '.');
                if (i + 1 == columns.size() || columns[i + 1].kind != OutputColumn::Kind::Geh ||
                    p + 1 + kTwoDecimalsMax > text + sizeof text)
                    break;
                *p++ = separator;
                ++i;
            }
            out.append(text, p);
            break;
        }
        case OutputColumn::Kind::GehUnder5:
            if (error.empty() && counted != 0) {
                const auto r = std::to_chars(number, number + sizeof number, result.geh.under);
                out.append(number, r.ptr);
            }
            break;
        }
    }
    // Fields beyond the header's count stay in the row, after all named
    // columns, so that nothing of the input is lost.
    for (std::size_t i = layout.inputColumns(); i < record.fields.size(); ++i) {
        out += separator;
        put(record.fields[i]);
    }
    out += lineEnd;
    return result;
}

} // namespace stromarix::batch
