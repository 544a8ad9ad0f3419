#include "learn.h"

#include "batch.h"

#include <atomic>
#include <bit>
#include <thread>

namespace stromarix::batch {

LearnedWeight learnStraightWeight(CsvReader& reader, const RowOptions& options, int workers)
{
    CsvRecord header;
    if (!reader.readHeader(header))
        throw StartError("the input is empty; it needs a header row");
    std::string error;
    const Layout layout = Layout::fromHeader(header.fields.strings(), error, options.columns);
    if (!error.empty())
        throw StartError(error);

    std::vector<CountedRow> rows;
    CsvRecord record;
    while (reader.next(record))
        if (std::optional<CountedRow> r = countedRow(record, layout, options, reader.separator()))
            rows.push_back(std::move(*r));

    LearnedWeight learned;
    learned.candidates = straightWeightCandidates();
    learned.under.assign(learned.candidates.size(), 0);
    learned.rows = static_cast<std::int64_t>(rows.size());
    for (const CountedRow& r : rows)
        learned.movements += std::popcount(r.counted);

    // Estimated as the run will estimate them.
    EstimateOptions estimate;
    estimate.firstOnly = options.distributeOnly;
    estimate.maxPasses = options.maxPasses;
    // Each worker takes the next candidate that nobody has taken.
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i; (i = next++) < learned.candidates.size();)
            learned.under[i] =
                countUnderLimit(rows, straightWeights(learned.candidates[i]), estimate);
    };
    {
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
        if (learned.candidates[i].units == 3000)
            learned.three = i;
    learned.chosen = chooseStraightWeight(learned.candidates, learned.under, learned.movements);
    return learned;
}

} // namespace stromarix::batch
