#include "row.h"

#include "decimal.h"

#include <algorithm>
#include <charconv>

namespace stromarix::batch {

namespace {

// A field as a message quotes it: a NUL, which would end the message where
// it is read as a C string, shown as \0.
std::string shown(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        if (c == '\0')
            out += "\\0";
        else
            out += c;
    }
    return out;
}

// In a file separated by ';' the decimal sign is a comma, so "1.234" may be
// a Dutch spreadsheet's thousands: it is read with a decimal point, and the
// run warns once.
bool looksLikeThousands(std::string_view text, bool comma) noexcept
{
    if (!comma || text.size() < 5 || text.size() > 7)
        return false;
    const std::size_t point = text.size() - 4;
    if (text[point] != '.')
        return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (i != point && (text[i] < '0' || text[i] > '9'))
            return false;
    return true;
}

// The error's message, which ends at a NUL in the cell's text (it is a C
// string); made again from the text with each NUL shown as \0. A number with
// decimals is told how to be read.
std::string conversionMessage(const VolumeSheet& sheet, const ConversionError& e, bool comma)
{
    const std::string& text = sheet.Text(e.cell());
    std::string message = text.find('\0') == std::string::npos
                              ? e.what()
                              : ConversionError(shown(text), e.cell()).what();
    if (roundedToWhole(text, comma))
        message += "; --round rounds decimals to whole vehicles";
    return message;
}

std::string lineLabel(std::int64_t line)
{
    return "line " + std::to_string(line) + ": ";
}

// The field of an optional column, or empty.
std::string_view fieldOf(const CsvRecord& record, int column) noexcept
{
    return column >= 0 ? std::string_view(record.fields[static_cast<std::size_t>(column)])
                       : std::string_view();
}

// What the calculation of a row leaves for its output line.
struct RowState {
    VolumeSheet sheet;
    bool calculated = false; // the sheet holds the row's cells
    bool planned = false;    // the plan says how each arm starts
    StartPlan plan;
    std::uint8_t toedelenArms = 0; // arms that started as "Toedelen" for want of anything else
    std::string error;             // the row's message when it ended in error
    std::optional<std::string> warning;
    std::optional<std::int32_t> passes;
    std::array<double, 12> counts{};
    std::array<double, 12> gehs{};
    std::uint16_t counted = 0; // movements with a count
    std::uint16_t withGeh = 0; // movements with a GEH to write
    std::uint16_t under = 0;   // and of those, the ones under the limit
    std::string start;         // for the start column
    bool thousands = false;    // a value like 1.234 in a ';' file
};

// How an arm began, as the start column says it.
std::string_view startName(ArmStart start, const RowOptions& options)
{
    switch (start) {
    case ArmStart::Typed:
        return "typed";
    case ArmStart::Shares:
        return "shares";
    case ArmStart::Prior:
        return "prior-counts";
    case ArmStart::Split:
        return "split";
    case ArmStart::Weighted:
        break;
    }
    return options.weights && !options.weights->unit() ? "weights" : "toedelen";
}

// One word when every arm began alike, else one per arm, East, South, West,
// North, separated by '/'. An arm that started as "Toedelen" because its
// plan gave it nothing says so.
std::string describeStarts(const StartPlan& plan, std::uint8_t toedelenArms,
                           const RowOptions& options)
{
    std::array<std::string, 4> names;
    for (std::size_t a = 0; a < 4; ++a) {
        names[a] = (toedelenArms >> a & 1) != 0 ? "toedelen" : startName(plan.arms[a], options);
        if (names[a] == "weights")
            names[a] += " " + options.weightsText;
    }
    if (std::ranges::all_of(names, [&names](const std::string& n) { return n == names[0]; }))
        return names[0];
    return names[0] + "/" + names[1] + "/" + names[2] + "/" + names[3];
}

// The shares of the older count joined to the row by key, if any.
std::optional<std::array<Turns, 4>> olderShares(const CsvRecord& record, const Layout& layout,
                                                const RowOptions& options, RowResult& result)
{
    if (options.prior == nullptr)
        return std::nullopt;
    std::string key;
    keyOf(record.fields, layout.keyColumns(), key);
    std::optional<std::array<Turns, 4>> old = options.prior->shares(key);
    result.unmatched = !old;
    return old;
}

// Reads one arm's shares into `shares`; a message when one does not read.
std::string readShares(const CsvRecord& record, const Layout& layout, Arm arm, bool comma,
                       Turns& shares)
{
    const std::array<Cell, 3> cells = movementsFrom(arm);
    for (std::size_t t = 0; t < kTurnCount; ++t) {
        const int column = layout.shareColumn(movementIndex(arm, t));
        Decimal& share = shares[t];
        share = Decimal{};
        if (column < 0)
            continue; // a share column the input lacks counts as 0
        const std::string_view text = fieldOf(record, column);
        const DecimalProblem p = parseDecimal(text, comma, share);
        if (p != DecimalProblem::None)
            return columnName(cells[t], kShareSuffix) + ": '" + shown(text) + "' " +
                   std::string(describe(p)) +
                   (p == DecimalProblem::Empty ? "; give 0 for a turn nobody makes" : "");
    }
    return {};
}

// Decides how each arm starts, from the row's movement values and shares,
// the older count's shares and the options, by the calculation's one rule.
// A message when the row cannot be calculated as it stands.
std::string planStarts(const CsvRecord& record, const Layout& layout, const RowOptions& options,
                       bool comma, const std::optional<std::array<Turns, 4>>& older,
                       StartPlan& plan)
{
    if (options.split)
        plan.split = *options.split;
    if (options.weights)
        plan.weights = *options.weights;
    for (Arm a : kArms) {
        const std::size_t arm = armIndex(a);
        const std::array<Cell, 3> cells = movementsFrom(a);
        int typed = -1;
        int shared = -1;
        if (layout.hasMovements() || layout.hasShares()) {
            for (std::size_t t = 0; t < kTurnCount; ++t) {
                if (typed < 0 && !fieldOf(record, layout.column(cells[t])).empty())
                    typed = static_cast<int>(t);
                if (shared < 0 && !fieldOf(record, layout.shareColumn(movementIndex(a, t))).empty())
                    shared = static_cast<int>(t);
            }
        }
        if (typed >= 0 && shared >= 0)
            return std::string(armName(a)) + " has movement values (" +
                   std::string(cellName(cells[static_cast<std::size_t>(typed)])) +
                   ") and shares (" +
                   columnName(cells[static_cast<std::size_t>(shared)], kShareSuffix) +
                   "); an arm takes one or the other, not both (to read an output back in, "
                   "leave out its share columns: its movement columns hold the result)";
        if (shared >= 0) {
            std::string problem = readShares(record, layout, a, comma, plan.shares[arm]);
            if (!problem.empty())
                return problem;
        }
        ArmFacts facts;
        facts.typed = typed >= 0;
        facts.shares = shared >= 0;
        facts.priorTraffic = older && hasTraffic((*older)[arm]);
        facts.split = options.split.has_value();
        facts.replaceTyped = options.distributeOnly;
        plan.arms[arm] = chooseStart(facts);
        if (plan.arms[arm] == ArmStart::Prior)
            plan.shares[arm] = (*older)[arm];
    }
    return {};
}

// Reads the row's counts; a message when one does not read.
std::string readCounts(const CsvRecord& record, const Layout& layout, bool comma, RowState& row)
{
    row.counted = 0;
    for (std::size_t m = 0; m < 12; ++m) {
        const std::string_view text = fieldOf(record, layout.countColumn(m));
        if (text.empty())
            continue;
        Decimal d;
        const DecimalProblem p = parseDecimal(text, comma, d);
        if (p != DecimalProblem::None)
            return columnName(movementAt(m), kCountSuffix) + ": '" + shown(text) + "' " +
                   std::string(describe(p));
        row.thousands = row.thousands || looksLikeThousands(text, comma);
        row.counts[m] = toDouble(d);
        row.counted |= static_cast<std::uint16_t>(1u << m);
    }
    return {};
}

// The balance warning, then the row's estimate. Throws what the
// calculation throws.
void calculate(RowState& row, const RowOptions& options, RowResult& result, std::int32_t& started)
{
    row.warning = BalanceWarning(row.sheet);
    result.warning = row.warning.has_value();
    EstimateOptions estimate;
    estimate.firstOnly = options.distributeOnly;
    estimate.maxPasses = options.maxPasses;
    estimate.passStarted = [&started](std::int32_t n) { started = n; };
    estimate.startedAsToedelen = &row.toedelenArms;
    const CalibrationResult r = Estimate(row.sheet, row.plan, estimate);
    row.passes = r.passes;
    result.end = options.distributeOnly           ? RowEnd::Distributed
                 : r.end == CalibrationEnd::Cycle ? RowEnd::Cycle
                 : r.end == CalibrationEnd::Bound ? RowEnd::Bound
                                                  : RowEnd::Stable;
}

// Runs the calculation and turns what it throws into the row's message.
void calculateOrSay(RowState& row, const RowOptions& options, std::int64_t line, bool comma,
                    RowResult& result)
{
    std::int32_t started = 0;
    try {
        calculate(row, options, result, started);
        return;
    } catch (const ConversionError& e) {
        row.error = lineLabel(line) + std::string(cellName(e.cell())) + ": " +
                    conversionMessage(row.sheet, e, comma);
    } catch (const ArithmeticError& e) {
        row.error = lineLabel(line) + e.what();
    } catch (const ShareProblem& e) {
        const std::array<Cell, 3> cells = movementsFrom(e.arm());
        row.error = lineLabel(line) + columnName(cells[0], kShareSuffix) + ", " +
                    columnName(cells[1], kShareSuffix) + " and " +
                    columnName(cells[2], kShareSuffix) + " are all 0 while " +
                    std::string(cellName(inCell(e.arm()))) + " is " + std::to_string(e.entry());
    }
    row.passes = started;
    result.end = RowEnd::Error;
}

// What the report needs besides the counted movements: every estimate, for
// the row's picture, and the row's name (its key, else its first field).
void nameForReport(const RowState& row, const CsvRecord& record, const Layout& layout,
                   RowGeh& report)
{
    for (std::size_t m = 0; m < 12; ++m)
        row.sheet.TryRead(movementAt(m), report.estimate[m]);
    report.line = record.line;
    report.label.clear();
    for (const int column : layout.keyColumns())
        report.label += (report.label.empty() ? "" : ",") + shown(fieldOf(record, column));
    if (layout.keyColumns().empty() && !record.fields.empty())
        report.label = shown(record.fields[0]);
}

// Compares the estimates with the counts, for the row's GEH columns, its
// tally and the report.
void compareWithCounts(RowState& row, RowResult& result, RowGeh* report)
{
    for (std::size_t m = 0; m < 12; ++m) {
        if ((row.counted >> m & 1) == 0)
            continue;
        std::int32_t estimate = 0;
        if (!row.sheet.TryRead(movementAt(m), estimate))
            continue;
        const std::optional<double> g = geh(estimate, row.counts[m]);
        if (!g)
            continue;
        row.gehs[m] = *g;
        row.withGeh |= static_cast<std::uint16_t>(1u << m);
        const bool under = gehUnderLimit(estimate, row.counts[m]);
        row.under |= static_cast<std::uint16_t>(under ? 1u << m : 0u);
        result.geh.add(static_cast<int>(turnOf(movementAt(m))), under);
        if (report != nullptr) {
            report->counted |= static_cast<std::uint16_t>(1u << m);
            report->under |= static_cast<std::uint16_t>(under ? 1u << m : 0u);
            report->estimate[m] = estimate;
            report->count[m] = row.counts[m];
            report->largest = std::max(report->largest, *g);
        }
    }
}

// Reads the row into its sheet, its counts and the plan of its start;
// false, with the row's message, when it cannot be estimated as it stands.
bool readRow(RowState& row, const CsvRecord& record, const Layout& layout,
             const RowOptions& options, char separator, RowResult& result)
{
    if (record.problem != CsvProblem::None) {
        row.error = lineLabel(record.line) + std::string(describe(record.problem));
        return false;
    }
    if (record.fields.size() != layout.inputColumns()) {
        row.error = lineLabel(record.line) + std::to_string(record.fields.size()) +
                    " fields where the header row has " + std::to_string(layout.inputColumns());
        return false;
    }
    row.calculated = true;
    for (int i = 0; i < kVolumeCellCount; ++i) {
        const int col = layout.column(cellAt(i));
        if (col >= 0)
            row.sheet.SetText(cellAt(i), record.fields[static_cast<std::size_t>(col)]);
    }
    const bool comma = separator == ';';
    std::string problem = planStarts(record, layout, options, comma,
                                     olderShares(record, layout, options, result), row.plan);
    row.planned = problem.empty();
    if (problem.empty() && layout.hasCounts())
        problem = readCounts(record, layout, comma, row);
    if (!problem.empty()) {
        row.error = lineLabel(record.line) + problem;
        row.passes = 0;
        return false;
    }
    if (comma && layout.hasShares())
        for (std::size_t m = 0; m < 12; ++m)
            row.thousands =
                row.thousands || looksLikeThousands(fieldOf(record, layout.shareColumn(m)), comma);
    result.thousands = row.thousands;
    return true;
}

// The row's estimate and, when it has counts, their comparison: the one
// path of every row, in the run and in learning alike.
void estimateRow(RowState& row, const RowOptions& options, std::int64_t line, bool comma,
                 RowResult& result, RowGeh* report)
{
    calculateOrSay(row, options, line, comma, result);
    if (row.error.empty() && row.counted != 0)
        compareWithCounts(row, result, report);
}

// Reads the row into its sheet and calculates it.
void runRow(RowState& row, const CsvRecord& record, const Layout& layout, const RowOptions& options,
            char separator, RowResult& result, RowGeh* report)
{
    if (readRow(row, record, layout, options, separator, result)) {
        estimateRow(row, options, record.line, separator == ';', result, report);
        if (report != nullptr && report->counted != 0)
            nameForReport(row, record, layout, *report);
    }
    if (row.planned && layout.hasStartColumn())
        row.start = describeStarts(row.plan, row.toedelenArms, options);
}

// One output line in the making: the row, its record and where it goes.
struct LineWriter {
    const RowState& row;
    const RowResult& result;
    const CsvRecord& record;
    const std::vector<OutputColumn>& columns;
    char separator;
    // The cells hold the record's own texts or numbers, so in a plain record
    // nothing needs quotes.
    bool plain;
    std::string& out;

