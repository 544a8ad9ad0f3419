/*
 * Reads a file of counts into memory, indexed by a key made from chosen columns, then appends the
 * counts to input records or gives them out per arm. Loading checks the header first and turns
 * each row into an entry number, which indexes the texts, the numbers, the line and the join's
 * used flags alike. Stored rows and joined records both go through keyOf, so their keys compare
 * byte for byte. The join marks the entries it hands out, so what it reports as unused is final
 * only after the last record.
 */
#include "keyed_counts.h"

#include "batch.h"
#include "decimal.h"
#include "files.h"
#include "layout.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace stromarix::batch {

namespace {

// The column of each name in the header, or -1.
std::vector<int> columnsOf(const CsvFields& header, const std::vector<std::string>& names)
{
    // Runs parallel to names. When the header repeats a name, the leftmost column wins, because a
    // slot once filled is not written again.
    std::vector<int> at(names.size(), -1);
    for (std::size_t i = 0; i < header.size(); ++i)
        for (std::size_t n = 0; n < names.size(); ++n)
            if (at[n] < 0 && trimmed(header[i]) == names[n])
                at[n] = static_cast<int>(i);
    return at;
}

} // namespace

std::vector<std::string> keyColumnNames(std::string_view text)
{
    std::vector<std::string> names;
    // Splits before testing for the end, so there is one more name than there are commas:
    // "site,hour" gives two, "site," gives "site" and an empty name, and empty text gives one
    // empty name.
    for (;;) {
        const std::size_t comma = text.find(',');
        names.emplace_back(trimmed(text.substr(0, comma)));
        if (comma == std::string_view::npos)
            break;
        text.remove_prefix(comma + 1);
    }
    return names;
}

void keyOf(const CsvFields& fields, const std::vector<int>& columns, std::string& key)
{
    // The length in front keeps field borders apart: "ab" and "c" give "2:ab1:c", while "a" and
    // "bc" give "1:a2:bc". Fields are taken untrimmed, so a space makes a different key.
    key.clear();
    for (const int column : columns) {
        const auto at = static_cast<std::size_t>(column);
        const std::string_view field = at < fields.size() ? fields[at] : std::string_view{};
        // Room for the 20 digits of the largest 64-bit size, so to_chars cannot run out of space
        // and its error code needs no check.
        char size[24];
        const auto end = std::to_chars(size, size + sizeof size, field.size()).ptr;
        key.append(size, end);
        key += ':';
        key += field;
    }
}

namespace {

// Where a file of counts has what the join reads.
struct CountColumns {
    std::vector<int> keyAt;         // the key columns, in --key's order
    std::vector<int> countAt;       // the twelve counts in sheet order, or -1
    std::vector<std::string> names; // the names of those twelve columns
    std::size_t width = 0;          // the header's fields
};

// Builds the unchanging front of the message once. Calling it always throws, so code after a call
// may rely on the tested condition being false.
class CountFileError {
public:
    CountFileError(std::string_view option, const std::string& path)
        : m_where(std::string(option) + " " + path + ": line ")
    {}
    [[noreturn]] void operator()(std::int64_t line, const std::string& what) const
    {
        throw StartError(m_where + std::to_string(line) + ": " + what);
    }

private:
    std::string m_where;
};

// The key columns, and the twelve ...Count columns or else the movement
// columns themselves.
CountColumns countColumns(const CsvRecord& header, const std::vector<std::string>& key,
                          const CountFileError& fail)
{
    if (header.problem != CsvProblem::None)
        fail(1, std::string(describe(header.problem)));
    CountColumns c;
    c.width = header.fields.size();
    c.keyAt = columnsOf(header.fields, key);
    for (std::size_t n = 0; n < key.size(); ++n)
        if (c.keyAt[n] < 0)
            fail(1, "no key column " + key[n] + " (--key)");
    auto none = [](const std::vector<int>& at) {
        return std::ranges::all_of(at, [](int i) { return i < 0; });
    };
    // The ...Count names are tried first, and a single match settles it: a file with
    // EastRightCount and EastLeft takes only the former, and its other eleven counts stay empty.
    // The plain names are tried only when no ...Count column is there.
    c.names = joinedCountNames();
    c.countAt = columnsOf(header.fields, c.names);
    if (none(c.countAt)) {
        c.names.clear();
        for (Cell cell : kMovementCells)
            c.names.emplace_back(cellName(cell));
        c.countAt = columnsOf(header.fields, c.names);
    }
    if (none(c.countAt))
        fail(1, "no movement columns (EastRight ... or EastRightCount ...)");
    return c;
}

// The key as the user wrote it, for a message.
std::string shownKey(const CsvRecord& record, const std::vector<int>& keyAt)
{
    // Indexes the fields without a bounds check, which holds because load refuses a row of another
    // width before add can ask for its key.
    std::string text;
    for (std::size_t n = 0; n < keyAt.size(); ++n)
        text += (n > 0 ? "," : "") + std::string(record.fields[static_cast<std::size_t>(keyAt[n])]);
    return text;
}

} // namespace

