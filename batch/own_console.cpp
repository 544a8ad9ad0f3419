// The program in a console of its own: what a double-click shows, and a file
// dropped on the program calculated beside itself.

#include "own_console.h"

#include "files.h"
#include "options.h"

namespace stromarix::batch {

std::string introduction(const std::string& folder)
{
    const std::string where = folder.empty() ? "beside stromarix-batch.exe" : "in " + folder;
    return "stromarix-batch estimates the turning movements of every crossroads in a CSV "
           "file, as the Stromarix window does for one: \"Toedelen\", then \"Kalibreren\".\n"
           "\n"
           "To use it, drop a CSV file on stromarix-batch.exe in Explorer: the results are "
           "written beside it as NAME-uitkomst.csv (NAME-uitkomst-2.csv and so on when that "
           "file is there already).\n"
           "Or run it from a command prompt, for example:\n"
           "    stromarix-batch.exe tellingen.csv -o uitkomst.csv\n"
           "\"stromarix-batch.exe --help\" lists every option.\n"
           "\n"
           "The full guide is README.md (English), in short LEESMIJ.txt (Dutch), " +
           where + ".\n";
}

// A file dropped on the program never replaces one that is there.
std::string droppedOutputName(const std::string& input)
{
    const std::size_t slash = input.find_last_of("/\\:");
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    std::size_t dot = input.rfind('.');
    if (dot == std::string::npos || dot <= nameStart)
        dot = input.size();
    const std::string stem = input.substr(0, dot) + "-uitkomst";
    std::string name = stem + ".csv";
    for (int n = 2; nameExists(name); ++n)
        name = stem + "-" + std::to_string(n) + ".csv";
    return name;
}

int runInOwnConsole(const std::vector<std::string>& arguments, const CommandLineRun& run)
{
    int status = 0;
    if (arguments.size() <= 1) {
        tell(wrapText(introduction(programFolder()), outputWidth()));
    } else if (arguments.size() == 2 && !arguments[1].empty() && arguments[1][0] != '-' &&
               arguments[1] != "/?") {
        const std::string output = droppedOutputName(arguments[1]);
        status = run({arguments[0], arguments[1], "-o", output});
        if (status != 2)
            tell("stromarix-batch: the results are in " + output + "\n");
    } else {
        status = run(arguments);
    }
    tell("\nPress any key to close this window.\n");
    waitForKey();
    return status;
}

} // namespace stromarix::batch
