// The long comparison of ScaleCell with the x87 unit: x87_long [count [seed]]
// compares `count` random triples and as many built near a half.

#include "x87_compare.h"

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

using namespace stromarix::testkit;

// Draws three families of triples from one seeded source, has compareWithX87 check each, and
// prints the tallies with the first mismatch, if any. The exit status is 1 when any family
// mismatched, and 0 where long double has another format.
int main(int argc, char** argv)
{
#if STROMARIX_HAVE_X87
    const std::uint64_t count = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 100000000;
    const std::uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 20240601;
    TripleSource source(seed);

    const auto start = std::chrono::steady_clock::now();
    // The lambdas share the source by reference, so each run continues where the previous one left
    // it.
    const Comparison random = compareWithX87(count, [&] { return source.random(); });
    const Comparison exact = compareWithX87(count / 2, [&] { return source.exactHalf(); });
    // Subtracting keeps the odd triple: a count of 5 gives 2 exact halves and 3 near ones.
    const Comparison near = compareWithX87(count - count / 2, [&] { return source.nearHalf(); });
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;

    int failed = 0;
    for (const auto& [name, c] : {std::pair{"random", random}, std::pair{"exact half", exact},
                                  std::pair{"near half", near}}) {
        std::printf("%-10s compared %" PRIu64 ", mismatches %" PRIu64 "\n", name, c.compared,
                    c.mismatches);
        if (c.mismatches != 0) {
            std::printf("  first: ScaleCell(%d, %" PRId64 ", %" PRId64 ")\n", c.first.target,
                        c.first.sum, c.first.value);
            // Noted rather than returned, so the remaining families and the seed still get
            // printed.
            failed = 1;
        }
    }
    std::printf("seed %" PRIu64 ", %.1f s\n", seed, took.count());
    return failed;
#else
    (void)argc;
    (void)argv;
    std::puts("long double is not the x87 format here; nothing to compare");
    return 0;
#endif
}
