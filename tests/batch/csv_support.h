#pragma once

// Reading CSV text held in memory, and what a run of the program gave, for
// the tests.

#include "csv_io.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace stromarix::batch::test {

// A source that hands out the text in blocks of at most `step` bytes, so
// that records straddle the reader's buffer boundaries.
inline CsvReader::Source memorySource(std::string text, std::size_t step = 1 << 16)
{
    return [text = std::move(text), pos = std::size_t{0}, step](char* buffer,
                                                                std::size_t size) mutable {
        const std::size_t n = std::min({size, step, text.size() - pos});
        std::memcpy(buffer, text.data() + pos, n);
        pos += n;
        return n;
    };
}

// A whole CSV text as a header and rows of named fields.
struct Table {
    std::vector<std::string> header;
    std::vector<std::map<std::string, std::string>> rows;
    char separator = ',';
};

inline Table readTable(const std::string& text)
{
    Table table;
    CsvReader reader(memorySource(text));
    CsvRecord record;
    if (!reader.readHeader(record))
        return table;
    table.header = record.fields.strings();
    table.separator = reader.separator();
    while (reader.next(record)) {
        std::map<std::string, std::string> row;
        for (std::size_t i = 0; i < record.fields.size() && i < table.header.size(); ++i)
            row[table.header[i]] = record.fields[i];
        table.rows.push_back(std::move(row));
    }
    return table;
}

// What a run of the real program gave.
struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

inline std::string slurp(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace stromarix::batch::test