KeyedCounts KeyedCounts::load(InputFile& in, const std::string& path, std::string_view option,
                              const std::vector<std::string>& key)
{
    CsvReader reader([&in](char* buffer, std::size_t size) { return in.read(buffer, size); });
    const CountFileError fail(option, path);
    CsvRecord record;
    if (!reader.readHeader(record))
        fail(1, "no header row");
    const CountColumns columns = countColumns(record, key, fail);

    KeyedCounts counts;
    // Must be set before the first row is added, since add reads the decimal sign from it.
    counts.m_separator = reader.separator();
    while (reader.next(record)) {
        if (record.problem != CsvProblem::None)
            fail(record.line, std::string(describe(record.problem)));
        // Every column index found in the header is below this width, so add can use them on the
        // record directly.
        if (record.fields.size() != columns.width)
            fail(record.line, std::to_string(record.fields.size()) +
                                  " fields where the header row has " +
                                  std::to_string(columns.width));
        counts.add(record, columns.keyAt, columns.countAt, columns.names, fail);
    }
    return counts;
}

template <typename Fail>
void KeyedCounts::add(const CsvRecord& record, const std::vector<int>& keyAt,
                      const std::vector<int>& countAt, const std::vector<std::string>& names,
                      const Fail& fail)
{
    // Taken before the row's texts are appended, so it marks where texts starts reading this
    // entry.
    const std::uint64_t begin = m_text.size();
    std::array<Decimal, 12> values{};
    for (std::size_t m = 0; m < 12; ++m) {
        const std::string_view text =
            countAt[m] < 0 ? std::string_view{}
                           : trimmed(record.fields[static_cast<std::size_t>(countAt[m])]);
        const DecimalProblem p = parseDecimal(text, m_separator == ';', values[m]);
        // An empty cell is a movement the file gives no count for.
        if (p != DecimalProblem::None && p != DecimalProblem::Empty)
            fail(record.line, names[m] + ": '" + std::string(text) + "' " +
                                  std::string(describe(p)) + " (key " + shownKey(record, keyAt) +
                                  ")");
        m_text += text;
        // Written for an empty count too. Each entry must have exactly twelve ends of line, or
        // texts would run on into the next entry.
        m_text += '\n';
    }
    std::string k;
    keyOf(record.fields, keyAt, k);
    // The number of lines so far is the new entry's number, so m_values, m_begin and m_lines must
    // each grow by exactly one per row. A repeated key throws before they do, and the half-added
    // text goes with the whole object.
    const auto [at, fresh] =
        m_index.try_emplace(std::move(k), static_cast<std::uint32_t>(m_lines.size()));
    if (!fresh)
        fail(record.line, "the key " + shownKey(record, keyAt) + " occurs twice (first on line " +
                              std::to_string(m_lines[at->second]) + ")");
    Lined& lined = m_values.emplace_back();
    // The finest scale in the row serves all twelve counts: 12.5 beside 3 is kept as 125 and 30 at
    // scale 1, so the units can be compared directly.
    lined.scale = 0;
    for (const Decimal& v : values)
        lined.scale = std::max(lined.scale, v.scale);
    for (std::size_t m = 0; m < 12; ++m)
        lined.units[m] = unitsAt(values[m], lined.scale);
    m_begin.push_back(begin);
    m_lines.push_back(record.line);
}

