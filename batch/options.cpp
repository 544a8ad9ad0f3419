/*
 * Turns the command line into an Options value, or into an exit status when there is nothing to
 * run. describe() is the one definition of the options: parseOptions() parses by it and
 * manualOptions() prints it as roff, so help and manual page stay in step. The CLI11 options hold
 * references into the Options object, and some checks write to it during parsing, so it must
 * outlive the parse. Rules between options are checked afterwards, and help text is wrapped to the
 * width of the output before it is shown.
 */
#include "options.h"

#include "decimal.h"
#include "files.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <sstream>
#include <thread>
#include <vector>

namespace stromarix::batch {

namespace {

constexpr std::string_view kLearn = "learn";

// --split and --turn-weights: three decimals, not all 0; what is wrong, or
// nothing.
std::string readTurns(std::string_view text, std::optional<Turns>& turns)
{
    std::string error;
    turns = parseTurns(text, error);
    // A value of 0 has 0 units at any scale, so "0,0.00,0" is caught too. The turns stay set in
    // that case: callers must go by the error, not by whether turns holds a value.
    if (turns && turns->at(0).units == 0 && turns->at(1).units == 0 && turns->at(2).units == 0)
        error = "the three values are all 0";
    return error;
}

// Returns what a CLI11 check returns: an empty text accepts the value, anything else is the error
// shown. Accepted text sets either o.learn or o.weights, and parseOptions() looks at both.
std::string readWeights(std::string_view text, Options& o)
{
    o.learn = text == kLearn;
    if (o.learn)
        return {};
    std::optional<Turns> turns;
    std::string error = readTurns(text, turns);
    if (!error.empty())
        return error;
    // Stricter than readTurns(): "1,0,1" passes there, as not all three are 0, but gives no
    // weights here because each must be above 0.
    o.weights = TurnWeights::from(*turns);
    return o.weights
               ? std::string()
               : "every weight must be above 0, and at most " + std::to_string(TurnWeights::kMax) +
                     " once their decimals are lined up and their common factor taken out";
}

// A report needs a name of its own: "-" would be a file named "-", which
// standard output is everywhere else, and "" no file at all.
std::string checkReportName(std::string& text)
{
    if (text.empty())
        return "--report needs a file name";
    if (text == "-")
        return "--report writes a file, not standard output: name a file (FILE.html)";
    return {};
}

// The options in the order --help lists them: the files and the run first.
void describeRun(CLI::App& app, Options& o)
{
    // Each option is bound by reference to its field, so a field whose option is not given keeps
    // the value it had before the parse.
    app.add_option("INPUT", o.input,
                   "CSV file with a header row naming EastIn, SouthIn, WestIn, NorthIn, EastOut, "
                   "SouthOut, WestOut, NorthOut (required); the twelve movement columns, their "
                   "shares (EastRightShare ...) and their counts (EastRightCount ...) "
                   "(optional); any others (carried through); - reads standard input")
        ->required();
    app.add_option("-o,--output", o.output,
                   "Write to FILE instead of standard output (through a temporary file in the "
                   "same folder, renamed when complete)")
        ->type_name("FILE");
    app.add_option("-j,--jobs", o.jobs,
                   "Number of workers, at most one per core (default: all cores)")
        ->type_name("N")
        ->check(CLI::Range(1, 1024));
    app.add_flag("--distribute-only", o.distributeOnly,
                 "Only the first estimate on every row (\"Toedelen\", or what shares, --split or "
                 "--turn-weights give), replacing any movement values; no calibration "
                 "(ended = distributed)");
    // The upper bound is the largest 32-bit signed int.
    app.add_option("--max-passes", o.maxPasses,
                   "End a calibration after N passes (ended = bound; default: " +
                       std::to_string(kDefaultMaxPasses) + ")")
        ->type_name("N")
        ->check(CLI::Range(1, 2147483647));
}

// How the first estimate starts.
void describeStart(CLI::App& app, Options& o)
{
    // The checks read the values into Options, so that each is read once.
    app.add_option("--split", o.splitText,
                   "Start every arm that has neither movement values nor shares from these "
                   "percentages of its entry going right, straight and left (for example "
                   "15,70,15), then calibrate")
        ->type_name("R,S,L")
        ->check(CLI::Validator([&o](std::string& text) { return readTurns(text, o.split); }, ""));
    app.add_option("--turn-weights", o.weightsText,
                   "Instead of \"Toedelen\", spread the entry of every arm that has neither "
                   "movement values nor shares over the other arms by exit total times the "
                   "weight of the turn (for example 1,3,1; 1,1,1 is \"Toedelen\"), then "
                   "calibrate. learn: 1,k,1 with the straight weight k that the rows with "
                   "counts agree with best (the input is read twice; a file, not standard input)")
        ->type_name("R,S,L|learn")
        ->check(CLI::Validator([&o](std::string& text) { return readWeights(text, o); }, ""));
    app.add_option("--prior-counts", o.priorCounts,
                   "An older count of the same crossroads (the twelve movement columns or their "
                   "...Count columns), joined to the input by --key: an arm that would start from "
                   "--split, the weights or \"Toedelen\" starts from the older count's shares "
                   "where it has traffic")
        ->type_name("FILE");
}

// The counts, their comparison and what is told.
void describeCounts(CLI::App& app, Options& o)
{
    app.add_option("--counts", o.counts,
                   "Counts from a file of their own (the twelve ...Count columns, or the movement "
                   "columns), joined to the input by --key as if they stood in its rows: the GEH "
                   "columns, the summary, the report and --turn-weights learn see them, and the "
                   "output carries them. A row without counts is estimated as usual")
        ->type_name("FILE");
    // CLI11 is not told that this depends on the two file options; parseOptions() checks it after
    // the parse.
    app.add_option("--key", o.key,
                   "The columns that name a row in the input and in the files of --counts and "
                   "--prior-counts (for example id, or site,hour)")
        ->type_name("COLUMNS");
    app.add_flag("--round", o.round,
                 "Round totals, movement values and counts with decimals (1234.56, or 1234,56 "
                 "in a file separated by ';') to whole vehicles, halves to even, before "
                 "anything else; the output holds the rounded values");
    app.add_option("--report", o.reportPath,
                   "Write a GEH report of the count columns to FILE: one HTML page, with no "
                   "links to elsewhere")
        ->type_name("FILE.html")
        ->check(CLI::Validator(checkReportName, ""));
    app.add_flag("-q,--quiet", o.quiet, "No progress bar and no summary on standard error");
    // CLI11 ends the parse with an exception for --version as for --help, so both leave
    // parseOptions() through its catch, with status 0.
    app.set_version_flag("--version", programAndVersion());
    // These are the values run() and runCommandLine() return in main.cpp; a change there has to be
    // made here as well.
    app.footer("Exit status: 0 when every row was calculated, 1 when some row ended in error, 2 "
               "when the run could not start or finish.");
}

void describe(CLI::App& app, Options& o)
{
    describeRun(app, o);
    describeStart(app, o);
    describeCounts(app, o);
}

} // namespace

namespace {

// A text as roff reads it literally: minus signs and backslashes escaped.
std::string roffText(std::string_view text)
{
    std::string out;
    for (const char c : text)
        out += c == '-' ? "\\-" : c == '\\' ? "\\e" : std::string(1, c);
    // A roff line that begins with a dot or an apostrophe is taken as a request and would vanish
    // from the page. The \& prints nothing but keeps the character from coming first.
    if (!out.empty() && (out[0] == '.' || out[0] == '\''))
        out.insert(0, "\\&");
    return out;
}

} // namespace

std::string manualOptions()
{
    CLI::App app;
    // Never parsed into: it only gives describe() fields to bind to.
    Options options;
    describe(app, options);
    std::string roff;
    // The input first, as the help lists it, then the options in the order
    // they are defined.
    for (const bool positional : {true, false}) {
        for (const CLI::Option* o : app.get_options()) {
            // CLI11 hides an option whose group is empty from the help, so the manual page leaves
            // it out too.
            if (o->get_positional() != positional || o->get_group().empty())
                continue;
            roff += ".TP\n";
            if (positional) {
                roff += ".I " + o->get_name(true) + "\n";
            } else {
                std::vector<std::string> names;
                for (const std::string& n : o->get_snames())
                    names.push_back(roffText("-" + n));
                for (const std::string& n : o->get_lnames())
                    names.push_back(roffText("--" + n));
                // The value's name without what the checks add ("N:INT in [1 - 1024]").
                const std::string type = o->get_type_name().substr(0, o->get_type_name().find(':'));
                // .BR sets its arguments in bold and roman by turns, so names must fall on the odd
                // places and separators on the even ones. "-o,--output FILE" becomes: .BR \-o ", "
                // \-\-output " \fIFILE\fR". A single name without a value needs no turns, and .B
                // is enough.
                if (names.size() == 1 && type.empty()) {
                    roff += ".B " + names[0] + "\n";
                } else {
                    roff += ".BR";
                    for (std::size_t i = 0; i < names.size(); ++i)
                        roff += (i == 0 ? " " : " \", \" ") + names[i];
                    if (!type.empty())
                        roff += " \" \\fI" + type + "\\fR\"";
                    roff += "\n";
                }
            }
            roff += roffText(o->get_description()) + "\n";
        }
    }
    return roff;
}

std::string programAndVersion()
{
    // The two are joined as adjacent literals, so STROMARIX_VERSION must be defined as a quoted
    // string.
    return "stromarix-batch " STROMARIX_VERSION;
}

// Breaks lines longer than width - 1 at blanks and keeps the line breaks the text already has.
// Width 80 allows 79 characters; a width below 21, even 0 or negative, is treated as a limit of
// 20.
std::string wrapText(const std::string& text, int width)
{
    const std::size_t limit = static_cast<std::size_t>(std::max(width - 1, 20));
    std::string out;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        // Where the line's text begins: after its indent, and after an
        // option's name and the gap behind it ("  -o,--output FILE   Write").
        std::size_t start = line.find_first_not_of(' ');
        if (start == std::string::npos) {
            out += line + "\n";
            continue;
        }
        // An indent of exactly two marks an option's line. In "  -o,--output FILE   Write" the
        // first double blank after the name is at 18 and the text begins at 21, so start becomes
        // 21. Without such a gap, or with only blanks behind it, start stays 2.
        if (start == 2) {
            const std::size_t gap = line.find("  ", 2);
            const std::size_t after =
                gap == std::string::npos ? gap : line.find_first_not_of(' ', gap);
            if (after != std::string::npos)
                start = after;
        }
        // A continued line starts where the text began, unless that leaves
        // too little room.
        const std::size_t indent = start + 20 > limit ? std::min<std::size_t>(start, 4) : start;
        // With text starting at 30, a limit of 79 leaves room and the indent is 30; a limit of 39
        // does not, and it falls to 4. Each round shortens the line, because the cut lies beyond
        // start and the indent is never more than start; that is what ends the loop.
        while (line.size() > limit) {
            // The last blank that ends a line within the limit, inside the
            // text; a word longer than the line stays whole.
            std::size_t cut = line.rfind(' ', limit);
            // The blank found may belong to the indent or the option's name, and cutting there
            // would gain nothing. The search then goes forward, to the first blank past the long
            // word.
            if (cut == std::string::npos || cut <= start)
                cut = line.find(' ', std::max(limit, start + 1));
            if (cut == std::string::npos)
                break;
            const std::size_t next = line.find_first_not_of(' ', cut);
            // Only blanks follow the cut, so there is no text for another line.
            if (next == std::string::npos)
                break;
            std::size_t end = cut;
            // The cut may be the last of several blanks; the others are dropped so that no line
            // ends in them.
            while (end > 0 && line[end - 1] == ' ')
                --end;
            out += line.substr(0, end) + "\n";
            line = std::string(indent, ' ') + line.substr(next);
            start = indent;
        }
        out += line + "\n";
    }
    // getline() does not tell whether the last line ended in a newline, and the loop gave it one.
    // It is taken off again if the text had none: "a\nb" comes back without a newline at the end.
    if (!text.empty() && text.back() != '\n' && !out.empty())
        out.pop_back();
    return out;
}

