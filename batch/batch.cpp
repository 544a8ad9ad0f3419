#include "batch.h"

#include "files.h"
#include "pipeline.h"
#include "progress.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <stop_token>
#include <vector>

namespace stromarix::batch {

namespace {

using Clock = std::chrono::steady_clock;

// Rows travel in chunks so that a worker's share outweighs the hand-over;
// the byte limit keeps memory bounded whatever the rows hold or write.
constexpr std::size_t kChunkRows = 4096;
constexpr std::uint64_t kChunkBytes = 1024 * 1024;
// Fields made room for in each row at once; a header with thousands of
// columns must not make every short row that large.
constexpr std::size_t kReservedFields = 64;
// What may wait between reading and writing: a few chunks per worker, so that
// a worker always finds one ready, and a bound in bytes whatever the count.
constexpr std::size_t kChunksPerWorker = 4;
constexpr std::uint64_t kBytesInFlight = std::uint64_t{16} << 20;

struct Chunk {
    std::vector<CsvRecord> records;
    std::vector<RowGeh> report; // the rows with counts, when a report is made
    std::string out;
    Summary counts;
    std::uint64_t bytesRead = 0; // input consumed up to the chunk's end
    std::uint64_t weight = 0;    // what the chunk holds and will write (see the reader)
};

void add(Summary& into, const Summary& part)
{
    into.rows += part.rows;
    into.warnings += part.warnings;
    into.cycles += part.cycles;
    into.bounds += part.bounds;
    into.errors += part.errors;
    into.unmatched += part.unmatched;
    into.thousands += part.thousands;
    into.rounded += part.rounded;
    into.joined += part.joined;
    into.geh.add(part.geh);
}

std::string plural(std::int64_t n, std::string_view one, std::string_view many)
{
    return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

// The output's header line, after the input's byte order mark if it had one.
std::string headerLine(const CsvReader& reader, const Layout& layout, char separator,
                       std::string_view lineEnd)
{
    std::string head;
    if (reader.hadByteOrderMark())
        head = "\xEF\xBB\xBF";
    appendLine(head, layout.outputHeader(), separator, lineEnd);
    return head;
}

// What the summary knows before the first row.
Summary startingSummary(const Layout& layout, const BatchOptions& options)
{
    Summary summary;
    summary.counts = layout.hasCounts();
    summary.columnWarnings = layout.warnings();
    summary.round = options.row.round;
    return summary;
}

PipelineLimits pipelineLimits(int workers)
{
    PipelineLimits limits;
    limits.workers = runningWorkers(workers);
    limits.items = kChunksPerWorker * static_cast<std::size_t>(limits.workers);
    limits.bytes = kBytesInFlight;
    return limits;
}

// The reader's stage: the next rows, with the counts --counts joins to them,
// up to a chunk's rows or weight. Empty at the end of the input.
std::optional<Chunk> readChunk(CsvReader& reader, const Layout& layout,
                               std::optional<CountJoin>& join)
{
    Chunk chunk;
    const std::uint64_t first = reader.bytesRead();
    // What the chunk holds and will write: the rows' text, each record and
    // the end of each field; then the text once more and, for every row, a
    // separator and a character in each output column, which even a short
    // row in error fills (it is padded to the header's width). A header of
    // many columns then makes chunks of few rows, not chunks whose output
    // dwarfs their input.
    const std::uint64_t rowOutput = 2 * std::uint64_t{layout.output().size()};
    std::uint64_t fields = 0;
    auto weight = [&] {
        const std::uint64_t text = reader.bytesRead() - first;
        const std::uint64_t rows = chunk.records.size();
        return 2 * text + rows * (sizeof(CsvRecord) + rowOutput) + fields * sizeof(std::uint32_t);
    };
    chunk.records.reserve(kChunkRows);
    while (chunk.records.size() < kChunkRows && weight() < kChunkBytes) {
        chunk.records.emplace_back().fields.reserve(
            std::min<std::size_t>(layout.inputColumns(), kReservedFields));
        if (!reader.next(chunk.records.back())) {
            chunk.records.pop_back();
            break;
        }
        if (join)
            chunk.counts.joined += join->join(chunk.records.back()) ? 1 : 0;
        fields += chunk.records.back().fields.size();
    }
    if (chunk.records.empty())
        return std::nullopt;
    chunk.bytesRead = reader.bytesRead();
    chunk.weight = weight();
    return chunk;
}

void countRow(Summary& counts, const RowResult& r)
{
    counts.geh.add(r.geh);
    ++counts.rows;
    counts.warnings += r.warning ? 1 : 0;
    counts.cycles += r.end == RowEnd::Cycle ? 1 : 0;
    counts.bounds += r.end == RowEnd::Bound ? 1 : 0;
    counts.errors += r.end == RowEnd::Error ? 1 : 0;
    counts.unmatched += r.unmatched ? 1 : 0;
    counts.thousands += r.thousands ? 1 : 0;
    counts.rounded += r.rounded ? 1 : 0;
}

// A worker's stage: the chunk's rows calculated and written to its text.
void processChunk(Chunk& chunk, const Layout& layout, const BatchOptions& options, char separator,
                  std::string_view lineEnd, const std::stop_token& stop)
{
    for (const CsvRecord& record : chunk.records) {
        if (stop.stop_requested())
            return; // the run has failed elsewhere; this chunk is never written
        RowGeh* geh = nullptr;
        if (options.report != nullptr && layout.hasCounts())
            geh = &chunk.report.emplace_back();
        const RowResult r =
            processRow(record, layout, options.row, separator, lineEnd, chunk.out, geh);
        if (geh != nullptr && geh->counted == 0)
            chunk.report.pop_back();
        countRow(chunk.counts, r);
    }
    chunk.records = {}; // free the rows before the chunk waits its turn
}

} // namespace

Layout readLayout(CsvReader& reader, const LayoutOptions& options)
{
    CsvRecord header;
    if (!reader.readHeader(header))
        throw StartError("the input is empty; it needs a header row that names the columns");
    if (header.problem != CsvProblem::None)
        throw StartError("the header row cannot be read: " + std::string(describe(header.problem)));
    std::vector<std::string> names = header.fields.strings();
    if (options.joinedCounts) {
        const std::vector<std::string> joined = joinedCountNames();
        for (const std::string& name : names)
            if (std::ranges::find(joined, trimmed(name)) != joined.end())
                throw StartError("the input has count columns (" + name +
                                 " ...) and --counts joins counts to it: give the counts in "
                                 "one place");
        names.insert(names.end(), joined.begin(), joined.end());
    }
    std::string error;
    Layout layout = Layout::fromHeader(names, error, options);
    if (!error.empty())
        throw StartError(error);
    return layout;
}

Summary runBatch(CsvReader& reader, Sink& sink, const BatchOptions& options)
{
    const Layout layout = readLayout(reader, options.row.columns);
    return runBatch(reader, layout, sink, options);
}

Summary runBatch(CsvReader& reader, const Layout& layout, Sink& sink, const BatchOptions& options)
{
    const Clock::time_point start = Clock::now();
    const char separator = reader.separator();
    const std::string_view lineEnd = reader.headerEndsInCrLf() ? "\r\n" : "\n";
    sink.write(headerLine(reader, layout, separator, lineEnd));

    Summary summary = startingSummary(layout, options);
    Progress progress(options.progress, options.progressWidth);
    std::optional<std::stop_callback<std::function<void()>>> interrupt;
    std::optional<CountJoin> join;
    if (options.row.counts != nullptr)
        join.emplace(*options.row.counts, layout, separator);
    runOrdered<Chunk>(
        pipelineLimits(options.workers),
        [&](const std::stop_token& stop) -> std::optional<Chunk> {
            if (!interrupt && options.interruptInput && stop.stop_possible())
                interrupt.emplace(stop, options.interruptInput);
            return readChunk(reader, layout, join);
        },
        [](const Chunk& chunk) { return chunk.weight; },
        [&](Chunk& chunk, const std::stop_token& stop) {
            processChunk(chunk, layout, options, separator, lineEnd, stop);
        },
        [&](Chunk& chunk) {
            sink.write(chunk.out);
            add(summary, chunk.counts);
            for (const RowGeh& row : chunk.report)
                options.report->add(row);
            progress.rows(summary.rows, chunk.bytesRead, options.inputSize);
        });
    progress.clear();
    summary.emptyLines = reader.emptyLines();
    if (join) {
        summary.unusedCounts = join->unused();
        summary.firstUnusedLine = join->firstUnusedLine();
    }
    summary.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return summary;
}

std::string formatSummary(const Summary& s)
{
    char time[32];
    std::snprintf(time, sizeof time, "%.2f s", s.seconds);
    std::string text =
        plural(s.rows, "row", "rows") +
        (s.round ? " (" + std::to_string(s.rounded) + " rounded to whole vehicles)" : "") + ", " +
        plural(s.warnings, "warning", "warnings") + ", " + plural(s.cycles, "cycle", "cycles") +
        ", " + plural(s.bounds, "bound", "bounds") + ", " + plural(s.errors, "error", "errors") +
        ", " + time;
    if (s.emptyLines > 0)
        text += " (" + plural(s.emptyLines, "empty line", "empty lines") + " passed over)";
    return text;
}

} // namespace stromarix::batch
