// Writes the batch program's manual page at build time:
//   stromarix-batch-manual TEMPLATE OUTPUT
// TEMPLATE is the page with its title already dated by CMake; its marker
// line under .SH OPTIONS becomes the options as the parser defines them.

#include "options.h"

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: stromarix-batch-manual TEMPLATE OUTPUT\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::ostringstream page;
    bool marked = false;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with(".\\\" The options, written in at build time")) {
            page << stromarix::batch::manualOptions();
            marked = true;
        } else {
            page << line << '\n';
        }
    }
    if (!in.eof() || !marked) {
        std::cerr << argv[1] << ": cannot read it, or it has no line for the options\n";
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary);
    out << page.str();
    out.close();
    if (!out) {
        std::cerr << argv[2] << ": cannot write it\n";
        return 1;
    }
    return 0;
}
