#pragma once

// The program in a console of its own (double-clicked in Explorer, or files
// dropped on it there): that window closes when the program ends, so it says
// what it did, in the language Windows shows, and waits for a key. A complete
// command line in such a console (a scheduled task, a launcher) runs as
// anywhere else.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace stromarix::batch {

// Runs one command line (the program's name first) and gives its exit status.
using CommandLineRun = std::function<int(const std::vector<std::string>&)>;

enum class Language { English, Dutch };

// Dutch for any Dutch display language (the Netherlands, Belgium ...),
// English for every other: a LANGID's primary language.
Language languageOf(std::uint16_t displayLanguage) noexcept;

// What the own console is used through; system() is the real one, tests
// make their own.
struct OwnConsole {
    Language language = Language::English;
    std::string folder; // the program's own, where its guides are
    int width = 80;
    std::function<void(const std::string&)> say;
    std::function<void()> waitForKey;

    static OwnConsole system();
};

// `arguments` as utf8Arguments() gives them. No arguments: what the program
// does; only names (files dropped on it): each calculated beside itself;
// anything else: `run` alone. Waits for a key in the first two cases only.
int runInOwnConsole(const std::vector<std::string>& arguments, const CommandLineRun& run,
                    const OwnConsole& console);

// The output of a dropped file: NAME-uitkomst.csv beside it, or
// NAME-uitkomst-2.csv and so on, made as an empty file at once so that two
// drops at a time never take one name and nothing there is replaced.
// `made` is false when no file could be made (the run then says why).
struct DroppedOutput {
    std::string name;
    bool made = false;
};
DroppedOutput claimDroppedOutput(const std::string& input);

// What a double-click on the program shows: what it does, how to use it and
// where its guides are (`folder`: the program's own).
std::string introduction(const std::string& folder, Language language);

} // namespace stromarix::batch
