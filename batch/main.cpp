// stromarix-batch: the window's "Toedelen" and "Kalibreren" on every row of a
// CSV file.

#include "batch.h"
#include "decimal.h"
#include "files.h"
#include "keyed_counts.h"
#include "learn.h"
#include "options.h"
#include "own_console.h"

#include <chrono>
#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace stromarix::batch {

namespace {

bool toStandardOutput(const Options& o)
{
    return o.output.empty() || o.output == "-";
}

// A file the run reads besides the input, or one it writes, and how
// messages name it.
struct NamedFile {
    FileIdentity identity;
    std::string what;   // "the older count", "report"
    std::string name;   // as given
    std::string option; // "--prior-counts"
};

// Refuses, before anything is made, any two of the files the run reads
// (the input, the older count, the counts) and those it writes (the output,
// the report) that are one file under two names (links, hard links,
// /dev/stdout, a redirection of standard output): the run would read what it
// writes, or write one over the other. Devices such as /dev/null may be
// shared.
void refuseOneFileTwice(const Options& o, const InputFile& in, const std::vector<NamedFile>& read)
{
    auto same = [](const FileIdentity& a, const FileIdentity& b) {
        return sameFile(a, b) && !a.shared;
    };
    const bool toStdout = toStandardOutput(o);
    std::vector<NamedFile> written{{toStdout ? identify(standardOutput()) : identify(o.output),
                                    "output", toStdout ? "standard output" : o.output, "-o"}};
    if (!o.reportPath.empty())
        written.push_back({identify(o.reportPath), "report", o.reportPath, "--report"});

    if (in.isRegularFile() && same(in.identity(), written[0].identity))
        throw StartError(toStdout ? std::string("refusing to write over the input file; name "
                                                "another output file with -o")
                                  : "refusing to write over the input file " + o.output +
                                        "; name another output file with -o");
    for (const NamedFile& w : written) {
        const std::string fix = w.what == "output" && toStdout
                                    ? " (standard output is that file); name an output file with -o"
                                    : "; name another " + w.what + " file with " + w.option;
        if (w.what != "output" && in.isRegularFile() && same(in.identity(), w.identity))
            throw StartError("refusing to write the " + w.what + " over the input file " + w.name +
                             fix);
        for (const NamedFile& r : read)
            if (same(r.identity, w.identity))
                throw StartError("refusing to write the " + w.what + " over " + r.what + " " +
                                 r.name + fix);
    }
    for (std::size_t i = 0; i < read.size(); ++i) {
        if (same(read[i].identity, in.identity()))
            throw StartError(read[i].what + " " + read[i].name +
                             " is the input: " + read[i].option + " names a file of its own");
        for (std::size_t j = 0; j < i; ++j)
            if (same(read[i].identity, read[j].identity))
                throw StartError(read[j].option + " and " + read[i].option + " name one file, " +
                                 read[i].name + ": the older count is of another time");
    }
    if (written.size() == 2 && same(written[0].identity, written[1].identity))
        throw StartError("the report " + o.reportPath + " and the output (" + written[0].name +
                         ") are one file; the report and the output need different files");
}

// Learning reads the input once to learn and once more to run: a second
// open by name could find another file, so both read the one open file.
void refuseUnrewindable(const Options& o, const InputFile& in)
{
    if (o.learn && (in.isStandardInput() || !in.isRegularFile()))
        throw StartError("--turn-weights learn reads the input twice, first to learn from its "
                         "counts: give a file, not standard input or a pipe");
}

void refuseChanged(const Options& o, const InputFile& in, bool written)
{
    if (in.changedSinceOpened())
        throw StartError(
            "the input " + o.input +
            " changed while it was read (its size or time of change is not "
            "what it was when learning began): " +
            (written ? "the output written is not to be trusted" : "nothing was written") +
            "; run again once nothing writes to it");
}

BatchOptions batchOptions(const Options& o, InputFile& in, const KeyedCounts* prior,
                          const KeyedCounts* counts)
{
    BatchOptions b;
    b.row.distributeOnly = o.distributeOnly;
    b.row.maxPasses = o.maxPasses;
    b.row.round = o.round;
    b.row.split = o.split;
    if (o.weights) {
        b.row.weights = o.weights;
        b.row.weightsText = o.weightsText;
    }
    b.row.prior = prior;
    b.row.counts = counts;
    b.row.columns.startColumn = prior != nullptr || o.learn;
    b.row.columns.joinedCounts = counts != nullptr;
    if (!o.key.empty())
        b.row.columns.key = keyColumnNames(o.key);
    b.workers = o.jobs;
    b.interruptInput = [&in] { in.interrupt(); };
    if (!o.quiet && in.isRegularFile() && !in.isStandardInput() && standardErrorIsTerminal()) {
        b.progress = stderr;
        b.inputSize = in.size();
    }
    return b;
}

std::string firstEstimate(const Options& o, const RowOptions& row)
{
    const std::string start = o.split     ? "--split " + o.splitText
                              : o.learn   ? "--turn-weights learn: " + row.weightsText
                              : o.weights ? "--turn-weights " + o.weightsText
                                          : "\"Toedelen\"";
    return start + "; arms with movement values or shares start from those" +
           (o.priorCounts.empty() ? ""
                                  : ", arms the older count " + o.priorCounts +
                                        " has "
                                        "traffic in from its shares");
}

// The rows with counts teach the straight weight: the input read once
// before the run, from the same open file.
LearnedWeight learn(const Options& o, CsvReader& reader, const Layout& layout,
                    BatchOptions& options)
{
    RowOptions& row = options.row;
    Progress progress(options.progress, options.progressWidth);
    const LearnedWeight learned = learnStraightWeight(reader, layout, row, o.jobs, &progress);
    row.weights = straightWeights(learned.k());
    row.weightsText = "1," + decimalText(learned.k()) + ",1";
    return learned;
}

void tellLearned(const LearnedWeight& l)
{
    if (!l.chosen) {
        tell(std::string("stromarix-batch: ") +
             (l.rows == 0 ? "no row with counts to learn from"
                          : "no counted row could be estimated to learn from") +
             ": straight weight 3 (--turn-weights 1,3,1)\n");
        return;
    }
    const std::string k = decimalText(l.k());
    const GehTally& at = l.tallies[*l.chosen];
    const GehTally& three = l.tallies[l.three];
    tell("stromarix-batch: learned straight weight " + k + " (--turn-weights 1," + k + ",1) from " +
         std::to_string(l.rows) + " counted rows, " + std::to_string(at.counted) +
         " counted movements; GEH under 5 for " + percent(at.under, at.counted) + " % of them at " +
         k + ", " + percent(three.under, three.counted) +
         " % at 3 (in-sample: these rows taught the weight)\n");
}

void writeReport(const Options& o, const RowOptions& row, const Summary& summary,
                 const GehReport& report, OutputFile& file)
{
    ReportInfo info;
    info.input = o.input == "-" ? "standard input" : o.input;
    info.start = firstEstimate(o, row);
    if (!o.counts.empty())
        info.counts = o.counts + ", joined by " + o.key + " (" + std::to_string(summary.joined) +
                      " of " + std::to_string(summary.rows) + " rows)";
    info.rows = summary.rows;
    info.errors = summary.errors;
    info.countColumns = summary.counts;
    info.program = programAndVersion();
    info.date = reportDate();
    FileSink(file.file(), "the report").write(report.html(info));
}

void tellSummary(const Summary& summary, bool report)
{
    for (const std::string& w : summary.columnWarnings)
        tell("stromarix-batch: warning: " + w + "\n");
    if (summary.thousands > 0)
        tell("stromarix-batch: warning: " + std::to_string(summary.thousands) +
             " rows hold a number like 1.234 in a file separated by ';': it is read "
             "with a decimal point (1.234), not as 1234; write thousands without a separator\n");
    tell("stromarix-batch: " + formatSummary(summary) + "\n");
    if (summary.counts && summary.geh.counted == 0 && summary.errors > 0)
        tell("stromarix-batch: no counted row could be estimated; the output's messages say "
             "why\n");
    else if (summary.counts)
        tell("stromarix-batch: " + describeTally(summary.geh) + "\n");
    else if (report)
        tell("stromarix-batch: the input has no count columns (EastRightCount ...); the report "
             "has nothing to compare\n");
}

// --counts: how many rows it had counts for, and which of its rows no input
// row took (a key written otherwise, a junction the input lacks).
void tellJoined(const Options& o, const Summary& summary)
{
    const std::int64_t without = summary.rows - summary.joined;
    tell("stromarix-batch: " + std::to_string(summary.joined) + " of " +
         std::to_string(summary.rows) + " rows had counts by key in " + o.counts +
         (without == 0 ? ""
          : without == 1
              ? "; the other row is estimated but not compared"
              : "; the other " + std::to_string(without) + " are estimated but not compared") +
         "\n");
    if (summary.unusedCounts > 0)
        tell("stromarix-batch: warning: " + std::to_string(summary.unusedCounts) + " of the " +
             "rows of " + o.counts + " match no row of the input by key (the first on line " +
             std::to_string(summary.firstUnusedLine) + ")\n");
}

// Windows opens a device for NUL, CON, COM1 ... whatever folder or
// extension follows: -o C:\uitvoer\nul.csv would make no file at all.
void refuseDeviceName(const std::string& path, const std::string& what, const std::string& option)
{
    const std::string device = deviceBehindName(path);
    if (!device.empty())
        throw StartError("the " + what + " " + path + " would be the device " + device +
                         ", not a file: Windows reserves that name with any extension and in any "
                         "folder; name another file with " +
                         option + " (or " + option + " " + device + " to send the " + what +
                         " to the device)");
}

void refuseDeviceNames(const Options& o)
{
    if (!toStandardOutput(o))
        refuseDeviceName(o.output, "output", "-o");
    if (!o.reportPath.empty())
        refuseDeviceName(o.reportPath, "report", "--report");
}

// The input's header, read from its start: the columns every row is read by.
Layout readHeader(InputFile& in, std::optional<CsvReader>& reader, const LayoutOptions& columns)
{
    reader.emplace([&in](char* buffer, std::size_t size) { return in.read(buffer, size); });
    return readLayout(*reader, columns);
}

// The files of --prior-counts and --counts, compared with the input and the
// outputs by identity, then read whole: before any output is made.
struct JoinedFiles {
    std::optional<KeyedCounts> prior;
    std::optional<KeyedCounts> counts;
};

JoinedFiles readJoinedFiles(const Options& o, const InputFile& in)
{
    std::optional<InputFile> olderFile;
    std::optional<InputFile> countsFile;
    std::vector<NamedFile> read;
    if (!o.priorCounts.empty()) {
        olderFile.emplace(o.priorCounts, "the older count");
        read.push_back({olderFile->identity(), "the older count", o.priorCounts, "--prior-counts"});
    }
    if (!o.counts.empty()) {
        countsFile.emplace(o.counts, "the counts");
        read.push_back({countsFile->identity(), "the counts", o.counts, "--counts"});
    }
    refuseOneFileTwice(o, in, read);
    JoinedFiles joined;
    if (olderFile)
        joined.prior.emplace(
            KeyedCounts::load(*olderFile, o.priorCounts, "--prior-counts", keyColumnNames(o.key)));
    if (countsFile)
        joined.counts.emplace(
            KeyedCounts::load(*countsFile, o.counts, "--counts", keyColumnNames(o.key)));
    return joined;
}

// The output and the report, opened (a temporary file beside each, or the
// file itself when written in place) but not yet emptied.
struct Outputs {
    std::optional<OutputFile> out;
    std::optional<OutputFile> reportFile;
    std::optional<GehReport> report;
};

void openOutputs(const Options& o, const std::optional<LearnedWeight>& learned,
                 BatchOptions& options, Outputs& outputs)
{
    if (!toStandardOutput(o))
        outputs.out.emplace(o.output, "output", "-o");
    if (o.reportPath.empty())
        return;
    outputs.reportFile.emplace(o.reportPath, "report", "--report");
    GehReport& report = outputs.report.emplace();
    options.report = &report;
    if (learned && learned->chosen)
        report.setLearned(learned->candidates, learned->tallies, *learned->chosen);
}

void tellAll(const Options& o, const std::optional<LearnedWeight>& learned,
             const JoinedFiles& joined, const Summary& summary)
{
    if (learned)
        tellLearned(*learned);
    tellSummary(summary, !o.reportPath.empty());
    if (joined.prior)
        tell("stromarix-batch: " + std::to_string(summary.unmatched) + " of " +
             std::to_string(summary.rows) + " rows had no older count by key in " + o.priorCounts +
             "; they start as without it\n");
    if (joined.counts)
        tellJoined(o, summary);
}

int run(const Options& o)
{
    const auto started = std::chrono::steady_clock::now();
    // Everything that can refuse the run comes before any output is made.
    refuseDeviceNames(o);
    InputFile in(o.input);
    const JoinedFiles joined = readJoinedFiles(o, in);
    refuseUnrewindable(o, in);
    BatchOptions options = batchOptions(o, in, joined.prior ? &*joined.prior : nullptr,
                                        joined.counts ? &*joined.counts : nullptr);
    std::optional<CsvReader> reader;
    Layout layout = readHeader(in, reader, options.row.columns);
    std::optional<LearnedWeight> learned;
    if (o.learn) {
        learned = learn(o, *reader, layout, options);
        refuseChanged(o, in, false);
        in.rewind();
        layout = readHeader(in, reader, options.row.columns);
    }
    Outputs outputs;
    openOutputs(o, learned, options, outputs);
    // Nothing can refuse the run now: a file written in place may be emptied.
    if (outputs.out)
        outputs.out->begin();
    if (outputs.reportFile)
        outputs.reportFile->begin();

    FileSink sink(outputs.out ? outputs.out->file() : standardOutput());
    Summary summary = runBatch(*reader, layout, sink, options);
    if (learned)
        refuseChanged(o, in, !outputs.out);
    summary.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (outputs.report)
        writeReport(o, options.row, summary, *outputs.report, *outputs.reportFile);
    // The output first: a run stopped in between leaves the new output
    // beside the old report, never a new report of an output that is not there.
    if (outputs.out)
        outputs.out->commit();
    if (outputs.reportFile)
        outputs.reportFile->commit();
    if (!o.quiet)
        tellAll(o, learned, joined, summary);
    return summary.errors > 0 ? 1 : 0;
}

int runCommandLine(const std::vector<std::string>& arguments)
{
    const ParsedOptions parsed = parseOptions(arguments);
    if (!parsed.options)
        return parsed.status;
    try {
        return run(*parsed.options);
    } catch (const std::exception& e) {
        tell(std::string("stromarix-batch: ") + e.what() + "\n");
        return 2;
    }
}

} // namespace

} // namespace stromarix::batch

int main(int argc, char** argv)
{
    using namespace stromarix::batch;
    reserveStandardDescriptors();
    const std::vector<std::string> arguments = utf8Arguments(argc, argv);
    if (ownsConsoleAlone())
        return runInOwnConsole(arguments, runCommandLine, OwnConsole::system());
    return runCommandLine(arguments);
}
