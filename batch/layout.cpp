/*
 * Turns the header row of an input into a plan: which column holds each value the program reads,
 * and which columns the output has, in order. Layout::fromHeader runs the steps. Names are matched
 * to slots holding column indexes, with -1 for absent, then the totals and the key columns are
 * required. The output starts as a copy of the input's columns. Results replace the columns
 * already named for them and are otherwise appended, and last the input columns left untouched are
 * joined into runs. A failed step fills the error text and gives back an empty Layout.
 */
#include "layout.h"

#include <algorithm>
#include <optional>

namespace stromarix::batch {

namespace {

// The entries, then the exits, each in arm order.
constexpr std::array<Cell, 8> kTotals = [] {
    std::array<Cell, 8> totals{};
    for (std::size_t k = 0; k < kArms.size(); ++k) {
        totals[k] = inCell(kArms[k]);
        totals[k + kArms.size()] = outCell(kArms[k]);
    }
    return totals;
}();

constexpr std::string_view kPasses = "passes";
constexpr std::string_view kEnded = "ended";
constexpr std::string_view kMessage = "message";
constexpr std::string_view kStart = "startedFrom";
constexpr std::string_view kGehUnder5 = "GEHUnder5";

// "EastRightShare" with suffix "Share" is EastRight's share column.
std::optional<std::size_t> movementWithSuffix(std::string_view name, std::string_view suffix)
{
    // The <= also turns away a name that is nothing but the suffix, which would leave no cell name
    // to look up.
    if (name.size() <= suffix.size() || !name.ends_with(suffix))
        return std::nullopt;
    const std::optional<Cell> cell = cellFromName(name.substr(0, name.size() - suffix.size()));
    // Shares, counts and GEHs exist for movements alone, so a total followed by a suffix is not
    // recognised.
    if (!cell || !isMovementCell(*cell))
        return std::nullopt;
    return movementIndex(*cell);
}

char lower(char c) noexcept
{
    // Plain ASCII, whatever the locale; other bytes come back unchanged.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Equal but for case, or for one letter added, dropped, changed or two
// neighbours swapped, ignoring case.
bool nearlyEqual(std::string_view a, std::string_view b) noexcept
{
    if (a.size() + 1 < b.size() || b.size() + 1 < a.size())
        return false;
    // From here a is the shorter one, so a single extra letter can only be in b.
    if (a.size() > b.size())
        std::swap(a, b);
    std::size_t i = 0;
    while (i < a.size() && lower(a[i]) == lower(b[i]))
        ++i;
    // All of a matched, and b has at most one letter left over, so the two are equal or differ by
    // that last letter.
    if (i == a.size())
        return true;
    auto sameFrom = [](std::string_view x, std::string_view y) {
        if (x.size() != y.size())
            return false;
        for (std::size_t k = 0; k < x.size(); ++k)
            if (lower(x[k]) != lower(y[k]))
                return false;
        return true;
    };
    // Skips the extra letter b[i] and wants the rest equal.
    if (a.size() < b.size())
        return sameFrom(a.substr(i), b.substr(i + 1));
    // First a changed letter, then a swap: "EastRihgt" and "EastRight" part at i = 6, where h,g
    // crosses g,h, and the remaining "t" agrees. The test of i + 1 must come before substr(i + 2),
    // which would throw past the end, and this function is noexcept.
    return sameFrom(a.substr(i + 1), b.substr(i + 1)) ||
           (i + 1 < a.size() && lower(a[i]) == lower(b[i + 1]) && lower(a[i + 1]) == lower(b[i]) &&
            sameFrom(a.substr(i + 2), b.substr(i + 2)));
}

// Every column name the program reads.
std::vector<std::string> knownNames()
{
    std::vector<std::string> names;
    for (int i = 0; i < kVolumeCellCount; ++i)
        names.emplace_back(cellName(cellAt(i)));
    for (Cell c : kMovementCells)
        for (std::string_view suffix : {kShareSuffix, kCountSuffix})
            names.push_back(std::string(cellName(c)) + std::string(suffix));
    return names;
}

// A column the program does not read but whose name is nearly one it does
// is most likely a typing error.
void warnIfNearlyKnown(std::string_view name, std::vector<std::string>& warnings)
{
    // Built on the first call and kept, since this runs for each unrecognised column.
    static const std::vector<std::string> known = knownNames();
    for (const std::string& k : known) {
        // Exact names never get here, because slotFor has taken them; a name differing only in
        // case does. Names under six characters are passed over, as one letter is a large part of
        // them.
        if (name.size() >= 6 && nearlyEqual(name, k)) {
            warnings.push_back("the column " + std::string(name) +
                               " is carried through as it stands; " + "did you mean " + k +
                               "? (column names are case-sensitive)");
            break;
        }
    }
}

// Every total must have its column.
bool requireTotals(const Layout& layout, std::string& error)
{
    // Collects all the missing totals, so that one error names them together.
    std::string missing;
    for (Cell c : kTotals) {
        if (layout.column(c) < 0)
            missing += (missing.empty() ? "" : ", ") + std::string(cellName(c));
    }
    if (missing.empty())
        return true;
    std::string required;
    for (std::size_t i = 0; i < kTotals.size(); ++i)
        required += std::string(i == 0                    ? ""
                                : i + 1 == kTotals.size() ? " and "
                                                          : ", ") +
                    std::string(cellName(kTotals[i]));
    error = "the header row lacks the column(s) " + missing + "; it must name " + required +
            ", separated by ',' or ';'";
    return false;
}

} // namespace

// Strips spaces only, not tabs. The result points into the argument's characters and must not
// outlive them.
std::string_view trimmed(std::string_view s) noexcept
{
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

std::string columnName(Cell c, std::string_view suffix)
{
    return std::string(cellName(c)) + std::string(suffix);
}

// The input's columns of the results, which the output fills in place.
struct Layout::ResultColumns {
    std::array<int, 4> extra{-1, -1, -1, -1}; // passes, ended, message, start
    // Starts as zeros, which would mean input column 0, so fromHeader fills it with -1 before any
    // matching.
    std::array<int, 12> geh{};
    int gehUnder5 = -1;
};

Layout Layout::fromHeader(const std::vector<std::string>& header, std::string& error,
                          const LayoutOptions& options)
{
    Layout layout;
    layout.m_inputColumns = header.size();
    layout.m_column.fill(-1);
    layout.m_share.fill(-1);
    layout.m_count.fill(-1);
    ResultColumns found;
    found.geh.fill(-1);
    // matchColumns has to come first, as requireTotals reads the columns it found. The || stops at
    // the first failure, so error keeps that step's message. Warnings gathered so far go with the
    // discarded layout.
    if (!layout.matchColumns(header, found, error) || !requireTotals(layout, error) ||
        !layout.findKey(header, options.key, error))
        return {};
    // The order matters: results are put in place by input index, which needs the input columns
    // laid out, and runs can be joined only once it is settled which columns stay plain input.
    layout.layOutInputs(header);
    layout.layOutResults(found, options.startColumn);
    layout.joinInputRuns();
    return layout;
}

// The slot that takes the column's index, in this layout for values read or in found for results,
// or nullptr for a name the program does not use.
int* Layout::slotFor(std::string_view name, ResultColumns& found)
{
    if (const std::optional<Cell> cell = cellFromName(name))
        return &m_column[static_cast<std::size_t>(index(*cell))];
    if (name == kPasses)
        return &found.extra[0];
    if (name == kEnded)
        return &found.extra[1];
    if (name == kMessage)
        return &found.extra[2];
    if (name == kStart)
        return &found.extra[3];
    if (name == kGehUnder5)
        return &found.gehUnder5;
    if (const std::optional<std::size_t> m = movementWithSuffix(name, kShareSuffix))
        return &m_share[*m];
    if (const std::optional<std::size_t> m = movementWithSuffix(name, kCountSuffix))
        return &m_count[*m];
    if (const std::optional<std::size_t> m = movementWithSuffix(name, kGehSuffix))
        return &found.geh[*m];
    return nullptr;
}

bool Layout::matchColumns(const std::vector<std::string>& header, ResultColumns& found,
                          std::string& error)
{
    for (std::size_t i = 0; i < header.size(); ++i) {
        const std::string_view name = trimmed(header[i]);
        int* slot = slotFor(name, found);
        if (slot == nullptr) {
            // Unrecognised columns are carried through and may repeat; only a recognised name is
            // refused when it appears twice.
            warnIfNearlyKnown(name, m_warnings);
            continue;
        }
        if (*slot >= 0) {
            error = "the column " + std::string(name) + " appears twice in the header row";
            return false;
        }
        *slot = static_cast<int>(i);
    }
    return true;
}

bool Layout::findKey(const std::vector<std::string>& header, const std::vector<std::string>& key,
                     std::string& error)
{
    for (const std::string& k : key) {
        const auto at =
            std::ranges::find_if(header, [&k](const std::string& h) { return trimmed(h) == k; });
        if (at == header.end()) {
            error = "the header row lacks the key column " + k + " (--key)";
            return false;
        }
        // Indexes follow the order of the names in key, not that of the header. If an unrecognised
        // name repeats in the header, its first column is taken.
        m_key.push_back(static_cast<int>(at - header.begin()));
    }
    return true;
}

void Layout::layOutInputs(const std::vector<std::string>& header)
{
    m_output.resize(header.size());
    // Header texts stay as written, including the spaces that matching ignores.
    m_outputHeader = header;
    for (std::size_t i = 0; i < header.size(); ++i)
        m_output[i].input = static_cast<int>(i);
}

void Layout::addOutput(OutputColumn::Kind kind, Cell cell, std::string_view name, int input)
{
    OutputColumn out;
    out.kind = kind;
    out.cell = cell;
    out.input = input;
    // A result the input already has takes over that column and its header text. Otherwise column
    // and name are appended together, which keeps m_output and m_outputHeader the same length. The
    // name is copied, so a temporary string may be passed.
    if (input >= 0) {
        m_output[static_cast<std::size_t>(input)] = out;
    } else {
        m_output.push_back(out);
        m_outputHeader.emplace_back(name);
    }
}

void Layout::layOutResults(const ResultColumns& found, bool startColumn)
{
    for (Cell c : kMovementCells)
        addOutput(OutputColumn::Kind::Cell, c, cellName(c), column(c));
    // The cells from kVolumeCellCount on are not among the names that knownNames lists, but they
    // are written as results like the movements.
    for (int i = kVolumeCellCount; i < kCellCount; ++i)
        addOutput(OutputColumn::Kind::Cell, cellAt(i), cellName(cellAt(i)), column(cellAt(i)));
    // These values belong to the row rather than to a cell; EastIn merely fills the argument.
    addOutput(OutputColumn::Kind::Passes, Cell::EastIn, kPasses, found.extra[0]);
    addOutput(OutputColumn::Kind::Ended, Cell::EastIn, kEnded, found.extra[1]);
    addOutput(OutputColumn::Kind::Message, Cell::EastIn, kMessage, found.extra[2]);
    // Filled whenever it is there, so that an output read back in never
    // keeps how the earlier run began.
    m_hasStart = startColumn || found.extra[3] >= 0;
    if (m_hasStart)
        addOutput(OutputColumn::Kind::Start, Cell::EastIn, kStart, found.extra[3]);

    // Looks at the input's columns, not the output's: a movement column appended above leaves
    // column(c) at -1.
    m_hasMovements = std::ranges::any_of(kMovementCells, [this](Cell c) { return column(c) >= 0; });
    m_hasShares = std::ranges::any_of(m_share, [](int c) { return c >= 0; });
    m_hasCounts = std::ranges::any_of(m_count, [](int c) { return c >= 0; });
    // GEH columns come with counts, or are filled in place when an earlier
    // output is read back in.
    const bool anyGeh =
        found.gehUnder5 >= 0 || std::ranges::any_of(found.geh, [](int c) { return c >= 0; });
    // One such column brings the whole set: an input with just GEHUnder5 has it filled in place
    // and the twelve GEH columns appended.
    if (m_hasCounts || anyGeh) {
        for (Cell c : kMovementCells)
            addOutput(OutputColumn::Kind::Geh, c, columnName(c, kGehSuffix),
                      found.geh[movementIndex(c)]);
        addOutput(OutputColumn::Kind::GehUnder5, Cell::EastIn, kGehUnder5, found.gehUnder5);
    }
}

// Neighbouring input columns in order make one run, copied in one go.
void Layout::joinInputRuns()
{
    std::vector<OutputColumn>& out = m_output;
    // Goes from right to left, so that out[i].run is final when its left neighbour adds to it: if
    // the last of three joined columns has a run of 1, the others get 2 and 3. Columns inside a
    // run stay in the list, so whoever copies from the head must step over them. The loop ends at
    // i = 1, keeping i - 1 valid, and does nothing for fewer than two columns.
    for (std::size_t i = out.size(); i-- > 1;) {
        if (out[i].kind == OutputColumn::Kind::Input &&
            out[i - 1].kind == OutputColumn::Kind::Input && out[i].input == out[i - 1].input + 1)
            out[i - 1].run = out[i].run + 1;
    }
}

} // namespace stromarix::batch
