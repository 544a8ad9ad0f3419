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
#include <vector>

using namespace stromarix;
using namespace stromarix::batch;

int main(int argc, char** argv)
{
    reserveStandardDescriptors();
    CLI::App app{"Estimates the turning movements of every crossroads in a CSV file, as the "
                 "Stromarix window does for one: \"Toedelen\" then \"Kalibreren\" for a row "
                 "without movement values, only \"Kalibreren\" for a row with them.",
                 "stromarix-batch"};
    std::string input;
    std::string output;
    int jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    bool distributeOnly = false;
    std::int32_t maxPasses = kDefaultMaxPasses;
    bool quiet = false;
    std::string split;
    std::string weights;
    std::string reportPath;

    app.add_option("INPUT", input,
                   "CSV file with a header row naming EastIn, SouthIn, WestIn, NorthIn, EastOut, "
                   "SouthOut, WestOut, NorthOut (required); the twelve movement columns, their "
                   "shares (EastRightShare ...) and their counts (EastRightCount ...) "
                   "(optional); any others (carried through); - reads standard input")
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
                 "Only the first estimate on every row (\"Toedelen\", or what shares, --split or "
                 "--turn-weights give), replacing any movement values; no calibration "
                 "(ended = distributed)");
    app.add_option("--max-passes", maxPasses,
                   "End a calibration after N passes (ended = bound; default: " +
                       std::to_string(kDefaultMaxPasses) + ")")
        ->type_name("N")
        ->check(CLI::Range(1, 2147483647));
    const CLI::Validator turns(
        [](std::string& text) {
            std::string error;
            const std::optional<Turns> t = parseTurns(text, error);
            if (t && t->at(0).units == 0 && t->at(1).units == 0 && t->at(2).units == 0)
                error = "the three values are all 0";
            return error;
        },
        "");
    app.add_option("--split", split,
                   "Start every arm that has neither movement values nor shares from these "
                   "percentages of its entry going right, straight and left (for example "
                   "15,70,15), then calibrate")
        ->type_name("R,S,L")
        ->check(turns);
    app.add_option("--turn-weights", weights,
                   "Instead of \"Toedelen\", spread the entry of every arm that has neither "
                   "movement values nor shares over the other arms by exit total times the "
                   "weight of the turn (for example 1,3,1; 1,1,1 is \"Toedelen\"), then "
                   "calibrate")
        ->type_name("R,S,L")
        ->check(turns)
        ->check(CLI::Validator(
            [](std::string& text) {
                std::string error;
                const std::optional<Turns> t = parseTurns(text, error);
                return t && !TurnWeights::from(*t)
                           ? std::string("every weight must be above 0, with at most nine "
                                         "digits once their decimals are lined up")
                           : std::string();
            },
            ""));
    app.add_option("--report", reportPath,
                   "Write a GEH report of the count columns to FILE: one HTML page, with no "
                   "links to elsewhere")
        ->type_name("FILE.html");
    app.add_flag("-q,--quiet", quiet, "No progress bar and no summary on standard error");
    app.set_version_flag("--version", "stromarix-batch " STROMARIX_VERSION);
    app.footer("Exit status: 0 when every row was calculated, 1 when some row ended in error, 2 "
               "when the run could not start or finish.");

    try {
        const std::vector<std::string> arguments = utf8Arguments(argc, argv);
        std::vector<const char*> pointers;
        for (const std::string& a : arguments)
            pointers.push_back(a.c_str());
        app.parse(static_cast<int>(pointers.size()), pointers.data());
    } catch (const CLI::ParseError& e) {
        return app.exit(e) == 0 ? 0 : 2;
    }
    if (!split.empty() && !weights.empty()) {
        std::fprintf(stderr, "stromarix-batch: --split and --turn-weights are two ways to make "
                             "the first estimate; give one of them\n");
        return 2;
    }

    try {
        InputFile in(input);
        std::optional<OutputFile> out;
        if (!output.empty() && output != "-")
            out.emplace(output, in);
        else if (isInputFile(standardOutput(), in))
            throw StartError("refusing to write over the input file; name another output file "
                             "with -o");
        FileSink sink(out ? out->file() : standardOutput());
        CsvReader reader([&in](char* buffer, std::size_t size) { return in.read(buffer, size); });

        std::optional<OutputFile> reportFile;
        std::optional<GehReport> report;
        if (!reportPath.empty()) {
            if (!output.empty() && output != "-" && nameTheSameFile(reportPath, output))
                throw StartError("the report and the output need different files");
            reportFile.emplace(reportPath, in);
            report.emplace();
        }

        BatchOptions options;
        options.row.distributeOnly = distributeOnly;
        options.row.maxPasses = maxPasses;
        std::string error;
        std::string start = "\"Toedelen\"";
        if (!split.empty()) {
            options.row.split = parseTurns(split, error);
            start = "--split " + split;
        }
        if (!weights.empty()) {
            options.row.weights = TurnWeights::from(*parseTurns(weights, error));
            start = "--turn-weights " + weights;
        }
        options.report = report ? &*report : nullptr;
        options.workers = jobs;
        if (!quiet && in.isRegularFile() && !in.isStandardInput() && standardErrorIsTerminal()) {
            options.progress = stderr;
            options.inputSize = in.size();
        }
        const Summary summary = runBatch(reader, sink, options);
        if (report) {
            ReportInfo info;
            info.input = input == "-" ? "standard input" : input;
            info.start = start + "; arms with movement values or shares start from those";
            info.rows = summary.rows;
            info.errors = summary.errors;
            const std::string page = report->html(info);
            FileSink(reportFile->file()).write(page);
            reportFile->commit();
        }
        if (out)
            out->commit();
        if (!quiet) {
            std::fprintf(stderr, "stromarix-batch: %s\n", formatSummary(summary).c_str());
            if (summary.counts)
                std::fprintf(stderr, "stromarix-batch: %s\n", describeTally(summary.geh).c_str());
            else if (report)
                std::fprintf(stderr, "stromarix-batch: the input has no count columns "
                                     "(EastRightCount ...); the report has nothing to compare\n");
        }
        return summary.errors > 0 ? 1 : 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "stromarix-batch: %s\n", e.what());
        return 2;
    }
}
