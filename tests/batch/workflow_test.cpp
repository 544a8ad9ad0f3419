// The five ways to start on real counts (tests/batch/data): totals alone,
// shares from an older count, --split, --turn-weights, and the GEH columns.
// The expected estimates were worked out independently of the program (the
// calculation rules followed in exact fractions), the GEH values from them by
// hand.

#include "csv_support.h"
#include "program_runner.h"

#include "named_cases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

using stromarix::batch::test::Launch;
using stromarix::batch::test::Outcome;
using stromarix::batch::test::readTable;
using stromarix::batch::test::slurp;
using stromarix::batch::test::Stdio;
using stromarix::batch::test::Table;
namespace fs = std::filesystem;

namespace {

using stromarix::testkit::PrintTo;

const fs::path kData = STROMARIX_BATCH_DATA;

// "--split 15,70,15" as the two arguments it is.
std::vector<std::string> words(std::string_view text)
{
    std::vector<std::string> w;
    std::istringstream in{std::string(text)};
    for (std::string word; in >> word;)
        w.push_back(word);
    return w;
}

// The program run on `args`, then the given further arguments.
Outcome run(std::vector<std::string> args, std::initializer_list<std::string> more = {},
            const Stdio& in = Stdio{})
{
    args.insert(args.end(), more);
    return stromarix::batch::test::runToEnd(Launch{std::move(args), {in, Stdio{}, Stdio{}}, {}},
                                            ::testing::TempDir());
}

std::string data(const char* name)
{
    return (kData / name).string();
}

// A row of the output by its id.
const std::map<std::string, std::string>& row(const Table& t, const std::string& id)
{
    for (const auto& r : t.rows)
        if (r.at("id") == id)
            return r;
    throw std::runtime_error("no row " + id);
}

struct Check {
    const char* id;
    const char* column;
    const char* value;
};

struct WorkflowCase {
    const char* name;
    const char* args;
    const char* file;
    std::vector<Check> checks;
    const char* summary;
};

class Workflow : public ::testing::TestWithParam<WorkflowCase> {};

TEST_P(Workflow, GivesTheEstimatesAndGehWorkedOutByHand)
{
    const WorkflowCase& c = GetParam();
    const Outcome r = run(words(c.args), {data(c.file)});
    ASSERT_EQ(r.status, 0) << r.err;
    const Table out = readTable(r.out);
    const Table in = readTable(slurp(kData / c.file));
    // Rows in = rows out, and every input column carried through untouched.
    ASSERT_EQ(out.rows.size(), in.rows.size());
    for (std::size_t i = 0; i < in.rows.size(); ++i)
        for (const auto& [name, value] : in.rows[i])
            EXPECT_EQ(out.rows[i].at(name), value) << name;
    for (const Check& k : c.checks)
        EXPECT_EQ(row(out, k.id).at(k.column), k.value) << k.id << " " << k.column;
    EXPECT_NE(r.err.find(c.summary), std::string::npos) << r.err;
}

// GEH = sqrt(2 (M - C)^2 / (M + C)):
//   52 vs 25: sqrt(1458 / 77) = 4.351     58 vs 17: sqrt(3362 / 75) = 6.695
//   44 vs 1: sqrt(3698 / 45) = 9.065      15 vs 21: sqrt(72 / 36) = 1.414
//   18 vs 9: sqrt(162 / 27) = 2.449       23 vs 4: sqrt(722 / 27) = 5.171
//   35 vs 16: sqrt(722 / 51) = 3.763      17 vs 23: sqrt(72 / 40) = 1.342
//   1 vs 4: sqrt(18 / 5) = 1.897
INSTANTIATE_TEST_SUITE_P(
    RealCounts, Workflow,
    ::testing::Values(
        WorkflowCase{"TotalsAlone",
                     "",
                     "toronto_counts.csv",
                     {{"A", "SouthRight", "52"},
                      {"A", "SouthRightGEH", "4.35"},
                      {"A", "WestRight", "58"},
                      {"A", "WestRightGEH", "6.70"},
                      {"A", "NorthLeft", "44"},
                      {"A", "NorthLeftGEH", "9.07"},
                      {"A", "EastRightGEH", ""},
                      {"A", "GEHUnder5", "3"}},
                     "GEH under 5 for 16 of 28 counted movements (57.1 %): below the 85 % aim"},
        WorkflowCase{"Split",
                     "--split 15,70,15",
                     "toronto_counts.csv",
                     {{"N1", "NorthLeft", "15"},
                      {"N1", "NorthLeftGEH", "1.41"},
                      {"N1", "WestLeft", "18"},
                      {"N1", "WestLeftGEH", "2.45"},
                      // South's left turn would go west, where nothing leaves.
                      {"N1", "SouthLeft", "0"},
                      {"N1", "GEHUnder5", "7"}},
                     "GEH under 5 for 28 of 28 counted movements (100.0 %): meets the 85 % aim"},
        WorkflowCase{"TurnWeights",
                     "--turn-weights 1,3,1",
                     "toronto_counts.csv",
                     {{"B", "NorthLeft", "23"},
                      {"B", "NorthLeftGEH", "5.17"},
                      {"B", "WestRight", "35"},
                      {"B", "WestRightGEH", "3.76"},
                      {"B", "GEHUnder5", "6"}},
                     "GEH under 5 for 25 of 28 counted movements (89.3 %): meets the 85 % aim"},
        WorkflowCase{"SharesFromAnOlderCount",
                     "",
                     "toronto_shares.csv",
                     {{"B", "WestLeft", "17"},
                      {"B", "WestLeftGEH", "1,34"},
                      {"B", "NorthLeft", "1"},
                      {"B", "NorthLeftGEH", "1,90"},
                      {"N2", "SouthRight", "8"},
                      {"N2", "SouthRightGEH", "0,00"},
                      {"B", "GEHUnder5", "7"}},
                     "GEH under 5 for 14 of 14 counted movements (100.0 %): meets the 85 % aim"}),
    stromarix::testkit::caseName);

TEST(StartOptions, SplitAndTurnWeightsTogetherAreRefused)
{
    const Outcome r =
        run(words("--split 15,70,15 --turn-weights 1,3,1"), {data("toronto_counts.csv")});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--split and --turn-weights"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
}

TEST(StartOptions, BadSplitsAndWeightsAreRefused)
{
    for (const char* args : {"--split 15,70", "--split 0,0,0", "--split 15,-70,15",
                             "--turn-weights 1,0,1", "--turn-weights 1,x,1"}) {
        const Outcome r = run(words(args), {data("toronto_counts.csv")});
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_EQ(r.out, "") << args;
    }
}

// The older count of N2 is N1, of B is A (toronto_prior.csv), joined by id.
// Their counts split each arm's entry in the proportions the shares of
// toronto_shares.csv give to two decimals; worked out here, the starting
// movements agree, so the calibrated rows are those worked out for that file.
TEST(PriorCounts, JoinedByKeyStartAsTheOlderCountsShares)
{
    struct Arm {
        int entry;
        std::vector<int> older;    // counts of the older period
        std::vector<double> share; // toronto_shares.csv, percent
    };
    for (const Arm& a :
         {Arm{31, {15, 29}, {34.09, 65.91}}, Arm{124, {2, 170, 9}, {1.1, 93.92, 4.97}},
          Arm{50, {58, 21}, {73.42, 26.58}}, Arm{96, {25, 55}, {31.25, 68.75}},
          Arm{184, {17, 160, 18}, {8.72, 82.05, 9.23}}, Arm{54, {64, 1}, {98.46, 1.54}}}) {
        int total = 0;
        for (int c : a.older)
            total += c;
        for (std::size_t t = 0; t < a.older.size(); ++t)
            EXPECT_EQ(std::lround(a.entry * a.older[t] / double(total)),
                      std::lround(a.entry * a.share[t] / 100))
                << a.entry << " " << t;
    }

    const Outcome r = run({"--prior-counts", data("toronto_prior.csv"), "--key", "id"},
                          {data("toronto_counts.csv")});
    ASSERT_EQ(r.status, 0) << r.err;
    const Table out = readTable(r.out);
    ASSERT_EQ(out.rows.size(), 4u);
    for (const auto& [column, value] :
         std::vector<std::pair<std::string, std::string>>{{"WestLeft", "17"},
                                                          {"NorthLeft", "1"},
                                                          {"WestLeftGEH", "1.34"},
                                                          {"NorthLeftGEH", "1.90"},
                                                          {"GEHUnder5", "7"}})
        EXPECT_EQ(row(out, "B").at(column), value) << column;
    EXPECT_EQ(row(out, "N2").at("SouthRight"), "8");
    // East has no traffic in either period: it starts as without.
    EXPECT_EQ(row(out, "B").at("startedFrom"), "toedelen/prior-counts/prior-counts/prior-counts");
    // N1 and A have no older count: as "Toedelen" alone (TotalsAlone above).
    EXPECT_EQ(row(out, "A").at("startedFrom"), "toedelen");
    EXPECT_EQ(row(out, "A").at("WestRight"), "58");
    EXPECT_NE(r.err.find("2 of 4 rows had no older count by key"), std::string::npos) << r.err;
}

// Both joins read their file by the one reader: its problems stop the run
// before any output, naming the option, the file, the line and the key.
TEST(KeyedFiles, ProblemsOfTheJoinedFileStopTheRunNamingIt)
{
    const fs::path dir = fs::path(::testing::TempDir()) / ("keyed-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    struct Bad {
        const char* text;
        const char* key;
        const char* message;
    };
    for (const char* option : {"--prior-counts", "--counts"}) {
        for (const Bad& b :
             {Bad{"id,SouthRightCount\nN2,1\nN2,2\n", "id",
                  "keyed.csv: line 3: the key N2 occurs twice (first on line 2)"},
              Bad{"site,SouthRightCount\nN2,1\n", "id",
                  "keyed.csv: line 1: no key column id (--key)"},
              Bad{"id,SouthRightCount\nN2,x\n", "id",
                  "keyed.csv: line 2: SouthRightCount: 'x' is not a number (key N2)"},
              Bad{"id;SouthRight\nN2;-3\n", "id",
                  "keyed.csv: line 2: SouthRight: '-3' is negative (key N2)"},
              Bad{"id,SouthRightCount\nN2,1\n", "id,hour", "keyed.csv: line 1: no key column hour"},
              Bad{"id,SouthRightCount\nN2,1,4\n", "id", "keyed.csv: line 2: 3 fields"},
              Bad{"id,hour\nN2,1\n", "id", "keyed.csv: line 1: no movement columns"},
              Bad{"id,SouthRightCount\n", "junction", "no key column junction"}}) {
            std::ofstream(dir / "keyed.csv") << b.text;
            const Outcome r = run({option, (dir / "keyed.csv").string(), "--key", b.key},
                                  {"--round", data("toronto_model.csv")});
            EXPECT_EQ(r.status, 2) << option << " " << b.text;
            EXPECT_NE(r.err.find(std::string(option) + " " + (dir / "keyed.csv").string()),
                      std::string::npos)
                << r.err;
            EXPECT_NE(r.err.find(b.message), std::string::npos) << r.err;
            EXPECT_EQ(r.out, "");
        }
        // A key column the input lacks.
        std::ofstream(dir / "keyed.csv") << "site,SouthRightCount\nN2,1\n";
        const Outcome r = run({option, (dir / "keyed.csv").string(), "--key", "site"},
                              {"--round", data("toronto_model.csv")});
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("lacks the key column site"), std::string::npos) << r.err;
    }
    fs::remove_all(dir);
}

