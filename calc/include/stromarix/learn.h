#pragma once

// Learning the straight weight k of turn weights 1,k,1 from rows with
// counts: every candidate estimates every counted row as --turn-weights
// 1,k,1 would, and the weight nearest 3 among those that put about as many
// counted movements under GEH 5 as the best one is taken.

#include "stromarix/priors.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace stromarix {

// One row that teaches: its twenty volumes, how its arms start (the weights
// are the candidate's), and its counts.
struct CountedRow {
    std::array<std::int32_t, kVolumeCellCount> volumes{};
    StartPlan plan;
    std::array<double, 12> counts{};
    std::uint16_t counted = 0; // bit i: movement i (sheet order) has a count
};

// 3 and 2^(j/16) for j = 0 ... 64 (1 to 16), each rounded to three decimals,
// in increasing order.
std::vector<Decimal> straightWeightCandidates();

// 1,k,1 as turn weights.
TurnWeights straightWeights(const Decimal& k);

// The counted movements with GEH under 5, over every row the weights
// estimate without an error (an error row adds nothing).
std::int64_t countUnderLimit(std::span<const CountedRow> rows, const TurnWeights& weights,
                             const EstimateOptions& options);

// Which candidate to take, given each one's count under the limit and the
// number of counted movements: among those within 2 % of all counted
// movements of the best count, the one nearest 3 (smallest |ln(k / 3)|).
// With nothing counted, or all alike, that is 3 itself.
std::size_t chooseStraightWeight(std::span<const Decimal> candidates,
                                 std::span<const std::int64_t> under, std::int64_t movements);

} // namespace stromarix
