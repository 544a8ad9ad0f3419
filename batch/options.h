#pragma once

// The command line, read into one struct before anything is opened.

#include <stromarix/calculation.h>
#include <stromarix/priors.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace stromarix::batch {

struct Options {
    std::string input;      // "-" is standard input
    std::string output;     // empty or "-": standard output
    std::string reportPath; // empty: no report
    int jobs = 1;
    bool distributeOnly = false;
    std::int32_t maxPasses = kDefaultMaxPasses;
    bool quiet = false;
    bool round = false; // --round: decimals to whole vehicles
    // --split R,S,L and --turn-weights R,S,L, read once as the command line
    // is parsed; the texts as given, for messages and the startedFrom column.
    std::optional<Turns> split;
    std::string splitText;
    std::optional<TurnWeights> weights;
    std::string weightsText;
    bool learn = false;      // --turn-weights learn: the straight weight learned from the counts
    std::string priorCounts; // --prior-counts FILE, or empty
    std::string counts;      // --counts FILE, or empty
    std::string key;         // --key as given
};

// Either the options to run with, or the exit status of a run that ends here
// (--help, --version, a mistake on the command line, already told on
// standard output or standard error).
struct ParsedOptions {
    std::optional<Options> options;
    int status = 0;
};

// "stromarix-batch 1.0.0", as --version says it.
std::string programAndVersion();

// `arguments` as utf8Arguments() gives them, the program's name first.
ParsedOptions parseOptions(std::vector<std::string> arguments);

// The manual page's OPTIONS section in roff, made from the same definitions
// as the parser and --help, so that the three cannot disagree.
std::string manualOptions();

// Lines longer than `width` - 1 columns broken at blanks, so that a terminal
// `width` wide never breaks a word; a continued line is indented as the text
// it continues (an option's description stays in its column).
std::string wrapText(const std::string& text, int width);

} // namespace stromarix::batch