    void put(std::string_view value) const
    {
        if (plain)
            out += value;
        else
            appendField(out, value, separator);
    }

    void putNumber(std::int64_t value) const
    {
        char number[16];
        const auto r = std::to_chars(number, number + sizeof number, value);
        out.append(number, r.ptr);
    }

    // Writes column i and returns the last column written with it.
    std::size_t putColumn(std::size_t i) const;
    std::size_t putInputs(std::size_t i) const;
    std::size_t putGehs(std::size_t i) const;
};

std::size_t LineWriter::putColumn(std::size_t i) const
{
    const OutputColumn& c = columns[i];
    const auto input = static_cast<std::size_t>(c.input);
    const bool hasInput = c.input >= 0 && input < record.fields.size();
    switch (c.kind) {
    case OutputColumn::Kind::Input:
        return putInputs(i);
    case OutputColumn::Kind::Cell:
        if (row.calculated)
            put(row.sheet.Text(c.cell));
        else if (hasInput)
            put(record.fields[input]);
        break;
    case OutputColumn::Kind::Passes:
        if (row.passes)
            putNumber(*row.passes);
        break;
    case OutputColumn::Kind::Ended:
        out += endName(result.end);
        break;
    case OutputColumn::Kind::Start:
        appendField(out, row.start, separator);
        break;
    case OutputColumn::Kind::Message:
        if (!row.error.empty())
            appendField(out, row.error, separator);
        else if (row.warning)
            appendField(out, *row.warning, separator);
        break;
    case OutputColumn::Kind::Geh:
        return putGehs(i);
    case OutputColumn::Kind::GehUnder5:
        if (row.error.empty() && row.counted != 0)
            putNumber(result.geh.under);
        break;
    }
    return i;
}

// A run of the input's columns, in one piece where the record is plain.
std::size_t LineWriter::putInputs(std::size_t i) const
{
    const OutputColumn& c = columns[i];
    const auto input = static_cast<std::size_t>(c.input);
    if (plain && c.run > 1 && input + c.run <= record.fields.size()) {
        out += record.fields.span(input, input + c.run - 1);
        return i + c.run - 1;
    }
    if (c.input >= 0 && input < record.fields.size())
        put(record.fields[input]);
    return i;
}

// The GEH columns, side by side as a rule, go out in one piece.
std::size_t LineWriter::putGehs(std::size_t i) const
{
    // Each is a different movement, so there are twelve at most.
    char text[12 * (kTwoDecimalsMax + 1)];
    char* p = text;
    for (;;) {
        const std::size_t m = movementIndex(columns[i].cell);
        // A decimal comma where spreadsheets that separate by ';' expect it.
        if ((row.withGeh >> m & 1) != 0)
            p = putGeh(p, row.gehs[m], (row.under >> m & 1) != 0, separator == ';' ? ',' : '.');
        if (i + 1 == columns.size() || columns[i + 1].kind != OutputColumn::Kind::Geh ||
            p + 1 + kTwoDecimalsMax > text + sizeof text)
            break;
        *p++ = separator;
        ++i;
    }
    out.append(text, p);
    return i;
}

// The row's output line, its columns in the layout's order.
void writeLine(const RowState& row, const RowResult& result, const CsvRecord& record,
               const Layout& layout, char separator, std::string_view lineEnd, std::string& out)
{
    const LineWriter line{row, result, record, layout.output(), separator, record.fields.plain(),
                          out};
    for (std::size_t i = 0; i < line.columns.size(); ++i) {
        if (i > 0)
            out += separator;
        i = line.putColumn(i);
    }
    // Fields beyond the header's count stay in the row, after all named
    // columns, so that nothing of the input is lost.
    for (std::size_t i = layout.inputColumns(); i < record.fields.size(); ++i) {
        out += separator;
        line.put(record.fields[i]);
    }
    out += lineEnd;
}

} // namespace

