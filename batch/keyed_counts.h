#pragma once

// An older count of the same crossroads, joined to the input by key: each of
// its arms with traffic gives the shares that arm starts from.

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

// "site,hour" as given to --key: the names, in order.
std::vector<std::string> keyColumnNames(std::string_view text);

// The key of a record: its key fields, each with its length, so that no
// two different lists of fields give one key.
void appendKey(std::string& key, std::string_view field);

class PriorCounts {
public:
    // Reads the older counts from `in`, opened from `path`: the key columns,
    // and the twelve movement columns (EastRight ...) or their counts
    // (EastRightCount ...). Throws StartError naming the file, the line and
    // the key for a missing column, a count that is no number, or a key that
    // occurs twice.
    static PriorCounts load(InputFile& in, const std::string& path,
                            const std::vector<std::string>& key);

    // The shares each arm of the older count gives, or nothing when the key
    // is not in it. An arm without traffic has shares of 0.
    std::optional<std::array<Turns, 4>> find(const std::string& key) const;
    std::size_t size() const noexcept { return m_counts.size(); }

private:
    // Held as numbers: the counts of one row lined up on one scale.
    struct Counts {
        std::array<std::int64_t, 12> units;
        int scale;
    };
    std::unordered_map<std::string, std::uint32_t> m_index;
    std::vector<Counts> m_counts;
};

} // namespace stromarix::batch
