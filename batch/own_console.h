#pragma once

// The program in a console of its own (double-clicked in Explorer, or a file
// dropped on it there): that window closes when the program ends, so it says
// what it did and waits for a key.

#include <functional>
#include <string>
#include <vector>

namespace stromarix::batch {

// Runs one command line (the program's name first) and gives its exit status.
using CommandLineRun = std::function<int(const std::vector<std::string>&)>;

// `arguments` as utf8Arguments() gives them; `run` does the work of a
// command line.
int runInOwnConsole(const std::vector<std::string>& arguments, const CommandLineRun& run);

// NAME-uitkomst.csv beside the input, or NAME-uitkomst-2.csv and so on.
std::string droppedOutputName(const std::string& input);

// What a double-click on the program shows: what it does, how to use it and
// where its guide is (`folder`: the program's own).
std::string introduction(const std::string& folder);

} // namespace stromarix::batch
