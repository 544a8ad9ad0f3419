/*
 * Scores candidate straight weights against the counted rows and picks one. One thread first reads
 * the rows into memory, as each candidate is tried on the same rows; worker threads then fill one
 * tally per candidate, and the choice follows when they are done.
 */
#include "learn.h"

#include <atomic>
#include <system_error>
#include <thread>

namespace stromarix::batch {

LearnedWeight learnStraightWeight(CsvReader& reader, const Layout& layout,
                                  const RowOptions& options, int workers)
{
    std::vector<CountedRow> rows;
    CsvRecord record;
    std::optional<CountJoin> join;
    if (options.counts != nullptr)
        join.emplace(*options.counts, layout, reader.separator());
    while (reader.next(record)) {
        // Joined before it is read as a row, since the layout counts on the columns the join
        // appends.
        if (join)
            join->join(record);
        if (std::optional<CountedRow> r =
                readCountedRow(record, layout, options, reader.separator()))
            rows.push_back(std::move(*r));
    }

    LearnedWeight learned;
    learned.candidates = straightWeightCandidates();
    // Sized before the threads start: a worker writes only the slot it took, so the tallies need
    // no lock.
    learned.tallies.assign(learned.candidates.size(), GehTally{});
    learned.rows = static_cast<std::int64_t>(rows.size());
    // Each worker takes the next candidate that nobody has taken.
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i; (i = next++) < learned.candidates.size();) {
            const TurnWeights weights = straightWeights(learned.candidates[i]);
            GehTally& tally = learned.tallies[i];
            for (const CountedRow& row : rows)
                tally.add(tallyCountedRow(row, weights, options));
        }
    };
    {
        // Leaving this block joins the jthreads; without that, the choice below could read
        // unfinished tallies.
        std::vector<std::jthread> threads;
        for (int w = 1; w < workers; ++w) {
            try {
                threads.emplace_back(work);
            } catch (const std::system_error&) {
                break; // the others, and this thread, do the work
            }
        }
        work();
    }
    for (std::size_t i = 0; i < learned.candidates.size(); ++i)
        if (learned.candidates[i].units == 3000 && learned.candidates[i].scale == 3)
            learned.three = i;
    learned.chosen = chooseStraightWeight(learned.candidates, learned.tallies);
    return learned;
}

} // namespace stromarix::batch
