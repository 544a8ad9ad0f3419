#include "stromarix/learn.h"

#include "stromarix/geh.h"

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
    k.insert(std::ranges::find_if(k, [](const Decimal& d) { return d.units > 3000; }), three);
    return k;
}

TurnWeights straightWeights(const Decimal& k)
{
    const Decimal one{1, 0};
    // At most 16 with three decimals: well within what weights may be.
    return *TurnWeights::from(Turns{one, k, one});
}

std::int64_t countUnderLimit(std::span<const CountedRow> rows, const TurnWeights& weights,
                             const EstimateOptions& options)
{
    std::int64_t under = 0;
    for (const CountedRow& row : rows) {
        VolumeSheet sheet;
        for (int i = 0; i < kVolumeCellCount; ++i)
            sheet.Write(cellAt(i), row.volumes[static_cast<std::size_t>(i)]);
        StartPlan plan = row.plan;
        plan.weights = weights;
        try {
            Estimate(sheet, plan, options);
        } catch (const std::exception&) {
            continue;
        }
        std::int64_t rowUnder = 0;
        for (std::size_t m = 0; m < 12; ++m) {
            std::int32_t estimate = 0;
            if ((row.counted >> m & 1) != 0 && sheet.TryRead(movementAt(m), estimate))
                rowUnder += gehUnderLimit(estimate, row.counts[m]) ? 1 : 0;
        }
        under += rowUnder;
    }
    return under;
}

std::size_t chooseStraightWeight(std::span<const Decimal> candidates,
                                 std::span<const std::int64_t> under, std::int64_t movements)
{
    const std::int64_t best = under.empty() ? 0 : *std::ranges::max_element(under);
    std::size_t chosen = 0;
    double nearest = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        // within 2 % of all counted movements: 50 (best - under) <= movements
        if (50 * (best - under[i]) > movements)
            continue;
        const double distance = std::fabs(std::log(toDouble(candidates[i]) / 3));
        if (distance < nearest) {
            nearest = distance;
            chosen = i;
        }
    }
    return chosen;
}

} // namespace stromarix
