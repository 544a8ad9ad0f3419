#pragma once

// Learning the straight weight k of turn weights 1,k,1 from rows with
// counts: every candidate estimates every counted row as turn weights 1,k,1
// would, and among the candidates whose share of counted movements under
// GEH 5 is about as high as the best one's, the weight nearest 3 is taken.

#include "stromarix/geh.h"
#include "stromarix/priors.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace stromarix {

// 3 and 2^(j/16) for j = 0 ... 64 (1 to 16), each rounded to three decimals,
// in increasing order.
std::vector<Decimal> straightWeightCandidates();

// 1,k,1 as turn weights.
TurnWeights straightWeights(const Decimal& k);

// Which candidate to take, given each one's tally of counted movements:
// among the candidates with counted movements whose share under the limit
// is within 2 percentage points of the best share, the one nearest 3
// (smallest |ln(k / 3)|). With equal counts for all, that is 3 itself;
// nullopt when no candidate has a counted movement.
std::optional<std::size_t> chooseStraightWeight(std::span<const Decimal> candidates,
                                                std::span<const GehTally> tallies);

} // namespace stromarix
