#pragma once

// A file of counts joined to the input by key. One reader serves both
// joins: --prior-counts takes an older count's shares from it, --counts the
// counts to compare the estimates with, as if they stood in the input's rows.

#include "csv_io.h"

#include <stromarix/priors.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace stromarix::batch {

class InputFile;
class Layout;

// "site,hour" as given to --key: the names, in order.
std::vector<std::string> keyColumnNames(std::string_view text);

// The key of a record: the fields of its key columns, each with its
// length, so that no two different lists of fields give one key. A column
// the record lacks counts as an empty field.
void keyOf(const CsvFields& fields, const std::vector<int>& columns, std::string& key);

class KeyedCounts {
public:
    // Reads the counts from `in`, opened from `path` for `option`
    // ("--counts"): the key columns, and the twelve movement columns
    // (EastRight ...) or their counts (EastRightCount ...). Throws StartError
    // naming the option, the file, the line and the key for a missing
    // column, a count that is no number, or a key that occurs twice.
    static KeyedCounts load(InputFile& in, const std::string& path, std::string_view option,
                            const std::vector<std::string>& key);

    // The entry of a key (as appendKey makes it), or nothing.
    std::optional<std::uint32_t> find(const std::string& key) const;
    std::size_t size() const noexcept { return m_lines.size(); }
    // The line an entry was read from.
    std::int64_t line(std::uint32_t entry) const noexcept { return m_lines[entry]; }
    // The separator of the file, and so its decimal sign (',' in a ';' file).
    char separator() const noexcept { return m_separator; }

    // The twelve counts of an entry as written, in sheet order; empty where
    // the file gives none.
    std::array<std::string_view, 12> texts(std::uint32_t entry) const noexcept;

    // --prior-counts: the shares each arm of the older count gives, or
    // nothing when the key is not in it. An arm without traffic has shares of 0.
    std::optional<std::array<Turns, 4>> shares(const std::string& key) const;

private:
    // One row of the file: its counts checked and kept, its key indexed.
    template <typename Fail>
    void add(const CsvRecord& record, const std::vector<int>& keyAt,
             const std::vector<int>& countAt, const std::vector<std::string>& names,
             const Fail& fail);

    // The counts of an entry as numbers, lined up on one scale, read once
    // for the shares each row of --prior-counts asks for.
    struct Lined {
        std::array<std::int64_t, 12> units;
        int scale;
    };

    std::unordered_map<std::string, std::uint32_t> m_index;
    std::vector<Lined> m_values;
    // The texts of every entry one after the other, each ended by '\n'
    // (which no count holds), and where each entry begins.
    std::string m_text;
    std::vector<std::uint64_t> m_begin;
    std::vector<std::int64_t> m_lines;
    char m_separator = ',';
};

// --counts: the counts of each input row's key added to it as twelve more
// fields, named by joinedCountNames(), as if the input had them.
class CountJoin {
public:
    // `layout` is the input's with the joined columns; `separator` the input's.
    CountJoin(const KeyedCounts& counts, const Layout& layout, char separator);

    // Adds the counts of the record's key, or twelve empty fields when the
    // file has none; false then. A record of another width than the
    // header's is left for the row to report.
    bool join(CsvRecord& record);

    // The entries no row took, and the line of the first of them.
    std::size_t unused() const noexcept;
    std::int64_t firstUnusedLine() const noexcept;

private:
    const KeyedCounts& m_counts;
    const Layout& m_layout;
    char m_separator;
    std::size_t m_width; // the input's own columns
    std::vector<bool> m_used;
    std::string m_key;
    std::string m_field;
};

// "EastRightCount" ... in sheet order: the columns --counts adds.
std::vector<std::string> joinedCountNames();

} // namespace stromarix::batch