// On success options is set. Otherwise the message has already been told and status is what the
// program returns: 0 after help or the version, 2 after an error.
ParsedOptions parseOptions(std::vector<std::string> arguments)
{
    CLI::App app{"Estimates the turning movements of every crossroads in a CSV file, as the "
                 "Stromarix window does for one: \"Toedelen\" then \"Kalibreren\" for a row "
                 "without movement values, only \"Kalibreren\" for a row with them.",
                 "stromarix-batch"};
    Options options;
    // hardware_concurrency() may return 0 when the number of cores is unknown; one worker is then
    // the default. It is set before the parse so that -j can replace it.
    options.jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    describe(app, options);

    // The help as Windows programs ask for it.
    for (std::size_t i = 1; i < arguments.size(); ++i)
        if (arguments[i] == "/?" || arguments[i] == "-?")
            arguments[i] = "--help";

    ParsedOptions parsed;
    try {
        // The pointers look into the strings of arguments, which must not change from here until
        // the parse is over. The first is the program's name, as in argv.
        std::vector<const char*> pointers;
        for (const std::string& a : arguments)
            pointers.push_back(a.c_str());
        app.parse(static_cast<int>(pointers.size()), pointers.data());
    } catch (const CLI::ParseError& e) {
        std::ostringstream out;
        std::ostringstream err;
        // exit() writes help and version to out and errors to err. It returns 0 for the former and
        // a CLI11 code of its own for each kind of error; those all become 2, since 1 means that
        // rows failed.
        parsed.status = app.exit(e, out, err) == 0 ? 0 : 2;
        // CLI11 writes its lines whole; a console would break them mid-word.
        tell(wrapText(out.str(), outputWidth()), true);
        tell(err.str());
        return parsed;
    }
    // Both weights and learn are asked, as "learn" leaves weights empty.
    if (options.split && (options.weights || options.learn)) {
        tell("stromarix-batch: --split and --turn-weights are two ways to make the first "
             "estimate; give one of them\n");
        parsed.status = 2;
        return parsed;
    }
    // True when just one side is present. --counts without --key compares false with true and is
    // refused, and so is --key alone, true with false. With neither, or with a key and at least
    // one file, the sides are equal and the run goes on.
    if ((options.priorCounts.empty() && options.counts.empty()) != options.key.empty()) {
        tell("stromarix-batch: --key goes with --counts or --prior-counts: their files are "
             "joined to the input by the key columns\n");
        parsed.status = 2;
        return parsed;
    }
    // Moved only now that parsing is over, since app still refers to the local options.
    parsed.options = std::move(options);
    return parsed;
}

} // namespace stromarix::batch