std::optional<CsvRecord> roundedRecord(const CsvRecord& record, const Layout& layout,
                                       char separator, bool& thousands)
{
    if (record.problem != CsvProblem::None || record.fields.size() != layout.inputColumns())
        return std::nullopt;
    const bool comma = separator == ';';
    std::vector<std::string> fields;
    auto round = [&](int column) {
        if (column < 0)
            return;
        const std::string_view text = record.fields[static_cast<std::size_t>(column)];
        std::optional<std::string> whole = roundedToWhole(text, comma);
        if (!whole)
            return;
        if (fields.empty())
            fields = record.fields.strings();
        thousands = thousands || looksLikeThousands(text, comma);
        fields[static_cast<std::size_t>(column)] = std::move(*whole);
    };
    for (int i = 0; i < kVolumeCellCount; ++i)
        round(layout.column(cellAt(i)));
    for (std::size_t m = 0; m < 12; ++m)
        round(layout.countColumn(m));
    if (fields.empty())
        return std::nullopt;
    CsvRecord rounded;
    rounded.fields.assign(fields, separator);
    rounded.line = record.line;
    return rounded;
}

std::optional<CountedRow> readCountedRow(const CsvRecord& input, const Layout& layout,
                                         const RowOptions& options, char separator)
{
    if (!layout.hasCounts())
        return std::nullopt;
    // Rounded as the run rounds it.
    bool thousands = false;
    std::optional<CsvRecord> rounded;
    if (options.round)
        rounded = roundedRecord(input, layout, separator, thousands);
    const CsvRecord& record = rounded ? *rounded : input;
    RowState row;
    RowResult result;
    if (!readRow(row, record, layout, options, separator, result) || row.counted == 0)
        return std::nullopt;
    CountedRow counted;
    for (int i = 0; i < kVolumeCellCount; ++i) {
        const auto at = static_cast<std::size_t>(i);
        if (!row.sheet.TryRead(cellAt(i), counted.volumes[at]))
            counted.unreadable |= 1u << at;
    }
    counted.plan = row.plan;
    counted.counts = row.counts;
    counted.counted = row.counted;
    return counted;
}

