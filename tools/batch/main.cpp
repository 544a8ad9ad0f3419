// stromarix-batch: the window's "Toedelen" and "Kalibreren" on every row of a
// CSV file.

#include "batch.h"
#include "files.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>

using namespace stromarix;
using namespace stromarix::batch;

// Parses the options, then lets runBatch pull records through the reader and push lines into the
// sink. Failures before and during the run both end in status 2; rows in error do not stop the
// output from being committed and only change the status to 1.
int main(int argc, char** argv)
{
    CLI::App app{"Estimates the turning movements of every crossroads in a CSV file, as the "
                 "Stromarix window does for one: \"Toedelen\" then \"Kalibreren\" for a row "
                 "without movement values, only \"Kalibreren\" for a row with them.",
                 "stromarix-batch"};
    std::string input;
    std::string output;
    // hardware_concurrency() may return 0 when the number of cores is unknown; at least one worker
    // is needed.
    int jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    bool distributeOnly = false;
    std::int32_t maxPasses = kDefaultMaxPasses;
    bool quiet = false;

    app.add_option("INPUT", input,
                   "CSV file with a header row naming EastIn, SouthIn, WestIn, NorthIn, EastOut, "
                   "SouthOut, WestOut, NorthOut (required), the twelve movement columns "
                   "(optional) and any others (carried through); - reads standard input")
        ->required();
    app.add_option("-o,--output", output,
                   "Write to FILE instead of standard output (through a temporary file in the "
                   "same folder, renamed when complete)")
        ->type_name("FILE");
    app.add_option("-j,--jobs", jobs,
                   "Number of workers, at most one per core (default: all cores)")
        ->type_name("N")
        ->check(CLI::Range(1, 1024));
    app.add_flag("--distribute-only", distributeOnly,
                 "Only \"Toedelen\" on every row, replacing any movement values; no calibration "
                 "(ended = distributed)");
    app.add_option("--max-passes", maxPasses,
                   "End a calibration after N passes (ended = bound; default: " +
                       std::to_string(kDefaultMaxPasses) + ")")
        ->type_name("N")
        ->check(CLI::Range(1, 2147483647));
    app.add_flag("-q,--quiet", quiet, "No progress bar and no summary on standard error");
    app.set_version_flag("--version", "stromarix-batch " STROMARIX_VERSION);
    app.footer("Exit status: 0 when every row was calculated, 1 when some row ended in error, 2 "
               "when the run could not start or finish.");

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // CLI11 also throws for --help and --version, for which exit() prints the text and returns
        // 0. Its other codes are folded into 2, because 1 is kept for rows in error.
        return app.exit(e) == 0 ? 0 : 2;
    }

    try {
        InputFile in(input);
        std::optional<OutputFile> out;
        // The input is opened first because both branches compare the output with it. "-" means
        // standard output, as does leaving out -o; there the shell may have redirected it to the
        // input file.
        if (!output.empty() && output != "-")
            out.emplace(output, in);
        else if (isInputFile(STDOUT_FILENO, in))
            throw StartError("refusing to write over the input file; name another output file "
                             "with -o");
        FdSink sink(out ? out->fd() : STDOUT_FILENO);
        // The reader keeps a reference to `in`, so `in` must be declared before it and outlive it.
        CsvReader reader([&in](char* buffer, std::size_t size) { return in.read(buffer, size); });

        BatchOptions options;
        options.row.distributeOnly = distributeOnly;
        options.row.maxPasses = maxPasses;
        options.workers = jobs;
        // Progress is measured against the input's size, which a pipe does not have.
        if (!quiet && in.isRegularFile() && !in.isStandardInput() && ::isatty(STDERR_FILENO)) {
            options.progress = stderr;
            options.inputSize = in.size();
        }
        const Summary summary = runBatch(reader, sink, options);
        // Only after runBatch has returned: an exception skips this, and the destructor of `out`
        // then removes the temporary file. The summary follows, so it is not printed when the
        // commit fails.
        if (out)
            out->commit();
        if (!quiet)
            std::fprintf(stderr, "stromarix-batch: %s\n", formatSummary(summary).c_str());
        return summary.errors > 0 ? 1 : 0;
    } catch (const std::exception& e) {
        // Printed with --quiet too, which silences only the progress bar and the summary.
        std::fprintf(stderr, "stromarix-batch: %s\n", e.what());
        return 2;
    }
}
