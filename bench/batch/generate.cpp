// Writes random crossroads with balanced totals (total entry = total exit)
// as CSV for stromarix-batch: generate ROWS [SEED [MIN MAX]].

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s ROWS [SEED [MIN MAX]]\n", argv[0]);
        return 2;
    }
    const long rows = std::strtol(argv[1], nullptr, 10);
    const unsigned seed = argc > 2 ? static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)) : 1;
    const int lo = argc > 4 ? std::atoi(argv[3]) : 0;
    const int hi = argc > 4 ? std::atoi(argv[4]) : 2000;

    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> volume(lo, hi);
    std::string out = "id,EastIn,SouthIn,WestIn,NorthIn,EastOut,SouthOut,WestOut,NorthOut\n";
    for (long r = 0; r < rows; ++r) {
        long in[4];
        long weight[4];
        long total = 0;
        long weights = 0;
        for (int i = 0; i < 4; ++i) {
            in[i] = volume(rng);
            total += in[i];
        }
        for (int i = 0; i < 4; ++i) {
            weight[i] = volume(rng) + 1;
            weights += weight[i];
        }
        // Exits share the entry total in proportion to random weights; the
        // last takes what rounding leaves, so the totals balance exactly.
        long exits[4];
        long given = 0;
        for (int i = 0; i < 3; ++i) {
            exits[i] = total * weight[i] / weights;
            given += exits[i];
        }
        exits[3] = total - given;
        out += std::to_string(r + 1);
        for (long v : in)
            out += ',' + std::to_string(v);
        for (long v : exits)
            out += ',' + std::to_string(v);
        out += '\n';
        if (out.size() > (1 << 16)) {
            std::fwrite(out.data(), 1, out.size(), stdout);
            out.clear();
        }
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
