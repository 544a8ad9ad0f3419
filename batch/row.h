#pragma once

// What happens to one row: the window's actions on a sheet of its own, and
// the output line with the results in their columns.

#include "csv_io.h"
#include "decimal.h"
#include "keyed_counts.h"
#include "layout.h"
#include "report.h"

#include <stromarix/calculation.h>
#include <stromarix/geh.h>
#include <stromarix/priors.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace stromarix::batch {

struct RowOptions {
    bool distributeOnly = false;
    std::int32_t maxPasses = kDefaultMaxPasses;
    // How an arm with neither movement values nor shares starts: --split,
    // or --turn-weights (unit weights are "Toedelen"). At most one is set.
    std::optional<Turns> split;
    std::optional<TurnWeights> weights;
    std::string weightsText; // the weights as the start column names them ("1,3,1")
    // An older count joined by key (--prior-counts): where it has traffic,
    // an arm that would start from the split or the weights starts from it.
    const KeyedCounts* prior = nullptr;
    // --counts: the counts joined to each row by key, as twelve more fields
    // the reader adds (CountJoin) before the row is read.
    const KeyedCounts* counts = nullptr;
    // --round: totals, movement values and counts with decimals are rounded
    // to whole vehicles before anything else.
    bool round = false;
    LayoutOptions columns;
};

enum class RowEnd : std::uint8_t { Stable, Cycle, Bound, Distributed, Error };
std::string_view endName(RowEnd end) noexcept;

struct RowResult {
    RowEnd end = RowEnd::Error;
    bool warning = false;   // the totals differ
    GehTally geh;           // the row's counted movements
    bool unmatched = false; // an older count was joined by key, but had none for this row
    bool thousands = false; // a share or count like 1.234 in a file separated by ';'
    bool rounded = false;   // --round changed a value of the row
};

// Runs the row's actions and appends its output line (ended by `lineEnd`).
// With `report`, a calculated row with counts also fills it in.
RowResult processRow(const CsvRecord& record, const Layout& layout, const RowOptions& options,
                     char separator, std::string_view lineEnd, std::string& out,
                     RowGeh* report = nullptr);

// --round: the record with its totals, movement values and counts rounded to
// whole vehicles; nullopt when none had decimals (or the row cannot be read,
// which is reported as it stands). `thousands` is set for a value like 1.234
// in a file separated by ';'.
std::optional<CsvRecord> roundedRecord(const CsvRecord& record, const Layout& layout,
                                       char separator, bool& thousands);

// A row with counts as the run reads it, kept for learning the turn
// weights: its numbers rather than its text.
struct CountedRow {
    std::array<std::int32_t, kVolumeCellCount> volumes{};
    std::uint32_t unreadable = 0; // bit i: volume cell i holds no number
    StartPlan plan;
    std::array<double, 12> counts{};
    std::uint16_t counted = 0; // bit i: movement i (sheet order) has a count
};

// The row read and its start planned by the run's own steps; nullopt for a
// row without counts, or one that ends in error before its estimate
// whatever the weights (a bad record, shares or counts that do not read).
std::optional<CountedRow> readCountedRow(const CsvRecord& record, const Layout& layout,
                                         const RowOptions& options, char separator);

// The row estimated with these weights by the run's own call, its counted
// movements compared with their counts as the run compares them: what a run
// with these weights adds to its summary's tally.
GehTally tallyCountedRow(const CountedRow& row, const TurnWeights& weights,
                         const RowOptions& options);

} // namespace stromarix::batch
