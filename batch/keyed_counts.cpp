#include "prior_counts.h"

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
    for (;;) {
        const std::size_t comma = text.find(',');
        names.emplace_back(trimmed(text.substr(0, comma)));
        if (comma == std::string_view::npos)
            break;
        text.remove_prefix(comma + 1);
    }
    return names;
}

void appendKey(std::string& key, std::string_view field)
{
    char size[24];
    const auto end = std::to_chars(size, size + sizeof size, field.size()).ptr;
    key.append(size, end);
    key += ':';
    key += field;
}

PriorCounts PriorCounts::load(InputFile& in, const std::string& path,
                              const std::vector<std::string>& key)
{
    CsvReader reader([&in](char* buffer, std::size_t size) { return in.read(buffer, size); });
    CsvRecord record;
    auto fail = [&path](std::int64_t line, const std::string& what) {
        throw StartError("--prior-counts " + path + ": line " + std::to_string(line) + ": " + what);
    };
    if (!reader.readHeader(record))
        fail(1, "no header row");
    const std::vector<int> keyAt = columnsOf(record.fields, key);
    for (std::size_t n = 0; n < key.size(); ++n)
        if (keyAt[n] < 0)
            fail(1, "no key column " + key[n] + " (--key)");
    // The counts of the twelve movements: their ...Count columns, or else
    // the movement columns themselves.
    std::vector<std::string> countNames;
    std::vector<std::string> movementNames;
    for (Cell c : kMovementCells) {
        countNames.push_back(columnName(c, kCountSuffix));
        movementNames.emplace_back(cellName(c));
    }
    std::vector<int> countAt = columnsOf(record.fields, countNames);
    std::vector<std::string>* names = &countNames;
    if (std::ranges::all_of(countAt, [](int c) { return c < 0; })) {
        countAt = columnsOf(record.fields, movementNames);
        names = &movementNames;
    }
    if (std::ranges::all_of(countAt, [](int c) { return c < 0; }))
        fail(1, "no movement columns (EastRight ... or EastRightCount ...)");
    const std::size_t width = record.fields.size();
    const bool comma = reader.separator() == ';';

    PriorCounts prior;
    std::vector<std::int64_t> lines; // of each key, to name the first of a doubled one
    while (reader.next(record)) {
        if (record.problem != CsvProblem::None)
            fail(record.line, std::string(describe(record.problem)));
        if (record.fields.size() != width)
            fail(record.line, std::to_string(record.fields.size()) +
                                  " fields where the header row has " + std::to_string(width));
        std::string k;
        for (std::size_t n = 0; n < key.size(); ++n)
            appendKey(k, record.fields[static_cast<std::size_t>(keyAt[n])]);
        // The key as the user wrote it, for a message.
        auto shown = [&] {
            std::string text;
            for (std::size_t n = 0; n < key.size(); ++n) {
                if (n > 0)
                    text += ',';
                text += record.fields[static_cast<std::size_t>(keyAt[n])];
            }
            return text;
        };
        std::array<Decimal, 12> counts{};
        int scale = 0;
        for (std::size_t m = 0; m < 12; ++m) {
            if (countAt[m] < 0)
                continue;
            const std::string_view text = record.fields[static_cast<std::size_t>(countAt[m])];
            if (text.empty())
                continue; // no count: no traffic seen
            const DecimalProblem p = parseDecimal(text, comma, counts[m]);
            if (p != DecimalProblem::None)
                fail(record.line, (*names)[m] + ": '" + std::string(text) + "' " +
                                      std::string(describe(p)) + " (key " + shown() + ")");
            scale = std::max(scale, counts[m].scale);
        }
        Counts lined{};
        lined.scale = scale;
        for (std::size_t m = 0; m < 12; ++m)
            lined.units[m] = unitsAt(counts[m], scale);
        const auto [at, fresh] = prior.m_index.try_emplace(
            std::move(k), static_cast<std::uint32_t>(prior.m_counts.size()));
        if (!fresh)
            fail(record.line, "the key " + shown() + " occurs twice (first on line " +
                                  std::to_string(lines[at->second]) + ")");
        lines.push_back(record.line);
        prior.m_counts.push_back(lined);
    }
    return prior;
}

std::optional<std::array<Turns, 4>> PriorCounts::find(const std::string& key) const
{
    const auto at = m_index.find(key);
    if (at == m_index.end())
        return std::nullopt;
    const Counts& c = m_counts[at->second];
    std::array<Turns, 4> shares{};
    for (std::size_t m = 0; m < kMovementCount; ++m) {
        const Cell movement = movementAt(m);
        shares[armIndex(armOf(movement))][turnOf(movement)] = Decimal{c.units[m], c.scale};
    }
    return shares;
}

} // namespace stromarix::batch