std::optional<std::uint32_t> KeyedCounts::find(const std::string& key) const
{
    const auto at = m_index.find(key);
    if (at == m_index.end())
        return std::nullopt;
    return at->second;
}

std::array<std::string_view, 12> KeyedCounts::texts(std::uint32_t entry) const noexcept
{
    // The views point into m_text and hold only as long as this object lives and is not added to.
    std::array<std::string_view, 12> out;
    std::size_t at = m_begin[entry];
    for (std::string_view& text : out) {
        const std::size_t end = m_text.find('\n', at);
        text = std::string_view(m_text).substr(at, end - at);
        at = end + 1;
    }
    return out;
}

std::optional<std::array<Turns, 4>> KeyedCounts::shares(const std::string& key) const
{
    const std::optional<std::uint32_t> entry = find(key);
    if (!entry)
        return std::nullopt;
    // The counts are passed on undivided: only their proportions within an arm make them shares,
    // and the common scale does not alter those.
    const Lined& counts = m_values[*entry];
    std::array<Turns, 4> shares{};
    for (std::size_t m = 0; m < kMovementCount; ++m) {
        const Cell movement = movementAt(m);
        shares[armIndex(armOf(movement))][turnOf(movement)] =
            Decimal{counts.units[m], counts.scale};
    }
    return shares;
}

std::vector<std::string> joinedCountNames()
{
    std::vector<std::string> names;
    for (Cell c : kMovementCells)
        names.push_back(columnName(c, kCountSuffix));
    return names;
}

// Keeps references, so the counts and the layout must outlive the join. The layout already
// includes the twelve joined columns, and a record as read is that much narrower.
CountJoin::CountJoin(const KeyedCounts& counts, const Layout& layout, char separator)
    : m_counts(counts), m_layout(layout), m_separator(separator),
      m_width(layout.inputColumns() - 12), m_used(counts.size(), false)
{}

bool CountJoin::join(CsvRecord& record)
{
    if (record.problem != CsvProblem::None || record.fields.size() != m_width)
        return false;
    keyOf(record.fields, m_layout.keyColumns(), m_key);
    const std::optional<std::uint32_t> entry = m_counts.find(m_key);
    if (!entry) {
        // A row without counts is still widened by twelve, so that it matches the layout's input
        // columns like any other.
        for (std::size_t m = 0; m < 12; ++m)
            record.fields.append({}, m_separator);
        return false;
    }
    // Only a flag, so several rows with the same key may take the same entry.
    m_used[*entry] = true;
    // The decimal sign of the input: a ';' file writes 12,5 where a ','
    // file writes 12.5.
    const char from = m_counts.separator() == ';' ? ',' : '.';
    const char to = m_separator == ';' ? ',' : '.';
    for (const std::string_view text : m_counts.texts(*entry)) {
        // One buffer serves all fields. With counts from a ';' file and input separated by ',',
        // "12,5" is appended as "12.5".
        m_field.assign(text);
        if (from != to)
            std::ranges::replace(m_field, from, to);
        record.fields.append(m_field, m_separator);
    }
    return true;
}

std::size_t CountJoin::unused() const noexcept
{
    return static_cast<std::size_t>(std::ranges::count(m_used, false));
}

std::int64_t CountJoin::firstUnusedLine() const noexcept
{
    // Entries are numbered in file order, so the first unset flag belongs to the earliest line. 0
    // means that every entry was used.
    const auto at = std::ranges::find(m_used, false);
    return at == m_used.end() ? 0 : m_counts.line(static_cast<std::uint32_t>(at - m_used.begin()));
}

} // namespace stromarix::batch
