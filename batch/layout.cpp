#include "layout.h"

#include <algorithm>
#include <optional>

namespace stromarix::batch {

namespace {

constexpr std::array<Cell, 8> kTotals{Cell::EastIn,  Cell::SouthIn,  Cell::WestIn,  Cell::NorthIn,
                                      Cell::EastOut, Cell::SouthOut, Cell::WestOut, Cell::NorthOut};

constexpr std::string_view kPasses = "passes";
constexpr std::string_view kEnded = "ended";
constexpr std::string_view kMessage = "message";
constexpr std::string_view kStart = "startedFrom";
constexpr std::string_view kGehUnder5 = "GEHUnder5";

// "EastRightShare" with suffix "Share" is EastRight's share column.
std::optional<std::size_t> movementWithSuffix(std::string_view name, std::string_view suffix)
{
    if (name.size() <= suffix.size() || !name.ends_with(suffix))
        return std::nullopt;
    const std::optional<Cell> cell = cellFromName(name.substr(0, name.size() - suffix.size()));
    if (!cell || !isMovementCell(*cell))
        return std::nullopt;
    return movementIndex(*cell);
}

char lower(char c) noexcept
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Equal but for case, or for one letter added, dropped, changed or two
// neighbours swapped, ignoring case.
bool nearlyEqual(std::string_view a, std::string_view b) noexcept
{
    if (a.size() + 1 < b.size() || b.size() + 1 < a.size())
        return false;
    if (a.size() > b.size())
        std::swap(a, b);
    std::size_t i = 0;
    while (i < a.size() && lower(a[i]) == lower(b[i]))
        ++i;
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
    if (a.size() < b.size())
        return sameFrom(a.substr(i), b.substr(i + 1));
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

} // namespace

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

Layout Layout::fromHeader(const std::vector<std::string>& header, std::string& error,
                          const LayoutOptions& options)
{
    Layout layout;
    layout.m_inputColumns = header.size();
    layout.m_column.fill(-1);
    layout.m_share.fill(-1);
    layout.m_count.fill(-1);
    std::array<int, 4> extra{-1, -1, -1, -1}; // passes, ended, message, start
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
        else if (name == kStart)
            slot = &extra[3];
        else if (name == kGehUnder5)
            slot = &gehUnder5;
        else if (const std::optional<std::size_t> m = movementWithSuffix(name, kShareSuffix))
            slot = &layout.m_share[*m];
        else if (const std::optional<std::size_t> m = movementWithSuffix(name, kCountSuffix))
            slot = &layout.m_count[*m];
        else if (const std::optional<std::size_t> m = movementWithSuffix(name, kGehSuffix))
            slot = &gehColumn[*m];
        if (slot == nullptr) {
            static const std::vector<std::string> known = knownNames();
            for (const std::string& k : known) {
                if (name.size() >= 6 && nearlyEqual(name, k)) {
                    layout.m_warnings.push_back(
                        "the column " + std::string(name) + " is carried through as it stands; " +
                        "did you mean " + k + "? (column names are case-sensitive)");
                    break;
                }
            }
            continue;
        }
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

    for (const std::string& k : options.key) {
        const auto at =
            std::ranges::find_if(header, [&k](const std::string& h) { return trimmed(h) == k; });
        if (at == header.end()) {
            error = "the header row lacks the key column " + k + " (--key)";
            return {};
        }
        layout.m_key.push_back(static_cast<int>(at - header.begin()));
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
    for (Cell c : kMovementCells)
        add(OutputColumn::Kind::Cell, c, cellName(c), layout.column(c));
    for (int i = kVolumeCellCount; i < kCellCount; ++i)
        add(OutputColumn::Kind::Cell, cellAt(i), cellName(cellAt(i)), layout.column(cellAt(i)));
    add(OutputColumn::Kind::Passes, Cell::EastIn, kPasses, extra[0]);
    add(OutputColumn::Kind::Ended, Cell::EastIn, kEnded, extra[1]);
    add(OutputColumn::Kind::Message, Cell::EastIn, kMessage, extra[2]);
    // Filled whenever it is there, so that an output read back in never
    // keeps how the earlier run began.
    layout.m_hasStart = options.startColumn || extra[3] >= 0;
    if (layout.m_hasStart)
        add(OutputColumn::Kind::Start, Cell::EastIn, kStart, extra[3]);

    layout.m_hasMovements =
        std::ranges::any_of(kMovementCells, [&layout](Cell c) { return layout.column(c) >= 0; });
    layout.m_hasShares = std::ranges::any_of(layout.m_share, [](int c) { return c >= 0; });
    layout.m_hasCounts = std::ranges::any_of(layout.m_count, [](int c) { return c >= 0; });
    // GEH columns come with counts, or are filled in place when an earlier
    // output is read back in.
    const bool anyGeh =
        gehUnder5 >= 0 || std::ranges::any_of(gehColumn, [](int c) { return c >= 0; });
    if (layout.m_hasCounts || anyGeh) {
        for (Cell c : kMovementCells)
            add(OutputColumn::Kind::Geh, c, columnName(c, kGehSuffix), gehColumn[movementIndex(c)]);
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

} // namespace stromarix::batch