// The model's decimal totals, rounded, are the counted totals of
// toronto_counts.csv, and toronto_turn_counts.csv holds its counts but
// N2's. Joined by key, the counts act as if they stood in the rows: every
// column of a run on the counts in the input, N2's counts left out, comes
// out the same, learning included.
TEST(Counts, JoinedByKeyAsIfTheyStoodInTheInput)
{
    const fs::path dir = fs::path(::testing::TempDir()) / ("joined-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::string inRows;
    {
        std::ifstream in(data("toronto_counts.csv"));
        for (std::string line; std::getline(in, line);) {
            if (line.starts_with("N2,"))
                line = line.substr(0, line.find(",32,") + 3) + ",,,,,,,";
            inRows += line + "\n";
        }
    }
    std::ofstream(dir / "in.csv") << inRows;

    for (const char* weights : {"1,3,1", "learn"}) {
        const Outcome inside =
            run({"--turn-weights", weights, "--report", (dir / "a.html").string()},
                {(dir / "in.csv").string()});
        const Outcome joined =
            run({"--round", "--counts", data("toronto_turn_counts.csv"), "--key", "id",
                 "--turn-weights", weights, "--report", (dir / "b.html").string()},
                {data("toronto_model.csv")});
        ASSERT_EQ(inside.status, 0) << inside.err;
        ASSERT_EQ(joined.status, 0) << joined.err;
        const Table a = readTable(inside.out);
        const Table b = readTable(joined.out);
        ASSERT_EQ(a.rows.size(), b.rows.size());
        for (std::size_t i = 0; i < a.rows.size(); ++i)
            for (const std::string& column : a.header)
                EXPECT_EQ(b.rows[i].at(column), a.rows[i].at(column))
                    << weights << " " << a.rows[i].at("id") << " " << column;
        // The joined columns that no count fills are there, and empty.
        EXPECT_EQ(b.rows[0].at("EastRightCount"), "");
        EXPECT_NE(b.rows[0].at("SouthRightCount"), "");
        EXPECT_NE(slurp(dir / "b.html")
                      .find("<b>Counts:</b> " + data("toronto_turn_counts.csv") +
                            ", joined by id (3 of 4 rows)"),
                  std::string::npos);
        // The report compares the same points.
        EXPECT_EQ(slurp(dir / "a.html").find("<circle") == std::string::npos,
                  slurp(dir / "b.html").find("<circle") == std::string::npos);
        EXPECT_NE(joined.err.find("3 of 4 rows had counts by key in " +
                                  data("toronto_turn_counts.csv") +
                                  "; the other row is estimated but not compared"),
                  std::string::npos)
            << joined.err;
        if (std::string(weights) == "learn") {
            EXPECT_NE(joined.err.find("learned straight weight 7.025"), std::string::npos)
                << joined.err;
            EXPECT_NE(joined.err.find("GEH under 5 for 21 of 21 counted movements"),
                      std::string::npos)
                << joined.err;
        }
    }
    fs::remove_all(dir);
}

// A count file need not be written as the input is: its decimal sign
// follows the input's, so that a ';' file's 12,5 is 12.5 in a ',' input
// and no thousands are suspected the other way round; a row of the count
// file that no input row takes is named.
TEST(Counts, DecimalSignsAndUnusedRows)
{
    const fs::path dir = fs::path(::testing::TempDir()) / ("signs-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    struct Case {
        char inputSeparator;
        const char* counts;
        const char* joined; // EastRightCount in the output
    };
    for (const Case& c : {Case{',', "id;EastRightCount\nA;12,5\nZ;1\n", "12.5"},
                          Case{';', "id,EastRightCount\nA,12.5\nZ,1\n", "12,5"},
                          Case{';', "id;EastRightCount\nA;12,5\nZ;1\n", "12,5"}}) {
        const char s = c.inputSeparator;
        std::string input = "id";
        for (const char* total : {"EastIn", "SouthIn", "WestIn", "NorthIn", "EastOut", "SouthOut",
                                  "WestOut", "NorthOut"})
            input += s + std::string(total);
        input += "\nA" + std::string(1, s) + "20" + s + "0" + s + "0" + s + "0" + s + "0" + s +
                 "0" + s + "0" + s + "20\n";
        std::ofstream(dir / "in.csv") << input;
        std::ofstream(dir / "counts.csv") << c.counts;
        const Outcome r = run({"--counts", (dir / "counts.csv").string(), "--key", "id"},
                              {(dir / "in.csv").string()});
        ASSERT_EQ(r.status, 0) << r.err;
        const Table t = readTable(r.out);
        EXPECT_EQ(t.rows.at(0).at("EastRightCount"), c.joined) << c.counts;
        EXPECT_EQ(t.rows.at(0).at("EastRight"), "20");
        EXPECT_EQ(t.rows.at(0).at("EastRightGEH"), s == ';' ? "1,86" : "1.86") << c.counts;
        EXPECT_EQ(r.err.find("1.234"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("1 of the rows of " + (dir / "counts.csv").string() +
                             " match no row of the input by key (the first on line 3)"),
                  std::string::npos)
            << r.err;
    }
    // Counts in the input and from a file: one of the two is the user's mistake.
    std::ofstream(dir / "in.csv") << "id,EastIn,SouthIn,WestIn,NorthIn,EastOut,SouthOut,WestOut,"
                                     "NorthOut,EastLeftCount\nA,1,0,0,0,0,0,0,1,1\n";
    const Outcome both = run({"--counts", (dir / "counts.csv").string(), "--key", "id"},
                             {(dir / "in.csv").string()});
    EXPECT_EQ(both.status, 2);
    EXPECT_NE(both.err.find("give the counts in one place"), std::string::npos) << both.err;
    EXPECT_EQ(both.out, "");
    fs::remove_all(dir);
}

// The weights the counts teach, worked out once from the outside: each
// candidate run as --turn-weights 1,k,1 of its own and its GEHUnder5 column
// summed. All 28 counted movements come under 5 from 7.025 up (27 from 3.668
// to 6.727, 25 at 3), and from 7.336 up with --distribute-only (27 at 7.025,
// 26 at 3): within 2 % of 28 is only the best, and the one nearest 3 is
// taken.
struct LearnedCase {
    const char* name;
    const char* args;
    const char* k;
    const char* summary;
};

class LearnedWeight : public ::testing::TestWithParam<LearnedCase> {};

TEST_P(LearnedWeight, IsTheCandidateNearestThreeAmongTheBest)
{
    const LearnedCase& c = GetParam();
    const std::string k = c.k;
    std::vector<std::string> args = words(c.args);
    args.insert(args.end(), {"--turn-weights", "learn"});
    const Outcome r = run(args, {data("toronto_counts.csv")});
    ASSERT_EQ(r.status, 0) << r.err;
    const Table out = readTable(r.out);
    for (const auto& row : out.rows)
        EXPECT_EQ(row.at("startedFrom"), "weights 1," + k + ",1");
    EXPECT_NE(r.err.find(c.summary), std::string::npos) << r.err;
    // The run is the run of the learned weight.
    std::vector<std::string> fixedArgs = words(c.args);
    fixedArgs.insert(fixedArgs.end(), {"--turn-weights", "1," + k + ",1"});
    const Outcome fixed = run(fixedArgs, {data("toronto_counts.csv")});
    const Table same = readTable(fixed.out);
    ASSERT_EQ(same.rows.size(), out.rows.size());
    for (std::size_t i = 0; i < out.rows.size(); ++i)
        for (const auto& [column, value] : same.rows[i])
            EXPECT_EQ(out.rows[i].at(column), value) << column;
}

INSTANTIATE_TEST_SUITE_P(
    RealCounts, LearnedWeight,
    ::testing::Values(LearnedCase{"Calibrated", "", "7.025",
                                  "learned straight weight 7.025 (--turn-weights 1,7.025,1) from "
                                  "4 counted rows, 28 counted movements; GEH under 5 for 100.0 % "
                                  "of them at 7.025, 89.3 % at 3"},
                      LearnedCase{"FirstEstimateOnly", "--distribute-only", "7.336",
                                  "learned straight weight 7.336 (--turn-weights 1,7.336,1) from "
                                  "4 counted rows, 28 counted movements; GEH under 5 for 100.0 % "
                                  "of them at 7.336, 92.9 % at 3"}),
    stromarix::testkit::caseName);

// The Toronto counts as a traffic model might give them: every total and
// count with decimals that round back to the count.
TEST(Round, DecimalTotalsAndCountsGiveTheRunOfTheWholeNumbers)
{
    const std::string counts = slurp(kData / "toronto_counts.csv");
    std::istringstream lines(counts);
    std::string text;
    std::getline(lines, text);
    text += "\n";
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string field;
        for (int column = 0; std::getline(fields, field, ','); ++column) {
            if (column >= 3)
                field = field == "0" ? "0.3" : std::to_string(std::stoi(field) - 1) + ".7";
            text += (column > 0 ? "," : "") + field;
        }
        text += "\n";
    }
    const fs::path model =
        fs::path(::testing::TempDir()) / ("model-" + std::to_string(::getpid()) + ".csv");
    std::ofstream(model) << text;
    const Outcome rounded = run({"--round", "--turn-weights", "learn", model.string()});
    const Outcome whole = run({"--turn-weights", "learn", data("toronto_counts.csv")});
    const Outcome refused = run({model.string()});
    fs::remove(model);
    ASSERT_EQ(rounded.status, 0) << rounded.err;
    EXPECT_EQ(rounded.out, whole.out);
    EXPECT_NE(rounded.err.find("4 rows (4 rounded to whole vehicles), 0 warnings"),
              std::string::npos)
        << rounded.err;
    // Learning saw the rounded rows too.
    const std::size_t learned = whole.err.find("learned straight weight");
    ASSERT_NE(learned, std::string::npos) << whole.err;
    const std::string line = whole.err.substr(learned, whole.err.find('\n', learned) - learned);
    EXPECT_NE(rounded.err.find(line), std::string::npos) << rounded.err;

    EXPECT_EQ(refused.status, 1);
    const Table t = readTable(refused.out);
    ASSERT_EQ(t.rows.size(), 4u);
    EXPECT_EQ(t.rows[0].at("message"), "line 2: EastIn: '0.3' is not a valid integer value; "
                                       "--round rounds decimals to whole vehicles");
}

TEST(Learning, NeedsAFileToReadTwice)
{
    const Outcome r =
        run({"--turn-weights", "learn", "-"}, {}, Stdio::readFrom(data("toronto_counts.csv")));
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("reads the input twice"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
}

} // namespace
