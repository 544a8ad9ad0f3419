/*
 * Reads the counted rows into memory once, then estimates them all with each candidate weight and
 * picks one by the resulting tallies. Reading is single-threaded; the estimating is spread over
 * threads that share the rows read-only.
 */
#include "learn.h"

#include <atomic>
#include <system_error>
#include <thread>

namespace stromarix::batch {

LearnedWeight learnStraightWeight(CsvReader& reader, const Layout& layout,
                                  const RowOptions& options, int workers, Progress* progress)
{
    std::vector<CountedRow> rows;
    CsvRecord record;
    std::optional<CountJoin> join;
    if (options.counts != nullptr)
        join.emplace(*options.counts, layout, reader.separator());
    while (reader.next(record)) {
        if (join)
            join->join(record);
        if (std::optional<CountedRow> r =
                readCountedRow(record, layout, options, reader.separator()))
            rows.push_back(std::move(*r));
    }

    LearnedWeight learned;
    learned.candidates = straightWeightCandidates();
    learned.tallies.assign(learned.candidates.size(), GehTally{});
    learned.rows = static_cast<std::int64_t>(rows.size());
    // Each worker takes the next candidate that nobody has taken. The rows
    // estimated so far make the progress line, which this thread shows.
    std::atomic<std::size_t> next{0};
    std::atomic<std::int64_t> estimated{0};
    // 20 candidates and 500 rows make 10000 estimates, so the 2500th shows 0.25; without rows
    // nothing divides by this zero.
    const double work =
        static_cast<double>(learned.candidates.size()) * static_cast<double>(rows.size());
    // The time left counts from here: reading the rows is no part of it.
    if (progress != nullptr)
        progress->restart();
    const auto learnAll = [&](Progress* shown) {
        for (std::size_t i; (i = next++) < learned.candidates.size();) {
            const TurnWeights weights = straightWeights(learned.candidates[i]);
            // Only the worker that claimed i writes this slot, and the vector is never resized
            // meanwhile, so no lock is needed.
            GehTally& tally = learned.tallies[i];
            for (const CountedRow& row : rows) {
                tally.add(tallyCountedRow(row, weights, options));
                const std::int64_t n = estimated.fetch_add(1, std::memory_order_relaxed) + 1;
                if (shown != nullptr)
                    shown->learning(learned.rows, static_cast<double>(n) / work);
            }
        }
    };
    {
        // Leaving this block joins the threads, which hold references to locals and must finish
        // before the tallies are compared.
        std::vector<std::jthread> threads;
        // Counts from 1 because this thread works too: 4 workers start three threads, 1 starts
        // none.
        for (int w = 1; w < workers; ++w) {
            try {
                threads.emplace_back(learnAll, nullptr);
            } catch (const std::system_error&) {
                break; // the others, and this thread, do the work
            }
        }
        learnAll(progress);
    }
    if (progress != nullptr)
        progress->clear();
    // The candidate 3 is held as 3000 units at scale 3; k() falls back on its index when chosen is
    // empty.
    for (std::size_t i = 0; i < learned.candidates.size(); ++i)
        if (learned.candidates[i].units == 3000 && learned.candidates[i].scale == 3)
            learned.three = i;
    learned.chosen = chooseStraightWeight(learned.candidates, learned.tallies);
    return learned;
}

} // namespace stromarix::batch
