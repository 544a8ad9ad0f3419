// stromarix-batch: the window's "Toedelen" and "Kalibreren" on every row of a
// CSV file.

#include "batch.h"
#include "decimal.h"
#include "files.h"
#include "options.h"

#include <cstdio>
#include <exception>
#include <optional>
#include <string>

namespace stromarix::batch {

namespace {

bool toStandardOutput(const Options& o)
{
    return o.output.empty() || o.output == "-";
}

// Refuses, before anything is made, any two of the input, the output and the
// report that are one file under two names (links, hard links, /dev/stdout,
// a redirection of standard output): the run would read what it writes, or
// write one over the other. Devices such as /dev/null may be shared.
void refuseOneFileTwice(const Options& o, const InputFile& in)
{
    const bool toStdout = toStandardOutput(o);
    const FileIdentity output = toStdout ? identify(standardOutput()) : identify(o.output);
    const std::string outputName = toStdout ? "standard output" : o.output;
    auto same = [](const FileIdentity& a, const FileIdentity& b) {
        return sameFile(a, b) && !a.shared;
    };
    if (in.isRegularFile() && same(in.identity(), output))
        throw StartError(toStdout ? std::string("refusing to write over the input file; name "
                                                "another output file with -o")
                                  : "refusing to write over the input file " + o.output +
                                        "; name another output file with -o");
    if (o.reportPath.empty())
        return;
    const FileIdentity report = identify(o.reportPath);
    if (in.isRegularFile() && same(in.identity(), report))
        throw StartError("refusing to write the report over the input file " + o.reportPath +
                         "; name another report file with --report");
    if (same(output, report))
        throw StartError("the report " + o.reportPath + " and the output (" + outputName +
                         ") are one file; the report and the output need different files");
}

BatchOptions batchOptions(const Options& o, InputFile& in, GehReport* report)
{
    BatchOptions b;
    b.row.distributeOnly = o.distributeOnly;
    b.row.maxPasses = o.maxPasses;
    std::string error;
    if (!o.split.empty())
        b.row.split = parseTurns(o.split, error);
    if (!o.weights.empty())
        b.row.weights = TurnWeights::from(*parseTurns(o.weights, error));
    b.report = report;
    b.workers = o.jobs;
    b.interruptInput = [&in] { in.interrupt(); };
    if (!o.quiet && in.isRegularFile() && !in.isStandardInput() && standardErrorIsTerminal()) {
        b.progress = stderr;
        b.inputSize = in.size();
    }
    return b;
}

std::string firstEstimate(const Options& o)
{
    const std::string start = !o.split.empty()     ? "--split " + o.split
                              : !o.weights.empty() ? "--turn-weights " + o.weights
                                                   : "\"Toedelen\"";
    return start + "; arms with movement values or shares start from those";
}

void writeReport(const Options& o, const Summary& summary, const GehReport& report,
                 OutputFile& file)
{
    ReportInfo info;
    info.input = o.input == "-" ? "standard input" : o.input;
    info.start = firstEstimate(o);
    info.rows = summary.rows;
    info.errors = summary.errors;
    info.countColumns = summary.counts;
    FileSink(file.file(), "the report").write(report.html(info));
}

void tellSummary(const Summary& summary, bool report)
{
    std::fprintf(stderr, "stromarix-batch: %s\n", formatSummary(summary).c_str());
    if (summary.counts && summary.geh.counted == 0 && summary.errors > 0)
        std::fprintf(stderr, "stromarix-batch: no counted row could be estimated; the output's "
                             "messages say why\n");
    else if (summary.counts)
        std::fprintf(stderr, "stromarix-batch: %s\n", describeTally(summary.geh).c_str());
    else if (report)
        std::fprintf(stderr, "stromarix-batch: the input has no count columns "
                             "(EastRightCount ...); the report has nothing to compare\n");
}

int run(const Options& o)
{
    InputFile in(o.input);
    refuseOneFileTwice(o, in);
    std::optional<OutputFile> out;
    if (!toStandardOutput(o))
        out.emplace(o.output, "output", "-o");
    std::optional<OutputFile> reportFile;
    std::optional<GehReport> report;
    if (!o.reportPath.empty()) {
        reportFile.emplace(o.reportPath, "report", "--report");
        report.emplace();
    }

    FileSink sink(out ? out->file() : standardOutput());
    CsvReader reader([&in](char* buffer, std::size_t size) { return in.read(buffer, size); });
    const Summary summary =
        runBatch(reader, sink, batchOptions(o, in, report ? &*report : nullptr));
    if (report)
        writeReport(o, summary, *report, *reportFile);
    // The output first: a run stopped in between leaves the new output
    // beside the old report, never a new report of an output that is not there.
    if (out)
        out->commit();
    if (reportFile)
        reportFile->commit();
    if (!o.quiet)
        tellSummary(summary, report.has_value());
    return summary.errors > 0 ? 1 : 0;
}

} // namespace

} // namespace stromarix::batch

int main(int argc, char** argv)
{
    using namespace stromarix::batch;
    reserveStandardDescriptors();
    const ParsedOptions parsed = parseOptions(argc, argv);
    if (!parsed.options)
        return parsed.status;
    try {
        return run(*parsed.options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "stromarix-batch: %s\n", e.what());
        return 2;
    }
}