GehTally tallyCountedRow(const CountedRow& counted, const TurnWeights& weights,
                         const RowOptions& options)
{
    RowState row;
    for (int i = 0; i < kVolumeCellCount; ++i) {
        const auto at = static_cast<std::size_t>(i);
        // Any text that is no number fails where the row's own text failed.
        if ((counted.unreadable >> at & 1) != 0)
            row.sheet.SetText(cellAt(i), "?");
        else
            row.sheet.Write(cellAt(i), counted.volumes[at]);
    }
    row.calculated = true;
    row.plan = counted.plan;
    row.plan.weights = weights;
    row.counts = counted.counts;
    row.counted = counted.counted;
    RowResult result;
    estimateRow(row, options, 0, false, result, nullptr);
    return result.geh;
}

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

RowResult processRow(const CsvRecord& record, const Layout& layout, const RowOptions& options,
                     char separator, std::string_view lineEnd, std::string& out, RowGeh* report)
{
    RowResult result;
    RowState row;
    std::optional<CsvRecord> rounded;
    if (options.round)
        rounded = roundedRecord(record, layout, separator, row.thousands);
    result.rounded = rounded.has_value();
    const CsvRecord& used = rounded ? *rounded : record;
    runRow(row, used, layout, options, separator, result, report);
    result.thousands = result.thousands || row.thousands;
    if (!row.error.empty())
        result.end = RowEnd::Error;
    writeLine(row, result, used, layout, separator, lineEnd, out);
    return result;
}

} // namespace stromarix::batch
