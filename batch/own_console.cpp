// The program in a console of its own: what a double-click shows, and files
// dropped on the program calculated beside themselves.

#include "own_console.h"

#include "files.h"
#include "options.h"

#include <algorithm>

namespace stromarix::batch {

namespace {

// The lines the own console says itself, in each language; what a run says
// (its summary, its errors) is the program's, in English.
struct Texts {
    const char* resultsIn;    // + the output's name
    const char* noResults;    // + the input's name, + noResultsWhy
    const char* noResultsWhy; //
    const char* fileOf;       // "file 2 of 3: "
    const char* of;           //
    const char* pressAnyKey;  //
};

const Texts& texts(Language language)
{
    static const Texts english{"the results are in ",
                               "no results for ",
                               "; the message above says why",
                               "file ",
                               " of ",
                               "Press any key to close this window."};
    static const Texts dutch{"de uitkomst staat in ",
                             "geen uitkomst voor ",
                             "; de melding hierboven zegt waarom",
                             "bestand ",
                             " van ",
                             "Druk op een toets om dit venster te sluiten."};
    return language == Language::Dutch ? dutch : english;
}

// Explorer hands over the full names of the dropped files and nothing else.
bool onlyNames(const std::vector<std::string>& arguments)
{
    return std::all_of(arguments.begin() + 1, arguments.end(),
                       [](const std::string& a) { return !a.empty() && a[0] != '-' && a != "/?"; });
}

int runDropped(const std::string& program, const std::string& input, const CommandLineRun& run,
               const OwnConsole& console, const Texts& t)
{
    const DroppedOutput output = claimDroppedOutput(input);
    const FileIdentity claimed = output.made ? identify(output.name) : FileIdentity{};
    const int status = run({program, input, "-o", output.name});
    if (status != 2) {
        console.say(std::string("stromarix-batch: ") + t.resultsIn + output.name + "\n");
        return status;
    }
    // The empty file claimed for it goes; a file the run did write stays.
    if (output.made && sameFile(claimed, identify(output.name)))
        removeFile(output.name);
    console.say(std::string("stromarix-batch: ") + t.noResults + input + t.noResultsWhy + "\n");
    return status;
}

} // namespace

Language languageOf(std::uint16_t displayLanguage) noexcept
{
    constexpr std::uint16_t kDutch = 0x13; // LANG_DUTCH, in the low ten bits
    return (displayLanguage & 0x3ff) == kDutch ? Language::Dutch : Language::English;
}

OwnConsole OwnConsole::system()
{
    OwnConsole c;
    c.language = languageOf(displayLanguage());
    c.folder = programFolder();
    c.width = outputWidth();
    c.say = [](const std::string& text) { tell(text); };
    c.waitForKey = [] { batch::waitForKey(); };
    return c;
}

std::string introduction(const std::string& folder, Language language)
{
    if (language == Language::Dutch) {
        const std::string where = folder.empty() ? "naast stromarix-batch.exe" : "in " + folder;
        return "stromarix-batch schat de afslaande stromen van elk kruispunt in een "
               "CSV-bestand, zoals het Stromarix-venster dat voor één kruispunt doet: "
               "\"Toedelen\", dan \"Kalibreren\".\n"
               "\n"
               "Sleep een of meer CSV-bestanden op stromarix-batch.exe in de Verkenner: de "
               "uitkomst komt naast elk bestand als NAAM-uitkomst.csv (NAAM-uitkomst-2.csv "
               "enzovoort als dat bestand er al is).\n"
               "Of start het vanuit een opdrachtprompt, bijvoorbeeld:\n"
               "    stromarix-batch.exe tellingen.csv -o uitkomst.csv\n"
               "\"stromarix-batch.exe --help\" toont alle opties (in het Engels).\n"
               "\n"
               "Kort in het Nederlands: LEESMIJ.txt; de volledige handleiding (Engels): "
               "README.md; beide " +
               where + ".\n";
    }
    const std::string where = folder.empty() ? "beside stromarix-batch.exe" : "in " + folder;
    return "stromarix-batch estimates the turning movements of every crossroads in a CSV "
           "file, as the Stromarix window does for one: \"Toedelen\", then \"Kalibreren\".\n"
           "\n"
           "To use it, drop one or more CSV files on stromarix-batch.exe in Explorer: the "
           "results are written beside each as NAME-uitkomst.csv (NAME-uitkomst-2.csv and so "
           "on when that file is there already).\n"
           "Or run it from a command prompt, for example:\n"
           "    stromarix-batch.exe tellingen.csv -o uitkomst.csv\n"
           "\"stromarix-batch.exe --help\" lists every option.\n"
           "\n"
           "The full guide is README.md (English), in short LEESMIJ.txt (Dutch), " +
           where + ".\n";
}

DroppedOutput claimDroppedOutput(const std::string& input)
{
    const std::size_t slash = input.find_last_of("/\\:");
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    std::size_t dot = input.rfind('.');
    if (dot == std::string::npos || dot <= nameStart)
        dot = input.size();
    const std::string stem = input.substr(0, dot) + "-uitkomst";
    for (int n = 1;; ++n) {
        const std::string name = n == 1 ? stem + ".csv" : stem + "-" + std::to_string(n) + ".csv";
        switch (createNewFile(name)) {
        case NewFile::Made:
            return {name, true};
        case NewFile::NameTaken:
            break;
        case NewFile::Failed:
            // A folder of that name refuses a file as one does; otherwise
            // the folder takes no file, which the run will say.
            if (!nameExists(name))
                return {name, false};
            break;
        }
    }
}

int runInOwnConsole(const std::vector<std::string>& arguments, const CommandLineRun& run,
                    const OwnConsole& console)
{
    // A complete command line comes from a script, a scheduled task or a
    // launcher: nobody may be there to press a key.
    if (arguments.size() > 1 && !onlyNames(arguments))
        return run(arguments);
    const Texts& t = texts(console.language);
    int status = 0;
    if (arguments.size() <= 1) {
        console.say(wrapText(introduction(console.folder, console.language), console.width));
    } else {
        const std::size_t files = arguments.size() - 1;
        for (std::size_t i = 1; i < arguments.size(); ++i) {
            if (files > 1)
                console.say(std::string(i > 1 ? "\n" : "") + "stromarix-batch: " + t.fileOf +
                            std::to_string(i) + t.of + std::to_string(files) + ": " + arguments[i] +
                            "\n");
            status = std::max(status, runDropped(arguments[0], arguments[i], run, console, t));
        }
    }
    console.say(std::string("\n") + t.pressAnyKey + "\n");
    console.waitForKey();
    return status;
}

} // namespace stromarix::batch
