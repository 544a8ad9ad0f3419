#pragma once

// --turn-weights learn: a first reading of the input in which the rows with
// counts teach the straight weight, before the run proper.

#include "csv_io.h"
#include "row.h"

#include <stromarix/learn.h>

#include <cstdint>
#include <vector>

namespace stromarix::batch {

struct LearnedWeight {
    std::vector<Decimal> candidates;
    std::vector<std::int64_t> under; // counted movements under GEH 5, by candidate
    std::size_t chosen = 0;
    std::size_t three = 0;      // the candidate 3
    std::int64_t rows = 0;      // rows with counts that taught
    std::int64_t movements = 0; // their counted movements

    const Decimal& k() const { return candidates[chosen]; }
};

// Reads every row, keeps those with counts, and estimates them with every
// candidate, the candidates spread over `workers` threads.
LearnedWeight learnStraightWeight(CsvReader& reader, const RowOptions& options, int workers);

} // namespace stromarix::batch
