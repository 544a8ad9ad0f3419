// The project's CSV reader against libcsv on the same text, both handing out
// each record's fields (the project's as one text with the field ends, libcsv's
// gathered as a list of strings).

#include "csv_io.h"

#include <benchmark/benchmark.h>
#include <csv.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Times two CSV parsers over one text of 200,000 data rows, built on first use and then shared by
// both benchmarks. The project's reader pulls its input through a callback, while libcsv is pushed
// blocks and calls back for each field and record. Both loops hand their record count to
// DoNotOptimize, so the parsing cannot be dropped as unused.
const std::string& sampleText()
{
    static const std::string text = [] {
        std::mt19937 rng(7);
        std::uniform_int_distribution<int> v(0, 30000);
        std::string t = "id,name,EastIn,SouthIn,WestIn,NorthIn,EastOut,SouthOut,WestOut,NorthOut\n";
        for (int r = 0; r < 200000; ++r) {
            // Every tenth name is quoted with a comma inside, so quoted fields are timed too: row
            // 10 starts 10,"Markt, oost".
            t += std::to_string(r) + (r % 10 == 0 ? ",\"Markt, oost\"" : ",plein");
            for (int i = 0; i < 8; ++i)
                t += ',' + std::to_string(v(rng));
            t += '\n';
        }
        return t;
    }();
    return text;
}

void BM_ProjectReader(benchmark::State& state)
{
    const std::string& text = sampleText();
    for (auto _ : state) {
        std::size_t pos = 0;
        stromarix::batch::CsvReader reader([&](char* buffer, std::size_t size) {
            // Near the end this gives a short block, and 0 once pos has reached the end.
            const std::size_t n = std::min(size, text.size() - pos);
            std::memcpy(buffer, text.data() + pos, n);
            pos += n;
            return n;
        });
        stromarix::batch::CsvRecord record;
        std::size_t records = 0;
        reader.readHeader(record);
        while (reader.next(record))
            ++records;
        benchmark::DoNotOptimize(records);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ProjectReader)->Unit(benchmark::kMillisecond);

// Only the first `used` strings belong to the current record; later ones are left over from
// earlier records.
struct Collect {
    std::vector<std::string> fields;
    std::size_t used = 0;
    std::size_t records = 0;
};

void BM_Libcsv(benchmark::State& state)
{
    const std::string& text = sampleText();
    for (auto _ : state) {
        csv_parser parser;
        csv_init(&parser, 0);
        Collect c;
        // Without captures the lambdas convert to the plain function pointers libcsv takes, so
        // their state travels through ctx.
        auto field = [](void* data, std::size_t size, void* ctx) {
            auto* col = static_cast<Collect*>(ctx);
            if (col->used == col->fields.size())
                col->fields.emplace_back();
            col->fields[col->used++].assign(static_cast<const char*>(data), size);
        };
        auto record = [](int, void* ctx) {
            auto* col = static_cast<Collect*>(ctx);
            // Resetting the count instead of clearing the list lets the next record reuse the
            // strings' storage.
            col->used = 0;
            ++col->records;
        };
        constexpr std::size_t kBlock = 1 << 16; // as the project's reader reads
        // The parser keeps its state between calls, so a record may straddle two blocks.
        for (std::size_t pos = 0; pos < text.size(); pos += kBlock)
            csv_parse(&parser, text.data() + pos, std::min(kBlock, text.size() - pos), field,
                      record, &c);
        csv_fini(&parser, field, record, &c);
        csv_free(&parser);
        benchmark::DoNotOptimize(c.records);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Libcsv)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
