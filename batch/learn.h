#pragma once

// --turn-weights learn: a first reading of the input in which the rows with
// counts teach the straight weight, before the run proper.

#include "csv_io.h"
#include "progress.h"
#include "row.h"

#include <stromarix/learn.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace stromarix::batch {

struct LearnedWeight {
    std::vector<Decimal> candidates;
    std::vector<GehTally> tallies;     // what a run with each candidate counts
    std::optional<std::size_t> chosen; // none when no counted row could be estimated
    std::size_t three = 0;             // the candidate 3
    std::int64_t rows = 0;             // rows with counts read without error

    // The weight the run takes: the one learned, or else 3.
    const Decimal& k() const { return candidates[chosen.value_or(three)]; }
};

// Reads every row after the header, keeps those with counts, and estimates
// them with every candidate, the candidates spread over `workers` threads;
// shows how far it has come on `progress`, when given, and clears it at the
// end.
LearnedWeight learnStraightWeight(CsvReader& reader, const Layout& layout,
                                  const RowOptions& options, int workers,
                                  Progress* progress = nullptr);

} // namespace stromarix::batch
