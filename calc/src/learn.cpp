/*
 * Offers a ladder of trial weights for the middle turn, the other two staying at 1, and picks one
 * from the tallies measured with them. Tallies must stand in the candidates' order, as one index
 * serves both.
 */
#include "stromarix/learn.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace stromarix {

std::vector<Decimal> straightWeightCandidates()
{
    std::vector<Decimal> k;
    for (int j = 0; j <= 64; ++j)
        k.push_back(Decimal{std::llround(std::exp2(j / 16.0) * 1000), 3});
    const Decimal three{3000, 3};
    // Goes in before the first larger value, between 2.954 and 3.084, so the list stays ascending.
    k.insert(std::ranges::find_if(k, [](const Decimal& d) { return d.units > 3000; }), three);
    return k;
}

TurnWeights straightWeights(const Decimal& k)
{
    const Decimal one{1, 0};
    // At most 16 with three decimals: well within what weights may be.
    return *TurnWeights::from(Turns{one, k, one});
}

std::optional<std::size_t> chooseStraightWeight(std::span<const Decimal> candidates,
                                                std::span<const GehTally> tallies)
{
    // The best share under the limit: under / counted compared crosswise.
    std::optional<std::size_t> best;
    // Tallies that counted nothing are passed over; of equal shares the first stays.
    for (std::size_t i = 0; i < tallies.size(); ++i)
        if (tallies[i].counted > 0 && (!best || tallies[i].under * tallies[*best].counted >
                                                    tallies[*best].under * tallies[i].counted))
            best = i;
    if (!best)
        return std::nullopt;
    const GehTally& top = tallies[*best];
    std::optional<std::size_t> chosen;
    double nearest = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < candidates.size() && i < tallies.size(); ++i) {
        // With a top of 45 of 50, 44 of 50 still qualifies (2500 against 2500) and 43 does not.
        const GehTally& t = tallies[i];
        // top.under / top.counted - t.under / t.counted <= 1 / 50
        if (t.counted == 0 ||
            50 * (top.under * t.counted - t.under * top.counted) > top.counted * t.counted)
            continue;
        // Distance is by ratio: 1.5 and 6 lie equally far from 3, and a tie keeps the earlier
        // candidate.
        const double distance = std::fabs(std::log(toDouble(candidates[i]) / 3));
        if (distance < nearest) {
            nearest = distance;
            chosen = i;
        }
    }
    return chosen;
}

} // namespace stromarix
