// libFuzzer target over the CSV reader: any bytes must read without a crash
// or a sanitizer report, lines must never go backwards, and every record read
// without a problem must come back unchanged after writing it out again.

#include "csv_io.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using namespace stromarix::batch;

namespace {

CsvReader::Source source(const std::string& text, std::size_t step)
{
    return [&text, step, pos = std::size_t{0}](char* buffer, std::size_t size) mutable {
        const std::size_t n = std::min({size, step, text.size() - pos});
        std::memcpy(buffer, text.data() + pos, n);
        pos += n;
        return n;
    };
}

void check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks how the input arrives, to move buffer boundaries.
    const std::size_t step = static_cast<std::size_t>(data[0] % 17) + 1;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);

    CsvReader reader(source(text, step), 16);
    CsvRecord record;
    std::vector<std::vector<std::string>> good;
    std::int64_t line = 0;
    if (reader.readHeader(record)) {
        do {
            check(record.line > line);
            line = record.line;
            check(!record.fields.empty());
            if (record.problem != CsvProblem::None)
                continue;
            good.push_back(record.fields.strings());
        } while (reader.next(record));
    }
    check(reader.bytesRead() == text.size());

    // Read the written records back; a record of empty fields writes an
    // empty line or separators alone, which the reader passes over, so leave
    // those out.
    good.erase(std::remove_if(good.begin(), good.end(),
                              [](const auto& f) {
                                  return std::all_of(f.begin(), f.end(), [](const std::string& x) {
                                      return x.empty();
                                  });
                              }),
               good.end());
    if (good.empty())
        return 0;
    // A two-field header fixes the copy's separator to the original's.
    std::string again = std::string("h") + reader.separator() + "h\n";
    for (const auto& fields : good)
        appendLine(again, fields, reader.separator(), "\n");
    CsvReader copy(source(again, step), 16);
    std::size_t n = 0;
    check(copy.readHeader(record) && copy.separator() == reader.separator());
    while (copy.next(record)) {
        check(n < good.size());
        check(record.problem == CsvProblem::None);
        check(record.fields.strings() == good[n]);
        ++n;
    }
    check(n == good.size());
    return 0;
}
