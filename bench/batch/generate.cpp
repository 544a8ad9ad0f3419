// Writes random crossroads with balanced totals (total entry = total exit)
// as CSV for stromarix-batch: generate ROWS [SEED [MIN MAX [KIND]]].
//
// Without KIND the exits share the entry total by random weights. With KIND
// the rows come from random movements, mostly straight on, whose sums are
// the totals: "totals" writes only those, "shares" adds each arm's turn
// shares as an older count of the same junction would give them (each off by
// up to a fifth, one decimal), "counts" adds the movements themselves.

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>

namespace {

const char* const kTotals = "id,EastIn,SouthIn,WestIn,NorthIn,EastOut,SouthOut,WestOut,NorthOut";

const char* const kMovements[12] = {
    "EastRight", "EastStraight", "EastLeft", "SouthRight", "SouthStraight", "SouthLeft",
    "WestRight", "WestStraight", "WestLeft", "NorthRight", "NorthStraight", "NorthLeft"};

// Where right, straight and left lead from each arm (East, South, West, North).
constexpr int kDestination[4][3] = {{3, 2, 1}, {0, 3, 2}, {1, 0, 3}, {2, 1, 0}};

void appendTotals(std::string& out, const long (&in)[4], const long (&exits)[4])
{
    for (long v : in)
        out += ',' + std::to_string(v);
    for (long v : exits)
        out += ',' + std::to_string(v);
}

// Writes the header and ROWS lines numbered from 1, the rest of each line
// from fill(out), in blocks so that the rows never sit in memory all at once.
template <typename Fill> int writeRows(long rows, std::string out, Fill fill)
{
    out += '\n';
    for (long row = 0; row < rows; ++row) {
        out += std::to_string(row + 1);
        fill(out);
        out += '\n';
        if (out.size() > (1 << 16)) {
            std::fwrite(out.data(), 1, out.size(), stdout);
            out.clear();
        }
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

// Exits that share the entry total in proportion to random weights.
int weighted(long rows, unsigned seed, int lo, int hi)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> volume(lo, hi);
    return writeRows(rows, kTotals, [&](std::string& out) {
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
        // The last exit takes what rounding leaves, so the totals balance
        // exactly.
        long exits[4];
        long given = 0;
        for (int i = 0; i < 3; ++i) {
            exits[i] = total * weight[i] / weights;
            given += exits[i];
        }
        exits[3] = total - given;
        appendTotals(out, in, exits);
    });
}

int movements(long rows, unsigned seed, int lo, int hi, const std::string& kind)
{
    if (kind != "totals" && kind != "shares" && kind != "counts") {
        std::fprintf(stderr, "KIND is totals, shares or counts\n");
        return 2;
    }
    std::mt19937 rng(seed);
    std::mt19937 olderRng(seed + 1); // the same totals whatever the kind
    std::uniform_int_distribution<int> volume(lo, hi);
    std::uniform_real_distribution<double> turn(0.05, 0.3);
    std::uniform_real_distribution<double> noise(0.8, 1.2);
    std::string header = kTotals;
    if (kind != "totals")
        for (const char* m : kMovements)
            header += std::string(",") + m + (kind == "shares" ? "Share" : "Count");
    // Random straight-heavy split of an entry.
    auto split = [&](std::mt19937& g, int entry, long* m) {
        const double r = turn(g);
        const double l = turn(g);
        m[0] = static_cast<long>(entry * r);
        m[2] = static_cast<long>(entry * l);
        m[1] = entry - m[0] - m[2];
    };
    return writeRows(rows, std::move(header), [&](std::string& out) {
        long m[4][3];
        long in[4] = {};
        long exits[4] = {};
        for (int a = 0; a < 4; ++a) {
            split(rng, volume(rng), m[a]);
            for (int t = 0; t < 3; ++t) {
                in[a] += m[a][t];
                exits[kDestination[a][t]] += m[a][t];
            }
        }
        appendTotals(out, in, exits);
        if (kind == "counts") {
            for (auto& arm : m)
                for (long v : arm)
                    out += ',' + std::to_string(v);
        } else if (kind == "shares") {
            // An older count of the same junction: each movement's share
            // off by up to a fifth either way.
            for (const auto& arm : m) {
                double older[3];
                double sum = 0;
                for (int t = 0; t < 3; ++t) {
                    older[t] = static_cast<double>(arm[t] + 1) * noise(olderRng);
                    sum += older[t];
                }
                for (double v : older) {
                    char share[32];
                    std::snprintf(share, sizeof share, ",%.1f", 100 * v / sum);
                    out += share;
                }
            }
        }
    });
}

} // namespace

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
    if (argc > 5)
        return movements(rows, seed, lo, hi, argv[5]);
    return weighted(rows, seed, lo, hi);
}
