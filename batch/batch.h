#pragma once

// The whole run: header, rows in order on several workers, summary.

#include "csv_io.h"
#include "row.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace stromarix::batch {

// The run cannot start (no header, a missing column); the message says what
// to fix.
class StartError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Where the output goes; throws when it cannot take it.
class Sink {
public:
    virtual ~Sink() = default;
    virtual void write(std::string_view data) = 0;
};

struct BatchOptions {
    RowOptions row;
    int workers = 1;
    // When set, a progress line goes here; inputSize (bytes, 0 if unknown)
    // lets it tell how much is left.
    std::FILE* progress = nullptr;
    std::uint64_t inputSize = 0;
    // The columns of the terminal it shows in; 0: standard error's, asked
    // at every update, so that a window made narrower is followed.
    int progressWidth = 0;
    // When set, every calculated row with counts goes here, in input order.
    GehReport* report = nullptr;
    // When set, called (from any thread) once the run has failed, to make a
    // read that waits for input give up: a pipe that stays open must not
    // hold a failed run.
    std::function<void()> interruptInput;
};

struct Summary {
    std::int64_t rows = 0;
    std::int64_t warnings = 0;
    std::int64_t cycles = 0;
    std::int64_t bounds = 0;
    std::int64_t errors = 0;
    std::int64_t emptyLines = 0;
    std::int64_t unmatched = 0;              // rows an older count joined by key had no count for
    std::int64_t thousands = 0;              // rows with a value like 1.234 in a ';' file
    std::int64_t rounded = 0;                // rows --round changed
    std::int64_t joined = 0;                 // rows --counts had counts for
    std::size_t unusedCounts = 0;            // rows of --counts that no input row took
    std::int64_t firstUnusedLine = 0;        // the line of the first of them
    bool round = false;                      // --round was given
    std::vector<std::string> columnWarnings; // names that look like misspelt columns
    double seconds = 0;
    bool counts = false; // the input has count columns
    GehTally geh;
};

// Reads the header row and matches its columns. Throws StartError when the
// run cannot start on it (no header, one that cannot be read, a missing or
// doubled column).
Layout readLayout(CsvReader& reader, const LayoutOptions& options);

// Reads every row after the header, whose columns `layout` holds; writes the
// output header and one line per row in input order. Passes on exceptions
// from the reader's source and the sink.
Summary runBatch(CsvReader& reader, const Layout& layout, Sink& sink, const BatchOptions& options);
// The same with the header read first: throws StartError before anything is
// written.
Summary runBatch(CsvReader& reader, Sink& sink, const BatchOptions& options);

// "12000 rows, 3 warnings, 0 cycles, 0 bounds, 1 error, 0.84 s"; with --round
// "12000 rows (9000 rounded to whole vehicles), ..."
std::string formatSummary(const Summary& summary);

} // namespace stromarix::batch
